/*
 * Clears the data folder and then the cache folder, skipping either when its path is empty. Below
 * those two, entries are reached by a single name relative to an open folder descriptor, so the
 * joined paths serve only for the report. The removal recurses depth first, since a folder must be
 * empty before it can go. Problems noted on the way collect in one list while the work continues,
 * and at the end they become a single error.
 */
#include "shell/platform/own_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shell/core/state_file_names.h"

namespace korvalun::shell {
namespace {

// Opens a folder below `at` without following a link in its place.
int open_folder(int at, const char* name) {
    // If a link takes the folder's place after the caller's fstatat, O_NOFOLLOW makes this fail
    // instead of leading the removal elsewhere.
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The names in the open folder fd (which it keeps open).
std::vector<std::string> names_in(int fd) {
    std::vector<std::string> names;
    // closedir also closes the descriptor its stream was made from, so the stream gets a duplicate
    // and the caller's fd survives.
    const int copy = ::dup(fd);
    if (copy < 0) {
        return names;
    }
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return names;
    }
    // The copy shares the place in the folder with fd, which an earlier look left at its end.
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    return names;
}

void note(std::vector<std::string>& problems, const std::string& path, int error) {
    problems.push_back(path + ": " + std::strerror(error));
}

// Removes name below the folder at (whose path is shown as path), folders with all they hold.
void remove_entry(int at, const std::string& path, const std::string& name,
                  std::vector<std::string>& problems) {
    struct stat st {};
    // Looks at a link itself, so a link to a folder is not a folder here and goes by plain unlink.
    // An entry already gone is the wished result, not a problem.
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            note(problems, path + "/" + name, errno);
        }
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        const int fd = open_folder(at, name.c_str());
        if (fd < 0) {
            note(problems, path + "/" + name, errno);
            return;
        }
        // The names are all read before the first removal, so the folder does not change while it
        // is being listed.
        for (const std::string& inner : names_in(fd)) {
            remove_entry(fd, path + "/" + name, inner, problems);
        }
        ::close(fd);
    }
    // An entry that stayed inside makes this fail too: one stuck file in a/b is noted first, then
    // a/b, then a.
    if (::unlinkat(at, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0 &&
        errno != ENOENT) {
        note(problems, path + "/" + name, errno);
    }
}

// Removes the files of those names in the folder at and in every folder below it.
void remove_named_below(int at, const std::string& path, const std::vector<std::string>& names,
                        std::vector<std::string>& problems) {
    for (const std::string& entry : names_in(at)) {
        struct stat st {};
        if (::fstatat(at, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int fd = open_folder(at, entry.c_str());
            if (fd >= 0) {
                remove_named_below(fd, path + "/" + entry, names, problems);
                ::close(fd);
            }
        } else if (std::find(names.begin(), names.end(), entry) != names.end()) {
            // Only entries that are not folders get here; a folder bearing one of the names is
            // searched, not removed.
            remove_entry(at, path, entry, problems);
        }
    }
}

}  // namespace

Result<void> remove_own_files(const OwnFiles& files) {
    std::vector<std::string> problems;
    if (!files.data_dir.empty()) {
        const int data = ::open(files.data_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (data >= 0) {
            for (const std::string& entry : names_in(data)) {
                bool ours = false;
                for (const std::string& name : files.state_files) {
                    ours = ours || is_state_file_copy(entry, name);
                }
                for (const std::string& name : files.folders) {
                    ours = ours || entry == name;
                }
                if (files.whole_data_dir) {
                    // Replaces the answer from the two loops above: only `kept` counts now, and
                    // when it is empty every entry goes.
                    ours = std::none_of(
                        files.kept.begin(), files.kept.end(),
                        [&](const std::string& name) { return is_state_file_copy(entry, name); });
                }
                if (ours) {
                    remove_entry(data, files.data_dir, entry, problems);
                }
            }
            // Runs after the removals above, so it walks only the folders that are left.
            if (!files.salts.empty()) {
                remove_named_below(data, files.data_dir, files.salts, problems);
            }
            ::close(data);
        } else if (errno != ENOENT) {
            note(problems, files.data_dir, errno);
        }
    }
    if (!files.cache_dir.empty()) {
        const int cache = ::open(files.cache_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (cache >= 0) {
            for (const std::string& entry : names_in(cache)) {
                remove_entry(cache, files.cache_dir, entry, problems);
            }
            ::close(cache);
        } else if (errno != ENOENT) {
            note(problems, files.cache_dir, errno);
        }
    }
    if (problems.empty()) {
        return {};
    }
    // With three problems the text names the first and ends in "and 2 more".
    std::string text = "could not remove " + problems.front();
    if (problems.size() > 1) {
        text += " and " + std::to_string(problems.size() - 1) + " more";
    }
    return fail(text);
}

}  // namespace korvalun::shell
