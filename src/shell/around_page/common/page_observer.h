#pragma once

// The page's lifecycle as the window tells it. The window connects to each of the engine's
// load and process signals once, and calls its observers in the fixed order it states: so
// "a new document" is decided in one place, and no component has an idea of its own about it.
#include <webkit2/webkit2.h>

namespace korvalun::shell {

class PageObserver {
  public:
    PageObserver() = default;
    PageObserver(const PageObserver&) = delete;
    PageObserver& operator=(const PageObserver&) = delete;
    virtual ~PageObserver() = default;

    // A main-frame load began (also a reload and a retry).
    virtual void on_load_started() {}
    virtual void on_redirected() {}
    // A new document is in the webview: what belonged to the old one is gone.
    virtual void on_committed() {}
    virtual void on_finished() {}
    // A main-frame load failed. True when the observer has shown it: the engine then shows
    // nothing of its own.
    virtual bool on_failed(const char* /*uri*/, const GError* /*error*/) { return false; }
    // The certificate of a main-frame load could not be trusted.
    virtual bool on_tls_failed(const char* /*uri*/) { return false; }
    virtual void on_web_process_ended(WebKitWebProcessTerminationReason /*reason*/) {}
    // The web process stopped taking the window's events for a few seconds (false), or takes
    // them again (true).
    virtual void on_responsiveness_changed(bool /*responsive*/) {}
};

}  // namespace korvalun::shell
