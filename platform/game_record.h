// The game record, the save file's slots and the game's own random-number generator.
#pragma once

#include <cstdint>

enum : uint8_t {
    SEQUENCE_ARCADE_HISCORE = 0,
    SEQUENCE_GP_HISCORE = 1,
    SEQUENCE_CREDITS = 2,
    SEQUENCE_GP_HISCORE_CREDITS = 3,
    SEQUENCE_ARCADE_HISCORE_CREDITS = 4,
};

#pragma pack(push, 1)
// Placeholder layout: the full record with every field at its offset replaces it.
struct GameRecord {
    uint8_t LoadDefaults;
    uint8_t SequenceKind;
    uint8_t IdleRuns;
    uint8_t Language;
    uint8_t DemoMode;
    uint16_t RandomSeed;
    uint8_t Rest[3112 - 7];
};
#pragma pack(pop)
static_assert(sizeof(GameRecord) == 3112);

constexpr int32_t SAVE_SLOT_COUNT = 10;

extern GameRecord* Record;

// The next game random number, 0 to 65535, from Record->RandomSeed.
uint16_t GameRandom();

int32_t LoadSaveGames();
int32_t WriteSaveGames();
