#include <cstddef>
#include <string_view>

#include "config/config.h"

// Generated from default-icon.rgba and, in test builds, the trusted certificate.
extern const unsigned char default_icon_rgba[];
extern const std::size_t default_icon_rgba_size;
extern const unsigned char trusted_test_cert_pem[];
extern const std::size_t trusted_test_cert_pem_size;

namespace korvalun::config {

shell::Icon default_icon() {
    return shell::Icon{
        32, 32,
        std::vector<std::uint8_t>(default_icon_rgba, default_icon_rgba + default_icon_rgba_size)};
}

std::string_view trusted_test_certificate() {
    return {reinterpret_cast<const char*>(trusted_test_cert_pem), trusted_test_cert_pem_size};
}

}  // namespace korvalun::config
