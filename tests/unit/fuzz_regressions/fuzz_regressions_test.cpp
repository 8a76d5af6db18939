// Replays every kept fuzzer input (crash regressions and seeds) through the fuzzers' own
// entry points, so that a fault a fuzzer once found stays fixed in every build, the
// sanitizer build included.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "../../../fuzz/entry_points.h"

namespace korvalun::fuzz {
namespace {

namespace fs = std::filesystem;
using EntryPoint = std::function<std::optional<std::string>(std::string_view)>;

int replay(const std::string& target, const EntryPoint& entry) {
    int replayed = 0;
    for (const char* kind : {"regressions", "corpus"}) {
        const fs::path dir = fs::path(KORVALUN_TEST_SOURCE_DIR) / "fuzz" / kind / target;
        std::error_code ec;
        for (const auto& file : fs::directory_iterator(dir, ec)) {
            std::ifstream in(file.path(), std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (auto broken = entry(data)) {
                ADD_FAILURE() << file.path() << ": " << *broken;
            }
            ++replayed;
        }
    }
    return replayed;
}

TEST(FuzzRegressions, UrlParse) {
    EXPECT_GT(replay("url_parse", url_parse), 0);
}
TEST(FuzzRegressions, UrlPattern) {
    EXPECT_GT(replay("url_pattern", url_pattern), 0);
}
TEST(FuzzRegressions, BridgeMessage) {
    EXPECT_GT(replay("bridge_message", bridge_message), 0);
}

}  // namespace
}  // namespace korvalun::fuzz
