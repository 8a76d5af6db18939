/*
 * Runs the download-placing code against a real temporary directory while chosen system calls are
 * made to refuse. calls_for turns each Case row into a MoveCalls whose functions either forward to
 * the system's or answer with the row's errno value. The parameterized test then stages a
 * download, places it under a name that is already occupied and checks where it landed. In every
 * row the file planted first must keep its inode and bytes, and the download must be readable at
 * the returned path. A separate test calls move_without_replacing directly and expects EEXIST from
 * each way of moving.
 */
#include "shell/core/download_move.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/core/download_files.h"

namespace korvalun::shell {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// No errno value is 0, so 0 is free to mean that the call is not refused.
constexpr int real = 0;  // the system's own call
constexpr const char* planted_bytes = "the user's own notes, there before the download";

// Where the download must end up.
enum class Lands { first_free, second_free, aside, in_place };

// One file system's answers: each call is the system's or refuses with an errno value, and
// the claim can be taken over by someone else between its create and the move.
struct Case {
    // Becomes the last part of the gtest name through the generator below, so it has to be unique
    // among the rows and valid in a test name.
    const char* name;
    int rename;
    int link;
    // A positive errno value like the two above; calls_for negates it, because this call reports
    // failure differently.
    int create;
    bool claim_taken_over;
    Lands lands;
};

// The lambdas keep a reference to `system` and outlive this function, so system_move_calls() has
// to return a reference to a lasting object, not a temporary.
MoveCalls calls_for(const Case& c) {
    const MoveCalls& system = system_move_calls();
    MoveCalls calls;
    calls.rename_noreplace = [&system, error = c.rename](const char* from, const char* to) {
        return error == real ? system.rename_noreplace(from, to) : error;
    };
    calls.hard_link = [&system, error = c.link](const char* from, const char* to) {
        return error == real ? system.hard_link(from, to) : error;
    };
    calls.create_exclusive = [&system, error = c.create, swap = c.claim_taken_over,
                              swapped = false](const char* to) mutable {
        // Success here is a descriptor, 0 or above, so a refusal has to be a negative errno value;
        // the other two calls return the errno value itself.
        if (error != real) {
            return -error;
        }
        const int fd = system.create_exclusive(to);
        // Swapping once only lets the claim on the next name stand, which is why that row ends at
        // "notes (2).txt".
        if (fd >= 0 && swap && !swapped) {
            // Someone replaces our empty claim with a file of theirs before we move.
            swapped = true;
            ::unlink(to);
            // The name now leads to another inode with content, while fd still refers to the
            // unlinked empty file. The temporary stream closes at the end of the statement, so the
            // text is written before the caller gets fd.
            std::ofstream(to) << "someone else's file";
        }
        return fd;
    };
    return calls;
}

class DownloadMove : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kl-download-move-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_P(DownloadMove, NeverReplacesTheFileAtTheNameAndNeverLosesTheDownload) {
    const Case& c = GetParam();
    std::ofstream(m_dir / "notes.txt") << planted_bytes;
    const fs::path planted_before = m_dir / "notes.txt";
    // The inode is recorded because equal bytes alone would not reveal that the file had been
    // replaced by a copy.
    struct stat planted {};
    ASSERT_EQ(::stat(planted_before.c_str(), &planted), 0);

    auto staged = stage_download(m_dir.string());
    ASSERT_TRUE(staged) << staged.error().message;
    // Fills the staged file before placing it; the stream is closed by the end of the line, so no
    // bytes are still buffered when the file moves.
    std::ofstream(staged->file) << "downloaded";
    const auto placed = place_download(*staged, m_dir.string(), "notes.txt", calls_for(c));
    ASSERT_TRUE(placed) << placed.error().message;

