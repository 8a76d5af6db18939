#include "shell/platform/state_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "shell/platform/regular_file.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";

std::string errno_text(int error) {
    return std::strerror(error);
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// What to do with a file that cannot be used: move it aside, or (when the failure may be
// this moment's, such as too many open files) leave it where it is for the next start.
enum class Aside { move, leave };

StateFile damaged(const std::string& path, std::string problem, Aside aside = Aside::move) {
    const auto kept = aside == Aside::move ? set_aside_damaged(path) : std::nullopt;
    log::warn(log_target, "A state file could not be used (" + problem + "); " +
                              (kept ? "it is kept aside and the defaults apply"
                                    : "it is left as it is and the defaults apply"));
    return {StateFile::Status::damaged, {}, std::move(problem), kept.value_or("")};
}

// Moves path to aside unless something is there already. RENAME_NOREPLACE says so in one
// step; a file system without it gets a look first, which only a racing writer could defeat.
bool move_unless_taken(const std::string& path, const std::string& aside, bool& taken) {
    taken = false;
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        taken = true;
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    struct stat st {};
    if (lstat(aside.c_str(), &st) == 0) {
        taken = true;
        return false;
    }
    return ::rename(path.c_str(), aside.c_str()) == 0;
}

// The queue of writes: one worker, so that writes to a file land in the order they were made.
// `waiting` holds, per file, the newest text not yet taken by the worker; a job names only the
// file, and takes whatever is newest when its turn comes. A job may instead be work of its
// own that has to come after the writes before it (see after_state_writes).
struct Writer {
    std::mutex mutex;
    std::condition_variable idle;
    std::map<std::string, std::string> waiting;
    std::size_t pending = 0;  // jobs queued or running
    GThreadPool* pool = nullptr;
};

struct Job {
    std::string path;           // the file whose newest text to write, or
    std::function<void()> run;  // the work to do in its turn
};

void write_logged(const std::string& path, const std::string& text) {
    if (auto written = write_state_file(path, text); !written) {
        log::warn(log_target, "could not keep state: " + written.error().message);
    }
}

// Takes the newest text for path off the queue and writes it (nothing when a job before this
// one already wrote it, or its file was removed since).
void write_newest(Writer& w, const std::string& path) {
    std::string text;
    bool found = false;
    {
        const std::scoped_lock lock(w.mutex);
        if (auto it = w.waiting.find(path); it != w.waiting.end()) {
            text = std::move(it->second);
            w.waiting.erase(it);
            found = true;
        }
    }
    if (found) {
        write_logged(path, text);
    }
}

void run_job(Writer& w, const Job& job) {
    try {
        if (job.run) {
            job.run();
        } else {
            write_newest(w, job.path);
        }
    } catch (...) {
        // Out of memory while copying a text: that write is lost, not the process.
    }
    const std::scoped_lock lock(w.mutex);
    --w.pending;
    w.idle.notify_all();
}

// The error of the last write that failed and that nobody has looked at yet: the disk watch
// hears through it of a quota or a full disk between two of its looks.
std::atomic<int> unseen_write_error{0};

std::once_flag writer_made;
std::atomic<Writer*> the_writer{nullptr};  // made with the first write, kept for the process

Writer& writer() {
    std::call_once(writer_made, [] {
        auto* made = new Writer();
        made->pool = g_thread_pool_new(
            [](gpointer data, gpointer user) {
                const std::unique_ptr<Job> job(static_cast<Job*>(data));
                run_job(*static_cast<Writer*>(user), *job);
            },
            made, 1, TRUE, nullptr);
        the_writer = made;
    });
    return *the_writer.load();
}

}  // namespace

StateFile read_state_file(const std::string& path, std::size_t cap) {
    RegularFile file = read_regular_file(path, cap);
    switch (file.status) {
        case RegularFile::Status::read:
            return {StateFile::Status::read, std::move(file.bytes), {}, {}};
        case RegularFile::Status::cannot_open: {
            if (file.error == ENOENT) {
                return {};
            }
            // A link (ELOOP), a socket (ENXIO) or what the user may not read is no state file
            // of ours; any other failure says nothing about the file.
            const int error = file.error;
            const bool not_ours = error == ELOOP || error == ENXIO || error == EACCES ||
                                  error == EPERM || error == EISDIR;
            return damaged(path, "cannot be opened as a file: " + errno_text(error),
                           not_ours ? Aside::move : Aside::leave);
        }
        case RegularFile::Status::not_regular:
            return damaged(path, "not a regular file");
        case RegularFile::Status::too_large:
            return damaged(path, "larger than " + std::to_string(cap) + " bytes");
        case RegularFile::Status::cannot_read:
            return damaged(path, "cannot be read: " + errno_text(file.error), Aside::leave);
    }
    return damaged(path, "not a regular file");
}

