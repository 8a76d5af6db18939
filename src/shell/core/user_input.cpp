#include "shell/core/user_input.h"

#include <algorithm>
#include <utility>

namespace korvalun::shell {

bool UserInput::locked() const {
    return m_lock != nullptr && m_lock->locked();
}

bool UserInput::stale() const {
    return m_lock != nullptr && m_lock->times_locked() != m_seen_locks;
}

void UserInput::catch_up() {
    if (!stale()) {
        return;
    }
    // A lock came since the record was last touched: what was pressed before it is used up
    // with it, and so is the redirect allowance of a load the user started.
    m_seen_locks = m_lock->times_locked();
    m_press_us = 0;
    m_press_unused = false;
    m_print_unused = false;
    m_fullscreen_unused = false;
    m_download_unused = false;
    m_user_navigation_us = 0;
    m_user_load_until_us = 0;
    m_taken_until_us = 0;
}

void UserInput::pressed(std::int64_t now_us) {
    catch_up();
    if (locked()) {
        return;
    }
    m_press_us = now_us;
    m_press_unused = true;
    m_print_unused = true;
    m_fullscreen_unused = true;
    m_download_unused = true;
}

void UserInput::key_pressed(std::uint32_t key, std::int64_t now_us) {
    if (std::ranges::find(m_keys_down, key) != m_keys_down.end()) {
        return;  // the keyboard repeating a key held down: a page could turn it into many acts
    }
    m_keys_down.push_back(key);
    pressed(now_us);
}

void UserInput::key_released(std::uint32_t key) {
    std::erase(m_keys_down, key);
}

void UserInput::keys_lost() {
    m_keys_down.clear();
}

bool UserInput::take_press_for_print(std::int64_t now_us) {
    catch_up();
    if (!m_print_unused || !handling_press(now_us, press_window_us)) {
        return false;
    }
    m_print_unused = false;
    return true;
}

bool UserInput::take_press_for_fullscreen(std::int64_t now_us) {
    catch_up();
    if (!m_fullscreen_unused || !handling_press(now_us, handling_window_us)) {
        return false;
    }
    m_fullscreen_unused = false;
    return true;
}

bool UserInput::take_press_for_download(std::int64_t now_us) {
    catch_up();
    if (!m_download_unused || !handling_press(now_us, download_window_us)) {
        return false;
    }
    m_download_unused = false;
    return true;
}

void UserInput::use_up_press_for_fullscreen() {
    catch_up();
    m_fullscreen_unused = false;
}

bool UserInput::handling_press(std::int64_t now_us, std::int64_t within_us) const {
    return !locked() && !stale() && m_press_us != 0 && now_us >= m_press_us &&
           now_us - m_press_us <= within_us;
}

Initiator UserInput::classify(const NavigationFacts& navigation, std::int64_t now_us) {
    catch_up();
    if (locked()) {
        return Initiator::page;
    }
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
        if (m_user_load_until_us != 0 && now_us < m_user_load_until_us) {
            // One redirect chain, one launch at most: the allowance comes back only when this
            // redirect stays inside the window.
            m_taken_until_us = std::exchange(m_user_load_until_us, 0);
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

void UserInput::load_went_ahead(const NavigationFacts& navigation, Initiator initiator,
                                std::int64_t now_us) {
    catch_up();
    if (navigation.redirect) {
        if (initiator == Initiator::user) {
            m_user_load_until_us = std::exchange(m_taken_until_us, 0);
        }
        return;
    }
    // The last navigation to go ahead decides whose the next load is: a script's navigation
    // after the user's click replaces the load the click asked for.
    m_user_navigation_us = initiator == Initiator::user ? now_us : 0;
}

void UserInput::load_started(std::int64_t now_us) {
    catch_up();
    // A navigation of a frame inside the page starts no load of the main frame; its allowance
    // must not wait for a later load that the user did not ask for.
    const bool users = m_user_navigation_us != 0 && now_us >= m_user_navigation_us &&
                       now_us - m_user_navigation_us <= press_window_us;
    m_user_navigation_us = 0;
    m_taken_until_us = 0;
    m_user_load_until_us = users ? now_us + redirect_window_us : 0;
}

void UserInput::load_ended() {
    m_user_load_until_us = 0;
    m_taken_until_us = 0;
}

void UserInput::document_committed() {
    load_ended();
}

}  // namespace korvalun::shell
