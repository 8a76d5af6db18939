#include <string_view>

#include "storage_info/storage_info.h"

namespace korvalun::storage_info {

bool origin_allowed(const url::Url& page, const url::Url& hosted) {
    // The application lives under this path of the hosted origin; its root and look-alike
    // paths ("/korvalun-x", "/KORVALUN") are other pages. The port is not examined.
    constexpr std::string_view app_path = "/korvalun";
    if (page.scheme() != "https" || page.hostname() != hosted.hostname()) {
        return false;
    }
    const std::string path = page.pathname();
    return path == app_path || (path.starts_with(app_path) && path[app_path.size()] == '/');
}

}  // namespace korvalun::storage_info
