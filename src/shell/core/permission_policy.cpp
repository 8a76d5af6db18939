/*
 * Turns a request or a query into an outcome from the stored answers, which it only reads. Where
 * the page comes from is checked before the store, so a remembered grant does not help a page from
 * elsewhere.
 */
#include "shell/core/permission_policy.h"

namespace korvalun::shell {

PermissionDecision decide_permission(std::optional<Feature> feature, bool from_hosted_page,
                                     const PermissionStore& store, const std::string& origin) {
    if (!feature || !from_hosted_page) {
        return PermissionDecision::deny;
    }
    // For camera and microphone together, one granted part with the other unanswered gives nothing
    // here, so the user is asked.
    if (const auto known = store.answer(origin, *feature)) {
        return *known == Answer::granted ? PermissionDecision::allow : PermissionDecision::deny;
    }
    return PermissionDecision::ask;
}

std::optional<Feature> media_feature(bool audio, bool video, bool display) {
    // Sharing the screen is not something this application needs.
    if (display) {
        // Screen sharing wins over the other two flags, and decide_permission() denies nullopt
        // without asking.
        return std::nullopt;
    }
    if (audio && video) {
        return Feature::camera_and_microphone;
    }
    return video ? Feature::camera : Feature::microphone;
}

std::optional<Feature> queried_feature(std::string_view name) {
    return feature_named(name);
}

PermissionState permission_state(Feature feature, bool query_for_hosted, bool from_hosted_page,
                                 const PermissionStore& store, const std::string& origin) {
    if (!query_for_hosted || !from_hosted_page) {
        return PermissionState::denied;
    }
    const auto known = store.answer(origin, feature);
    if (!known) {
        return PermissionState::prompt;
    }
    return *known == Answer::granted ? PermissionState::granted : PermissionState::denied;
}

}  // namespace korvalun::shell
