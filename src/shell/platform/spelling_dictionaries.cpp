#include "shell/platform/spelling_dictionaries.h"

#include <gio/gio.h>
#include <glib.h>

#include <optional>
#include <string_view>

#include "shell/platform/enchant_tags.h"

namespace korvalun::shell {
namespace {

// The helper's answer: one tag a line. Nothing is made of a line that could not be a tag.
std::vector<std::string> read_tags(std::string_view text) {
    std::vector<std::string> tags;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        bool plain = !line.empty();
        for (const char c : line) {
            plain = plain && static_cast<unsigned char>(c) > 0x20 && c != 0x7f;
        }
        if (plain) {
            tags.emplace_back(line);
        }
    }
    return tags;
}

// The tags as the helper program prints them, or nothing when it could not be run or failed.
std::optional<std::vector<std::string>> tags_from_helper() {
    // Its environment is the program's: Enchant there looks in the same folders (its
    // configuration folder is the program's own, see privacy.cpp) as the engine's will.
    g_autoptr(GSubprocess) helper =
        g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                       G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                         nullptr, KORVALUN_DICTIONARY_HELPER, nullptr);
    if (helper == nullptr) {
        return std::nullopt;
    }
    g_autoptr(GBytes) out = nullptr;
    if (g_subprocess_communicate(helper, nullptr, nullptr, &out, nullptr, nullptr) == FALSE ||
        !g_subprocess_get_successful(helper) || out == nullptr) {
        return std::nullopt;
    }
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(out, &size));
    return read_tags(std::string_view(data != nullptr ? data : "", data != nullptr ? size : 0));
}

}  // namespace

std::vector<std::string> installed_dictionaries() {
    if (auto tags = tags_from_helper()) {
        return std::move(*tags);
    }
    // Without the helper the list is still made, here, at the cost of the providers' memory.
    return enchant_dictionary_tags();
}

std::vector<std::string> locale_language_names() {
    std::vector<std::string> names;
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
        names.emplace_back(*name);
    }
    return names;
}

}  // namespace korvalun::shell
