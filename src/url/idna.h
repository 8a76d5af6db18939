#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace korvalun::url {

// UTS #46 ToASCII with the options the URL Standard's "domain to ASCII" names for a
// non-strict caller (URL Standard #concept-domain-to-ascii): CheckHyphens,
// UseSTD3ASCIIRules and VerifyDnsLength off, CheckBidi and CheckJoiners on, non-transitional
// processing. Input and output are UTF-8. This is the only place that calls ICU.
[[nodiscard]] Result<std::string> uts46_to_ascii(std::string_view domain);

}  // namespace korvalun::url
