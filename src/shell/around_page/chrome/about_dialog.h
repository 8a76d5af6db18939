#pragma once

// About KorvaLUN: the name, the version, the hosted service's address, where the program
// keeps its data and how much, and the licence.
#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "shell/core/context.h"
#include "shell/core/storage_figures.h"

namespace korvalun::shell {

// What the dialog says, besides the figures it measures each time it is opened.
struct AboutFacts {
    std::string name;
    std::string version;
    std::string address;
    std::string licence;
    Config config;  // for the figures' source
    StorageFiguresSource figures;
};

// The dialog's text about the folders, with the figures once they are known.
[[nodiscard]] std::string folders_text(const StorageFigures* figures, const std::string& failure);

class AboutDialog {
  public:
    AboutDialog(GtkWindow* parent, AboutFacts facts);
    ~AboutDialog();
    AboutDialog(const AboutDialog&) = delete;
    AboutDialog& operator=(const AboutDialog&) = delete;

    // Shows the dialog (made the first time) and measures the folders again.
    void show();
    // The dialog was closed: the next show makes a new one.
    void dialog_closed();

  private:
    void measured(Result<StorageFigures> figures);

    GtkWindow* m_parent;
    AboutFacts m_facts;
    GtkAboutDialog* m_dialog = nullptr;
    // A measurement that comes back after the dialog is gone finds this expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}  // namespace korvalun::shell
