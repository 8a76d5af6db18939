#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "shell/window/actions.h"

namespace korvalun::shell {
namespace {

std::string keys_of(const ActionRow& row) {
    std::string keys;
    for (const char* key : row.keys) {
        if (key == nullptr) {
            break;
        }
        keys += (keys.empty() ? "" : ", ") + key_label(key);
    }
    return keys.empty() ? "—" : keys;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// The README's list of keys: its rows by action, each with its keys and its column for the
// lock, as a reader sees them.
std::map<std::string, std::pair<std::string, std::string>> readme_keys() {
    std::ifstream file(std::string(KORVALUN_TEST_SOURCE_DIR) + "/README.md");
    std::map<std::string, std::pair<std::string, std::string>> rows;
    std::string line;
    bool inside = false;
    while (std::getline(file, line)) {
        if (line.starts_with("#")) {
            inside = line == "### Keys and actions";
            continue;
        }
        if (!inside || !line.starts_with("| `")) {
            continue;
        }
        std::vector<std::string> cells;
        std::stringstream cut(line.substr(1));
        for (std::string cell; std::getline(cut, cell, '|');) {
            cells.push_back(trimmed(cell));
        }
        if (cells.size() >= 3) {
            rows[cells[0].substr(1, cells[0].size() - 2)] = {cells[1], cells[2]};
        }
    }
    return rows;
}

TEST(Actions, TheReadmeListsEveryActionWithItsKeysAndLock) {
    const auto listed = readme_keys();
    ASSERT_FALSE(listed.empty()) << "README.md has no \"### Keys and actions\" table";
    std::set<std::string> in_table;
    for (const ActionRow& row : window_actions()) {
        const std::string name = detailed_name(row);
        in_table.insert(name);
        const auto found = listed.find(name);
        ASSERT_NE(found, listed.end()) << name << " is missing from the README";
        EXPECT_EQ(found->second.first, keys_of(row)) << name;
        EXPECT_EQ(found->second.second, row.while_locked == WhileLocked::works ? "works" : "off")
            << name;
    }
    for (const auto& [name, columns] : listed) {
        EXPECT_TRUE(in_table.contains(name)) << name << " is in the README but not in the table";
    }
}

TEST(Actions, EachActionAndKeyIsThereOnce) {
    std::set<std::string> names;
    std::set<std::string> keys;
    for (const ActionRow& row : window_actions()) {
        EXPECT_TRUE(names.insert(detailed_name(row)).second) << row.name;
        EXPECT_NE(row.handler, nullptr) << row.name;
        for (const char* key : row.keys) {
            if (key != nullptr) {
                EXPECT_TRUE(keys.insert(key).second) << key << " belongs to two actions";
            }
        }
        // Only the zoom level goes without a label: it shows the level itself.
        if (row.menu != MenuPlace::none && row.menu != MenuPlace::zoom) {
            EXPECT_NE(row.menu_label, nullptr) << row.name;
        }
    }
    // What must still work while the window is locked: locking it, and hiding it.
    for (const ActionRow& row : window_actions()) {
        const bool works = row.while_locked == WhileLocked::works;
        EXPECT_EQ(works, std::string(row.name) == "lock" || std::string(row.name) == "hide")
            << row.name;
    }
}

// The shortcuts window is made from the table: every key of it is there, the ones that keep
// the user safe (lock, hide) in a group of their own, with the double Escape the quick hide
// watches for itself.
TEST(Actions, TheShortcutsWindowShowsEveryKey) {
    for (const ActionRow& row : window_actions()) {
        const bool has_keys = row.keys[0] != nullptr;
        EXPECT_EQ(row.shortcut != ShortcutPlace::none, has_keys) << row.name;
        if (has_keys) {
            EXPECT_NE(row.shortcut_title, nullptr) << row.name;
        }
        const std::string name = row.name;
        if (name == "lock" || name == "hide") {
            EXPECT_EQ(row.shortcut, ShortcutPlace::safety) << name;
        }
    }
    const auto hide = std::ranges::find_if(
        window_actions(), [](const ActionRow& row) { return std::string(row.name) == "hide"; });
    ASSERT_NE(hide, window_actions().end());
    EXPECT_EQ(shortcut_keys(*hide), "<Control><Shift>h Escape+Escape");
}

TEST(Actions, KeysAreWrittenForPeople) {
    const std::pair<const char*, const char*> cases[] = {
        {"<Control><Shift>l", "Ctrl+Shift+L"},
        {"F5", "F5"},
        {"<Alt>Left", "Alt+Left"},
        {"<Control>plus", "Ctrl+Plus"},
        {"<Control>KP_0", "Ctrl+Keypad 0"},
        {"<Primary>q", "Ctrl+Q"},
        {"Back", "Back"},
        {"<Control>question", "Ctrl+?"},
    };
    for (const auto& [accelerator, label] : cases) {
        EXPECT_EQ(key_label(accelerator), label) << accelerator;
    }
}

}  // namespace
}  // namespace korvalun::shell
