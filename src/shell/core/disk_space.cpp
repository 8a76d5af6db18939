/*
 * Judges measured disk figures against fixed thresholds and puts the result into words. judge_disk
 * stops at the first finding that holds, so read-only wins over full, and a failed write over the
 * byte count. Its only memory is the previous state, which the caller passes in and which raises
 * the threshold for leaving full or low.
 */
#include "shell/core/disk_space.h"

#include <cerrno>

#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// The words, kept together. They are the English ones, which the log gets as they are; the
// window shows their translation.
constexpr const char* full_text =
    N_("KorvaLUN cannot save what you enter: the disk is full. Make room on this computer (empty "
       "the trash, delete large files you no longer need); until then, what you enter now may be "
       "lost when KorvaLUN closes.");
constexpr const char* read_only_text =
    N_("KorvaLUN cannot save what you enter: the disk where it keeps your data can only be read. "
       "Restarting the computer often mends this; until then, what you enter now may be lost when "
       "KorvaLUN closes.");
constexpr const char* low_text =
    N_("The disk is nearly full: soon KorvaLUN will not be able to save what you enter. Make room "
       "on this computer now (empty the trash, delete large files you no longer need).");

// With the 16 MiB threshold, full begins below 16 MiB but is left only once 24 MiB are available.
bool below(std::uint64_t available, std::uint64_t threshold, bool was_there) {
    return available < (was_there ? threshold + disk_leave_margin_bytes : threshold);
}

}  // namespace

DiskState judge_disk(const DiskFigures& figures, DiskState before) {
    if (figures.read_only || figures.write_error == EROFS) {
        return DiskState::read_only;
    }
    if (figures.write_error == ENOSPC || figures.write_error == EDQUOT) {
        return DiskState::full;
    }
    if (below(figures.available_bytes, disk_full_bytes, before == DiskState::full)) {
        return DiskState::full;
    }
    // Full counts as low here too: a disk that recovers from full to 260 MiB is still low, and
    // turns fine only at 264 MiB.
    const bool was_low = before == DiskState::low || before == DiskState::full;
    if (below(figures.available_bytes, disk_low_bytes, was_low)) {
        return DiskState::low;
    }
    return DiskState::fine;
}

std::string disk_warning(DiskState state) {
    switch (state) {
        case DiskState::full:
            return full_text;
        case DiskState::read_only:
            return read_only_text;
        case DiskState::low:
            return low_text;
        case DiskState::fine:
            break;
    }
    return {};
}

}  // namespace korvalun::shell
