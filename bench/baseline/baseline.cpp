// The smallest WebKitGTK program that shows the stand-in's page: one window, one webview,
// the engine's defaults. The whole-program benchmarks measure KorvaLUN against it.
//
//   bench_baseline URL [--echo] [--cache-model=viewer|browser|web] [--sandbox]
//
// It trusts the stand-in's test certificate for the URL's host exactly as the program does.
// --echo adds a script message handler "bench" that answers every message at once with the
// text {"ok":true,"value":null}: the engine's own floor for a round trip from page to native
// code and back with a string each way, which the bridge benchmark puts beside the program's
// bridge. The window has the program's first size, so that both draw the same page at the
// same size.
// --cache-model and --sandbox each turn on one engine setting that the program chooses, so
// that its cost can be measured on the bare webview alone; without them the engine's
// defaults stay.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstring>
#include <string>

extern const unsigned char baseline_test_cert_pem[];
extern const std::size_t baseline_test_cert_pem_size;

namespace {

gboolean on_echo(WebKitUserContentManager* /*manager*/, JSCValue* value,
                 WebKitScriptMessageReply* reply, gpointer /*data*/) {
    JSCContext* js = jsc_value_get_context(value);
    JSCValue* answer = jsc_value_new_string(js, R"({"ok":true,"value":null})");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

void trust_test_certificate(WebKitWebContext* context, const char* url) {
    if (baseline_test_cert_pem_size == 0) {
        return;
    }
    const std::string pem(reinterpret_cast<const char*>(baseline_test_cert_pem),
                          baseline_test_cert_pem_size);
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
    GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
    if (cert != nullptr && uri != nullptr && g_uri_get_host(uri) != nullptr) {
        webkit_web_context_allow_tls_certificate_for_host(context, cert, g_uri_get_host(uri));
    }
    g_clear_error(&error);
    if (uri != nullptr) {
        g_uri_unref(uri);
    }
    if (cert != nullptr) {
        g_object_unref(cert);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        g_printerr("usage: %s URL [--echo]\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    bool echo = false;
    bool sandbox = false;
    const char* cache_model = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--echo") == 0) {
            echo = true;
        } else if (std::strncmp(argv[i], "--cache-model=", 14) == 0) {
            cache_model = argv[i] + 14;
        } else if (std::strcmp(argv[i], "--sandbox") == 0) {
            sandbox = true;
        }
    }

    // Settings of the web context apply to web processes started after them: set them all
    // before the view exists.
    WebKitWebContext* context = webkit_web_context_get_default();
    trust_test_certificate(context, argv[1]);
    if (sandbox) {
        webkit_web_context_set_sandbox_enabled(context, TRUE);
    }
    if (cache_model != nullptr) {
        webkit_web_context_set_cache_model(context, std::strcmp(cache_model, "viewer") == 0
                                                        ? WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER
                                                    : std::strcmp(cache_model, "browser") == 0
                                                        ? WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER
                                                        : WEBKIT_CACHE_MODEL_WEB_BROWSER);
    }
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    if (echo) {
        WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench",
                                                                               nullptr);
        g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_echo),
                         nullptr);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(view, argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
