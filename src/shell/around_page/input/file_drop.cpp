#include "shell/around_page/input/file_drop.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "shell/around_page/common/widget_style.h"
#include "shell/core/file_drop.h"
#include "shell/core/guarded.h"
#include "shell/platform/tasks.h"
#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr const char* uri_list_target = "text/uri-list";

// What a browser's page sees of a drag of files, made from the values the window passes in.
// It runs as a function of its arguments (no text of ours is pasted into it): phase is
// "move" (the pointer at x, y, before at px, py; px < 0 for none), "leave" (from px, py) or
// "drop" (at x, y, with payload's files and links, and the files' bytes in contents). While the
// drag moves, the page learns only that files come, as in a browser; the files themselves are given
// at the drop.
constexpr const char* page_body = R"js(
const at = (ax, ay) => document.elementFromPoint(ax, ay) || document.body || document.documentElement;
const coming = () => {
  const dt = new DataTransfer();
  Object.defineProperty(dt, "types", {value: Object.freeze(["Files"])});
  return dt;
};
const fire = (target, type, dt, related) => !target.dispatchEvent(new DragEvent(type, {
  bubbles: true, cancelable: type !== "dragleave", composed: true, clientX: x, clientY: y,
  dataTransfer: dt, relatedTarget: related || null}));
const fileInput = t => t instanceof HTMLInputElement && t.type === "file" && !t.disabled;
if (phase === "move") {
  const now = at(x, y);
  const before = px >= 0 ? at(px, py) : null;
  if (now !== before) {
    fire(now, "dragenter", coming(), before);
    if (before) fire(before, "dragleave", coming(), now);
  }
  fire(now, "dragover", coming());
  return "moved";
}
if (phase === "leave") {
  if (px >= 0) fire(at(px, py), "dragleave", coming());
  return "left";
}
const carried = JSON.parse(payload);
const target = at(x, y);
if (!fire(target, "dragover", coming()) && !fileInput(target)) {
  fire(target, "dragleave", coming());
  return "refused";
}
const dt = new DataTransfer();
for (const [i, f] of carried.files.entries()) {
  const text = atob(contents[i]);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  dt.items.add(new File([bytes], f.name, {type: f.type, lastModified: f.lastModified}));
}
if (carried.links.length) {
  dt.setData("text/uri-list", carried.links.join("\r\n"));
  dt.setData("text/plain", carried.links[0]);
}
if (fire(target, "drop", dt) || !fileInput(target) || !dt.files.length) return "dropped";
let files = dt.files;
if (!target.multiple) {
  const one = new DataTransfer();
  one.items.add(files[0]);
  files = one.files;
}
target.files = files;
target.dispatchEvent(new Event("input", {bubbles: true, composed: true}));
target.dispatchEvent(new Event("change", {bubbles: true}));
return "chosen";
)js";

const char* bar_css = R"css(
.kl-drop { background-color: #5c3a00; color: #ffffff; }
.kl-drop label { color: #ffffff; font-size: 11pt; }
)css";

gboolean on_motion(GtkWidget* /*widget*/, GdkDragContext* context, gint x, gint y, guint time,
                   gpointer self) noexcept {
    bool handled = false;
    guarded("a drop handler",
            [&] { handled = static_cast<FileDrop*>(self)->motion(context, x, y, time); });
    return handled ? TRUE : FALSE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint /*time*/, gpointer self) noexcept {
    guarded("a drop handler", [&] {
        if (static_cast<FileDrop*>(self)->left(context)) {
            g_signal_stop_emission_by_name(widget, "drag-leave");
        }
    });
}

gboolean on_drop(GtkWidget* /*widget*/, GdkDragContext* context, gint x, gint y, guint time,
                 gpointer self) noexcept {
    bool handled = false;
    guarded("a drop handler",
            [&] { handled = static_cast<FileDrop*>(self)->dropped(context, x, y, time); });
    return handled ? TRUE : FALSE;
}

void on_received(GtkWidget* widget, GdkDragContext* context, gint /*x*/, gint /*y*/,
                 GtkSelectionData* data, guint /*info*/, guint time, gpointer self) noexcept {
    guarded("a drop handler", [&] {
        if (static_cast<FileDrop*>(self)->received(context, data, time)) {
            g_signal_stop_emission_by_name(widget, "drag-data-received");
        }
    });
}

void on_page_told(GObject* view, GAsyncResult* result, gpointer /*self*/) noexcept {
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(view), result, &error);
    if (error != nullptr) {
        // The page went away meanwhile, or replaced what the drop needs: only a record.
        guarded("a drop handler", [&] {
            log::warn("app_lib", std::string("a drop failed in the page: ") + error->message);
        });
    }
}

