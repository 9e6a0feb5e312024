// The hiscore program's pictures for the default data set, drawn in code: the Arcade set
// (ARCSTUFF: prompts, the tyre's 27 letter faces, the four quarters of the backdrop) and the
// Grand Prix set (GPSTUFF: prompts and tags, three styles of each letter, the logo, the place
// column and the title sprites of the circuits, the ladder and the championship).
#pragma once

#include <string>
#include <vector>

#include "tools/resource_set_writer.h"

namespace tools {

// The entries of "ARCSTUFF" or "GPSTUFF" (nothing for another name).
std::vector<ResourceEntry> HiscoreArtEntries(const std::string& set);

// Writes both sets under dataRoot/HISCORE. False with the reason on failure.
bool WriteHiscoreArt(const std::string& dataRoot, std::string* error);

}  // namespace tools
