#pragma once

// Spell checking in the page's text fields, on this computer only.
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace korvalun::shell {

// Turns the engine's spell checker on for the languages of the user's locale that have an
// installed dictionary (Enchant reads them from disk: nothing is sent anywhere) and returns
// them; with none it stays off.
std::vector<std::string> enable_spell_checking(WebKitWebContext* web);

}  // namespace korvalun::shell
