// The file screen: eight saved games on the first eight slots of save.dat. The player picks a
// slot and loads it into the working record, saves the record into it under a typed name of up
// to eight characters, or deletes it. Its three page buttons take (event, Param1, Param2), its
// screen function (Param1, Param2, selected button id); a typed character arrives as an event
// whose bits 8 to 15 hold its code.
#pragma once

#include <cstdint>

// The page's step (kept in the screen engine's FilePageState, which gates the pad by it).
enum : uint8_t {
    FILE_CHOOSE_SLOT = 0,
    FILE_TYPE_NAME = 1,
    FILE_LOADING = 2,
    FILE_SAVING = 3,
    FILE_DELETING = 4,
    FILE_FINISHED = 6,
    FILE_DELETE_QUESTION = 8,
    FILE_LOAD_QUESTION = 9,
    FILE_SAVE_QUESTION = 10,
    FILE_NAME_USED = 11,
    FILE_CANCELLED = 12,
};

constexpr int32_t FILE_SLOTS = 8;        // slots 8 and 9 of save.dat are not the page's
constexpr int32_t FILE_NAME_LENGTH = 8;  // characters of a typed name
constexpr int32_t NAME_CHARACTER_COUNT = 65;
// The characters up and down step through, index 0 to 64.
constexpr char NameCharacters[NAME_CHARACTER_COUNT + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:";

// How the last load or save ended, shown while the closing message runs.
enum : uint8_t { FILE_DONE = 0, FILE_SAVE_FAILED = 1, FILE_LOAD_REFUSED = 2 };

// The page state, cleared at each front-end start (ResetFilePage).
extern uint8_t FileSlot;                              // the selected slot, 0..7
extern uint8_t NameCursor;                            // the position 0..7 in the name being typed
extern uint8_t DeleteChoice, SaveChoice, LoadChoice;  // 1 "O.K.", 0 "Cancel"
extern char NameBuffer[16];                           // at most 8 characters, zero-filled
extern uint8_t CharIndex[16];  // per position: the index last chosen there with up and down
extern char MessageText[64];   // the page's message line
extern uint8_t FileOutcome;    // FILE_DONE, FILE_SAVE_FAILED or FILE_LOAD_REFUSED

void ResetFilePage();

void file_load(uint32_t event, uint32_t param1, uint32_t param2);
void file_save(uint32_t event, uint32_t param1, uint32_t param2);
void file_del(uint32_t event, uint32_t param1, uint32_t param2);
void update_file(uint32_t param1, uint32_t param2, uint32_t selected);

// Brings the front end in step with a record just copied in from a slot: the kept set-up, the CD
// programme, the championship's rounds, the commentary mode, the key preset and the answer beep.
void ApplyLoadedSlot();
