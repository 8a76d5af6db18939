#include "shell/around_page/downloads/downloads.h"

#include "shell/around_page/downloads/download_text.h"

#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "shell/core/download_names.h"
#include "shell/core/download_progress.h"
#include "shell/core/download_room.h"
#include "shell/core/guarded.h"
#include "shell/core/load_failure.h"
#include "shell/platform/tasks.h"
#include "shell/platform/volume.h"
#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

using namespace download_text;

// The most downloads a page may have waiting for the user's answer; more are refused at once.
constexpr std::size_t most_held = 20;
// How often the free space is looked at while a download writes, and its progress shown.
constexpr std::uint64_t check_every_bytes = std::uint64_t{1} << 20;
constexpr std::int64_t show_every_us = 250 * 1000;
// Where the test (or a user with a small disk) sets the margin, in MiB.
constexpr const char* margin_variable = "KORVALUN_DOWNLOAD_MARGIN_MIB";

std::uint64_t margin_from_environment() {
    const char* value = g_getenv(margin_variable);
    if (value == nullptr) {
        return default_download_margin;
    }
    if (auto margin = parse_download_margin(value)) {
        return *margin;
    }
    g_printerr("KorvaLUN: %s is not a whole number of MiB; downloads keep %s free\n",
               margin_variable, size_text(default_download_margin).c_str());
    return default_download_margin;
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download,
                         gpointer self) noexcept {
    guarded("a download handler", [&] { static_cast<Downloads*>(self)->on_started(download); });
}

gboolean on_destination_wanted(WebKitDownload* download, gchar* suggested, gpointer self) noexcept {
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

void on_received_data(WebKitDownload* download, guint64 length, gpointer self) noexcept {
    guarded("a download handler",
            [&] { static_cast<Downloads*>(self)->on_received(download, length); });
}

void on_download_failed(WebKitDownload* download, GError* error, gpointer self) noexcept {
    guarded("a download handler",
            [&] { static_cast<Downloads*>(self)->on_failed(download, error); });
}

void on_download_finished(WebKitDownload* download, gpointer self) noexcept {
    guarded("a download handler", [&] { static_cast<Downloads*>(self)->on_finished(download); });
}

}  // namespace

Downloads::Downloads(WebKitWebView* view, GtkOverlay* overlay, UserInput& input, url::Url home)
    : m_view(view),
      m_context(webkit_web_view_get_context(view)),
      m_input(input),
      m_home(std::move(home)),
      m_margin(margin_from_environment()),
      m_bar(overlay, DownloadBar::Actions{[this] { allow_held(); }, [this] { cancel(); },
                                          [this] { open_file(); }, [this] { show_in_folder(); }}) {
    g_object_add_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
    g_object_add_weak_pointer(G_OBJECT(m_context), reinterpret_cast<gpointer*>(&m_context));
    g_signal_connect(m_context, "download-started", G_CALLBACK(on_download_started), this);
    // What a KorvaLUN killed mid-download left behind would otherwise stay in the user's
    // folder for good.
    clear_interrupted_downloads();
}

Downloads::~Downloads() {
    *m_alive = false;
    if (m_context != nullptr) {
        g_signal_handlers_disconnect_by_data(m_context, this);
        g_object_remove_weak_pointer(G_OBJECT(m_context), reinterpret_cast<gpointer*>(&m_context));
    }
    // A download still going when the window goes is stopped, and its files with it: a half
    // file must never look like a finished one.
    std::map<WebKitDownload*, Active> left = std::move(m_active);
    m_active.clear();
    for (auto& [download, active] : left) {
        g_signal_handlers_disconnect_by_data(download, this);
        webkit_download_cancel(download);
        discard_download(active.staged);
    }
    if (m_view != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(m_view), reinterpret_cast<gpointer*>(&m_view));
    }
}

bool Downloads::busy() const {
    for (const auto& [download, active] : m_active) {
        if (active.state != State::failed) {
            return true;
        }
    }
    return false;
}

void Downloads::stop_all() {
    std::vector<GObjectPtr<WebKitDownload>> all;
    for (const auto& [download, active] : m_active) {
        if (active.state != State::failed) {
            all.push_back(GObjectPtr<WebKitDownload>::ref(download));
        }
    }
    // Cancelling reports the failure at once, which changes m_active: the list is taken first.
    for (const auto& download : all) {
        webkit_download_cancel(download.get());
    }
}

