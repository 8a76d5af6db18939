#pragma once

// The user's answers to the hosted pages' permission requests, kept in the application's
// data folder (so the storage report counts them and deleting the folder forgets them).
//
// The file is JSON: {"version":1,"origins":{"https://host":{"notifications":"granted",
// "geolocation":"denied"}}}. Only "granted" and "denied" are answers; anything else in the
// file, or a file that does not parse, counts as no answer, so that a damaged file can never
// grant what the user did not.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvalun::shell {

enum class Feature {
    notifications,
    geolocation,
    camera,
    microphone,
    camera_and_microphone,
    clipboard_read
};
enum class Answer { granted, denied };

// The name of the feature in the file and in the standard permission interfaces.
[[nodiscard]] std::string_view feature_name(Feature feature);
// What the dialog asks: "show notifications", "know your location", ...
[[nodiscard]] std::string_view feature_question(Feature feature);

class PermissionStore {
  public:
    [[nodiscard]] static PermissionStore parse(std::string_view text);
    [[nodiscard]] std::string serialize() const;

    [[nodiscard]] std::optional<Answer> answer(const std::string& origin, Feature feature) const;
    // Camera and microphone together are granted only when both are, denied when either is.
    void remember(const std::string& origin, Feature feature, Answer answer);

  private:
    [[nodiscard]] std::optional<Answer> stored(const std::string& origin,
                                               std::string_view name) const;
    std::map<std::string, std::map<std::string, Answer, std::less<>>, std::less<>> m_origins;
};

}  // namespace korvalun::shell
