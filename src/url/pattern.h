#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "url/url.h"

// A matcher for WHATWG URL Pattern constructor strings, as the access list needs them:
// literal text (canonicalised the way the standard canonicalises each component), the "*"
// wildcard and named groups (":name"). Regular-expression groups, "{...}" groups and
// modifiers are refused when the pattern is built, so a pattern never silently means less
// than it says.
namespace korvalun::url {

class Pattern {
  public:
    enum class ComponentName {
        protocol,
        username,
        password,
        hostname,
        port,
        pathname,
        search,
        hash
    };
    static constexpr std::size_t component_count = 8;

    // One compiled piece of a component.
    struct Part {
        enum class Kind {
            fixed,     // the text itself
            segment,   // ":name": one or more characters, none of them the separator
            wildcard,  // "*": any text, empty or not
        };
        Kind kind = Kind::fixed;
        std::string text;  // the canonical text of a fixed part; the group's name otherwise
    };

    struct Component {
        std::vector<Part> parts;
        char separator = '\0';  // '\0' when any character may stand in a segment
        [[nodiscard]] bool matches(std::string_view value) const;
    };

    // Parses a constructor string such as "https://example.com/app*". A relative pattern
    // (no protocol) has no base to resolve against and is an error.
    [[nodiscard]] static Result<Pattern> parse(std::string_view constructor_string);

    [[nodiscard]] bool matches(const Url& url) const;
    // Parses the input first; an input that is not a URL matches nothing.
    [[nodiscard]] bool matches(std::string_view input) const;

    [[nodiscard]] const Component& component(ComponentName name) const {
        return m_components[static_cast<std::size_t>(name)];
    }
    [[nodiscard]] const std::string& source() const { return m_source; }

  private:
    std::string m_source;
    std::array<Component, component_count> m_components;
};

}  // namespace korvalun::url
