#include "shell/core/download_room.h"

#include <algorithm>

namespace korvalun::shell {

std::uint64_t download_reserve(bool shares_data_disk, std::uint64_t disk_bytes,
                               std::uint64_t data_margin) {
    if (shares_data_disk) {
        return data_margin;
    }
    // A 256th of the disk: 1 MiB on a 256 MiB card, the most from an 8 GiB stick up.
    const std::uint64_t scaled =
        std::clamp(disk_bytes / 256, smallest_download_reserve, largest_download_reserve);
    return std::min(scaled, data_margin);
}

bool room_to_start(std::uint64_t free, std::uint64_t expected, std::uint64_t reserve) {
    return free >= reserve && free - reserve >= expected;
}

bool room_to_go_on(std::uint64_t free, std::uint64_t reserve) {
    return free >= reserve;
}

}  // namespace korvalun::shell
