// Builds save files ("save.dat") slot by slot.
#include "tools/save_file_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tools {

// Lays out a whole save file in memory and writes it in one go. BuildSaveImage starts a fresh
// zeroed slot for every index, marks it empty and replaces that with the caller's contents where
// there are any, so nothing carries over from one slot to the next.
std::vector<uint8_t> BuildSaveImage(const std::vector<SaveSlotContents>& slots) {
    std::vector<uint8_t> image(SAVE_FILE_SIZE, 0);
    for (size_t i = 0; i < SAVE_SLOT_COUNT; ++i) {
        SaveSlot slot{};
        slot.Empty = SAVE_SLOT_EMPTY;
        if (i < slots.size()) {
            const SaveSlotContents& contents = slots[i];
            // Copying at most SAVE_NAME_LENGTH - 1 characters into the zeroed field keeps a zero
            // behind the longest name.
            std::memcpy(slot.Name, contents.name.data(),
                        std::min<size_t>(contents.name.size(), SAVE_NAME_LENGTH - 1));
            slot.Empty = contents.empty;
            slot.Record = contents.record;
        }
        std::memcpy(image.data() + i * SAVE_SLOT_SIZE, &slot, sizeof slot);
    }
    return image;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
    written = std::fclose(file) == 0 && written;
    return written;
}

bool WriteSaveFile(const std::string& path, const std::vector<SaveSlotContents>& slots) {
    return WriteFileBytes(path, BuildSaveImage(slots));
}

}  // namespace tools
