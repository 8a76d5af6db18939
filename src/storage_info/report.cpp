#include <string>
#include <utility>
#include <vector>

#include "storage_info/storage_info.h"
#include "storage_info/walk.h"

namespace korvalun::storage_info {

std::uint64_t Breakdown::sum() const {
    std::uint64_t total = 0;
    for (const std::uint64_t value : bytes) {
        total += value;
    }
    return total;
}

nlohmann::json Breakdown::to_json() const {
    nlohmann::json object = nlohmann::json::object();
    for (std::size_t i = 0; i < category_count; ++i) {
        object[std::string(category_key(static_cast<Category>(i)))] = bytes[i];
    }
    return object;
}

namespace detail {

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return parts;
}

}  // namespace detail

bool lies_inside(std::string_view inner, std::string_view outer) {
    // An absolute path never lies inside a relative one, nor the other way round.
    if (inner.starts_with('/') != outer.starts_with('/')) {
        return false;
    }
    const auto inner_parts = detail::components(inner);
    const auto outer_parts = detail::components(outer);
    return outer_parts.size() <= inner_parts.size() &&
           std::equal(outer_parts.begin(), outer_parts.end(), inner_parts.begin());
}

nlohmann::json report(const std::string& cache_dir, const std::string& data_dir) {
    Breakdown breakdown;
    inventory(data_dir, breakdown);

    std::uint64_t cache_bytes = 0;
    if (lies_inside(cache_dir, data_dir)) {
        // The data walk has already classified the cache's files.
        cache_bytes = directory_bytes(cache_dir);
    } else {
        // One walk of the cache gives both its total and its share of the breakdown. If the
        // data directory lies inside it, that subtree is already in the breakdown and counts
        // here in the total only, so no file is counted twice.
        std::vector<std::string> unclassified;
        if (lies_inside(data_dir, cache_dir)) {
            const auto data_parts = detail::components(data_dir);
            const auto cache_parts = detail::components(cache_dir);
            unclassified.assign(
                data_parts.begin() + static_cast<std::ptrdiff_t>(cache_parts.size()),
                data_parts.end());
        }
        cache_bytes = detail::walk(cache_dir, &breakdown, unclassified);
    }

    return nlohmann::json{
        {"appCacheBytes", cache_bytes},
        {"appDataBytes", breakdown.sum()},
        {"measurementScope", "app-managed-directories"},
        {"platform", "linux"},
        {"storageBreakdown", breakdown.to_json()},
    };
}

}  // namespace korvalun::storage_info
