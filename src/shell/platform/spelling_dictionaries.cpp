#include "shell/platform/spelling_dictionaries.h"

#include <enchant.h>
#include <glib.h>

#include <algorithm>

namespace korvalun::shell {
namespace {

void add_tag(const char* tag, const char* /*name*/, const char* /*description*/,
             const char* /*file*/, void* data) noexcept {
    try {
        static_cast<std::vector<std::string>*>(data)->emplace_back(tag != nullptr ? tag : "");
    } catch (...) {
        // A dictionary missing from the list is only not offered.
    }
}

}  // namespace

std::vector<std::string> installed_dictionaries() {
    std::vector<std::string> tags;
    EnchantBroker* broker = enchant_broker_init();
    if (broker == nullptr) {
        return tags;
    }
    enchant_broker_list_dicts(broker, add_tag, &tags);
    enchant_broker_free(broker);
    // Providers list in their own order; sorted, the choice between territories is stable.
    std::sort(tags.begin(), tags.end());
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

std::vector<std::string> locale_language_names() {
    std::vector<std::string> names;
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
        names.emplace_back(*name);
    }
    return names;
}

}  // namespace korvalun::shell
