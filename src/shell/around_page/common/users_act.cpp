/*
 * Sorts events by their type alone: the start of an act counts, while releases and focus changes
 * do not.
 */
#include "shell/around_page/common/users_act.h"

namespace korvalun::shell {

bool is_users_act(const GdkEvent* event) {
    switch (event->type) {
        case GDK_KEY_PRESS:
        case GDK_BUTTON_PRESS:
        case GDK_MOTION_NOTIFY:
        case GDK_SCROLL:
        case GDK_TOUCH_BEGIN:
            return true;
        default:
            return false;
    }
}

}  // namespace korvalun::shell
