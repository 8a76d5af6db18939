#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shell/around_page/common/window_hooks.h"
#include "shell/around_page/downloads/download_bar.h"
#include "shell/core/download_files.h"
#include "shell/core/user_input.h"
#include "shell/platform/gobject_ptr.h"
#include "support/error.h"
#include "url/url.h"

namespace korvalun::shell {

// Every download: saved only when the user asked for it (a press, or Allow in the bar), its
// files owned from start to end (see download_files.h), stopped before the disk fills, and a
// bar that tells the user how far it got and where it went.
class Downloads final : public WindowHooks {
  public:
    // input is the window's record of the user's presses; home names the host when the
    // page's address has none.
    Downloads(WebKitWebView* view, GtkOverlay* overlay, UserInput& input, url::Url home);
    ~Downloads() override;
    Downloads(const Downloads&) = delete;
    Downloads& operator=(const Downloads&) = delete;

    // The response branch of the policy decision: true when it decided (a top-level answer
    // that is not a page becomes a download), false to leave it to the engine.
    bool decide_response(WebKitResponsePolicyDecision* decision) override;
    // A navigation to a data: address, which is only ever saved, never shown: one the user's
    // click started goes ahead, so that a link with a download attribute is saved (see
    // decide_response); any other is refused, as a download nobody asked for. False for any
    // other address, to leave it to the window.
    bool decide_navigation(const NavigationStep& step) override;

    // True while a download is saving or waits for the user's answer: closing then asks.
    [[nodiscard]] bool busy() const;
    // Stops every download; nothing of them is kept.
    void stop_all();

    void on_started(WebKitDownload* download);
    bool on_decide_destination(WebKitDownload* download, const char* suggested);
    void on_received(WebKitDownload* download, std::uint64_t length);
    void on_failed(WebKitDownload* download, const GError* error);
    void on_finished(WebKitDownload* download);

  private:
    enum class State { starting, held, saving, failed };
    // A download under way: our reference, the name it is to have, its own folder.
    struct Active {
        GObjectPtr<WebKitDownload> download;
        bool users = false;  // started by the user's press
        State state = State::starting;
        std::string name;
        std::string folder;
        StagedDownload staged;
        std::string failure;                // why we stopped it, when we did
        const char* failure_log = nullptr;  // what standard error gets then
        std::uint64_t reserve = 0;          // what must stay free on the folder's disk
        std::uint64_t unchecked = 0;        // bytes since the free space was last looked at
        std::int64_t shown_us = 0;          // when its progress was last shown
        std::int64_t began_us = 0;          // when it began to write
    };
    [[nodiscard]] Active* active_of(WebKitDownload* download);
    bool begin(WebKitDownload* download, Active& active);
    void hold(WebKitDownload* download, Active& active);
    // Cancels the download; the bar then says why, and standard error gets log_line.
    void stop(WebKitDownload* download, Active& active, std::string why, const char* log_line);
    void allow_held();
    void cancel();
    void show_progress(Active& active);
    [[nodiscard]] bool has_held() const;
    // A download that was writing ended: what interrupted ones left goes, once none writes.
    void saving_ended();
    void say(const std::string& text, DownloadBar::Mode mode, const char* log_line);
    void open_file();
    void show_in_folder();
    // Runs action on the last saved file on the blocking pool; a failure shows in the bar.
    void on_desktop(const char* pattern, Result<void> (*action)(const std::string& path));
    [[nodiscard]] std::string host() const;

    WebKitWebView* m_view;        // weak
    WebKitWebContext* m_context;  // weak
    UserInput& m_input;
    url::Url m_home;
    std::uint64_t m_margin;
    DownloadBar m_bar;
    bool m_saved_one = false;  // a download of this window already went ahead
    std::string m_last_path;   // the file the bar's buttons act on
    std::map<WebKitDownload*, Active> m_active;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Where downloads go: the user's download folder, made (private to the user) if missing.
[[nodiscard]] Result<std::string> download_folder();

// Removes, on the blocking pool, what downloads left in the download folder when a KorvaLUN
// was killed or the machine went off while they ran (see sweep_leftover_downloads).
void clear_interrupted_downloads();

}  // namespace korvalun::shell
