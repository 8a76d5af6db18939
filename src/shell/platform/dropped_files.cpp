#include "shell/platform/dropped_files.h"

#include <gio/gio.h>

#include "shell/platform/regular_file.h"

namespace korvalun::shell {
namespace {

enum class Read { ok, skipped, too_large };

// The file's bytes, at most room of them; only a regular file is read (see read_regular_file):
// a link may lead to a device or anywhere else the user did not drop.
Read read_one(const std::string& path, std::uint64_t room, DroppedFile& out) {
    RegularFile file = read_regular_file(path, room);
    if (file.status == RegularFile::Status::too_large) {
        return Read::too_large;
    }
    if (file.status != RegularFile::Status::read) {
        return Read::skipped;
    }
    out.bytes = std::move(file.bytes);
    const struct stat& facts = file.facts;
    out.modified_ms =
        static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1000 + facts.st_mtim.tv_nsec / 1000000;
    g_autofree char* name = g_filename_display_basename(path.c_str());
    out.name = name;
    g_autofree char* guessed = g_content_type_guess(
        name, reinterpret_cast<const guchar*>(out.bytes.data()), out.bytes.size(), nullptr);
    g_autofree char* mime = guessed != nullptr ? g_content_type_get_mime_type(guessed) : nullptr;
    // As browsers do: a type the system knows nothing better of is left empty.
    if (mime != nullptr && g_strcmp0(mime, "application/octet-stream") != 0) {
        out.type = mime;
    }
    return Read::ok;
}

}  // namespace

DroppedFiles read_dropped_files(const std::vector<std::string>& paths, std::uint64_t limit) {
    DroppedFiles result;
    std::uint64_t used = 0;
    for (const std::string& path : paths) {
        DroppedFile file;
        switch (read_one(path, limit - used, file)) {
            case Read::ok:
                used += file.bytes.size();
                result.files.push_back(std::move(file));
                break;
            case Read::skipped:
                ++result.skipped;
                break;
            case Read::too_large:
                result = {};
                result.too_large = true;
                return result;
        }
    }
    return result;
}

}  // namespace korvalun::shell
