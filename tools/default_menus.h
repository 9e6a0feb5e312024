// The default menu scripts FE0.MNU to FE5.MNU: every screen of the menus from one description,
// with the button texts and label pictures of each language.
#pragma once

#include <string>

#include "tools/menu_script_writer.h"

namespace tools {

constexpr int DEFAULT_MENU_LANGUAGES = 6;

// The script of a language code: 0 English, 1 French, 2 German, 3 Spanish, 4 Italian, 5 the
// second English set.
MenuScriptSpec DefaultMenuScript(int language);

// Writes FRONTEND/FRONTEND.PTH and .DAT holding FE0.MNU to FE5.MNU under dataRoot, each one
// checked by ValidateMenuScript first. False with the reason on failure.
bool WriteDefaultMenus(const std::string& dataRoot, std::string* error);

// The six scripts' bytes one after the other: what the scripts are made from, so that a change
// of the description makes them again.
std::string DefaultMenuBytes();

}  // namespace tools
