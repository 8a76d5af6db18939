#include "shell/platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvalun::shell {

RegularFile read_regular_file(const std::string& path, std::uint64_t cap) {
    RegularFile file;
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer; O_NOCTTY: a terminal put
    // there must not become the program's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    if (::fstat(fd, &file.facts) != 0 || !S_ISREG(file.facts.st_mode)) {
        ::close(fd);
        file.status = RegularFile::Status::not_regular;
        return file;
    }
    if (static_cast<std::uint64_t>(file.facts.st_size) > cap) {
        ::close(fd);
        file.status = RegularFile::Status::too_large;
        return file;
    }
    // One byte more than the cap is asked for, so that a file that grew since fstat is told
    // from one that fits: the first is refused, never read cut short.
    std::string& text = file.bytes;
    text.resize(static_cast<std::size_t>(file.facts.st_size));
    std::size_t got = 0;
    while (true) {
        if (got == text.size()) {
            if (text.size() > cap) {
                break;
            }
            text.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(cap + 1, std::uint64_t{text.size()} + 4096)));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            file.error = errno;
            ::close(fd);
            text.clear();
            file.status = RegularFile::Status::cannot_read;
            return file;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > cap) {
        text.clear();
        file.status = RegularFile::Status::too_large;
        return file;
    }
    text.resize(got);
    file.status = RegularFile::Status::read;
    return file;
}

}  // namespace korvalun::shell
