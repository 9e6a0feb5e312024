// Writes the language file "ingame\lang.txt" that chooses the game's language at start-up.
#pragma once

#include <string>

namespace tools {

// Writes `text` (normally a three-letter code such as "ENG" or "GER") as the language file under
// a data root. An ingame directory that is already there is used whatever its case; otherwise
// "INGAME" is created. Returns false when the file cannot be written.
bool WriteLangFile(const std::string& dataRoot, const std::string& text);

}  // namespace tools
