// The computer drivers: decisions, overtaking, pit stops and movement on the default circuits.
#include "race/computer_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "race/circuit_table.h"
#include "tests/support/driver_scenario.h"

namespace {

using testing_support::DriverScenario;

int32_t Apart(const LineNode& a, const LineNode& b) {
    const int64_t dx = a.X - b.X, dz = a.Z - b.Z;
    return static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dz * dz)));
}

// Starts the car's turn into its box from 1500 short of the lane node beside it, facing along it.
void TurnIntoBox(CarAI& car, uint32_t box) {
    const LineNode* beside = Alt1Node(&PitBoxes[box]);
    car.PitBox = box;
    car.X = beside->X - (beside->DirX * 1500 >> 12);
    car.Z = beside->Z - (beside->DirZ * 1500 >> 12);
    car.Heading = beside->Heading;
    car.Mode = AI_RACING;
    car.PitState = PIT_TURNING_IN;
    StartBoxManeuver(car);
}

class ComputerDrivers : public DriverScenario {};

TEST_F(ComputerDrivers, ASingleCarLapsOnItsLineInSteadyLaps) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(2, 1);
    int32_t steps = 0, lapStart = -1;
    std::vector<int32_t> laps;
    uint32_t lastLaps = car.Laps;
    Step(30 * 300, [&] {
        ++steps;
        EXPECT_TRUE(OnTarmac(car, 282)) << "step " << steps;
        if (car.Laps != lastLaps) {
            if (lapStart >= 0) laps.push_back(steps - lapStart);
            lapStart = steps;
            lastLaps = car.Laps;
        }
    });
    ASSERT_GE(laps.size(), 2u);
    // Flying laps take the same time to a step or two, near the circuit's reference lap.
    for (int32_t lap : laps) EXPECT_NEAR(lap, laps[0], 2);
    const int32_t reference = CircuitTableRow(0)->ReferenceLap * 30 / 1000;
    EXPECT_GT(laps[0], reference * 85 / 100);
    EXPECT_LT(laps[0], reference);
}

TEST_F(ComputerDrivers, AFasterCarOvertakesASlowerOneAndBothStayOnTheTrack) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = 0;
    CarAI& slow = AddCar(12, 1, 3500);
    CarAI& fast = AddCar(10, 1, 4096);
    ASSERT_EQ(fast.Position, 2);
    int32_t passedAt = -1, steps = 0, offTrack = 0;
    const int32_t lap = CircuitTableRow(0)->ReferenceLap * 30 / 1000;
    Step(3 * lap, [&] {
        ++steps;
        if (passedAt < 0 && fast.Position == 1) passedAt = steps;
        offTrack += !OnTarmac(fast) + !OnTarmac(slow);
    });
    ASSERT_GE(passedAt, 0) << "no overtake in three laps";
    EXPECT_EQ(fast.Position, 1);
    EXPECT_EQ(offTrack, 0);
    EXPECT_TRUE(OnTarmac(fast, 282));
    EXPECT_TRUE(OnTarmac(slow, 282));
}

TEST_F(ComputerDrivers, NobodyOvertakesOnTheStartRun) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = INT32_MAX;
    CarAI& slow = AddCar(12, 1, 3500);
    CarAI& fast = AddCar(10, 1, 4096);
    int32_t closest = INT32_MAX;
    Step(2 * CircuitTableRow(0)->ReferenceLap * 30 / 1000, [&] {
        EXPECT_EQ(fast.Position, 2);
        closest = std::min(closest, (slow.Distance - fast.Distance + LapLength) % LapLength);
    });
    // It catches the slower car up and stays behind it.
    EXPECT_GT(closest, 0);
    EXPECT_LT(closest, 2560);
}

TEST_F(ComputerDrivers, ACarSentIntoThePitsStopsInItsBoxWaitsAndRejoins) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = 0;
    CarAI& car = AddCar(SectionCount / 2, 1);
    car.PitBox = 5;
    car.PitState = PIT_WANTED;
    car.PitTimer = 150;
    const LineNode& box = PitBoxes[5];
    std::vector<int32_t> states{PIT_WANTED};
    int32_t standing = 0, steps = 0, rejoinedAt = -1;
    Step(2 * CircuitTableRow(0)->ReferenceLap * 30 / 1000, [&] {
        ++steps;
        if (car.PitState != states.back()) states.push_back(car.PitState);
        if (car.PitState == PIT_STANDING) {
            ++standing;
            EXPECT_EQ(car.Speed, 0);
            EXPECT_NEAR(car.X, box.X, 16);
            EXPECT_NEAR(car.Z, box.Z, 16);
        }
        if (rejoinedAt < 0 && car.PitState == PIT_NONE && states.size() > 1) rejoinedAt = steps;
        EXPECT_TRUE(OnTarmac(car, 282)) << "step " << steps;
    });
    const std::vector<int32_t> expected{PIT_WANTED,  PIT_LANE_IN,  PIT_TURNING_IN, PIT_STANDING,
                                        PIT_LEAVING, PIT_LANE_OUT, PIT_NONE};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(standing, 150);
    EXPECT_EQ(car.Mode, AI_RACING);
    // Back on the racing lines from the pit exit, and lapping on.
    ASSERT_GE(rejoinedAt, 0);
    EXPECT_GE(SectionOf(car.Node), 0);
    EXPECT_GT(car.Speed, 100);
}

