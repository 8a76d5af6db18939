#include "shell/core/match_count.h"

#include "support/i18n.h"

namespace korvalun::shell {

std::string match_count_text(unsigned matches) {
    if (matches == 0) {
        return _("No matches");
    }
    if (matches > max_counted_matches) {
        return i18n::fill(_("More than %s matches"), {i18n::number(max_counted_matches)});
    }
    return i18n::fill(P_("%s match", "%s matches", matches), {i18n::number(matches)});
}

}  // namespace korvalun::shell
