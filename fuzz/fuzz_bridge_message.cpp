/*
 * Runs the shared bridge_message check on each libFuzzer input and aborts on a broken invariant,
 * so that libFuzzer reports a crash.
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "entry_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto broken = korvalun::fuzz::bridge_message(input)) {
        std::fprintf(stderr, "bridge_message: %s\n", broken->c_str());
        std::abort();
    }
    return 0;
}
