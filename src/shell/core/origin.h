#pragma once

#include <string_view>

#include "url/url.h"

namespace korvalun::shell {

// Whether the address belongs to the hosted origin: it has a host, and its scheme, host and
// port are those of the hosted address (a written default port is no port). Every place that
// asks "is this the hosted service" asks this: the access check, automatic retries and the
// permission prompts.
[[nodiscard]] bool is_hosted_origin(const url::Url& address, const url::Url& hosted);
// The same for an address as text; one that does not parse is not the hosted origin.
[[nodiscard]] bool is_hosted_origin(std::string_view address, const url::Url& hosted);

}  // namespace korvalun::shell
