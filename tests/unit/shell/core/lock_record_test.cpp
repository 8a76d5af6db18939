#include <gtest/gtest.h>

#include "shell/core/lock_record.h"

namespace korvalun::shell {
namespace {

TEST(LockRecord, ReadsBackWhatIsWrittenAndTakesAnythingElseForDamaged) {
    EXPECT_EQ(parse_lock_record(lock_record_text(true)), LockRecord::locked);
    EXPECT_EQ(parse_lock_record(lock_record_text(false)), LockRecord::unlocked);
    struct Case {
        const char* text;
        LockRecord read;
    };
    // Only a plain yes or no says anything: whatever else is there (cut short, edited, of
    // another shape) cannot say that the unlock came.
    const Case cases[] = {
        {R"({"locked":false})", LockRecord::unlocked},
        {R"({"locked":true,"from":"a newer version"})", LockRecord::locked},
        {"", LockRecord::damaged},
        {"{\"locked\":fa", LockRecord::damaged},
        {"{}", LockRecord::damaged},
        {"false", LockRecord::damaged},
        {"[false]", LockRecord::damaged},
        {R"({"locked":"false"})", LockRecord::damaged},
        {R"({"locked":0})", LockRecord::damaged},
        {R"({"locked":null})", LockRecord::damaged},
        {"\xff\xfe", LockRecord::damaged},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_lock_record(c.text), c.read) << c.text;
    }
}

}  // namespace
}  // namespace korvalun::shell
