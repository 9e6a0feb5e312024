// The hiscore entry run by the whole program on the headless host with the default data: a slot
// of save.dat whose tables hold slow laps is loaded, a quick race is driven and left with a best
// lap that beats the circuit's last row, the hiscore program follows the race and takes the
// initials, and the slot is saved back into save.dat; or, in a later run, the menus' hiscore
// screen is visited and its texts kept. The Arcade and the Grand Prix runs each have a test
// program of their own, whose first race this is.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/save_file.h"

namespace testing_support::hiscore_run {

constexpr uint32_t DRIVE_MS = 3000;
constexpr uint32_t BEST_LAP_MS = 95000;  // the lap the player leaves the race with
constexpr uint32_t SLOW_LAP_MS = 540000;
constexpr uint8_t CIRCUIT = 0;

// What the player does in a run, and what the run saw.
struct Walk {
    bool arcade = true;
    bool loadSlot = true;
    bool toHiscoreScreen = false;  // the second run: the menus' hiscore screen
    std::string pngDir;
    // The menus.
    int menuFrames = 0;
    bool slotLoaded = false;
    bool raced = false;
    bool saved = false;
    std::vector<std::string> keys;  // pressed one at a time
    int keyFrames = 0;
    int idle = 0;
    // The race.
    int raceFrames = 0;
    bool retired = false;
    // The hiscore program.
    int hiscoreFrames = 0;
    int hiscoreRuns = 0;
    bool confirmed = false;
    int framesAfterConfirm = 0;
    bool ended = false;
    // What the hiscore screen showed.
    std::vector<std::string> screenTexts;
};

// The run now going on.
extern Walk* Current;

// KESTREL_HISCORE_PNG_DIR, or empty: where the runs keep their frames.
std::string PngDir();

// The program started and stopped around each run (Start and Stop again for a second run).
class HiscoreRunTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }
    void Start();
    void Stop();
    // A used slot 0 whose record has the defaults, but slow laps on the circuit's tables.
    void WriteSlowSlot(bool arcade);
    // Slot n of save.dat as the file now holds it (zeros when the file is shorter).
    SaveSlot SavedSlot(int32_t n);
};

}  // namespace testing_support::hiscore_run
