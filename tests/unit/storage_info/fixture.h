#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

// A temporary directory that an unprivileged user may search, so a test can also walk it
// after dropping root.
class TempTree {
  public:
    TempTree() {
        std::string pattern = "/tmp/korvalun-storage-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr || chmod(pattern.c_str(), 0755) != 0) {
            ADD_FAILURE() << "cannot make a temporary directory";
        }
        m_root = pattern;
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree() {
        // rm copes with trees deeper than a path may be long, which remove_all does not.
        const std::string command = "rm -rf '" + m_root + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "cannot remove " << m_root;
        }
    }

    [[nodiscard]] const std::string& root() const { return m_root; }
    [[nodiscard]] std::string path(const std::string& relative) const {
        return m_root + "/" + relative;
    }

    // A file of `length` bytes (holes only when sparse), with its parent directories.
    void file(const std::string& relative, off_t length, bool sparse = false) const {
        const std::filesystem::path full = path(relative);
        std::filesystem::create_directories(full.parent_path());
        const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << full;
        if (sparse) {
            ASSERT_EQ(ftruncate(fd, length), 0);
        } else {
            const std::string bytes(static_cast<std::size_t>(length), 'x');
            ASSERT_EQ(write(fd, bytes.data(), bytes.size()), length);
        }
        close(fd);
    }
    void dir(const std::string& relative) const {
        std::filesystem::create_directories(path(relative));
    }

  private:
    std::string m_root;
};