gboolean on_leave_later(gpointer self) noexcept {
    guarded("a drop handler", [&] { static_cast<FileDrop*>(self)->leave_page(); });
    return G_SOURCE_REMOVE;
}

// The bar holds the button: it outlives it, and the handler touches nothing else.
void on_close(GtkButton* /*button*/, gpointer bar) noexcept {
    gtk_widget_hide(GTK_WIDGET(bar));
}

bool offers_uri_list(GtkWidget* widget, GdkDragContext* context) {
    g_autoptr(GtkTargetList) wanted = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add(wanted, gdk_atom_intern_static_string(uri_list_target), 0, 0);
    return gtk_drag_dest_find_target(widget, context, wanted) != GDK_NONE;
}

// What the page is told of the files, and the links; their bytes go apart (drop_contents).
std::string drop_payload(const DroppedFiles& files, const std::vector<std::string>& links) {
    nlohmann::json carried = {{"files", nlohmann::json::array()}, {"links", links}};
    for (const DroppedFile& file : files.files) {
        carried["files"].push_back(
            {{"name", file.name}, {"type", file.type}, {"lastModified", file.modified_ms}});
    }
    return carried.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The files' bytes as text the page can decode, each handed to the call without a copy and
// its bytes let go at once: at the size limit every copy counts. By index ("0", "1", …): the
// engine takes no arrays as arguments.
GVariant* drop_contents(DroppedFiles& files) {
    GVariantBuilder contents;
    g_variant_builder_init(&contents, G_VARIANT_TYPE_VARDICT);
    for (DroppedFile& file : files.files) {
        const std::string key = std::to_string(&file - files.files.data());
        char* text =
            g_base64_encode(reinterpret_cast<const guchar*>(file.bytes.data()), file.bytes.size());
        std::string().swap(file.bytes);
        g_variant_builder_add(&contents, "{sv}", key.c_str(), g_variant_new_take_string(text));
    }
    return g_variant_builder_end(&contents);
}

}  // namespace

FileDrop::FileDrop(WebKitWebView* view, GtkOverlay* overlay, const LockState& lock)
    : m_view(view), m_overlay(overlay), m_lock(lock) {
    // Before the engine's own handlers, which run last: a drag taken over never reaches it.
    g_signal_connect(m_view, "drag-motion", G_CALLBACK(on_motion), this);
    g_signal_connect(m_view, "drag-leave", G_CALLBACK(on_leave), this);
    g_signal_connect(m_view, "drag-drop", G_CALLBACK(on_drop), this);
    g_signal_connect(m_view, "drag-data-received", G_CALLBACK(on_received), this);
}

FileDrop::~FileDrop() {
    *m_alive = false;
    g_clear_handle_id(&m_leave_source, g_source_remove);
    g_signal_handlers_disconnect_by_data(m_view, this);
}

bool FileDrop::ours(GdkDragContext* context) const {
    return m_drag && m_drag.get() == context;
}

DropHandling FileDrop::handling(GdkDragContext* context) const {
    const DragFrom from =
        gtk_drag_get_source_widget(context) != nullptr ? DragFrom::program : DragFrom::outside;
    return decide_drop(from, offers_uri_list(GTK_WIDGET(m_view), context), m_lock.locked());
}

bool FileDrop::motion(GdkDragContext* context, int x, int y, guint time) {
    switch (handling(context)) {
        case DropHandling::engine:
            return false;
        case DropHandling::refuse:
            gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
            return true;
        case DropHandling::take_over:
            break;
    }
    if (!ours(context)) {
        m_drag = GObjectPtr<GdkDragContext>::ref(context);
        m_dropping = false;
        m_last_x = m_last_y = -1;
    }
    g_clear_handle_id(&m_leave_source, g_source_remove);
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    const double zoom = webkit_web_view_get_zoom_level(m_view);
    tell_page("move", x / zoom, y / zoom, m_last_x, m_last_y);
    m_last_x = x / zoom;
    m_last_y = y / zoom;
    return true;
}

bool FileDrop::left(GdkDragContext* context) {
    if (!ours(context)) {
        return false;
    }
    // The toolkit says "left" also just before a drop: the page hears it only when no drop
    // follows at once.
    if (m_leave_source == 0 && !m_dropping) {
        m_leave_source = g_idle_add(on_leave_later, this);
    }
    return true;
}

void FileDrop::leave_page() {
    m_leave_source = 0;
    if (!m_dropping) {
        tell_page("leave", 0, 0, m_last_x, m_last_y);
        m_drag.reset();
        m_last_x = m_last_y = -1;
    }
}

