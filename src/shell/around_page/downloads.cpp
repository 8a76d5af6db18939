/*
 * Saves the page's downloads in the user's folder and reports on them in a bar at the bottom of
 * the page. The engine's signals arrive through static callbacks: a start makes an entry in
 * m_active, the destination step creates an empty file and records its path there, a failure marks
 * the entry and removes the partial file, and the finish erases the entry and, after a success,
 * sets m_last_path. The bar's buttons act on that path away from the interface thread and post a
 * failure back to it, where m_alive tells whether the object still exists.
 */
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "shell/around_page/downloads.h"
#include "shell/around_page/widget_style.h"
#include "shell/core/download_decision.h"
#include "shell/core/download_names.h"
#include "shell/core/guarded.h"
#include "shell/platform/opener.h"
#include "shell/platform/tasks.h"
#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

// The return value copies the text before g_autofree frees GLib's buffer; the helpers below do the
// same.
std::string base_name(const std::string& path) {
    g_autofree char* name = g_path_get_basename(path.c_str());
    return name;
}

std::string dir_name(const std::string& path) {
    g_autofree char* dir = g_path_get_dirname(path.c_str());
    return dir;
}

// Why a download ended without a file, in the user's words.
std::string download_failure_text(const std::string& name, const GError* error) {
    // Tested first, because a cancelled download comes with an error too and would otherwise read
    // as a failure.
    if (error != nullptr &&
        g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        return i18n::fill(_("The download of “%s” was cancelled. Nothing was saved."), {name});
    }
    if (error == nullptr || error->message == nullptr || *error->message == '\0') {
        return i18n::fill(_("The download of “%s” failed. Nothing was saved."), {name});
    }
    return i18n::fill(_("The download of “%s” failed: %s. Nothing was saved."),
                      {name, error->message});
}

// GLib gives no URI for a path that is not absolute; the result is then empty, which reveal checks
// before it asks the file manager.
std::string file_uri(const std::string& path) {
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    return uri != nullptr ? uri : "";
}

// The desktop's file manager shows the file selected in its folder; without one, the folder
// opens with whatever the desktop uses for folders. Runs on the blocking pool.
Result<void> reveal(const std::string& path) {
    const std::string uri = file_uri(path);
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus != nullptr && !uri.empty()) {
        const char* items[] = {uri.c_str(), nullptr};
        // The call blocks for up to 5000 ms. Its error is not asked for: a missing file manager, a
        // refusal and a timeout all give a null reply and lead to the folder below.
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply != nullptr) {
            return {};
        }
    }
    return open_with_default_app(file_uri(dir_name(path)));
}

// GLib calls these plain functions with the Downloads as their data. They are noexcept, so an
// exception that got out of one would end the process rather than unwind through GLib's C code.
void started_cb(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer self) noexcept {
    guarded("a download handler", [&] { static_cast<Downloads*>(self)->on_started(download); });
}

// handled turns true only when on_decide_destination has set a destination, so every other way out
// of the guarded call ends in the cancel. TRUE tells the engine that the matter is settled either
// way.
gboolean destination_cb(WebKitDownload* download, gchar* suggested, gpointer self) noexcept {
    bool handled = false;
    guarded("a download handler", [&] {
        handled = static_cast<Downloads*>(self)->on_decide_destination(download, suggested);
    });
    if (!handled) {
        // Never let the engine pick a place of its own: it could be an existing file.
        webkit_download_cancel(download);
    }
    return TRUE;
}

void failed_cb(WebKitDownload* download, GError* error, gpointer self) noexcept {
    guarded("a download handler",
            [&] { static_cast<Downloads*>(self)->on_failed(download, error); });
}

void finished_cb(WebKitDownload* download, gpointer self) noexcept {
    guarded("a download handler", [&] { static_cast<Downloads*>(self)->on_finished(download); });
}

void open_cb(GtkButton* /*button*/, gpointer self) noexcept {
    guarded("a download handler", [&] { static_cast<Downloads*>(self)->open_file(); });
}

