#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp and setenv are POSIX

#include <filesystem>

#include "helpers.h"

namespace korvalun::shell::stdapi::testing {

namespace {

struct TempRoot {
    std::string path;
    TempRoot() {
        char tmpl[] = "/tmp/korvalun-stdapi-XXXXXX";
        path = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp/korvalun-stdapi";
        for (const char* kind : {"data", "cache", "config"}) {
            std::filesystem::create_directories(path + "/" + kind + "/eu.talvennock.korvalun");
        }
        setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (path + "/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path + "/config").c_str(), 1);
    }
    ~TempRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Made during static initialisation, before any test asks GLib, which reads the
// environment once.
const TempRoot& root() {
    static const TempRoot r;
    return r;
}
[[maybe_unused]] const bool made = (root(), true);

}  // namespace

const std::string& xdg_root() {
    return root().path;
}

}  // namespace korvalun::shell::stdapi::testing
