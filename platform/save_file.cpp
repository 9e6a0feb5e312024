// The save file: reading and writing the ten slots, and copying records in and out of them.
#include "platform/save_file.h"

#include <cstdio>

#include "host/files.h"
#include "platform/debug.h"

SaveSlot SaveSlots[SAVE_SLOT_COUNT];
static_assert(sizeof SaveSlots == SAVE_FILE_SIZE);

int32_t LoadSaveGames() {
    FILE* file = host::OpenGameFile(SAVE_FILE_NAME, "rb");
    if (!file) {
        DebugPrint("Creating Blank Save File....");
        for (SaveSlot& slot : SaveSlots) slot.Empty = SAVE_SLOT_EMPTY;
        WriteSaveGames();
        return 0;
    }

    // A slot counts only when the file holds all of it; a part slot at the end is dropped.
    int32_t held = 0;
    while (held < SAVE_SLOT_COUNT) {
        SaveSlot slot;
        if (std::fread(&slot, sizeof slot, 1, file) != 1) break;
        slot.Name[SAVE_NAME_LENGTH - 1] = '\0';
        SaveSlots[held++] = slot;
    }
    const bool readError = std::ferror(file) != 0;
    const bool longer = held == SAVE_SLOT_COUNT && std::fgetc(file) != EOF;
    std::fclose(file);

    if (held < SAVE_SLOT_COUNT) {
        // Left as they were, these slots would count as saved games and be written back.
        for (int32_t i = held; i < SAVE_SLOT_COUNT; ++i) SaveSlots[i].Empty = SAVE_SLOT_EMPTY;
        if (readError)
            DebugPrint("%s unreadable after %d slots: the other slots are empty", SAVE_FILE_NAME,
                       held);
        else
            DebugPrint("%s holds %d of %d slots: the other slots are empty", SAVE_FILE_NAME, held,
                       SAVE_SLOT_COUNT);
    }
    if (longer)
        DebugPrint("%s is longer than %u bytes: the rest is ignored", SAVE_FILE_NAME,
                   SAVE_FILE_SIZE);
    return 1;
}

int32_t WriteSaveGames() {
    FILE* file = host::OpenGameFile(SAVE_TEMP_FILE_NAME, "wb");
    if (!file) {
        DebugPrint("Save file not written: cannot create %s", SAVE_TEMP_FILE_NAME);
        return 0;
    }
    bool written = std::fwrite(SaveSlots, sizeof SaveSlots, 1, file) == 1;
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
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

int32_t LoadSaveSlot(int32_t slot) {
    if (slot < 0 || slot >= SAVE_SLOT_COUNT) return 0;
    const SaveSlot& saved = SaveSlots[slot];
    if (saved.Empty == SAVE_SLOT_EMPTY) return 0;
    GameRecord record = saved.Record;
    const int32_t resets = SanitizeGameRecord(&record, Record->Language);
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
