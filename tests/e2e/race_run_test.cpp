// A race chosen in the menus and driven, the whole program on the headless host with the fast
// clock and the default data: the quick race from the home screen, the player holding the
// accelerator from the first frame of the race. The frames show the circuit and the field, the
// start lights come on one by one, the player's car stays on its grid slot until the start and
// then drives away along the circuit; after a while the player retires and the race goes back to
// the menus (MAIN MENU in the end-of-race menu). KESTREL_RACE_PNG_DIR=DIR keeps the frames of the
// start (each light coming on, the start) and of the drive as DIR/race_<step>_<what>.png; with it
// the player drives on for a lap of the circuit's reference time and keeps that frame too
// (..._lap.png) before retiring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/menus/in_race_menu.h"
#include "game/race/game_vars.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/control_words.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/circuit_table.h"
#include "race/race_clock.h"
#include "tests/support/game_run.h"
#include "tests/support/race_pages.h"

namespace {

// The player retires this long after the start.
constexpr uint32_t DRIVE_MS = 8000;
// How far the car must have come by then, in world units.
constexpr int64_t DRIVEN_AT_LEAST = 3000;

struct RaceSeen : testing_support::QuickRaceWalk {
    bool accelerator = false;  // held from the race's first frame on
    bool retired = false;      // the player left the race
    bool driveKept = false;    // the frame of the drive
    bool lapKept = false;      // the frame a lap into the race
    int endMenuKeys = 0;       // frames of the end-of-race menu's keys
    int raceFrames = 0;
    int lightsOn = 0;             // lights shown on the gantry, 0 to 5
    std::vector<int> lightOrder;  // each count as it first showed
    std::string lightsFrame;      // the name the next frame is kept under, when a light came on
    LongVector grid{};            // the player's car on the grid
    bool gridTaken = false;
    int64_t movedBeforeStart = 0;
    int64_t driven = 0;
    std::vector<uint64_t> frameHashes;
    uint32_t mostColours = 0;
    std::string pngDir;
};
RaceSeen* Seen = nullptr;

int64_t Distance2(const LongVector& a, const LongVector& b) {
    const int64_t dx = int64_t{a.x} - b.x, dz = int64_t{a.y} - b.y;
    return dx * dx + dz * dz;
}

int LightsOn() {
    Task* task = ActiveTasks;
    while (task != nullptr) {
        Task fields{};
        std::memcpy(&fields, task, sizeof fields);
        if (fields.Handler == StartLightsTaskHandler) {
            const auto* s = static_cast<const StartLights*>(TaskData(task));
            int on = 0;
            for (int i = 0; i < START_LIGHT_COUNT; ++i)
                on += s->Timer < (i + 1) * StartLightValues.Interval ? 1 : 0;
            return on;
        }
        task = fields.Next;
    }
    return -1;
}

uint32_t DistinctColours(const host::DisplayFrame& frame) {
    std::vector<bool> seen(65536, false);
    uint32_t n = 0;
    for (const uint16_t p : frame.pixels) {
        if (!seen[p]) {
            seen[p] = true;
            ++n;
        }
    }
    return n;
}

void Keep(const host::DisplayFrame& frame, const std::string& what) {
    RaceSeen& s = *Seen;
    if (s.pngDir.empty()) return;
    host::WriteFramePng(frame,
                        s.pngDir + "/race_" + std::to_string(s.raceFrames) + "_" + what + ".png");
}

// After the retirement the end-of-race menu opens on RESTART RACE: Up, Up and Return take
// MAIN MENU, once it has faded in.
void ChooseMainMenu() {
    RaceSeen& s = *Seen;
    static const char* const keys[] = {"Up", "Up", "Return"};
    const bool shown = InRaceMenu.Select != NoMenuHandler && InRaceMenu.Top == 86;
    if (s.endMenuKeys >= 3 * 8 || (!shown && s.endMenuKeys == 0) || FadeSpeed != 0) return;
    const int at = s.endMenuKeys++;
    host::headless::SimulateKey(keys[at / 8], at % 8 < 4);
}

// Once per displayed frame of the race, from the card's execute of it.
void RaceFrame() {
    RaceSeen& s = *Seen;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    ++s.raceFrames;
    // The pages before and after the race (the grid, the results) wait for ENTER.
    if (testing_support::PassSessionPages()) return;
    if (!s.accelerator) {
        host::headless::SimulateKey("A", true);
        s.accelerator = true;
    }
    if (s.retired) {
        ChooseMainMenu();
        return;
    }
    const Car* car = PlayerCars[0];
    if (car == nullptr || GameVars.Session != SESSION_RACE) return;
    if (!s.gridTaken) {
        s.grid = car->Body.Position;
        s.gridTaken = true;
    }
    const uint32_t colours = DistinctColours(*frame);
    if (colours > s.mostColours) s.mostColours = colours;
    if (s.frameHashes.size() < 400) s.frameHashes.push_back(host::FrameHash(*frame));
    // The frame just shown was drawn before the steps that followed it: a light that came on in
    // them shows in the next one.
    if (!s.lightsFrame.empty()) {
        Keep(*frame, s.lightsFrame);
        s.lightsFrame.clear();
    }
    const int on = LightsOn();
    if (on > s.lightsOn) {
        s.lightsOn = on;
        s.lightOrder.push_back(on);
        s.lightsFrame = "lights" + std::to_string(on);
    }
    if (StartMoment == 0) {
        const int64_t d = Distance2(car->Body.Position, s.grid);
        if (d > s.movedBeforeStart) s.movedBeforeStart = d;
        return;
    }
    s.driven = Distance2(car->Body.Position, s.grid);
    if (!s.retired && !s.driveKept && RaceClock > StartMoment + DRIVE_MS) {
        Keep(*frame, "driving");
        s.driveKept = true;
    }
    // A lap into the race, by the circuit's reference lap, when the frames are kept.
    const uint32_t lap = static_cast<uint32_t>(CurrentCircuit.ReferenceLap);
    if (!s.pngDir.empty() && !s.lapKept && RaceClock > StartMoment + lap) {
        Keep(*frame, "lap");
        s.lapKept = true;
    }
    const uint32_t drive = s.pngDir.empty() ? DRIVE_MS : lap + 1000;
    if (!s.retired && RaceClock > StartMoment + drive) {
        // The pause menu's retire item: the race is over for the player.
        GameVars.RaceExit = RACE_EXIT_RACE_OVER;
        FadeOut(16);
        s.retired = true;
        host::headless::SimulateKey("A", false);
    }
}

void MenuFrame() {
    RaceSeen& s = *Seen;
    s.WalkToQuickRace(s.raceFrames > 0);
}

class RaceRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        start.debug = &debug;
        ASSERT_TRUE(testing_support::StartGame(start));
        const char* dir = std::getenv("KESTREL_RACE_PNG_DIR");
        seen.pngDir = dir != nullptr ? dir : "";
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame, testing_support::RacePages::Own);
    }
    void TearDown() override {
        testing_support::StopGame();
        Seen = nullptr;
    }
    int Lines(const std::string& text) const {
        int n = 0;
        for (const auto& line : debug) n += line == text ? 1 : 0;
        return n;
    }
    std::vector<std::string> debug;
    RaceSeen seen;
};

