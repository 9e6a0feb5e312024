// The save file: reading and writing the ten slots, and copying records in and out of them.
#include "platform/save_file.h"

#include <cstdio>

#include "host/files.h"
#include "platform/debug.h"
#include "platform/picture_offset.h"

SaveSlot SaveSlots[SAVE_SLOT_COUNT];
static_assert(sizeof SaveSlots == SAVE_FILE_SIZE);

namespace {

// Set when save.dat is there but was not read: it is then never written over in this run.
bool SaveFileKept = false;

constexpr const char* SAVE_NOT_READ =
    "The saved games in save.dat cannot be read. They are left as they are, and nothing will be "
    "saved this time.";
constexpr const char* SAVE_NOT_WRITTEN =
    "The saved games could not be written to save.dat; it keeps the games saved before.";

void MarkAllSlotsEmpty() {
    for (SaveSlot& slot : SaveSlots) slot.Empty = SAVE_SLOT_EMPTY;
}

// save.dat exists but cannot be read: the slots start empty and the file is left alone.
int32_t KeepUnreadSaveFile(const char* why) {
    MarkAllSlotsEmpty();
    SaveFileKept = true;
    DebugPrint("%s %s: it is kept and not written", SAVE_FILE_NAME, why);
    ShowErrorBox(SAVE_NOT_READ);
    return 0;
}

// The screen-position page moves the picture at most 40 either way of the offset in force (kept to
// 8 bits); a saved offset further off is put back to the offset in force. Returns 1 when reset.
int32_t HoldPictureOffset(uint8_t* saved, uint16_t inForce) {
    const uint8_t step = static_cast<uint8_t>(*saved - inForce + 40);
    if (step <= 80) return 0;
    *saved = static_cast<uint8_t>(inForce);
    return 1;
}

}  // namespace

int32_t LoadSaveGames() {
    SaveFileKept = false;
    FILE* file = host::OpenGameFile(SAVE_FILE_NAME, "rb");
    if (!file) {
        switch (host::GameFileKindOf(SAVE_FILE_NAME)) {
            case host::GameFileKind::Missing:
                break;
            case host::GameFileKind::Regular:
                return KeepUnreadSaveFile("cannot be opened");
            case host::GameFileKind::Other:
                return KeepUnreadSaveFile("is not a regular file");
        }
        DebugPrint("Creating Blank Save File....");
        MarkAllSlotsEmpty();
        WriteSaveGames();
        return 0;
    }

    // A slot counts only when the file holds all of it; a part slot at the end is dropped.
    SaveSlot read[SAVE_SLOT_COUNT];
    int32_t held = 0;
    while (held < SAVE_SLOT_COUNT && std::fread(&read[held], sizeof read[held], 1, file) == 1)
        ++held;
    const bool readError = std::ferror(file) != 0;
    const bool longer = !readError && held == SAVE_SLOT_COUNT && std::fgetc(file) != EOF;
    std::fclose(file);
    // Slots read before the error would be written back without the ones after it.
    if (readError) return KeepUnreadSaveFile("cannot be read");

    for (int32_t i = 0; i < held; ++i) {
        read[i].Name[SAVE_NAME_LENGTH - 1] = '\0';
        SaveSlots[i] = read[i];
    }
    if (held < SAVE_SLOT_COUNT) {
        // Left as they were, these slots would count as saved games and be written back.
        for (int32_t i = held; i < SAVE_SLOT_COUNT; ++i) SaveSlots[i].Empty = SAVE_SLOT_EMPTY;
        DebugPrint("%s holds %d of %d slots: the other slots are empty", SAVE_FILE_NAME, held,
                   SAVE_SLOT_COUNT);
    }
    if (longer)
        DebugPrint("%s is longer than %u bytes: the rest is ignored", SAVE_FILE_NAME,
                   SAVE_FILE_SIZE);
    return 1;
}

int32_t WriteSaveGames() {
    if (SaveFileKept) {
        DebugPrint("Save file not written: %s was not read", SAVE_FILE_NAME);
        return 0;
    }
    // A save.tmp left behind goes first (a link itself, never what it points at); the new one is
    // created afresh and cannot be a link.
    host::RemoveGameFile(SAVE_TEMP_FILE_NAME);
    FILE* file = host::CreateGameFile(SAVE_TEMP_FILE_NAME);
    if (!file) {
        DebugPrint("Save file not written: cannot create %s", SAVE_TEMP_FILE_NAME);
        return 0;
    }
    bool written = std::fwrite(SaveSlots, sizeof SaveSlots, 1, file) == 1;
    written = host::FinishGameFile(file) && written;
    if (!written) {
        DebugPrint("Save file not written: writing %s failed", SAVE_TEMP_FILE_NAME);
        host::RemoveGameFile(SAVE_TEMP_FILE_NAME);
        return 0;
    }
    if (!host::RenameGameFile(SAVE_TEMP_FILE_NAME, SAVE_FILE_NAME)) {
        DebugPrint("Save file not written: cannot replace %s", SAVE_FILE_NAME);
        host::RemoveGameFile(SAVE_TEMP_FILE_NAME);
        return 0;
    }
    return 1;
}

void WriteSaveGamesAtShutDown() {
    if (!WriteSaveGames() && !SaveFileKept) ShowErrorBox(SAVE_NOT_WRITTEN);
}

int32_t LoadSaveSlot(int32_t slot) {
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return 0;
    const SaveSlot& saved = SaveSlots[slot];
    if (saved.Empty == SAVE_SLOT_EMPTY) return 0;
    GameRecord record = saved.Record;
    int32_t resets = SanitizeGameRecord(&record, Record->Language);
    resets += HoldPictureOffset(&record.ScreenX, PictureOffsetX);
    resets += HoldPictureOffset(&record.ScreenY, PictureOffsetY);
    if (resets)
        DebugPrint("Save slot %d: %d fields out of range, set to their defaults", slot, resets);
    *Record = record;
    return 1;
}

void StoreSaveSlot(int32_t slot, const char* name) {
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return;
    SaveSlot& saved = SaveSlots[slot];
    saved.Record = *Record;
    int32_t length = 0;
    if (name)
        while (length < SAVE_NAME_LENGTH - 1 && name[length] != '\0') ++length;
    for (int32_t i = 0; i < SAVE_NAME_LENGTH; ++i) saved.Name[i] = i < length ? name[i] : '\0';
    saved.Empty = 0;
}

int32_t StoreFirstEmptySlot(const char* name) {
    for (int32_t slot = 0; slot < SAVE_SLOT_COUNT; ++slot) {
        if (SaveSlots[slot].Empty == SAVE_SLOT_EMPTY) {
            StoreSaveSlot(slot, name);
            return 1;
        }
    }
    return 0;
}

void ClearSaveSlot(int32_t slot) {
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return;
    SaveSlots[slot].Empty = SAVE_SLOT_EMPTY;
}
