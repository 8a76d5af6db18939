#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "support/error.h"

// What a document may make the interface process decode and keep: only the formats a page
// needs, recognised from their bytes before any decoder sees them, and a budget of decoded
// memory and of live resources, released with the document.
namespace korvalun::shell::stdapi {

struct WebviewState;

// Decoded pixels of all the images one document holds.
inline constexpr std::uint64_t max_document_image_bytes = std::uint64_t{256} << 20;
// Images, menus and menu items one document holds at a time.
inline constexpr std::size_t max_document_resources = 10000;
// Items in one menu.
inline constexpr std::size_t max_menu_items = 1000;
// Listeners of both kinds (event.listen, app.listen) one document holds at a time.
inline constexpr std::size_t max_document_listeners = 1000;
// Bytes of any one text argument: menu texts and ids, titles, paths, event names.
inline constexpr std::size_t max_text_bytes = 4096;
// One event's payload text times the listeners it goes to: the script the shell writes
// for them, and what the page's process then reads.
inline constexpr std::uint64_t max_event_bytes = std::uint64_t{64} << 20;
// Bytes of the texts and ids of all the menus and menu items one document holds: each is
// bounded on its own, and this bounds what they add up to.
inline constexpr std::uint64_t max_document_menu_text_bytes = std::uint64_t{1} << 20;
// Image read-backs (image.rgba) of one document being written at a time.
inline constexpr std::size_t max_running_readbacks = 4;

// Refused when the document holds as many resources as it may.
[[nodiscard]] Result<void> room_for_resource(const WebviewState& state);
// Refused when the document has as many listeners as it may.
[[nodiscard]] Result<void> room_for_listener(const WebviewState& state);
// Refused when the document's menus, holding `adding` bytes more of text in place of
// `replacing`, would hold more than their budget.
[[nodiscard]] Result<void> room_for_menu_text(const WebviewState& state, std::uint64_t adding,
                                              std::uint64_t replacing = 0);
// Refused when one event's payload text, delivered to that many listeners, is past the
// budget; the text names both.
[[nodiscard]] Result<void> within_event_budget(std::uint64_t payload_bytes, std::size_t listeners);
// Refused when the text given as the argument name is longer than a text argument may be.
[[nodiscard]] Result<void> within_text_limit(std::string_view name, std::string_view text);

// The image loader that reads these bytes (PNG, JPEG, GIF, WebP, ICO or BMP, told by their
// signature), or nothing for any other kind of data: SVG, TIFF, XPM, TGA and the rest never
// reach a decoder.
[[nodiscard]] std::optional<std::string_view> image_loader_for(std::string_view bytes);

// The decoded bytes of the pixels the document holds now: its images, the icons its menu
// items keep (which outlive a closed image) and the images being read back, each pixel
// buffer counted once however many of them share it.
[[nodiscard]] std::uint64_t document_image_bytes(const WebviewState& state);

}  // namespace korvalun::shell::stdapi
