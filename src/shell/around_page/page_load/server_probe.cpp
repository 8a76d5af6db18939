#include "shell/around_page/page_load/server_probe.h"

#include <memory>

#include "shell/core/guarded.h"

namespace korvalun::shell {
namespace {

constexpr const char* probe_world = "korvalun-probe";
// Any status is an answer; only a request that found no server at all rejects. A redirect is
// not followed: the answer itself says that the server is there.
constexpr const char* probe_body =
    "const answer = await fetch(address, {method: 'HEAD', cache: 'no-store', "
    "redirect: 'manual'}); return answer.status;";

struct ProbeJob {
    std::function<void(bool)> done;
};

void on_finished(GObject* view, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<ProbeJob> job(static_cast<ProbeJob*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(view), result, &error);
    const bool answered = error == nullptr && value != nullptr && jsc_value_is_number(value);
    guarded("a load handler", [&] { job->done(answered); });
}

}  // namespace

void probe_server(WebKitWebView* view, const std::string& address,
                  std::function<void(bool answered)> done) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "address", g_variant_new_string(address.c_str()));
    webkit_web_view_call_async_javascript_function(
        view, probe_body, -1, g_variant_builder_end(&args), probe_world, nullptr, nullptr,
        on_finished, new ProbeJob{std::move(done)});
}

}  // namespace korvalun::shell
