#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/core/user_input.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/stdapi/stdapi.h"

// What pages hold in the shell: per webview, its event listeners and its native resources
// (images, menus and menu items, addressed by id). All of it lives on the interface thread
// and belongs to the webview's current document: a new document starts empty.
namespace korvalun::shell::stdapi {

struct Image {
    GObjectPtr<GdkPixbuf> pixbuf;
};

enum class MenuKind { menu, item, check, icon, separator, submenu };

// A menu or menu item as the page built it. The GTK widgets are made from this model (and
// the window menu bar's kept in step with each change to it), so the model is the one truth
// and needs no display to be changed.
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

// The widget of one item of the window's menu bar (or of a submenu in it), and the parts of
// it that a change to the item touches, so that a change costs one widget and not the bar.
struct ShownItem {
    GtkWidget* widget = nullptr;      // owned by the menu shell it is in
    GtkLabel* label = nullptr;        // null for a separator
    GtkMenuShell* submenu = nullptr;  // a submenu's own menu, which its items go into
    gulong activated = 0;             // the "activate" handler; 0 for a submenu
};

enum class ListenerKind { event, application };

struct Listener {
    std::uint64_t handler;  // the page's id of its callback
    std::string event;
    ListenerKind kind;
};

struct WebviewState;

// The pages of the application, for events delivered to all of them; the application
// provides it.
class PageDirectory {
  public:
    PageDirectory() = default;
    PageDirectory(const PageDirectory&) = delete;
    PageDirectory& operator=(const PageDirectory&) = delete;
    virtual ~PageDirectory() = default;
    [[nodiscard]] virtual std::vector<WebviewState*> pages() const = 0;
};

// Where a window was and how large it was: the last geometry reported to the page, and what
// a maximise done by the shell itself goes back to.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

struct WebviewState {
    std::string window_label;
    std::string webview_label;
    // The window's widgets and records, set by the window when it is built and cleared when
    // it goes (see detach); all null for a page without a window.
    GtkWindow* window = nullptr;
    GtkBox* vbox = nullptr;
    WebKitWebView* webview = nullptr;
    const UserInput* input = nullptr;
    const PageDirectory* directory = nullptr;
    // The window's own, not the document's: a new document keeps them.
    bool window_watched = false;
    Geometry reported;
    std::optional<Geometry> restore;  // a maximise the shell did itself, without a window manager

    std::map<std::uint64_t, Resource> resources;
    std::vector<Listener> listeners;
    GObjectPtr<GtkWidget> popup;                               // the pop-up menu last shown
    GtkWidget* menubar = nullptr;                              // holds the bar; owned by vbox
    std::uint64_t window_menu = 0;                             // the menu shown as the window menu
    std::unordered_map<std::uint64_t, ShownItem> shown_items;  // the bar's widgets, by resource
    bool devtools_open = false;
    // Decodes run off the interface thread and come back after the document may have
    // changed or the window may be gone: they hold the document's number and a weak
    // reference to this token, and register their image only into the document that asked.
    std::uint64_t document = 0;
    std::uint64_t image_bytes_reserved = 0;  // for decodes still running
    // The pixels of the read-backs still being written off the interface thread, each
    // held by its job; counted in the image budget with the document's own.
    std::vector<const GdkPixbuf*> pixels_read_back;
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
};

// The state of the calling document. It belongs to the window that shows the page (one
// per webview), so there is no table of pages to look it up in.
WebviewState& state_of(Env& env);
// Every page of the caller's application, for delivering events to all of them; just the
// caller's own for a call without a window.
std::vector<WebviewState*> all_states(Env& env);
// Drops everything a document held: listeners, resources, the menus it shows.
void reset(WebviewState& state);
// The window is going: what the page held goes, the signals that reach the state are taken
// off the window, and the pointers to its widgets are dropped.
void detach(WebviewState& state);

// Resource ids are never reused within the process, so a stale id cannot reach a new object.
std::uint64_t next_resource_id();
// The resource with this id; the error text names an unknown id.
Result<Resource*> find_resource(WebviewState& state, std::uint64_t id);

// An event's payload as its delivery carries it: JSON text, ASCII only, a page's broken
// UTF-8 replaced. Written once for all the listeners an event goes to.
[[nodiscard]] std::string payload_text(const nlohmann::json& payload);
// How many of the page's listeners hear an event of that name and kind.
[[nodiscard]] std::size_t listeners_of(const WebviewState& state, ListenerKind kind,
                                       std::string_view event);
// Delivers an event to the page's listeners of that name and kind.
void deliver(WebviewState& state, ListenerKind kind, std::string_view event,
             std::string_view payload);
// Events the shell itself raises for a page (menu activation, window changes): to its
// application and event listeners.
void emit_to_page(WebviewState& state, std::string_view event, const nlohmann::json& payload);

// The menu view: the GTK widgets made from the model. The window menu bar is made when a
// menu is set as the window menu; after that each change to the model changes only the
// widgets of the items it touches, so that no change costs the interface thread more than the
// item it is about. Pop-ups are made afresh each time they are shown.
//
// An item's text, state or check mark changed.
void show_item_changed(WebviewState& state, std::uint64_t item);
// An item was put into a menu at this position (its subtree with it).
void show_item_added(WebviewState& state, std::uint64_t menu, std::size_t position);
// An item leaves its menu, or a menu node is closed: called while the model still holds its
// subtree. Closing the window menu itself takes the bar away.
void show_item_removed(WebviewState& state, std::uint64_t item);
Result<void> show_popup(WebviewState& s, std::uint64_t id, std::optional<int> x,
                        std::optional<int> y);
Result<void> show_window_menu(WebviewState& state, std::uint64_t menu);
// Takes a menu node out of the model (out of its parent, its children out of it) before its
// resource is dropped.
void detach_menu_node(WebviewState& state, std::uint64_t id);

// The listen and unlisten commands of both kinds: {event, handler} and {handler}.
Result<nlohmann::json> add_listener(Env& env, const nlohmann::json& args, ListenerKind kind);
Result<nlohmann::json> remove_listener(Env& env, const nlohmann::json& args, ListenerKind kind);

// Starts raising the window's application events (focus, move, resize); once per window.
void watch_window(WebviewState& state);

// Application events a page may listen to with app.listen; pages cannot emit these names.
[[nodiscard]] bool is_application_event(std::string_view event);

}  // namespace korvalun::shell::stdapi
