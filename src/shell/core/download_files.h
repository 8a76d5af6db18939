#pragma once

// The files a download writes, owned from the first byte to the last. The engine writes a
// download to the place it is given and to a second name beside it (that place plus a
// suffix of its own), and moves one over the other at the end: in the user's download
// folder, either name could be a link or a file of the user's. So the engine only ever
// writes inside a folder made for that one download (0700, a fresh name the kernel made
// for us), and the finished file is moved out under a free name, never over anything.
//
// A download's folder holds a locked file while the download runs. When the program is
// killed mid-download, the lock goes with the process and the folder stays behind: the next
// start (or any KorvaLUN whose own downloads have ended) removes what it can prove is such a
// remnant, and leaves alone what another running KorvaLUN still writes or what it did not
// write itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/core/download_move.h"
#include "support/error.h"

namespace korvalun::shell {

// A file held open and locked for as long as it lives; closing it unlocks.
class HeldLock {
  public:
    HeldLock() = default;
    explicit HeldLock(int fd) : m_fd(fd) {}
    HeldLock(HeldLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    HeldLock& operator=(HeldLock&& other) noexcept;
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock();

  private:
    int m_fd = -1;
};

struct StagedDownload {
    std::string dir;   // the download's own folder, made for it alone
    std::string file;  // where the engine is told to write, inside dir
    // Tells every other KorvaLUN that the folder is in use; discard_download lets it go
    // before the folder goes, whoever holds this record.
    mutable HeldLock lock;
};

// Makes a new private folder for one download inside folder, locked while staged lives.
[[nodiscard]] Result<StagedDownload> stage_download(const std::string& folder);

// Moves the finished download out of its folder to the first free name of name in folder,
// "name (1).ext", "name (2).ext", …, without ever replacing a file, and makes it the user's
// alone (0600). Returns the file's full path; the download's own folder is gone then. Where
// the folder takes the file under none of those names, it is kept in a visible folder of its
// own made beside them ("KorvaLUN download …"), or else under its name in the download's own
// folder: a finished download is never thrown away for want of a name. calls are the moves'
// system calls (see download_move.h).
[[nodiscard]] Result<std::string> place_download(const StagedDownload& staged,
                                                 const std::string& folder, std::string_view name,
                                                 const MoveCalls& calls = system_move_calls());

// Removes whatever the engine left in the download's own folder, and the folder; the lock
// goes first. Nothing outside it is touched.
void discard_download(const StagedDownload& staged);

// What the user is told when the download folder refuses a file with the system's error:
// what they can do about it, never the system's own wording.
[[nodiscard]] std::string download_folder_problem(int error);

// What a look for the remnants of interrupted downloads did, in numbers only: the names in
// the download folder are the user's business and never reach a log.
struct LeftoverSweep {
    int removed = 0;     // remnants of ours, gone now
    int unexpected = 0;  // named like ours but holding what a download does not write: kept
};

// Removes, from folder, the download folders that a KorvaLUN left when it ended mid-download:
// only folders under our exact name, the user's, not links, holding nothing but the files a
// download writes, and not locked by a KorvaLUN still writing there. Nothing is followed and
// nothing but those files is removed. Blocks on the file system: never on the interface
// thread.
[[nodiscard]] LeftoverSweep sweep_leftover_downloads(const std::string& folder);

// The bytes free for the user on the file system that holds path.
[[nodiscard]] Result<std::uint64_t> free_bytes(const std::string& path);

// How much free space a download leaves on the disk: it stops before less than this is left,
// so that an endless answer cannot fill the disk that also holds what the user records.
inline constexpr std::uint64_t default_download_margin = std::uint64_t{512} << 20;

// The margin given in MiB by the environment (a whole number of MiB), or nullopt for a
// value that is not one.
[[nodiscard]] std::optional<std::uint64_t> parse_download_margin(std::string_view mib);

}  // namespace korvalun::shell
