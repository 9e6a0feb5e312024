// The Grand Prix initials entry in the whole program on the headless host: as in
// hiscore_run_test.cpp, with the Grand Prix rule set, the letter cells and the card, and the
// table revealed after the confirmation. KESTREL_HISCORE_PNG_DIR=DIR keeps a frame of the card
// and one of the table page. Its race is the first of its test process, as in the other file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/save_file.h"
#include "tests/support/game_run.h"
#include "tests/support/hiscore_run.h"

namespace {

using namespace testing_support::hiscore_run;

TEST_F(HiscoreRunTest, AGrandPrixBestLapIsEnteredOnTheLetterCells) {
    WriteSlowSlot(false);
    Walk run;
    run.arcade = false;
    run.pngDir = PngDir();
    Current = &run;
    EXPECT_EQ(testing_support::RunGame(), 0);
    ASSERT_TRUE(run.retired);
    EXPECT_EQ(run.hiscoreRuns, 1);
    EXPECT_TRUE(run.confirmed);
    const SaveSlot slot = SavedSlot(0);
    EXPECT_EQ(std::string(slot.Record.Hiscores.GrandPrixLaps[CIRCUIT][0].Initials, 3), "AAA");
    const uint32_t gpTime = slot.Record.Hiscores.GrandPrixLaps[CIRCUIT][0].LapTime;
    EXPECT_EQ(gpTime, BEST_LAP_MS);
}

}  // namespace
