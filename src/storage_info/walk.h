#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage_info/storage_info.h"

// The walk behind directory_bytes and inventory, shared so that one pass over a tree can give
// both its total and its share of the breakdown.
namespace korvalun::storage_info::detail {

// The index of the first sought string that the text contains, in the order the tests are
// made; no_match when none is.
inline constexpr std::size_t no_match = 8;
[[nodiscard]] std::size_t first_match(std::string_view text);
[[nodiscard]] Category category_of(std::size_t match);
// The longest sought string, minus one: a match that reaches past a given offset starts at
// most this many characters before it.
inline constexpr std::size_t match_reach = 14;

// Walks the tree under root and returns the total length of its regular files. With a
// breakdown, also classifies every file into it, except the files of the subtree named by
// `unclassified` (path components below root; empty for none), which count in the total only.
[[nodiscard]] std::uint64_t walk(const std::string& root, Breakdown* breakdown,
                                 std::span<const std::string> unclassified = {});

// The path components of `path`, without empty and "." components.
[[nodiscard]] std::vector<std::string_view> components(std::string_view path);

#ifdef KORVALUN_STORAGE_COUNT_METADATA_READS
// Metadata reads (fstatat calls) made by walks, for the benchmark's per-file figure.
[[nodiscard]] std::uint64_t metadata_reads();
#endif

}  // namespace korvalun::storage_info::detail
