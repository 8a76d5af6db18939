#include <unicode/uchar.h>

#include "url/pattern_internal.h"
#include "url/text.h"

// The URL Pattern Standard's "tokenize" algorithm, over code points.
namespace korvalun::url::pattern_detail {

namespace {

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
    void add(TokenType type, std::size_t next_pos, std::size_t value_pos, std::size_t length) {
        m_tokens.push_back(Token{type, m_index, encode_utf8(m_input.substr(value_pos, length))});
        m_index = next_pos;
    }
    void add_default_length(TokenType type, std::size_t next_pos, std::size_t value_pos) {
        add(type, next_pos, value_pos, next_pos - value_pos);
    }
    // Returns false when tokenizing must stop with an error.
    bool error(std::size_t next_pos, std::size_t value_pos) {
        if (m_policy == TokenizePolicy::strict) {
            return false;
        }
        add_default_length(TokenType::invalid_char, next_pos, value_pos);
        return true;
    }
    Result<std::vector<Token>> fail_at(std::size_t pos) const {
        return fail("invalid URL pattern \"" + encode_utf8(m_input) + "\" at code point " +
                    std::to_string(pos));
    }
    bool regexp(std::size_t next);

    std::u32string_view m_input;
    TokenizePolicy m_policy;
    std::size_t m_index = 0;
    std::vector<Token> m_tokens;
};

// A "(...)" group, balanced, ASCII only, nested groups non-capturing. Returns false on a
// strict-mode error.
bool Tokenizer::regexp(std::size_t next) {
    const std::size_t start = next;
    std::size_t pos = next;
    int depth = 1;
    while (pos < m_input.size()) {
        std::size_t after = pos + 1;
        const char32_t cp = m_input[pos];
        if (cp > 0x7F || (pos == start && cp == '?')) {
            return error(start, m_index);
        }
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
            if (--depth == 0) {
                pos = after;
                break;
            }
        } else if (cp == '(') {
            ++depth;
            if (after == m_input.size()) {
                return error(start, m_index);
            }
            if (m_input[after] != '?') {
                return error(start, m_index);
            }
        }
        pos = after;
    }
    if (depth != 0 || pos - start - 1 == 0) {
        return error(start, m_index);
    }
    add(TokenType::regexp, pos, start, pos - start - 1);
    return true;
}

Result<std::vector<Token>> Tokenizer::run() {
    while (m_index < m_input.size()) {
        const std::size_t here = m_index;
        const std::size_t next = m_index + 1;
        const char32_t cp = m_input[here];
        bool ok = true;
        switch (cp) {
            case '*':
                add_default_length(TokenType::asterisk, next, here);
                break;
            case '+':
            case '?':
                add_default_length(TokenType::other_modifier, next, here);
                break;
            case '{':
                add_default_length(TokenType::open, next, here);
                break;
            case '}':
                add_default_length(TokenType::close, next, here);
                break;
            case '\\': {
                if (next == m_input.size()) {
                    ok = error(next, here);
                    break;
                }
                add_default_length(TokenType::escaped_char, next + 1, next);
                break;
            }
            case ':': {
                const std::size_t name_start = next;
                std::size_t name_end = next;
                while (name_end < m_input.size()) {
                    if (!is_valid_name_code_point(m_input[name_end], name_end == name_start)) {
                        break;
                    }
                    ++name_end;
                }
                if (name_end == name_start) {
                    ok = error(name_start, here);
                    break;
                }
                add(TokenType::name, name_end, name_start, name_end - name_start);
                break;
            }
            case '(':
                ok = regexp(next);
                break;
            default:
                add_default_length(TokenType::character, next, here);
                break;
        }
        if (!ok) {
            return fail_at(here);
        }
    }
    m_tokens.push_back(Token{TokenType::end, m_input.size(), ""});
    return std::move(m_tokens);
}

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

}  // namespace korvalun::url::pattern_detail
