#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/access.h"
#include "support/semver.h"
#include "url/url.h"

// The shapes of what the shell is handed at start. The program's `config` module fills them;
// the shell only reads them.
namespace korvalun::shell {

// How a window entry names its start page.
enum class StartUrlKind { external, app_path, custom_scheme };

struct StartUrl {
    StartUrlKind kind = StartUrlKind::external;
    std::string text;  // the address (external, custom scheme) or the path inside the app
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

enum class Theme { light, dark };

struct WindowEntry {
    std::string label = "main";
    bool create_at_start = true;
    StartUrl url;
    std::optional<url::Url> parsed_url;  // filled when the start URL is external and parses
    std::string title;
    Size inner_size{800, 600};
    std::optional<Size> min_inner_size;
    std::optional<Size> max_inner_size;
    std::optional<std::pair<int, int>> position;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool visible_on_all_workspaces = false;
    bool skip_taskbar = false;
    bool transparent = false;
    bool drag_drop = true;
    bool scripts_disabled = false;
    bool incognito = false;
    bool zoom_hotkeys = false;
    std::optional<std::string> user_agent;
    std::optional<std::string> proxy;
    std::optional<std::string> data_directory;
    std::optional<std::uint32_t> background_rgba;
    std::optional<Theme> theme;
    std::optional<bool> devtools;
};

struct SecuritySettings {
    std::optional<std::string> csp;
    std::optional<std::string> dev_csp;
    bool dangerous_disable_csp_modification = false;
    bool freeze_prototype = false;
    bool asset_protocol = false;
    std::vector<std::string> asset_protocol_scope;
    bool isolation = false;
    std::map<std::string, std::string> headers;
};

struct Config {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::optional<std::string> main_binary_name;
    std::vector<WindowEntry> windows;
    bool with_global_api = false;
    bool register_app_id = false;
    bool tray_icon = false;
    // Debug builds only: the webview's developer tools may be opened.
    bool developer_tools = false;
    std::optional<std::string> data_dir_override;
    url::Url front_end_location;
    std::optional<std::string> dev_url;
    SecuritySettings security;
    std::vector<std::string> bundle_icons;
    std::map<std::string, std::string> plugins;
    // Test builds only: a PEM certificate the webview trusts for the start address's host.
    std::string trusted_test_certificate_pem;
    // Built for public terminals: every session is a public computer's, whatever the
    // preferences say.
    bool public_computer = false;
};

struct PackageInfo {
    std::string name;
    Version version;
    std::string authors;
    std::string description;
    std::string package_name;
    // The licence as the package's copyright notice states it, shown in the About dialog.
    std::string licence;
};

// A straight RGBA image, 8 bits a channel, rows from the top, alpha not premultiplied.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

struct Context {
    Config config;
    PackageInfo package;
    std::optional<Icon> default_icon;
    // The same icon drawn at more sizes (PNG files, 16 to 256 pixels), which the window offers
    // beside the default one: a task switcher or a title bar takes the size it shows.
    std::vector<std::vector<std::uint8_t>> icon_sizes;
    std::vector<std::string> assets;  // the content set served by the shell itself
    AccessList access;
    // Page-global scripts added before the program's own ones, in this order.
    std::vector<std::string> global_scripts;
};

}  // namespace korvalun::shell
