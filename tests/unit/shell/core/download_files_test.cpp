/*
 * Checks the life of a download on a real file system. Staging makes a private folder inside the
 * download folder, where the engine writes; placing moves the finished file out under a free name,
 * and discarding removes the folder. A sweep clears folders that an interrupted run left, and a
 * lock held during the download keeps it away from live ones. Throughout, the tests put the user's
 * own files and links in the way and check that they come out unchanged.
 */
#include "shell/core/download_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace korvalun::shell {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory that stands for the user's download folder, so that counts of
// what is left in it are exact.
class DownloadFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be an array of its own and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/kl-download-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // lstat reports on the name itself, so a link in place of the file would show its own mode and
    // not its target's.
    static unsigned mode(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777U;
    }
    // A download the engine finished: its file written where it was told, and the second
    // name it writes beside it.
    StagedDownload finished(const std::string& content) {
        auto staged = stage_download(m_dir.string());
        EXPECT_TRUE(staged) << staged.error().message;
        std::ofstream(staged->file, std::ios::binary) << content;
        std::ofstream(staged->file + ".wkdownload") << "";
        // The move has to be written out, because what is returned is a part of the local and not
        // the local itself. The staged download carries its lock along, and the folder must stay
        // locked while the caller uses it.
        return std::move(*staged);
    }
    // Every name below dir, links not followed.
    static std::set<std::string> listing(const fs::path& dir) {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            names.insert(fs::relative(entry.path(), dir).string());
        }
        return names;
    }
    // What is in the folder besides the given names.
    std::vector<std::string> others(std::set<std::string> expected) const {
        // Looks only at the top level, which is enough to notice a staging folder that was not
        // removed.
        std::vector<std::string> rest;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            if (!expected.contains(entry.path().filename().string())) {
                rest.push_back(entry.path().filename().string());
            }
        }
        return rest;
    }
    fs::path m_dir;
};

TEST_F(DownloadFiles, TheEngineWritesOnlyInAFolderOfItsOwn) {
    // The names the engine would write to in the download folder itself are the user's: a
    // link planted under the engine's second name and a file of the user's of that name.
    fs::create_symlink("/tmp/kl-outside-target", m_dir / "wk.txt.wkdownload");
    std::ofstream(m_dir / "notes.txt.wkdownload") << "the user's own";
    auto staged = stage_download(m_dir.string());
    ASSERT_TRUE(staged) << staged.error().message;
    EXPECT_EQ(fs::path(staged->file).parent_path(), fs::path(staged->dir));
    EXPECT_EQ(fs::path(staged->dir).parent_path(), m_dir);
    // Only the user may enter the folder, so other accounts can neither read the half-written file
    // nor plant a link under the engine's names.
    EXPECT_EQ(mode(staged->dir), 0700U);
    // Staging gives out the name of the file but does not create it; that is left to the engine.
    EXPECT_FALSE(fs::exists(staged->file));
    auto again = stage_download(m_dir.string());
    ASSERT_TRUE(again);
    EXPECT_NE(again->dir, staged->dir);
    discard_download(*again);
    discard_download(*staged);
}

TEST_F(DownloadFiles, PlacingNeverTouchesAnExistingFileAndLeavesNothingBehind) {
    std::ofstream(m_dir / "notes.txt") << "the user's own notes";
    std::ofstream(m_dir / "notes (1).txt") << "more of them";
    // A symbolic link under a wanted name, pointing where no file is yet, must not make the
    // download land somewhere else.
    fs::create_symlink(m_dir / "elsewhere.txt", m_dir / "notes (2).txt");
    const StagedDownload staged = finished("downloaded");
    auto path = place_download(staged, m_dir.string(), "notes.txt");
    ASSERT_TRUE(path) << path.error().message;
    // notes.txt, (1) and (2) are taken, so the next number is 3. The link counts as taken even
    // though its target does not exist; a check that followed links would take that name for a
    // free one.
    EXPECT_EQ(*path, (m_dir / "notes (3).txt").string());
    EXPECT_EQ(read(*path), "downloaded");
    EXPECT_EQ(mode(*path), 0600U);
    EXPECT_EQ(read(m_dir / "notes.txt"), "the user's own notes");
    EXPECT_EQ(read(m_dir / "notes (1).txt"), "more of them");
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere.txt"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "notes (2).txt"));
    // An empty rest shows that the staging folder went away along with its lock and the engine's
    // second file.
    EXPECT_EQ(others({"notes.txt", "notes (1).txt", "notes (2).txt", "notes (3).txt"}),
              std::vector<std::string>{});
}

TEST_F(DownloadFiles, NamesUpToTheLongestTheFileSystemAllows) {
    // Linux file systems commonly allow 255 bytes for a name, so one byte is left. Any step that
    // put a suffix on the final name on its way, such as the 11 bytes of .wkdownload, would fail
    // here.
    const std::string name = std::string(250, 'n') + ".csv";  // 254 bytes
    ASSERT_EQ(name.size(), 254U);
    auto path = place_download(finished("a,b\n"), m_dir.string(), name);
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(fs::path(*path).filename().string(), name);
    EXPECT_EQ(read(*path), "a,b\n");
}

