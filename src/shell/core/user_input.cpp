#include "shell/core/user_input.h"

namespace korvalun::shell {

void UserInput::pressed(std::int64_t now_us) {
    m_press_us = now_us;
    m_press_unused = true;
    m_print_unused = true;
    m_fullscreen_unused = true;
}

bool UserInput::take_press_for_print(std::int64_t now_us) {
    if (!m_print_unused || !handling_press(now_us, press_window_us)) {
        return false;
    }
    m_print_unused = false;
    return true;
}

bool UserInput::take_press_for_fullscreen(std::int64_t now_us) {
    if (!m_fullscreen_unused || !handling_press(now_us, handling_window_us)) {
        return false;
    }
    m_fullscreen_unused = false;
    return true;
}

void UserInput::use_up_press_for_fullscreen() {
    m_fullscreen_unused = false;
}

bool UserInput::handling_press(std::int64_t now_us, std::int64_t within_us) const {
    return m_press_us != 0 && now_us >= m_press_us && now_us - m_press_us <= within_us;
}

Initiator UserInput::classify(const NavigationFacts& navigation, std::int64_t now_us) {
    switch (navigation.kind) {
        case NavigationFacts::Kind::reload:
        case NavigationFacts::Kind::back_forward:
        case NavigationFacts::Kind::form_resubmitted:
            // Reloads, retries and history moves repeat what was there; they ask for nothing new.
            return Initiator::page;
        default:
            break;
    }
    if (navigation.redirect) {
        if (now_us < m_user_load_until_us) {
            m_user_load_until_us = 0;  // one redirect chain, one launch at most
            return Initiator::user;
        }
        return Initiator::page;
    }
    // The engine's gesture flag alone is not enough; the press must be fresh and not yet used
    // by another navigation.
    if (!navigation.user_gesture || !m_press_unused || !handling_press(now_us, press_window_us)) {
        return Initiator::page;
    }
    m_press_unused = false;
    return Initiator::user;
}

void UserInput::load_went_ahead(Initiator initiator, std::int64_t now_us) {
    if (initiator == Initiator::user) {
        m_user_load_until_us = now_us + redirect_window_us;
    }
}

void UserInput::document_committed() {
    m_user_load_until_us = 0;
}

}  // namespace korvalun::shell
