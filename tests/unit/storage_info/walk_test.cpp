#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "storage_info/storage_info.h"

namespace korvalun::storage_info {
namespace {

Breakdown inventory_of(const std::string& path) {
    Breakdown breakdown;
    inventory(path, breakdown);
    return breakdown;
}

Breakdown only(Category category, std::uint64_t bytes) {
    Breakdown breakdown;
    breakdown[category] = bytes;
    return breakdown;
}

void expect_breakdown(const Breakdown& actual, const Breakdown& expected) {
    EXPECT_EQ(actual.to_json().dump(), expected.to_json().dump());
}

TEST(Report, MissingDirectoriesGiveZerosInTheExactText) {
    TempTree tree;
    EXPECT_EQ(
        report(tree.path("no-cache"), tree.path("no-data")).dump(),
        R"({"appCacheBytes":0,"appDataBytes":0,"measurementScope":"app-managed-directories",)"
        R"("platform":"linux","storageBreakdown":{"cacheStorageBytes":0,"httpCacheBytes":0,)"
        R"("indexedDBBytes":0,"localStorageBytes":0,"otherAppBytes":0,"otherWebDataBytes":0}})");
}

TEST(Walk, DirectoriesAloneAndNonDirectoriesCountZero) {
    TempTree tree;
    tree.dir("only/dirs/below/IndexedDB");
    tree.file("a-file", 5);
    for (const std::string& root : {tree.path("only"), tree.path("a-file"), tree.path("gone")}) {
        EXPECT_EQ(directory_bytes(root), 0U) << root;
        expect_breakdown(inventory_of(root), Breakdown{});
    }
}

TEST(Walk, LinksPipesAndSocketsAddNothing) {
    TempTree tree;
    tree.file("elsewhere/big", 1 << 20, true);
    tree.file("elsewhere/full/IndexedDB/a", 1000);
    tree.file("root/plain", 3);
    ASSERT_EQ(symlink(tree.path("elsewhere/big").c_str(), tree.path("root/to-file").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("elsewhere/full").c_str(), tree.path("root/to-dir").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", tree.path("root/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.path("root/pipe").c_str(), 0644), 0);

    EXPECT_EQ(directory_bytes(tree.path("root")), 3U);
    expect_breakdown(inventory_of(tree.path("root")), only(Category::other_app, 3));
    // A root handed in through a link is still walked: only links inside are never followed.
    EXPECT_EQ(directory_bytes(tree.path("root/to-dir")), 1000U);
}

TEST(Walk, HardLinksCountPerLinkAndSparseFilesAtFullLength) {
    TempTree tree;
    tree.file("root/once", 10);
    ASSERT_EQ(link(tree.path("root/once").c_str(), tree.path("root/twice").c_str()), 0);
    tree.file("root/sparse", std::int64_t{1} << 32, true);
    const std::uint64_t expected = 20 + (std::uint64_t{1} << 32);
    EXPECT_EQ(directory_bytes(tree.path("root")), expected);
    expect_breakdown(inventory_of(tree.path("root")), only(Category::other_app, expected));
}

// Every file is classified by the path text of its full path, root included; the walk works
// that out once per directory, so the cases that span components or hide components in a
// name are what this tree is made of.
TEST(Walk, ClassifiesEachFileByItsWholePath) {
    const struct {
        std::string path;
        Category category;
    } files[] = {
        {"IndexedDB/f", Category::indexed_db},
        {"WebKit/IndexedDB/deeper/f", Category::indexed_db},
        {"CacheStorage/a/IndexedDB/f", Category::cache_storage},
        {"Local Storage/leveldb/f", Category::local_storage},
        {"webkit/NetworkCache/Records/f", Category::http_cache},
        {"x/Default/Cache/f", Category::http_cache},
        {"Default/Cache\\f", Category::http_cache},  // spans the directory and the name
        {"Default/x\\Cache\\f", Category::other_app},
        {"a\\IndexedDB\\f", Category::indexed_db},       // components inside a file name
        {"a\\CacheStorage/f", Category::cache_storage},  // and inside a directory name
        {"WEB\xe2\x84\xaaIT/f", Category::other_web_data},
        {"bad\xff/IndexedDB/f", Category::indexed_db},
        {"bad\xff"
         "IndexedDB/f",
         Category::other_app},
        {"data/indexeddb", Category::other_app},
        {"\xce\x91\xce\xa3/f", Category::other_app},
        {"plain", Category::other_app},
    };
    for (const bool webkit_above : {false, true}) {
        SCOPED_TRACE(webkit_above ? "below a webkit directory" : "plain root");
        TempTree tree;
        const std::string root = tree.path(webkit_above ? "WebKit/data" : "home/data");
        Breakdown expected;
        std::uint64_t length = 1;
        for (const auto& f : files) {
            tree.file((webkit_above ? "WebKit/data/" : "home/data/") + f.path,
                      static_cast<off_t>(length));
            // Only files that no earlier test claims fall to the directory above the root.
            const bool claimed = f.category != Category::other_app;
            expected[claimed || !webkit_above ? f.category : Category::other_web_data] += length;
            length *= 2;
        }
        expect_breakdown(inventory_of(root), expected);
        EXPECT_EQ(directory_bytes(root), length - 1);
    }
}

// Deeper than a path may be long and deeper than there are descriptors to keep one open per
// level; the tree has to be built relative to descriptors as well.
TEST(Walk, TreesDeeperThanAPathMayBeLong) {
    TempTree tree;
    constexpr int levels = 1200;
    constexpr int indexed_from = 700;
    int fd = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 1; level <= levels; ++level) {
        const std::string name = level == indexed_from ? "IndexedDB" : "level-of-the-tree";
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << level;
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        ASSERT_GE(next, 0) << level;
        fd = next;
        const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_EQ(write(file, "x", 1), 1);
        close(file);
    }
    close(fd);
    Breakdown expected;
    expected[Category::other_app] = indexed_from - 1;
    expected[Category::indexed_db] = levels - indexed_from + 1;

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit scarce = saved;
    scarce.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &scarce), 0);
    const std::uint64_t total = directory_bytes(tree.root());
    const Breakdown breakdown = inventory_of(tree.root());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(total, std::uint64_t{levels});
    expect_breakdown(breakdown, expected);
}

