/*
 * Turns the outcome of a sign-in check, the time left to wait and the check's raw messages into
 * what the cover shows. The functions share no state, so the caller passes the remaining time in.
 * The two countdown functions belong together: one gives the second to show, the other the delay
 * until that figure changes. Raw messages are walked one UTF-8 sequence at a time, so cutting
 * never splits a character.
 */
#include "shell/core/unlock_rules.h"

#include "support/i18n.h"

namespace korvalun::shell {
namespace {

// A module's message is a line or two; what is longer is cut so that the cover keeps its
// shape and a module that talks too much cannot push the password field off the screen.
constexpr std::size_t longest_message = 400;
constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view ellipsis = "\xE2\x80\xA6";     // U+2026

// The length of the valid UTF-8 sequence at the start of text, or 0.
std::size_t sequence_length(std::string_view text) {
    // Reads text[0] unchecked, so text must not be empty; the loop in sign_in_message guarantees
    // that.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07U;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0U) != 0x80U) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 80 A6 starts at 2, becomes 0x80 and then
        // 0x2026.
        point = (point << 6U) | (next & 0x3FU);
    }
    // Overlong forms, surrogates and points past Unicode are not text.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return 0;
    }
    return length;
}

bool blank(char c) {
    return c == ' ' || c == '\n';
}

}  // namespace

UnlockAnswer unlock_answer(SignInResult result) {
    switch (result) {
        case SignInResult::accepted:
            return {true, false, ""};
        case SignInResult::wrong_password:
            return {false, true, N_("That is not the password. Try again.")};
        case SignInResult::account_refused:
            return {false, false,
                    N_("The password is right, but your account may not sign in now: it is "
                       "locked or has expired.")};
        case SignInResult::password_expired:
            return {false, false,
                    N_("The password is right, but it has expired: change it, then unlock "
                       "with the new one.")};
        case SignInResult::not_set_up:
            return {false, false,
                    N_("This computer's sign-in check for KorvaLUN is not set up, so no "
                       "password can unlock the window.")};
        case SignInResult::unavailable:
            return {false, false, N_("The password could not be checked just now. Try again.")};
    }
    // Reached only by a value outside the enumerators; it keeps the window locked and counts as a
    // wrong try.
    return {false, true, N_("That is not the password. Try again.")};
}

std::int64_t wait_seconds_shown(std::int64_t remaining_ms) {
    // Adding 999 before the division rounds up: 1 ms and 1000 ms both show 1, 1001 ms shows 2.
    return remaining_ms <= 0 ? 0 : (remaining_ms + 999) / 1000;
}

std::int64_t next_countdown_change_ms(std::int64_t remaining_ms) {
    if (remaining_ms <= 0) {
        return 0;
    }
    const std::int64_t into_second = remaining_ms % 1000;
    // With 2300 ms left the cover shows 3, and 300 ms later 2. On a whole second the figure holds
    // for a full 1000 ms, so 0 is returned only when the wait is over.
    return into_second == 0 ? 1000 : into_second;
}

std::string wait_text(std::int64_t seconds) {
    return i18n::fill(P_("That is not the password. You can try again in %s second.",
                         "That is not the password. You can try again in %s seconds.",
                         static_cast<unsigned long>(seconds)),
                      {i18n::number(static_cast<std::uint64_t>(seconds))});
}

std::string sign_in_message(std::string_view raw) {
    std::string text;
    bool cut = false;
    while (!raw.empty()) {
        std::size_t length = sequence_length(raw);
        std::string_view piece = raw.substr(0, length);
        // An invalid byte is replaced alone and the scan resumes at the next one, so a broken
        // sequence cannot swallow valid text behind it.
        if (length == 0) {
            length = 1;
            piece = replacement;
        } else if (length == 1) {
            const auto c = static_cast<unsigned char>(raw[0]);
            if (c == '\r' || c == '\t') {
                piece = " ";
            } else if (c != '\n' && (c < 0x20 || c == 0x7F)) {
                piece = "";
            }
        }
        // Tested before appending, so the text ends on a whole character; the ellipsis comes later
        // and may take the result to 403 bytes.
        if (text.size() + piece.size() > longest_message) {
            cut = true;
            break;
        }
        text += piece;
        raw.remove_prefix(length);
    }
    const std::size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos) {
        return {};
    }
    std::size_t end = text.size();
    while (end > first && blank(text[end - 1])) {
        --end;
    }
    text = text.substr(first, end - first);
    // Added after trimming, so that it follows the last visible character rather than a space or
    // line break.
    if (cut) {
        text += ellipsis;
    }
    return text;
}

}  // namespace korvalun::shell
