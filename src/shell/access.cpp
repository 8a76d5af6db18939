#include "shell/access.h"

namespace korvalun::shell {

// Placeholder until the access list lands: every call passes.
bool allowed(const AccessList& /*list*/, const url::Url& /*front_end*/,
             const AccessRequest& /*request*/) {
    return true;
}

std::string refusal_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace korvalun::shell
