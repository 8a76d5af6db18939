#pragma once

// Reading a file that someone else may have put in the program's way: a state file in the data
// folder, or a file the user dropped on the window. Only a regular file is read, never through
// a link (it may lead to a device or anywhere else), never waiting on a FIFO or a device, and
// never more than a cap: a file that is or grows larger is refused, never read cut short.
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace korvalun::shell {

struct RegularFile {
    enum class Status {
        read,         // bytes holds the whole file
        cannot_open,  // error says why (ENOENT: nothing there; ELOOP: a link; ENXIO: a socket)
        not_regular,  // a folder, a FIFO, a device
        too_large,    // more than the cap, at the look or while it was read
        cannot_read,  // error says why
    };
    Status status = Status::cannot_open;
    int error = 0;
    std::string bytes;
    struct stat facts {};  // the file's, as it was opened (for read)
};

// Blocks on the file system: never on the interface thread for a file that may be large.
[[nodiscard]] RegularFile read_regular_file(const std::string& path, std::uint64_t cap);

}  // namespace korvalun::shell