TEST_F(ComputerDrivers, ACarLeftOffItsLineTurnsBackAndRejoins) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = 0;
    const LineNode& edge = LineSections[40].Lanes[0];
    // Spun off beyond lane 0, standing across the track.
    const int32_t x = edge.X + (edge.DirZ * 700 >> 12), z = edge.Z - (edge.DirX * 700 >> 12);
    CarAI& car = AddCarAt(x, z, (edge.Heading + 1200) & 0xFFF);
    ASSERT_GT(DriverScenario::BeyondLanes(car), 500);
    car.Mode = AI_REJOIN;
    std::vector<int32_t> modes{AI_REJOIN};
    int32_t steps = 0, backAt = -1;
    Step(30 * 30, [&] {
        ++steps;
        if (car.Mode != modes.back()) modes.push_back(car.Mode);
        if (backAt < 0 && car.Mode == AI_RACING) backAt = steps;
    });
    const std::vector<int32_t> expected{AI_REJOIN, AI_TURNING, AI_RACING};
    EXPECT_EQ(modes, expected);
    // It came to rest and turned on the spot at 8 a step until it faced its node within 128
    // (about 690 to turn), then drove back onto the track.
    EXPECT_GE(backAt, 65);
    EXPECT_LE(backAt, 80);
    EXPECT_TRUE(OnTarmac(car, 0));
    EXPECT_GT(car.Speed, 100);
}

TEST_F(ComputerDrivers, TheCurveInterpolatesBetweenItsPointsAndScalesBySkill) {
    const struct {
        int16_t speed;
        int16_t skill;
        int32_t accel;
    } cases[] = {
        {0, 4096, 48},   {199, 4096, 79},  {220, 4096, 89}, {220, 2048, 44},
        {366, 4096, 17}, {32767, 4096, 0}, {400, 4096, 17},
    };
    for (const auto& c : cases) {
        CarAI ai{};
        ai.CurveSpeeds = DefaultCurveSpeeds;
        ai.CurveValues = DefaultCurveValues;
        ai.Speed = c.speed;
        ai.Skill = c.skill;
        EXPECT_EQ(CurveAtSpeed(ai), c.accel) << c.speed << " at " << c.skill;
    }
}

// The set-up gives every driver the default curve: speeds 0, 178, 220, 251, 283, 304, 366 and
// 32767 with the values 48, 69, 89, 67, 49, 40, 17 and 0; at each point's speed a driver of full
// skill takes that point's value.
TEST(ComputerDriverSetUp, EveryDriverStartsWithTheDefaultCurvesEightPoints) {
    std::memset(CarAIs, 0, sizeof CarAIs);
    InitComputerCars();
    const struct {
        int16_t speed;
        int32_t accel;
    } points[] = {{0, 48},   {178, 69}, {220, 89}, {251, 67},
                  {283, 49}, {304, 40}, {366, 17}, {32767, 0}};
    for (int32_t k : {0, MAX_CARS - 1}) {
        for (const auto& p : points) {
            CarAI ai = CarAIs[k];
            ai.Speed = p.speed;
            ai.Skill = 4096;
            EXPECT_EQ(CurveAtSpeed(ai), p.accel) << "car " << k << " at " << p.speed;
        }
    }
    std::memset(CarAIs, 0, sizeof CarAIs);
}

// A car faster than the curve's last point takes the last point's value, as the default curve
// gives 0 at 32767: here a curve of eight points ending at 70, laid out before other values.
TEST_F(ComputerDrivers, AboveItsLastPointTheCurveGivesTheLastValue) {
    struct {
        int16_t speeds[8] = {0, 10, 20, 30, 40, 50, 60, 70};
        int16_t values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        int16_t after[8] = {99, 99, 99, 99, 99, 99, 99, 99};
    } curve;
    const struct {
        int16_t speed;
        int32_t accel;
    } cases[] = {{70, 8}, {71, 8}, {5000, 8}, {65, 7}};
    for (const auto& c : cases) {
        CarAI ai{};
        ai.CurveSpeeds = curve.speeds;
        ai.CurveValues = curve.values;
        ai.Speed = c.speed;
        ai.Skill = 4096;
        EXPECT_EQ(CurveAtSpeed(ai), c.accel) << c.speed;
    }
    EXPECT_EQ(curve.after[0], 99);
}

TEST_F(ComputerDrivers, TheTurnScalesWithSpeedExceptWhenTurningOnTheSpot) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    const struct {
        uint8_t mode;
        int16_t speed;
        int16_t turnRate;
        uint32_t headingFine;
        uint32_t expected;
    } cases[] = {
        {AI_RACING, 0, 900, 1000, 1000},           // standing: no turn
        {AI_RACING, 100, 30, 1000, 1300},          // speed x rate / 10
        {AI_RACING, 100, -30, 100, 262144 - 200},  // wraps below 0
        {AI_TURNING, 0, 512, 1000, 1512},          // on the spot
        {AI_TURNING, 0, -512, 256, 262144 - 256},  // on the spot, wrapping
        {AI_TURNING, 0, 512, 262143, 511},         // wrapping above
    };
    for (const auto& c : cases) {
        car.Mode = c.mode;
        car.SpeedFine = static_cast<uint16_t>(c.speed << 6);
        car.Accel = 0;
        car.TurnRate = c.turnRate;
        car.HeadingFine = c.headingFine;
        car.PitState = PIT_NONE;
        AiTurnDivisor = 10;
        IntegrateComputerCars();
        EXPECT_EQ(car.HeadingFine, c.expected)
            << int(c.mode) << " " << c.speed << " " << c.turnRate;
        EXPECT_LT(car.HeadingFine, HEADING_FINE_TURN);
        EXPECT_EQ(car.Heading, static_cast<int16_t>(car.HeadingFine >> 6));
    }
}