// Staging happens one after the other beforehand, so the threads race only for the name. Looking
// for a free name and then taking it in two separate steps would let two of them settle on the
// same one.
TEST_F(DownloadFiles, ConcurrentDownloadsGetDistinctNames) {
    constexpr int count = 16;
    std::vector<StagedDownload> staged;
    for (int i = 0; i < count; ++i) {
        staged.push_back(finished(std::to_string(i)));
    }
    std::vector<std::string> paths(count);
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            auto p = place_download(staged[i], m_dir.string(), "export.csv");
            // Each thread writes only its own element of a vector that no longer grows, so no lock
            // is needed. An empty string marks a failure, to be checked after the join.
            paths[i] = p ? *p : "";
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    const std::set<std::string> distinct(paths.begin(), paths.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(count));
    // Needed besides the count: a single failure would leave one empty string, which is distinct
    // as well, and the set would still hold 16.
    EXPECT_EQ(distinct.count(""), 0U);
    for (int i = 0; i < count; ++i) {
        // Distinct names alone would not show that one download had overwritten another, so each
        // file must still hold its own number.
        EXPECT_EQ(read(paths[i]), std::to_string(i));
    }
}

TEST_F(DownloadFiles, DiscardingRemovesTheDownloadsFolderOnly) {
    std::ofstream(m_dir / "part") << "the user's file named like ours";
    const StagedDownload staged = finished("partial");
    // A file that the staged download does not name goes too: discarding clears the whole folder,
    // not just a list of known files.
    std::ofstream(fs::path(staged.dir) / ".goutputstream-ABC123") << "engine's temporary";
    discard_download(staged);
    EXPECT_FALSE(fs::exists(staged.dir));
    EXPECT_EQ(others({"part"}), std::vector<std::string>{});
    EXPECT_EQ(read(m_dir / "part"), "the user's file named like ours");
}

TEST_F(DownloadFiles, AFolderThatCannotBeWrittenIsAnErrorAndAFinishedFileIsKept) {
    // Staging does not create a missing download folder; it fails.
    EXPECT_FALSE(stage_download((m_dir / "no-such-folder").string()));
    const StagedDownload staged = finished("x");
    // The folder it was to go to is gone: the finished file stays, under its name, where it
    // was written.
    auto placed = place_download(staged, (m_dir / "no-such-folder").string(), "a.txt");
    ASSERT_TRUE(placed) << placed.error().message;
    EXPECT_EQ(fs::path(*placed), fs::path(staged.dir) / "a.txt");
    EXPECT_EQ(read(*placed), "x");
    discard_download(staged);
}

// What a download folder can look like when a sweep finds it, and whether the sweep may take
// it: only what a download of ours leaves, never what it did not write.
struct Leftover {
    const char* what;
    std::string name;
    // Builds the remnant at dir. outside is a file in a neighbouring folder, for the cases that
    // link out of the download folder.
    std::function<void(const fs::path& dir, const fs::path& outside)> make;
    bool removed;
};

