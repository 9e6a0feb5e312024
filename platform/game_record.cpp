// The game record (first build: the generator only).
#include "platform/game_record.h"

GameRecord* Record = nullptr;

uint16_t GameRandom() {
    Record->RandomSeed = static_cast<uint16_t>(Record->RandomSeed * 37u + 9u);
    return Record->RandomSeed;
}
int32_t LoadSaveGames() { return 0; }
int32_t WriteSaveGames() { return 0; }
