// The save file "save.dat": ten named copies of the game record, the game's memory card.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/game_record.h"

constexpr int32_t SAVE_SLOT_COUNT = 10;
constexpr int32_t SAVE_NAME_LENGTH = 30;  // NUL included: at most 29 characters
constexpr uint32_t SAVE_SLOT_EMPTY = 1;   // SaveSlot.Empty of an empty slot; any other is in use
constexpr uint32_t SAVE_SLOT_SIZE = 3146;
constexpr uint32_t SAVE_FILE_SIZE = 31460;  // ten slots, no header
constexpr const char* SAVE_FILE_NAME = "save.dat";
constexpr const char* SAVE_TEMP_FILE_NAME =
    "save.tmp";  // written first, then renamed over save.dat

#pragma pack(push, 1)
struct SaveSlot {
    char Name[SAVE_NAME_LENGTH];  // NUL-terminated
    uint32_t Empty;               // SAVE_SLOT_EMPTY, or in use
    GameRecord Record;
};
#pragma pack(pop)
static_assert(sizeof(SaveSlot) == SAVE_SLOT_SIZE);
static_assert(offsetof(SaveSlot, Name) == 0);
static_assert(offsetof(SaveSlot, Empty) == 30);
static_assert(offsetof(SaveSlot, Record) == 34);
static_assert(SAVE_FILE_SIZE == SAVE_SLOT_COUNT * SAVE_SLOT_SIZE);

// The image of the save file, slot 0 first.
extern SaveSlot SaveSlots[SAVE_SLOT_COUNT];

// Reads save.dat into SaveSlots at start-up and returns 1. Slots a short file does not hold are
// marked empty; bytes past the tenth slot are ignored. Without a save file all slots are marked
// empty, a blank file is written at once and the result is 0. A save.dat that is there but cannot
// be opened or read, or is not a regular file, is kept: all slots are marked empty, the player is
// told once, the result is 0 and WriteSaveGames leaves the file alone for the rest of the run.
int32_t LoadSaveGames();

// Writes the ten slots to save.dat (through a new temporary file renamed over it, so a failed
// write leaves the old file as it was). Returns 1, or 0 when the file could not be written or is
// kept because it was not read.
int32_t WriteSaveGames();

// The shut-down's write: WriteSaveGames, and the player is told when it fails (a save.dat that
// was kept unread has been reported at start-up already).
void WriteSaveGamesAtShutDown();

// Copies a used slot's record over the working record, its fields brought into range, and returns
// 1; returns 0 and changes nothing for an empty slot or a slot number outside 0..9.
int32_t LoadSaveSlot(int32_t slot);

// Copies the working record and the name (at most 29 characters) into the slot and marks it used.
void StoreSaveSlot(int32_t slot, const char* name);

// Stores the working record and the name in the lowest empty slot and returns 1; 0 when all ten
// slots are in use.
int32_t StoreFirstEmptySlot(const char* name);

// Marks a slot empty; its name and record stay in the file.
void ClearSaveSlot(int32_t slot);