TEST_F(DownloadFiles, SweepsOnlyWhatAnInterruptedDownloadLeft) {
    const auto write = [](const fs::path& p, const char* text) { std::ofstream(p) << text; };
    // The full set a running download has in its folder: the lock, the file and the engine's
    // second name for it.
    const auto ours = [&](const fs::path& dir, const fs::path&) {
        fs::create_directory(dir);
        write(dir / "lock", "");
        write(dir / "part", "half");
        write(dir / "part.wkdownload", "");
    };
    // A remnant goes only if three things hold: the name is the prefix and exactly six letters or
    // digits, it is a real folder, and it holds nothing but plain files of the known names. One
    // foreign entry saves the whole folder, including the parts that are ours.
    const std::vector<Leftover> cases = {
        {"killed mid-download", ".korvalun-download-aB3dE9", ours, true},
        {"killed before the engine wrote", ".korvalun-download-000000",
         [](const fs::path& dir, const fs::path&) { fs::create_directory(dir); }, true},
        {"left by a KorvaLUN that did not lock", ".korvalun-download-Zz9Zz9",
         [&](const fs::path& dir, const fs::path&) {
             fs::create_directory(dir);
             write(dir / "part", "half");
         },
         true},
        {"a name a little different", ".korvalun-download-aB3dE", ours, false},
        {"a name a little longer", ".korvalun-download-aB3dE9x", ours, false},
        {"a name with other signs", ".korvalun-download-aB-dE9", ours, false},
        {"a file of the user's inside", ".korvalun-download-Notes1",
         [&](const fs::path& dir, const fs::path&) {
             ours(dir, {});
             write(dir / "notes.txt", "the user's");
         },
         false},
        {"a folder inside", ".korvalun-download-Sub001",
         [&](const fs::path& dir, const fs::path&) {
             fs::create_directory(dir);
             fs::create_directory(dir / "part");
             write(dir / "part" / "kept.txt", "the user's");
         },
         false},
        {"a link inside", ".korvalun-download-Link01",
         [&](const fs::path& dir, const fs::path& outside) {
             fs::create_directory(dir);
             fs::create_symlink(outside, dir / "part");
         },
         false},
        {"a link to a folder of the user's", ".korvalun-download-Link02",
         [&](const fs::path& dir, const fs::path& outside) {
             fs::create_directory(outside.parent_path() / "users");
             write(outside.parent_path() / "users" / "part", "the user's");
             fs::create_directory_symlink(outside.parent_path() / "users", dir);
         },
         false},
        {"a plain file under the name", ".korvalun-download-File01",
         [&](const fs::path& dir, const fs::path&) { write(dir, "the user's"); }, false},
    };
    for (const Leftover& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a download folder of its own, so the counts that the sweep returns speak
        // of one remnant only.
        const fs::path folder = m_dir / c.what;
        const fs::path outside = m_dir / (std::string(c.what) + "-outside") / "outside.txt";
        fs::create_directories(folder);
        fs::create_directories(outside.parent_path());
        write(outside, "the user's file elsewhere");
        write(folder / "notes.txt", "a download of the user's");  // beside the remnant
        c.make(folder / c.name, outside);
        const auto before = listing(folder);
        const LeftoverSweep sweep = sweep_leftover_downloads(folder.string());
        // symlink_status looks at the name itself, so a link that the sweep removed would be
        // missed even if its target were still there.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name)), !c.removed);
        EXPECT_EQ(sweep.removed, c.removed ? 1 : 0);
        // Named like ours but not ours: the log says so (only names of our exact pattern).
        const bool our_name =
            std::regex_match(c.name, std::regex(R"(\.korvalun-download-[A-Za-z0-9]{6})"));
        // The folder with notes.txt inside has six signs after the prefix and counts as 1; aB3dE
        // has five and counts as 0, like any other file of the user's.
        EXPECT_EQ(sweep.unexpected, !c.removed && our_name ? 1 : 0);
        EXPECT_EQ(read(outside), "the user's file elsewhere");
        if (c.removed) {
            EXPECT_EQ(listing(folder), std::set<std::string>{"notes.txt"});
        } else {
            EXPECT_EQ(listing(folder), before);  // not even a lock file of the sweep's
        }
    }
}

TEST_F(DownloadFiles, ASweepLeavesAFolderThatAnotherKorvaLUNHolds) {
    auto staged = stage_download(m_dir.string());
    ASSERT_TRUE(staged) << staged.error().message;
    std::ofstream(staged->file) << "still coming";
    // Another process's lock looks the same to flock as another open of the file here.
    const int held = ::open((fs::path(staged->dir) / "lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Our own lock has to go first: the other open of the file is a stranger to it, and with
    // LOCK_NB the flock below would fail at once.
    staged->lock = HeldLock{};
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // The folder holds only files a sweep would take, so the lock is all that protects it here.
    EXPECT_EQ(sweep_leftover_downloads(m_dir.string()).removed, 0);
    EXPECT_EQ(read(staged->file), "still coming");
    ::close(held);  // that KorvaLUN was killed
    // The kernel drops a flock lock when the last descriptor for that open is closed, as it is
    // when a process dies. The same folder is now a remnant.
    EXPECT_EQ(sweep_leftover_downloads(m_dir.string()).removed, 1);
    EXPECT_FALSE(fs::exists(staged->dir));
}

// The sweeper runs without a pause against a thousand short downloads, so that some of them meet
// it between the making of the folder and its lock.
TEST_F(DownloadFiles, ADownloadMadeWhileASweepRunsIsNeverTaken) {
    // A sweep may come upon a folder in the moment between its making and its lock.
    std::atomic<bool> done = false;
    std::thread sweeper([&] {
        while (!done) {
            (void)sweep_leftover_downloads(m_dir.string());
        }
    });
    int lost = 0;
    for (int i = 0; i < 1000; ++i) {
        auto staged = stage_download(m_dir.string());
        ASSERT_TRUE(staged) << staged.error().message;
        std::ofstream(staged->file) << i;
        // Gives the sweeper a chance to run while the file is there and before it is looked for.
        std::this_thread::yield();
        lost += fs::exists(staged->file) ? 0 : 1;
        discard_download(*staged);
    }
    // Must come before the join, which would otherwise wait for a loop that does not end.
    done = true;
    sweeper.join();
    EXPECT_EQ(lost, 0);
    // Neither side may leave anything: no staging folder and no file of the sweep's own.
    EXPECT_EQ(others({}), std::vector<std::string>{});
}

TEST(DownloadMargin, IsAWholeNumberOfMebibytes) {
    // Zero is a valid margin and differs from nullopt, which stands for text that is not a number.
    // 512 becomes 536870912 bytes.
    EXPECT_EQ(parse_download_margin("0"), 0U);
    EXPECT_EQ(parse_download_margin("512"), std::uint64_t{512} << 20);
    // The whole text must be digits, so a blank, a sign, a unit or a fraction spoils it. The last
    // one is larger than 64 bits can hold and must be refused, not wrapped to a small margin.
    for (const char* bad : {"", "-1", "12MB", " 5", "1.5", "99999999999999999999"}) {
        EXPECT_EQ(parse_download_margin(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace korvalun::shell
