// The driving aids as a new player meets them: the whole program on the headless host with the
// fast clock and the default data, the quick race chosen from the home screen as a duel, the
// player holding only the accelerator from the start through the first braking zones, with the
// steering and braking assists both on or both off. The braking assist presses the brake
// whenever the car runs above 5000/4096 of the target speed of the racing-line node ahead; the
// steering assist, with no steering key held, turns the wheels to bring the car's heading round
// to that node's. Neither drives the car round a corner by itself, so the run does not look at
// where the car ends up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine3d/geometry.h"
#include "frontend/engine/front_end.h"
#include "game/race/game_vars.h"
#include "game/race/tasks.h"
#include "host/headless/headless.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/racing_lines.h"
#include "tests/support/game_run.h"

namespace {

// Long enough to pass the first braking zones of the quick race's circuit.
constexpr uint32_t DRIVEN_MS = 24000;
// The speed the braking assist holds the car to, in 4096ths of the node's target speed, and how
// much a car gains in a step (the display sees the speed after the step the assist decided on).
constexpr int32_t BRAKING_LIMIT = 5000;
constexpr int32_t STEP_GAIN = 8;
constexpr uint8_t PEDAL_BRAKING = 2;
// A heading this far from the node's (4096 to a turn, about 9 degrees) is worth a correction
// larger than any the sideways offset of a car on the tarmac gives.
constexpr int32_t TURNED = 100;

struct AidsSeen : testing_support::QuickRaceWalk {
    uint8_t aids = 0;  // the record's steering and braking assists
    bool accelerator = false, left = false;
    int frames = 0;                        // race frames since the start
    int overFrames = 0, overBraking = 0;   // frames above the braking limit, and braking there
    int turnedFrames = 0, turnedBack = 0;  // frames turned from the line, and steering back
    int steered = 0;                       // frames with the front wheels turned
    bool touched = false;                  // another car has pushed this one
};
AidsSeen* Seen = nullptr;

void RaceFrame() {
    AidsSeen& s = *Seen;
    if (!s.accelerator) {
        host::headless::SimulateKey("A", true);
        s.accelerator = true;
    }
    if (PlayerCars[0] == nullptr || s.left || StartMoment == 0) return;
    const int32_t index = static_cast<int32_t>(PlayerCars[0] - Cars);
    const CarBody& body = Cars[index].Body;
    const CarAI& ai = CarAIs[index];
    ++s.frames;
    // The car's own steps on the move, on the tarmac and out of the pit lane; not the steps in
    // which another car pushed it (it starts at the back of the field, which brakes ahead of it).
    if (body.Throttle < 0) s.touched = true;
    if (!s.touched && ai.Node != nullptr && ai.Node->Speed > 0 && body.Speed > 60 &&
        body.WheelSurfaces == 0 && Cars[index].InPitLane == 0) {
        // Above the limit by more than a step's acceleration, the car must be braking.
        if (body.Speed > ((ai.Node->Speed * BRAKING_LIMIT) >> 12) + STEP_GAIN) {
            ++s.overFrames;
            if (Cars[index].PedalState == PEDAL_BRAKING) ++s.overBraking;
        }
        const int32_t h = ModNonNeg(ai.Heading - ai.Node->Heading + 2048, 4096) - 2048;
        if (std::abs(h) >= TURNED) {
            ++s.turnedFrames;
            // A positive steer turns the heading down.
            if ((h > 0 && body.Steering > 0) || (h < 0 && body.Steering < 0)) ++s.turnedBack;
        }
    }
    if (body.Steering != 0) ++s.steered;
    if (RaceClock > StartMoment + DRIVEN_MS) {
        GameVars.RaceExit = RACE_EXIT_QUIT;
        FadeOut(16);
        s.left = true;
        host::headless::SimulateKey("A", false);
    }
}

// The home screen settles, the assists and the duel are put in the record as the car set-up and
// game option screens leave them, then Down and Return choose the quick race.
void MenuFrame() {
    AidsSeen& s = *Seen;
    if (s.WalkToQuickRace(s.frames > 0)) {
        Record->Steer[0] = s.aids;
        Record->Brakes[0] = s.aids;
        Record->Duel = 1;
    }
}

class DrivingAidsRunTest : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::StartGame());
        // Nothing is looked at before this run's race has placed the cars and started.
        PlayerCars[0] = PlayerCars[1] = nullptr;
        StartMoment = 0;
        seen.aids = GetParam();
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame);
    }
    void TearDown() override {
        testing_support::StopGame();
        Seen = nullptr;
    }
    AidsSeen seen;
};

TEST_P(DrivingAidsRunTest, OnlyTheAcceleratorHeld) {
    EXPECT_EQ(testing_support::RunGame(), 0);
    ASSERT_GT(seen.frames, 0) << "no race was run";
    EXPECT_TRUE(seen.backInMenus);
    ASSERT_GT(seen.overFrames, 5) << "the car never ran above the braking limit";
    if (seen.aids) {
        EXPECT_EQ(seen.overBraking, seen.overFrames) << "the braking assist lets the car run on";
        ASSERT_GT(seen.turnedFrames, 10) << "the car never turned from the line's heading";
        EXPECT_GE(seen.turnedBack * 10, seen.turnedFrames * 9)
            << "the steering assist turns the wheels the wrong way or not at all";
    } else {
        EXPECT_EQ(seen.overBraking, 0) << "something brakes for the player";
        EXPECT_EQ(seen.steered, 0) << "something steers for the player";
    }
}

INSTANTIATE_TEST_SUITE_P(Assists, DrivingAidsRunTest, ::testing::Values(uint8_t{1}, uint8_t{0}),
                         [](const ::testing::TestParamInfo<uint8_t>& param) {
                             return param.param != 0 ? "On" : "Off";
                         });

}  // namespace
