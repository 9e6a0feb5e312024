// A Grand Prix race with a pit stop, the whole program on the headless host with the fast clock
// and the default data: the quick race under Grand Prix rules with fuel, the player steering his
// car off the grid into the pit lane with the arrow keys, the race bringing it to its box, and
// the pit-stop menu worked with the menu keys: new slicks, some fuel, GO refused while the jobs
// run, then GO back into the race; then the player retires and the race goes back to the menus.
// A second run comes into the pits on the last drop of fuel: the tank runs dry at the pit entry,
// the race's out-of-fuel ending starts its delay while the race brings the car to its box, and
// filling the tank there calls the ending off.
// KESTREL_PIT_PNG_DIR=DIR keeps frames of the menu as DIR/pit_<frame>_<what>.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/menus/pit_menu.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/computer_drivers.h"
#include "race/computer_drivers_maths.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "tests/support/game_run.h"

namespace {

// Race time the player has to reach the pit lane, and to leave it again after the stop.
constexpr uint32_t REACH_PITS_MS = 90000;
constexpr uint32_t LEAVE_PITS_MS = 60000;
// A pit-lane node counts as reached this close, in world units (128 to the metre).
constexpr int32_t NODE_REACHED = 640;
// The team of the run into the pits on the last drop of fuel: its box is the second along the pit
// lane of the default circuit.
constexpr uint8_t DRY_RUN_TEAM = 1;
// The fuel it takes on there before the player stops the filling: 10.0.
constexpr int32_t DRY_RUN_FILL = 10 * 65536;
// The steering keys are held while the car points further off its target than this.
constexpr int32_t HEADING_SLACK = 24;
constexpr int KEY_FRAMES = 3;

enum class Phase { Menus, Grid, Driving, PitLane, InBox, Leaving, Retired };

struct PitSeen : testing_support::QuickRaceWalk {
    Phase phase = Phase::Menus;
    int raceFrames = 0;
    int32_t car = -1;
    int32_t target = 0;          // the pit-lane node steered at
    const char* held = nullptr;  // the steering key held
    uint32_t phaseStart = 0;     // RaceClock when the phase began
    int boxFrames = 0;           // frames of the menu on show
    int script = 0;              // the menu script's next step
    int keyFrames = 0;           // frames the menu key has been held or released
    int32_t fuelOnArrival = 0;
    int32_t tyresOnArrival = 0;
    bool menuShown = false;  // MenuInputMode 1 and the pause refused while it shows
    bool goRefused = false;  // GO while the jobs worked left the car in its box
    bool leftOnGo = false;   // the car left on the last press, GO's
    uint32_t stopTime = 0;   // PitStopTimes of the car once it left
    uint32_t stopClock = 0;  // RaceClock - the stop's start, as the test saw it
    int32_t fuelOnLeaving = 0;
    int32_t tyresOnLeaving = 0;
    bool leftPitLane = false;
    // The run into the pits on the last drop of fuel.
    bool dry = false;            // the tank runs dry at the pit entry
    bool ranDry = false;         // its last drop was left in the tank
    bool endingStarted = false;  // the out-of-fuel ending waited on its delay in the pit lane
    bool calledOff = false;      // filling in the box put the exit code back to 0
    std::vector<uint16_t> sessionEnds;  // the exit codes the sessions ended with
    std::vector<std::string> log;
    std::string pngDir;
};
PitSeen* Seen = nullptr;

void Keep(const host::DisplayFrame& frame, const std::string& what) {
    PitSeen& s = *Seen;
    if (s.pngDir.empty()) return;
    host::WriteFramePng(frame,
                        s.pngDir + "/pit_" + std::to_string(s.raceFrames) + "_" + what + ".png");
}

void Hold(const char* key) {
    PitSeen& s = *Seen;
    if (s.held == key) return;
    if (s.held != nullptr) host::headless::SimulateKey(s.held, false);
    if (key != nullptr) host::headless::SimulateKey(key, true);
    s.held = key;
}

void Enter(Phase phase) {
    Seen->phase = phase;
    Seen->phaseStart = RaceClock;
}

void Retire() {
    PitSeen& s = *Seen;
    Hold(nullptr);
    host::headless::SimulateKey("A", false);
    GameVars.RaceExit = RACE_EXIT_RACE_OVER;
    FadeOut(16);
    Enter(Phase::Retired);
    (void)s;
}

// Steers along the pit lane's nodes with the arrow keys, as a player watching the road would.
void SteerIntoPitLane() {
    PitSeen& s = *Seen;
    const CarAI& ai = CarAIs[s.car];
    while (s.target < PitNodeCount - 1) {
        const LineNode& node = PitLaneNodes[s.target];
        const int32_t dx = WrapSub(node.X, ai.X), dz = WrapSub(node.Z, ai.Z);
        const int32_t ahead = drivers::WrapHeading(drivers::HeadingOf(dx, dz) - ai.Heading);
        if (drivers::Length(dx, dz) > NODE_REACHED && ahead > -1024 && ahead < 1024) break;
        ++s.target;
    }
    const LineNode& node = PitLaneNodes[s.target];
    const int32_t bearing = drivers::HeadingOf(WrapSub(node.X, ai.X), WrapSub(node.Z, ai.Z));
    const int32_t error = drivers::WrapHeading(bearing - ai.Heading);
    if (error > HEADING_SLACK)
        Hold("Right");
    else if (error < -HEADING_SLACK)
        Hold("Left");
    else
        Hold(nullptr);
}

// The menu keys, one press at a time: each held for a few frames, then released as long.
bool Press(const char* key) {
    PitSeen& s = *Seen;
    ++s.keyFrames;
    if (s.keyFrames == 1) host::headless::SimulateKey(key, true);
    if (s.keyFrames == KEY_FRAMES + 1) host::headless::SimulateKey(key, false);
    if (s.keyFrames < 2 * KEY_FRAMES) return false;
    s.keyFrames = 0;
    return true;
}

// The stop: new slicks and fuel started, GO tried while they work, then once the slicks are on
// the fuel stopped (which puts the cursor on GO) and GO.
void WorkTheMenu(const host::DisplayFrame& frame) {
    PitSeen& s = *Seen;
    const PitMenu& m = PitMenus[Cars[s.car].Controller & 1];
    ++s.boxFrames;
    if (s.boxFrames == 1) Keep(frame, "arrived");
    if (MenuInputMode.load() == 1 && PitMenuShown == 1) s.menuShown = true;
    switch (s.script) {
        case 0:  // from FUEL to SLICKS, and the tyres go on
            if (Press("Left")) ++s.script;
            break;
        case 1:
            if (Press("Return")) ++s.script;
            break;
        case 2:  // back to FUEL, and it fills
            if (Press("Right")) ++s.script;
            break;
        case 3:
            if (Press("Return")) ++s.script;
            break;
        case 4:  // up to GO, while both jobs work
            if (Press("Up")) {
                Keep(frame, "working");
                ++s.script;
            }
            break;
        case 5:
            if (Press("Return")) {
                s.goRefused = CarAIs[s.car].PitTimer != 0 && m.ItemState[PIT_SLICKS] == 1;
                ++s.script;
            }
            break;
        case 6:  // the slicks are on: down to FUEL, which stops filling and sends the cursor to GO
            if (m.ItemState[PIT_SLICKS] == PIT_ITEM_WORKING) break;
            if (Press("Down")) ++s.script;
            break;
        case 7:
            if (Press("Return")) {
                Keep(frame, "stopped");
                ++s.script;
            }
            break;
        case 8:
            if (Press("Return")) ++s.script;
            break;
        default:
            break;
    }
}

// The dry car's stop: the cursor starts on FUEL, which fills; the ending is called off at the
// first drop; with some fuel in, FUEL again stops the filling and sends the cursor to GO, and GO.
void FillTheDryTank() {
    PitSeen& s = *Seen;
    const Car& car = Cars[s.car];
    ++s.boxFrames;
    switch (s.script) {
        case 0:
            if (Press("Return")) ++s.script;
            break;
        case 1:
            if (GameVars.RaceExit == RACE_EXIT_NONE && FadeDelay == 0) s.calledOff = true;
            if (car.Fuel < DRY_RUN_FILL) break;
            if (Press("Return")) s.script = 8;  // then GO, as the first run's last press
            break;
        case 8:
            Press("Return");
            break;
        default:
            break;
    }
}

// Once per displayed frame of the race, from the card's execute of it.
void RaceFrame() {
    PitSeen& s = *Seen;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    ++s.raceFrames;
    if (PlayerCars[0] == nullptr || GameVars.Session != SESSION_RACE) return;
    s.car = static_cast<int32_t>(PlayerCars[0] - Cars);
    const Car& car = Cars[s.car];
    const CarAI& ai = CarAIs[s.car];
    switch (s.phase) {
        case Phase::Menus:
        case Phase::Grid:
            if (s.phase == Phase::Menus) {
                host::headless::SimulateKey("A", true);
                Enter(Phase::Grid);
            }
            if (StartMoment != 0) Enter(Phase::Driving);
            break;
        case Phase::Driving:
            if (s.raceFrames % 30 == 0)
                s.log.push_back("at " + std::to_string(ai.X) + "," + std::to_string(ai.Z) +
                                " heading " + std::to_string(ai.Heading) + " node " +
                                std::to_string(s.target));
            // The last drop of fuel goes as the car comes to the pit entry.
            if (s.dry && !s.ranDry && car.PitEntrySide == 1 && !car.InPitLane) {
                Cars[s.car].Fuel = 1;
                s.ranDry = true;
            }
            if (car.InPitLane) {
                // The race takes the car down the pit lane to its box.
                Hold(nullptr);
                host::headless::SimulateKey("A", false);
                Enter(Phase::PitLane);
            } else if (RaceClock - s.phaseStart > REACH_PITS_MS) {
                s.log.push_back("the pit lane was not reached");
                Retire();
            } else {
                SteerIntoPitLane();
            }
            break;
        case Phase::PitLane:
            if (s.dry && car.Fuel == 0 && GameVars.RaceExit == RACE_EXIT_RACE_OVER &&
                FadeDelay != 0)
                s.endingStarted = true;
            if (ai.PitState == PIT_STANDING && ai.PitTimer != 0) {
                s.fuelOnArrival = car.Fuel;
                s.tyresOnArrival = car.TyreCondition;
                Enter(Phase::InBox);
            } else if (RaceClock - s.phaseStart > LEAVE_PITS_MS) {
                s.log.push_back("the box was not reached");
                Retire();
            }
            break;
        case Phase::InBox:
            if (ai.PitTimer == 0) {
                s.leftOnGo = s.script == 8 && PitMenus[car.Controller & 1].Row == 0;
                s.stopTime = PitStopTimes[s.car];
                s.stopClock = RaceClock - s.phaseStart;
                s.fuelOnLeaving = car.Fuel;
                s.tyresOnLeaving = car.TyreCondition;
                Keep(*frame, "left");
                host::headless::SimulateKey("A", true);
                Enter(Phase::Leaving);
            } else if (RaceClock - s.phaseStart > LEAVE_PITS_MS) {
                s.log.push_back("the car stayed in its box");
                Retire();
            } else if (s.dry) {
                FillTheDryTank();
            } else {
                WorkTheMenu(*frame);
            }
            break;
        case Phase::Leaving:
            if (!car.InPitLane) {
                s.leftPitLane = true;
                Keep(*frame, "back_in_race");
                Retire();
            } else if (RaceClock - s.phaseStart > LEAVE_PITS_MS) {
                s.log.push_back("the car stayed in the pit lane");
                Retire();
            }
            break;
        case Phase::Retired:
            break;
    }
}

void MenuFrame() {
    PitSeen& s = *Seen;
    // The options chosen: Grand Prix rules, and fuel that counts.
    if (Record != nullptr && s.raceFrames == 0) {
        Record->ArcadeMode = 0;
        Record->Fuel[0] = 40;
    }
    s.WalkToQuickRace(s.raceFrames > 0);
}

// The race program as the menus start it, with the dry run's driver: one of the team whose box
// is near the pit entry, so that the race brings the car to it within the ending's delay.
uint32_t (*RealRunRace)(GameRecord*) = nullptr;
uint32_t DryRunRace(GameRecord* record) {
    InitDriverRoster();
    for (int8_t d = 0; d < DRIVER_COUNT; ++d) {
        if (DriverRoster[d].Team != DRY_RUN_TEAM) continue;
        record->Driver1 = d;
        record->Team1 = DRY_RUN_TEAM;
        break;
    }
    return RealRunRace(record);
}

class PitStopRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        start.debug = &debug;
        ASSERT_TRUE(testing_support::StartGame(start));
        const char* dir = std::getenv("KESTREL_PIT_PNG_DIR");
        seen.pngDir = dir != nullptr ? dir : "";
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame);
        SessionEndObserver = [] { Seen->sessionEnds.push_back(GameVars.LastRaceExit); };
    }
    void TearDown() override {
        testing_support::StopGame();
        Seen = nullptr;
    }
    std::vector<std::string> debug;
    PitSeen seen;
};

