#include "shell/platform/bench_switches.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The test builds are never the benchmarks' own: a part named in the variable is still made,
// so no test can run without a part because of a variable left in the environment.
TEST(BenchSwitches, ATestBuildSwitchesNothingOff) {
    ASSERT_EQ(setenv("KORVALUN_BENCH_WITHOUT", "spelling,icons,lock", 1), 0);
    EXPECT_FALSE(korvalun::shell::switched_off("spelling"));
    EXPECT_FALSE(korvalun::shell::switched_off("icons"));
    EXPECT_FALSE(korvalun::shell::switched_off("lock"));
    unsetenv("KORVALUN_BENCH_WITHOUT");
}
