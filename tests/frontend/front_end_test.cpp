// The sequence runner: which programs each sequence kind runs, in order.
#include "frontend/engine/front_end.h"

#include <gtest/gtest.h>

#include <string>

#include "engine3d/geometry.h"
#include "platform/game_record.h"

namespace {

// Two stub programs append their names to this shared string, so its text shows which ran and in
// what order. The test installs them in the runner's table, runs each sequence kind and checks the
// text and the projection left behind.
std::string Ran;

uint32_t Credits() {
    Ran += "credits ";
    return 0;
}

uint32_t Hiscores() {
    Ran += "hiscores ";
    return 0;
}

TEST(SequenceRunnerTest, EachKindRunsItsPrograms) {
    GameRecord record{};
    Record = &record;
    const SequencePrograms before = SequenceRunnerPrograms;
    // Credits comes first here, yet the combined kinds expect "hiscores credits ", so the order
    // checked is not the table's.
    SequenceRunnerPrograms = {Credits, Hiscores};
    const struct {
        uint8_t kind;
        const char* programs;
    } cases[] = {
        {SEQUENCE_ARCADE_HISCORE, "hiscores "},
        {SEQUENCE_GP_HISCORE, "hiscores "},
        {SEQUENCE_CREDITS, "credits "},
        {SEQUENCE_GP_HISCORE_CREDITS, "hiscores credits "},
        {SEQUENCE_ARCADE_HISCORE_CREDITS, "hiscores credits "},
    };
    for (const auto& c : cases) {
        Ran.clear();
        record.SequenceKind = c.kind;
        // Zeroed on each pass, so values left by the previous kind can't satisfy the checks below.
        Projection = ProjectionValues{};
        EXPECT_EQ(RunSequence(), 0u);
        EXPECT_EQ(Ran, c.programs) << int{c.kind};
        // The sequences draw with the full screen's view.
        EXPECT_EQ(Projection.ScreenW, 639);  // the last column
        EXPECT_EQ(Projection.ScreenH, 479);
        EXPECT_EQ(Projection.Distance, 320);
        EXPECT_FLOAT_EQ(Projection.Far, 27000.0f);
        EXPECT_FLOAT_EQ(Projection.Near, 80.0f);
    }
    SequenceRunnerPrograms = before;
    // The record is a local, so the global pointer would dangle after the test returns.
    Record = nullptr;
}

}  // namespace
