#pragma once

// Spell checking in the page's text fields, on this computer only.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace korvalun::shell {

// Turns the engine's spell checker on for the languages of the user's locale that have an
// installed dictionary (Enchant reads them from disk: nothing is sent anywhere); with none it
// stays off. Finding the dictionaries means loading every Enchant provider and reading their
// folders, a tenth of a second on a busy machine, so it runs on the blocking pool and the
// checker is turned on when the answer is back, while the window and the page come up.
void enable_spell_checking(WebKitWebContext* web);

// The part that runs on the interface thread once the languages are known.
void apply_spelling_languages(WebKitWebContext* web, const std::vector<std::string>& languages);

// The checker is turned on at the user's first key or click on the page, not at start: the
// engine loads every Enchant provider and the dictionaries into the window's process when it
// is given its languages, about a tenth of that process's memory, which a session that never
// types anything never needs.
class Spelling {
  public:
    Spelling(WebKitWebView* view, WebKitWebContext* web);
    ~Spelling();
    Spelling(const Spelling&) = delete;
    Spelling& operator=(const Spelling&) = delete;

    // The first key or click: the checker goes on, once.
    void first_input();

  private:
    WebKitWebView* m_view;
    WebKitWebContext* m_web;
    bool m_enabled = false;
};

}  // namespace korvalun::shell