// A car turning on the spot drives on (takes up its node again) once it faces its node within
// 128 either way; at 128 it goes on turning.
TEST_F(ComputerDrivers, ATurningCarDrivesOnOnceItFacesItsNodeWithin128) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    LineNode* const node = car.Node;
    const int16_t section = car.Section;
    const struct {
        int32_t off;  // the bearing of the node less the car's heading
        uint8_t mode;
    } cases[] = {{127, AI_RACING},   {128, AI_TURNING},       {-127, AI_RACING},
                 {-128, AI_TURNING}, {4096 - 127, AI_RACING}, {2048, AI_TURNING}};
    for (const auto& c : cases) {
        car.Node = node;
        car.Section = section;
        car.Mode = AI_TURNING;
        car.PitState = PIT_NONE;
        car.SpeedFine = 0;
        car.Accel = 0;
        car.TurnRate = 0;
        const int32_t bearing = car.HeadingToNode;
        car.HeadingFine = static_cast<uint32_t>((bearing - c.off) & 0xFFF) << 6;
        IntegrateComputerCars();
        EXPECT_EQ(car.Mode, c.mode) << c.off;
        EXPECT_EQ(car.Node, node) << c.off;
        EXPECT_EQ(car.HeadingToNode, bearing) << c.off;
    }
}

// A free car (the record of a human car) that has dropped back level with the node before its
// own, or behind it, goes back to that section; one still ahead of it keeps its node.
TEST_F(ComputerDrivers, AFreeCarLevelWithOrBehindTheNodeBeforeGoesBackASection) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(30, 1);
    const int32_t s = 31;
    LineNode* const node = &LineSections[s].Lanes[1];
    const LineNode* const back = &LineSections[s - 1].Lanes[1];
    ASSERT_EQ(PrevLaneNode(node), back);
    const struct {
        int32_t sixteenths;  // of the way from the node before towards the car's node
        int32_t section;
    } cases[] = {{1, s}, {0, s - 1}, {-1, s - 1}};
    for (const auto& c : cases) {
        car.Mode = AI_FREE;
        car.PitState = PIT_NONE;
        car.Node = node;
        car.Section = static_cast<int16_t>(s);
        car.Lateral = node->TrackT;
        car.X = back->X + (node->X - back->X) * c.sixteenths / 16;
        car.Z = back->Z + (node->Z - back->Z) * c.sixteenths / 16;
        AdvanceLineNode();
        EXPECT_EQ(car.Section, c.section) << c.sixteenths;
        EXPECT_EQ(car.Node, &LineSections[c.section].Lanes[1]) << c.sixteenths;
    }
}

TEST_F(ComputerDrivers, ACarTurningIntoItsBoxStopsThereAtProgress4096WhateverItsSpeed) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    for (int32_t speed : {5, 47, 300, 1000}) {
        const LineNode& box = PitBoxes[3];
        TurnIntoBox(car, 3);
        car.Node = &PitBoxes[3];
        int32_t steps = 0;
        while (car.PitState == PIT_TURNING_IN && steps < 10000) {
            car.SpeedFine = static_cast<uint16_t>(speed << 6);
            car.Accel = 0;
            IntegrateComputerCars();
            ++steps;
        }
        EXPECT_EQ(car.PitState, PIT_STANDING) << speed;
        EXPECT_EQ(car.Progress, BOX_ARRIVED) << speed;
        EXPECT_EQ(car.Speed, 0) << speed;
        EXPECT_EQ(car.SpeedFine, 0) << speed;
        EXPECT_NEAR(car.X, box.X, 16) << speed;
        EXPECT_NEAR(car.Z, box.Z, 16) << speed;
    }
}

// Back in the pit lane at the end of the manoeuvre out of the box, a car nearer its node than
// 768 moves on to the next one.
TEST_F(ComputerDrivers, ACarOutOfItsBoxMovesOnFromANodeNearerThan768) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    for (int32_t dist : {767, 768}) {
        TurnIntoBox(car, 3);
        car.PitState = PIT_LEAVING;
        car.Progress = BOX_ARRIVED;
        LineNode* const node = &PitLaneNodes[5];
        int32_t steps = 0;
        while (car.PitState == PIT_LEAVING && steps < 100) {
            car.Node = node;
            car.ToNodeDist = dist;
            car.SpeedFine = static_cast<uint16_t>(1000 << 6);
            car.Accel = 0;
            IntegrateComputerCars();
            ++steps;
        }
        EXPECT_EQ(car.PitState, PIT_LANE_OUT) << dist;
        EXPECT_EQ(car.Node, dist < 768 ? NextNode(node) : node) << dist;
    }
}

