/*
 * Holds the granted or denied answers by origin and feature name, and turns them into JSON text
 * and back. The names from feature_name() are the keys both in the map and in the text, so
 * changing one loses the answers already written under it. The combined camera and microphone
 * feature has no entry of its own: remember() writes its two parts and answer() joins them again.
 */
#include "shell/core/permission_store.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "support/i18n.h"

namespace korvalun::shell {

std::string_view feature_name(Feature feature) {
    switch (feature) {
        case Feature::notifications:
            return "notifications";
        case Feature::geolocation:
            return "geolocation";
        case Feature::camera:
            return "camera";
        case Feature::microphone:
            return "microphone";
        case Feature::camera_and_microphone:
            return "camera+microphone";
        case Feature::clipboard_read:
            return "clipboard-read";
    }
    return "unknown";
}

std::string feature_question(Feature feature, std::string_view host) {
    // Whole questions, not a phrase put into one: languages build them differently.
    const char* question = N_("Allow %s to use a feature of this computer?");
    switch (feature) {
        case Feature::notifications:
            question = N_("Allow %s to show notifications?");
            break;
        case Feature::geolocation:
            question = N_("Allow %s to know your location?");
            break;
        case Feature::camera:
            question = N_("Allow %s to use your camera?");
            break;
        case Feature::microphone:
            question = N_("Allow %s to use your microphone?");
            break;
        case Feature::camera_and_microphone:
            question = N_("Allow %s to use your camera and microphone?");
            break;
        case Feature::clipboard_read:
            question = N_("Allow %s to read what you copied to the clipboard?");
            break;
    }
    // The questions above are only marked for translation by N_; the one chosen is translated
    // here, and then the host takes the place of its %s.
    return i18n::fill(_(question), {host});
}

std::optional<Feature> feature_named(std::string_view name) {
    // camera_and_microphone is left out on purpose: an entry "camera+microphone" would be kept by
    // parse() but never read by answer(), which looks at the two parts.
    for (const Feature f : {Feature::notifications, Feature::geolocation, Feature::camera,
                            Feature::microphone, Feature::clipboard_read}) {
        if (feature_name(f) == name) {
            return f;
        }
    }
    return std::nullopt;
}

Result<PermissionStore> PermissionStore::parse(std::string_view text,
                                               std::string_view hosted_origin) {
    // Only the non-throwing calls of nlohmann::json below: value() and get() throw on a wrong
    // type, and a throw here would end every start until the user found the file.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    // With exceptions turned off in the call above, text that is not JSON comes back as a
    // discarded value.
    if (json.is_discarded()) {
        return fail("not JSON");
    }
    if (!json.is_object()) {
        return fail("not a JSON object");
    }
    const auto version = json.find("version");
    // The type is tested before get(), so a version written as "1" or 1.0 ends in an error here
    // and not in a throw.
    if (version == json.end() || !version->is_number_integer() ||
        version->get<std::int64_t>() != 1) {
        return fail("no version 1");
    }
    const auto origins = json.find("origins");
    if (origins == json.end() || !origins->is_object()) {
        return fail(R"("origins" is not an object)");
    }
    PermissionStore store;
    for (const auto& [origin, features] : origins->items()) {
        if (!features.is_object()) {
            return fail("the answers of an origin are not an object");
        }
        for (const auto& [name, value] : features.items()) {
            // get_ptr() gives null for a value that is not a string, where get() would throw.
            const std::string* answer = value.get_ptr<const std::string*>();
            if (answer == nullptr || (*answer != "granted" && *answer != "denied")) {
                return fail(R"(an answer is neither "granted" nor "denied")");
            }
            // Comes after the check of the value, so a malformed answer fails the whole text even
            // under another origin or an unknown name. What is passed over here is also absent
            // from the next serialize().
            if (origin == hosted_origin && feature_named(name)) {
                store.m_origins[origin][name] =
                    *answer == "granted" ? Answer::granted : Answer::denied;
            }
        }
    }
    return store;
}

std::string PermissionStore::serialize() const {
    // Starts as an object and not as null: an empty store then writes "origins" as {}, which
    // parse() accepts.
    nlohmann::json origins = nlohmann::json::object();
    for (const auto& [origin, features] : m_origins) {
        for (const auto& [name, answer] : features) {
            origins[origin][name] = answer == Answer::granted ? "granted" : "denied";
        }
    }
    return nlohmann::json{{"version", 1}, {"origins", origins}}.dump(2) + "\n";
}

std::optional<Answer> PermissionStore::stored(const std::string& origin,
                                              std::string_view name) const {
    const auto found = m_origins.find(origin);
    if (found == m_origins.end()) {
        return std::nullopt;
    }
    const auto answer = found->second.find(name);
    if (answer == found->second.end()) {
        return std::nullopt;
    }
    return answer->second;
}

std::optional<Answer> PermissionStore::answer(const std::string& origin, Feature feature) const {
    if (feature != Feature::camera_and_microphone) {
        return stored(origin, feature_name(feature));
    }
    const auto camera = stored(origin, feature_name(Feature::camera));
    const auto microphone = stored(origin, feature_name(Feature::microphone));
    // A denial is looked for first, so camera denied with microphone unanswered is already denied.
    // An empty optional equals neither answer, so camera granted with microphone unanswered falls
    // through to nothing.
    if (camera == Answer::denied || microphone == Answer::denied) {
        return Answer::denied;
    }
    if (camera == Answer::granted && microphone == Answer::granted) {
        return Answer::granted;
    }
    return std::nullopt;
}

void PermissionStore::remember(const std::string& origin, Feature feature, Answer answer) {
    // Overwrites any separate answers given earlier for the camera or the microphone.
    if (feature == Feature::camera_and_microphone) {
        remember(origin, Feature::camera, answer);
        remember(origin, Feature::microphone, answer);
        return;
    }
    m_origins[origin][std::string(feature_name(feature))] = answer;
}

}  // namespace korvalun::shell
