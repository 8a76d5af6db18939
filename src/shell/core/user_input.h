#pragma once

// The program's own record of the user's input on a webview, as plain values.
#include <cstdint>
#include <vector>

#include "shell/core/application.h"
#include "shell/core/lock_state.h"

namespace korvalun::shell {

// What the engine says of one navigation, as the record needs it.
struct NavigationFacts {
    enum class Kind { link, form, reload, back_forward, form_resubmitted, other };
    Kind kind = Kind::other;
    bool redirect = false;
    // The engine's gesture flag: it follows a press through timers and promises for a while.
    bool user_gesture = false;
};

// What the user really did on one webview, as the toolkit delivered it: a script can click,
// focus and dispatch events inside its page, but it cannot make the display server deliver
// a press to this widget. Everything that reaches the desktop or takes the screen is checked
// against this record, never against what the page claims. Times are monotonic microseconds.
class UserInput {
  public:
    // A record that is never locked (a document without a window).
    UserInput() = default;
    // lock is the window's one record of the lock, which outlives this.
    explicit UserInput(const LockState& lock) : m_lock(&lock) {}

    // How long a press counts as the reason for what follows it.
    static constexpr std::int64_t press_window_us = std::int64_t{2} * 1000 * 1000;
    // How long a press counts for what the page asks for while handling it (a pop-up menu,
    // full screen): a little more than a second, because the page's handler, the bridge and
    // the interface thread all stand between the press and the request, and a loaded
    // computer slows each of them.
    static constexpr std::int64_t handling_window_us = std::int64_t{1500} * 1000;
    // How long a load that the user started may take to redirect elsewhere.
    static constexpr std::int64_t redirect_window_us = std::int64_t{15} * 1000 * 1000;
    // How long a press counts for a download it starts: the server's answer, which makes the
    // download, may take a few seconds after the click on its link.
    static constexpr std::int64_t download_window_us = std::int64_t{5} * 1000 * 1000;

    void pressed(std::int64_t now_us);
    // A key went down, by its hardware code. A key held down repeats its press without a
    // release in between; the repeats are the same press and do not count again.
    void key_pressed(std::uint32_t key, std::int64_t now_us);
    void key_released(std::uint32_t key);
    // The keyboard went to another widget: the releases of the keys held now go there.
    void keys_lost();
    // True while the page may be handling a real press that came within `within_us`.
    [[nodiscard]] bool handling_press(std::int64_t now_us, std::int64_t within_us) const;
    // Who started this navigation. A navigation counted as the user's uses up the press (or
    // the redirect allowance of its load) that it was counted against.
    [[nodiscard]] Initiator classify(const NavigationFacts& navigation, std::int64_t now_us);
    // The navigation went ahead. The user's own navigation starts the main frame's next load;
    // a redirect of that load that went ahead keeps the load the user's.
    void load_went_ahead(const NavigationFacts& navigation, Initiator initiator,
                         std::int64_t now_us);
    // The main frame's load began: it is the user's when the user's navigation was the last to
    // go ahead, and a redirect of it may then leave the origin. Any other load (a script's,
    // an automatic retry of the same address) ends the allowance.
    void load_started(std::int64_t now_us);
    // The main frame's load failed: nothing of it can redirect any more.
    void load_ended();
    void document_committed();
    // True once for each fresh press: the print dialog opens at most once for it.
    [[nodiscard]] bool take_press_for_print(std::int64_t now_us);
    // True once for each press that the page is handling now: one entry into full screen.
    [[nodiscard]] bool take_press_for_fullscreen(std::int64_t now_us);
    // The press of this moment takes nothing to full screen any more: the user has just left
    // it, and the key that did so must not let the page straight back in.
    void use_up_press_for_fullscreen();
    // True once for each press within download_window_us: one download saved without asking.
    [[nodiscard]] bool take_press_for_download(std::int64_t now_us);

    // While the window is locked nothing counts as the user's act on the page: the person at
    // the keyboard may not be the user. A press from before the lock is used up with it.
    [[nodiscard]] bool locked() const;

  private:
    // Whether a lock came since the record was last brought up to date, and bringing it.
    [[nodiscard]] bool stale() const;
    void catch_up();

    const LockState* m_lock = nullptr;
    unsigned m_seen_locks = 0;
    std::int64_t m_press_us = 0;
    bool m_press_unused = false;
    bool m_print_unused = false;
    // When the user's navigation went ahead, until the load it starts begins (0: none).
    std::int64_t m_user_navigation_us = 0;
    // Until when the current load, which the user started, may redirect elsewhere (0: it is
    // not the user's, or its one redirect elsewhere is used up).
    bool m_fullscreen_unused = false;
    bool m_download_unused = false;
    std::int64_t m_user_load_until_us = 0;
    // The allowance a redirect took, given back when that redirect stays inside the window.
    std::int64_t m_taken_until_us = 0;
    std::vector<std::uint32_t> m_keys_down;
};

}  // namespace korvalun::shell