void reveal_cb(GtkButton* /*button*/, gpointer self) noexcept {
    guarded("a download handler", [&] { static_cast<Downloads*>(self)->show_in_folder(); });
}

void dismiss_cb(GtkButton* /*button*/, gpointer self) noexcept {
    guarded("a download handler", [&] { static_cast<Downloads*>(self)->dismiss(); });
}

// The class sits on the bar alone. The label rule reaches the text because style_widgets adds the
// same provider to the label, which finds the class on its ancestor.
const char* bar_css = R"css(
.kl-downloads { background-color: #1f4e4a; color: #ffffff; }
.kl-downloads label { color: #ffffff; font-size: 11pt; }
)css";

}  // namespace

// Asked afresh for each download, so a folder removed in the meantime is made again.
Result<std::string> download_folder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    std::string dir;
    if (special != nullptr && *special != '\0') {
        dir = special;
    } else {
        // Used when the desktop names no download folder: a home of /home/u gives
        // /home/u/Downloads.
        const char* home = g_get_home_dir();
        if (home == nullptr || *home == '\0') {
            return fail(_("there is no home folder to save downloads in"));
        }
        dir = std::string(home) + "/Downloads";
    }
    // A folder that is already there counts as success; missing parents are created along with it.
    if (g_mkdir_with_parents(dir.c_str(), 0755) != 0) {
        return fail(i18n::fill(_("could not create the download folder %s"), {dir}));
    }
    return dir;
}

Downloads::Downloads(WebKitWebView* view, GtkOverlay* overlay)
    : m_view(view), m_context(webkit_web_view_get_context(view)) {
    // GObject sets these members to null when the view or the context goes, which is how the
    // destructor knows what it may still touch. They are registered by address, so the object must
    // not move while they are.
    g_object_add_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
    g_object_add_weak_pointer(G_OBJECT(m_context), reinterpret_cast<gpointer*>(&m_context));
    g_signal_connect(m_context, "download-started", G_CALLBACK(started_cb), this);

    GtkWidget* text = gtk_label_new("");
    gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(text), 0.0F);
    gtk_label_set_selectable(GTK_LABEL(text), TRUE);
    // Making a label selectable also lets it take the focus, so this has to come after it: the
    // text can be marked with the mouse but is no stop for the Tab key.
    gtk_widget_set_can_focus(text, FALSE);
    GtkWidget* open = gtk_button_new_with_mnemonic(_("_Open"));
    GtkWidget* reveal_button = gtk_button_new_with_mnemonic(_("Show in _folder"));
    GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_BUTTON);
    gtk_widget_set_tooltip_text(close, _("Close"));
    GtkWidget* bar = add_overlay_bar(overlay, GTK_ALIGN_END, bar_css, "kl-downloads", text,
                                     {open, reveal_button, close});
    g_signal_connect(open, "clicked", G_CALLBACK(open_cb), this);
    g_signal_connect(reveal_button, "clicked", G_CALLBACK(reveal_cb), this);
    g_signal_connect(close, "clicked", G_CALLBACK(dismiss_cb), this);
    m_bar = bar;
    m_text = GTK_LABEL(text);
    m_open = open;
    m_reveal = reveal_button;
}

// The flag goes down first, so that a failure still on its way from the pool finds it false and
// leaves the object alone. The downloads in m_active are valid here because each entry holds a
// reference.
Downloads::~Downloads() {
    *m_alive = false;
    for (const auto& [download, active] : m_active) {
        g_signal_handlers_disconnect_by_data(download, this);
    }
    if (m_context != nullptr) {
        g_signal_handlers_disconnect_by_data(m_context, this);
        g_object_remove_weak_pointer(G_OBJECT(m_context), reinterpret_cast<gpointer*>(&m_context));
    }
    if (m_view != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
    }
}

