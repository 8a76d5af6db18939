/*
 * Checks how much disk space a download must leave free and what the user is told when the folder
 * cannot be used. download_reserve picks the reserve from the disk's size and from whether it is
 * shared with the program's data; room_to_start and room_to_go_on compare free space with such a
 * reserve. The last test covers the wording for errno values.
 */
#include "shell/core/download_room.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "shell/core/download_files.h"

namespace korvalun::shell {
namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
constexpr std::uint64_t GiB = std::uint64_t{1} << 30;

TEST(DownloadRoom, TheLargeMarginGuardsOnlyTheDataDisk) {
    struct Case {
        const char* name;
        bool shares;
        // 0 stands for a size that could not be found out, and gets the smallest reserve in the
        // table.
        std::uint64_t disk;
        std::uint64_t margin;
        std::uint64_t reserve;
    };
    // On a disk of its own, 1 GiB keeps 4 MiB, a 256th. The same share of 64 MiB would be 256 KiB,
    // but 1 MiB is expected, and of 2048 GiB it would be 8 GiB, but 32 MiB is expected. The set
    // margin caps the result as well, as the last row shows.
    const Case cases[] = {
        {"the data's disk keeps the margin", true, 500 * GiB, default_download_margin,
         default_download_margin},
        {"even when it is small", true, 64 * MiB, default_download_margin, default_download_margin},
        {"a 64 MiB stick", false, 64 * MiB, default_download_margin, 1 * MiB},
        {"a 1 GiB card", false, 1 * GiB, default_download_margin, 4 * MiB},
        {"a 2 TB share", false, 2048 * GiB, default_download_margin, 32 * MiB},
        {"not known how large", false, 0, default_download_margin, 1 * MiB},
        {"never more than the set margin", false, 1 * GiB, 2 * MiB, 2 * MiB},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(download_reserve(c.shares, c.disk, c.margin), c.reserve) << c.name;
    }
}

// The limit itself is enough: 8 MiB plus a reserve of 1 MiB starts with exactly 9 MiB free and not
// with one byte less. A length of 0 means unknown, and then the reserve alone decides.
TEST(DownloadRoom, StartsWithRoomForTheDownloadAndTheReserve) {
    EXPECT_TRUE(room_to_start(60 * MiB, 8 * MiB, 1 * MiB));
    EXPECT_TRUE(room_to_start(9 * MiB, 8 * MiB, 1 * MiB));
    EXPECT_FALSE(room_to_start(9 * MiB - 1, 8 * MiB, 1 * MiB));
    EXPECT_TRUE(room_to_start(2 * MiB, 0, 1 * MiB)) << "a length not known";
    EXPECT_FALSE(room_to_start(MiB - 1, 0, 1 * MiB));
    EXPECT_TRUE(room_to_go_on(1 * MiB, 1 * MiB));
    EXPECT_FALSE(room_to_go_on(MiB - 1, 1 * MiB));
}

TEST(DownloadRoom, TheFolderProblemSaysWhatToDoNotWhatTheSystemSays) {
    struct Case {
        int error;
        const char* system_words;
        const char* says;
    };
    const Case cases[] = {
        {EPERM, "Operation not permitted", "choose another download folder"},
        {EACCES, "Permission denied", "choose another download folder"},
        {ENOSPC, "No space left on device", "free some space"},
        {EDQUOT, "Disk quota exceeded", "free some space"},
        {EROFS, "Read-only file system", "choose another download folder"},
        {ENOENT, "No such file or directory", "choose another download folder"},
        {EIO, "Input/output error", "free some space"},
    };
    for (const Case& c : cases) {
        const std::string text = download_folder_problem(c.error);
        // The system's phrase must be absent and the advice present; either check alone would pass
        // a text that merely adds one to the other.
        EXPECT_EQ(text.find(c.system_words), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace korvalun::shell
