#pragma once

// A page whose web process stops answering (a script that never returns) would leave a
// window that takes no click and no key. A bar over the page says so and offers to wait or
// to reload, which ends the hung process and loads the page again in a new one.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/around_page/common/window_hooks.h"

namespace korvalun::shell {

class HangBar final : public WindowHooks {
  public:
    // overlay holds the webview; the bar goes over its top.
    HangBar(WebKitWebView* view, GtkOverlay* overlay);
    ~HangBar() override;
    HangBar(const HangBar&) = delete;
    HangBar& operator=(const HangBar&) = delete;

    // The user's reload (F5, the bar's button): when the page is not responding, ends its
    // process (the load guard then loads the page again) and answers true.
    [[nodiscard]] bool reload_if_hung();
    // The user acts on the page: ask its process for an answer, and say so when none comes.
    void probe();

    void on_responsiveness_changed(bool responsive) override;
    void on_committed() override;
    void on_web_process_ended(WebKitWebProcessTerminationReason reason) override;

    // Wait hides the bar until the process answers again or stops answering anew.
    void wait();
    void reload();
    // The probe of that number came back: answered, or with the process gone.
    void on_probe_finished(unsigned number, bool answered);

  private:
    void build();
    void update();
    // The page answers again, or goes: nothing is hung any more.
    void clear_hang();
    static gboolean on_probe_timeout(gpointer self) noexcept;

    WebKitWebView* m_view;
    GtkOverlay* m_overlay;
    // Made the first time a page hangs: most sessions never see it.
    GtkWidget* m_bar = nullptr;
    bool m_showing = false;
    // Not responding, by the engine's word and by our own probe. The engine counts only some
    // of the events it sends (a mouse move sent first to a hung process holds back the clicks
    // after it), so a press also asks the process for an answer of its own.
    bool m_engine_hung = false;
    bool m_probe_hung = false;
    bool m_waited = false;  // the user chose Wait for this hang
    guint m_probe_source = 0;
    unsigned m_probe_number = 0;  // the probe in flight, if m_probe_source is set
    // Probe answers come back after the bar may be gone; they hold a weak reference to this.
    std::shared_ptr<HangBar*> m_alive = std::make_shared<HangBar*>(this);
};

}  // namespace korvalun::shell
