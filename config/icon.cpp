/*
 * Wraps byte arrays linked into the program as the values the configuration hands out. Icons are
 * copied into vectors that the caller owns, while the certificate is returned as a view of the
 * array itself.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.h"

// Generated from default-icon.rgba, the packaging icons and, in test builds, the trusted
// certificate.
extern const unsigned char default_icon_rgba[];
// An extern array of unknown bound has no sizeof here, so each array needs its size symbol beside
// it.
extern const std::size_t default_icon_rgba_size;
extern const unsigned char icon_16_png[];
extern const std::size_t icon_16_png_size;
extern const unsigned char icon_48_png[];
extern const std::size_t icon_48_png_size;
extern const unsigned char icon_64_png[];
extern const std::size_t icon_64_png_size;
extern const unsigned char icon_128_png[];
extern const std::size_t icon_128_png_size;
extern const unsigned char icon_256_png[];
extern const std::size_t icon_256_png_size;
extern const unsigned char trusted_test_cert_pem[];
extern const std::size_t trusted_test_cert_pem_size;

namespace korvalun::config {

// Raw pixels carry no dimensions, so 32 by 32 must agree with the array: 32 * 32 * 4 = 4096 bytes
// of RGBA.
shell::Icon default_icon() {
    return shell::Icon{
        32, 32,
        std::vector<std::uint8_t>(default_icon_rgba, default_icon_rgba + default_icon_rgba_size)};
}

std::vector<std::vector<std::uint8_t>> icon_sizes() {
    // The 32-pixel one is the default icon itself.
    const std::pair<const unsigned char*, std::size_t> files[] = {
        {icon_16_png, icon_16_png_size},   {icon_48_png, icon_48_png_size},
        {icon_64_png, icon_64_png_size},   {icon_128_png, icon_128_png_size},
        {icon_256_png, icon_256_png_size},
    };
    std::vector<std::vector<std::uint8_t>> sizes;
    for (const auto& [bytes, size] : files) {
        sizes.emplace_back(bytes, bytes + size);
    }
    return sizes;
}

// The length is explicit, so the text needs no terminating zero; size 0 gives an empty view.
std::string_view trusted_test_certificate() {
    return {reinterpret_cast<const char*>(trusted_test_cert_pem), trusted_test_cert_pem_size};
}

}  // namespace korvalun::config
