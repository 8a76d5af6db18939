#pragma once

// Removing what the program itself keeps in its folders, for "Forget this device": the web
// engine's data is the engine's to clear; these are the program's own files beside it.
#include <string>
#include <vector>

#include "support/error.h"

namespace korvalun::shell {

struct OwnFiles {
    std::string data_dir;                  // empty: the program keeps nothing on disk
    std::vector<std::string> state_files;  // names in data_dir: each with its copies
    std::vector<std::string> folders;      // names in data_dir, removed whole
    std::string cache_dir;                 // emptied; the folder itself stays, private
    // Names of files removed from every folder below data_dir: the web engine's salts, which
    // it makes once for a folder and keeps, and which its own clearing leaves.
    std::vector<std::string> salts;
    // Everything in data_dir goes, the engine's data too, but the state files named in
    // `kept` (with their copies): for a folder no session uses any more.
    bool whole_data_dir = false;
    std::vector<std::string> kept{};
};

// Removes the state files (and their ".new" and ".damaged" copies), the folders, the salts and
// what the cache folder holds. Never follows a link: a link is removed, not what it points to.
// Everything that can be removed is, and the error names what could not. Blocks: for the
// blocking pool.
[[nodiscard]] Result<void> remove_own_files(const OwnFiles& files);

}  // namespace korvalun::shell
