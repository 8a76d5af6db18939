#pragma once

// What the download bar says and the small helpers its texts are made with, shared by the
// files of Downloads.
#include <glib.h>

#include <cstdint>
#include <string>

#include "support/i18n.h"

namespace korvalun::shell {

// What the bar says, in one place, wrapped for translation where it is shown. The bar names
// the file; standard error, which may end up in a journal or a bug report, only ever gets the
// line without names (the log lines), and in English.
struct DownloadTexts {
    const char* downloading = N_("Downloading “%s”…");
    // TRANSLATORS: the first %s is the file's name, the second the folder it was saved in.
    const char* saved = N_("Saved “%s” in %s");
    // TRANSLATORS: the second %s says why, in a few words.
    const char* not_saved = N_("The download of “%s” could not be saved: %s. Nothing was saved.");
    // TRANSLATORS: the second %s says why, in a few words.
    const char* failed = N_("The download of “%s” failed: %s. Nothing was saved.");
    const char* cancelled = N_("The download of “%s” was cancelled. Nothing was saved.");
    // TRANSLATORS: the reason in a download's failure; %s is an amount, as in "100 MB".
    const char* disk_full =
        N_("the disk is nearly full (less than %s would be left): free some space and download "
           "it again");
    // TRANSLATORS: stands for the name of a file the server did not name.
    const char* the_file = N_("the file");
    // TRANSLATORS: the reason in a download's failure when the engine gives none.
    const char* broke_off = N_("it broke off");
    // TRANSLATORS: %s is the name of the site, as in "example.org".
    const char* wants_one = N_("%s wants to download a file");
    const char* wants_several = N_("%s wants to download several files");
    const char* too_many = N_("%s wants to download too many files: the rest were not saved");
    // TRANSLATORS: the reason the desktop could not be asked to open a file.
    const char* closing = N_("KorvaLUN is closing");
    // TRANSLATORS: the first %s is the file's name, the second says why.
    const char* could_not_open = N_("Could not open “%s”: %s");
    // TRANSLATORS: the first %s is the file's name, the second says why.
    const char* could_not_reveal = N_("Could not show the folder of “%s”: %s");
    const char* log_saving = "a download is saving";
    const char* log_saved = "a download was saved";
    const char* log_failed = "a download failed; nothing was saved";
    const char* log_disk_full = "a download was stopped: the disk is nearly full";
    const char* log_held = "a download waits until the user allows it";
    const char* log_refused = "a download was refused";
    const char* log_leftovers_removed = "removed what interrupted downloads had left";
    const char* log_leftovers_kept =
        "left a hidden download folder as it is: it holds what a download does not write";
};
inline constexpr DownloadTexts download_texts;

namespace download_text {

inline std::string base_name(const std::string& path) {
    g_autofree char* name = g_path_get_basename(path.c_str());
    return name;
}

inline std::string dir_name(const std::string& path) {
    g_autofree char* dir = g_path_get_dirname(path.c_str());
    return dir;
}

inline std::string file_uri(const std::string& path) {
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    return uri != nullptr ? uri : "";
}

// The translated pattern with its %s filled in. Never printf: a name comes from the page, and
// a translation's placeholders must not be able to read what is not there.
inline std::string format(const char* pattern, const std::string& a, const std::string& b = {}) {
    return i18n::fill(_(pattern), {a, b});
}

inline std::string size_text(std::uint64_t bytes) {
    g_autofree char* text = g_format_size(bytes);
    return text;
}

}  // namespace download_text
}  // namespace korvalun::shell
