// The credits' picture set for the default data: the blank picture, the thirteen teams' cars, the
// plans of the season's seventeen circuits and the halves of the three logos, drawn in code.
#pragma once

#include <string>
#include <vector>

#include "tools/resource_set_writer.h"

namespace tools {

// The pictures' sizes in texels: a photo is square, a logo half a column of the mosaic's left or
// right four columns.
constexpr int CREDITS_PHOTO_SIDE = 64;
constexpr int CREDITS_LOGO_HALF_W = 128;
constexpr int CREDITS_LOGO_HALF_H = 188;

// The set's entries: "HBLANK.SPR", the 30 photos and the six logo halves, by the names the
// credits load them under.
std::vector<ResourceEntry> CreditsPictureEntries();

// Writes the set under dataRoot/HISCORE. False with the reason on failure.
bool WriteCreditsPictures(const std::string& dataRoot, std::string* error);

}  // namespace tools