TEST_F(ComputerDrivers, CarsInThePitLaneBeforeTheirBoxesAreOrderedByNode) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& a = AddCar(20, 1);
    CarAI& b = AddCar(22, 1);
    CarAI& c = AddCar(24, 1);
    // a is farther along the pit lane, b stands farther from the same node as c, though both lie
    // ahead of a by distance.
    a.PitState = b.PitState = c.PitState = PIT_LANE_IN;
    a.Node = &PitLaneNodes[6];
    b.Node = c.Node = &PitLaneNodes[5];
    b.ToNodeDist = 900;
    c.ToNodeDist = 300;
    a.Distance = 1000;
    b.Distance = 3000;
    c.Distance = 2000;
    SortRunningOrder();
    EXPECT_EQ(a.Position, 1);
    EXPECT_EQ(c.Position, 2);
    EXPECT_EQ(b.Position, 3);
    // Out of the pit lane the distance counts, and laps before it.
    b.PitState = PIT_NONE;
    b.Laps = 2;
    SortRunningOrder();
    EXPECT_EQ(b.Position, 1);
}

TEST_F(ComputerDrivers, ThreeCarsWhoseOrderGoesRoundStillSort) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& a = AddCar(20, 1);
    CarAI& b = AddCar(22, 1);
    CarAI& c = AddCar(24, 1);
    // a before b by pit node, b before c by distance, c before a by distance.
    a.PitState = b.PitState = PIT_LANE_IN;
    a.Node = &PitLaneNodes[6];
    b.Node = &PitLaneNodes[5];
    a.Distance = 1000;
    b.Distance = 3000;
    c.Distance = 2000;
    SortRunningOrder();
    std::vector<int32_t> positions{a.Position, b.Position, c.Position};
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ComputerDrivers, ACarLeavesItsBoxOnlyWithThePitLaneClear) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& me = AddCar(100, 1);
    CarAI& other = AddCar(60, 1);
    const struct {
        int32_t gap;  // other's distance minus mine
        uint8_t state;
        bool clear;
    } cases[] = {
        {2560, PIT_LANE_IN, false},  {2561, PIT_LANE_IN, true},     {-3840, PIT_LANE_OUT, false},
        {-3841, PIT_LANE_OUT, true}, {0, PIT_STANDING, true},       {100, PIT_LEAVING, false},
        {100, PIT_WANTED, true},     {-100, PIT_TURNING_IN, false},
    };
    for (const auto& c : cases) {
        me.Distance = 100000;
        other.Distance = me.Distance + c.gap;
        other.PitState = c.state;
        me.PitState = PIT_STANDING;
        SortRunningOrder();
        const int32_t i = TrackOrder[1] == &me ? 1 : 2;
        EXPECT_EQ(CanLeaveBox(i), c.clear) << c.gap << " " << int(c.state);
    }
}

TEST_F(ComputerDrivers, ApproachingThePitsBrakesOnlyWhenTheLaneCannotBeReachedSlowly) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    const LineNode& first = PitLaneNodes[0];
    const struct {
        int32_t back;  // how far before the first pit-lane node
        int16_t speed;
        bool brakes;
    } cases[] = {
        {6400, first.Speed, false},  // no faster than the lane
        {64000, 300, false},  // so far that it would stop short of it: the root of a negative
        {1280, 600, true},
    };
    for (const auto& c : cases) {
        car.X = first.X - (first.DirX * c.back >> 12);
        car.Z = first.Z - (first.DirZ * c.back >> 12);
        car.Speed = c.speed;
        car.Accel = 0;
        car.Following = 0;
        car.PitState = PIT_WANTED;
        car.Distance = PitEntryNode->TrackS - 10000;
        ApproachPitEntry(TrackOrder[1] == &car ? 1 : 1);
        EXPECT_EQ(car.Accel, c.brakes ? -AiAccel : 0) << c.back << " at " << c.speed;
    }
}

// A computer car wanting a stop makes for the pit lane once it lies within 50 (in units of 128)
// of the pit entry node: at 49 it brakes for the lane, at 50 it is not there yet.
TEST_F(ComputerDrivers, TheApproachToThePitsBeginsWithin50OfTheEntry) {
    ASSERT_TRUE(LoadCircuit(0));
    const LineNode& entry = *PitEntryNode;
    const int32_t side = entry.X >= 0 ? 1 : -1;  // keeps the offset on the entry's side of 0
    struct Case {
        int32_t apart;
        bool approaches;
    } cases[] = {{49, true}, {50, false}};
    for (const Case& c : cases) {
        CarAI& car = AddCarAt(entry.X + side * c.apart * 128, entry.Z, entry.Heading);
        car.Mode = AI_FREE;
        car.Computer = 1;
        car.StartRun = 0;
        car.PitState = PIT_WANTED;
        car.Speed = 3000;  // far too fast for the lane
        car.Accel = 0;
        UpdateComputerDrivers();
        EXPECT_EQ(car.Accel, c.approaches ? -AiAccel : 0) << c.apart;
    }
}