TEST_F(RaceRunTest, AQuickRaceIsDrivenFromTheLightsAndGoesBackToTheMenus) {
    EXPECT_EQ(testing_support::RunGame(), 0);

    ASSERT_GT(seen.raceFrames, 0) << "no race was run";
    EXPECT_TRUE(seen.backInMenus);
    // A drawn race, not the loading picture: many colours, and the picture changes.
    EXPECT_GT(seen.mostColours, 200u);
    ASSERT_GT(seen.frameHashes.size(), 20u);
    EXPECT_NE(seen.frameHashes.front(), seen.frameHashes.back());
    // The lights came on one at a time.
    EXPECT_EQ(seen.lightOrder, (std::vector<int>{1, 2, 3, 4, 5}));
    // The car held its slot until the start, then left it with the accelerator held.
    EXPECT_LT(seen.movedBeforeStart, int64_t{64} * 64);
    EXPECT_GT(seen.driven, DRIVEN_AT_LEAST * DRIVEN_AT_LEAST);
    EXPECT_TRUE(seen.retired);
    EXPECT_EQ(Lines("GO"), Record->CdMode == RACE_AUDIO_COMMENTARY ? 1 : 0);
    EXPECT_EQ(Lines("RACE CLASSIFICATION"), 1);
    EXPECT_EQ(NextRun.load(), NEXT_RUN_NORMAL);
    EXPECT_EQ(Record->DemoMode, 0);
}

}  // namespace
