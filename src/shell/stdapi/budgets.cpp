#include "shell/stdapi/budgets.h"

#include <array>
#include <string>

#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

std::optional<std::string_view> image_loader_for(std::string_view bytes) {
    struct Signature {
        std::string_view loader;
        std::size_t at;
        std::string_view magic;
    };
    using namespace std::string_view_literals;
    static constexpr std::array<Signature, 7> signatures = {{
        {"png", 0, "\x89PNG\r\n\x1a\n"sv},
        {"jpeg", 0, "\xff\xd8\xff"sv},
        {"gif", 0, "GIF87a"sv},
        {"gif", 0, "GIF89a"sv},
        {"webp", 8, "WEBP"sv},  // after "RIFF" and the length, checked below
        {"ico", 0, "\0\0\1\0"sv},
        {"bmp", 0, "BM"sv},
    }};
    for (const auto& s : signatures) {
        if (bytes.size() >= s.at + s.magic.size() &&
            bytes.substr(s.at, s.magic.size()) == s.magic &&
            (s.loader != "webp" || bytes.starts_with("RIFF"))) {
            return s.loader;
        }
    }
    return std::nullopt;
}

Result<void> room_for_resource(const WebviewState& state) {
    if (state.resources.size() >= max_document_resources) {
        return fail("the page holds " + std::to_string(max_document_resources) +
                    " resources, as many as it may; close some with resource.close first");
    }
    return {};
}

std::uint64_t document_image_bytes(const WebviewState& state) {
    std::uint64_t total = 0;
    for (const auto& [id, resource] : state.resources) {
        if (const auto* image = std::get_if<Image>(&resource); image != nullptr && image->pixbuf) {
            total += gdk_pixbuf_get_byte_length(image->pixbuf.get());
        }
    }
    return total;
}

}  // namespace korvalun::shell::stdapi
