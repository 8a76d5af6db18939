#include "shell/platform/environment_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shell/platform/dirs.h"

namespace korvalun::shell {
namespace {

std::string kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) {
        return "a regular file";
    }
    if (S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode)) {
        return "a socket or pipe";
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return "a device";
    }
    return "not a folder";
}

std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

}  // namespace

Result<void> check_usable_folder(const std::string& path, std::string_view what) {
    const std::string label = std::string(what) + " " + path;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            return fail(label + " is not a folder (it is " + kind_of(st) + ")");
        }
        if (access(path.c_str(), W_OK | X_OK) != 0) {
            return fail(label + " cannot be used: " + std::strerror(errno));
        }
        return {};
    }
    if (errno != ENOENT && errno != ENOTDIR) {
        return fail(label + " cannot be used: " + std::strerror(errno));
    }
    // Not there yet: it is created later, inside the nearest folder that exists, so that one
    // must be a folder the program may write into.
    std::string up = parent_of(path);
    while (stat(up.c_str(), &st) != 0) {
        if (up == "/") {
            return fail(label + " cannot be created: no folder on its way exists");
        }
        up = parent_of(up);
    }
    if (!S_ISDIR(st.st_mode)) {
        return fail(label + " cannot be created: " + up + " is not a folder (it is " + kind_of(st) +
                    ")");
    }
    if (access(up.c_str(), W_OK | X_OK) != 0) {
        return fail(label + " cannot be created in " + up + ": " + std::strerror(errno));
    }
    return {};
}

Result<void> check_folders(std::string_view identifier) {
    auto data = app_data_dir(identifier);
    if (!data) {
        return std::unexpected(data.error());
    }
    auto cache = app_cache_dir(identifier);
    if (!cache) {
        return std::unexpected(cache.error());
    }
    for (const auto& [path, what] :
         {std::pair{*data, "the data folder"}, std::pair{*cache, "the cache folder"}}) {
        if (auto usable = check_usable_folder(path, what); !usable) {
            return usable;
        }
    }
    return {};
}

Result<void> check_display_authority() {
    // A missing authority file is not a fault: a display without access control needs none,
    // and one that needs it refuses the toolkit, which reports that itself. A file that is
    // there but cannot be read stops the engine's sandbox before any report could be made.
    const char* xauthority = std::getenv("XAUTHORITY");
    if (xauthority != nullptr && *xauthority != '\0') {
        struct stat st {};
        if (stat(xauthority, &st) == 0) {
            const std::string label =
                std::string("the display's authority file XAUTHORITY=") + xauthority;
            if (!S_ISREG(st.st_mode)) {
                return fail(label + " is not a readable file (it is " +
                            (S_ISDIR(st.st_mode) ? std::string("a folder") : kind_of(st)) + ")");
            }
            if (access(xauthority, R_OK) != 0) {
                return fail(label + " cannot be read: " + std::strerror(errno));
            }
        }
    }
    return {};
}

}  // namespace korvalun::shell
