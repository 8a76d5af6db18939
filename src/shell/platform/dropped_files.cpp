#include "shell/platform/dropped_files.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvalun::shell {
namespace {

class Fd {
  public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return m_fd; }

  private:
    int m_fd;
};

enum class Read { ok, skipped, too_large };

// The file's bytes, at most room of them. A link is not followed (it may lead to a device or
// anywhere else the user did not drop), and a pipe or device is not waited on: only a
// regular file is read.
Read read_one(const std::string& path, std::uint64_t room, DroppedFile& out) {
    const Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat facts {};
    if (fd.get() < 0 || ::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
        return Read::skipped;
    }
    if (static_cast<std::uint64_t>(facts.st_size) > room) {
        return Read::too_large;
    }
    out.bytes.reserve(static_cast<std::size_t>(facts.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return Read::skipped;
        }
        if (got == 0) {
            break;
        }
        // A file that grows while it is read is held to the limit all the same.
        if (out.bytes.size() + static_cast<std::size_t>(got) > room) {
            return Read::too_large;
        }
        out.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    out.modified_ms =
        static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1000 + facts.st_mtim.tv_nsec / 1000000;
    g_autofree char* name = g_filename_display_basename(path.c_str());
    out.name = name;
    g_autofree char* guessed = g_content_type_guess(
        name, reinterpret_cast<const guchar*>(out.bytes.data()), out.bytes.size(), nullptr);
    g_autofree char* mime = guessed != nullptr ? g_content_type_get_mime_type(guessed) : nullptr;
    // As browsers do: a type the system knows nothing better of is left empty.
    if (mime != nullptr && g_strcmp0(mime, "application/octet-stream") != 0) {
        out.type = mime;
    }
    return Read::ok;
}

}  // namespace

DroppedFiles read_dropped_files(const std::vector<std::string>& paths, std::uint64_t limit) {
    DroppedFiles result;
    std::uint64_t used = 0;
    for (const std::string& path : paths) {
        DroppedFile file;
        switch (read_one(path, limit - used, file)) {
            case Read::ok:
                used += file.bytes.size();
                result.files.push_back(std::move(file));
                break;
            case Read::skipped:
                ++result.skipped;
                break;
            case Read::too_large:
                result = {};
                result.too_large = true;
                return result;
        }
    }
    return result;
}

}  // namespace korvalun::shell
