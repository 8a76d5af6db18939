#include "shell/core/session_lock.h"

namespace korvalun::shell {

std::optional<SessionLockReason> session_lock_reason(const SessionEvent& event,
                                                     bool logind_knows_session) {
    switch (event.signal) {
        case SessionSignal::prepare_for_sleep:
            if (event.value) {
                return SessionLockReason::suspend;
            }
            break;
        case SessionSignal::session_lock:
            if (event.own_session) {
                return SessionLockReason::session_locked;
            }
            break;
        case SessionSignal::session_locked_hint:
            // Only the turn to locked: the hint going back to false is the desktop's own
            // unlock, which is not the user's password for this window.
            if (event.own_session && event.value) {
                return SessionLockReason::session_locked;
            }
            break;
        case SessionSignal::screensaver_active:
            // Where logind knows the session, its Lock and LockedHint are the session's word;
            // a freedesktop screensaver that merely blanks the screen must not ask for the
            // password as well.
            if (event.value && !logind_knows_session) {
                return SessionLockReason::screensaver;
            }
            break;
        case SessionSignal::gnome_screensaver_active:
            // GNOME Shell says this as its lock screen comes up, also where logind answers
            // (it sends no Lock), and before its LockedHint reaches the system bus.
            if (event.value) {
                return SessionLockReason::screensaver;
            }
            break;
    }
    return std::nullopt;
}

}  // namespace korvalun::shell
