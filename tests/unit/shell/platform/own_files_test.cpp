/*
 * Checks remove_own_files on real folders built anew for each test: a data folder, a cache folder,
 * and an outside folder for files that must survive. Each test fills them, plants links that lead
 * outside, describes in an OwnFiles what may go, and compares the names left afterwards. The tests
 * differ in how much of the data folder is given up: listed names, salts at any depth, or
 * everything but what is kept.
 */
#include "shell/platform/own_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;
using korvalun::shell::OwnFiles;
using korvalun::shell::remove_own_files;

namespace {

class OwnFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the real name over the X's, so it needs a string it may change, and the
        // pattern holds the folder's path afterwards.
        std::string pattern = (fs::temp_directory_path() / "korvalun-own-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "data");
        fs::create_directories(m_root / "cache");
        fs::create_directories(m_root / "outside");
    }
    void TearDown() override { fs::remove_all(m_root); }

    static void write(const fs::path& path) {
        // A file stream does not create folders, so the parents have to be there first.
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    }
    // The iterator does not enter linked folders by default, so a link is listed under its own
    // name and nothing behind it is. The set makes the comparison independent of the order in
    // which the system lists entries.
    static std::set<std::string> names(const fs::path& dir) {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            found.insert(entry.path().lexically_relative(dir).string());
        }
        return found;
    }
    // Returns a new value at each call, so a test can set further fields on its copy without
    // touching the others.
    [[nodiscard]] OwnFiles files() const {
        return {(m_root / "data").string(),
                {"permissions.json", "zoom.json"},
                {"enchant"},
                (m_root / "cache").string(),
                {}};
    }

    fs::path m_root;
};

}  // namespace

TEST_F(OwnFilesTest, RemovesTheProgramsOwnAndNothingElseNeverThroughALink) {
    const fs::path data = m_root / "data";
    const fs::path cache = m_root / "cache";
    // A listed name covers its ".new" and ".damaged" companions as well, a numbered one included,
    // and "enchant" goes with all that is in it.
    for (const char* name : {"permissions.json", "permissions.json.new",
                             "permissions.json.damaged.2", "zoom.json", "enchant/en_GB.dic"}) {
        write(data / name);
    }
    // The engine's own files stay for the engine to clear; so does a name merely alike.
    write(data / "cookies");
    write(data / "storage/salt");
    write(data / "zoom.json.old");
    // A user's file that links into the folders must survive their removal.
    write(m_root / "outside/notes.txt");
    write(m_root / "outside/kept/inner");
    // This link has a name that is to be removed, so the link itself goes while the file it points
    // to stays.
    fs::create_symlink(m_root / "outside/notes.txt", data / "zoom.json.damaged");
    fs::create_symlink(m_root / "outside/kept", cache / "mesa_shader_cache");
    write(cache / "gstreamer-1.0/registry.bin");
    write(cache / "deep/er/still");

    ASSERT_TRUE(remove_own_files(files()));
    EXPECT_EQ(names(data),
              (std::set<std::string>{"cookies", "storage", "storage/salt", "zoom.json.old"}));
    // The cache folder is emptied but not removed.
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_EQ(names(cache), std::set<std::string>{});
    EXPECT_EQ(names(m_root / "outside"),
              (std::set<std::string>{"kept", "kept/inner", "notes.txt"}));
    // Done twice, or with nothing there at all, it is no error.
    EXPECT_TRUE(remove_own_files(files()));
    EXPECT_TRUE(remove_own_files({(m_root / "gone").string(), {"zoom.json"}, {}, "", {}}));
}

// A salt is matched by its whole name, so "saltier" stays. Folders emptied by the removal stay
// too, such as mediakeys/v1.
TEST_F(OwnFilesTest, SaltsGoFromEveryFolderBelowTheDataFolderButNotThroughALink) {
    const fs::path data = m_root / "data";
    for (const char* name : {"storage/salt", "WebKitCache/Version 17/salt", "mediakeys/v1/salt",
                             "storage/saltier", "storage/origin/kept", "cookies"}) {
        write(data / name);
    }
    write(m_root / "outside/kept/salt");
    write(m_root / "outside/salt");
    fs::create_symlink(m_root / "outside/kept", data / "linked");
    fs::create_directories(data / "CacheStorage");
    // Here the link itself is called "salt": it is removed, and the file outside is not. The
    // linked folder above is never entered, so the salt in it survives.
    fs::create_symlink(m_root / "outside/salt", data / "CacheStorage" / "salt");
    OwnFiles salts = files();
    salts.salts = {"salt"};

    ASSERT_TRUE(remove_own_files(salts));
    EXPECT_EQ(names(data),
              (std::set<std::string>{"CacheStorage", "WebKitCache", "WebKitCache/Version 17",
                                     "cookies", "linked", "mediakeys", "mediakeys/v1", "storage",
                                     "storage/origin", "storage/origin/kept", "storage/saltier"}));
    EXPECT_EQ(names(m_root / "outside"), (std::set<std::string>{"kept", "kept/salt", "salt"}));
}

// For a folder that no session uses any more, everything goes but the preferences.
TEST_F(OwnFilesTest, TheWholeDataFolderGoesButWhatIsKept) {
    const fs::path data = m_root / "data";
    for (const char* name : {"cookies", "storage/salt", "localstorage/origin.localstorage",
                             "preferences.json", "preferences.json.damaged", "zoom.json"}) {
        write(data / name);
    }
    write(m_root / "outside/notes.txt");
    fs::create_symlink(m_root / "outside", data / "linked");
    OwnFiles whole = files();
    // With this set, files on no list, such as the cookies, go as well; "kept" is what holds the
    // preferences and their damaged copy back.
    whole.whole_data_dir = true;
    whole.kept = {"preferences.json"};

    ASSERT_TRUE(remove_own_files(whole));
    EXPECT_EQ(names(data), (std::set<std::string>{"preferences.json", "preferences.json.damaged"}));
    EXPECT_EQ(names(m_root / "outside"), std::set<std::string>{"notes.txt"});
}
