/*
 * Checks how a suggested name is reduced to one usable file name and how a number is added when
 * that name is taken. The two steps are chained in the length test, since a numbered name has to
 * respect the same 255-byte limit as the name it came from.
 */
#include "shell/core/download_names.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalun::shell {
namespace {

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

// The input is 200 * 2 + 4 = 404 bytes. Beside ".csv" 251 bytes remain, an odd number, so a plain
// byte cut would split a two-byte character; 125 whole ones take 250.
TEST(SafeFileName, LongNamesKeepTheirExtensionAndWholeCharacters) {
    std::string stem;
    for (int i = 0; i < 200; ++i) {
        stem += "\xc3\xa4";  // two bytes each
    }
    const std::string name = safe_file_name(stem + ".csv");
    EXPECT_LE(name.size(), 255U);
    EXPECT_TRUE(name.ends_with("\xc3\xa4.csv")) << name;
    // The suffix " (12)" adds 5 bytes, so a name already near the limit has to lose more of its
    // stem, not its extension.
    const std::string numbered = numbered_file_name(name, 12);
    EXPECT_LE(numbered.size(), 255U);
    EXPECT_TRUE(numbered.ends_with(" (12).csv")) << numbered;
}

// Number 0 leaves the name as it is, and only the last dot counts as the start of the extension.
TEST(NumberedFileName, GoesBeforeTheExtension) {
    EXPECT_EQ(numbered_file_name("notes.txt", 0), "notes.txt");
    EXPECT_EQ(numbered_file_name("notes.txt", 1), "notes (1).txt");
    EXPECT_EQ(numbered_file_name("README", 2), "README (2)");
    EXPECT_EQ(numbered_file_name("archive.tar.gz", 3), "archive.tar (3).gz");
}

}  // namespace
}  // namespace korvalun::shell