void Downloads::on_started(WebKitDownload* download) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_destination_wanted), this);
    g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), this);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), this);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), this);
    // Held until it ends, so that our handlers can be taken off it if we go first.
    Active& active = m_active[download];
    active.download = GObjectPtr<WebKitDownload>::ref(download);
    // The same record of presses that launches are checked against: a page's script can
    // click a link, but it cannot make the display server deliver a press to the window.
    active.users = m_input.take_press_for_download(g_get_monotonic_time());
}

bool Downloads::on_decide_destination(WebKitDownload* download, const char* suggested) {
    Active* active = active_of(download);
    if (active == nullptr) {
        return false;
    }
    active->name = safe_file_name(suggested != nullptr ? suggested : "");
    if (active->users) {
        return begin(download, *active);
    }
    hold(download, *active);
    return true;
}

void Downloads::hold(WebKitDownload* download, Active& active) {
    std::size_t held = 0;
    for (const auto& [other, entry] : m_active) {
        held += entry.state == State::held ? 1 : 0;
    }
    if (held >= most_held) {
        stop(download, active, format(download_texts.too_many, host()), download_texts.log_refused);
        return;
    }
    active.state = State::held;
    // The download waits, with nothing written, until the user answers in the bar.
    const bool several = m_saved_one || held >= 1;
    say(format(several ? download_texts.wants_several : download_texts.wants_one, host()),
        DownloadBar::Mode::asking, download_texts.log_held);
}

bool Downloads::begin(WebKitDownload* download, Active& active) {
    auto folder = download_folder();
    if (!folder) {
        stop(download, active,
             format(download_texts.not_saved, active.name, folder.error().message),
             download_texts.log_failed);
        return true;
    }
    // The large margin guards the disk of the program's data; a stick or a share beside it
    // keeps only a reserve in proportion to its size.
    const auto volume = volume_of(*folder);
    active.reserve = download_reserve(on_one_volume(*folder, g_get_user_data_dir()),
                                      volume ? volume->total_bytes : 0, m_margin);
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 expected =
        response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
    if (volume && !room_to_start(volume->free_bytes, expected, active.reserve)) {
        stop(download, active,
             format(download_texts.not_saved, active.name,
                    format(download_texts.disk_full, size_text(active.reserve))),
             download_texts.log_disk_full);
        return true;
    }
    auto staged = stage_download(*folder);
    if (!staged) {
        stop(download, active,
             format(download_texts.not_saved, active.name, staged.error().message),
             download_texts.log_failed);
        return true;
    }
    active.folder = *folder;
    active.staged = std::move(*staged);
    active.state = State::saving;
    active.began_us = g_get_monotonic_time();
    m_saved_one = true;
    // The folder is new and ours: the engine creates its file there, exclusively.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, file_uri(active.staged.file).c_str());
    say(format(download_texts.downloading, active.name), DownloadBar::Mode::running,
        download_texts.log_saving);
    return true;
}

void Downloads::stop(WebKitDownload* download, Active& active, std::string why,
                     const char* log_line) {
    active.failure = std::move(why);
    active.failure_log = log_line;
    // The engine reports the cancellation as a failure, which says why and removes the files.
    webkit_download_cancel(download);
}

void Downloads::on_received(WebKitDownload* download, std::uint64_t length) {
    Active* active = active_of(download);
    if (active == nullptr || active->state != State::saving) {
        return;
    }
    active->unchecked += length;
    if (active->unchecked >= check_every_bytes) {
        active->unchecked = 0;
        auto left = free_bytes(active->folder);
        if (left && !room_to_go_on(*left, active->reserve)) {
            stop(download, *active,
                 format(download_texts.failed, active->name,
                        format(download_texts.disk_full, size_text(active->reserve))),
                 download_texts.log_disk_full);
            return;
        }
    }
    const std::int64_t now = g_get_monotonic_time();
    if (now - active->shown_us >= show_every_us) {
        active->shown_us = now;
        show_progress(*active);
    }
}

void Downloads::show_progress(Active& active) {
    WebKitURIResponse* response = webkit_download_get_response(active.download.get());
    const guint64 expected =
        response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
    const std::uint64_t received = webkit_download_get_received_data_length(active.download.get());
    const auto figures =
        download_figures(received, expected, g_get_monotonic_time() - active.began_us);
    const std::optional<std::string> whole =
        expected > 0 ? std::optional<std::string>(size_text(expected)) : std::nullopt;
    if (has_held()) {
        return;  // the question keeps the bar until it is answered
    }
    m_bar.show_progress(format(download_texts.downloading, active.name), figures.fraction,
                        download_size_text(size_text(received), whole, figures.seconds_left));
}

void Downloads::allow_held() {
    for (auto& [download, active] : m_active) {
        if (active.state == State::held) {
            (void)begin(download, active);
        }
    }
}

