#include "shell/bridge/script_message.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/bridge/call_line.h"
#include "shell/bridge/call_state.h"
#include "shell/core/bridge_message.h"
#include "shell/platform/gobject_ptr.h"
#include "shell/platform/tasks.h"

namespace korvalun::shell {
namespace {

bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// What a page posted that is not text: posted by a script without the shell's page object
// (a frame, a page calling the handler by hand) and so without the key. It is only looked at
// far enough to name the command in the refusal, and never decoded further.
Result<BridgeMessage> read_unkeyed(JSCValue* value) {
    if (value == nullptr || !jsc_value_is_object(value) || jsc_value_is_array(value)) {
        return fail("invalid bridge message: expected an object");
    }
    g_autoptr(JSCValue) command = jsc_value_object_get_property(value, "command");
    if (command == nullptr || !jsc_value_is_string(command)) {
        return fail("invalid bridge message: the command name must be a string");
    }
    g_autofree char* name = jsc_value_to_string(command);
    BridgeMessage unkeyed;
    unkeyed.command = name != nullptr ? name : "";
    return unkeyed;
}

// The length of a posted text in UTF-16 units, read by the engine without copying the text
// out: UTF-8 takes at least one byte for each unit, so a text longer than the message limit in
// units is past it in bytes too, and is refused without the copy, which holds the interface
// thread for tens of milliseconds for 9 MiB (more on a loaded machine).
//
// The measuring function lives in the script context the engine hands the messages in (no page
// reaches it). Looking it up by name in that context's global object, and the engine making a
// new wrapper of the context for every message, cost more than the rest of a trivial call's
// work in this process together; so the context and its function are kept between messages,
// and let go once the page has sent nothing for a while, so that the engine can release the
// context as it does when nobody holds it.
class TextMeasure {
  public:
    std::optional<double> units(JSCValue* text) {
        JSCContext* js = jsc_value_get_context(text);
        if (js == nullptr) {
            return std::nullopt;
        }
        if (js != m_js.get() || !m_measure) {
            if (!keep(js)) {
                return std::nullopt;
            }
        }
        m_last_used = g_get_monotonic_time();
        g_autoptr(JSCValue) units =
            jsc_value_function_call(m_measure.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE);
        if (units == nullptr || !jsc_value_is_number(units)) {
            jsc_context_clear_exception(js);
            return std::nullopt;
        }
        return jsc_value_to_double(units);
    }

  private:
    static constexpr gint64 keep_us = gint64{10} * G_USEC_PER_SEC;

    bool keep(JSCContext* js) {
        m_measure.reset();
        m_js = GObjectPtr<JSCContext>::ref(js);
        m_measure = GObjectPtr<JSCValue>::adopt(
            jsc_context_evaluate(js, "(function (s) { return s.length; })", -1));
        if (!m_measure || !jsc_value_is_function(m_measure.get())) {
            jsc_context_clear_exception(js);
            m_measure.reset();
            m_js.reset();
            return false;
        }
        if (m_timer == 0) {
            m_timer = g_timeout_add_seconds(keep_us / G_USEC_PER_SEC, &TextMeasure::look, this);
        }
        return true;
    }

    static gboolean look(gpointer data) noexcept {
        auto* self = static_cast<TextMeasure*>(data);
        if (g_get_monotonic_time() - self->m_last_used < keep_us) {
            return G_SOURCE_CONTINUE;
        }
        self->m_measure.reset();
        self->m_js.reset();
        self->m_timer = 0;
        return G_SOURCE_REMOVE;
    }

