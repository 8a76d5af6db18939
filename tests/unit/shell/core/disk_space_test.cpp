/*
 * Checks how the state of the disk is judged and what the user is told about it. The judgement
 * takes the room left, whether the disk is read-only and the error of a failed write, together
 * with the state before, since the same figures can mean different states depending on where they
 * come from. The warning then depends on the state alone. No real disk is looked at, so the
 * results do not vary with the machine.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "shell/core/disk_space.h"

using korvalun::shell::disk_full_bytes;
using korvalun::shell::disk_leave_margin_bytes;
using korvalun::shell::disk_low_bytes;
using korvalun::shell::disk_warning;
using korvalun::shell::DiskFigures;
using korvalun::shell::DiskState;
using korvalun::shell::judge_disk;

TEST(DiskSpace, JudgesFromRoomWritabilityAndObservedWriteFailures) {
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    struct Case {
        const char* name;
        DiskFigures figures;
        DiskState before;
        DiskState expected;
    };
    // A state is entered below its threshold but left only at the threshold plus the margin. With
    // disk_low_bytes + 1 free the disk stays low if it was low, while disk_low_bytes alone is
    // already fine if it was fine. Leaving full by the margin leads to low, not straight to fine,
    // unless the room is enough for both. Read-only has no margin: it ends as soon as the disk can
    // be written.
    const Case cases[] = {
        {"plenty of room", {10'000 * MiB, false, 0}, DiskState::fine, DiskState::fine},
        {"just under the warning", {disk_low_bytes - 1, false, 0}, DiskState::fine, DiskState::low},
        {"at the warning", {disk_low_bytes, false, 0}, DiskState::fine, DiskState::fine},
        {"just under full", {disk_full_bytes - 1, false, 0}, DiskState::low, DiskState::full},
        {"nothing left", {0, false, 0}, DiskState::fine, DiskState::full},
        // Hovering at a threshold does not make the bar come and go.
        {"full, a little freed", {disk_full_bytes + 1, false, 0}, DiskState::full, DiskState::full},
        {"full, enough freed",
         {disk_full_bytes + disk_leave_margin_bytes, false, 0},
         DiskState::full,
         DiskState::low},
        {"low, a little freed", {disk_low_bytes + 1, false, 0}, DiskState::low, DiskState::low},
        {"low, enough freed",
         {disk_low_bytes + disk_leave_margin_bytes, false, 0},
         DiskState::low,
         DiskState::fine},
        {"full, all freed", {10'000 * MiB, false, 0}, DiskState::full, DiskState::fine},
        // Read-only beats everything: there is room, and nothing can use it.
        {"read-only with room", {10'000 * MiB, true, 0}, DiskState::fine, DiskState::read_only},
        {"read-only and full", {0, true, 0}, DiskState::full, DiskState::read_only},
        {"writable again", {10'000 * MiB, false, 0}, DiskState::read_only, DiskState::fine},
        // A write that failed tells what the figures cannot: a quota, a full disk between two
        // looks.
        {"a quota refused a write",
         {10'000 * MiB, false, EDQUOT},
         DiskState::fine,
         DiskState::full},
        {"no space for a write", {10'000 * MiB, false, ENOSPC}, DiskState::fine, DiskState::full},
        {"a write met a read-only disk",
         {10'000 * MiB, false, EROFS},
         DiskState::fine,
         DiskState::read_only},
        {"another write error is no disk matter",
         {10'000 * MiB, false, EACCES},
         DiskState::fine,
         DiskState::fine},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(judge_disk(c.figures, c.before), c.expected) << c.name;
    }
}

TEST(DiskSpace, TellsWhatHappensAndWhatToDo) {
    EXPECT_EQ(disk_warning(DiskState::fine), "");
    // rfind with position 0 looks only at the start, so this asks whether the text begins with
    // these words and leaves the rest free to change.
    EXPECT_EQ(disk_warning(DiskState::full)
                  .rfind("KorvaLUN cannot save what you enter: the disk is full. Make room", 0),
              0U);
    EXPECT_EQ(disk_warning(DiskState::read_only)
                  .rfind("KorvaLUN cannot save what you enter: the disk where it keeps your "
                         "data can only be read.",
                         0),
              0U);
    // An empty text means no warning, and low must not claim that saving fails, so only its key
    // words are looked for.
    EXPECT_NE(disk_warning(DiskState::low).find("nearly full"), std::string::npos);
}
