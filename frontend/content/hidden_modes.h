// The hidden modes' typed codes: names that, saved on the file screen, set the record's
// hidden-mode word for the next race started without the qualify screen.
#pragma once

#include <cstdint>

constexpr int32_t CHEAT_CODE_COUNT = 4;

// The stored codes, in the order they are compared.
struct CheatCodeTable {
    const char* Codes[CHEAT_CODE_COUNT];
    int32_t Count;
};
extern const CheatCodeTable CheatCodes;

// Called with the name just stored in a slot: the first code it equals exactly (case counts)
// replaces GameRecord.CheatMode with that code's one mode. Any other name changes nothing.
void CheckCheatCode(const char* name);
