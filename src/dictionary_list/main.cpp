// korvalun-dictionaries: prints the tags of the dictionaries Enchant finds, one a line. The
// window's process runs it to learn which spelling languages it can offer, so that Enchant's
// providers are loaded here, in a process that ends at once, and not in the window's.
#include <cstdio>
#include <exception>

#include "shell/platform/enchant_tags.h"

int main() {
    try {
        for (const std::string& tag : korvalun::shell::enchant_dictionary_tags()) {
            std::printf("%s\n", tag.c_str());
        }
    } catch (const std::exception&) {
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
