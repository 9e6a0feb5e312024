// The default data set's full-screen pictures, drawn here: the title and the seven loading
// pictures.
#pragma once

#include <string>
#include <vector>

#include "tools/resource_set_writer.h"

namespace tools {

constexpr int LOADING_PICTURE_COUNT = 7;

// The title picture: 640 x 480 pixels of 5:6:5, row by row from the top.
std::vector<uint16_t> DrawTitlePicture();

// Loading picture 1 to 7 (other numbers draw picture 1).
std::vector<uint16_t> DrawLoadingPicture(int number);

// The entries of the "PICTURES" set: "LICENSE.SPR" and "LOADING1.SPR" to "LOADING7.SPR".
std::vector<ResourceEntry> DefaultPictureEntries();

// Writes dataRoot/INGAME/PICTURES.PTH and .DAT with DefaultPictureEntries. False, with the reason
// in `error` when given, on failure.
bool WriteDefaultPictures(const std::string& dataRoot, std::string* error = nullptr);

}  // namespace tools
