// A practice session at the first default circuit run by the race program's logic step, its
// player a scripted driver who backs over the start line and drives over it again, twice, then
// leaves the track at the first corner and comes back to it: he is given the one lap he drove, at
// its whole time, and no lap shorter than the circuit's fastest.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/race/frame_loop.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/circuit_data.h"
#include "race/circuit_table.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/default_circuit.h"
#include "tests/support/line_driver.h"

namespace {

// Steps the session may take (about eighteen minutes at 36 ms a step).
constexpr int32_t SESSION_STEPS = 30000;
// How far behind and beyond the start line the player turns back, in lengths of the line.
constexpr double TURN_BACK = 0.6;
// How long the player holds the accelerator, wheels straight, into the first corner once all four
// wheels are off the track; the angle of the racing line that makes a corner (about 20 degrees).
constexpr int32_t OFF_STEPS = 15;
constexpr int32_t CORNER_TURN = 228;

// Where a point lies across the start line: in lengths of the line, negative before it.
double AcrossStartLine(int32_t x, int32_t z) {
    const SplitRegion& r = StartLine;
    const double px = (double(r.CornerAX) + r.CornerBX) / 2,
                 pz = (double(r.CornerAZ) + r.CornerBZ) / 2;
    const double nx = (double(r.CornerAX) - r.CornerBX) / 2,
                 nz = (double(r.CornerAZ) - r.CornerBZ) / 2;
    return ((x - px) * nx + (z - pz) * nz) / (nx * nx + nz * nz);
}

// The first section after the start line where the racing line turns a corner.
int32_t FirstCornerSection(int32_t from) {
    for (int32_t s = from; s < from + FileSectionCount; ++s) {
        const int32_t turn = ModNonNeg(testing_support::RacingNode(s + 4).Heading -
                                           testing_support::RacingNode(s).Heading + 2048,
                                       4096) -
                             2048;
        if (turn > CORNER_TURN || turn < -CORNER_TURN) return ModNonNeg(s, FileSectionCount);
    }
    return from;
}

enum class Phase { BackOver, Forward, BackAgain, ForwardAgain, ToCorner, Off, Rejoined };

class PracticeLaps : public testing_support::DefaultCircuitRace {
protected:
    // Practice under Grand Prix rules with one player, prepared as the race program prepares it;
    // the player drives with the automatic gears alone.
    void Prepare(int32_t circuit) {
        record_ = GameRecord{};
        record_.Track = static_cast<uint8_t>(circuit);
        record_.Session = SESSION_PRACTICE;
        record_.Difficulty = 2;
        record_.Laps = 100;
        record_.Driver1 = 4;
        record_.Driver2 = -1;
        record_.Team2 = -1;
        record_.CameraPreset = 1;
        record_.RandomSeed = 51;
        record_.Fuel[0] = record_.Fuel[1] = 100;
        record_.Gears[0] = 1;
        TakeRecord(record_);
        GameVars.DemoMode = 0;
        LoadRace(circuit);
        if (HasFatalFailure()) return;
        testing_support::StartRaceSession();
    }

    GameRecord record_{};
};

TEST_F(PracticeLaps, BackingOverTheLineAndLeavingTheTrackPostNoLapShorterThanTheCircuit) {
    Prepare(0);
    if (HasFatalFailure()) return;
    ASSERT_EQ(GameVars.NumCars, 1);
    const Car& car = Cars[0];
    const CarBody& body = car.Body;
    ASSERT_EQ(car.Controller, 0);

    Phase phase = Phase::BackOver;
    uint32_t place = FindTrackPosition(body.Position.x, body.Position.y, 0, 0);
    int32_t corner = -1, offFor = 0;
    uint32_t firstCrossing = 0, lapEnd = 0;
    uint16_t laps = 0;
    for (int32_t step = 0; step < SESSION_STEPS && lapEnd == 0; ++step) {
        place = FindTrackPosition(body.Position.x, body.Position.y,
                                  static_cast<int32_t>(place >> 12), place);
        const int32_t section = static_cast<int32_t>(place >> 12);
        const double across = AcrossStartLine(body.Position.x, body.Position.y);
        uint16_t pressed = testing_support::RacingLineButtons(body, section, 100);
        switch (phase) {
            case Phase::BackOver:
            case Phase::BackAgain:
                // Stopped first, then backwards in a straight line over the start line.
                pressed = body.Speed > 0 ? PAD_FACE_LEFT : PAD_FACE_RIGHT;
                if (across < -TURN_BACK) {
                    phase = phase == Phase::BackOver ? Phase::Forward : Phase::ForwardAgain;
                }
                break;
            case Phase::Forward:
                if (across > TURN_BACK) phase = Phase::BackAgain;
                break;
            case Phase::ForwardAgain:
                if (across > TURN_BACK) {
                    corner = FirstCornerSection(section);
                    phase = Phase::ToCorner;
                }
                break;
            case Phase::ToCorner:
                if (section == corner) phase = Phase::Off;
                break;
            case Phase::Off:
                // Straight on at the corner, and on over the run-off for a moment.
                pressed = PAD_FACE_DOWN;
                if ((body.WheelSurfaces & 0xF000u) && (body.WheelSurfaces & 0x0F00u) &&
                    (body.WheelSurfaces & 0x00F0u) && (body.WheelSurfaces & 0x000Fu)) {
                    ++offFor;
                }
                if (offFor >= OFF_STEPS) phase = Phase::Rejoined;
                break;
            case Phase::Rejoined:
                break;
        }
        PadPacket pad = IdlePadPacket();
        pad.Buttons = static_cast<uint16_t>(~pressed);
        CurrentPads[0] = pad;
        RaceLogicTick();
        if (car.Laps != laps) {
            laps = car.Laps;
            if (laps == 1) firstCrossing = RaceClock;
            if (laps == 2) lapEnd = RaceClock;
            // Lap 1 begins at the first time forwards over the line, and not again.
            EXPECT_TRUE(laps == 1 ? phase == Phase::Forward : phase == Phase::Rejoined)
                << "lap " << laps << " at step " << step << " in phase " << static_cast<int>(phase);
        }
    }
    ASSERT_EQ(phase, Phase::Rejoined) << "the player never left the track at the first corner";
    ASSERT_NE(lapEnd, 0u) << "the lap was never completed";
    EXPECT_EQ(car.LastLapTime, lapEnd - firstCrossing);
    // Nobody drives a lap quicker than the circuit's reference lap, the pole of its real times.
    EXPECT_GE(car.LastLapTime, static_cast<uint32_t>(CurrentCircuit.ReferenceLap));
    EXPECT_EQ(car.QualifyingTime, car.LastLapTime);
    EXPECT_EQ(BestLap, car.LastLapTime);
    EXPECT_GT(BestSplit1, 0);
    EXPECT_LT(BestSplit1, BestSplit2);
    EXPECT_LT(static_cast<uint32_t>(BestSplit2), BestLap);
}

}  // namespace
