#include "shell/platform/state_file.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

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

StateFile damaged(const std::string& path, std::string problem) {
    log::warn(log_target, "A state file could not be used (" + problem +
                              "); it is kept aside and the defaults apply");
    set_aside_damaged(path);
    return {StateFile::Status::damaged, {}, std::move(problem)};
}

// The queue of writes: one worker, so that writes to a file land in the order they were made.
struct Writer {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t pending = 0;
    GThreadPool* pool = nullptr;
};

struct Job {
    std::string path;
    std::string text;
};

std::once_flag writer_made;
std::atomic<Writer*> the_writer{nullptr};  // made with the first write, kept for the process

Writer& writer() {
    std::call_once(writer_made, [] {
        auto* made = new Writer();
        made->pool = g_thread_pool_new(
            [](gpointer data, gpointer user) {
                auto* job = static_cast<Job*>(data);
                auto* self = static_cast<Writer*>(user);
                if (auto written = write_state_file(job->path, job->text); !written) {
                    log::warn(log_target, "could not keep state: " + written.error().message);
                }
                delete job;
                const std::scoped_lock lock(self->mutex);
                --self->pending;
                self->idle.notify_all();
            },
            made, 1, TRUE, nullptr);
        the_writer = made;
    });
    return *the_writer.load();
}

}  // namespace

StateFile read_state_file(const std::string& path, std::size_t cap) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            return {};
        }
        return damaged(path, "cannot be opened as a file: " + errno_text(error));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return damaged(path, "not a regular file");
    }
    if (static_cast<std::size_t>(st.st_size) > cap) {
        ::close(fd);
        return damaged(path, "larger than " + std::to_string(cap) + " bytes");
    }
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (true) {
        if (got == text.size()) {
            // A file that grew since fstat is read no further than the cap.
            if (text.size() >= cap) {
                break;
            }
            text.resize(std::min(cap, text.size() + 4096));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return damaged(path, "cannot be read: " + errno_text(error));
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    return {StateFile::Status::read, std::move(text), {}};
}

bool set_aside_damaged(const std::string& path) {
    for (int n = 0; n < 100; ++n) {
        const std::string aside = path + ".damaged" + (n == 0 ? "" : "." + std::to_string(n));
        // renameat2 with RENAME_NOREPLACE would say the same in one call; a link() test is not
        // possible for folders, so the name is checked and then taken.
        struct stat st {};
        if (lstat(aside.c_str(), &st) == 0) {
            continue;
        }
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            return true;
        }
        return false;
    }
    return false;
}

Result<void> write_state_file(const std::string& path, const std::string& text) {
    const std::string temp = path + ".new";
    // A leftover of an interrupted write is ours and is replaced; anything else at that name
    // (a link, a folder) makes the write fail rather than be followed.
    struct stat st {};
    if (lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        ::unlink(temp.c_str());
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail("cannot create " + temp + ": " + errno_text(errno));
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write " + temp + ": " + errno_text(error));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot write " + temp + " to disk: " + errno_text(error));
    }
    ::close(fd);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail("cannot replace " + path + ": " + errno_text(error));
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
        ++w.pending;
    }
    auto* job = new Job{std::move(path), std::move(text)};
    if (g_thread_pool_push(w.pool, job, nullptr) == FALSE) {
        // The pool cannot take it: written here, on the caller's thread, rather than lost.
        if (auto written = write_state_file(job->path, job->text); !written) {
            log::warn(log_target, "could not keep state: " + written.error().message);
        }
        delete job;
        const std::scoped_lock lock(w.mutex);
        --w.pending;
    }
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
