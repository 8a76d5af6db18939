#pragma once

// Which of the desktop session's signals lock the window. Desktops say "the session is now
// locked" in different words: logind's Lock for the session (what loginctl lock-session and
// most desktops send), the session's LockedHint turning true (what GNOME Shell sets when its
// own lock screen comes up, without any Lock), GNOME Shell's own ActiveChanged(true), and
// the freedesktop screensaver's ActiveChanged(true); logind's PrepareForSleep(true) comes
// before a suspend. Nothing here unlocks: only the user's password does that.
#include <optional>

namespace korvalun::shell {

enum class SessionLockReason { session_locked, screensaver, suspend };

enum class SessionSignal {
    prepare_for_sleep,         // logind's PrepareForSleep(value)
    session_lock,              // logind's Lock on a session object
    session_locked_hint,       // a session object's LockedHint changed to value
    screensaver_active,        // org.freedesktop.ScreenSaver's ActiveChanged(value)
    gnome_screensaver_active,  // org.gnome.ScreenSaver's ActiveChanged(value)
};

struct SessionEvent {
    SessionSignal signal;
    bool value = false;
    // The signal is about logind's object of the session the program runs in (Lock and
    // LockedHint); false while logind has not said which session that is.
    bool own_session = false;
};

// Why the window locks at the event, or nothing. logind_knows_session: logind told the
// program its session, so its word on the session is the one that counts.
[[nodiscard]] std::optional<SessionLockReason> session_lock_reason(const SessionEvent& event,
                                                                   bool logind_knows_session);

}  // namespace korvalun::shell
