/*
 * Gives calls a page state of their own, labelled "main", and resets it on a new document and on
 * destruction.
 */
#include "shell/stdapi/detached.h"

#include "shell/bridge/call_state.h"
#include "shell/stdapi/state.h"

namespace korvalun::shell {

// The context is held by reference and must outlive the page.
struct DetachedPage::Impl {
    const Context& context;
    stdapi::WebviewState page;
};

DetachedPage::DetachedPage(const Context& context)
    : m_impl(std::make_unique<Impl>(Impl{context, {}})) {
    m_impl->page.window_label = "main";
    m_impl->page.webview_label = "main";
}

DetachedPage::~DetachedPage() {
    stdapi::reset(m_impl->page);
}

Call DetachedPage::call(std::string command, nlohmann::json args,
                        std::function<void(std::string envelope)> sink) {
    auto state = std::make_shared<Call::State>();
    state->command = std::move(command);
    state->args = std::move(args);
    state->context = &m_impl->context;
    // A plain pointer, as is the context's: the shared state does not keep this page alive.
    state->page = &m_impl->page;
    state->sink = std::move(sink);
    return Call(std::move(state));
}

void DetachedPage::new_document() {
    stdapi::reset(m_impl->page);
}

}  // namespace korvalun::shell
