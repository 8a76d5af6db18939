/*
 * Checks that make_private_folder and make_private_file leave the program's folders and files open
 * to the user alone. Each test works in its own temporary folder and covers a path that is
 * missing, one that exists with wider permissions, and something at the path that must not be
 * touched.
 */
#include "shell/platform/privacy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using korvalun::shell::make_private_file;
using korvalun::shell::make_private_folder;

namespace {

class PrivacyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korvalun-privacy-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // lstat describes a link itself and not its target. The mask keeps the set-id and sticky bits,
    // so a comparison with 0700 also proves that none of those is set.
    static unsigned mode(const fs::path& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777U;
    }
    static void write(const fs::path& path, const std::string& text, unsigned perms) {
        std::ofstream(path) << text;
        // The mode of a new file depends on the umask, so it is set outright to give each test a
        // known start.
        ASSERT_EQ(chmod(path.c_str(), perms), 0);
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path m_root;
};

TEST_F(PrivacyTest, FoldersAreCreatedOrTightenedToTheUserAlone) {
    const fs::path missing = m_root / "share" / "eu.example";
    make_private_folder(missing.string());
    EXPECT_EQ(mode(missing), 0700U);
    EXPECT_EQ(mode(missing.parent_path()), 0700U) << "missing parents are private too";

    const fs::path open = m_root / "open";
    fs::create_directory(open);
    write(open / "kept", "data", 0644);
    // Opened up after the umask has had its say, so that the tightening has something to do.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    make_private_folder(open.string());
    EXPECT_EQ(mode(open), 0700U);
    EXPECT_EQ(read(open / "kept"), "data");

    // A file where the folder belongs is reported by the start-up checks, not changed here.
    const fs::path file = m_root / "file";
    write(file, "not a folder", 0644);
    make_private_folder(file.string());
    EXPECT_EQ(mode(file), 0644U);
    EXPECT_EQ(read(file), "not a folder");
}

TEST_F(PrivacyTest, CookieFileIsTightenedWithItsContentsKept) {
    const fs::path cookies = m_root / "cookies";
    make_private_file(cookies.string());
    // A missing file is created empty, already with its narrow mode.
    EXPECT_EQ(mode(cookies), 0600U);
    EXPECT_EQ(fs::file_size(cookies), 0U);

    // Writing to the existing file does not change its mode, so the helper's chmod is what widens
    // it again.
    write(cookies, "127.0.0.1\tFALSE\t/\tTRUE\t0\tsession\tsecret\n", 0644);
    make_private_file(cookies.string());
    EXPECT_EQ(mode(cookies), 0600U);
    EXPECT_EQ(read(cookies), "127.0.0.1\tFALSE\t/\tTRUE\t0\tsession\tsecret\n");

    // A link in the cookie file's place is not followed: its target is somebody's file.
    const fs::path target = m_root / "elsewhere";
    write(target, "theirs", 0644);
    const fs::path link = m_root / "linked-cookies";
    fs::create_symlink(target, link);
    make_private_file(link.string());
    // chmod follows links, so a mode still at 0644 shows that the link was noticed before any
    // change.
    EXPECT_EQ(mode(target), 0644U);
}

}  // namespace