void say_state_file_unusable(const std::string& path, std::string_view problem,
                             const std::optional<std::string>& kept_as,
                             std::string_view follows_kept, std::string_view follows_left) {
    const auto name = [](const std::string& file) {
        const auto slash = file.rfind('/');
        return file.substr(slash == std::string::npos ? 0 : slash + 1);
    };
    const std::string why(problem);
    if (kept_as) {
        g_printerr(
            "KorvaLUN: %s in the data folder could not be used (%s); it is kept as %s "
            "and %s\n",
            name(path).c_str(), why.c_str(), name(*kept_as).c_str(),
            std::string(follows_kept).c_str());
    } else {
        g_printerr(
            "KorvaLUN: %s in the data folder could not be used (%s); it is left as it "
            "is, and %s\n",
            name(path).c_str(), why.c_str(), std::string(follows_left).c_str());
    }
}

std::optional<std::string> set_aside_damaged(const std::string& path) {
    for (int n = 0; n < 100; ++n) {
        std::string aside = path + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
        bool taken = false;
        if (move_unless_taken(path, aside, taken)) {
            return aside;
        }
        if (!taken) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

int take_state_write_error() {
    return unseen_write_error.exchange(0);
}

Result<void> write_state_file(const std::string& path, const std::string& text) {
    const std::string temp = path + ".new";
    const auto failed = [](int error, std::string message) -> Result<void> {
        unseen_write_error.store(error);
        return fail(std::move(message));
    };
    // A leftover of an interrupted write is ours and is replaced; anything else at that name
    // (a link, a folder) makes the write fail rather than be followed.
    struct stat st {};
    if (lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::unlink(temp.c_str());
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        return failed(error, "cannot create " + temp + ": " + errno_text(error));
    }
    const auto give_up = [&](const std::string& what, int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failed(error, "cannot " + what + " " + temp + ": " + errno_text(error));
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return give_up("write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        return give_up("flush to disk", errno);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failed(error, "cannot close " + temp + ": " + errno_text(error));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return failed(error, "cannot replace " + path + ": " + errno_text(error));
    }
    const int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

void save_state_file(std::string path, std::string text) {
    Writer& w = writer();
    {
        const std::scoped_lock lock(w.mutex);
        auto [it, fresh] = w.waiting.insert_or_assign(path, std::move(text));
        if (!fresh) {
            return;  // a job for this file is queued and will write the newest text
        }
        ++w.pending;
    }
    auto job = std::make_unique<Job>(Job{std::move(path), {}});
    if (g_thread_pool_push(w.pool, job.get(), nullptr) != FALSE) {
        (void)job.release();  // the worker owns it now
    } else {
        // The pool cannot take it: written here, on the caller's thread, rather than lost.
        run_job(w, *job);
    }
}

bool after_state_writes(const std::vector<std::string>& dropped, std::function<void()> job) {
    Writer& w = writer();
    {
        const std::scoped_lock lock(w.mutex);
        // Their jobs stay queued and find nothing to write.
        for (const std::string& path : dropped) {
            w.waiting.erase(path);
        }
        ++w.pending;
    }
    auto queued = std::make_unique<Job>(Job{{}, std::move(job)});
    if (g_thread_pool_push(w.pool, queued.get(), nullptr) != FALSE) {
        (void)queued.release();
        return true;
    }
    const std::scoped_lock lock(w.mutex);
    --w.pending;
    w.idle.notify_all();
    return false;
}

void finish_state_writes() {
    Writer* made = the_writer.load();
    if (made == nullptr) {
        return;  // nothing was ever written
    }
    Writer& w = *made;
    std::unique_lock lock(w.mutex);
    w.idle.wait_for(lock, std::chrono::seconds(2), [&] { return w.pending == 0; });
}

}  // namespace korvalun::shell
