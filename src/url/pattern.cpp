#include "url/pattern.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "url/pattern_internal.h"
#include "url/text.h"

// The URL Pattern Standard's constructor string parser and component compiler, limited to
// the pattern syntax this program needs (literals, "*", ":name").
namespace korvalun::url {

namespace {

using pattern_detail::Token;
using pattern_detail::TokenType;
using Part = Pattern::Part;
using Component = Pattern::Component;
using Encoder = std::function<Result<std::string>(std::string_view)>;

// The options of one component: the separator a ":name" group stops at, and the character
// that a group takes as its prefix.
struct CompileOptions {
    char separator = '\0';
    char prefix = '\0';
};

Result<Component> fail_pattern(std::string_view component, std::string_view reason) {
    return fail("unsupported URL pattern \"" + std::string(component) +
                "\": " + std::string(reason));
}

// "Parse a pattern string" (URL Pattern Standard #parse-a-pattern-string), for one
// component. What it refuses ("(...)", "{...}", modifiers) fails with a message; the part list
// holds fixed text, segment wildcards (":name") and full wildcards ("*").
class ComponentCompiler {
  public:
    ComponentCompiler(std::string_view input, const Encoder& encode, CompileOptions options)
        : m_input(input), m_encode(encode), m_options(options) {}

    Result<Component> run() {
        // Step 2: strict tokenizing. The options (step 1) are m_options.
        auto tokens = TRY(
            pattern_detail::tokenize(decode_utf8(m_input), pattern_detail::TokenizePolicy::strict));
        m_tokens = std::move(tokens);
        m_component.separator = m_options.separator;

        // Step 3.
        while (m_index < m_tokens.size()) {
            // Steps 3.1 and 3.2.
            const Token* char_token = consume(TokenType::character);
            const Token* name_token = consume(TokenType::name);
            // Step 3.3, "try to consume a regexp or wildcard token": a regexp, or "*" when
            // there is no name.
            const Token* group = consume(TokenType::regexp);
            if (group != nullptr) {
                return fail_pattern(m_input, "regular-expression groups are not supported");
            }
            if (name_token == nullptr) {
                group = consume(TokenType::asterisk);
            }
            // Step 3.4: a group, with the character before it as its prefix.
            if (name_token != nullptr || group != nullptr) {
                // Steps 3.4.1 to 3.4.3: only the options' prefix code point ("/" in a path)
                // is a prefix; any other character is fixed text.
                std::string prefix = char_token != nullptr ? char_token->value : "";
                if (!prefix.empty() && (prefix.size() != 1 || prefix[0] != m_options.prefix)) {
                    m_pending += prefix;
                    prefix.clear();
                }
                // Step 3.4.4.
                TRY(flush_pending());
                // Step 3.4.5, "try to consume a modifier token": "?", "+" or "*".
                if (peek(TokenType::other_modifier) || peek(TokenType::asterisk)) {
                    return fail_pattern(m_input, "modifiers are not supported");
                }
                // Step 3.4.6.
                TRY(add_group(prefix, name_token));
                continue;
            }
            // Steps 3.5 to 3.7: fixed text is gathered until something else comes.
            const Token* fixed =
                char_token != nullptr ? char_token : consume(TokenType::escaped_char);
            if (fixed != nullptr) {
                m_pending += fixed->value;
                continue;
            }
            // Steps 3.8 and 3.9.
            if (peek(TokenType::open)) {
                return fail_pattern(m_input, "\"{...}\" groups are not supported");
            }
            // Step 3.10.
            TRY(flush_pending());
            // A modifier after fixed text would fail step 3.11 anyway; say why.
            if (peek(TokenType::other_modifier)) {
                return fail_pattern(m_input, "modifiers are not supported");
            }
            // Step 3.11, "consume a required token" of type end.
            if (consume(TokenType::end) == nullptr) {
                return fail_pattern(m_input, "unexpected \"" + m_tokens[m_index].value + "\"");
            }
        }
        // Step 4.
        return std::move(m_component);
    }