// From the lane the pit lane leaves, a car wanting a stop turns for the entry when it lies
// between 2560 and 3840 ahead, both ends included.
TEST_F(ComputerDrivers, ACarTurnsForThePitEntryBetween2560And3840Ahead) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    LineNode* const lane = &LineSections[20].Lanes[PitLane];
    ASSERT_NE(lane, PitEntryNode);
    const struct {
        int32_t ahead;
        bool turns;
    } cases[] = {{2559, false}, {2560, true}, {3840, true}, {3841, false}};
    for (const auto& c : cases) {
        car.Node = lane;
        car.Section = 20;
        car.PitState = PIT_WANTED;
        car.Distance = PitEntryNode->TrackS - c.ahead;
        ApproachPitEntry(1);
        EXPECT_EQ(car.Node == PitEntryNode, c.turns) << c.ahead;
    }
}

// From the middle lane a car wanting a stop turns for the pit entry only when the entry's lane
// is clear, and from the far lane only when the entry's lane and its first alternative's are
// both clear; here a car 300 ahead in a lane closes it. A car following one ahead brakes behind
// it by the following gap.
TEST_F(ComputerDrivers, ACarTurnsForThePitEntryOnlyIntoClearLanes) {
    ASSERT_TRUE(LoadCircuit(0));
    ASSERT_NE(PitLane, 1u);
    CarAI& blocker = AddCar(40, 1);
    CarAI& car = AddCar(20, 1);
    const int32_t far = 2 - static_cast<int32_t>(PitLane);
    LineNode* const middle = &LineSections[20].Lanes[1];
    LineNode* const farLane = &LineSections[20].Lanes[far];
    const int32_t entryLane = PitEntryNode->TrackT;
    const int32_t altLane = Alt1Node(farLane)->TrackT;
    ASSERT_GE(std::abs(entryLane - altLane), 385);
    enum Blocks : uint8_t { NONE, ENTRY, ALT1 };
    const struct {
        const char* what;
        LineNode* from;
        Blocks blocks;
        bool turns;
    } cases[] = {
        {"middle, clear", middle, NONE, true},
        {"middle, the entry's lane taken", middle, ENTRY, false},
        {"middle, the other lane taken", middle, ALT1, true},
        {"far, clear", farLane, NONE, true},
        {"far, the entry's lane taken", farLane, ENTRY, false},
        {"far, its alternative's lane taken", farLane, ALT1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        car.Node = c.from;
        car.Section = 20;
        car.PitState = PIT_WANTED;
        car.Speed = 0;
        car.Following = 0;
        car.Near = nullptr;
        car.Distance = PitEntryNode->TrackS - 3000;
        car.Lateral = c.from->TrackT;
        blocker.Distance = car.Distance + 300;
        blocker.Lateral = c.blocks == ENTRY ? entryLane : c.blocks == ALT1 ? altLane : 20000;
        blocker.Speed = 100;
        blocker.Node = &LineSections[40].Lanes[1];
        RunningOrderCount = 2;
        TrackOrder[1] = &blocker;
        TrackOrder[2] = &car;
        ApproachPitEntry(2);
        EXPECT_EQ(car.Node == PitEntryNode, c.turns);
    }
    for (int32_t gap : {639, 640}) {
        car.Node = middle;
        car.Section = 20;
        car.Speed = 0;
        car.Accel = 0;
        car.Distance = PitEntryNode->TrackS - 6000;  // not yet turning
        car.Following = 1;
        car.Near = &blocker;
        blocker.Distance = car.Distance + gap;
        blocker.Accel = 0;
        blocker.Mode = AI_RACING;
        ApproachPitEntry(2);
        EXPECT_EQ(car.Accel, gap < 640 ? -AiAccel : 0) << gap;
    }
}

TEST_F(ComputerDrivers, InThePitLaneACarTurnsInOnceItsBoxLiesWithinOneBoxAhead) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    const LineNode& box = PitBoxes[4];
    const int32_t spacing = std::min(Apart(box, PitBoxes[3]), Apart(box, PitBoxes[5]));
    const struct {
        int32_t back;  // along the box's heading, before it
        int32_t turn;  // the car's heading off the box's bearing
        int16_t timer;
        uint8_t state;
    } cases[] = {
        {spacing + 200, 0, 100, PIT_LANE_IN},  // not yet
        {spacing - 200, 0, 100, PIT_TURNING_IN},
        {spacing + 200, 1024, 100, PIT_TURNING_IN},  // abreast of it: nothing ahead to cover
        {spacing + 200, 0, 0, PIT_LANE_OUT},         // no stop to make
        {3000, 0, 100, PIT_LANE_IN},                 // farther than 2560
    };
    for (const auto& c : cases) {
        car.PitBox = 4;
        car.PitState = PIT_LANE_IN;
        car.PitTimer = c.timer;
        car.Following = 0;
        car.X = box.X - (FixedSin(box.Heading) * c.back >> 12);
        car.Z = box.Z + (FixedCos(box.Heading) * c.back >> 12);
        car.Heading = static_cast<int16_t>((box.Heading + c.turn) & 0xFFF);
        DriveInPitLane(car);
        EXPECT_EQ(car.PitState, c.state) << c.back << " " << c.turn << " " << c.timer;
        if (c.state == PIT_TURNING_IN) {
            EXPECT_EQ(car.Node, &box);
        }
    }
}

