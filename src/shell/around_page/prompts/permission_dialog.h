#pragma once

// The question for one feature: names the feature and the host, opens clear of the pointer,
// and takes no answer in its first moment, so that a press meant for the page cannot give
// one.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/around_page/common/arming.h"
#include "shell/core/permission_store.h"

namespace korvalun::shell {

class PermissionDialog {
  public:
    // nullopt: closed without choosing. done is called at most once, never from the
    // destructor, and may destroy this dialog.
    using Done = std::function<void(std::optional<Answer>)>;

    PermissionDialog(GtkWindow* parent, const std::string& host, Feature feature, Done done);
    ~PermissionDialog();
    PermissionDialog(const PermissionDialog&) = delete;
    PermissionDialog& operator=(const PermissionDialog&) = delete;

    void respond(int response);

  private:
    GtkWidget* m_dialog;
    Arming m_arming;
    Done m_done;
};

}  // namespace korvalun::shell
