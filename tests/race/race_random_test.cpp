// Random whole numbers between two bounds, drawn from the shared game generator.
#include "race/race_random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/game_record.h"

namespace {

// Draws from the shared generator through GameRandomBetween and checks the bounds, the coverage
// and the repeatability of the results. The generator's seed lies in the record that the global
// Record points to, so the fixture lends its own record with a fixed seed and clears the pointer
// before that record goes.
class RaceRandom : public ::testing::Test {
protected:
    void SetUp() override {
        record_.RandomSeed = 12345;
        Record = &record_;
    }
    void TearDown() override { Record = nullptr; }

    GameRecord record_{};
};

// Over a whole cycle of the generator every number of the range turns up, both bounds included,
// and none outside it.
TEST_F(RaceRandom, EveryWholeNumberOfTheRangeTurnsUpAndNoneOutside) {
    const struct {
        int32_t low, high;
    } ranges[] = {{-50, 50}, {1, 12}, {1000, 5000}, {0, 1}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.low << ".." << r.high);
        std::set<int32_t> seen;
        for (int32_t i = 0; i < 65536; ++i) {
            const int32_t v = GameRandomBetween(r.low, r.high);
            ASSERT_GE(v, r.low);
            ASSERT_LE(v, r.high);
            seen.insert(v);
        }
        // The set drops repeats, so its size is the count of different numbers: 101 for -50 to 50.
        EXPECT_EQ(seen.size(), static_cast<size_t>(r.high - r.low + 1));
    }
}

TEST_F(RaceRandom, ARangeWiderThanOneDrawStillReachesItsTop) {
    int32_t top = 0;
    for (int32_t i = 0; i < 65536; ++i) {
        const int32_t v = GameRandomBetween(0, 200000);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 200000);
        if (v > top) top = v;
    }
    // 65536 draws cannot reach all 200001 numbers, so only the neighbourhood of the top is asked
    // for.
    EXPECT_GT(top, 190000);
}

TEST_F(RaceRandom, TheSameSeedDrawsTheSameNumbers) {
    std::vector<int32_t> first, second;
    for (int32_t i = 0; i < 50; ++i) first.push_back(GameRandomBetween(-50, 50));
    // Putting the seed back restarts the sequence.
    record_.RandomSeed = 12345;
    for (int32_t i = 0; i < 50; ++i) second.push_back(GameRandomBetween(-50, 50));
    EXPECT_EQ(first, second);
}

TEST_F(RaceRandom, AnEmptyRangeGivesItsLowBound) {
    EXPECT_EQ(GameRandomBetween(7, 7), 7);
    // Bounds in the wrong order count as empty too.
    EXPECT_EQ(GameRandomBetween(9, 3), 9);
}

}  // namespace