// The turn-in holds at a box exactly one spacing ahead: 1280 ahead turns in when the nearer
// neighbouring box is 1280 away, and not when it is 1279 away.
TEST_F(ComputerDrivers, ACarTurnsInWithItsBoxExactlyOneSpacingAhead) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    LineNode saved[PIT_BOX_COUNT];
    std::copy(PitBoxes, PitBoxes + PIT_BOX_COUNT, saved);
    const struct {
        int32_t neighbour;
        uint8_t state;
    } cases[] = {{1280, PIT_TURNING_IN}, {1279, PIT_LANE_IN}};
    for (const auto& c : cases) {
        PitBoxes[4].X = PitBoxes[4].Z = 128 * 100;
        PitBoxes[3].X = PitBoxes[4].X + c.neighbour;
        PitBoxes[3].Z = PitBoxes[4].Z;
        PitBoxes[5].X = PitBoxes[4].X;
        PitBoxes[5].Z = PitBoxes[4].Z - 5000;
        car.PitBox = 4;
        car.PitState = PIT_LANE_IN;
        car.PitTimer = 100;
        car.Following = 0;
        car.X = PitBoxes[4].X;
        car.Z = PitBoxes[4].Z + 1280;  // heading 0 points to -Z: the box lies straight ahead
        car.Heading = 0;
        DriveInPitLane(car);
        EXPECT_EQ(car.PitState, c.state) << c.neighbour;
    }
    std::copy(saved, saved + PIT_BOX_COUNT, PitBoxes);
}

// The spacing a box is turned into from: boxes 1 to 12 the nearer of their neighbours, box 0 the
// nearer of box 1's distances to boxes 0 and 2, box 13 1024, and on the bonus circuit every box
// the distance from box 3 to box 5. The car stands 1280 (or 1024) straight before its box.
TEST_F(ComputerDrivers, EachBoxIsTurnedIntoFromItsOwnSpacing) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    LineNode saved[PIT_BOX_COUNT];
    std::copy(PitBoxes, PitBoxes + PIT_BOX_COUNT, saved);
    struct Apartness {
        int32_t a, b, x;  // box b stands x to the right of box a (0: not placed)
    };
    struct Case {
        const char* what;
        uint32_t box;
        uint32_t bonus;
        Apartness near1, near2;
        int32_t back;
        bool turns;
    };
    const Case cases[] = {
        {"box 12, its left neighbour", 12, 0, {12, 11, 1280}, {12, 13, 5000}, 1280, true},
        {"box 12, its right neighbour", 12, 0, {12, 11, 5000}, {12, 13, 1280}, 1280, true},
        {"box 12, both farther", 12, 0, {12, 11, 1279}, {12, 13, 5000}, 1280, false},
        {"box 1", 1, 0, {1, 0, 5000}, {1, 2, 1280}, 1280, true},
        {"box 0, box 1 to box 0", 0, 0, {0, 1, 1280}, {1, 2, 5000}, 1280, true},
        {"box 0, box 1 to box 2", 0, 0, {0, 1, 5000}, {1, 2, 1280}, 1280, true},
        {"box 0, box 1 farther", 0, 0, {0, 1, 1279}, {1, 2, 5000}, 1280, false},
        {"box 13 at 1280", 13, 0, {13, 12, 5000}, {0, 0, 0}, 1280, false},
        {"box 13 at 1024", 13, 0, {13, 12, 5000}, {0, 0, 0}, 1024, true},
        {"the bonus circuit", 13, 1, {13, 3, 5000}, {3, 5, 1280}, 1280, true},
        {"the bonus circuit, box 5 farther", 4, 1, {4, 3, 1280}, {3, 5, 1279}, 1280, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t k = 0; k < PIT_BOX_COUNT; ++k) {
            PitBoxes[k].X = 200000 + 20000 * static_cast<int32_t>(k);
            PitBoxes[k].Z = 200000;
        }
        PitBoxes[c.box].X = PitBoxes[c.box].Z = 128 * 100;
        bool placed[PIT_BOX_COUNT] = {};
        placed[c.box] = true;
        for (const Apartness& p : {c.near1, c.near2}) {
            if (p.x == 0) continue;
            if (!placed[p.a]) {
                PitBoxes[p.a].X = PitBoxes[p.a].Z = 128 * 300;  // a pair away from the car's box
                placed[p.a] = true;
            }
            PitBoxes[p.b].X = PitBoxes[p.a].X + p.x;
            PitBoxes[p.b].Z = PitBoxes[p.a].Z;
            placed[p.b] = true;
        }
        AiBonusCircuit = c.bonus;
        car.PitBox = c.box;
        car.PitState = PIT_LANE_IN;
        car.PitTimer = 100;
        car.Following = 0;
        car.X = PitBoxes[c.box].X;
        car.Z = PitBoxes[c.box].Z + c.back;  // heading 0 points to -Z: the box lies straight ahead
        car.Heading = 0;
        DriveInPitLane(car);
        EXPECT_EQ(car.PitState, c.turns ? PIT_TURNING_IN : PIT_LANE_IN);
    }
    AiBonusCircuit = 0;
    std::copy(saved, saved + PIT_BOX_COUNT, PitBoxes);
}

