#include "shell/core/download_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace korvalun::shell {
namespace {

namespace fs = std::filesystem;

class DownloadFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kl-download-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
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
        return *staged;
    }
    // What is in the folder besides the given names.
    std::vector<std::string> others(std::set<std::string> expected) const {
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
    EXPECT_EQ(mode(staged->dir), 0700U);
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
    EXPECT_EQ(*path, (m_dir / "notes (3).txt").string());
    EXPECT_EQ(read(*path), "downloaded");
    EXPECT_EQ(mode(*path), 0600U);
    EXPECT_EQ(read(m_dir / "notes.txt"), "the user's own notes");
    EXPECT_EQ(read(m_dir / "notes (1).txt"), "more of them");
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere.txt"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "notes (2).txt"));
    EXPECT_EQ(others({"notes.txt", "notes (1).txt", "notes (2).txt", "notes (3).txt"}),
              std::vector<std::string>{});
}

TEST_F(DownloadFiles, NamesUpToTheLongestTheFileSystemAllows) {
    const std::string name = std::string(250, 'n') + ".csv";  // 254 bytes
    ASSERT_EQ(name.size(), 254U);
    auto path = place_download(finished("a,b\n"), m_dir.string(), name);
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(fs::path(*path).filename().string(), name);
    EXPECT_EQ(read(*path), "a,b\n");
}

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
            paths[i] = p ? *p : "";
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    const std::set<std::string> distinct(paths.begin(), paths.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(distinct.count(""), 0U);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(read(paths[i]), std::to_string(i));
    }
}

TEST_F(DownloadFiles, DiscardingRemovesTheDownloadsFolderOnly) {
    std::ofstream(m_dir / "part") << "the user's file named like ours";
    const StagedDownload staged = finished("partial");
    std::ofstream(fs::path(staged.dir) / ".goutputstream-ABC123") << "engine's temporary";
    discard_download(staged);
    EXPECT_FALSE(fs::exists(staged.dir));
    EXPECT_EQ(others({"part"}), std::vector<std::string>{});
    EXPECT_EQ(read(m_dir / "part"), "the user's file named like ours");
}

TEST_F(DownloadFiles, AFolderThatCannotBeWrittenIsAnError) {
    EXPECT_FALSE(stage_download((m_dir / "no-such-folder").string()));
    const StagedDownload staged = finished("x");
    EXPECT_FALSE(place_download(staged, (m_dir / "no-such-folder").string(), "a.txt"));
    discard_download(staged);
}

TEST(DownloadMargin, IsAWholeNumberOfMebibytes) {
    EXPECT_EQ(parse_download_margin("0"), 0U);
    EXPECT_EQ(parse_download_margin("512"), std::uint64_t{512} << 20);
    for (const char* bad : {"", "-1", "12MB", " 5", "1.5", "99999999999999999999"}) {
        EXPECT_EQ(parse_download_margin(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace korvalun::shell
