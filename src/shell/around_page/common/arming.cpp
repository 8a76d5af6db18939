#include "shell/around_page/common/arming.h"

#include <utility>

namespace korvalun::shell {

Arming::Arming(std::function<void(bool)> set_sensitive)
    : m_set_sensitive(std::move(set_sensitive)) {}

Arming::~Arming() {
    stop();
}

void Arming::start() {
    stop();
    m_set_sensitive(false);
    m_source = g_timeout_add(arming_ms, on_armed, this);
}

void Arming::stop() {
    if (m_source != 0) {
        g_source_remove(m_source);
        m_source = 0;
    }
}

gboolean Arming::on_armed(gpointer self) noexcept {
    auto* arming = static_cast<Arming*>(self);
    arming->m_source = 0;
    try {
        arming->m_set_sensitive(true);
    } catch (...) {
        // Setting a widget's state does not throw; the buttons would only stay waiting.
    }
    return G_SOURCE_REMOVE;
}

}  // namespace korvalun::shell
