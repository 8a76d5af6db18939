/*
 * Passes the locale's language names and the installed dictionaries to spelling_languages(), then
 * sets the engine's checker from the tags it returns.
 */
#include "shell/around_page/spelling.h"

#include "shell/core/spelling_languages.h"
#include "shell/platform/spelling_dictionaries.h"

namespace korvalun::shell {

std::vector<std::string> enable_spell_checking(WebKitWebContext* web) {
    std::vector<std::string> languages =
        spelling_languages(locale_language_names(), installed_dictionaries());
    if (languages.empty()) {
        webkit_web_context_set_spell_checking_enabled(web, FALSE);
        return languages;
    }
    std::vector<const char*> list;
    list.reserve(languages.size() + 1);
    for (const std::string& tag : languages) {
        list.push_back(tag.c_str());
    }
    // The engine reads the array up to this null; the pointers before it borrow from languages,
    // which must stay unchanged until the call.
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(web, list.data());
    webkit_web_context_set_spell_checking_enabled(web, TRUE);
    return languages;
}

}  // namespace korvalun::shell
