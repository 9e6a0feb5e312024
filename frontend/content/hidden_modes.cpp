// The typed codes of the save page and the hidden mode each one sets.
#include "frontend/content/hidden_modes.h"

#include <cstring>

#include "platform/debug.h"
#include "platform/game_record.h"

namespace {

constexpr uint16_t BONUS_TRACK_BIT = 0x010;
constexpr uint16_t BUGGY_MODE_BIT = 0x001;
constexpr uint16_t GIBBERISH_MODE_BIT = 0x008;
constexpr uint16_t LAVA_MODE_BIT = 0x004;

constexpr uint16_t CODE_MODES[CHEAT_CODE_COUNT] = {BONUS_TRACK_BIT, BUGGY_MODE_BIT,
                                                   GIBBERISH_MODE_BIT, LAVA_MODE_BIT};

}  // namespace

const CheatCodeTable CheatCodes = {{"BRAVIK", "TORQUELL", "GLIMPSAR", "VORTEXIN"},
                                   CHEAT_CODE_COUNT};

void CheckCheatCode(const char* name) {
    if (name == nullptr) return;
    // Every name saved is looked at; only one of the codes is a cheat.
    DebugPrint("Cheat :- %s", name);
    for (int32_t i = 0; i < CheatCodes.Count && i < CHEAT_CODE_COUNT; ++i) {
        if (std::strcmp(name, CheatCodes.Codes[i]) != 0) continue;
        DebugPrint("Cheat %d activated", i);
        Record->CheatMode = CODE_MODES[i];
        return;
    }
}
