// Random whole numbers for the race from the shared game generator.
#include "race/race_random.h"

#include "platform/game_record.h"

int32_t GameRandomBetween(int32_t low, int32_t high) {
    if (high <= low) return low;
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    uint32_t draw = GameRandom();
    if (span > 0x10000u) {
        const uint32_t low16 = GameRandom();
        draw = draw << 16 | low16;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(low) + draw % span);
}
