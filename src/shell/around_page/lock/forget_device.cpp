#include "shell/around_page/lock/forget_device.h"

#include <utility>
#include <vector>

#include "shell/core/guarded.h"
#include "shell/platform/state_file.h"
#include "shell/platform/tasks.h"
#include "support/i18n.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";

// What the user reads, together.
namespace text {
constexpr const char* title = N_("Forget this device");
constexpr const char* question = N_("Forget this device?");
constexpr const char* explanation =
    N_("KorvaLUN signs you out and removes everything the service kept on this computer: your "
       "sign-in, the pages you visited and their data, your answers to permission requests, "
       "the zoom level and the window's size.\n\nYour downloads stay in your download folder. "
       "This device's preferences stay as they are: when the window locks by itself, and "
       "whether notifications hide their text.");
constexpr const char* cancel = N_("_Cancel");
constexpr const char* confirm = N_("_Forget");
constexpr const char* failed = N_("KorvaLUN could not remove everything");
constexpr const char* failed_hint =
    N_("Quit KorvaLUN and try again, or remove KorvaLUN's folders yourself.");
constexpr const char* done = N_("This device was forgotten");
constexpr const char* done_detail =
    N_("Nothing the service kept is left on this computer. Your downloads and this device's "
       "preferences stay.");
}  // namespace text

ForgetDevice* self_of(gpointer data) {
    return static_cast<ForgetDevice*>(data);
}

void on_response(GtkDialog* /*dialog*/, int response, gpointer self) noexcept {
    guarded("forgetting this device", [&] { self_of(self)->answered(response); });
}

void on_notice_response(GtkDialog* /*dialog*/, int /*response*/, gpointer self) noexcept {
    guarded("forgetting this device", [&] { self_of(self)->notice_closed(); });
}

struct Clearing {
    ForgetDevice* forget;
    std::weak_ptr<bool> alive;
};

}  // namespace

ForgetDevice::ForgetDevice(GtkWindow* window, const LockState& lock, OwnFiles files, Steps steps)
    : m_window(window), m_lock(lock), m_files(std::move(files)), m_steps(std::move(steps)) {}

ForgetDevice::~ForgetDevice() {
    *m_alive = false;
    close_dialog(m_dialog);
    close_dialog(m_done_notice);
}

void ForgetDevice::close_dialog(GtkWidget*& dialog) {
    if (dialog != nullptr) {
        g_signal_handlers_disconnect_by_data(dialog, this);
        gtk_widget_destroy(std::exchange(dialog, nullptr));
    }
}

void ForgetDevice::ask() {
    if (m_forgetting) {
        return;
    }
    if (m_lock.locked()) {
        // The action is off while locked; this holds for every other way to reach it too.
        g_printerr(
            "KorvaLUN: forgetting this device is not available while the window is "
            "locked\n");
        return;
    }
    if (m_dialog != nullptr) {
        gtk_window_present(GTK_WINDOW(m_dialog));
        return;
    }
    close_dialog(m_done_notice);
    // The window may be hidden: the question has to be seen to be answered.
    gtk_window_present(m_window);
    m_dialog = gtk_message_dialog_new(
        m_window, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", _(text::question));
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m_dialog), "%s",
                                             _(text::explanation));
    gtk_window_set_title(GTK_WINDOW(m_dialog), _(text::title));
    gtk_dialog_add_button(GTK_DIALOG(m_dialog), _(text::cancel), GTK_RESPONSE_CANCEL);
    GtkWidget* confirm =
        gtk_dialog_add_button(GTK_DIALOG(m_dialog), _(text::confirm), GTK_RESPONSE_ACCEPT);
    gtk_style_context_add_class(gtk_widget_get_style_context(confirm), "destructive-action");
    // Enter, or a key pressed without looking, keeps everything.
    gtk_dialog_set_default_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_CANCEL);
    g_signal_connect(m_dialog, "response", G_CALLBACK(on_response), this);
    gtk_widget_show_all(m_dialog);
    if (GtkWidget* keep =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(m_dialog), GTK_RESPONSE_CANCEL)) {
        gtk_widget_grab_focus(keep);
    }
}

void ForgetDevice::answered(int response) {
    close_dialog(m_dialog);
    // Only the button says yes; closing the dialog or Escape is no, and so is any answer
    // that reaches here while the window is locked.
    if (response == GTK_RESPONSE_ACCEPT && !m_lock.locked()) {
        carry_out();
    }
}

void ForgetDevice::forget_now() {
    std::weak_ptr<bool> alive = m_alive;
    tasks::post_to_main([this, alive] {
        const auto still = alive.lock();
        if (still && *still && !m_forgetting && !m_lock.locked()) {
            guarded("forgetting this device", [&] {
                close_dialog(m_dialog);
                carry_out();
            });
        }
    });
}

