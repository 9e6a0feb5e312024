// A human car from the grid round a lap of a default circuit: a test driver turns the racing
// line into pad packets, and the control drives with its aids on (steering assist, braking aid,
// automatic gears), without touching a wall. The lap time is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine3d/geometry.h"
#include "race/game_vars_block.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/car_placement.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/default_circuit.h"
#include "tests/support/line_driver.h"

namespace {

using testing_support::BodyHeading;
using testing_support::RacingLineButtons;
using testing_support::RacingNode;

// Sideways offset of (x, z) from a node, on the scale and with the sign of TrackT.
int32_t Across(const LineSection& section, const LineNode& node, int32_t x, int32_t z) {
    // Cross product of the vector from the node to the point with the node's direction. The
    // products are taken in 64 bits, so large coordinates cannot overflow before the shift by 12
    // scales them down.
    auto offset = [&node](int32_t px, int32_t pz) {
        return static_cast<int32_t>(
            ((int64_t{px} - node.X) * node.DirZ - (int64_t{pz} - node.Z) * node.DirX) >> 12);
    };
    const LineNode& lane0 = section.Lanes[0];
    // Lane 0 settles which way TrackT grows here. With node.TrackT 100, lane0.TrackT 40 and a lane
    // 0 offset of +60 the signs disagree, so offsets are subtracted and lane 0 itself comes out at
    // 100 - 60 = 40.
    const bool same = (offset(lane0.X, lane0.Z) > 0) == (lane0.TrackT > node.TrackT);
    return node.TrackT + (same ? offset(x, z) : -offset(x, z));
}

class PlayerLapTest : public testing_support::DefaultCircuitTest,
                      public testing::WithParamInterface<int32_t> {};

TEST_P(PlayerLapTest, AHumanCarWithTheAidsOnDrivesALapWithoutTouchingAWall) {
    std::string error;
    ASSERT_TRUE(LoadDefaultCircuit(GetParam(), error)) << error;
    GameRecord record{};
    record.RandomSeed = 5;
    GameRecord* saved = Record;
    Record = &record;
    InitDriverRoster();
    InitTeamRoster();
    PhysicsInitRace();
    GameVars.Players = 1;
    GameVars.PlayerDriver[0] = 2;
    GameVars.PlayerDriver[1] = -1;
    GameVars.Fuel[0] = 100;
    GameVars.Session = SESSION_RACE;
    GameVars.Gears[0] = GameVars.Brakes[0] = GameVars.Steering[0] = 1;
    // The one qualifying entry names the same driver, 2, as PlayerDriver[0].
    QualifyingOrder[0] = {NO_LAP_TIME, 2};
    GameVars.QualifyCount = 1;
    // The car tables are global and outlive a test instance, so state from the previous circuit is
    // cleared before the grid is filled.
    for (int i = 0; i < MAX_CARS; ++i) {
        Cars[i] = Car{};
        CarAIs[i] = CarAI{};
    }
    PlaceCarsOnGrid();
    Car& car = Cars[0];
    CarBody& body = car.Body;
    CarAI& ai = CarAIs[0];
    // The loop steers through pad 0 and ControlPlayerCar(0), so car 0 has to belong to player 0.
    ASSERT_EQ(car.Controller, 0);
    for (PlayerRaceRecord& r : PlayerRaceRecords) r = PlayerRaceRecord{};
    PlayerRaceRecords[0].Racing = 1;
    ResetRaceClock();
    GameVars.StartTime = 0;

    uint32_t position = FindTrackPosition(body.Position.x, body.Position.y, 0, 0);
    const int32_t startSection = static_cast<int32_t>(position >> 12);
    int32_t passed = 0, steps = 0, wallHits = 0, lastSection = startSection;
    // Four reference laps at 33 ms a step: a reference of 66000 ms allows 8000 steps. This ends
    // the loop when the car gets stuck.
    const int32_t limit = 4 * CurrentCircuit.ReferenceLap / 33;
    for (; steps < limit; ++steps) {
        position = FindTrackPosition(body.Position.x, body.Position.y, lastSection, position);
        const int32_t section = static_cast<int32_t>(position >> 12);
        // Takes the shorter way round, so crossing the end of the section list counts as one step.
        // With 100 sections, 99 to 0 gives (-99 + 50) mod 100 - 50 = 1, and 0 to 99 gives -1, so
        // driving backwards is deducted.
        passed += ModNonNeg(section - lastSection + FileSectionCount / 2, FileSectionCount) -
                  FileSectionCount / 2;
        lastSection = section;
        if (passed >= FileSectionCount) break;

        // What the race step keeps in the driver record of a human car.
        const LineNode& next = RacingNode(section + 1);
        // These fields describe the car against the node one section ahead and are refreshed
        // before the control runs, as the car moves every step.
        ai.Node = const_cast<LineNode*>(&next);
        ai.X = body.Position.x;
        ai.Z = body.Position.y;
        ai.Heading = static_cast<int16_t>(BodyHeading(body));
        ai.Lateral = Across(LineSections[ModNonNeg(section + 1, FileSectionCount)], next,
                            body.Position.x, body.Position.y);
        ai.Distance = next.TrackS;

        // The test driver.
        const uint16_t pressed = RacingLineButtons(body, section);
        CurrentPads[0] = IdlePadPacket();
        // Pad bits are active low: a pressed button is a 0, so a mask of 0x0040 is sent as 0xFFBF.
        CurrentPads[0].Buttons = static_cast<uint16_t>(~pressed);

        PhysicsFrameReset();
        TickRaceClock();
        ControlPlayerCar(0);
        // Counts steps, not separate impacts.
        if (body.ContactFlags & CONTACT_TAKE_VELOCITY) ++wallHits;
    }
    // The global must stop pointing at the local record before that goes out of scope.
    Record = saved;
    EXPECT_GE(passed, FileSectionCount) << "stopped at section " << lastSection;
    EXPECT_EQ(wallHits, 0);
    std::printf("circuit %d: lap from the grid in %u ms (%d steps, reference %d ms)\n", GetParam(),
                SteadyClock, steps, CurrentCircuit.ReferenceLap);
}

INSTANTIATE_TEST_SUITE_P(DefaultCircuits, PlayerLapTest, testing::Values(0, 12, 15, 17));

}  // namespace