    GObjectPtr<JSCContext> m_js;
    GObjectPtr<JSCValue> m_measure;
    gint64 m_last_used = 0;
    guint m_timer = 0;
};

// Messages arrive on the interface thread only; the one measure lives as long as the process.
std::optional<double> text_units(JSCValue* text) {
    static TextMeasure* const measure = new TextMeasure();
    return measure->units(text);
}

void send_reply_text(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text) {
    // Sent as text and parsed by the page's object: the engine carries an object across to
    // the page as an unordered dictionary, and the report's members must keep their order.
    // The engine's own error reply would reach the page as an Error object, never as the
    // plain text every rejection must be; so a reply without a script context of its own
    // borrows the shell's, made once.
    if (js == nullptr) {
        static JSCContext* const fallback = jsc_context_new();
        js = fallback;
    }
    g_autoptr(JSCValue) value = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
}

// The engine's reply object and the script context belong to the interface thread: they
// are used there, and their last reference goes there too.
struct Reply {
    WebKitScriptMessageReply* reply;
    GObjectPtr<JSCContext> js;
    Reply(WebKitScriptMessageReply* r, JSCContext* context)
        : reply(webkit_script_message_reply_ref(r)), js(GObjectPtr<JSCContext>::ref(context)) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply() { webkit_script_message_reply_unref(reply); }
};

AnswerSink reply_sink(WebKitScriptMessageReply* reply, JSCContext* js) {
    std::shared_ptr<Reply> r(new Reply(reply, js), [](Reply* p) {
        if (tasks::on_interface_thread()) {
            delete p;
        } else {
            tasks::post_to_main([p] { delete p; });
        }
    });
    return [r](std::string text) {
        if (tasks::on_interface_thread()) {
            send_reply_text(r->reply, r->js.get(), text);
            return;
        }
        tasks::post_to_main(
            [r, t = std::move(text)] { send_reply_text(r->reply, r->js.get(), t); });
    };
}

}  // namespace

std::string not_found_text(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

namespace {

// Checks a decoded message against the key and the access list, as they stood when it
// arrived, and hands it to the handler of its command.
void route(const CommandRouter& router, const CallOrigin& origin, Result<BridgeMessage> message,
           Result<url::Url> page, Call call) {
    if (!message) {
        call.reject(message.error().message);
        return;
    }
    const bool keyed = same_key(message->key, router.bridge_key());
    // A frame without the key, or a page the shell cannot place, is refused like any call
    // the access list refuses.
    if (!keyed || !page ||
        !router.access_allowed(
            AccessRequest{message->command, origin.label, origin.label, *page})) {
        call.reject(refusal_text(message->command));
        return;
    }
    const CommandRow* row = router.find_command(message->command);
    if (row == nullptr || row->handler == nullptr) {
        call.reject(not_found_text(message->command));
        return;
    }
    Call::State& s = call.state();
    s.command = std::move(message->command);
    s.args = std::move(message->args);
    s.window_label = origin.label;
    s.webview_label = origin.label;
    s.context = &origin.context;
    s.app = &origin.app;
    s.window = &origin.window;
    s.page = &origin.page;
    s.page_at_arrival = std::move(*page);
    row->handler(std::move(call));
}

// The shell's own page object posts the request as JSON text, decoded by the one decoder with
// its one set of limits; the text is taken out of the engine's value here, and a long one is
// decoded off the interface thread. Either way the call waits for the window's earlier calls.
void receive(const CommandRouter& router, const CallOrigin& origin, JSCValue* value, Call call) {
    auto routed = [&router, origin, page = origin.window.webview_url(),
                   call = std::move(call)](Result<BridgeMessage> message) mutable {
        route(router, origin, std::move(message), std::move(page), std::move(call));
    };
    if (value == nullptr || !jsc_value_is_string(value)) {
        origin.line.take(read_unkeyed(value), std::move(routed));
        return;
    }
    if (auto units = text_units(value);
        units && *units > static_cast<double>(max_bridge_message_bytes)) {
        origin.line.take(too_large_message(), std::move(routed));
        return;
    }
    char* text = jsc_value_to_string(value);
    const std::size_t size = text != nullptr ? std::strlen(text) : 0;
    std::shared_ptr<const char> shared(text, [](const char* p) { g_free(const_cast<char*>(p)); });
    origin.line.take_text(std::move(shared), size, std::move(routed));
}

}  // namespace

void handle_script_message(const CommandRouter& router, const CallOrigin& origin, JSCValue* value,
                           WebKitScriptMessageReply* reply) noexcept {
    std::shared_ptr<Call::State> state;
    try {
        state = std::make_shared<Call::State>();
        state->sink = reply_sink(reply, value != nullptr ? jsc_value_get_context(value) : nullptr);
    } catch (...) {
        // Not even the call could be made: answer here, still with a plain text.
        try {
            send_reply_text(reply, nullptr, R"({"error":"internal error","ok":false})");
        } catch (...) {
        }
        return;
    }
    // From here on the call answers the page exactly once, also if anything below throws:
    // a call dropped unanswered settles with a text of its own.
    try {
        receive(router, origin, value, Call(std::move(state)));
    } catch (...) {
    }
}

}  // namespace korvalun::shell
