#pragma once

// What the window tells its components. The window connects to each of the engine's load,
// process and policy signals once, and tells every component in the one order it made them
// in (window/components.h): so "a new document", "forget this device" and "the lock came" are
// each decided in one place, and no component has an idea of its own about them. Every hook
// does nothing unless a component says otherwise.
#include <webkit2/webkit2.h>

#include "shell/core/application.h"
#include "url/url.h"

namespace korvalun::shell {

// A navigation of the webview as the window is deciding it, with what the deciders need to
// know of it read from the engine once.
struct NavigationStep {
    WebKitPolicyDecision* decision = nullptr;
    WebKitNavigationAction* action = nullptr;
    const char* uri = nullptr;
    const url::Url& target;
    // Carries something to the server (a form) rather than only asks for a page.
    bool sends_form = false;
    // Would send a form again rather than for the first time.
    bool sends_form_again = false;
    // Who started it; known once the deciders before the program's own rule have passed.
    Initiator initiator = Initiator::page;
};

class WindowHooks {
  public:
    WindowHooks() = default;
    WindowHooks(const WindowHooks&) = delete;
    WindowHooks& operator=(const WindowHooks&) = delete;
    virtual ~WindowHooks() = default;

    // A main-frame load began (also a reload and a retry).
    virtual void on_load_started() {}
    virtual void on_redirected() {}
    // A new document is in the webview: what belonged to the old one is gone.
    virtual void on_committed() {}
    virtual void on_finished() {}
    // A main-frame load failed. True when the component has shown it: the engine then shows
    // nothing of its own.
    virtual bool on_failed(const char* /*uri*/, const GError* /*error*/) { return false; }
    // The certificate of a main-frame load could not be trusted.
    virtual bool on_tls_failed(const char* /*uri*/) { return false; }
    virtual void on_web_process_ended(WebKitWebProcessTerminationReason /*reason*/) {}
    // The web process stopped taking the window's events for a few seconds (false), or takes
    // them again (true).
    virtual void on_responsiveness_changed(bool /*responsive*/) {}

    // The engine's answer to a request of the page: true when the component decided it.
    virtual bool decide_response(WebKitResponsePolicyDecision* /*decision*/) { return false; }
    // A navigation, before the program's own rule and before anything counts it as the
    // user's: true when the component decided it.
    virtual bool decide_navigation(const NavigationStep& /*step*/) { return false; }
    // The program's rule let the navigation go ahead. True when the component holds it (it
    // asks the user first, and then uses or ignores the decision itself); the components
    // after it then hear nothing of it.
    virtual bool on_navigation_allowed(const NavigationStep& /*step*/) { return false; }

    // The lock came (true) or went (false). At the lock the components are told in their
    // order; at the unlock in the same order, before the questions that waited are asked.
    virtual void on_lock_changed(bool /*locked*/) {}
    // "Forget this device": what the component keeps in memory goes, so that nothing of it is
    // written again, before the engine's data and the program's files go.
    virtual void on_forgetting() {}
};

}  // namespace korvalun::shell
