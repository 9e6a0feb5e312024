// The game record's generator.
#include "platform/game_record.h"

#include <gtest/gtest.h>

TEST(GameRandom, FirstValuesFromStartUpSeed) {
    GameRecord record{};
    Record = &record;
    record.RandomSeed = 12345;
    EXPECT_EQ(GameRandom(), 63558);
    EXPECT_EQ(GameRandom(), 57895);
    EXPECT_EQ(GameRandom(), 44972);
    EXPECT_EQ(GameRandom(), 25573);
}
