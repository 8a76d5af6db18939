#include "shell/platform/privacy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include <array>

#include "shell/platform/dirs.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";
constexpr std::array<const char*, 3> redirect_variables = {
    "MESA_SHADER_CACHE_DIR", "GST_REGISTRY_1_0", "ENCHANT_CONFIG_DIR"};
// The variables this process set itself; written once, before any other thread exists.
std::array<bool, redirect_variables.size()> redirected{};

constexpr mode_t group_and_other = S_IRWXG | S_IRWXO;

void tighten(const std::string& path, const struct stat& st, mode_t wanted) {
    if (st.st_uid != geteuid() || (st.st_mode & group_and_other) == 0) {
        return;
    }
    if (chmod(path.c_str(), wanted) != 0) {
        log::warn(log_target, "could not make " + path + " private");
    }
}

}  // namespace

void make_private_folder(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            tighten(path, st, S_IRWXU);
        }
        return;
    }
    // Missing parents get the same mode: the base-directory rules ask for 0700 as well.
    if (g_mkdir_with_parents(path.c_str(), S_IRWXU) != 0) {
        log::warn(log_target, "could not create " + path);
    }
}

void make_private_file(const std::string& path) {
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return;  // a folder or a link in its place: the engine's own error handling applies
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & group_and_other) != 0) {
        if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
            log::warn(log_target, "could not make " + path + " private");
        }
    }
    close(fd);
}

void prepare_private_storage(const std::string& data_dir, std::string_view identifier) {
    make_private_folder(data_dir);
    if (auto cache = app_cache_dir(identifier)) {
        make_private_folder(*cache);
    }
    make_private_file(data_dir + "/" + std::string(cookie_file_name));
}

void redirect_library_caches(std::string_view identifier) {
    auto cache = app_cache_dir(identifier);
    auto data = app_data_dir(identifier);
    if (!cache || !data) {
        return;
    }
    // The graphics driver's shader cache (it adds a folder "mesa_shader_cache" of its own) and
    // GStreamer's plug-in registry would otherwise land in ~/.cache; the web processes that
    // use them inherit this environment. The spell checker's word lists (Enchant makes one
    // for each dictionary it opens) would otherwise go to ~/.config/enchant, shared with every
    // program: they belong with the rest of what the program keeps.
    const std::array<std::string, redirect_variables.size()> values = {
        *cache, *cache + "/gstreamer-1.0/registry.bin",
        *data + "/" + std::string(enchant_folder_name)};
    for (std::size_t i = 0; i < redirect_variables.size(); ++i) {
        if (g_getenv(redirect_variables[i]) == nullptr) {
            g_setenv(redirect_variables[i], values[i].c_str(), TRUE);
            redirected[i] = true;
        }
    }
}

GAppLaunchContext* launch_context_for_other_programs() {
    GAppLaunchContext* context = g_app_launch_context_new();
    for (std::size_t i = 0; i < redirect_variables.size(); ++i) {
        if (redirected[i]) {
            g_app_launch_context_unsetenv(context, redirect_variables[i]);
        }
    }
    return context;
}

void keep_out_of_recent_files() {
    // The file chooser and printing add every file they touch to the desktop's shared list
    // of recent files, which the recent-files manager writes out when it announces a change.
    // Its switch "gtk-recent-files-enabled" is no help: switched off, the manager writes an
    // empty list over the user's whole list at its next change. So the announcement of this
    // process's manager does nothing: additions stay in memory, and the user's list on disk
    // is neither extended nor rewritten. The class stays referenced for the process's life.
    auto* recent = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
    recent->changed = [](GtkRecentManager* /*manager*/) {};
}

}  // namespace korvalun::shell
