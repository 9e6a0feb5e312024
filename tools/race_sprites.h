// The race's sprite frames for the default data set: PARTY.SPR and the 68 frames of the head-up
// display, the race messages and the race pages (digits, plates, tags, icons, the logo), drawn
// here for the SPRITES set of INGAME.
#pragma once

#include <string>
#include <vector>

#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"

namespace tools {

// One frame's picture by its texture name ("NUMBER0" .. "KESTREL1"); an unknown name gives an
// empty image.
SprImage DrawRaceSprite(const std::string& name);

// PARTY.SPR (every frame laid out on one sheet) and one NAME.SPR per frame, for the SPRITES set.
std::vector<ResourceEntry> RaceSpriteSetEntries();

// Writes the 68 frames and the sheet side by side into one PNG picture (for looking at them).
bool WriteRaceSpriteSheetPng(const std::string& path);

}  // namespace tools