TEST_F(PitStopRunTest, ThePlayerPitsThroughTheMenuAndGoesBackIntoTheRace) {
    EXPECT_EQ(testing_support::RunGame(), 0);

    std::string log;
    for (const std::string& line : seen.log) log += line + "\n";
    ASSERT_GT(seen.raceFrames, 0) << "no race was run";
    EXPECT_TRUE(seen.backInMenus);
    EXPECT_EQ(Record->ArcadeMode, 0);
    ASSERT_GT(seen.boxFrames, 0) << "the car never stood in its box\n" << log;
    EXPECT_TRUE(seen.menuShown) << "the menu keys and no pause while the menu shows";
    EXPECT_TRUE(seen.goRefused) << "GO while the jobs worked";
    EXPECT_TRUE(seen.leftOnGo) << "left at script step " << seen.script << "\n" << log;
    // Slicks new, more fuel than it came in with but not a full tank, and the stop's length.
    EXPECT_EQ(seen.tyresOnLeaving, PIT_NEW_TYRES);
    EXPECT_GT(seen.fuelOnLeaving, seen.fuelOnArrival);
    EXPECT_LT(seen.fuelOnLeaving, PIT_FUEL_FULL);
    EXPECT_GT(seen.stopTime, 4000u) << "the slicks alone take four seconds";
    EXPECT_NEAR(static_cast<double>(seen.stopTime), static_cast<double>(seen.stopClock), 200.0);
    EXPECT_TRUE(seen.leftPitLane) << log;
}

