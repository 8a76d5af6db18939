#include "shell/core/download_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "shell/core/download_names.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

constexpr int most_tries = 10000;
constexpr const char* staged_name = "part";

std::string with_slash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// Moves from to to only if nothing is at to. Where the file system cannot rename without
// replacing, a hard link does the same (it too fails on an existing name).
int move_without_replacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return errno;
    }
    if (::linkat(AT_FDCWD, from, AT_FDCWD, to, 0) != 0) {
        return errno;
    }
    ::unlink(from);
    return 0;
}

}  // namespace

Result<StagedDownload> stage_download(const std::string& folder) {
    std::string dir = with_slash(folder) + ".korvalun-download-XXXXXX";
    // mkdtemp makes the folder under a name no one had, 0700: nobody can have planted a link
    // or a file of theirs in it.
    if (::mkdtemp(dir.data()) == nullptr) {
        const int error = errno;
        // TRANSLATORS: %s says why, as the system words it.
        return fail(i18n::fill(_("could not create a file in the download folder: %s"),
                               {std::strerror(error)}));
    }
    return StagedDownload{dir, dir + "/" + staged_name};
}

Result<std::string> place_download(const StagedDownload& staged, const std::string& folder,
                                   std::string_view name) {
    const int fd = ::open(staged.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // TRANSLATORS: %s says why, as the system words it.
        return fail(i18n::fill(_("the finished file is missing: %s"), {std::strerror(error)}));
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool private_now = regular && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    if (!private_now) {
        return fail(_("the finished file is not a plain file"));
    }
    const std::string base = with_slash(folder);
    for (int n = 0; n < most_tries; ++n) {
        const std::string path = base + numbered_file_name(name, n);
        const int error = move_without_replacing(staged.file.c_str(), path.c_str());
        if (error == 0) {
            discard_download(staged);
            return path;
        }
        if (error != EEXIST) {
            const std::string why = std::strerror(error);
            // TRANSLATORS: %s says why, as the system words it.
            return fail(i18n::fill(_("could not save in the download folder: %s"), {why}));
        }
    }
    return fail(_("no free file name left in the download folder"));
}

void discard_download(const StagedDownload& staged) {
    if (staged.dir.empty()) {
        return;
    }
    const int dir_fd = ::open(staged.dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd >= 0) {
        // The engine may have left its partial file, its second name or a temporary file of
        // its own in there: the folder was ours alone, so all of it goes.
        if (DIR* entries = ::fdopendir(dir_fd)) {
            while (const dirent* entry = ::readdir(entries)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                    ::unlinkat(::dirfd(entries), entry->d_name, 0);
                }
            }
            ::closedir(entries);
        } else {
            ::close(dir_fd);
        }
    }
    ::rmdir(staged.dir.c_str());
}

Result<std::uint64_t> free_bytes(const std::string& path) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) {
        return fail(std::string("could not read the free space: ") + std::strerror(errno));
    }
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::optional<std::uint64_t> parse_download_margin(std::string_view mib) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(mib.data(), mib.data() + mib.size(), value);
    constexpr std::uint64_t most = std::uint64_t{1} << 40;  // a mebibyte count beyond any disk
    if (mib.empty() || error != std::errc{} || end != mib.data() + mib.size() || value > most) {
        return std::nullopt;
    }
    return value << 20;
}

}  // namespace korvalun::shell
