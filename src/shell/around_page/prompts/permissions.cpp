/*
 * Answers the engine's permission requests and state queries for the hosted origin, from
 * remembered answers or by asking the user. handle_request() decides at once or passes the request
 * to ask(), which keeps one entry per feature in m_open; the dialog's answer comes back through
 * settle(), which stores it and answers the waiting requests. m_store holds the answers in memory
 * and is loaded before the signals are connected, and save() hands it on for writing if m_file is
 * set. While the lock holds questions back, entries wait without a dialog until on_unlocked().
 */
#include "shell/around_page/prompts/permissions.h"

#include "shell/core/origin.h"
#include "shell/core/permission_policy.h"
#include "shell/platform/state_file.h"
#include "support/log.h"

namespace korvalun::shell {
namespace {

constexpr std::string_view log_target = "app_lib";

Permissions* self_of(gpointer data) {
    return static_cast<Permissions*>(data);
}

// Reduces a URI to its origin, without path or query. Empty means that none could be made; with an
// empty m_origin, from_trusted_page() refuses every page.
std::string origin_of(const char* uri) {
    if (uri == nullptr) {
        return {};
    }
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    if (origin == nullptr) {
        return {};
    }
    g_autofree char* text = webkit_security_origin_to_string(origin);
    webkit_security_origin_unref(origin);
    return text != nullptr ? text : "";
}

std::optional<Feature> feature_of(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        return Feature::notifications;
    }
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
        return Feature::geolocation;
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        return Feature::clipboard_read;
    }
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        return media_feature(webkit_user_media_permission_is_for_audio_device(media) != FALSE,
                             webkit_user_media_permission_is_for_video_device(media) != FALSE,
                             webkit_user_media_permission_is_for_display_device(media) != FALSE);
    }
    return std::nullopt;
}

// TRUE also while the request still waits for the user: ask() holds a reference, and the answer
// comes later. An exception becomes a refusal, so the page is not left waiting.
gboolean on_request(WebKitWebView* /*view*/, WebKitPermissionRequest* request,
                    gpointer self) noexcept {
    try {
        self_of(self)->handle_request(request);
    } catch (...) {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

gboolean on_query(WebKitWebView* /*view*/, WebKitPermissionStateQuery* query,
                  gpointer self) noexcept {
    try {
        return self_of(self)->handle_query(query) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

void on_initialize(WebKitWebContext* /*context*/, gpointer self) noexcept {
    self_of(self)->initialize_notifications();
}

}  // namespace

Permissions::Permissions(GtkApplication* app, GtkWindow* window, WebKitWebView* view,
                         WebKitWebContext* context, std::optional<std::string> data_dir,
                         const url::Url& hosted, LockState& lock)
    : m_app(app),
      m_window(window),
      m_view(view),
      m_context(context),
      m_hosted(hosted),
      m_origin(origin_of(hosted.href().c_str())),
      m_host(hosted.hostname()),
      m_lock(lock) {
    // Without a data directory m_file stays empty, and the answers last only as long as this
    // object.
    if (data_dir) {
        m_file = *data_dir + "/" + std::string(permissions_file_name);
        if (!load(*m_file)) {
            m_file.reset();  // never written over: it may be the only copy of the answers
        }
    }
    g_signal_connect(view, "permission-request", G_CALLBACK(on_request), this);
    g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query), this);
    g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(on_initialize),
                     this);
    m_lock.add(*this);
}

// Leaves the lock first, so that on_unlocked() cannot open a dialog while the entries go. A dialog
// destroyed here does not call settle(), so no answer is recorded on the way out.
Permissions::~Permissions() {
    m_lock.remove(*this);
    // Requests still waiting are dropped with their dialogs: the engine refuses a request
    // that goes unanswered.
    m_open.clear();
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_context, this);
}

bool Permissions::from_trusted_page() const {
    const char* uri = webkit_web_view_get_uri(m_view);
    return !m_origin.empty() && uri != nullptr && is_hosted_origin(uri, m_hosted);
}

// The page is judged anew at each request, by what the view shows at that moment. Since ask() is
// given *feature, this counts on decide_permission() choosing ask only for a known feature.
void Permissions::handle_request(WebKitPermissionRequest* request) {
    const auto feature = feature_of(request);
    switch (decide_permission(feature, from_trusted_page(), m_store, m_origin)) {
        case PermissionDecision::allow:
            webkit_permission_request_allow(request);
            return;
        case PermissionDecision::deny:
            webkit_permission_request_deny(request);
            return;
        case PermissionDecision::ask:
            ask(request, *feature);
            return;
    }
}

void Permissions::ask(WebKitPermissionRequest* request, Feature feature) {
    auto ref = GObjectPtr<WebKitPermissionRequest>::ref(request);
    // A question for this feature is already open or held back, and the request joins it. Three
    // geolocation requests in a row give one dialog, whose answer settles all three.
    if (auto open = m_open.find(feature); open != m_open.end()) {
        open->second.requests.push_back(std::move(ref));
        return;
    }
    Open& open = m_open[feature];
    open.requests.push_back(std::move(ref));
    if (!m_lock.holds("a permission question")) {
        show_question(feature, open);
    }
}

