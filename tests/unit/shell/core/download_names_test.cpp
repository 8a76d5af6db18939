#include "shell/core/download_names.h"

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

TEST(SafeFileName, KeepsOneHarmlessName) {
    struct Case {
        const char* suggested;
        std::string expected;
    };
    const Case cases[] = {
        {"drug-check-export.csv", "drug-check-export.csv"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {R"(C:\Users\me\report.pdf)", "report.pdf"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"   ", "download"},
        {".hidden", "hidden"},
        {"dir/", "download"},
        {"a\nb\rc\td\x7f.txt", "abcd.txt"},
        {"  notes.txt  ", "notes.txt"},
        {"trailing.", "trailing"},
        {"tulokset \xc3\xa4\xc3\xb6.csv", "tulokset \xc3\xa4\xc3\xb6.csv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(safe_file_name(c.suggested), c.expected) << c.suggested;
    }
}

TEST(SafeFileName, LongNamesKeepTheirExtensionAndWholeCharacters) {
    std::string stem;
    for (int i = 0; i < 200; ++i) {
        stem += "\xc3\xa4";  // two bytes each
    }
    const std::string name = safe_file_name(stem + ".csv");
    EXPECT_LE(name.size(), 255U);
    EXPECT_TRUE(name.ends_with("\xc3\xa4.csv")) << name;
    const std::string numbered = numbered_file_name(name, 12);
    EXPECT_LE(numbered.size(), 255U);
    EXPECT_TRUE(numbered.ends_with(" (12).csv")) << numbered;
}

TEST(NumberedFileName, GoesBeforeTheExtension) {
    EXPECT_EQ(numbered_file_name("notes.txt", 0), "notes.txt");
    EXPECT_EQ(numbered_file_name("notes.txt", 1), "notes (1).txt");
    EXPECT_EQ(numbered_file_name("README", 2), "README (2)");
    EXPECT_EQ(numbered_file_name("archive.tar.gz", 3), "archive.tar (3).gz");
}

class FreeFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kl-free-file-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path m_dir;
};

TEST_F(FreeFile, NeverTouchesAnExistingFile) {
    std::ofstream(m_dir / "notes.txt") << "the user's own notes";
    std::ofstream(m_dir / "notes (1).txt") << "more of them";
    auto path = create_free_file(m_dir.string(), "notes.txt");
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_EQ(*path, (m_dir / "notes (2).txt").string());
    EXPECT_EQ(fs::file_size(*path), 0U);
    EXPECT_EQ(read(m_dir / "notes.txt"), "the user's own notes");
    EXPECT_EQ(read(m_dir / "notes (1).txt"), "more of them");
}

TEST_F(FreeFile, ADanglingLinkIsNotFollowed) {
    // A symbolic link under the wanted name, pointing where no file is yet, must not make
    // the download create (and later fill) a file somewhere else.
    fs::create_symlink(m_dir / "elsewhere.txt", m_dir / "notes.txt");
    auto path = create_free_file(m_dir.string(), "notes.txt");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, (m_dir / "notes (1).txt").string());
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere.txt"));
}

TEST_F(FreeFile, ConcurrentDownloadsGetDistinctNames) {
    constexpr int count = 16;
    std::vector<std::string> paths(count);
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            auto p = create_free_file(m_dir.string(), "export.csv");
            paths[i] = p ? *p : "";
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    const std::set<std::string> distinct(paths.begin(), paths.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(distinct.count(""), 0U);
}

TEST_F(FreeFile, AFolderThatCannotBeWrittenIsAnError) {
    auto missing = create_free_file((m_dir / "no-such-folder").string(), "a.txt");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("no-such-folder"), std::string::npos);
}

}  // namespace
}  // namespace korvalun::shell
