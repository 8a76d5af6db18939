/*
 * Stands in for the shell's application and window, keeping what it is asked in public members
 * that a test reads afterwards. A builder starts in window_builder(), comes back through
 * create_window() and stays in created, while the one fake_window plays every window.
 */
#pragma once

#include <string>
#include <vector>

#include "shell/shell.h"

namespace korvalun {

// A shell that records what the setup step asks of it, without a display.
class FakeWindow : public shell::Window {
  public:
    [[nodiscard]] const std::string& label() const override { return m_label; }
    Result<void> set_title(const std::string& title) override {
        // A refused title is not added to titles, which lists only those that were applied.
        if (fail_title) {
            return fail("no title today");
        }
        titles.push_back(title);
        return {};
    }
    Result<void> set_icon(const shell::Icon& icon) override {
        // Keeps only the byte count of the pixels, not the pixels.
        icons.push_back(icon.rgba.size());
        return {};
    }
    [[nodiscard]] Result<url::Url> webview_url() const override { return fail("none"); }

    bool fail_title = false;
    std::vector<std::string> titles;
    std::vector<std::size_t> icons;

  private:
    std::string m_label = "main";
};

class FakeApp : public shell::Application {
  public:
    explicit FakeApp(shell::Context ctx) : m_ctx(std::move(ctx)) {}
    [[nodiscard]] const shell::Context& context() const override { return m_ctx; }
    Result<shell::WindowBuilder> window_builder(const shell::WindowEntry& entry) override {
        return shell::WindowBuilder(entry);
    }
    Result<shell::Window*> create_window(shell::WindowBuilder builder) override {
        created.push_back(std::move(builder));
        // The pointer is into this object, so it is valid only while the app lives.
        return &fake_window;
    }
    // The name is ignored: null before the first creation, the same window after it.
    shell::Window* window(std::string_view /*name*/) override {
        return created.empty() ? nullptr : &fake_window;
    }

    FakeWindow fake_window;
    std::vector<shell::WindowBuilder> created;

  private:
    shell::Context m_ctx;
};

}  // namespace korvalun