  private:
    [[nodiscard]] bool peek(TokenType type) const {
        return m_index < m_tokens.size() && m_tokens[m_index].type == type;
    }
    // "Try to consume a token" (URL Pattern Standard #try-to-consume-a-token).
    const Token* consume(TokenType type) {
        if (!peek(type)) {
            return nullptr;
        }
        return &m_tokens[m_index++];
    }

    // A "fixed-text" part with the encoding callback's value (an empty one would add
    // nothing to the match, so it is left out). Next to another fixed part it joins it: with no
    // modifiers the two match exactly as one does.
    Result<void> append_fixed(std::string_view text) {
        auto encoded = TRY(m_encode(text));
        if (encoded.empty()) {
            return {};
        }
        auto& parts = m_component.parts;
        if (!parts.empty() && parts.back().kind == Part::Kind::fixed) {
            parts.back().text += encoded;
        } else {
            parts.push_back(Part{Part::Kind::fixed, std::move(encoded)});
        }
        return {};
    }

    // "Maybe add a part from the pending fixed value"
    // (URL Pattern Standard #maybe-add-a-part-from-the-pending-fixed-value).
    Result<void> flush_pending() {
        if (m_pending.empty()) {
            return {};
        }
        const std::string pending = std::move(m_pending);
        m_pending.clear();
        return append_fixed(pending);
    }

    // "Add a part" (URL Pattern Standard #add-a-part) for a group with no modifier
    // and no suffix: a name token makes a segment wildcard, "*" a full wildcard. Its prefix can
    // only ever match as fixed text right before the group, so it becomes that rather than a part's
    // prefix.
    Result<void> add_group(std::string_view prefix, const Token* name_token) {
        // The name token's value, or for "*" the next numeric name.
        const std::string name =
            name_token != nullptr ? name_token->value : std::to_string(m_next_numeric_name++);
        // "Is a duplicate name".
        if (!m_names.insert(name).second) {
            return fail("invalid URL pattern \"" + std::string(m_input) + "\": duplicate name \"" +
                        name + "\"");
        }
        // The encoded prefix, then the group.
        if (!prefix.empty()) {
            if (auto ok = append_fixed(prefix); !ok) {
                return ok;
            }
        }
        m_component.parts.push_back(
            Part{name_token != nullptr ? Part::Kind::segment : Part::Kind::wildcard, name});
        return {};
    }

    std::string_view m_input;
    const Encoder& m_encode;
    CompileOptions m_options;
    std::vector<Token> m_tokens;
    std::size_t m_index = 0;
    std::string m_pending;
    std::set<std::string> m_names;
    int m_next_numeric_name = 0;
    Component m_component;
};

// "Compile a component" (URL Pattern Standard #compile-a-component) up to its part
// list (step 1). The regular expression that steps 2 to 6 build from it is Component::matches here.
Result<Component> compile(std::string_view input, const Encoder& encode,
                          CompileOptions options = {}) {
    return ComponentCompiler(input, encode, options).run();
}

// "Protocol component matches a special scheme"
// (URL Pattern Standard #protocol-component-matches-a-special-scheme).
bool matches_special_scheme(const Component& protocol) {
    return std::ranges::any_of(special_schemes,
                               [&](const SpecialScheme& s) { return protocol.matches(s.scheme); });
}

// "Parse a constructor string" (URL Pattern Standard #parse-a-constructor-string):
// splits the text into its components.
class ConstructorParser {
  public:
    using Components = std::array<std::optional<std::string>, Pattern::component_count>;

    explicit ConstructorParser(std::string_view input) : m_input(decode_utf8(input)) {}

    Result<Components> run();

  private:
    // In the standard's order; the comparisons below rely on it.
    enum class State {
        init,
        protocol,
        authority,
        username,
        password,
        hostname,
        port,
        pathname,
        search,
        hash,
        done
    };

