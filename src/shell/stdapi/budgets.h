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

// Refused when the document holds as many resources as it may.
[[nodiscard]] Result<void> room_for_resource(const WebviewState& state);

// The image loader that reads these bytes (PNG, JPEG, GIF, WebP, ICO or BMP, told by their
// signature), or nothing for any other kind of data: SVG, TIFF, XPM, TGA and the rest never
// reach a decoder.
[[nodiscard]] std::optional<std::string_view> image_loader_for(std::string_view bytes);

// The decoded bytes of the document's images now.
[[nodiscard]] std::uint64_t document_image_bytes(const WebviewState& state);

}  // namespace korvalun::shell::stdapi
