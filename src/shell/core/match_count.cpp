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

namespace korvalun::shell {

void MatchCursor::found() {
    // Round the ends only where the engine counted them all; past that nobody knows the end.
    const bool known = m_counted && m_total > 0 && m_total <= max_counted_matches;
    switch (m_step) {
        case Step::first:
            m_current = 1;
            break;
        case Step::next:
            m_current = known && m_current >= m_total ? 1 : m_current + 1;
            break;
        case Step::previous:
            if (m_current > 1) {
                m_current -= 1;
            } else {
                m_current = known ? m_total : 1;
            }
            break;
    }
    // Whatever comes next without a new ask is one further on (the engine's own repeat).
    m_step = Step::next;
    m_searching = false;
}

void MatchCursor::not_found() {
    m_searching = false;
    m_current = 0;
    m_total = 0;
    m_counted = true;
}

void MatchCursor::counted(unsigned matches) {
    m_total = matches;
    m_counted = true;
    if (matches == 0) {
        m_current = 0;
    } else if (matches <= max_counted_matches && m_current > matches) {
        // The page changed under the search: the last match is as far as it goes.
        m_current = matches;
    }
}

void MatchCursor::clear() {
    *this = MatchCursor{};
}

std::string MatchCursor::text() const {
    // Until the engine has counted, the bar says nothing rather than a guess.
    if (!m_counted || m_searching) {
        return "";
    }
    if (m_current == 0 || m_total == 0) {
        return match_count_text(m_total);
    }
    if (m_total > max_counted_matches) {
        // TRANSLATORS: the current match of the find bar among more than the engine counts,
        // as "3 of more than 1,000".
        return i18n::fill(_("%s of more than %s"),
                          {i18n::number(m_current), i18n::number(max_counted_matches)});
    }
    // TRANSLATORS: the current match of the find bar among all of them, as "3 of 11".
    return i18n::fill(_("%s of %s"), {i18n::number(m_current), i18n::number(m_total)});
}

}  // namespace korvalun::shell
