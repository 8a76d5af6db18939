#include "shell/platform/enchant_tags.h"

#include <enchant.h>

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

std::vector<std::string> enchant_dictionary_tags() {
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

}  // namespace korvalun::shell
