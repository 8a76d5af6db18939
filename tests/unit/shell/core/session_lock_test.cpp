/*
 * Checks which signals from the desktop lock the window, and for what reason. Each case passes one
 * event to session_lock_reason, along with whether logind knows the session, and nothing is kept
 * between cases.
 */
#include <gtest/gtest.h>

#include <optional>

#include "shell/core/session_lock.h"

namespace korvalun::shell {
namespace {

TEST(SessionLock, EachDesktopsWordLocksAndNothingElseDoes) {
    using S = SessionSignal;
    using R = SessionLockReason;
    struct Case {
        SessionEvent event;
        // Decides only whether the general screensaver signal counts. Sleep and GNOME's own
        // screensaver lock with either value.
        bool logind_knows_session;
        // nullopt means that the event does not lock.
        std::optional<R> reason;
    };
    // An event is the signal, its value, and whether it concerns our own session. A session_lock
    // needs no true value, since its arrival is the message, but it must be for our session. The
    // locked hint needs both to be true. For sleep and the screensavers, false marks the end of
    // the state and locks nothing.
    const Case cases[] = {
        {{S::prepare_for_sleep, true}, true, R::suspend},
        {{S::prepare_for_sleep, true}, false, R::suspend},
        {{S::prepare_for_sleep, false}, true, std::nullopt},
        {{S::session_lock, false, true}, true, R::session_locked},
        {{S::session_lock, false, false}, true, std::nullopt},  // another session's
        // GNOME Shell's own lock: LockedHint and its ActiveChanged, with no Lock at all.
        {{S::session_locked_hint, true, true}, true, R::session_locked},
        {{S::session_locked_hint, false, true}, true, std::nullopt},
        {{S::session_locked_hint, true, false}, true, std::nullopt},
        {{S::gnome_screensaver_active, true}, true, R::screensaver},
        {{S::gnome_screensaver_active, true}, false, R::screensaver},
        {{S::gnome_screensaver_active, false}, true, std::nullopt},
        // Another desktop's screensaver counts only where logind does not know the session.
        {{S::screensaver_active, true}, false, R::screensaver},
        {{S::screensaver_active, true}, true, std::nullopt},
        {{S::screensaver_active, false}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(session_lock_reason(c.event, c.logind_knows_session), c.reason)
            << static_cast<int>(c.event.signal) << " value " << c.event.value << " own "
            << c.event.own_session << " logind " << c.logind_knows_session;
    }
}

}  // namespace
}  // namespace korvalun::shell
