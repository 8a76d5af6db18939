/*
 * Checks how small state files are read, set aside when damaged, and written. Reading gives a
 * status of read, missing or damaged, and a damaged entry is moved to a free ".damaged" name so
 * that nothing is lost. Writing goes through a temporary ".new" name, either at once with
 * write_state_file or through the queue behind save_state_file, where after_state_writes adds an
 * action in order and finish_state_writes waits for the end. Each test has its own folder.
 */
#include "shell/platform/state_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvalun::shell::StateFile;

namespace {

class StateFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the real name into it.
        char name[] = "/tmp/korvalun-state-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    [[nodiscard]] std::string at(const std::string& name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(StateFileTest, ARegularFileIsReadAndAMissingOneIsTheDefaults) {
    write(at("state.json"), R"({"version":1})");
    const StateFile found = korvalun::shell::read_state_file(at("state.json"));
    EXPECT_EQ(found.status, StateFile::Status::read);
    EXPECT_EQ(found.text, R"({"version":1})");
    EXPECT_EQ(korvalun::shell::read_state_file(at("none.json")).status, StateFile::Status::missing);
}

// A plain open and read would hang on two of these: /dev/zero never ends, and opening a FIFO to
// read waits for a writer.
TEST_F(StateFileTest, WhatIsNoStateFileIsSetAsideWithoutWaitingOrFollowing) {
    const std::string target = at("elsewhere.txt");
    write(target, "the user's own file");
    // What each case puts at the state file's name.
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"a link to a file", [&](const std::string& p) { fs::create_symlink(target, p); }},
        {"a link to an endless device",
         [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a FIFO nobody writes to",
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a file past the cap", [](const std::string& p) { write(p, std::string(64, 'x')); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        const std::string path = at("state.json");
        make(path);
        // The cap of 32 bytes is what makes the row with 64 bytes too long.
        const StateFile found = korvalun::shell::read_state_file(path, 32);
        EXPECT_EQ(found.status, StateFile::Status::damaged);
        EXPECT_FALSE(found.problem.empty());
        EXPECT_EQ(found.kept_as, path + ".damaged");
        // symlink_status looks at the entry itself; a plain exists would follow a link and answer
        // for its target.
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));  // the next start begins afresh
        EXPECT_TRUE(fs::exists(fs::symlink_status(path + ".damaged")));
        // Frees the name for the next row, which would otherwise be kept as ".damaged.1" and fail
        // the check above. For a link, only the link is removed.
        fs::remove_all(path + ".damaged");
    }
    EXPECT_EQ(read(target), "the user's own file");
}

TEST_F(StateFileTest, SettingAsideNeverReplacesWhatIsThere) {
    write(at("s.json"), "first");
    write(at("s.json.damaged"), "kept from before");
    ASSERT_TRUE(korvalun::shell::set_aside_damaged(at("s.json")));
    EXPECT_EQ(read(at("s.json.damaged")), "kept from before");
    EXPECT_EQ(read(at("s.json.damaged.1")), "first");

    // A folder is set aside too, and an empty folder in the way is not replaced by it (as a
    // plain rename would do).
    fs::create_directory(at("d.json"));
    write(at("d.json/inside"), "kept");
    fs::create_directory(at("d.json.damaged"));
    ASSERT_TRUE(korvalun::shell::set_aside_damaged(at("d.json")));
    // Still empty, so the folder set aside was neither put in its place nor moved into it.
    EXPECT_TRUE(fs::is_empty(at("d.json.damaged")));
    EXPECT_EQ(read(at("d.json.damaged.1/inside")), "kept");
}

TEST_F(StateFileTest, AFailureOfTheMomentLeavesTheFileWhereItIs) {
    write(at("s.json"), R"({"version":1})");
    // No descriptor left to open it with: that says nothing about the file.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor number. With the limit set to that number every new
    // open fails, while the descriptors already open go on working.
    const int lowest_free = dup(0);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    rlimit tight = saved;
    // Only the soft limit is lowered, so it can be raised again without special rights.
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const StateFile found = korvalun::shell::read_state_file(at("s.json"));
    // The limit goes back before anything is checked, because the checks below open files
    // themselves.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(found.status, StateFile::Status::damaged);
    // A damaged status with no kept_as means the file is still at its own name, unlike the cases
    // where it was moved.
    EXPECT_EQ(found.kept_as, "") << "the caller must not write over it";
    EXPECT_EQ(read(at("s.json")), R"({"version":1})");
    EXPECT_FALSE(fs::exists(at("s.json.damaged")));
}

