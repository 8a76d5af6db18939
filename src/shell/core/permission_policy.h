#pragma once

// What the shell does with the hosted pages' permission requests and queries, as plain
// values: the toolkit side reads the request, applies the decision and shows the dialog.
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/permission_store.h"

namespace korvalun::shell {

enum class PermissionDecision { allow, deny, ask };

// A request for a feature (nullopt: one this program never offers, such as sharing the
// screen) from a page that is or is not of the hosted origin: remembered answers are given
// again, the rest is the user's to answer; anything but a hosted page is denied unasked.
[[nodiscard]] PermissionDecision decide_permission(std::optional<Feature> feature,
                                                   bool from_hosted_page,
                                                   const PermissionStore& store,
                                                   const std::string& origin);

// A camera or microphone request, by the devices it asks for; nullopt for the screen.
[[nodiscard]] std::optional<Feature> media_feature(bool audio, bool video, bool display);

// The feature the standard permission interfaces name so (the features one request can ask
// for on their own), or nullopt for a name the engine answers itself.
[[nodiscard]] std::optional<Feature> queried_feature(std::string_view name);

enum class PermissionState { prompt, granted, denied };

// What `navigator.permissions.query` and `Notification.permission` report for a feature:
// what the user answered for the hosted origin, or "prompt"; "denied" for any other origin
// or for a query from a page that is not the hosted one.
[[nodiscard]] PermissionState permission_state(Feature feature, bool query_for_hosted,
                                               bool from_hosted_page, const PermissionStore& store,
                                               const std::string& origin);

}  // namespace korvalun::shell
