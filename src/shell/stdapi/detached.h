#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/bridge/call.h"
#include "shell/core/application.h"
#include "shell/core/context.h"

// A document that no window shows, for calls that do not come from a page (tests, tools):
// it holds what a page holds (listeners, resources) and makes calls as if from the window
// and webview "main" without widgets. Commands that need a window answer an error.
namespace korvalun::shell {

class DetachedPage {
  public:
    explicit DetachedPage(const Context& context);
    ~DetachedPage();
    DetachedPage(const DetachedPage&) = delete;
    DetachedPage& operator=(const DetachedPage&) = delete;

    // A call of the command from this page; its answer, the envelope's JSON text, goes to
    // the sink on the answering thread.
    [[nodiscard]] Call call(std::string command, nlohmann::json args,
                            std::function<void(std::string envelope)> sink);
    // Drops what the page holds, as a new document does.
    void new_document();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace korvalun::shell
