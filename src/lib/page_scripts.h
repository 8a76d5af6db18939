#pragma once

#include <string>
#include <string_view>

#include "support/error.h"
#include "support/semver.h"
#include "url/url.h"

namespace korvalun::page_scripts {

// The marker script: on pages of the trusted origin it defines the frozen, read-only
// `__KORVALUN_LINUX_WRAPPER__` object with the build's architecture and version.
[[nodiscard]] Result<std::string> marker_script(const url::Origin& trusted, const Version& version,
                                                std::string_view arch);

// The storage bridge script: on pages of the hosted origin (the build-time text) it defines
// `klNativeStorage.status()`, which calls the native "storage_info" command.
[[nodiscard]] std::string storage_bridge_script(std::string_view hosted_origin);

}  // namespace korvalun::page_scripts