// True means the decision has been used, as a download or by ignoring it; false leaves it
// untouched for whoever decides next.
bool Downloads::decide_response(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    if (response == nullptr) {
        return false;
    }
    const char* uri = webkit_uri_response_get_uri(response);
    const char* mime = webkit_uri_response_get_mime_type(response);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    // There may be no HTTP headers at all; a missing header or type goes into the facts as empty
    // text.
    const char* disposition =
        headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    const ResponseFacts facts{
        webkit_response_policy_decision_is_main_frame_main_resource(decision) != FALSE,
        uri != nullptr && g_str_has_prefix(uri, "data:"),
        webkit_uri_response_get_status_code(response),
        mime != nullptr ? mime : "",
        disposition != nullptr ? disposition : "",
    };
    // The qualifier picks the free function with the rule; without it the name would find this
    // member.
    switch (shell::decide_response(facts)) {
        case ResponseAction::download:
            webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
            return true;
        case ResponseAction::ignore:
            webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
            return true;
        case ResponseAction::leave_to_engine:
            break;
    }
    return false;
}

// Without an action there is no telling how the navigation came about, so the answer is no.
// Otherwise the rule weighs the scheme, whether a link was clicked and whether the user's own
// gesture was behind it.
bool Downloads::is_data_download(const url::Url& target, WebKitNavigationAction* action) {
    return action != nullptr &&
           lets_data_link_through(target.scheme(),
                                  webkit_navigation_action_get_navigation_type(action) ==
                                      WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
                                  webkit_navigation_action_is_user_gesture(action) != FALSE);
}

// Has to run before the engine asks for a destination, since the three later steps reach this
// object only through the handlers connected here.
void Downloads::on_started(WebKitDownload* download) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(destination_cb), this);
    g_signal_connect(download, "failed", G_CALLBACK(failed_cb), this);
    g_signal_connect(download, "finished", G_CALLBACK(finished_cb), this);
    // Held until it ends, so that our handlers can be taken off it if we go first.
    m_active[download].download = GObjectPtr<WebKitDownload>::ref(download);
}

// Both early returns mark the entry as failed before false makes destination_cb cancel the
// download, so on_finished will not announce a saved file.
bool Downloads::on_decide_destination(WebKitDownload* download, const char* suggested) {
    auto folder = download_folder();
    if (!folder) {
        mark_failed(download);
        say(i18n::fill(_("The download could not be saved: %s."), {folder.error().message}), false);
        return false;
    }
    const std::string name = safe_file_name(suggested != nullptr ? suggested : "");
    auto path = create_free_file(*folder, name);
    if (!path) {
        mark_failed(download);
        say(i18n::fill(_("The download of “%s” could not be saved: %s."),
                       {name, path.error().message}),
            false);
        return false;
    }
    // Recorded before the engine learns of the destination, so that a failure at any later moment
    // finds the file to remove.
    if (Active* active = active_of(download)) {
        active->path = *path;
    }
    // The file is ours now (we just created it, empty): the engine may write over it, and
    // only over it.
    webkit_download_set_allow_overwrite(download, TRUE);
    // The engine takes a URI here, not a path. The bar then shows the name of the file really
    // created, read back from its path.
    webkit_download_set_destination(download, file_uri(*path).c_str());
    say(i18n::fill(_("Downloading “%s”…"), {base_name(*path)}), false);
    return true;
}

// The entry is marked but stays in m_active: the engine sends finished after failed, and
// on_finished needs the mark to tell the two ends apart.
void Downloads::on_failed(WebKitDownload* download, const GError* error) {
    mark_failed(download);
    const Active* active = active_of(download);
    const std::string path = active != nullptr ? active->path : std::string();
    // The path is empty when the download failed before a file was created for it; there is then
    // no name to show and nothing to remove.
    const std::string name = !path.empty() ? base_name(path) : std::string(_("the file"));
    if (!path.empty()) {
        // What is left is our own partial file, never one of the user's: remove it, so that
        // no broken file looks like a finished one.
        struct stat st {};
        // lstat looks at the entry itself and does not follow a link, so a symbolic link or a
        // folder now at this path is left in place.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            ::unlink(path.c_str());
        }
    }
    say(download_failure_text(name, error), false);
}

