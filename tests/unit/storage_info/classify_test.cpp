/*
 * Checks how a file's path decides its storage category. `path_text` first turns raw path bytes
 * into lower-case text with forward slashes, and `classify` then looks for known directory names
 * in that text, so the second test runs both in that order.
 */
#include <string>

#include <gtest/gtest.h>

#include "storage_info/storage_info.h"

namespace korvalun::storage_info {
namespace {

TEST(PathText, DecodesLossilyTurnsBackslashesAndLowerCasesFully) {
    // Lower-casing can change the byte length (İ takes two bytes, its result three) and depends on
    // context: a sigma at the end of a word gets its own form.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"/Data/WebKit", "/data/webkit"},
        {"a\\B\\c", "a/b/c"},
        {"x\xff"
         "y",
         "x\xef\xbf\xbdy"},                        // invalid byte
        {"\xf0\x9f\x98/z", "\xef\xbf\xbd/z"},      // truncated sequence before a slash
        {"WEB\xe2\x84\xaaIT", "webkit"},           // KELVIN SIGN lower-cases to 'k'
        {"\xc3\x84\xc3\x96", "\xc3\xa4\xc3\xb6"},  // Ä Ö
        {"\xc4\xb0", "i\xcc\x87"},                 // İ: full mapping, two code points
        {"\xce\x91\xce\xa3", "\xce\xb1\xcf\x82"},  // final sigma
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_text(c.bytes), c.text) << c.bytes;
    }
}

TEST(Classify, FirstTestInOrderDecidesOnWholeComponents) {
    // The order of the tests decides, not the position in the path: CacheStorage wins over
    // IndexedDB whichever comes first. The literal with \xff is split because D and B are hex
    // digits and would be read as part of the escape.
    const struct {
        std::string path;
        Category category;
    } cases[] = {
        {"/d/IndexedDB/f", Category::indexed_db},
        {"/d/INDEXEDDB/x/f", Category::indexed_db},
        {"/d/Local Storage/f", Category::local_storage},
        {"/d/localstorage/f", Category::local_storage},
        {"/d/CacheStorage/f", Category::cache_storage},
        {"/d/WebKit/NetworkCache/f", Category::http_cache},
        {"/d/Default/Cache/f", Category::http_cache},
        {"/d/WebKit/f", Category::other_web_data},
        {"/d/webview/f", Category::other_web_data},
        {"/d/CacheStorage/IndexedDB/f", Category::cache_storage},
        {"/d/IndexedDB/CacheStorage/f", Category::cache_storage},
        {"/d/WebKit/IndexedDB/f", Category::indexed_db},
        {"/d/data/indexeddb", Category::other_app},  // the file's own name: no slash follows
        {"/d/my-IndexedDB/f", Category::other_app},
        {"/d/Local  Storage/f", Category::other_app},
        {"/d/x\\IndexedDB\\f", Category::indexed_db},
        {"/d/WEB\xe2\x84\xaaIT/f", Category::other_web_data},
        {"/d/Indexed\xff"
         "DB/f",
         Category::other_app},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classify(path_text(c.path)), c.category) << c.path;
    }
}

}  // namespace
}  // namespace korvalun::storage_info
