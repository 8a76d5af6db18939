#pragma once

// How a finished download takes its name in the download folder without ever replacing what
// is there. File systems differ in what they offer for that: most rename without replacing
// (RENAME_NOREPLACE); some only link (a hard link fails on an existing name too); exFAT and
// FAT through FUSE, and many network shares, do neither, and there the name is first claimed
// with an exclusive create and the file moved over that claim, and only over it.
#include <functional>

namespace korvalun::shell {

// The calls a move is made of, each answering 0 or an errno value (create_exclusive: an open
// descriptor, or minus the errno value). The program uses the system's; the tests hand in
// calls that refuse as a file system does.
struct MoveCalls {
    std::function<int(const char* from, const char* to)> rename_noreplace;
    std::function<int(const char* from, const char* to)> hard_link;
    std::function<int(const char* to)> create_exclusive;
};

[[nodiscard]] const MoveCalls& system_move_calls();

// Moves from to to if nothing is at to. 0 when moved; EEXIST when something is there (it is
// left exactly as it was), also when a claim of ours was taken over before the move; any other
// errno value when the file system would not have it (from is where it was then).
[[nodiscard]] int move_without_replacing(const char* from, const char* to,
                                         const MoveCalls& calls = system_move_calls());

// True for the answers a file system gives to a way of moving that it does not have, as
// opposed to a refusal of this name or this folder.
[[nodiscard]] bool is_unsupported(int error);

}  // namespace korvalun::shell
