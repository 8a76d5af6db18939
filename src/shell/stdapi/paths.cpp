/*
 * Answers the path commands a page calls: each handler reads its JSON arguments, then passes them
 * to the text functions of path_ops or asks the platform for a directory. Bad arguments and
 * missing directories come back as error answers. The handlers keep no state between calls, so
 * their order does not matter. The table at the end binds command names to handlers, and
 * standard_commands copies its rows into the full list.
 */
#include <array>
#include <vector>

#include "shell/platform/dirs.h"
#include "shell/stdapi/handler.h"
#include "shell/stdapi/path_ops.h"

namespace korvalun::shell::stdapi {

namespace {

// The base is checked first because join skips empty parts: with an empty base the identifier
// alone would come back as a relative path. A base of "/home/u/.config" and the identifier "demo"
// give "/home/u/.config/demo".
Result<std::string> in_app_dir(const char* base, std::string_view id) {
    if (base == nullptr || *base == '\0')
        return error("directory not available");
    return path_ops::join(std::array<std::string, 2>{base, std::string(id)});
}

// GLib gives null for a special directory that is not set up, and it keeps ownership of the text
// it returns, hence the copy.
Result<std::string> special_dir(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    if (dir == nullptr)
        return error("directory not available");
    return std::string(dir);
}

Result<std::string> plain_dir(const char* dir) {
    if (dir == nullptr || *dir == '\0')
        return error("directory not available");
    return std::string(dir);
}

// The user's standard directories and the application's own ones (the user's directory of
// that kind joined with the identifier, where the application keeps its web data).
Answer directory(Env& env, const nlohmann::json& args) {
    auto kind = TRY(string_arg(args, "kind"));
    const std::string& id = env.context.config.identifier;
    Result<std::string> dir;
    if (kind == "data") {
        dir = plain_dir(g_get_user_data_dir());
    } else if (kind == "cache") {
        dir = plain_dir(g_get_user_cache_dir());
    } else if (kind == "config") {
        dir = plain_dir(g_get_user_config_dir());
    } else if (kind == "home") {
        dir = plain_dir(g_get_home_dir());
    } else if (kind == "download") {
        dir = special_dir(G_USER_DIRECTORY_DOWNLOAD);
    } else if (kind == "documents") {
        dir = special_dir(G_USER_DIRECTORY_DOCUMENTS);
    } else if (kind == "pictures") {
        dir = special_dir(G_USER_DIRECTORY_PICTURES);
    } else if (kind == "app_data") {
        auto d = app_data_dir(id);
        // This error leaves at once with its own message, so it does not get the kind prefix added
        // at the end.
        if (!d)
            return error(d.error().message);
        dir = *d;
    } else if (kind == "app_cache") {
        auto d = app_cache_dir(id);
        if (!d)
            return error(d.error().message);
        dir = *d;
    } else if (kind == "app_config") {
        dir = in_app_dir(g_get_user_config_dir(), id);
    } else {
        return error(
            "argument \"kind\" must be one of data, cache, config, home, download, documents, "
            "pictures, app_data, app_cache, app_config");
    }
    // The helpers do not know which kind was asked for, so it is put in front here: "download
    // directory not available".
    if (!dir)
        return error(kind + " " + dir.error().message);
    return *dir;
}

constexpr std::size_t max_parts = 1024;

// The size is checked before any element is copied: 1024 parts pass, 1025 are refused. An empty
// array is accepted; join then answers "." and resolve an error.
Result<std::vector<std::string>> parts_arg(const nlohmann::json& args) {
    const auto* v = TRY(member(args, "paths"));
    const nlohmann::json& a = *v;
    if (!a.is_array() || a.size() > max_parts) {
        return error("argument \"paths\" must be an array of at most " + std::to_string(max_parts) +
                     " strings");
    }
    std::vector<std::string> parts;
    for (const nlohmann::json& p : a) {
        if (!p.is_string())
            return error("argument \"paths\" must contain strings only");
        parts.push_back(TRY(text_of(p, "paths")));
    }
    return parts;
}

Answer join(Env& /*env*/, const nlohmann::json& args) {
    auto parts = TRY(parts_arg(args));
    return path_ops::join(parts);
}

Answer resolve(Env& /*env*/, const nlohmann::json& args) {
    auto parts = TRY(parts_arg(args));
    // The parts "/a", "/b" and "c" give "/b/c", as joining from the right stops at "/b".
    auto resolved = path_ops::resolve(parts);
    // A page has no working directory to resolve against.
    if (!resolved)
        return error("no absolute path to resolve against");
    return *resolved;
}

// The operation is a template argument, so each instance is a plain function that sync can wrap.
// It fits only operations taking one path and returning text, so basename and is_absolute have
// their own handlers.
template <std::string (*op)(std::string_view)>
Answer on_path(Env& /*env*/, const nlohmann::json& args) {
    auto path = TRY(string_arg(args, "path"));
    return op(path);
}

Answer basename(Env& /*env*/, const nlohmann::json& args) {
    auto path = TRY(string_arg(args, "path"));
    auto suffix = TRY(optional_string_arg(args, "suffix"));
    return path_ops::basename(path, suffix.value_or(""));
}

Answer is_absolute(Env& /*env*/, const nlohmann::json& args) {
    auto path = TRY(string_arg(args, "path"));
    return path_ops::is_absolute(path);
}

constexpr auto rows = std::to_array<CommandRow>({
    {"path.directory", CommandSet::paths, true, sync<directory>},
    {"path.resolve", CommandSet::paths, true, sync<resolve>},
    {"path.join", CommandSet::paths, true, sync<join>},
    {"path.normalize", CommandSet::paths, true, sync<on_path<path_ops::normalize>>},
    {"path.dirname", CommandSet::paths, true, sync<on_path<path_ops::dirname>>},
    {"path.extname", CommandSet::paths, true, sync<on_path<path_ops::extname>>},
    {"path.basename", CommandSet::paths, true, sync<basename>},
    {"path.is_absolute", CommandSet::paths, true, sync<is_absolute>},
});

}  // namespace

// The span points into a constant table with static lifetime, so it stays valid after the call.
std::span<const CommandRow> path_commands() {
    return rows;
}

}  // namespace korvalun::shell::stdapi
