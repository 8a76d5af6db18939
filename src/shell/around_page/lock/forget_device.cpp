#include "shell/around_page/lock/forget_device.h"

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
       "sign-in, saved pages and data, your answers to permission requests, the zoom level and "
       "the window's size.\n\nYour downloads stay in your download folder.");
constexpr const char* cancel = N_("_Cancel");
constexpr const char* confirm = N_("_Forget");
constexpr const char* failed = N_("KorvaLUN could not remove everything");
constexpr const char* failed_hint =
    N_("Quit KorvaLUN and try again, or remove KorvaLUN's folders yourself.");
}  // namespace text

ForgetDevice* self_of(gpointer data) {
    return static_cast<ForgetDevice*>(data);
}

void on_response(GtkDialog* /*dialog*/, int response, gpointer self) noexcept {
    guarded("forgetting this device", [&] { self_of(self)->answered(response); });
}

struct Clearing {
    ForgetDevice* forget;
    std::weak_ptr<bool> alive;
};

}  // namespace

ForgetDevice::ForgetDevice(GtkWindow* window, WebKitWebsiteDataManager* data, OwnFiles files,
                           std::function<void()> stop,
                           std::function<void(std::optional<std::string>)> done)
    : m_window(window),
      m_data(data),
      m_files(std::move(files)),
      m_stop(std::move(stop)),
      m_done(std::move(done)) {
    if (m_data != nullptr) {
        g_object_ref(m_data);
    }
}

ForgetDevice::~ForgetDevice() {
    *m_alive = false;
    if (m_dialog != nullptr) {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        gtk_widget_destroy(m_dialog);
    }
    if (m_data != nullptr) {
        g_object_unref(m_data);
    }
}

void ForgetDevice::ask() {
    if (m_forgetting) {
        return;
    }
    if (m_dialog != nullptr) {
        gtk_window_present(GTK_WINDOW(m_dialog));
        return;
    }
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
    if (m_dialog != nullptr) {
        g_signal_handlers_disconnect_by_data(m_dialog, this);
        gtk_widget_destroy(m_dialog);
        m_dialog = nullptr;
    }
    // Only the button says yes; closing the dialog or Escape is no.
    if (response == GTK_RESPONSE_ACCEPT) {
        carry_out();
    }
}

void ForgetDevice::carry_out() {
    m_forgetting = true;
    g_printerr("KorvaLUN: forgetting this device\n");
    if (m_stop) {
        m_stop();
    }
    if (m_data == nullptr) {
        engine_cleared(std::nullopt);
        return;
    }
    // Every kind the engine keeps, of every age: cookies, web storage, databases, cache
    // storage, service workers, HSTS, the HTTP cache and the rest.
    auto* clearing = new Clearing{this, m_alive};
    webkit_website_data_manager_clear(
        m_data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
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
    // The program's own files go off the interface thread, after the writes still queued for
    // them: a zoom level saved a moment ago must not come back after its file was removed.
    std::weak_ptr<bool> alive = m_alive;
    auto job = [this, alive, files = m_files, problem = std::move(problem)]() mutable {
        finish_state_writes();
        auto removed = remove_own_files(files);
        if (!removed && !problem) {
            problem = removed.error().message;
        }
        tasks::post_to_main([this, alive, problem = std::move(problem)]() mutable {
            const auto still = alive.lock();
            if (still && *still) {
                finished(std::move(problem));
            }
        });
    };
    if (!tasks::spawn_blocking(job)) {
        finished(std::string("the program is ending"));
    }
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
    }
    if (m_done) {
        m_done(std::move(problem));
    }
}

}  // namespace korvalun::shell
