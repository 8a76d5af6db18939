#include "shell/core/part_list.h"

#include <gtest/gtest.h>

using korvalun::shell::names_part;

TEST(PartList, NamesOnlyWholeEntries) {
    struct Case {
        const char* list;
        const char* part;
        bool named;
    };
    const Case cases[] = {
        {"spelling", "spelling", true},
        {"spelling,icons", "icons", true},
        {"spelling,icons", "spelling", true},
        {"menu,lock,drops", "lock", true},
        {"icons", "icon", false},             // a prefix of an entry is not the entry
        {"icon", "icons", false},             // nor is an entry that is a prefix of the name
        {"spelling, icons", "icons", false},  // no spaces are taken off
        {",,icons,", "icons", true},
        {"", "icons", false},
        {",", "", false},  // an empty entry names nothing
        {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names_part(c.list, c.part), c.named) << '"' << c.list << "\" / " << c.part;
    }
}
