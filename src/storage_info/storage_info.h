#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/shell.h"
#include "url/url.h"

// The storage report: how many bytes the application's data and cache directories hold, sorted
// by the kind of web data each file belongs to, and the one native command that hands it to
// the page.
namespace korvalun::storage_info {

// The kinds of data a file can be counted as; the values index the breakdown.
enum class Category : std::uint8_t {
    cache_storage,
    indexed_db,
    local_storage,
    http_cache,
    other_web_data,
    other_app,
};
inline constexpr std::size_t category_count = 6;

// The report's member name for a category.
[[nodiscard]] std::string_view category_key(Category category);

// Bytes per category. Value-initialised, every category starts at 0.
struct Breakdown {
    std::array<std::uint64_t, category_count> bytes{};

    std::uint64_t& operator[](Category c) { return bytes[static_cast<std::size_t>(c)]; }
    std::uint64_t operator[](Category c) const { return bytes[static_cast<std::size_t>(c)]; }
    [[nodiscard]] std::uint64_t sum() const;
    [[nodiscard]] nlohmann::json to_json() const;
};

// The text a path is classified by: its bytes read as UTF-8 (each invalid sequence becomes
// U+FFFD), backslashes turned into slashes, then lower-cased with the full Unicode mapping.
[[nodiscard]] std::string path_text(std::string_view path_bytes);

// The category of a regular file by its path text (as path_text makes it).
[[nodiscard]] Category classify(std::string_view text);

// Total apparent length of the regular files under a directory. Symbolic links are never
// followed; whatever cannot be read counts 0.
[[nodiscard]] std::uint64_t directory_bytes(const std::string& path);

// Adds the length of every regular file under a directory to its category in the breakdown.
void inventory(const std::string& path, Breakdown& breakdown);

// Whether `inner` names `outer` or a directory below it, comparing whole path components:
// doubled or trailing separators and "." components make no difference.
[[nodiscard]] bool lies_inside(std::string_view inner, std::string_view outer);

// The report of the two app-managed directories. Every file is counted once in the
// breakdown, whichever of the two directories holds the other.
[[nodiscard]] nlohmann::json report(const std::string& cache_dir, const std::string& data_dir);

// Whether a page may ask for the report: "https", the hosted host, and the path "/korvalun"
// or one below "/korvalun/".
[[nodiscard]] bool origin_allowed(const url::Url& page, const url::Url& hosted);

// The program's one command, compared byte for byte.
inline constexpr std::string_view command_name = "storage_info";

// The command's row for the shell's command table: the shell hands it only calls named
// exactly "storage_info" that the access list let through; it answers them later, from the
// blocking pool.
[[nodiscard]] shell::CommandRow command();

// The data and cache folders' totals as report() counts them, for the shell's About dialog:
// measured on the blocking pool, handed to done on the interface thread.
void measure(const shell::Config& config, shell::StorageFiguresDone done);

}  // namespace korvalun::storage_info
