#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/error.h"
#include "url/pattern.h"
#include "url/url.h"

// The command-access list and the decision the shell makes for every page call.
namespace korvalun::shell {

// A glob over window and webview labels: "*" any run of characters, "?" one character,
// "[...]" a set (ranges, "!" or "^" to negate), "\" takes the next character literally.
class Glob {
  public:
    [[nodiscard]] static Result<Glob> parse(std::string_view text);
    [[nodiscard]] bool matches(std::string_view label) const;
    [[nodiscard]] const std::string& text() const { return m_text; }

  private:
    std::string m_text;
};

// The page holds one of the application's own pages (see `is_own_page`).
struct OwnPage {};

// One entry of the list. Patterns are compiled when the list is built, so a call never
// parses one.
struct Grant {
    std::variant<OwnPage, url::Pattern> page;
    std::vector<Glob> windows;
    std::vector<Glob> webviews;
};

// Makes a grant from pattern texts; a pattern that does not parse is an error.
[[nodiscard]] Result<Grant> make_grant(std::variant<OwnPage, std::string_view> page,
                                       const std::vector<std::string_view>& windows,
                                       const std::vector<std::string_view>& webviews = {});

struct AccessList {
    // Command name (compared byte for byte) to its grants; std::map keeps ascending order.
    std::map<std::string, std::vector<Grant>, std::less<>> allowed;
    std::map<std::string, std::vector<Grant>, std::less<>> denied;
    // The list speaks for the program's own commands too: one without a grant is refused.
    bool covers_own_commands = true;
};

struct AccessRequest {
    std::string_view command;
    std::string_view window;
    std::string_view webview;
    const url::Url& page;  // the calling webview's current top-level address
};

// Whether the page is one of the application's own pages: the same scheme, host and port as
// the front-end location. The shell serves no content of its own and registers no custom
// scheme, so those two other kinds of own page never occur.
[[nodiscard]] bool is_own_page(const url::Url& page, const url::Url& front_end);

// The decision for one call: denied entries first, then the command's grants, each selected
// when its page condition holds and its window patterns match the window label or its
// webview patterns match the webview label.
[[nodiscard]] bool allowed(const AccessList& list, const url::Url& front_end,
                           const AccessRequest& request);

// "Command {name} not allowed by ACL", with the name exactly as the page sent it.
[[nodiscard]] std::string refusal_text(std::string_view command);

}  // namespace korvalun::shell