// The tank runs dry at the pit entry: the out-of-fuel ending waits on its delay while the race
// runs on and brings the car to its box, where filling the tank calls the ending off; the car goes
// back into the race, and the race ends only when the player retires.
TEST_F(PitStopRunTest, ARefuelInTheBoxCallsOffTheEndingOfAPlayerWhoRanDryAtThePitEntry) {
    seen.dry = true;
    RealRunRace = ProgramHooks.RunRace;
    ProgramHooks.RunRace = DryRunRace;
    EXPECT_EQ(testing_support::RunGame(), 0);

    std::string log;
    for (const std::string& line : seen.log) log += line + "\n";
    ASSERT_GT(seen.raceFrames, 0) << "no race was run";
    EXPECT_TRUE(seen.backInMenus);
    ASSERT_TRUE(seen.ranDry) << log;
    EXPECT_TRUE(seen.endingStarted) << "the tank ran dry and the ending waited on its delay";
    ASSERT_GT(seen.boxFrames, 0) << "the car never stood in its box\n" << log;
    EXPECT_TRUE(seen.calledOff);
    EXPECT_TRUE(seen.leftOnGo) << "left at script step " << seen.script << "\n" << log;
    EXPECT_GE(seen.fuelOnLeaving, DRY_RUN_FILL);
    EXPECT_TRUE(seen.leftPitLane) << log;
    // One session, ended by the player's retirement after the stop, not by the empty tank.
    EXPECT_EQ(seen.sessionEnds, (std::vector<uint16_t>{RACE_EXIT_RACE_OVER}));
}

}  // namespace
