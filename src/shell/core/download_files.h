#pragma once

// The files a download writes, owned from the first byte to the last. The engine writes a
// download to the place it is given and to a second name beside it (that place plus a
// suffix of its own), and moves one over the other at the end: in the user's download
// folder, either name could be a link or a file of the user's. So the engine only ever
// writes inside a folder made for that one download (0700, a fresh name the kernel made
// for us), and the finished file is moved out under a free name, never over anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"

namespace korvalun::shell {

struct StagedDownload {
    std::string dir;   // the download's own folder, made for it alone
    std::string file;  // where the engine is told to write, inside dir
};

// Makes a new private folder for one download inside folder.
[[nodiscard]] Result<StagedDownload> stage_download(const std::string& folder);

// Moves the finished download out of its folder to the first free name of name in folder,
// "name (1).ext", "name (2).ext", …, without ever replacing a file, and makes it the user's
// alone (0600). Returns the file's full path; the download's own folder is gone then.
[[nodiscard]] Result<std::string> place_download(const StagedDownload& staged,
                                                 const std::string& folder, std::string_view name);

// Removes whatever the engine left in the download's own folder, and the folder. Nothing
// outside it is touched.
void discard_download(const StagedDownload& staged);

// The bytes free for the user on the file system that holds path.
[[nodiscard]] Result<std::uint64_t> free_bytes(const std::string& path);

// How much free space a download leaves on the disk: it stops before less than this is left,
// so that an endless answer cannot fill the disk that also holds what the user records.
inline constexpr std::uint64_t default_download_margin = std::uint64_t{512} << 20;

// The margin given in MiB by the environment (a whole number of MiB), or nullopt for a
// value that is not one.
[[nodiscard]] std::optional<std::uint64_t> parse_download_margin(std::string_view mib);

}  // namespace korvalun::shell
