/*
 * Pairs key presses by remembering when an unpaired first one came, with zero meaning none is
 * pending.
 */
#include "shell/core/double_press.h"

namespace korvalun::shell {

bool DoublePress::press(std::int64_t now_us, bool repeat) {
    if (repeat) {
        return false;
    }
    if (m_first_us != 0 && now_us >= m_first_us && now_us - m_first_us <= within_us) {
        m_first_us = 0;
        return true;
    }
    // A press that comes too late becomes the first of a new pair.
    m_first_us = now_us;
    return false;
}

}  // namespace korvalun::shell
