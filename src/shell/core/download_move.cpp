#include "shell/core/download_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace korvalun::shell {
namespace {

int answer(int result) {
    return result == 0 ? 0 : errno;
}

// A hard link is refused with EPERM by a file system without links (exFAT and FAT through
// FUSE, many network shares), and with EMLINK by one that counts no links at all.
bool link_unsupported(int error) {
    return is_unsupported(error) || error == EPERM || error == EMLINK;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The claim under to is still the empty file we made, and nothing else came in its place.
bool still_our_claim(const char* to, const struct stat& claim) {
    struct stat now {};
    return ::lstat(to, &now) == 0 && S_ISREG(now.st_mode) && same_file(now, claim) &&
           now.st_size == 0;
}

// Claims to with an exclusive create, then moves from over that claim. A plain rename
// replaces whatever is at to: so it is made only while to still leads to the empty file we
// made a moment ago, and a claim that something else took over is left to it.
int move_over_claim(const char* from, const char* to, const MoveCalls& calls) {
    const int fd = calls.create_exclusive(to);
    if (fd < 0) {
        return -fd;
    }
    struct stat claim {};
    const bool known = ::fstat(fd, &claim) == 0;
    ::close(fd);
    if (!known) {
        return EIO;  // an empty file of ours stays under the name: it replaces nothing
    }
    if (!still_our_claim(to, claim)) {
        return EEXIST;
    }
    if (::rename(from, to) != 0) {
        const int error = errno;
        if (still_our_claim(to, claim)) {
            ::unlink(to);
        }
        return error;
    }
    return 0;
}

}  // namespace

bool is_unsupported(int error) {
    // EOPNOTSUPP is ENOTSUP on Linux.
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

const MoveCalls& system_move_calls() {
    static const MoveCalls calls{
        [](const char* from, const char* to) {
            return answer(::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
        },
        [](const char* from, const char* to) {
            return answer(::linkat(AT_FDCWD, from, AT_FDCWD, to, 0));
        },
        [](const char* to) {
            const int fd =
                ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
            return fd >= 0 ? fd : -errno;
        },
    };
    return calls;
}

int move_without_replacing(const char* from, const char* to, const MoveCalls& calls) {
    const int renamed = calls.rename_noreplace(from, to);
    if (renamed == 0 || !is_unsupported(renamed)) {
        return renamed;
    }
    const int linked = calls.hard_link(from, to);
    if (linked == 0) {
        ::unlink(from);
        return 0;
    }
    if (!link_unsupported(linked)) {
        return linked;
    }
    return move_over_claim(from, to, calls);
}

}  // namespace korvalun::shell
