/*
 * Decides whether a document may decode, hold or send more, by measuring what its WebviewState
 * holds now against fixed limits. The checks change nothing and reserve nothing, so a caller asks
 * first and adds afterwards. Totals are counted afresh on each call, which leaves no counter to
 * keep in step when a resource is closed.
 */
#include "shell/stdapi/budgets.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>

#include "shell/stdapi/state.h"

namespace korvalun::shell::stdapi {

std::optional<std::string_view> image_loader_for(std::string_view bytes) {
    struct Signature {
        std::string_view loader;
        std::size_t at;
        std::string_view magic;
    };
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes inside a literal; a view made from a plain character
    // pointer would end at the first one.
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
        // The size test comes first because substr throws when its start lies past the end. For
        // "webp" at least 8 + 4 = 12 bytes are needed.
        if (bytes.size() >= s.at + s.magic.size() &&
            bytes.substr(s.at, s.magic.size()) == s.magic &&
            (s.loader != "webp" || bytes.starts_with("RIFF"))) {
            return s.loader;
        }
    }
    return std::nullopt;
}

// Asks about one more resource: with 9999 held it succeeds, with 10000 it refuses.
Result<void> room_for_resource(const WebviewState& state) {
    if (state.resources.size() >= max_document_resources) {
        return fail("the page holds " + std::to_string(max_document_resources) +
                    " resources, as many as it may; close some with resource.close first");
    }
    return {};
}

// add_listener asks this before it looks for a taken handler, so a full page gets this refusal
// even for a duplicate.
Result<void> room_for_listener(const WebviewState& state) {
    if (state.listeners.size() >= max_document_listeners) {
        return fail("the page has " + std::to_string(max_document_listeners) +
                    " listeners, as many as it may; remove some with event.unlisten or "
                    "app.unlisten first");
    }
    return {};
}

Result<void> room_for_menu_text(const WebviewState& state, std::uint64_t adding,
                                std::uint64_t replacing) {
    std::uint64_t held = 0;
    for (const auto& [id, resource] : state.resources) {
        if (const auto* node = std::get_if<MenuNode>(&resource))
            held += node->text.size() + node->id.size();
    }
    // Capped at held, so the unsigned subtraction cannot wrap below zero.
    held -= std::min(held, replacing);
    // Compares with the room left, since held + adding could overflow. With 1048000 bytes held,
    // 100 replaced and 700 added, held becomes 1047900, the room is 676 and the text is refused.
    if (adding > max_document_menu_text_bytes - std::min(held, max_document_menu_text_bytes)) {
        return fail("the page's menus may hold " +
                    std::to_string(max_document_menu_text_bytes >> 20) +
                    " MiB of text in all, their items' texts and ids together; close some items "
                    "with resource.close first");
    }
    return {};
}

// With 3 listeners the division gives 22369621: a payload of that size passes and one byte more is
// refused. Event delivery calls this first with a low estimate, so the size named in a refusal may
// be that estimate.
Result<void> within_event_budget(std::uint64_t payload_bytes, std::size_t listeners) {
    // Divided rather than multiplied, so that no product can wrap around.
    if (listeners != 0 && payload_bytes > max_event_bytes / listeners) {
        return fail("the event's payload of " + std::to_string(payload_bytes) + " bytes to " +
                    std::to_string(listeners) + " listeners would be past the budget: one event " +
                    "may carry at most " + std::to_string(max_event_bytes >> 20) +
                    " MiB to all its listeners together");
    }
    return {};
}

Result<void> within_text_limit(std::string_view name, std::string_view text) {
    if (text.size() > max_text_bytes) {
        return fail("argument \"" + std::string(name) + "\" is longer than " +
                    std::to_string(max_text_bytes) + " bytes, the most a text argument may hold");
    }
    return {};
}

std::uint64_t document_image_bytes(const WebviewState& state) {
    std::unordered_set<const GdkPixbuf*> counted;
    std::uint64_t total = 0;
    auto count = [&](const GdkPixbuf* pixbuf) {
        // insert reports true only for an address not seen before, so an image and two menu items
        // sharing a 40000-byte buffer add 40000, not 120000. Items without an icon are skipped.
        if (pixbuf != nullptr && counted.insert(pixbuf).second) {
            total += gdk_pixbuf_get_byte_length(pixbuf);
        }
    };
    for (const auto& [id, resource] : state.resources) {
        if (const auto* image = std::get_if<Image>(&resource)) {
            count(image->pixbuf.get());
        } else if (const auto* node = std::get_if<MenuNode>(&resource)) {
            count(node->icon.get());
        }
    }
    for (const GdkPixbuf* pixbuf : state.pixels_read_back)
        count(pixbuf);
    return total;
}

}  // namespace korvalun::shell::stdapi
