// The race program. For now it owns the pool for a moment and hands straight back to the menus.
#include "game/race_program.h"

#include "game/game_vars.h"
#include "platform/control_words.h"
#include "platform/memory_pool.h"

uint32_t RunRace(GameRecord* record) {
    NoOpPoolHook();
    InitMemoryPool(nullptr, 0);
    if (Quit == 1) return 0;
    GameVars.Record = record;
    NextRun = NEXT_RUN_NORMAL;
    return 0;
}
