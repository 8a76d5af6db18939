#pragma once

// What the program leaves on the computer, and who may read it. The people who use this
// program record their use of drugs: their session and their saved pages are for them alone.
#include <string>
#include <string_view>

#include <gio/gio.h>

namespace korvalun::shell {

// The engine's cookie file, in the web data folder.
inline constexpr std::string_view cookie_file_name = "cookies";
// Where the spell checker's word lists go, in the web data folder (see below).
inline constexpr std::string_view enchant_folder_name = "enchant";

// The web data folder, the application's cache folder and the cookie file, made private
// before the engine writes anything (see below).
void prepare_private_storage(const std::string& data_dir, std::string_view identifier);

// Creates the folder (and missing parents) readable by the user alone, or takes group and
// other access away from one that exists. Runs before the engine writes anything in it. A
// path that is not a folder is left as it is: the start-up checks report it.
void make_private_folder(const std::string& path);

// Takes group and other access away from a file that exists, or creates it empty and
// user-only. The engine rewrites the cookie file in place, so the mode it finds is the mode
// the session keeps.
void make_private_file(const std::string& path);

// Before the toolkit starts: caches that libraries would keep in the user's shared cache
// folder go to the application's own cache folder instead, unless the user chose otherwise.
void redirect_library_caches(std::string_view identifier);

// A launch context for programs the desktop starts for us: without the redirections above,
// which belong to this program alone. The caller owns it.
[[nodiscard]] GAppLaunchContext* launch_context_for_other_programs();

// After the toolkit has started: chosen and printed files stay out of "Recent files".
void keep_out_of_recent_files();

}  // namespace korvalun::shell
