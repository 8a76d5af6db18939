#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/gobject_ptr.h"
#include "shell/stdapi/stdapi.h"

// What pages hold in the shell: per webview, its event listeners and its native resources
// (images, menus and menu items, addressed by id). All of it lives on the interface thread
// and belongs to the webview's current document: a new document starts empty.
namespace korvalun::shell::stdapi {

struct Image {
    GObjectPtr<GdkPixbuf> pixbuf;
};

enum class MenuKind { menu, item, check, icon, separator, submenu };

// A menu or menu item as the page built it. The GTK widgets are made from this model each
// time a menu is shown, so the model is the one truth and needs no display to be changed.
struct MenuNode {
    MenuKind kind = MenuKind::item;
    std::string id;  // the page's own name for the item, reported when it is activated
    std::string text;
    bool enabled = true;
    bool checked = false;
    GObjectPtr<GdkPixbuf> icon;
    std::vector<std::uint64_t> children;  // menus and submenus only
    std::uint64_t parent = 0;             // 0: in no menu
};

using Resource = std::variant<Image, MenuNode>;

enum class ListenerKind { event, application };

struct Listener {
    std::uint64_t handler;  // the page's id of its callback
    std::string event;
    ListenerKind kind;
};

struct WebviewState {
    std::string window_label;
    std::string webview_label;
    GtkWindow* window = nullptr;
    GtkBox* vbox = nullptr;
    std::map<std::uint64_t, Resource> resources;
    std::vector<Listener> listeners;
    GObjectPtr<GtkWidget> popup;     // the pop-up menu last shown
    GtkWidget* menubar = nullptr;    // owned by vbox while shown
    std::uint64_t window_menu = 0;   // the menu shown as the window menu
    bool window_menu_stale = false;  // a rebuild of the menu bar is due this main-loop turn
    bool devtools_open = false;
    // Decodes run off the interface thread and come back after the document may have
    // changed or the window may be gone: they hold the document's number and a weak
    // reference to this token, and register their image only into the document that asked.
    std::uint64_t document = 0;
    std::uint64_t image_bytes_reserved = 0;  // for decodes still running
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
};

// The state of the calling document. It belongs to the window that shows the page (one
// per webview), so there is no table of pages to look it up in.
WebviewState& state_of(Env& env);
// A page and the webview that shows it (null for a call without a window).
struct PageRef {
    WebKitWebView* webview;
    WebviewState& state;
};
// Every page of the caller's application, for delivering events to all of them; just the
// caller's own for a call without a window.
std::vector<PageRef> all_states(Env& env);
// Ties a window's page state to its window and webview, so that the toolkit's signals
// (window changes, menu activation) reach it; done once when the window is built.
void attach_page(WebviewState& state, GtkWindow* window, WebKitWebView* webview);
// The page state tied to a webview, or null.
WebviewState* page_of(WebKitWebView* webview);
// Drops everything a document held: listeners, resources, the menus it shows.
void reset(WebviewState& state);

// Resource ids are never reused within the process, so a stale id cannot reach a new object.
std::uint64_t next_resource_id();
// The resource with this id; the error text names an unknown id.
Result<Resource*> find_resource(WebviewState& state, std::uint64_t id);

// Delivers an event to the page's listeners of that name and kind, in one webview.
void deliver(WebKitWebView* webview, WebviewState& state, ListenerKind kind, std::string_view event,
             const nlohmann::json& payload);
// Events the shell itself raises (menu activation, window changes): to the application and
// event listeners of every webview in the given window.
void emit_application_event(GtkWindow* window, std::string_view event,
                            const nlohmann::json& payload);

// Events the shell raises for one webview's page (a menu item it built was activated).
void emit_to_page(WebKitWebView* webview, std::string_view event, const nlohmann::json& payload);

// The menu view: the GTK widgets made from the model. The window menu bar is rebuilt once in
// the main-loop turn after changes to a menu, however many came; pop-ups are made afresh
// each time they are shown.
void refresh_window_menu(WebKitWebView* webview, WebviewState& state);
Result<void> show_popup(WebKitWebView* webview, WebviewState& s, std::uint64_t id,
                        std::optional<int> x, std::optional<int> y);
Result<void> show_window_menu(WebKitWebView* webview, WebviewState& state, std::uint64_t menu);
// Takes a menu node out of the model (out of its parent, its children out of it) before its
// resource is dropped.
void detach_menu_node(WebviewState& state, std::uint64_t id);

// The listen and unlisten commands of both kinds: {event, handler} and {handler}.
Result<nlohmann::json> add_listener(Env& env, const nlohmann::json& args, ListenerKind kind);
Result<nlohmann::json> remove_listener(Env& env, const nlohmann::json& args, ListenerKind kind);

// Starts raising the window's application events (focus, move, resize); once per window.
void watch_window(GtkWindow* window, const std::string& label);

// Application events a page may listen to with app.listen; pages cannot emit these names.
[[nodiscard]] bool is_application_event(std::string_view event);

}  // namespace korvalun::shell::stdapi
