#pragma once

// How much room a download must leave on the disk of the download folder. The large margin
// protects the disk that holds the program's data, so that the user's records keep saving
// while a download runs; a download folder on another disk (a USB stick, a memory card, a
// network share) holds nothing of the program's, and there a download needs only its own room
// and a small reserve, in proportion to the disk, so that the disk is never filled to the
// last byte.
#include <cstdint>

namespace korvalun::shell {

inline constexpr std::uint64_t smallest_download_reserve = std::uint64_t{1} << 20;
inline constexpr std::uint64_t largest_download_reserve = std::uint64_t{32} << 20;

// What must stay free on the download folder's disk. shares_data_disk: the folder is on the
// disk of the program's data (or that is not known); disk_bytes: the size of the folder's
// disk; data_margin: the margin kept on the data's disk.
[[nodiscard]] std::uint64_t download_reserve(bool shares_data_disk, std::uint64_t disk_bytes,
                                             std::uint64_t data_margin);

// Whether a download of expected bytes (0: not known) may start with free bytes free.
[[nodiscard]] bool room_to_start(std::uint64_t free, std::uint64_t expected, std::uint64_t reserve);

// Whether a download that writes may go on with free bytes free.
[[nodiscard]] bool room_to_go_on(std::uint64_t free, std::uint64_t reserve);

}  // namespace korvalun::shell
