// About KorvaLUN: what the window hands the dialog, reached from the window's about action.
#include "shell/window/shell_window.h"

namespace korvalun::shell {

void ShellWindow::show_about() {
    if (m_window == nullptr) {
        return;
    }
    // The dialog is built on the first call and kept in m_about, so the facts below are collected
    // at that moment and a later call shows the same dialog again.
    if (!m_about) {
        const Context& ctx = m_app.context();
        // The dialog is created with m_window, which is why a missing window has to be ruled out
        // first.
        m_about = std::make_unique<AboutDialog>(m_window,
                                                AboutFacts{
                                                    .name = ctx.package.name,
                                                    .version = to_string(ctx.package.version),
                                                    .address = ctx.config.front_end_location.href(),
                                                    .licence = ctx.package.licence,
                                                    .config = ctx.config,
                                                    .figures = m_app.storage_figures(),
                                                });
    }
    m_about->show();
}

}  // namespace korvalun::shell
