#include "url/idna.h"

#include <unicode/uidna.h>

#include <cstdint>
#include <limits>

namespace korvalun::url {

namespace {

// UTS #46 (https://www.unicode.org/reports/tr46/#ToASCII) with the flags "domain to ASCII"
// step 1 (URL Standard #concept-domain-to-ascii) sets for beStrict false:
// CheckBidi and CheckJoiners true, Transitional_Processing false. UseSTD3ASCIIRules stays off
// by not asking for it; CheckHyphens and VerifyDnsLength have no ICU option and are undone
// through kIgnoredErrors below.
const UIDNA* converter() {
    // ICU's UTS #46 object is immutable after opening and safe to share between threads.
    static const UIDNA* const instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                 UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
        UIDNA* opened = uidna_openUTS46(options, &status);
        return U_SUCCESS(status) != 0 ? opened : nullptr;
    }();
    return instance;
}

// Errors that ICU reports but that the URL Standard switches off: hyphen placement
// (CheckHyphens=false) and label or name lengths, empty labels included (VerifyDnsLength=false).
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                    UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

}  // namespace

// "Domain to ASCII" steps 1 and 2: ToASCII, whose failure is the step's failure.
Result<std::string> uts46_to_ascii(std::string_view domain) {
    const UIDNA* idna = converter();
    if (idna == nullptr) {
        return fail("IDNA converter is not available");
    }
    if (domain.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4)) {
        return fail("domain is too long");
    }
    std::string out(domain.size() * 2 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                   out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
            out.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        if (U_FAILURE(status) != 0) {
            return fail("IDNA conversion failed");
        }
        if ((info.errors & ~kIgnoredErrors) != 0) {
            return fail("domain is not a valid international domain name");
        }
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return fail("IDNA conversion failed");
}

}  // namespace korvalun::url