bool FileDrop::dropped(GdkDragContext* context, int x, int y, guint time) {
    const DropHandling handling_now = handling(context);
    if (handling_now == DropHandling::engine) {
        return false;
    }
    g_clear_handle_id(&m_leave_source, g_source_remove);
    if (handling_now == DropHandling::refuse) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        return true;
    }
    m_drag = GObjectPtr<GdkDragContext>::ref(context);
    m_dropping = true;
    const double zoom = webkit_web_view_get_zoom_level(m_view);
    m_drop_x = x / zoom;
    m_drop_y = y / zoom;
    gtk_drag_get_data(GTK_WIDGET(m_view), context, gdk_atom_intern_static_string(uri_list_target),
                      time);
    return true;
}

bool FileDrop::received(GdkDragContext* context, GtkSelectionData* data, guint time) {
    if (!ours(context) || !m_dropping) {
        return false;
    }
    m_drag.reset();
    m_dropping = false;
    m_last_x = m_last_y = -1;
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    const DropList list =
        bytes != nullptr && length > 0
            ? parse_drop_list(std::string_view(reinterpret_cast<const char*>(bytes),
                                               static_cast<std::size_t>(length)))
            : DropList{};
    // The data is copied: the source may go now, whatever becomes of the drop.
    const bool any = !list.too_many && (!list.files.empty() || !list.links.empty());
    gtk_drag_finish(context, any ? TRUE : FALSE, FALSE, time);
    if (list.too_many) {
        show_message(_("Too many items were dropped at once. Nothing was given to the page."));
        tell_page("leave", 0, 0, m_drop_x, m_drop_y);
        return true;
    }
    const double x = m_drop_x;
    const double y = m_drop_y;
    const std::uint64_t document = m_document;
    std::weak_ptr<bool> alive = m_alive;
    const std::size_t skipped = list.skipped;
    auto job = [this, alive, x, y, document, skipped, paths = list.files,
                links = list.links]() mutable {
        auto files = std::make_shared<DroppedFiles>(read_dropped_files(paths, max_drop_bytes));
        files->skipped += skipped;
        tasks::post_to_main([this, alive, x, y, document, files, links = std::move(links)] {
            if (auto a = alive.lock(); !a || !*a || document != m_document) {
                return;
            }
            guarded("a drop", [&] { hand_over(*files, links, x, y); });
        });
    };
    // False only when the program is ending: the drop then goes with it.
    (void)tasks::spawn_blocking(std::move(job));
    return true;
}

void FileDrop::hand_over(DroppedFiles& files, const std::vector<std::string>& links, double x,
                         double y) {
    if (files.too_large) {
        g_autofree char* limit = g_format_size_full(max_drop_bytes, G_FORMAT_SIZE_IEC_UNITS);
        show_message(i18n::fill(_("The dropped files are too large to give to the page (more "
                                  "than %s together). Nothing was given to it."),
                                {limit}));
        tell_page("leave", 0, 0, x, y);
        return;
    }
    if (files.skipped > 0) {
        show_message(
            _("Some of the dropped items are not files that can be read (folders, links, "
              "or files that are gone) and were left out."));
    }
    if (files.files.empty() && links.empty()) {
        tell_page("leave", 0, 0, x, y);
        return;
    }
    tell_page("drop", x, y, -1, -1, drop_payload(files, links), drop_contents(files));
}

void FileDrop::tell_page(const char* phase, double x, double y, double px, double py,
                         const std::string& payload, GVariant* contents) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "phase", g_variant_new_string(phase));
    g_variant_builder_add(&args, "{sv}", "x", g_variant_new_double(x));
    g_variant_builder_add(&args, "{sv}", "y", g_variant_new_double(y));
    g_variant_builder_add(&args, "{sv}", "px", g_variant_new_double(px));
    g_variant_builder_add(&args, "{sv}", "py", g_variant_new_double(py));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    if (contents != nullptr) {
        g_variant_builder_add(&args, "{sv}", "contents", contents);
    }
    // The page's own world: its listeners are what the events are for, and nothing is passed
    // that it is not given anyway.
    webkit_web_view_call_async_javascript_function(m_view, page_body, -1,
                                                   g_variant_builder_end(&args), nullptr, nullptr,
                                                   nullptr, on_page_told, nullptr);
}

void FileDrop::show_message(const std::string& text) {
    if (m_bar == nullptr) {
        GtkWidget* label = gtk_label_new("");
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
        GtkWidget* close =
            gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
        gtk_widget_set_tooltip_text(close, _("Close"));
        m_bar = add_overlay_bar(m_overlay, GTK_ALIGN_START, bar_css, "kl-drop", label, {close});
        m_text = GTK_LABEL(label);
        g_signal_connect(close, "clicked", G_CALLBACK(on_close), m_bar);
    }
    gtk_label_set_text(m_text, text.c_str());
    gtk_widget_show(m_bar);
    // Also for whoever reads the program's output; it names no file.
    g_printerr("KorvaLUN: %s\n", text.c_str());
}

}  // namespace korvalun::shell
