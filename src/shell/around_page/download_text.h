#pragma once

// What the download bar says and the small helpers its texts are made with, shared by the
// files of Downloads.
#include <glib.h>

#include <cstdint>
#include <string>

namespace korvalun::shell {

// What the bar says, in one place. The bar names the file; standard error, which may end up
// in a journal or a bug report, only ever gets the line without names (the log lines).
struct DownloadTexts {
    const char* downloading = "Downloading “%s”…";
    const char* downloading_share = "Downloading “%s”… %d %%";
    const char* downloading_bytes = "Downloading “%s”… %s";
    const char* saved = "Saved “%s” in %s";
    const char* not_saved = "The download of “%s” could not be saved: %s. Nothing was saved.";
    const char* failed = "The download of “%s” failed: %s. Nothing was saved.";
    const char* cancelled = "The download of “%s” was cancelled. Nothing was saved.";
    const char* disk_full =
        "the disk is nearly full (less than %s would be left): free some space and download "
        "it again";
    const char* wants_one = "%s wants to download a file";
    const char* wants_several = "%s wants to download several files";
    const char* too_many = "%s wants to download too many files: the rest were not saved";
    const char* closing = "KorvaLUN is closing";
    const char* could_not = "Could not %s “%s”: ";
    const char* log_saving = "a download is saving";
    const char* log_saved = "a download was saved";
    const char* log_failed = "a download failed; nothing was saved";
    const char* log_disk_full = "a download was stopped: the disk is nearly full";
    const char* log_held = "a download waits until the user allows it";
    const char* log_refused = "a download was refused";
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

// The pattern with one or two %s filled in.
inline std::string format(const char* pattern, const std::string& a, const std::string& b = {}) {
    g_autofree char* text = g_strdup_printf(pattern, a.c_str(), b.c_str());
    return text;
}

inline std::string size_text(std::uint64_t bytes) {
    g_autofree char* text = g_format_size(bytes);
    return text;
}

}  // namespace download_text
}  // namespace korvalun::shell
