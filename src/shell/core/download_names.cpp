#include "shell/core/download_names.h"

#include <algorithm>

namespace korvalun::shell {
namespace {

constexpr std::size_t longest_name = 255;  // bytes, what the usual Linux file systems allow

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The position of the extension's dot, or npos when the name has none worth keeping.
std::size_t extension_dot(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// Cuts text to at most limit bytes without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

// Keeps the whole within the limit by shortening the stem, never the extension (unless the
// extension alone is absurdly long).
std::string fit(std::string_view stem, std::string_view ext, std::size_t limit) {
    if (ext.size() > limit / 2) {
        ext = {};
    }
    std::string out(cut_utf8(stem, limit - ext.size()));
    out += ext;
    return out;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    const auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        suggested.remove_prefix(slash + 1);
    }
    std::string name;
    name.reserve(suggested.size());
    for (const char c : suggested) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            continue;
        }
        name += c;
    }
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '.' || is_blank(name[start]))) {
        ++start;
    }
    std::size_t end = name.size();
    while (end > start && (is_blank(name[end - 1]) || name[end - 1] == '.')) {
        --end;
    }
    name = name.substr(start, end - start);
    if (name.empty()) {
        return "download";
    }
    const auto dot = extension_dot(name);
    if (dot == std::string::npos) {
        return fit(name, {}, longest_name);
    }
    return fit(std::string_view(name).substr(0, dot), std::string_view(name).substr(dot),
               longest_name);
}

std::string numbered_file_name(std::string_view name, int n) {
    if (n <= 0) {
        return std::string(name);
    }
    const std::string suffix = " (" + std::to_string(n) + ")";
    const auto dot = extension_dot(name);
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
    std::string out =
        fit(stem, {}, longest_name - suffix.size() - std::min(ext.size(), longest_name / 2));
    out += suffix;
    out += ext.size() > longest_name / 2 ? std::string_view{} : ext;
    return out;
}

}  // namespace korvalun::shell
