// The hiscore entry in the whole program on the headless host with the default data: a slot of
// save.dat whose tables hold slow laps is loaded, a quick race is driven and left with a best lap
// that beats the circuit's last row, the hiscore program follows the race and takes the initials,
// the slot saved back holds the new row in save.dat after the program ends, and the next run
// shows it on the menus' hiscore screen. KESTREL_HISCORE_PNG_DIR=DIR keeps frames of the tyre,
// of the Arcade table page and of the hiscore screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/save_file.h"
#include "tests/support/game_run.h"
#include "tests/support/hiscore_run.h"

namespace {

using namespace testing_support::hiscore_run;

TEST_F(HiscoreRunTest, ABestLapOfARaceGoesIntoTheTableAndShowsInTheNextRun) {
    WriteSlowSlot(true);
    Walk run;
    run.pngDir = PngDir();
    Current = &run;
    EXPECT_EQ(testing_support::RunGame(), 0);
    ASSERT_TRUE(run.retired) << "the race was not reached";
    EXPECT_EQ(run.hiscoreRuns, 1) << "no initials entry after the race";
    EXPECT_TRUE(run.confirmed);
    EXPECT_TRUE(run.saved);

    // The new row in save.dat: first of the slow table, the initials left at "AAA".
    const SaveSlot slot = SavedSlot(0);
    const HiscoreRow& first = slot.Record.Hiscores.ArcadeLaps[CIRCUIT][0];
    EXPECT_EQ(std::string(first.Initials, 3), "AAA");
    const uint32_t firstTime = first.LapTime;
    EXPECT_EQ(firstTime, BEST_LAP_MS);
    EXPECT_EQ(std::string(slot.Record.Hiscores.ArcadeLaps[CIRCUIT][1].Initials, 3), "SLO");
    const uint32_t lastTime = slot.Record.Hiscores.ArcadeLaps[CIRCUIT][7].LapTime;
    EXPECT_EQ(lastTime, SLOW_LAP_MS + 6000);

    Stop();
    Start();
    Walk next;
    next.pngDir = run.pngDir;
    next.toHiscoreScreen = true;
    Current = &next;
    EXPECT_EQ(testing_support::RunGame(), 0);
    const auto shows = [&next](const std::string& text) {
        for (const std::string& t : next.screenTexts)
            if (t == text) return true;
        return false;
    };
    EXPECT_TRUE(shows("AAA"));
    EXPECT_TRUE(shows("1:35.000"));
    EXPECT_TRUE(shows("SLO"));
}

}  // namespace