// Box 13, the last, is turned into once it lies at most 1024 ahead along the car's heading:
// the distance (on coordinates divided by 128, times 128) times the cosine of the box's bearing
// off the heading. Here the car stands 1024 back and 524 or 528 to the side of the box, 1152
// from it, where that gives 1025 and 1024.
TEST_F(ComputerDrivers, BoxThirteenIsTurnedIntoWithin1024Ahead) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(20, 1);
    LineNode saved[PIT_BOX_COUNT];
    std::copy(PitBoxes, PitBoxes + PIT_BOX_COUNT, saved);
    const struct {
        int32_t side;
        int32_t along;
        bool turns;
    } cases[] = {{524, 1025, false}, {528, 1024, true}};
    for (const auto& c : cases) {
        PitBoxes[13].X = PitBoxes[13].Z = 128 * 100;
        PitBoxes[12].X = PitBoxes[13].X + 5000;
        PitBoxes[12].Z = PitBoxes[13].Z;
        car.PitBox = 13;
        car.PitState = PIT_LANE_IN;
        car.PitTimer = 100;
        car.Following = 0;
        car.X = PitBoxes[13].X - c.side;
        car.Z = PitBoxes[13].Z + 1024;  // heading 0 points to -Z
        car.Heading = 0;
        const int32_t bearing =
            (1024 - FixedAtan2(-(PitBoxes[13].Z - car.Z), PitBoxes[13].X - car.X)) & 0xFFF;
        ASSERT_EQ(1152 * FixedCos(bearing) >> 12, c.along) << c.side;
        DriveInPitLane(car);
        EXPECT_EQ(car.PitState, c.turns ? PIT_TURNING_IN : PIT_LANE_IN) << c.side;
    }
    std::copy(saved, saved + PIT_BOX_COUNT, PitBoxes);
}

TEST_F(ComputerDrivers, ARejoiningCarTurnsTowardsTheNodeItChose) {
    ASSERT_TRUE(LoadCircuit(0));
    CarAI& car = AddCar(30, 1);
    const struct {
        uint8_t pitState;
        int32_t off;  // heading off the bearing of the node ahead
        int16_t rate;
    } cases[] = {
        // On the line the outer lane's node, some 500 off the middle one's bearing, lies
        // nearest the heading: the car turns on towards it.
        {PIT_NONE, 300, 512},
        {PIT_NONE, -300, -512},
        {PIT_LANE_IN, 300, -256},
        {PIT_LANE_IN, -300, 256},
    };
    for (const auto& c : cases) {
        const LineNode* at;
        if (c.pitState == PIT_NONE) {
            at = &LineSections[30].Lanes[1];
            car.Section = 30;
        } else {
            at = &PitLaneNodes[3];
            car.Node = &PitLaneNodes[4];
        }
        const LineNode* ahead = NextNode(at);
        // Half-way from `at` to the node after it, beside the line.
        car.X = (at->X + ahead->X) / 2;
        car.Z = (at->Z + ahead->Z) / 2;
        car.PitState = c.pitState;
        car.PitBox = 13;
        car.Distance = (at->LapDistance + ahead->LapDistance) / 2;
        const int32_t bearing = (1024 - FixedAtan2(-(ahead->Z - car.Z), ahead->X - car.X)) & 0xFFF;
        car.Heading = static_cast<int16_t>((bearing + c.off) & 0xFFF);
        car.Mode = AI_REJOIN;
        car.OnLine = 1;
        SteerComputerCar(car);
        EXPECT_EQ(car.Mode, AI_TURNING);
        EXPECT_EQ(car.OnLine, 0);
        EXPECT_EQ(car.TurnRate, c.rate) << int(c.pitState) << " " << c.off;
        const int32_t toNode = ((car.HeadingToNode - car.Heading + 2048) & 4095) - 2048;
        EXPECT_EQ(car.TurnRate > 0, toNode > 0) << toNode;
        EXPECT_EQ(car.Accel, 0);
        if (c.pitState == PIT_LANE_IN) {
            EXPECT_EQ(car.Node, ahead);
            EXPECT_EQ(car.PitState, PIT_LANE_IN);
        }
    }
}

TEST_F(ComputerDrivers, AHumanCarAskingForAStopIsDrivenThroughThePitsAndHandedBack) {
    ASSERT_TRUE(LoadCircuit(0));
    startRunDistance = 0;
    const int32_t entry = static_cast<int32_t>(PitEntrySection);
    CarAI& car = AddCar(entry - 3, 1);
    car.Computer = 0;
    car.Mode = AI_FREE;
    car.PitState = PIT_WANTED;
    car.PitTimer = 40;
    DecideComputerCars();
    EXPECT_EQ(car.Mode, AI_PIT_LANE);
    EXPECT_EQ(car.PitState, PIT_LANE_IN);
    ASSERT_GE(car.Node - PitLaneNodes, 0);
    ASSERT_LT(car.Node - PitLaneNodes, PitNodeCount);
    EXPECT_GE(car.Node->TrackS - car.Distance, 1280);
    int32_t standing = 0;
    Step(30 * 60, [&] {
        if (car.PitState == PIT_STANDING && ++standing == 90) car.PitTimer = 0;  // the pit menu
    });
    // Nobody counts a human car's stop down: it waited for its menu, then drove out.
    EXPECT_EQ(standing, 90);
    EXPECT_EQ(car.PitState, PIT_NONE);
    EXPECT_EQ(car.Mode, AI_FREE);
    const int32_t after = SectionOf(car.Node) - static_cast<int32_t>(PitExitSection);
    EXPECT_GE(after, 1);
    EXPECT_LE(after, 2);
}

