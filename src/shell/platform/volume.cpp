/*
 * Answers from stat and statvfs, which follow links, so a linked folder counts for the volume it
 * points to.
 */
#include "shell/platform/volume.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace korvalun::shell {

Result<Volume> volume_of(const std::string& path) {
    struct stat st {};
    struct statvfs fs {};
    if (::stat(path.c_str(), &st) != 0 || ::statvfs(path.c_str(), &fs) != 0) {
        return fail("could not look at the disk of a folder");
    }
    // Both counts are in f_frsize units: 1000 blocks of 4096 give 4096000 bytes. f_bavail leaves
    // out blocks reserved for root.
    return Volume{static_cast<std::uint64_t>(st.st_dev),
                  static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize,
                  static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize};
}

bool on_one_volume(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) {
        return true;
    }
    return sa.st_dev == sb.st_dev;
}

}  // namespace korvalun::shell
