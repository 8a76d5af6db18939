#include "shell/platform/opener.h"
#include "shell/platform/privacy.h"

#include <gio/gio.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace korvalun::shell {
namespace {

// The text after "scheme:", or empty when there is no scheme.
std::string_view after_scheme(std::string_view text) {
    const auto colon = text.find(':');
    return colon == std::string_view::npos ? std::string_view{} : text.substr(colon + 1);
}

// From the path on, when the text after the scheme starts with an authority; otherwise empty.
std::string_view after_authority(std::string_view rest) {
    if (!rest.starts_with("//")) {
        return {};
    }
    const auto end = rest.find_first_of("/?#", 2);
    return end == std::string_view::npos ? std::string_view{} : rest.substr(end);
}

// The texts under which GIO may quote an address in a message: as given, unescaped, and
// either without its scheme or from its path on (for a file it names the unescaped path).
// A lone "/" is not worth removing: it would only mangle the message.
std::vector<std::string> quoted_forms(const std::string& address) {
    std::vector<std::string> whole{address};
    if (g_autofree char* unescaped = g_uri_unescape_string(address.c_str(), nullptr)) {
        whole.emplace_back(unescaped);
    }
    std::vector<std::string> forms;
    for (const auto& text : whole) {
        const auto rest = after_scheme(text);
        for (const std::string_view form : {std::string_view(text), rest, after_authority(rest)}) {
            if (form.size() > 1) {
                forms.emplace_back(form);
            }
        }
    }
    // Longest first, so that a shorter form never leaves a piece of a longer one behind.
    std::ranges::sort(forms, [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return forms;
}

std::string without_address(std::string message, const std::string& address) {
    const auto forms = quoted_forms(address);
    // Removing one occurrence can join two pieces into another, so repeat until none is left.
    for (bool removed = true; removed;) {
        removed = false;
        for (const auto& form : forms) {
            for (auto at = message.find(form); at != std::string::npos; at = message.find(form)) {
                message.erase(at, form.size());
                removed = true;
            }
        }
    }
    return message;
}

// GIO's message without the address, then what kind of error it was, which stays readable
// even when the message was little more than the address.
std::string describe(const GError& error, const std::string& address) {
    std::string description = without_address(error.message ? error.message : "", address);
    description += " (";
    description += g_quark_to_string(error.domain);
    if (error.domain == G_IO_ERROR) {
        g_autoptr(GEnumClass) codes = G_ENUM_CLASS(g_type_class_ref(G_TYPE_IO_ERROR_ENUM));
        if (const GEnumValue* value = g_enum_get_value(codes, error.code)) {
            description += ": ";
            description += value->value_nick;
        }
    } else {
        description += ": ";
        description += std::to_string(error.code);
    }
    description += ")";
    return description;
}

}  // namespace

Result<void> open_with_default_app(const std::string& address) {
    // A plain launch context, not the display's: this runs on a pool thread, where no display
    // object may be touched, and GIO starts the handler itself (or through D-Bus activation),
    // never through a shell. The context keeps our cache redirections out of the handler.
    g_autoptr(GAppLaunchContext) context = launch_context_for_other_programs();
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri(address.c_str(), context, &error)) {
        return {};
    }
    if (error == nullptr) {
        return fail("the desktop gave no reason");
    }
    return fail(describe(*error, address));
}

}  // namespace korvalun::shell
