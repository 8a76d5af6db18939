#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/core/file_drop.h"

namespace korvalun::shell {
namespace {

TEST(FileDrop, OnlyFileDragsFromOutsideAreTakenOverAndNothingWhileLocked) {
    struct Case {
        DragFrom from;
        bool uri_list;
        bool locked;
        DropHandling handling;
    };
    const Case cases[] = {
        {DragFrom::outside, true, false, DropHandling::take_over},
        // Text from a terminal or an editor, and what the page drags inside itself.
        {DragFrom::outside, false, false, DropHandling::engine},
        {DragFrom::program, true, false, DropHandling::engine},
        {DragFrom::program, false, false, DropHandling::engine},
        {DragFrom::outside, true, true, DropHandling::refuse},
        {DragFrom::outside, false, true, DropHandling::refuse},
        {DragFrom::program, true, true, DropHandling::refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decide_drop(c.from, c.uri_list, c.locked), c.handling)
            << static_cast<int>(c.from) << c.uri_list << c.locked;
    }
}

TEST(FileDrop, UriListsSplitIntoLocalPathsAndOtherAddressesAndNoPathBecomesText) {
    struct Case {
        std::string list;
        std::vector<std::string> files;
        std::vector<std::string> links;
        std::size_t skipped;
    };
    const Case cases[] = {
        {"file:///home/u/a%20b.txt\r\nfile:///home/u/c.pdf\r\n",
         {"/home/u/a b.txt", "/home/u/c.pdf"},
         {},
         0},
        // Comments, blank lines, LF alone, space around a line, a final line without an end.
        {"# from a file manager\n\n  file:///tmp/x  \nhttps://example.org/a?b#c",
         {"/tmp/x"},
         {"https://example.org/a?b#c"},
         0},
        {"file://localhost/etc/hosts", {"/etc/hosts"}, {}, 0},
        // Names that are no UTF-8 are the file system's bytes, as they stand.
        {"file:///tmp/%FF%FE.txt", {"/tmp/\xFF\xFE.txt"}, {}, 0},
        {"file:///tmp/./a/../b", {"/tmp/b"}, {}, 0},
        // Another computer's file, an escaped slash or NUL, the root itself, no address at all
        // and a bare path: none is read, and none goes to the page as text either.
        {"file://server/share/x\nfile:///tmp/a%2Fb\nfile:///tmp/a%00b\nnot an address\n/tmp/x",
         {},
         {},
         5},
        {"", {}, {}, 0},
    };
    for (const auto& c : cases) {
        const DropList list = parse_drop_list(c.list);
        EXPECT_EQ(list.files, c.files) << c.list;
        EXPECT_EQ(list.links, c.links) << c.list;
        EXPECT_EQ(list.skipped, c.skipped) << c.list;
        EXPECT_FALSE(list.too_many) << c.list;
    }
}

TEST(FileDrop, AHugeListIsRefusedWhole) {
    std::string many;
    for (std::size_t i = 0; i <= max_drop_items; ++i) {
        many += "file:///tmp/f" + std::to_string(i) + "\r\n";
    }
    std::string comments(max_drop_list_bytes + 1, '#');
    for (const std::string& text : {many, comments}) {
        const DropList list = parse_drop_list(text);
        EXPECT_TRUE(list.too_many);
        EXPECT_TRUE(list.files.empty());
        EXPECT_TRUE(list.links.empty());
    }
    many.resize(many.rfind("file:"));
    EXPECT_EQ(parse_drop_list(many).files.size(), max_drop_items);
}

}  // namespace
}  // namespace korvalun::shell