void Downloads::cancel() {
    bool any_held = false;
    for (const auto& [download, active] : m_active) {
        any_held = any_held || active.state == State::held;
    }
    std::vector<GObjectPtr<WebKitDownload>> chosen;
    for (const auto& [download, active] : m_active) {
        if (any_held ? active.state == State::held : active.state == State::saving) {
            chosen.push_back(GObjectPtr<WebKitDownload>::ref(download));
        }
    }
    for (const auto& download : chosen) {
        webkit_download_cancel(download.get());
    }
}

void Downloads::on_failed(WebKitDownload* download, const GError* error) {
    Active* active = active_of(download);
    if (active == nullptr) {
        return;
    }
    const State was = std::exchange(active->state, State::failed);
    // What is left is our own partial file in the download's own folder, never one of the
    // user's: it goes, so that no broken file looks like a finished one.
    discard_download(active->staged);
    active->staged = {};
    if (was == State::saving) {
        saving_ended();
    }
    std::string text;
    const char* log_line =
        was == State::held ? download_texts.log_refused : download_texts.log_failed;
    if (!active->failure.empty()) {
        text = active->failure;
        log_line = active->failure_log;
    } else if (error != nullptr && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                   WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        if (was == State::held) {
            // The user said no in the bar: nothing more to tell once none is left waiting.
            g_printerr("KorvaLUN: %s\n", download_texts.log_refused);
            if (!has_held()) {
                m_bar.hide();
            }
            return;
        }
        text = format(download_texts.cancelled,
                      active->name.empty() ? _(download_texts.the_file) : active->name);
    } else {
        // Writing failed: the engine words it as the system does, which says nothing to do.
        const bool writing = error != nullptr && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                                 WEBKIT_DOWNLOAD_ERROR_DESTINATION);
        const std::string reason = writing ? download_folder_problem(EIO)
                                   : error != nullptr && error->message != nullptr
                                       ? error->message
                                       : _(download_texts.broke_off);
        text = format(download_texts.failed,
                      active->name.empty() ? _(download_texts.the_file) : active->name, reason);
    }
    say(text, DownloadBar::Mode::note, log_line);
}

void Downloads::on_finished(WebKitDownload* download) {
    const auto found = m_active.find(download);
    if (found == m_active.end()) {
        return;
    }
    Active active = std::move(found->second);
    m_active.erase(found);
    g_signal_handlers_disconnect_by_data(download, this);
    // Keep our reference until the engine's own handlers for this signal have run too.
    tasks::post_to_main(
        [owned = std::make_shared<GObjectPtr<WebKitDownload>>(std::move(active.download))] {});
    if (active.state != State::saving) {
        return;  // the engine reports the end of a failed download too
    }
    // A file that could not be placed is kept or gone by then: place_download decides.
    auto path = place_download(active.staged, active.folder, active.name);
    active.staged = {};  // its folder is gone: the lock goes too
    saving_ended();
    if (!path) {
        say(format(download_texts.not_saved, active.name, path.error().message),
            DownloadBar::Mode::note, download_texts.log_failed);
        return;
    }
    m_last_path = *path;
    say(format(download_texts.saved, base_name(m_last_path), dir_name(m_last_path)),
        DownloadBar::Mode::saved, download_texts.log_saved);
}

void Downloads::saving_ended() {
    // Only once none of ours writes: a sweep would leave our locked folders alone, but there
    // is no need to look while more will end soon.
    if (std::ranges::none_of(m_active,
                             [](const auto& e) { return e.second.state == State::saving; })) {
        clear_interrupted_downloads();
    }
}

Downloads::Active* Downloads::active_of(WebKitDownload* download) {
    const auto found = m_active.find(download);
    return found != m_active.end() ? &found->second : nullptr;
}

std::string Downloads::host() const {
    const char* uri = m_view != nullptr ? webkit_web_view_get_uri(m_view) : nullptr;
    return failure_host(uri != nullptr ? uri : "", m_home);
}

bool Downloads::has_held() const {
    return std::ranges::any_of(m_active,
                               [](const auto& entry) { return entry.second.state == State::held; });
}

void Downloads::say(const std::string& text, DownloadBar::Mode mode, const char* log_line) {
    if (log_line != nullptr) {
        g_printerr("KorvaLUN: %s\n", log_line);
    }
    // The question stays until the user answers it: news of other downloads must not take
    // its buttons away.
    if (mode != DownloadBar::Mode::asking && has_held()) {
        return;
    }
    m_bar.show(text, mode);
}

}  // namespace korvalun::shell
