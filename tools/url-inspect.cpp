// url-inspect: reads JSON lines {"input": "...", "base": "..." | null} on standard input and
// writes, per line, what `new URL(input, base)` exposes, or {"failure": true}.
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "url/text.h"
#include "url/url.h"

namespace {

using nlohmann::json;
namespace url = korvalun::url;

// Returns the value of the four hex digits starting at `at`, so "00e9" gives 233, or -1 when fewer
// than four characters remain or one is not a hex digit. As -1 lies outside both surrogate ranges,
// repair_line copies such a broken escape through and leaves it to the JSON parser.
int hex4(const std::string& text, std::size_t at) {
    if (at + 4 > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char ch = text[i];
        int digit = 0;
        if (ch >= '0' && ch <= '9') {
            digit = ch - '0';
        } else if (ch >= 'a' && ch <= 'f') {
            digit = ch - 'a' + 10;
        } else if (ch >= 'A' && ch <= 'F') {
            digit = ch - 'A' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

// A JavaScript string may hold lone surrogates, which JSON writers emit as "\ud800" escapes
// and which the URL constructor turns into U+FFFD. The JSON reader rejects them, so they are
// replaced by "\ufffd" first; raw invalid UTF-8 gets the same treatment.
std::string repair_line(const std::string& raw) {
    const std::string line = url::scrub_utf8(raw);
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\\' || i + 1 >= line.size()) {
            out.push_back(line[i]);
            continue;
        }
        if (line[i + 1] != 'u') {
            out.append(line, i, 2);
            ++i;
            continue;
        }
        const int unit = hex4(line, i + 2);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // An escape takes six characters, so a low half must start at i + 6 and have its
            // digits at i + 8.
            const bool paired = i + 7 < line.size() && line[i + 6] == '\\' && line[i + 7] == 'u';
            const int next = paired ? hex4(line, i + 8) : -1;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Both halves are kept, twelve characters in all; the loop's own ++i makes up the
                // twelfth step.
                out.append(line, i, 12);
                i += 11;
            } else {
                out += "\\ufffd";
                i += 5;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += "\\ufffd";
            i += 5;
        } else {
            out.append(line, i, 2);
            ++i;
        }
    }
    return out;
}

json describe(const url::Url& parsed) {
    return json{
        {"href", parsed.href()},         {"origin", url::origin_of(parsed).serialize()},
        {"protocol", parsed.protocol()}, {"username", parsed.username()},
        {"password", parsed.password()}, {"host", parsed.host()},
        {"hostname", parsed.hostname()}, {"port", parsed.port()},
        {"pathname", parsed.pathname()}, {"search", parsed.search()},
        {"hash", parsed.hash()},
    };
}

json inspect(const std::string& line) {
    // With exceptions turned off, a malformed line yields a discarded value, and the run goes on
    // to the next line.
    const json request = json::parse(repair_line(line), nullptr, false);
    if (request.is_discarded()) {
        return json{{"error", "line is not valid JSON"}};
    }
    if (!request.is_object()) {
        return json{{"error", "line is not a JSON object"}};
    }
    const auto input = request.find("input");
    if (input == request.end() || !input->is_string()) {
        return json{{"error", "\"input\" must be a string"}};
    }
    std::optional<url::Url> base;
    if (const auto base_field = request.find("base");
        base_field != request.end() && !base_field->is_null()) {
        if (!base_field->is_string()) {
            return json{{"error", "\"base\" must be a string or null"}};
        }
        // The base is parsed before the input, so a bad base is a failure even when the input is
        // an absolute URL.
        auto parsed_base = url::Url::parse(base_field->get<std::string>());
        if (!parsed_base) {
            return json{{"failure", true}};
        }
        base = std::move(*parsed_base);
    }
    auto parsed = url::Url::parse(input->get<std::string>(), base ? &*base : nullptr);
    if (!parsed) {
        return json{{"failure", true}};
    }
    return describe(*parsed);
}

}  // namespace

int main() {
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Every input line gets one output line, an empty one included, which is answered with an
        // error. The indent of -1 keeps the JSON on a single line, and the replace handler stops
        // dump from throwing on invalid UTF-8.
        std::cout << inspect(line).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    std::cout.flush();
    return 0;
}
