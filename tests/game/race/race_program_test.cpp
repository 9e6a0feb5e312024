// The race program as the control loop runs it.
#include "game/race/race_program.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/race/game_vars.h"
#include "platform/control_words.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"

namespace {

TEST(RaceProgram, TakesThePoolAfreshAndLeavesForTheMenus) {
    std::vector<uint8_t> buffer(64 * 1024);
    InitMemoryPool(buffer.data(), 64);
    GameRecord record{};
    for (int32_t quit : {0, 1}) {
        SCOPED_TRACE(quit);
        AllocMemory(1000);
        Quit = quit;
        NextRun = NEXT_RUN_SEQUENCE;
        // Without a record there is no race to load: the program leaves at once.
        EXPECT_EQ(RunRace(quit ? &record : nullptr), 0u);
        EXPECT_EQ(Pool.PoolTop, Pool.Base);
        EXPECT_EQ(Quit.load(), quit);
        // A race that ends normally goes back to the menus; one that sees Quit leaves at once.
        EXPECT_EQ(NextRun.load(), quit ? NEXT_RUN_SEQUENCE : NEXT_RUN_NORMAL);
    }
    Quit = 0;
    NextRun = NEXT_RUN_NORMAL;
    ForgetMemoryPool();
}

}  // namespace
