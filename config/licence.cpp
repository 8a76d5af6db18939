#include <string>
#include <string_view>

#include "config/config.h"

// The package's copyright notice, compiled in, so that the About dialog states the licence in
// the very words the package carries.
extern const unsigned char copyright_notice[];
extern const std::size_t copyright_notice_size;

namespace korvalun::config {

std::string licence_from_copyright(std::string_view notice) {
    // Debian's machine-readable format: the first "License:" field, its first line the
    // licence's short name and each line after it, indented by one space, the text; " ."
    // stands for an empty line.
    std::string text;
    bool inside = false;
    while (!notice.empty()) {
        const std::size_t end = notice.find('\n');
        const std::string_view line = notice.substr(0, end);
        notice.remove_prefix(end == std::string_view::npos ? notice.size() : end + 1);
        if (!inside) {
            inside = line.starts_with("License:");
            continue;
        }
        if (!line.starts_with(' ')) {
            break;
        }
        const std::string_view body = line.substr(1);
        if (!text.empty()) {
            text += body == "." ? "\n" : (text.back() == '\n' ? "" : " ");
        }
        if (body != ".") {
            text += body;
        }
    }
    return text;
}

std::string builtin_licence() {
    return licence_from_copyright(
        {reinterpret_cast<const char*>(copyright_notice), copyright_notice_size});
}

}  // namespace korvalun::config
