// Code points and percent-encoding: the Encoding Standard's UTF-8 decoder and encoder, and
// the URL Standard's 1.3 "Percent-encoded bytes"
// (URL Standard #percent-encoded-bytes).
#include "url/text.h"

namespace korvalun::url {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

// The Encoding Standard's "UTF-8 decoder" (Encoding Standard #utf-8-decoder)
// with the replacement error mode, run over the whole input: "UTF-8 decode without BOM"
// (Encoding Standard #utf-8-decode-without-bom), as the host parser asks for.
std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    // The decoder's UTF-8 code point, bytes needed, bytes seen, lower and upper boundary.
    char32_t code_point = 0;
    int needed = 0;
    int seen = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Step 3: a lead byte.
        if (needed == 0) {
            if (b <= 0x7F) {
                out.push_back(b);
            } else if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                code_point = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                if (b == 0xE0) {
                    lower = 0xA0;
                } else if (b == 0xED) {
                    upper = 0x9F;
                }
                needed = 2;
                code_point = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                if (b == 0xF0) {
                    lower = 0x90;
                } else if (b == 0xF4) {
                    upper = 0x8F;
                }
                needed = 3;
                code_point = b & 0x07;
            } else {
                out.push_back(kReplacement);
            }
            continue;
        }
        // Step 4: the sequence so far is one invalid subpart; this byte is restored to the
        // queue and starts afresh.
        if (b < lower || b > upper) {
            code_point = 0;
            needed = 0;
            seen = 0;
            lower = 0x80;
            upper = 0xBF;
            out.push_back(kReplacement);
            --i;
            continue;
        }
        // Steps 5 to 11: a continuation byte.
        lower = 0x80;
        upper = 0xBF;
        code_point = (code_point << 6) | (b & 0x3F);
        if (++seen == needed) {
            out.push_back(code_point);
            code_point = 0;
            needed = 0;
            seen = 0;
        }
    }
    // Step 1: the input ends inside a sequence.
    if (needed != 0) {
        out.push_back(kReplacement);
    }
    return out;
}

// The Encoding Standard's "UTF-8 encoder" (Encoding Standard #utf-8-encoder)
// for one code point. Every caller passes a scalar value (code points come from decode_utf8).
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode_utf8(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (const char32_t c : code_points) {
        append_utf8(out, c);
    }
    return out;
}

std::string scrub_utf8(std::string_view bytes) {
    return encode_utf8(decode_utf8(bytes));
}

// The percent-encode sets, each defined as the one it builds on plus a few code points.
bool in_encode_set(char32_t c, EncodeSet set) {
    // The "C0 control percent-encode set"
    // (URL Standard #c0-control-percent-encode-set): C0 controls and everything
    // above "~"; every other set includes it.
    if (c < 0x20 || c > 0x7E) {
        return true;
    }
    switch (set) {
        case EncodeSet::c0_control:
            return false;
        // URL Standard #fragment-percent-encode-set
        case EncodeSet::fragment:
            return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        // URL Standard #query-percent-encode-set
        case EncodeSet::query:
            return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
        // URL Standard #special-query-percent-encode-set
        case EncodeSet::special_query:
            return in_encode_set(c, EncodeSet::query) || c == '\'';
        // URL Standard #path-percent-encode-set
        case EncodeSet::path:
            // The current standard adds "^", as the engine and the web-platform tests do.
            return in_encode_set(c, EncodeSet::query) || c == '?' || c == '^' || c == '`' ||
                   c == '{' || c == '}';
        // URL Standard #userinfo-percent-encode-set
        case EncodeSet::userinfo:
            return in_encode_set(c, EncodeSet::path) || c == '/' || c == ':' || c == ';' ||
                   c == '=' || c == '@' || (c >= '[' && c <= '^') || c == '|';
        // URL Standard #component-percent-encode-set
        case EncodeSet::component:
            return in_encode_set(c, EncodeSet::userinfo) || (c >= '$' && c <= '&') || c == '+' ||
                   c == ',';
        // URL Standard #application-x-www-form-urlencoded-percent-encode-set
        case EncodeSet::form_urlencoded:
            return in_encode_set(c, EncodeSet::component) || c == '!' || (c >= '\'' && c <= ')') ||
                   c == '~';
    }
    return true;
}

namespace {

// "Percent-encode" a byte (URL Standard #percent-encode): "%" and two upper-case
// hex digits.
void append_escaped_byte(std::string& out, unsigned char b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
}

}  // namespace

// "UTF-8 percent-encode" a code point (URL Standard #utf-8-percent-encode):
// percent-encode after encoding its UTF-8 bytes. A code point outside the set is ASCII, one
// byte that stands for itself.
void percent_encode(std::string& out, char32_t c, EncodeSet set) {
    if (!in_encode_set(c, set)) {
        out.push_back(static_cast<char>(c));
        return;
    }
    std::string bytes;
    append_utf8(bytes, c);
    for (const char b : bytes) {
        append_escaped_byte(out, static_cast<unsigned char>(b));
    }
}

// "UTF-8 percent-encode" a string (URL Standard #string-utf-8-percent-encode),
// through "percent-encode after encoding"
// (URL Standard #string-percent-encode-after-encoding). The text is UTF-8 already,
// so its bytes are the encoder's output; UTF-8 cannot fail, so step 5.4's error escape never
// applies.
std::string percent_encode(std::string_view utf8, EncodeSet set) {
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        // Steps 5.3.2 to 5.3.5: every set includes all non-ASCII code points (the step 5.3.3
        // assertion), so a byte from 0x80 up is always encoded.
        if (b >= 0x80 || in_encode_set(b, set)) {
            append_escaped_byte(out, b);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// "Percent-decode" a byte sequence (URL Standard #percent-decode).
std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    // Step 2.
    for (std::size_t i = 0; i < input.size(); ++i) {
        // Step 2.3: "%" and two hex digits is one byte; the two digits are skipped.
        if (input[i] == '%' && i + 2 < input.size()) {
            const int high = hex_value(static_cast<unsigned char>(input[i + 1]));
            const int low = hex_value(static_cast<unsigned char>(input[i + 2]));
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>((high << 4) | low));
                i += 2;
                continue;
            }
        }
        // Steps 2.1 and 2.2: any other byte, a lone "%" included, is kept.
        out.push_back(input[i]);
    }
    return out;
}

}  // namespace korvalun::url
