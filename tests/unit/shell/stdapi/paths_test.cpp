/*
 * Checks path handling at two levels: the `path_ops` functions called directly, then the "path.*"
 * commands that add argument checks and the application's directories. The expected directories
 * are built from `xdg_root`, whose environment variables must be set before GLib first reads them.
 */
#include "helpers.h"
#include "shell/stdapi/path_ops.h"

namespace korvalun::shell::stdapi::testing {
namespace {

using nlohmann::json;

TEST(PathOps, TakingApartAndPuttingTogether) {
    struct Row {
        const char* path;
        const char* normalized;
        const char* dirname;
        const char* basename;
        const char* extname;
    };
    // Only `normalize` resolves "." and ".."; the other three cut the text as it stands, so the
    // dirname of "/a/./b/../c.txt" keeps its dots. `normalize` drops ".." at the root but keeps
    // leading ones in a relative path, and it keeps a trailing slash unless the result is ".". A
    // leading dot starts no extension, so ".bashrc" has none, while "name." has ".".
    const Row rows[] = {
        {"", ".", ".", "", ""},
        {"/", "/", "/", "", ""},
        {"//a//b/", "/a/b/", "//a", "b", ""},
        {"/a/./b/../c.txt", "/a/c.txt", "/a/./b/..", "c.txt", ".txt"},
        {"/../..", "/", "/..", "..", ""},
        {"../a/../../b", "../../b", "../a/../..", "b", ""},
        {"a/..", ".", "a", "..", ""},
        {"a/../", ".", "a", "..", ""},
        {".bashrc", ".bashrc", ".", ".bashrc", ""},
        {"archive.tar.gz", "archive.tar.gz", ".", "archive.tar.gz", ".gz"},
        {"dir.d/file", "dir.d/file", "dir.d", "file", ""},
        {"name.", "name.", ".", "name.", "."},
        {"/only", "/only", "/", "only", ""},
        {"a/.", "a", "a", ".", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(path_ops::normalize(r.path), r.normalized) << r.path;
        EXPECT_EQ(path_ops::dirname(r.path), r.dirname) << r.path;
        EXPECT_EQ(path_ops::basename(r.path), r.basename) << r.path;
        EXPECT_EQ(path_ops::extname(r.path), r.extname) << r.path;
    }
}

TEST_F(StdApi, Paths) {
    // Join glues all pieces together, so "/a" and "/b" give "/a/b"; resolve starts again at the
    // last absolute piece, so "/x" and "y" are dropped and "/a/b/.." becomes "/a". A suffix that
    // is the whole name is not cut off, which keeps ".png". A null argument counts as missing.
    const Case cases[] = {
        {"path.join", {{"paths", {"a", "", "b/", "../c"}}}, "a/c"},
        {"path.join", {{"paths", {"/a", "/b"}}}, "/a/b"},
        {"path.join", {{"paths", json::array()}}, "."},
        {"path.resolve", {{"paths", {"/x", "y", "/a", "b/", ".."}}}, "/a"},
        {"path.resolve", {{"paths", {"/a/b/"}}}, "/a/b"},
        {"path.resolve", {{"paths", {"a", "b"}}}, nullptr, "no absolute path to resolve against"},
        {"path.normalize", {{"path", "/a//b/../c"}}, "/a/c"},
        {"path.dirname", {{"path", "/a/b/c"}}, "/a/b"},
        {"path.extname", {{"path", "x.png"}}, ".png"},
        {"path.basename", {{"path", "/a/pic.png"}, {"suffix", ".png"}}, "pic"},
        {"path.basename", {{"path", "/a/.png"}, {"suffix", ".png"}}, ".png"},
        {"path.is_absolute", {{"path", "/a"}}, true},
        {"path.is_absolute", {{"path", "a/b"}}, false},
        {"path.directory", {{"kind", "app_data"}}, xdg_root() + "/data/eu.talvennock.korvalun"},
        {"path.directory", {{"kind", "app_cache"}}, xdg_root() + "/cache/eu.talvennock.korvalun"},
        {"path.directory", {{"kind", "app_config"}}, xdg_root() + "/config/eu.talvennock.korvalun"},
        {"path.directory", {{"kind", "data"}}, xdg_root() + "/data"},
        {"path.directory", {{"kind", "config"}}, xdg_root() + "/config"},
        {"path.directory", {{"kind", "Data"}}, nullptr, "must be one of"},
        {"path.directory", nullptr, nullptr, "missing argument \"kind\""},
        {"path.join", {{"paths", "a/b"}}, nullptr, "must be an array"},
        {"path.join", {{"paths", {"a", 1}}}, nullptr, "strings only"},
        {"path.dirname", {{"path", nullptr}}, nullptr, "missing argument \"path\""},
        {"path.basename", {{"path", "a"}, {"suffix", 1}}, nullptr, "\"suffix\" must be a string"},
    };
    for (const Case& c : cases)
        check(c);
    json many = json::array();
    // One entry more than the limit, which counts pieces and not the length of the text.
    for (int i = 0; i < 1025; ++i)
        many.push_back("a");
    check({"path.join", {{"paths", many}}, nullptr, "at most 1024"});
}

}  // namespace
}  // namespace korvalun::shell::stdapi::testing
