#include "shell/around_page/chrome/spelling.h"

#include "shell/core/guarded.h"
#include "shell/core/spelling_languages.h"
#include "shell/platform/spelling_dictionaries.h"
#include "shell/platform/tasks.h"

namespace korvalun::shell {
namespace {

// Before the page sees the key or the click, which it gets as always.
gboolean on_first_input(GtkWidget* /*view*/, GdkEvent* /*event*/, gpointer self) noexcept {
    guarded("turning spelling on", [&] { static_cast<Spelling*>(self)->first_input(); });
    return FALSE;
}

}  // namespace

void enable_spell_checking(WebKitWebContext* web) {
    // The locale is read here, on the interface thread, where GLib's answer is made once.
    std::vector<std::string> names = locale_language_names();
    // The context lives as long as its window; this reference keeps it for the answer, and
    // is given back on the interface thread, where the engine's objects are released.
    g_object_ref(web);
    const bool queued = tasks::spawn_blocking([web, names = std::move(names)] {
        std::vector<std::string> languages;
        try {
            languages = spelling_languages(names, installed_dictionaries());
        } catch (...) {
            // Without the list the checker only stays off.
        }
        tasks::post_to_main([web, languages = std::move(languages)] {
            apply_spelling_languages(web, languages);
            g_object_unref(web);
        });
    });
    if (!queued) {
        g_object_unref(web);
    }
}

void apply_spelling_languages(WebKitWebContext* web, const std::vector<std::string>& languages) {
    if (languages.empty()) {
        webkit_web_context_set_spell_checking_enabled(web, FALSE);
        return;
    }
    std::vector<const char*> list;
    list.reserve(languages.size() + 1);
    for (const std::string& tag : languages) {
        list.push_back(tag.c_str());
    }
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(web, list.data());
    webkit_web_context_set_spell_checking_enabled(web, TRUE);
}

Spelling::Spelling(WebKitWebView* view, WebKitWebContext* web) : m_view(view), m_web(web) {
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_first_input), this);
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_first_input), this);
}

Spelling::~Spelling() {
    g_signal_handlers_disconnect_by_data(m_view, this);
}

void Spelling::first_input() {
    g_signal_handlers_disconnect_by_data(m_view, this);
    if (!m_enabled) {
        m_enabled = true;
        enable_spell_checking(m_web);
    }
}

}  // namespace korvalun::shell
