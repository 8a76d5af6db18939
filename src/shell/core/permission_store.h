#pragma once

// The user's answers to the hosted pages' permission requests, kept in the application's
// data folder (so the storage report counts them and deleting the folder forgets them).
//
// The file is JSON: {"version":1,"origins":{"https://host":{"notifications":"granted",
// "geolocation":"denied"}}}. Only "granted" and "denied" are answers. A file that is not of
// that shape is damaged and gives no answer at all, so that a damaged file can never grant
// what the user did not (and the caller keeps it aside rather than writing over it).
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"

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
// What the dialog asks, in the user's language: "Allow host to show notifications?", ...
[[nodiscard]] std::string feature_question(Feature feature, std::string_view host);
// The feature one answer in the file (or one query of the standard interfaces) names:
// every feature but camera_and_microphone, which is kept as its two parts.
[[nodiscard]] std::optional<Feature> feature_named(std::string_view name);

class PermissionStore {
  public:
    // The answers kept for the hosted origin (as the engine writes an origin); those of any
    // other origin are dropped, and so are answers for features this program does not know.
    // An error when the text is not the shape above: no JSON, not an object, a version other
    // than the number 1, or a member of the wrong type anywhere. Never throws.
    [[nodiscard]] static Result<PermissionStore> parse(std::string_view text,
                                                       std::string_view hosted_origin);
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