// The callback carries the feature and no reference to open, since settle() takes the entry out of
// the map itself.
void Permissions::show_question(Feature feature, Open& open) {
    open.dialog = std::make_unique<PermissionDialog>(
        m_window, m_host, feature,
        [this, feature](std::optional<Answer> answer) { settle(feature, answer); });
}

void Permissions::on_unlocked() {
    for (auto& [feature, open] : m_open) {
        if (!open.dialog) {
            show_question(feature, open);
        }
    }
}

// The entry leaves the map before its requests are answered, so a new request for the feature
// starts a question of its own. A dialog closed without choosing gives no answer: the waiting
// requests are refused but nothing is stored, so the refusal does not count for later ones.
void Permissions::settle(Feature feature, std::optional<Answer> answer) {
    auto node = m_open.extract(feature);
    if (node.empty()) {
        return;
    }
    if (answer) {
        m_store.remember(m_origin, feature, *answer);
        save();
    }
    for (const auto& request : node.mapped().requests) {
        if (answer == Answer::granted) {
            webkit_permission_request_allow(request.get());
        } else {
            webkit_permission_request_deny(request.get());
        }
    }
    // The node, and with it the dialog that called here, goes when this returns.
}

// Empties the answers in memory; the file and the questions in m_open are not touched here.
void Permissions::on_forgetting() {
    m_store = PermissionStore{};
    // The engine keeps the notification answers it was given for the web processes it
    // starts: it is given none.
    webkit_web_context_initialize_notification_permissions(m_context, nullptr, nullptr);
}

// Tells whether path may be written from now on, not whether answers were read. True for a missing
// file, for one that parsed, and for an unusable one of which a copy was kept; false when no copy
// was kept, and the constructor then gives up m_file.
bool Permissions::load(const std::string& path) {
    StateFile file = read_state_file(path);
    std::string problem = std::move(file.problem);
    std::optional<std::string> kept_as;
    switch (file.status) {
        case StateFile::Status::missing:
            return true;
        case StateFile::Status::read: {
            auto parsed = PermissionStore::parse(file.text, m_origin);
            if (parsed) {
                m_store = std::move(*parsed);
                return true;
            }
            problem = std::move(parsed.error().message);
            kept_as = set_aside_damaged(path);
            break;
        }
        case StateFile::Status::damaged:
            // An empty name means that nothing was kept. kept_as then has to stay without a value,
            // as the result below depends on it.
            if (!file.kept_as.empty()) {
                kept_as = std::move(file.kept_as);
            }
            break;
    }
    // Whatever was there, the window starts with no answers, and the user is told where the
    // old file went.
    log::warn(log_target, "the permission answers could not be read: " + problem);
    say_state_file_unusable(path, problem, kept_as, "every permission is asked again",
                            "answers given now are not kept");
    return kept_as.has_value();
}

// The text is made here, before the write is handed on, so later changes to m_store do not reach
// it.
void Permissions::save() const {
    if (m_file) {
        // On the writer's thread: the interface never waits on the disk.
        save_state_file(*m_file, m_store.serialize());
    }
}

bool Permissions::handle_query(WebKitPermissionStateQuery* query) {
    const char* name = webkit_permission_state_query_get_name(query);
    const auto feature = name != nullptr ? queried_feature(name) : std::nullopt;
    if (!feature) {
        return false;  // the engine's own answer
    }
    // Two things count: who asks, which may be a frame from elsewhere inside the page, and which
    // page the view shows. This origin belongs to the query and is not released here, unlike the
    // one made in origin_of().
    WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
    g_autofree char* text = origin != nullptr ? webkit_security_origin_to_string(origin) : nullptr;
    const bool for_hosted = text != nullptr && is_hosted_origin(text, m_hosted);
    switch (permission_state(*feature, for_hosted, from_trusted_page(), m_store, m_origin)) {
        case PermissionState::prompt:
            webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_PROMPT);
            break;
        case PermissionState::granted:
            webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
            break;
        case PermissionState::denied:
            webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
            break;
    }
    return true;
}

// Gives the engine the remembered notification answer for a web process it is about to start. The
// one list goes in as allowed if the answer was granted and as disallowed if it was denied;
// without an answer nothing is passed.
void Permissions::initialize_notifications() {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(m_origin.c_str());
    if (origin == nullptr) {
        return;
    }
    GList* list = g_list_append(nullptr, origin);
    const auto known = m_store.answer(m_origin, Feature::notifications);
    if (known) {
        webkit_web_context_initialize_notification_permissions(
            m_context, *known == Answer::granted ? list : nullptr,
            *known == Answer::denied ? list : nullptr);
    }
    // Frees only the list's own cells, so origin needs its separate unref.
    g_list_free(list);
    webkit_security_origin_unref(origin);
}

}  // namespace korvalun::shell
