#pragma once

// The wait of a question the page brought up: its buttons take no press and no key in its
// first moment, so that a press meant for the page (the second of a double click, say) or a
// key typed without looking cannot answer it.
#include <glib.h>

#include <functional>

namespace korvalun::shell {

// How long the buttons wait before they take a press or a key, in milliseconds.
inline constexpr unsigned arming_ms = 1000;

class Arming {
  public:
    // set_sensitive(false) at each start, set_sensitive(true) once arming_ms have passed.
    explicit Arming(std::function<void(bool)> set_sensitive);
    ~Arming();
    Arming(const Arming&) = delete;
    Arming& operator=(const Arming&) = delete;

    // The buttons wait afresh, from now.
    void start();
    // No more waiting to do: whatever waits is forgotten, the buttons left as they are.
    void stop();
    [[nodiscard]] bool waiting() const { return m_source != 0; }

  private:
    static gboolean on_armed(gpointer self) noexcept;

    std::function<void(bool)> m_set_sensitive;
    guint m_source = 0;
};

}  // namespace korvalun::shell
