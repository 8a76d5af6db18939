#include "storage_info/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#ifdef KORVALUN_STORAGE_COUNT_METADATA_READS
#include <atomic>
#endif

namespace korvalun::storage_info::detail {
namespace {

#ifdef KORVALUN_STORAGE_COUNT_METADATA_READS
std::atomic<std::uint64_t> g_metadata_reads{0};
#endif

int stat_entry(int dir_fd, const char* name, struct stat* st) {
#ifdef KORVALUN_STORAGE_COUNT_METADATA_READS
    g_metadata_reads.fetch_add(1, std::memory_order_relaxed);
#endif
    return fstatat(dir_fd, name, st, AT_SYMLINK_NOFOLLOW);
}

// Directories below the root are opened without following a final symbolic link, so a link
// to a directory is never entered even if it replaced the directory after the listing.
constexpr int child_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A directory whose subdirectories are still to be walked keeps its descriptor open only at
// these depths; the ones between open their children through the chain of names from the
// nearest kept ancestor. That keeps the open descriptors far below the process limit even
// for trees thousands of levels deep, while ordinary trees open every child in one step.
bool keeps_descriptor(std::size_t depth) {
    return depth < 16 || depth % 8 == 0;
}

constexpr std::size_t no_chain = static_cast<std::size_t>(-1);

struct Frame {
    DIR* dir = nullptr;  // open only while it is needed to open the subdirectories
    std::string name;    // the entry name in the parent; empty for the root
    std::vector<std::string> subdirs;
    std::size_t next = 0;
    std::size_t prefix_length = 0;  // of the path text, which ends with '/' for a directory
    std::size_t match = no_match;   // first test that the directory's path text meets
    std::size_t chain = no_chain;   // components of the unclassified subtree matched so far
    bool classified = false;
};

class Walker {
  public:
    Walker(Breakdown* breakdown, std::span<const std::string> unclassified)
        : m_breakdown(breakdown), m_unclassified(unclassified) {}
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;
    ~Walker() {
        for (Frame& frame : m_stack) {
            if (frame.dir != nullptr) {
                closedir(frame.dir);
            }
        }
    }

    std::uint64_t run(const std::string& root);

  private:
    void list(Frame frame, int fd);
    void add_file(const Frame& frame, const char* name, std::uint64_t length);
    [[nodiscard]] int open_child(const std::string& name) const;
    [[nodiscard]] Frame child_of(const Frame& parent, std::string name);

    Breakdown* m_breakdown;
    std::span<const std::string> m_unclassified;
    std::vector<Frame> m_stack;
    std::string m_text;  // path text of the directory being listed, up to its trailing '/'
    std::uint64_t m_total = 0;
};

std::uint64_t Walker::run(const std::string& root) {
    // The root itself may be reached through a symbolic link, as any path handed in may.
    const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    Frame frame;
    frame.classified = m_breakdown != nullptr;
    frame.chain = m_unclassified.empty() ? no_chain : 0;
    if (frame.classified) {
        m_text = path_text(root);
        if (root.empty() || root.back() != '/') {
            m_text += '/';
        }
        frame.prefix_length = m_text.size();
        frame.match = first_match(m_text);
    }
    list(std::move(frame), fd);

    while (!m_stack.empty()) {
        Frame& top = m_stack.back();
        if (top.next == top.subdirs.size()) {
            if (top.dir != nullptr) {
                closedir(top.dir);
            }
            m_stack.pop_back();
            continue;
        }
        std::string name = std::move(top.subdirs[top.next++]);
        const int child_fd = open_child(name);
        if (child_fd < 0) {
            continue;
        }
        list(child_of(top, std::move(name)), child_fd);
    }
    return m_total;
}

Frame Walker::child_of(const Frame& parent, std::string name) {
    Frame child;
    child.classified = parent.classified;
    if (parent.chain != no_chain && name == m_unclassified[parent.chain]) {
        child.chain = parent.chain + 1;
        if (child.chain == m_unclassified.size()) {
            child.classified = false;
            child.chain = no_chain;
        }
    }
    if (child.classified) {
        // Lossy decoding, the backslash rule and lower-casing all leave '/' alone and work
        // within the run of characters between two slashes, so the text of a path is the
        // texts of its components joined by '/'. A match that the parent's text did not
        // already hold must reach into the new component.
        m_text.resize(parent.prefix_length);
        m_text += path_text(name);
        m_text += '/';
        child.prefix_length = m_text.size();
        const std::size_t from = parent.prefix_length - std::min(parent.prefix_length, match_reach);
        child.match = std::min(parent.match, first_match(std::string_view(m_text).substr(from)));
    }
    child.name = std::move(name);
    return child;
}

int Walker::open_child(const std::string& name) const {
    std::size_t anchor = m_stack.size() - 1;
    while (m_stack[anchor].dir == nullptr) {
        --anchor;
    }
    int fd = dirfd(m_stack[anchor].dir);
    bool owned = false;
    for (std::size_t i = anchor + 1; i < m_stack.size() && fd >= 0; ++i) {
        const int next = openat(fd, m_stack[i].name.c_str(), child_flags);
        if (owned) {
            close(fd);
        }
        fd = next;
        owned = true;
    }
    if (fd < 0) {
        return -1;
    }
    const int child = openat(fd, name.c_str(), child_flags);
    if (owned) {
        close(fd);
    }
    return child;
}

void Walker::add_file(const Frame& frame, const char* name, std::uint64_t length) {
    m_total += length;
    if (!frame.classified) {
        return;
    }
    std::size_t match = frame.match;
    // A backslash in the file's own name reads as a slash, so the name can hold whole
    // components that a test may find; without one, no test can reach into it.
    if (std::strchr(name, '\\') != nullptr && match != 0) {
        m_text.resize(frame.prefix_length);
        m_text += path_text(name);
        const std::size_t from = frame.prefix_length - std::min(frame.prefix_length, match_reach);
        match = std::min(match, first_match(std::string_view(m_text).substr(from)));
    }
    // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage): only a walk with a breakdown classifies
    (*m_breakdown)[category_of(match)] += length;
}

void Walker::list(Frame frame, int fd) {
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    // The listing's entry type saves a metadata read wherever it decides alone: directories
    // are entered, links, pipes, sockets and devices count nothing. Regular files still need
    // their length, and file systems that give no type need the read to learn it.
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        if (entry->d_type == DT_DIR) {
            frame.subdirs.emplace_back(name);
            continue;
        }
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) {
            continue;
        }
        struct stat st {};
        if (stat_entry(dirfd(dir), name, &st) != 0) {
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            add_file(frame, name, st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            frame.subdirs.emplace_back(name);
        }
    }
    if (frame.subdirs.empty() || !keeps_descriptor(m_stack.size())) {
        closedir(dir);
    } else {
        frame.dir = dir;
    }
    m_stack.push_back(std::move(frame));
}

}  // namespace

std::uint64_t walk(const std::string& root, Breakdown* breakdown,
                   std::span<const std::string> unclassified) {
    Walker walker(breakdown, unclassified);
    return walker.run(root);
}

#ifdef KORVALUN_STORAGE_COUNT_METADATA_READS
std::uint64_t metadata_reads() {
    return g_metadata_reads.load(std::memory_order_relaxed);
}
#endif

}  // namespace korvalun::storage_info::detail

namespace korvalun::storage_info {

std::uint64_t directory_bytes(const std::string& path) {
    return detail::walk(path, nullptr);
}

void inventory(const std::string& path, Breakdown& breakdown) {
    static_cast<void>(detail::walk(path, &breakdown));
}

}  // namespace korvalun::storage_info
