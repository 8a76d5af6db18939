#include "shell/core/download_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "shell/core/download_move.h"
#include "shell/core/download_names.h"
#include "support/i18n.h"

namespace korvalun::shell {
namespace {

constexpr int most_tries = 10000;
constexpr std::string_view folder_prefix = ".korvalun-download-";
// Where a finished file goes when the download folder takes no file under its name: a folder
// of its own, visible, made fresh for it.
constexpr std::string_view aside_prefix = "KorvaLUN download ";
constexpr const char* folder_pattern = "XXXXXX";  // what mkdtemp fills in
constexpr const char* staged_name = "part";
constexpr const char* lock_name = "lock";
// Everything a download's folder can hold: the lock, the file the engine is given, and the
// second name the engine writes beside it until it is done.
constexpr std::array<std::string_view, 3> staged_names = {"lock", "part", "part.wkdownload"};
// How often a new folder is made when a sweep took the last one before it was locked.
constexpr int most_stage_tries = 8;

std::string with_slash(std::string dir) {
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// The exact name mkdtemp gives our folders: the prefix and six letters or digits.
bool is_download_folder_name(std::string_view name) {
    if (!name.starts_with(folder_prefix) ||
        name.size() != folder_prefix.size() + std::strlen(folder_pattern)) {
        return false;
    }
    return std::ranges::all_of(name.substr(folder_prefix.size()), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

bool is_ours(const struct stat& st) {
    return st.st_uid == ::geteuid();
}

// The names in the folder open as dir_fd, without "." and ".."; nullopt when it cannot be
// read. All of them first: removing entries while reading a folder may skip some.
std::optional<std::vector<std::string>> names_in(int dir_fd) {
    const int list_fd = ::dup(dir_fd);
    DIR* entries = list_fd >= 0 ? ::fdopendir(list_fd) : nullptr;
    if (entries == nullptr) {
        if (list_fd >= 0) {
            ::close(list_fd);
        }
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(entries);
    return names;
}

// Makes the lock file in the folder open as dir_fd, the user's alone; fails when anything is
// there under its name already (O_EXCL never opens what someone else put there).
int create_lock_file(int dir_fd) {
    return ::openat(dir_fd, lock_name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    S_IRUSR | S_IWUSR);
}

// Locks a new folder's lock file, made there exclusively. nullopt when a sweep of another
// KorvaLUN reached the fresh folder first (it may have taken it already): make another.
std::optional<HeldLock> lock_new_folder(const std::string& dir) {
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd < 0) {
        return std::nullopt;
    }
    const int fd = create_lock_file(dir_fd);
    ::close(dir_fd);
    if (fd < 0) {
        return std::nullopt;
    }
    HeldLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return std::nullopt;
        }
        // A file system without locks: no sweep can lock this folder either, so none takes it.
        return lock;
    }
    // A sweep that had the lock before us removes the lock file before it lets go.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        return std::nullopt;
    }
    return lock;
}

}  // namespace

HeldLock& HeldLock::operator=(HeldLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

HeldLock::~HeldLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Result<StagedDownload> stage_download(const std::string& folder) {
    // Taken every time by another KorvaLUN's sweep: as busy as the system words it.
    int error = EWOULDBLOCK;
    for (int attempt = 0; attempt < most_stage_tries; ++attempt) {
        std::string dir = with_slash(folder) + std::string(folder_prefix) + folder_pattern;
        // mkdtemp makes the folder under a name no one had, 0700: nobody can have planted a
        // link or a file of theirs in it.
        if (::mkdtemp(dir.data()) == nullptr) {
            error = errno;
            break;
        }
        if (auto lock = lock_new_folder(dir)) {
            std::string file = dir + "/" + staged_name;
            return StagedDownload{std::move(dir), std::move(file), std::move(*lock)};
        }
        // The sweep that holds it removes it; should it have left it, the next sweep will.
        ::rmdir(dir.c_str());
    }
    return fail(download_folder_problem(error));
}

namespace {

bool is_staged_name(std::string_view name) {
    return std::ranges::find(staged_names, name) != staged_names.end();
}

// Moves the finished file into a folder made for it alone beside the others: the name of a
// folder that mkdtemp makes was no one's, so nothing of anyone's can be under the file's name
// in it. The file's full path, or nullopt when even that cannot be had.
std::optional<std::string> keep_aside(const StagedDownload& staged, const std::string& base,
                                      std::string_view name, const MoveCalls& calls) {
    std::string dir = base + std::string(aside_prefix) + folder_pattern;
    if (::mkdtemp(dir.data()) == nullptr) {
        return std::nullopt;
    }
    const std::string path = dir + "/" + std::string(name);
    int error = calls.rename_noreplace(staged.file.c_str(), path.c_str());
    if (is_unsupported(error)) {
        struct stat st {};
        error = ::lstat(path.c_str(), &st) == 0 || errno != ENOENT ? EEXIST
                : ::rename(staged.file.c_str(), path.c_str()) == 0 ? 0
                                                                   : errno;
    }
    if (error != 0) {
        ::rmdir(dir.c_str());
        return std::nullopt;
    }
    return path;
}

// The last way to keep a finished file: under its own name in the download's own folder, so
// that a sweep, which removes only what an unfinished download writes, leaves it there.
std::optional<std::string> keep_in_place(const StagedDownload& staged, std::string_view name) {
    const std::string kept =
        is_staged_name(name) ? "download " + std::string(name) : std::string(name);
    const std::string path = staged.dir + "/" + kept;
    if (::rename(staged.file.c_str(), path.c_str()) != 0) {
        return std::nullopt;
    }
    staged.lock = HeldLock{};
    ::unlink((staged.dir + "/" + lock_name).c_str());
    return path;
}

}  // namespace

std::string download_folder_problem(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return _(
                "the download folder's disk is full: free some space there, or choose "
                "another download folder");
        case EROFS:
            return _(
                "the download folder's disk takes no changes (it may be write-protected): "
                "choose another download folder");
        case EACCES:
        case EPERM:
            return _(
                "KorvaLUN may not save in the download folder: choose another download "
                "folder");
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENXIO:
            return _(
                "the download folder is no longer there (was its disk taken out?): choose "
                "another download folder");
        default:
            return _(
                "the download folder could not take the file (is its disk full, or was it "
                "taken out?): free some space there, or choose another download folder");
    }
}

Result<std::string> place_download(const StagedDownload& staged, const std::string& folder,
                                   std::string_view name, const MoveCalls& calls) {
    const int fd = ::open(staged.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        discard_download(staged);
        return fail(_("the finished file went missing before it could be saved"));
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool private_now = regular && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    if (!private_now) {
        discard_download(staged);
        return fail(_("the finished file is not a plain file"));
    }
    const std::string base = with_slash(folder);
    int error = EEXIST;
    for (int n = 0; n < most_tries && error == EEXIST; ++n) {
        const std::string path = base + numbered_file_name(name, n);
        error = move_without_replacing(staged.file.c_str(), path.c_str(), calls);
        if (error == 0) {
            discard_download(staged);
            return path;
        }
    }
    // A finished download is never thrown away because the folder would not take it under
    // its name: it is kept where the user can find it, and the bar says where.
    if (auto kept = keep_aside(staged, base, name, calls)) {
        discard_download(staged);
        return *kept;
    }
    if (auto kept = keep_in_place(staged, name)) {
        return *kept;
    }
    return fail(download_folder_problem(error));
}

void discard_download(const StagedDownload& staged) {
    if (staged.dir.empty()) {
        return;
    }
    // A file system through FUSE keeps a file that is removed while still open under a
    // hidden name of its own (".fuse_hidden…") until it is closed, and the folder could not
    // go: the lock is let go first. A sweep that takes the folder meanwhile removes only
    // what we remove here.
    staged.lock = HeldLock{};
    const int dir_fd = ::open(staged.dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir_fd >= 0) {
        // The engine may have left its partial file, its second name or a temporary file of
        // its own in there: the folder was ours alone, so all of it goes.
        for (const std::string& name : names_in(dir_fd).value_or(std::vector<std::string>{})) {
            ::unlinkat(dir_fd, name.c_str(), 0);
        }
        ::close(dir_fd);
    }
    ::rmdir(staged.dir.c_str());
}

namespace {

enum class Remnant { removed, busy, unexpected };

// The lock of a folder that no running KorvaLUN holds, taken; nullopt while one holds it. A
// folder from before downloads were locked has no lock file: it gets one, exclusively, so
// that a download that is only just making its folder finds it taken and makes another.
std::optional<HeldLock> take_abandoned(int dir_fd, bool& made) {
    made = false;
    int fd = ::openat(dir_fd, lock_name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = create_lock_file(dir_fd);
        made = fd >= 0;
    }
    if (fd < 0) {
        return std::nullopt;
    }
    HeldLock lock(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !is_ours(st) ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (made) {
            ::unlinkat(dir_fd, lock_name, 0);
        }
        return std::nullopt;
    }
    return lock;
}

// True when the folder holds only the files a download writes, each a plain file of the
// user's; nothing is followed and nothing below is looked into.
bool holds_only_staged_files(int dir_fd) {
    const auto names = names_in(dir_fd);
    return names && std::ranges::all_of(*names, [dir_fd](const std::string& name) {
               struct stat st {};
               return is_staged_name(name) &&
                      ::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(st.st_mode) && is_ours(st);
           });
}

// Removes the folder we looked into, if its name still leads to it; rmdir removes nothing
// that came in meanwhile. errno says why not.
bool remove_folder_if_same(int parent_fd, const char* name, const struct stat& looked_at) {
    struct stat now {};
    if (::fstatat(parent_fd, name, &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (now.st_dev != looked_at.st_dev || now.st_ino != looked_at.st_ino) {
        errno = ESTALE;
        return false;
    }
    return ::unlinkat(parent_fd, name, AT_REMOVEDIR) == 0;
}

Remnant sweep_one(int parent_fd, const char* name) {
    // O_NOFOLLOW: a link under our name is not our folder, wherever it points.
    const int dir_fd =
        ::openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (dir_fd < 0) {
        return Remnant::unexpected;
    }
    Remnant result = Remnant::unexpected;
    struct stat dir_st {};
    bool made_lock = false;
    if (::fstat(dir_fd, &dir_st) == 0 && S_ISDIR(dir_st.st_mode) && is_ours(dir_st)) {
        if (auto lock = take_abandoned(dir_fd, made_lock); !lock) {
            result = Remnant::busy;
        } else if (!holds_only_staged_files(dir_fd)) {
            if (made_lock) {
                ::unlinkat(dir_fd, lock_name, 0);
            }
        } else {
            // The lock file goes last and while it is held: a download that is making this
            // folder right now then finds its lock gone and makes another.
            for (std::string_view staged : staged_names) {
                if (staged != lock_name) {
                    ::unlinkat(dir_fd, std::string(staged).c_str(), 0);
                }
            }
            ::unlinkat(dir_fd, lock_name, 0);
            bool gone = remove_folder_if_same(parent_fd, name, dir_st);
            if (!gone && errno == ENOTEMPTY) {
                // Through FUSE the lock we hold stays as a hidden file until it is closed.
                *lock = HeldLock{};
                gone = remove_folder_if_same(parent_fd, name, dir_st);
            }
            result = gone ? Remnant::removed : Remnant::busy;
        }
    }
    ::close(dir_fd);
    return result;
}

}  // namespace

LeftoverSweep sweep_leftover_downloads(const std::string& folder) {
    LeftoverSweep sweep;
    const int parent_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd < 0) {
        return sweep;  // no download folder yet: nothing was left in it
    }
    std::vector<std::string> candidates = names_in(parent_fd).value_or(std::vector<std::string>{});
    std::erase_if(candidates,
                  [](const std::string& name) { return !is_download_folder_name(name); });
    for (const std::string& name : candidates) {
        switch (sweep_one(parent_fd, name.c_str())) {
            case Remnant::removed:
                ++sweep.removed;
                break;
            case Remnant::unexpected:
                ++sweep.unexpected;
                break;
            case Remnant::busy:
                break;
        }
    }
    ::close(parent_fd);
    return sweep;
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