void ForgetDevice::on_lock_changed(bool locked) {
    if (locked && m_dialog != nullptr) {
        answered(GTK_RESPONSE_CANCEL);
    }
}

void ForgetDevice::carry_out() {
    m_forgetting = true;
    m_problem.reset();
    g_printerr("KorvaLUN: forgetting this device\n");
    OwnFiles files = m_files;
    if (m_steps.stop) {
        files.whole_data_dir = m_steps.stop();
    }
    // The program's own files and the engine's salts go off the interface thread, on the
    // state writer's own, after every write still queued there: a zoom level saved a moment
    // ago must not come back after its file was removed, and what still waits for a removed
    // file is not written at all. The old session is gone by now; the fresh one starts only
    // after this, so it makes salts of its own.
    std::vector<std::string> dropped;
    if (!m_files.data_dir.empty()) {
        for (const std::string& name : m_files.state_files) {
            dropped.push_back(m_files.data_dir + "/" + name);
        }
    }
    std::weak_ptr<bool> alive = m_alive;
    auto job = [this, alive, files = std::move(files)] {
        auto removed = remove_own_files(files);
        std::optional<std::string> problem;
        if (!removed) {
            problem = removed.error().message;
        }
        tasks::post_to_main([this, alive, problem = std::move(problem)]() mutable {
            const auto still = alive.lock();
            if (still && *still) {
                guarded("forgetting this device", [&] { files_removed(std::move(problem)); });
            }
        });
    };
    if (!after_state_writes(dropped, job)) {
        files_removed(std::string("the program is ending"));
    }
}

void ForgetDevice::files_removed(std::optional<std::string> problem) {
    m_problem = std::move(problem);
    WebKitWebsiteDataManager* data = m_steps.start_session ? m_steps.start_session() : nullptr;
    if (data == nullptr) {
        finished(std::move(m_problem));
        return;
    }
    m_data = GObjectPtr<WebKitWebsiteDataManager>::ref(data);
    // Twice: what the old session's network process still wrote as it went, after the first
    // clearing had looked, goes with the second.
    m_clearings_left = 2;
    clear();
}

void ForgetDevice::clear() {
    // Every kind the engine keeps, of every age: cookies, web storage, databases, cache
    // storage, service workers, HSTS, the HTTP cache, the device-id salts and the rest.
    auto* clearing = new Clearing{this, m_alive};
    webkit_website_data_manager_clear(
        m_data.get(), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Clearing> owned(static_cast<Clearing*>(data));
            g_autoptr(GError) error = nullptr;
            const bool cleared = webkit_website_data_manager_clear_finish(
                                     WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error) != FALSE;
            const auto still = owned->alive.lock();
            if (!still || !*still) {
                return;
            }
            std::optional<std::string> problem;
            if (!cleared) {
                problem = std::string("the web engine could not clear its data: ") +
                          (error != nullptr ? error->message : "no reason given");
            }
            guarded("forgetting this device",
                    [&] { owned->forget->engine_cleared(std::move(problem)); });
        },
        clearing);
}

void ForgetDevice::engine_cleared(std::optional<std::string> problem) {
    if (problem && !m_problem) {
        m_problem = std::move(problem);
    }
    if (--m_clearings_left > 0) {
        clear();
        return;
    }
    m_data.reset();
    finished(std::move(m_problem));
}

void ForgetDevice::finished(std::optional<std::string> problem) {
    m_forgetting = false;
    if (problem) {
        log::warn(log_target, "forgetting this device: " + *problem);
        g_printerr("KorvaLUN: %s: %s\n", text::failed, problem->c_str());
        GtkWidget* dialog = gtk_message_dialog_new(
            m_window, static_cast<GtkDialogFlags>(GTK_DIALOG_DESTROY_WITH_PARENT),
            GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", _(text::failed));
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s\n\n%s",
                                                 problem->c_str(), _(text::failed_hint));
        gtk_window_set_title(GTK_WINDOW(dialog), _(text::title));
        g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
        gtk_widget_show_all(dialog);
    } else {
        g_printerr("KorvaLUN: this device was forgotten\n");
        // Said, not asked: the page underneath can be used at once.
        m_done_notice = gtk_message_dialog_new(
            m_window, static_cast<GtkDialogFlags>(GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_INFO,
            GTK_BUTTONS_CLOSE, "%s", _(text::done));
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(m_done_notice), "%s",
                                                 _(text::done_detail));
        gtk_window_set_title(GTK_WINDOW(m_done_notice), _(text::done));
        g_signal_connect(m_done_notice, "response", G_CALLBACK(on_notice_response), this);
        gtk_widget_show_all(m_done_notice);
    }
    if (m_steps.done) {
        m_steps.done(std::move(problem));
    }
}

void ForgetDevice::notice_closed() {
    close_dialog(m_done_notice);
}

}  // namespace korvalun::shell
