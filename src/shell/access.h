#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "url/url.h"

// The command-access list and the decision the shell makes for every page call.
namespace korvalun::shell {

struct OwnPage {};

struct Grant {
    std::string command;
    std::variant<OwnPage, std::string> page;  // own-page condition or an address pattern text
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
};

struct AccessList {
    std::map<std::string, std::vector<Grant>> allowed;
    std::vector<Grant> denied;
    bool covers_own_commands = true;
};

struct AccessRequest {
    std::string_view command;
    std::string_view window;
    std::string_view webview;
    const url::Url& page;
};

[[nodiscard]] bool allowed(const AccessList& list, const url::Url& front_end,
                           const AccessRequest& request);

// "Command {name} not allowed by ACL", with the name exactly as the page sent it.
[[nodiscard]] std::string refusal_text(std::string_view command);

}  // namespace korvalun::shell