class FullField : public DriverScenario, public ::testing::WithParamInterface<int32_t> {};

// The grid of the race: two columns, a car every 8 m behind the start line.
TEST_P(FullField, TwentySixCarsLapEveryCircuitAndNoneEndsOffTheTrack) {
    const int32_t id = GetParam();
    ASSERT_TRUE(LoadCircuit(id));
    const int32_t spacing = LapLength / SectionCount;
    for (int32_t k = 0; k < MAX_CARS; ++k) {
        const int32_t back = (6 + 8 * k) * 128;
        const int32_t at = SectionCount * spacing - back;
        AddCar(at / spacing, k % 2 == 0 ? 0 : 2, 4096 - 24 * k, (at % spacing) * 4096 / spacing);
    }
    std::vector<int32_t> lapsDone(MAX_CARS, -1), lapStart(MAX_CARS, -1);
    std::vector<uint32_t> lastLaps(MAX_CARS);
    for (int32_t k = 0; k < MAX_CARS; ++k) lastLaps[k] = CarAIs[k].Laps;
    int32_t steps = 0, best = INT32_MAX, worstOnLine = INT32_MIN, worst = INT32_MIN;
    int64_t flying = 0, flyingLaps = 0;
    const int32_t limit = 30 * 5 * CircuitTableRow(id)->ReferenceLap / 1000;
    bool all = false;
    while (!all && steps < limit) {
        Step(1);
        ++steps;
        all = true;
        for (int32_t k = 0; k < MAX_CARS; ++k) {
            const CarAI& car = CarAIs[k];
            worst = std::max(worst, DriverScenario::BeyondLanes(car));
            if (car.Node->Cost == 0)
                worstOnLine = std::max(worstOnLine, DriverScenario::BeyondLanes(car));
            if (car.Laps > lastLaps[k]) {
                if (lapStart[k] >= 0) {
                    best = std::min(best, steps - lapStart[k]);
                    if (lapsDone[k] >= 1) {  // a flying lap
                        flying += steps - lapStart[k];
                        ++flyingLaps;
                    }
                }
                ++lapsDone[k];
                lapStart[k] = steps;
            }
            lastLaps[k] = car.Laps;
            all = all && lapsDone[k] >= 3;
        }
    }
    for (int32_t k = 0; k < MAX_CARS; ++k) {
        EXPECT_GE(lapsDone[k], 3) << "car " << k << " is stuck";
        EXPECT_TRUE(OnTarmac(CarAIs[k], 282)) << "car " << k << " ends off the track";
        EXPECT_EQ(CarAIs[k].Mode, AI_RACING) << "car " << k;
    }
    std::printf(
        "circuit %d: reference lap %d ms; the field's flying laps %lld ms on average, best %d ms; "
        "widest %d beyond the outer lanes on the line, %d off it\n",
        id, CircuitTableRow(id)->ReferenceLap,
        static_cast<long long>(flyingLaps > 0 ? flying * 1000 / 30 / flyingLaps : 0),
        best * 1000 / 30, worstOnLine, worst);
}

INSTANTIATE_TEST_SUITE_P(DefaultCircuits, FullField, ::testing::Range(0, 18));

// Before a session a driver that already has its node measures the way to it: the vector, its
// length and heading, faces along it, and marks the node taken.
TEST(ComputerDriverSetUp, ADriverWithANodeFacesItAndKnowsHowFarItIs) {
    std::memset(CarAIs, 0, sizeof CarAIs);
    LineNode nodes[2]{};
    nodes[0].X = 1000 + 300;
    nodes[0].Z = 2000 + 400;
    nodes[1].X = 1000;
    nodes[1].Z = 2000 + 700;  // straight along +z: heading 2048
    for (int32_t k = 0; k < 2; ++k) {
        CarAIs[3 + k].Node = &nodes[k];
        CarAIs[3 + k].X = 1000;
        CarAIs[3 + k].Z = 2000;
    }
    InitComputerCars();
    EXPECT_EQ(CarAIs[3].ToNodeX, 300);
    EXPECT_EQ(CarAIs[3].ToNodeZ, 400);
    EXPECT_EQ(CarAIs[3].ToNodeDist, 500);
    EXPECT_EQ(CarAIs[3].Heading, CarAIs[3].HeadingToNode);
    EXPECT_EQ(CarAIs[4].ToNodeDist, 700);
    EXPECT_EQ(CarAIs[4].HeadingToNode, 2048);
    EXPECT_EQ(CarAIs[4].Heading, 2048);
    EXPECT_EQ(nodes[0].Occupied, 1);
    EXPECT_EQ(nodes[1].Occupied, 1);
    EXPECT_EQ(CarAIs[5].ToNodeDist, 0);  // no node: nothing measured
    std::memset(CarAIs, 0, sizeof CarAIs);
}

}  // namespace
