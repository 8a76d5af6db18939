#include "shell/around_page/page_load/reload.h"

namespace korvalun::shell {

void reload_page(HangBar& hang, LoadGuard& load) {
    if (hang.reload_if_hung()) {
        return;
    }
    // A key on the window never reaches the page: if the process has hung unnoticed, this
    // reload goes nowhere, and the probe's bar offers the way on.
    hang.probe();
    load.reload();
}

}  // namespace korvalun::shell
