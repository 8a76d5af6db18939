#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

// Pieces of the URL pattern matcher shared by its source files; not part of the module's
// interface.
namespace korvalun::url::pattern_detail {

// The URL Pattern Standard's tokenizer, over the input's code points; token values are UTF-8.
enum class TokenType {
    open,            // "{"
    close,           // "}"
    regexp,          // "(...)"
    name,            // ":name"
    character,       // any other code point
    escaped_char,    // "\x"
    other_modifier,  // "?" or "+"
    asterisk,        // "*"
    end,
    invalid_char,
};

struct Token {
    TokenType type = TokenType::end;
    std::size_t index = 0;  // the code point where the token starts in the input
    std::string value;
};

// Strict tokenizing fails on the first malformed piece; lenient tokenizing turns it into an
// invalid_char token and goes on (the constructor string parser needs the latter).
enum class TokenizePolicy { strict, lenient };

[[nodiscard]] Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

// The encoding callbacks that canonicalise the fixed text of each component.
[[nodiscard]] Result<std::string> canonical_protocol(std::string_view value);
[[nodiscard]] Result<std::string> canonical_username(std::string_view value);
[[nodiscard]] Result<std::string> canonical_password(std::string_view value);
// Whether the pattern's protocol can be a special scheme: hosts, paths and queries of
// special URLs are canonicalised differently.
enum class SchemeKind { special, other };
[[nodiscard]] Result<std::string> canonical_hostname(std::string_view value, SchemeKind kind);
[[nodiscard]] Result<std::string> canonical_ipv6_hostname(std::string_view value);
[[nodiscard]] Result<std::string> canonical_port(std::string_view value);
[[nodiscard]] Result<std::string> canonical_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonical_opaque_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonical_search(std::string_view value, SchemeKind kind);
[[nodiscard]] Result<std::string> canonical_hash(std::string_view value);

}  // namespace korvalun::url::pattern_detail
