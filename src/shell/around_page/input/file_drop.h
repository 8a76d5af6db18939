#pragma once

// Files dragged onto the window from a file manager. The engine's own handling gives the page
// the files' addresses on the disk (a file: URI in the dropped HTML and text); the window
// takes such drags over instead and gives the page what a browser does: while the drag moves,
// dragenter, dragover and dragleave saying that files come; at the drop, the files themselves
// (name, type, size, time and contents, never a path) in a drop event, or in the file input
// they fell on. Drags that the page starts itself and plain text from elsewhere stay the
// engine's; while the window is locked nothing is dropped at all.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/around_page/common/window_hooks.h"
#include "shell/core/file_drop.h"
#include "shell/core/lock_state.h"
#include "shell/platform/dropped_files.h"
#include "shell/platform/gobject_ptr.h"

namespace korvalun::shell {

class FileDrop final : public WindowHooks {
  public:
    // lock says whether the window's lock is on.
    FileDrop(WebKitWebView* view, GtkOverlay* overlay, const LockState& lock);
    ~FileDrop() override;
    FileDrop(const FileDrop&) = delete;
    FileDrop& operator=(const FileDrop&) = delete;

    // Files read for a document that has gone are not given to the next one.
    void on_committed() override { ++m_document; }

    // Entry points of the toolkit callbacks; true when the window handled the signal.
    [[nodiscard]] bool motion(GdkDragContext* context, int x, int y, guint time);
    [[nodiscard]] bool left(GdkDragContext* context);
    [[nodiscard]] bool dropped(GdkDragContext* context, int x, int y, guint time);
    [[nodiscard]] bool received(GdkDragContext* context, GtkSelectionData* data, guint time);
    void leave_page();

  private:
    [[nodiscard]] bool ours(GdkDragContext* context) const;
    [[nodiscard]] DropHandling handling(GdkDragContext* context) const;
    // The page's side of the drag at (x, y), after (px, py) where it was (-1: nowhere).
    void tell_page(const char* phase, double x, double y, double px, double py,
                   const std::string& payload = "{}", GVariant* contents = nullptr);
    // Gives the page what was read (and lets the bytes go), at (x, y) where the drop fell.
    void hand_over(DroppedFiles& files, const std::vector<std::string>& links, double x, double y);
    void show_message(const std::string& text);

    WebKitWebView* m_view;
    GtkOverlay* m_overlay;
    const LockState& m_lock;
    GObjectPtr<GdkDragContext> m_drag;  // the drag the window took over, while it lasts
    bool m_dropping = false;            // its drop came: the data is on its way
    double m_last_x = -1;               // where the page last heard of it, in CSS pixels
    double m_last_y = -1;
    double m_drop_x = 0;
    double m_drop_y = 0;
    guint m_leave_source = 0;
    std::uint64_t m_document = 0;
    GtkWidget* m_bar = nullptr;  // made the first time there is something to say
    GtkLabel* m_text = nullptr;
    // Reads under way hold this weakly: a window gone by their end hears nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace korvalun::shell
