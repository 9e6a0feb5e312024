// Wing damage, the lost wings' debris and the computer cars' pit-stop requests.
#include "race/wing_damage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/game_vars_service.h"
#include "game/task_service.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_step.h"
#include "race/rosters.h"

namespace {

// A pool of debris records the tests hand out in place of the task list.
std::vector<Debris> gSpawned;
bool gPoolFull = false;
void* FakeSpawn(TaskHandler handler) {
    if (gPoolFull || handler(nullptr, TASK_SIZE) != static_cast<int32_t>(sizeof(Debris)))
        return nullptr;
    gSpawned.emplace_back();
    std::memset(&gSpawned.back(), 0, sizeof(Debris));
    return &gSpawned.back();
}

std::vector<int32_t> gEvents;
int32_t CountEvent(int32_t event, int32_t, int32_t) {
    gEvents.push_back(event);
    return 1;
}

class WingDamage : public ::testing::Test {
protected:
    void SetUp() override {
        InitDriverRoster();
        InitTeamRoster();
        GameVars = GameVarsBlock{};
        GameVars.Damage = 1;
        GameVars.Circuit = 3;
        GameVars.NumCars = 4;
        GameVars.RaceLaps = 10;
        GameVars.ViewedCar = 0;
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            Cars[i].Controller = -1;
            Cars[i].BaseSkill = 4000;
            Cars[i].Driver = static_cast<int16_t>(i);
            Cars[i].Laps = 3;
            CarAIs[i] = CarAI{};
        }
        gSpawned.clear();
        gSpawned.reserve(8);
        gPoolFull = false;
        gEvents.clear();
        SpawnTaskService = FakeSpawn;
        CommentaryEventHook = CountEvent;
        CurrentCameraPreset = 1;
        record.RandomSeed = 99;
        Record = &record;
    }
    void TearDown() override {
        SpawnTaskService = nullptr;
        CommentaryEventHook = nullptr;
        Record = nullptr;
    }
    GameRecord record{};
};

TEST_F(WingDamage, BlowsChangeNothingWithDamageOffOrOnTheBonusCircuit) {
    for (int32_t setting = 0; setting < 2; ++setting) {
        SetUp();
        if (setting == 0) GameVars.Damage = 0;
        if (setting == 1) GameVars.Circuit = BONUS_CIRCUIT;
        AddFrontDamage(0, 20000);
        AddRearDamage(0, 5000);
        EXPECT_EQ(Cars[0].FrontWingDamage, 0);
        EXPECT_EQ(Cars[0].RearWingDamage, 0);
        EXPECT_EQ(Cars[0].EventFlags, 0);
    }
}

TEST_F(WingDamage, TheFrontWingComesOffOnlyThroughABlowHarderThan32) {
    Cars[0].FrontWingDamage = FRONT_WING_LIMIT - 10;
    AddFrontDamage(0, 40);
    EXPECT_EQ(Cars[0].FrontWingDamage, FRONT_WING_LIMIT);
    EXPECT_EQ(Cars[0].EventFlags, CAR_FRONT_WING_LOST);
    EXPECT_EQ(gEvents, std::vector<int32_t>{10});
    EXPECT_EQ(Cars[0].BaseSkill, 4000 * FRONT_WING_SKILL / 4096);
    ASSERT_EQ(gSpawned.size(), 1u);
    EXPECT_EQ(gSpawned[0].Part, 1);

    Cars[1].FrontWingDamage = FRONT_WING_LIMIT - 10;
    AddFrontDamage(1, 16);
    EXPECT_EQ(Cars[1].FrontWingDamage, FRONT_WING_LIMIT + 6);
    EXPECT_EQ(Cars[1].EventFlags, 0) << "the wing stays on";
    AddFrontDamage(1, 400);
    EXPECT_EQ(Cars[1].FrontWingDamage, FRONT_WING_LIMIT + 6) << "further blows add nothing";
    EXPECT_EQ(gEvents.size(), 1u) << "car 1 is not viewed";
}

TEST_F(WingDamage, TheRearWingComesOffAtExactly4000) {
    Cars[0].RearWingDamage = 3960;
    AddRearDamage(0, 40);
    EXPECT_EQ(Cars[0].RearWingDamage, REAR_WING_LIMIT);
    EXPECT_EQ(Cars[0].EventFlags, CAR_REAR_WING_LOST);
    EXPECT_TRUE(gEvents.empty());
    ASSERT_EQ(gSpawned.size(), 1u);
    EXPECT_EQ(gSpawned[0].Part, 0);
}

TEST_F(WingDamage, TheWingIsLostWhetherOrNotADebrisObjectIsMade) {
    // Camera preset 0 or a full pool make no debris, but the car loses the wing just the same,
    // as the other linked machine, whose camera may differ, sees it.
    for (int32_t setting = 0; setting < 2; ++setting) {
        SetUp();
        if (setting == 0) CurrentCameraPreset = 0;
        if (setting == 1) gPoolFull = true;
        SpawnRearWingDebris(2);
        EXPECT_EQ(Cars[2].EventFlags, CAR_REAR_WING_LOST);
        EXPECT_EQ(Cars[2].BaseSkill, 4000 * REAR_WING_SKILL / 4096);
        EXPECT_TRUE(gSpawned.empty());
    }
}

TEST_F(WingDamage, ASecondRequestForTheSameWingDoesNothing) {
    SpawnFrontWingDebris(0);
    const int32_t skill = Cars[0].BaseSkill;
    SpawnFrontWingDebris(0);
    EXPECT_EQ(Cars[0].BaseSkill, skill);
    EXPECT_EQ(gSpawned.size(), 1u);
}