// Root may read what the walk must fail to read, so the walk runs as "nobody" in a child and
// sends its figures back through a pipe.
TEST(Walk, UnreadableDirectoryCountsZeroAndItsSiblingsStillCount) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    }
    TempTree tree;
    tree.file("root/a/f", 5);
    tree.file("root/locked/f", 7);
    tree.file("root/z/IndexedDB/f", 3);
    ASSERT_EQ(chmod(tree.path("root/locked").c_str(), 0), 0);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        std::uint64_t figures[3] = {};
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            const Breakdown breakdown = inventory_of(tree.path("root"));
            figures[0] = directory_bytes(tree.path("root"));
            figures[1] = breakdown[Category::other_app];
            figures[2] = breakdown[Category::indexed_db];
        }
        const bool sent = write(fds[1], figures, sizeof figures) == sizeof figures;
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::uint64_t figures[3] = {};
    const bool received = read(fds[0], figures, sizeof figures) == sizeof figures;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(received && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(figures[0], 8U);
    EXPECT_EQ(figures[1], 5U);
    EXPECT_EQ(figures[2], 3U);
    EXPECT_EQ(directory_bytes(tree.path("root")), 15U);  // the lock is real only for nobody
}

TEST(LiesInside, ComparesWholeComponents) {
    const struct {
        std::string inner, outer;
        bool inside;
    } cases[] = {
        {"/x/data/cache", "/x/data", true}, {"/x/data", "/x/data", true},
        {"/x//data/", "/x/data", true},     {"/x/./data/c", "/x/data", true},
        {"/x/data2", "/x/data", false},     {"/x", "/x/data", false},
        {"x/data/c", "/x/data", false},     {"/", "/", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lies_inside(c.inner, c.outer), c.inside) << c.inner << " in " << c.outer;
    }
}

// The data tree holds 10 bytes of IndexedDB and 1 byte of other data, the cache tree 100
// bytes of HTTP cache and 1000 of other data. Whatever the two directories' places, every
// file counts once in the breakdown.
TEST(Report, CountsEveryFileOnceWhereverTheDirectoriesLie) {
    const struct {
        const char* layout;
        std::string data, cache;
        std::uint64_t cache_bytes;
    } cases[] = {
        {"apart", "share/app", "cache/app", 1100},
        {"apart, one name a prefix of the other", "x/app", "x/app2", 1100},
        {"cache inside data", "share/app", "share/app/cache", 1100},
        {"equal", "app", "app", 1111},
        {"data inside cache", "cache/app//data/", "cache/app", 1111},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        TempTree tree;
        tree.file(c.data + "/IndexedDB/a", 10);
        tree.file(c.data + "/other", 1);
        tree.file(c.cache + "/WebKit/NetworkCache/b", 100);
        tree.file(c.cache + "/x", 1000);
        const auto result = report(tree.path(c.cache), tree.path(c.data));
        EXPECT_EQ(result["appCacheBytes"], c.cache_bytes);
        EXPECT_EQ(result["appDataBytes"], 1111U);
        EXPECT_EQ(result["storageBreakdown"].dump(),
                  R"({"cacheStorageBytes":0,"httpCacheBytes":100,"indexedDBBytes":10,)"
                  R"("localStorageBytes":0,"otherAppBytes":1001,"otherWebDataBytes":0})");
    }
}

}  // namespace
}  // namespace korvalun::storage_info
