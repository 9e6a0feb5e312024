// Builds save files ("save.dat"): ten slots of names, empty flags and game records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/save_file.h"

namespace tools {

// What one slot holds.
struct SaveSlotContents {
    std::string name;                  // cut to 29 characters; the rest of the field is zero
    uint32_t empty = SAVE_SLOT_EMPTY;  // SAVE_SLOT_EMPTY, 0 for a used slot, or any other value
    GameRecord record{};
};

// The 31,460-byte image of a save file from up to ten slots, slot 0 first; slots not given are
// empty with zero names and records, slots past the tenth are ignored.
std::vector<uint8_t> BuildSaveImage(const std::vector<SaveSlotContents>& slots);

// Writes bytes to a file at a real path, replacing it. False when it cannot be written.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// BuildSaveImage written to a real path.
bool WriteSaveFile(const std::string& path, const std::vector<SaveSlotContents>& slots);

}  // namespace tools
