#pragma once

#include <string>
#include <string_view>

#include "shell/core/context.h"
#include "support/error.h"

// This program's built-in configuration, package information, default icon and access list.
namespace korvalun::config {

inline constexpr std::string_view product_name = "KorvaLUN";
inline constexpr std::string_view identifier = "eu.talvennock.korvalun";
inline constexpr std::string_view version_text = "1.620.1";
inline constexpr std::string_view main_window_label = "main";

// The build-time addresses.
[[nodiscard]] std::string_view hosted_origin();
[[nodiscard]] std::string_view app_url();
// The processor architecture the program was built for ("x86_64" on 64-bit x86).
[[nodiscard]] std::string_view build_arch();
// The PEM text of the certificate a test build trusts for the hosted host; empty otherwise.
[[nodiscard]] std::string_view trusted_test_certificate();

// The texts the context is built from; tests hand in broken ones to see construction fail.
struct Sources {
    std::string_view app_url;
    std::string_view version;
};
[[nodiscard]] Sources builtin_sources();

// Builds the whole built-in context: configuration record, package information, default
// icon, empty content set, access list and page-global scripts. storage_command is the name
// of the program's own command that the storage grant allows; the command's module defines
// it, and the program hands it over, so that the grant and the handler cannot disagree.
[[nodiscard]] Result<shell::Context> build_context(std::string_view storage_command,
                                                   const Sources& sources = builtin_sources());

// The access list of the program (the standard-API grant and the storage grant).
[[nodiscard]] Result<shell::AccessList> build_access_list(std::string_view app_url,
                                                          std::string_view storage_command);

// The licence text of a Debian copyright notice (its first License field, lines joined into
// paragraphs); the built-in one is the package's own notice.
[[nodiscard]] std::string licence_from_copyright(std::string_view notice);
[[nodiscard]] std::string builtin_licence();

// The default window icon: 32x32 straight RGBA.
[[nodiscard]] shell::Icon default_icon();
// The window icon at 16, 48, 64, 128 and 256 pixels, as PNG files.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> icon_sizes();

}  // namespace korvalun::config
