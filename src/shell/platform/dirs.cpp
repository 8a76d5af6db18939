/*
 * Builds the path of an application's own folder under the user's data or cache directory, or
 * returns an error; nothing is created on disk.
 */
#include <glib.h>

#include "shell/platform/dirs.h"

namespace korvalun::shell {
namespace {

Result<std::string> join_checked(const char* base, std::string_view identifier,
                                 std::string_view what) {
    if (base == nullptr || *base == '\0') {
        return fail("could not determine the user " + std::string(what) + " directory");
    }
    if (!g_path_is_absolute(base)) {
        return fail("the user " + std::string(what) + " directory is not an absolute path");
    }
    // The identifier must be a single path component, or the result could be the base itself or
    // lie elsewhere.
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." ||
        identifier == "..") {
        return fail("invalid application identifier");
    }
    std::string path(base);
    // "/home/u/.cache" gains a slash before the identifier, "/" does not; back() is valid because
    // an empty base was refused above.
    if (path.back() != '/') {
        path += '/';
    }
    path += identifier;
    return path;
}

}  // namespace

Result<std::string> app_data_dir(std::string_view identifier) {
    return join_checked(g_get_user_data_dir(), identifier, "data");
}

Result<std::string> app_cache_dir(std::string_view identifier) {
    return join_checked(g_get_user_cache_dir(), identifier, "cache");
}

}  // namespace korvalun::shell
