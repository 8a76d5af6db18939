// Reads JSON lines {"pattern": "...", "input": "..."} and writes one answer line for each:
// {"match": true|false}, or {"error": "..."} when the line or its pattern is malformed. An
// input that is not a URL simply does not match.
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "url/pattern.h"

namespace {

nlohmann::json answer(const std::string& line) {
    const auto request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
        return {{"error", "not a JSON object"}};
    }
    const auto pattern_text = request.find("pattern");
    const auto input = request.find("input");
    if (pattern_text == request.end() || !pattern_text->is_string() || input == request.end() ||
        !input->is_string()) {
        return {{"error", R"("pattern" and "input" must be strings)"}};
    }
    const auto pattern = korvalun::url::Pattern::parse(pattern_text->get<std::string>());
    if (!pattern) {
        return {{"error", pattern.error().message}};
    }
    return {{"match", pattern->matches(input->get<std::string>())}};
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        // Replacement characters keep a line with broken UTF-8 from ending the run.
        std::cout << answer(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n'
                  << std::flush;
    }
    return 0;
}