// The cap is inclusive: 32 bytes pass a cap of 32.
TEST_F(StateFileTest, AFileAtTheCapIsReadWhole) {
    write(at("s.json"), std::string(32, 'x'));
    const StateFile found = korvalun::shell::read_state_file(at("s.json"), 32);
    EXPECT_EQ(found.status, StateFile::Status::read);
    EXPECT_EQ(found.text.size(), 32U);
}

TEST_F(StateFileTest, WritesReplaceTheWholeFileForTheUserAlone) {
    const std::string path = at("s.json");
    // Longer than the new text, so a write over it in place without cutting it short would leave a
    // tail behind.
    write(path, "old and longer");
    ASSERT_TRUE(korvalun::shell::write_state_file(path, "new"));
    EXPECT_EQ(read(path), "new");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    EXPECT_FALSE(fs::exists(path + ".new"));

    // A link planted at the temporary name is not written through.
    fs::create_symlink(at("victim"), path + ".new");
    EXPECT_FALSE(korvalun::shell::write_state_file(path, "x"));
    // The link's target does not exist, so following the link would have created it.
    EXPECT_FALSE(fs::exists(at("victim")));
    // The planted link makes writes fail, so it has to go before the queued ones below.
    fs::remove(path + ".new");

    for (int i = 0; i < 50; ++i) {
        korvalun::shell::save_state_file(path, std::to_string(i));
    }
    korvalun::shell::finish_state_writes();
    EXPECT_EQ(read(path), "49");  // queued writes land in order
}

// A removal queued behind writes still waiting comes after them: none of them puts its file
// back, whether their texts are dropped or written first; a write asked for after the
// removal is a new file, and other files are untouched.
TEST_F(StateFileTest, ARemovalComesAfterTheWritesQueuedBeforeIt) {
    namespace shell = korvalun::shell;
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "texts dropped" : "texts written first");
        const std::string zoom = at("zoom.json");
        const std::string kept = at("other.json");
        write(zoom, "on disk");
        // The writer is held while the writes queue up behind it.
        std::promise<void> go;
        // A shared_future can be copied, and so can the closure that holds it; a std::future would
        // make the closure move-only.
        std::shared_future<void> held = go.get_future().share();
        // This action blocks the writer, so the 40 saves below are still waiting when the removal
        // is queued.
        ASSERT_TRUE(shell::after_state_writes({}, [held] { held.wait(); }));
        for (int i = 0; i < 20; ++i) {
            shell::save_state_file(zoom, "zoomed " + std::to_string(i));
            shell::save_state_file(kept, "kept " + std::to_string(i));
        }
        std::promise<std::string> removed;
        // The listed paths have their waiting texts dropped, so the action finds "on disk". With
        // an empty list the writes run first and it finds "zoomed 19". The other file is never
        // listed, so it ends at "kept 19" both times.
        ASSERT_TRUE(shell::after_state_writes(
            drop ? std::vector<std::string>{zoom} : std::vector<std::string>{}, [&] {
                // Runs in the queue and reads before it removes, which shows what had reached the
                // disk by its turn. The captured locals outlive it because the test waits for the
                // result below.
                std::string found = read(zoom);
                fs::remove(zoom);
                removed.set_value(found);
            }));
        // Released only once the writes and the removal are all queued; any earlier, and some
        // writes might already be done.
        go.set_value();
        EXPECT_EQ(removed.get_future().get(), drop ? "on disk" : "zoomed 19");
        shell::finish_state_writes();
        EXPECT_FALSE(fs::exists(zoom));
        EXPECT_EQ(read(kept), "kept 19");

        // Dropping applied to the texts waiting at that moment, so a later save to the same path
        // is written as usual.
        shell::save_state_file(zoom, "afresh");
        shell::finish_state_writes();
        EXPECT_EQ(read(zoom), "afresh");
        fs::remove(zoom);
    }
}

}  // namespace