    struct stat after {};
    ASSERT_EQ(::stat(planted_before.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, planted.st_ino) << "the file at the name was replaced";
    EXPECT_EQ(read(planted_before), planted_bytes);
    EXPECT_EQ(read(*placed), "downloaded");

    const fs::path path(*placed);
    switch (c.lands) {
        case Lands::first_free:
            EXPECT_EQ(path, m_dir / "notes (1).txt");
            break;
        case Lands::second_free:
            EXPECT_EQ(path, m_dir / "notes (2).txt");
            EXPECT_EQ(read(m_dir / "notes (1).txt"), "someone else's file");
            break;
        case Lands::aside:
            // The file keeps its plain, unnumbered name here, because it lies in a folder of its
            // own directly under the download directory.
            EXPECT_EQ(path.filename(), "notes.txt");
            EXPECT_EQ(path.parent_path().parent_path(), m_dir);
            EXPECT_TRUE(path.parent_path().filename().string().starts_with("KorvaLUN download "))
                << path;
            break;
        case Lands::in_place:
            EXPECT_EQ(path, fs::path(staged->dir) / "notes.txt");
            // Only the kept file: the lock is gone, and a sweep keeps what it did not write.
            EXPECT_EQ(std::distance(fs::directory_iterator(staged->dir), {}), 1);
            EXPECT_EQ(sweep_leftover_downloads(m_dir.string()).unexpected, 1);
            EXPECT_TRUE(fs::exists(path));
            break;
    }
    if (c.lands != Lands::in_place) {
        EXPECT_FALSE(fs::exists(staged->dir)) << "the download's own folder stayed";
    }
    // No claim of ours left behind under any name.
    for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
        // A claim is created empty, while each file this test writes has content, so a size of 0
        // gives away a forgotten claim. The walk is recursive to cover the folders made for a
        // download too.
        if (entry.is_regular_file()) {
            EXPECT_GT(entry.file_size(), 0U) << entry.path();
        }
    }
}

// The first row gets EEXIST for "notes.txt" from the real rename and succeeds with "notes
// (1).txt". EINVAL, ENOSYS or ENOTSUP from the rename lead on to the hard link, and EPERM,
// EOPNOTSUPP or EMLINK from the link lead on to the exclusive create. EACCES from the link does
// not, although create would work in that row, and EXDEV from the rename leaves the download in
// its staging folder although both other calls are real.
INSTANTIATE_TEST_SUITE_P(
    Refusals, DownloadMove,
    ::testing::Values(Case{"ext4", real, real, real, false, Lands::first_free},
                      Case{"no_noreplace_links", EINVAL, real, real, false, Lands::first_free},
                      Case{"exfat_fuse", EINVAL, EPERM, real, false, Lands::first_free},
                      Case{"no_rename2_no_link_support", ENOSYS, EOPNOTSUPP, real, false,
                           Lands::first_free},
                      Case{"share_without_links", ENOTSUP, EMLINK, real, false, Lands::first_free},
                      Case{"claim_taken_over", EINVAL, EPERM, real, true, Lands::second_free},
                      Case{"no_exclusive_create", EINVAL, EPERM, EINVAL, false, Lands::aside},
                      Case{"create_refused", EINVAL, EPERM, EACCES, false, Lands::aside},
                      Case{"link_refused_outright", EINVAL, EACCES, real, false, Lands::aside},
                      Case{"nothing_moves_out", EXDEV, real, real, false, Lands::in_place}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(DownloadMoveAnswers, SaysTakenWhenTheNameIsTakenWhateverTheWay) {
    char tmpl[] = "/tmp/kl-download-move-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    std::ofstream(dir / "from") << "download";
    std::ofstream(dir / "to") << planted_bytes;
    const MoveCalls& system = system_move_calls();
    // With rename and link both refusing, the exclusive create is the one way left to notice that
    // the name is taken.
    const MoveCalls claim_only{[](const char*, const char*) { return EINVAL; },
                               [](const char*, const char*) { return EPERM; },
                               system.create_exclusive};
    const MoveCalls link_only{[](const char*, const char*) { return EINVAL; }, system.hard_link,
                              system.create_exclusive};
    // The three passes share the same two files, so each must leave both untouched for the next
    // one to mean anything.
    for (const MoveCalls* calls : {&system, &link_only, &claim_only}) {
        EXPECT_EQ(move_without_replacing((dir / "from").c_str(), (dir / "to").c_str(), *calls),
                  EEXIST);
        EXPECT_EQ(read(dir / "to"), planted_bytes);
        EXPECT_EQ(read(dir / "from"), "download");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace korvalun::shell
