#pragma once

// A public computer's session: nothing of it is kept on disk (the window makes it so), and it
// is forgotten after the chosen time without input in the window, the same forget as "Forget
// this device" but without the question. A notice over the page says so half a minute
// before, and any input (a key, a click, the pointer moving) takes it away and starts the time
// again. While the window is locked nothing is forgotten: the time starts again at the
// unlock.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/lock_rules.h"

namespace korvalun::shell {

class PublicSession final : public WindowHooks {
  public:
    // forget: carries out the forget, without asking.
    PublicSession(GtkWindow* window, WebKitWebView* view, GtkOverlay* overlay,
                  LockAfter forget_after, std::function<void()> forget);
    ~PublicSession() override;
    PublicSession(const PublicSession&) = delete;
    PublicSession& operator=(const PublicSession&) = delete;

    void set_forget_after(LockAfter after);
    // Seconds instead of the choice's minutes (0: the choice): for tests only.
    void set_idle_seconds(std::int64_t seconds);

    // Entry points of the toolkit callbacks.
    void input_seen();
    void tick();
    void on_lock_changed(bool locked) override;

  private:
    void restart();
    void hide_notice();
    [[nodiscard]] std::int64_t limit() const;

    GtkWindow* m_window;
    WebKitWebView* m_view;
    GtkWidget* m_notice = nullptr;  // the overlay owns it
    GtkLabel* m_notice_text = nullptr;
    std::function<void()> m_forget;
    LockAfter m_forget_after;
    std::int64_t m_idle_seconds = 0;
    std::int64_t m_last_input_us = 0;
    guint m_tick_source = 0;
    bool m_locked = false;
    bool m_forgotten = false;
};

}  // namespace korvalun::shell
