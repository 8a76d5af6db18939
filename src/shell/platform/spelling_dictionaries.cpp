#include "shell/platform/spelling_dictionaries.h"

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
    const char* argv[] = {KORVALUN_DICTIONARY_HELPER, nullptr};
    g_autofree char* out = nullptr;
    int status = 0;
    // Its environment is the program's: Enchant there looks in the same folders (its
    // configuration folder is the program's own, see privacy.cpp) as the engine's will.
    if (g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                     nullptr, nullptr, &out, nullptr, &status, nullptr) == FALSE ||
        !g_spawn_check_wait_status(status, nullptr) || out == nullptr) {
        return std::nullopt;
    }
    return read_tags(out);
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