// The one place where an entry leaves m_active, after success and failure alike.
void Downloads::on_finished(WebKitDownload* download) {
    const auto found = m_active.find(download);
    if (found == m_active.end()) {
        return;
    }
    // Moved out first, because erasing the entry would drop our reference to the download while it
    // is still needed below.
    Active active = std::move(found->second);
    m_active.erase(found);
    // The task posted next does nothing when it runs; it is the end of its capture that gives up
    // the reference.
    g_signal_handlers_disconnect_by_data(download, this);
    // Keep our reference until the engine's own handlers for this signal have run too.
    tasks::post_to_main(
        [owned = std::make_shared<GObjectPtr<WebKitDownload>>(std::move(active.download))] {});
    if (active.failed || active.path.empty()) {
        return;  // the engine reports the end of a failed download too
    }
    // Set only after a success, so a later failure leaves the earlier file's path in place. With
    // several downloads, the buttons act on the one saved last.
    m_last_path = active.path;
    say(i18n::fill(_("Saved “%s” in %s"), {base_name(m_last_path), dir_name(m_last_path)}), true);
}

// The pointer is good only until on_finished erases the entry, so it must not be kept; null means
// the download is not, or no longer, known.
Downloads::Active* Downloads::active_of(WebKitDownload* download) {
    const auto found = m_active.find(download);
    return found != m_active.end() ? &found->second : nullptr;
}

void Downloads::mark_failed(WebKitDownload* download) {
    if (Active* active = active_of(download)) {
        active->failed = true;
    }
}

// Each message replaces the one before, whichever download it belongs to, and brings a dismissed
// bar back. The two file buttons show only for a message about a saved file.
void Downloads::say(const std::string& text, bool with_file_actions) {
    gtk_label_set_text(m_text, text.c_str());
    gtk_widget_set_visible(m_open, with_file_actions ? TRUE : FALSE);
    gtk_widget_set_visible(m_reveal, with_file_actions ? TRUE : FALSE);
    gtk_widget_show(m_bar);
    g_printerr("KorvaLUN: %s\n", text.c_str());
}

// Only hides the bar: running downloads go on, and m_last_path is kept.
void Downloads::dismiss() {
    gtk_widget_hide(m_bar);
}

void Downloads::open_file() {
    // N_ only marks the text for translation; on_desktop translates it when it has a failure to
    // report. The first %s is the file's name, the second the reason.
    on_desktop(N_("Could not open “%s”: %s"),
               [](const std::string& path) { return open_with_default_app(file_uri(path)); });
}

void Downloads::show_in_folder() {
    on_desktop(N_("Could not show the folder of “%s”: %s"), reveal);
}

// The action runs on another thread and gets only the path, never this object; all work on the
// widgets is posted back to the main thread.
void Downloads::on_desktop(const char* failure, Result<void> (*action)(const std::string& path)) {
    if (m_last_path.empty()) {
        return;
    }
    // A copy, since another download may finish and change m_last_path while the action is still
    // running.
    const std::string path = m_last_path;
    std::weak_ptr<bool> alive = m_alive;
    // The desktop may take a while to start an application: never on the interface thread,
    // and never behind the page's own work.
    const bool queued = tasks::spawn_launch([this, path, alive, failure, action] {
        auto done = action(path);
        if (!done) {
            const std::string why = done.error().message;
            tasks::post_to_main([this, path, why, alive, failure] {
                // Checked on the main thread just before use: the weak pointer is empty once the
                // object has gone, and the flag is false from the start of its destructor.
                if (auto a = alive.lock(); a && *a) {
                    say(i18n::fill(_(failure), {base_name(path), why}), true);
                }
            });
        }
    });
    // The pool took no task, so no failure will be posted later; it is reported here at once.
    if (!queued) {
        say(i18n::fill(_(failure), {base_name(path), _("KorvaLUN is closing")}), true);
    }
}

}  // namespace korvalun::shell