    static std::size_t slot(State state) {
        switch (state) {
            case State::protocol:
                return 0;
            case State::username:
                return 1;
            case State::password:
                return 2;
            case State::hostname:
                return 3;
            case State::port:
                return 4;
            case State::pathname:
                return 5;
            case State::search:
                return 6;
            default:
                return 7;
        }
    }
    std::optional<std::string>& result(State state) { return m_result[slot(state)]; }

    // "Get a safe token" (URL Pattern Standard #get-a-safe-token): past the end, the
    // end token.
    [[nodiscard]] const Token& safe_token(std::size_t index) const {
        return index < m_tokens.size() ? m_tokens[index] : m_tokens.back();
    }
    // "Is a non-special pattern char"
    // (URL Pattern Standard #is-a-non-special-pattern-char).
    [[nodiscard]] bool is_plain_char(std::size_t index, std::string_view value) const {
        const Token& token = safe_token(index);
        return token.value == value &&
               (token.type == TokenType::character || token.type == TokenType::escaped_char ||
                token.type == TokenType::invalid_char);
    }
    // The standard's "is a protocol suffix", "is an identity terminator", "is a password
    // prefix", "is a port prefix", "is a pathname start", "is a hash prefix", "is an IPv6
    // open" and "is an IPv6 close" are each this with their one character.
    [[nodiscard]] bool is_here(std::string_view value) const {
        return is_plain_char(m_token_index, value);
    }
    // "Is a search prefix" (URL Pattern Standard #is-a-search-prefix).
    [[nodiscard]] bool is_search_prefix() const {
        // Step 1.
        if (is_here("?")) {
            return true;
        }
        // Step 2.
        if (m_tokens[m_token_index].value != "?") {
            return false;
        }
        // Steps 3 and 4.
        if (m_token_index == 0) {
            return true;
        }
        // Steps 5 to 7: a "?" right after something it could modify is a modifier, not the
        // query.
        const TokenType previous = safe_token(m_token_index - 1).type;
        return previous != TokenType::name && previous != TokenType::regexp &&
               previous != TokenType::close && previous != TokenType::asterisk;
    }
    // "Next is authority slashes" (URL Pattern Standard #next-is-authority-slashes).
    [[nodiscard]] bool next_is_authority_slashes() const {
        return is_plain_char(m_token_index + 1, "/") && is_plain_char(m_token_index + 2, "/");
    }

    // "Make a component string" (URL Pattern Standard #make-a-component-string): the
    // input from the component's first token up to the current one.
    [[nodiscard]] std::string component_string() const {
        const std::size_t begin = safe_token(m_component_start).index;
        const std::size_t end = m_tokens[m_token_index].index;
        return encode_utf8(std::u32string_view(m_input).substr(begin, end - begin));
    }

    // "Rewind" (URL Pattern Standard #rewind) and "rewind and set state"
    // (URL Pattern Standard #rewind-and-set-state).
    void rewind() {
        m_token_index = m_component_start;
        m_token_increment = 0;
    }
    void rewind_and_set_state(State state) {
        rewind();
        m_state = state;
    }
    void change_state(State next, std::size_t skip);
    Result<void> compute_protocol_special();

