#include <unicode/uchar.h>

#include "url/pattern_internal.h"
#include "url/text.h"

// The URL Pattern Standard's "tokenize" algorithm (URL Pattern Standard #tokenize),
// over code points.
namespace korvalun::url::pattern_detail {

namespace {

// "Is a valid name code point" (URL Pattern Standard #is-a-valid-name-code-point):
// ECMAScript's IdentifierStart for the first code point of a name ("$", "_" or ID_Start),
// IdentifierPart after it ("$", ZWNJ, ZWJ or ID_Continue, which has "_").
bool is_valid_name_code_point(char32_t cp, bool first) {
    if (cp == '$' || cp == '_') {
        return true;
    }
    if (first) {
        return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ID_START) != 0;
    }
    return cp == 0x200C || cp == 0x200D ||
           u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ID_CONTINUE) != 0;
}

class Tokenizer {
  public:
    Tokenizer(std::u32string_view input, TokenizePolicy policy)
        : m_input(input), m_policy(policy) {}

    Result<std::vector<Token>> run();

  private:
    // "Add a token" (URL Pattern Standard #add-a-token): the token starts at the
    // tokenizer's index, which then moves on to next_pos.
    void add(TokenType type, std::size_t next_pos, std::size_t value_pos, std::size_t length) {
        m_tokens.push_back(Token{type, m_index, encode_utf8(m_input.substr(value_pos, length))});
        m_index = next_pos;
    }
    // "Add a token with default length"; with next_pos the next index and value_pos the
    // index, it is "add a token with default position and length".
    void add_default_length(TokenType type, std::size_t next_pos, std::size_t value_pos) {
        add(type, next_pos, value_pos, next_pos - value_pos);
    }
    // "Process a tokenizing error"
    // (URL Pattern Standard #process-a-tokenizing-error): step 1's TypeError is a
    // false return here, which stops tokenizing; lenient tokenizing (step 3) records an
    // invalid-char token instead.
    bool error(std::size_t next_pos, std::size_t value_pos) {
        if (m_policy == TokenizePolicy::strict) {
            return false;
        }
        add_default_length(TokenType::invalid_char, next_pos, value_pos);
        return true;
    }
    [[nodiscard]] Result<std::vector<Token>> fail_at(std::size_t pos) const {
        return fail("invalid URL pattern \"" + encode_utf8(m_input) + "\" at code point " +
                    std::to_string(pos));
    }
    bool regexp(std::size_t next);

    std::u32string_view m_input;
    TokenizePolicy m_policy;
    std::size_t m_index = 0;
    std::vector<Token> m_tokens;
};

// Tokenize step 4.8: a "(...)" group, balanced, ASCII only, nested groups non-capturing.
// Returns false on a strict-mode error. Every error is processed with the regexp start as
// the next index, so lenient tokenizing goes on just after the "(".
bool Tokenizer::regexp(std::size_t next) {
    // Steps 4.8.1 to 4.8.4.
    const std::size_t start = next;
    std::size_t pos = next;
    int depth = 1;
    // Step 4.8.5.
    while (pos < m_input.size()) {
        const std::size_t after = pos + 1;
        const char32_t cp = m_input[pos];
        // Steps 4.8.5.2 and 4.8.5.3: ASCII only, and no "(?...)" for the group itself.
        if (cp > 0x7F || (pos == start && cp == '?')) {
            return error(start, m_index);
        }
        // Step 4.8.5.4: an escape takes the next code point with it, which must be ASCII.
        if (cp == '\\') {
            if (after == m_input.size()) {
                return error(start, m_index);
            }
            if (m_input[after] > 0x7F) {
                return error(start, m_index);
            }
            pos = after + 1;
            continue;
        }
        if (cp == ')') {
            // Step 4.8.5.5.
            if (--depth == 0) {
                pos = after;
                break;
            }
        } else if (cp == '(') {
            // Step 4.8.5.6: a nested group must be "(?...)", non-capturing, so that the
            // pattern's own groups are the only capturing ones.
            ++depth;
            if (after == m_input.size()) {
                return error(start, m_index);
            }
            if (m_input[after] != '?') {
                return error(start, m_index);
            }
        }
        // Step 4.8.5.7.
        pos = after;
    }
    // Steps 4.8.7 to 4.8.9: unbalanced, or "()".
    if (depth != 0 || pos - start - 1 == 0) {
        return error(start, m_index);
    }
    // Step 4.8.10: the value is the text between the parentheses.
    add(TokenType::regexp, pos, start, pos - start - 1);
    return true;
}

// "Tokenize" from its step 4; the constructor set up steps 1 to 3.
Result<std::vector<Token>> Tokenizer::run() {
    // Step 4.
    while (m_index < m_input.size()) {
        const std::size_t here = m_index;
        const std::size_t next = m_index + 1;
        const char32_t cp = m_input[here];
        bool ok = true;
        switch (cp) {
            case '*':
                // Step 4.2.
                add_default_length(TokenType::asterisk, next, here);
                break;
            case '+':
            case '?':
                // Step 4.3.
                add_default_length(TokenType::other_modifier, next, here);
                break;
            case '{':
                // Step 4.5.
                add_default_length(TokenType::open, next, here);
                break;
            case '}':
                // Step 4.6.
                add_default_length(TokenType::close, next, here);
                break;
            case '\\': {
                // Step 4.4: the escaped code point is the token's value. Step 4.4.1: a "\"
                // at the end escapes nothing.
                if (next == m_input.size()) {
                    ok = error(next, here);
                    break;
                }
                add_default_length(TokenType::escaped_char, next + 1, next);
                break;
            }
            case ':': {
                // Step 4.7: the longest run of name code points after the ":".
                const std::size_t name_start = next;
                std::size_t name_end = next;
                while (name_end < m_input.size()) {
                    if (!is_valid_name_code_point(m_input[name_end], name_end == name_start)) {
                        break;
                    }
                    ++name_end;
                }
                // Step 4.7.4: ":" with no name.
                if (name_end == name_start) {
                    ok = error(name_start, here);
                    break;
                }
                // Step 4.7.5.
                add(TokenType::name, name_end, name_start, name_end - name_start);
                break;
            }
            case '(':
                // Step 4.8.
                ok = regexp(next);
                break;
            default:
                // Step 4.9.
                add_default_length(TokenType::character, next, here);
                break;
        }
        if (!ok) {
            return fail_at(here);
        }
    }
    // Steps 5 and 6: an end token, at the input's length, closes the list.
    m_tokens.push_back(Token{TokenType::end, m_input.size(), ""});
    return std::move(m_tokens);
}

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

}  // namespace korvalun::url::pattern_detail
