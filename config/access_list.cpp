#include "config/config.h"

namespace korvalun::config {

// Placeholder until the access list lands: grants nothing.
Result<shell::AccessList> build_access_list(std::string_view /*app_url*/) {
    return shell::AccessList{};
}

}  // namespace korvalun::config