    std::u32string m_input;
    std::vector<Token> m_tokens;
    Components m_result;
    State m_state = State::init;
    std::size_t m_component_start = 0;
    std::size_t m_token_index = 0;
    std::size_t m_token_increment = 1;
    int m_group_depth = 0;
    int m_ipv6_depth = 0;
    bool m_protocol_special = false;
};

// "Change state" (URL Pattern Standard #change-state).
void ConstructorParser::change_state(State next, std::size_t skip) {
    // Step 1: the component being left is done.
    if (m_state != State::init && m_state != State::authority && m_state != State::done) {
        result(m_state) = component_string();
    }
    // Step 2: components before the one being entered that the text skipped get their empty
    // values rather than staying wildcards.
    if (m_state != State::init && next != State::done) {
        // Step 2.1.
        if (m_state <= State::password && next >= State::port && !result(State::hostname)) {
            result(State::hostname) = "";
        }
        // Step 2.2: a special URL's path is never empty.
        if (m_state <= State::port && next >= State::search && !result(State::pathname)) {
            result(State::pathname) = m_protocol_special ? "/" : "";
        }
        // Step 2.3.
        if (m_state <= State::pathname && next == State::hash && !result(State::search)) {
            result(State::search) = "";
        }
    }
    // Steps 3 to 6.
    m_state = next;
    m_token_index += skip;
    m_component_start = m_token_index;
    m_token_increment = 0;
}

// "Compute protocol matches a special scheme flag"
// (URL Pattern Standard #compute-protocol-matches-a-special-scheme-flag): the
// protocol is compiled early, because whether it can be special decides how the rest is split.
Result<void> ConstructorParser::compute_protocol_special() {
    auto protocol = TRY(compile(component_string(), pattern_detail::canonical_protocol));
    m_protocol_special = matches_special_scheme(protocol);
    return {};
}

// The parse loop of "parse a constructor string". The token increment is what the loop
// steps by: 1 as a rule, 0 after a state change or rewind has placed the index itself.
Result<ConstructorParser::Components> ConstructorParser::run() {
    // Step 1: lenient tokenizing, so that text which is not valid pattern syntax still
    // splits; each component's own compile reports it.
    auto tokens = TRY(pattern_detail::tokenize(m_input, pattern_detail::TokenizePolicy::lenient));
    m_tokens = std::move(tokens);

    // Step 2.
    while (m_token_index < m_tokens.size()) {
        // Step 2.1.
        m_token_increment = 1;
        // Step 2.2: the end of the text.
        if (m_tokens[m_token_index].type == TokenType::end) {
            // Step 2.2.1: no protocol was found, so the pattern is relative; it starts with
            // whichever of pathname, search or hash its first character names. (Pattern::parse
            // then refuses it, having no base URL.)
            if (m_state == State::init) {
                rewind();
                if (is_here("#")) {
                    change_state(State::hash, 1);
                } else if (is_search_prefix()) {
                    change_state(State::search, 1);
                } else {
                    change_state(State::pathname, 0);
                }
                m_token_index += m_token_increment;
                continue;
            }
            // Step 2.2.2: no "@" was found, so the authority is all host.
            if (m_state == State::authority) {
                rewind_and_set_state(State::hostname);
                m_token_index += m_token_increment;
                continue;
            }
            // Steps 2.2.3 and 2.2.4.
            change_state(State::done, 0);
            break;
        }
        // Step 2.3: no component boundary lies inside "{...}".
        if (m_tokens[m_token_index].type == TokenType::open) {
            ++m_group_depth;
            m_token_index += m_token_increment;
            continue;
        }
        // Step 2.4.
        if (m_group_depth > 0) {
            if (m_tokens[m_token_index].type == TokenType::close) {
                --m_group_depth;
            } else {
                m_token_index += m_token_increment;
                continue;
            }
        }
        // Step 2.5: by state.
        switch (m_state) {
            case State::init:
                // "init": a ":" means the text so far was the protocol; parse it again as
                // that.
                if (is_here(":")) {
                    rewind_and_set_state(State::protocol);
                }
                break;
            case State::protocol:
                // "protocol": an authority follows "//", and always follows a special
                // protocol; otherwise the path comes next.
                if (is_here(":")) {
                    TRY(compute_protocol_special());
                    State next = State::pathname;
                    std::size_t skip = 1;
                    if (next_is_authority_slashes()) {
                        next = State::authority;
                        skip = 3;
                    } else if (m_protocol_special) {
                        next = State::authority;
                    }
                    change_state(next, skip);
                }
                break;
            case State::authority:
                // "authority": only an "@" tells whether the text starts with a user name,
                // so the state looks ahead, then rewinds to read it again as what it is.
                if (is_here("@")) {
                    rewind_and_set_state(State::username);
                } else if (is_here("/") || is_search_prefix() || is_here("#")) {
                    rewind_and_set_state(State::hostname);
                }
                break;
            case State::username:
                // "username".
                if (is_here(":")) {
                    change_state(State::password, 1);
                } else if (is_here("@")) {
                    change_state(State::hostname, 1);
                }
                break;
            case State::password:
                // "password".
                if (is_here("@")) {
                    change_state(State::hostname, 1);
                }
                break;
            case State::hostname:
                // "hostname": a ":" inside "[...]" is part of an IPv6 address.
                if (is_here("[")) {
                    ++m_ipv6_depth;
                } else if (is_here("]")) {
                    --m_ipv6_depth;
                } else if (is_here(":") && m_ipv6_depth == 0) {
                    change_state(State::port, 1);
                } else if (is_here("/")) {
                    change_state(State::pathname, 0);
                } else if (is_search_prefix()) {
                    change_state(State::search, 1);
                } else if (is_here("#")) {
                    change_state(State::hash, 1);
                }
                break;
            case State::port:
                // "port".
                if (is_here("/")) {
                    change_state(State::pathname, 0);
                } else if (is_search_prefix()) {
                    change_state(State::search, 1);
                } else if (is_here("#")) {
                    change_state(State::hash, 1);
                }
                break;
            case State::pathname:
                // "pathname".
                if (is_search_prefix()) {
                    change_state(State::search, 1);
                } else if (is_here("#")) {
                    change_state(State::hash, 1);
                }
                break;
            case State::search:
                // "search".
                if (is_here("#")) {
                    change_state(State::hash, 1);
                }
                break;
            case State::hash:
            case State::done:
                // "hash" runs to the end; "done" is never reached here.
                break;
        }
        // Step 2.6.
        m_token_index += m_token_increment;
    }
    // Step 3: a pattern that names a host but no port means the default port, not any port.
    if (result(State::hostname) && !result(State::port)) {
        result(State::port) = "";
    }
    // Step 4.
    return m_result;
}

// "Hostname pattern is an IPv6 address"
// (URL Pattern Standard #hostname-pattern-is-an-ipv6-address). Every text it accepts
// starts with two ASCII characters, so bytes serve for code points.
bool starts_like_ipv6(std::string_view hostname) {
    return hostname.size() >= 2 &&
           (hostname.starts_with("[") || hostname.starts_with("{[") || hostname.starts_with("\\["));
}

}  // namespace

// What "match" (URL Pattern Standard #url-pattern-match) asks of the component's
// regular expression (RegExpBuiltinExec): whether it matches the whole value. The parts hold no
// regular expression, so this matches them directly.
bool Pattern::Component::matches(std::string_view value) const {
    // can[i][p]: parts i.. match value from p on. Filled from the back, so every wildcard
    // costs one pass over the value instead of backtracking.
    const std::size_t n = parts.size();
    const std::size_t len = value.size();
    std::vector<char> can((n + 1) * (len + 1), 0);
    auto at = [&](std::size_t i, std::size_t p) -> char& { return can[i * (len + 1) + p]; };
    at(n, len) = 1;
    for (std::size_t i = n; i-- > 0;) {
        const Part& part = parts[i];
        for (std::size_t p = len + 1; p-- > 0;) {
            bool ok = false;
            switch (part.kind) {
                case Part::Kind::fixed:
                    ok = value.substr(p).starts_with(part.text) &&
                         at(i + 1, p + part.text.size()) != 0;
                    break;
                case Part::Kind::wildcard:
                    // Zero characters, or one more character and still a wildcard.
                    ok = at(i + 1, p) != 0 || (p < len && at(i, p + 1) != 0);
                    break;
                case Part::Kind::segment:
                    for (std::size_t q = p; q < len; ++q) {
                        if (separator != '\0' && value[q] == separator) {
                            break;
                        }
                        if (at(i + 1, q + 1) != 0) {
                            ok = true;
                            break;
                        }
                    }
                    break;
            }
            at(i, p) = ok ? 1 : 0;
        }
    }
    return at(0, 0) != 0;
}

// "Create" a URL pattern (URL Pattern Standard #url-pattern-create) from a
// constructor string, with no base URL and no options (case-sensitive).
Result<Pattern> Pattern::parse(std::string_view constructor_string) {
    // Parse a constructor string.
    auto split = TRY(ConstructorParser(constructor_string).run());
    auto& texts = split;
    // With no base URL, a pattern without a protocol is an error.
    if (!texts[0]) {
        return fail("invalid URL pattern \"" + std::string(constructor_string) +
                    "\": a relative pattern needs a base URL");
    }
    // "Process a URLPatternInit" of type "pattern" leaves these texts as they are; any
    // component still missing is a wildcard.
    for (auto& text : texts) {
        if (!text) {
            text = "*";
        }
    }
    // A port that is the special protocol's default port is the empty port, as a parsed
    // URL has it.
    const std::string& protocol_text = *texts[0];
    if (is_special_scheme(protocol_text)) {
        const auto port = default_port(protocol_text);
        if (port && *texts[4] == std::to_string(*port)) {
            *texts[4] = "";
        }
    }

    Pattern pattern;
    pattern.m_source = std::string(constructor_string);
    auto& c = pattern.m_components;
    namespace d = pattern_detail;
    const auto take = [&](ComponentName name, Result<Component> compiled) -> Result<void> {
        if (!compiled) {
            return std::unexpected(compiled.error());
        }
        c[static_cast<std::size_t>(name)] = std::move(*compiled);
        return {};
    };

    // Each component compiled with its encoding callback and options: default options
    // except for the hostname ("." separates) and a special pathname ("/" separates and
    // prefixes). Whether the protocol can be special decides the pathname's, and here also
    // the hostname's and search's, canonical form.
    TRY(take(ComponentName::protocol, compile(protocol_text, d::canonical_protocol)));
    const bool special = matches_special_scheme(c[0]);
    const d::SchemeKind kind = special ? d::SchemeKind::special : d::SchemeKind::other;
    const Encoder hostname_encoder =
        starts_like_ipv6(*texts[3])
            ? Encoder(d::canonical_ipv6_hostname)
            : Encoder([kind](std::string_view v) { return d::canonical_hostname(v, kind); });
    const Encoder search_encoder = [kind](std::string_view v) {
        return d::canonical_search(v, kind);
    };
    const Result<void> steps[] = {
        take(ComponentName::username, compile(*texts[1], d::canonical_username)),
        take(ComponentName::password, compile(*texts[2], d::canonical_password)),
        take(ComponentName::hostname, compile(*texts[3], hostname_encoder, {'.', '\0'})),
        take(ComponentName::port, compile(*texts[4], d::canonical_port)),
        special
            ? take(ComponentName::pathname, compile(*texts[5], d::canonical_pathname, {'/', '/'}))
            : take(ComponentName::pathname, compile(*texts[5], d::canonical_opaque_pathname)),
        take(ComponentName::search, compile(*texts[6], search_encoder)),
        take(ComponentName::hash, compile(*texts[7], d::canonical_hash)),
    };
    for (const auto& step : steps) {
        if (!step) {
            return std::unexpected(step.error());
        }
    }
    return pattern;
}

// "Match" (URL Pattern Standard #url-pattern-match) with a URL as input: each
// component of the URL, null ones as "", against the pattern's component. Only whether all match is
// returned, not the groups.
bool Pattern::matches(const Url& url) const {
    const std::string values[component_count] = {
        url.scheme(), url.username(), url.password(),           url.hostname(),
        url.port(),   url.pathname(), url.query().value_or(""), url.fragment().value_or(""),
    };
    for (std::size_t i = 0; i < component_count; ++i) {
        if (!m_components[i].matches(values[i])) {
            return false;
        }
    }
    return true;
}

// "Match" with a string input and no base URL: an input that does not parse matches nothing.
bool Pattern::matches(std::string_view input) const {
    auto url = Url::parse(input);
    return url && matches(*url);
}

}  // namespace korvalun::url