TEST_F(WingDamage, HumanCarsKeepTheirSkill) {
    Cars[0].Controller = 0;
    SpawnFrontWingDebris(0);
    EXPECT_EQ(Cars[0].BaseSkill, 4000);
}

TEST_F(WingDamage, BothWingsLostAndRepairedBringTheSkillBackWithinRounding) {
    SpawnFrontWingDebris(0);
    SpawnRearWingDebris(0);
    EXPECT_EQ(Cars[0].BaseSkill, (4000 * 3500 / 4096) * 3250 / 4096);
    UpdateComputerPitStops(0);
    EXPECT_EQ(CarAIs[0].PitState, PIT_WANTED) << "a lost wing forces a stop";
    const int32_t timer = CarAIs[0].PitTimer;
    EXPECT_GE(timer, 150);
    EXPECT_LE(timer, 450);
    Cars[0].PitStopStart = 1000;
    SteadyClock = 13000;
    CarAIs[0].PitTimer = 1;  // the last step of the stop
    UpdateComputerPitStops(0);
    EXPECT_EQ(PitStopTimes[0], 12000u);
    EXPECT_EQ(Cars[0].EventFlags, 0);
    EXPECT_EQ(Cars[0].FrontWingDamage, 0);
    EXPECT_EQ(Cars[0].RearWingDamage, 0);
    EXPECT_EQ(Cars[0].BaseSkill, 3997);  // 2711 * 4096 / 3250 = 3416, * 4096 / 3500
}

TEST_F(WingDamage, PlannedStopsAreConsumedInOrder) {
    Cars[0].PitLap1 = 3;
    Cars[0].PitLap2 = 7;
    UpdateComputerPitStops(0);
    EXPECT_EQ(CarAIs[0].PitState, PIT_WANTED);
    CarAIs[0].PitTimer = 1;
    UpdateComputerPitStops(0);
    EXPECT_EQ(Cars[0].PitLap1, 0);
    EXPECT_EQ(Cars[0].PitLap2, 7);
    CarAIs[0].PitState = PIT_NONE;
    UpdateComputerPitStops(0);
    EXPECT_EQ(CarAIs[0].PitState, PIT_NONE) << "lap 7 has not come";
}

TEST_F(WingDamage, PitRequestsAreRefusedWhenTheyMustBe) {
    // Drivers 0 and 1 drive for the same team in the roster; find car 0's team-mate.
    int32_t mate = -1;
    for (int32_t k = 1; k < GameVars.NumCars; ++k)
        if (DriverRoster[k].Team == DriverRoster[0].Team) mate = k;
    ASSERT_GE(mate, 0);
    struct Case {
        const char* what;
        void (*set)(int32_t mate);
    };
    const Case cases[] = {
        {"last lap", [](int32_t) { Cars[0].Laps = GameVars.RaceLaps; }},
        {"team-mate in the pits", [](int32_t m) { CarAIs[m].PitState = PIT_STANDING; }},
        {"leader finished", [](int32_t) { GameVars.RaceWon = 1; }},
        {"bonus circuit", [](int32_t) { GameVars.Circuit = BONUS_CIRCUIT; }},
        {"already stopping", [](int32_t) { CarAIs[0].PitState = PIT_LANE_IN; }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.set(mate);
        const uint8_t state = CarAIs[0].PitState;
        EXPECT_EQ(RequestPitStop(0, 600), 0) << c.what;
        EXPECT_EQ(CarAIs[0].PitState, state) << c.what;
        EXPECT_EQ(CarAIs[0].PitTimer, 0) << c.what;
    }
    SetUp();
    Cars[0].PitStopStart = 55;
    EXPECT_EQ(RequestPitStop(0, 601), 1);
    EXPECT_EQ(CarAIs[0].PitTimer, 300);
    EXPECT_EQ(Cars[0].PitStopStart, 0u);
}

TEST_F(WingDamage, DebrisStartsAboveItsFloorFallsNoFurtherAndLives101Updates) {
    Cars[0].Body.Position = {1000, 2000, 500};
    Cars[0].Body.Velocity = {3, -4, 2};
    LevelRotation(0, Cars[0].Body.Rotation);
    Cars[0].Models[0] = 7;
    SpawnFrontWingDebris(0);
    ASSERT_EQ(gSpawned.size(), 1u);
    Debris& d = gSpawned[0];
    EXPECT_EQ(d.Y, 500);
    EXPECT_EQ(d.FloorY, 532);
    EXPECT_EQ(d.VY, (2 - 12) << 4);
    EXPECT_EQ(d.VX, 3 << 4);
    EXPECT_EQ(d.Model, 7);
    int32_t updates = 0;
    while (DebrisTaskHandler(&d, TASK_UPDATE) != 0) {
        ++updates;
        EXPECT_LE(d.Y, d.FloorY);
        ASSERT_LT(updates, 1000);
    }
    EXPECT_EQ(updates + 1, 101) << "the 101st update ends the task";
    EXPECT_EQ(d.Life, -1);
    EXPECT_EQ(DebrisTaskHandler(nullptr, TASK_SIZE), static_cast<int32_t>(sizeof(Debris)));
    EXPECT_EQ(DebrisTaskHandler(&d, TASK_DESTROY), 0);
}

TEST_F(WingDamage, ATurnedPartBouncesOffItsFloor) {
    Debris d{};
    LevelRotation(0, d.Attitude.M);
    d.ExtentX = 32;
    d.ExtentY = 16;
    d.ExtentZ = 16;
    const int16_t spin[3] = {0, 0, 0};
    const int16_t extent[3] = {32, 16, 16};
    // A level part: its lowest corners lie 16 below its centre.
    EXPECT_EQ(BounceDebrisCorners(d, spin, extent, 20), 0);
    EXPECT_EQ(BounceDebrisCorners(d, spin, extent, 10), 6);
}

}  // namespace
