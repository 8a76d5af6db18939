#pragma once

// Nothing may propagate out of a toolkit callback: the body runs here, and a failure is
// written as a warning naming what failed.
#include <string>
#include <string_view>

#include "support/log.h"

namespace korvalun::shell {

template <typename F>
void guarded(std::string_view what, F&& f) noexcept {
    try {
        f();
    } catch (...) {
        try {
            log::warn("app_lib", std::string(what) + " failed");
        } catch (...) {
            // Even the record could not be written; the callback still returns normally.
        }
    }
}

}  // namespace korvalun::shell
