// Wing damage, the lost wings' debris and the computer cars' pit-stop requests.
#include "race/wing_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine3d/model.h"
#include "platform/execute_buffer.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_step.h"
#include "race/race_tasks.h"
#include "race/rosters.h"
#include "race/scene_camera.h"
#include "tests/support/model_pages.h"
#include "tests/support/page_buffers.h"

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
        FrameStep = 2;
    }
    void TearDown() override {
        FrameStep = 2;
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

// Both wings need a blow harder than 32 to come off: a blow of 32 reaching the limit leaves the
// wing on, one of 33 takes it off.
TEST_F(WingDamage, ABlowOf32LeavesEitherWingOnAnd33TakesItOff) {
    const struct {
        bool front;
        int32_t blow;
        uint8_t lost;
    } cases[] = {
        {false, 32, 0}, {false, 33, CAR_REAR_WING_LOST},
        {true, 32, 0},  {true, 33, CAR_FRONT_WING_LOST},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.front) {
            Cars[0].FrontWingDamage = FRONT_WING_LIMIT - 10;
            AddFrontDamage(0, c.blow);
        } else {
            Cars[0].RearWingDamage = REAR_WING_LIMIT - 10;
            AddRearDamage(0, c.blow);
        }
        EXPECT_EQ(Cars[0].EventFlags, c.lost) << (c.front ? "front " : "rear ") << c.blow;
        EXPECT_EQ(gSpawned.size(), c.lost != 0 ? 1u : 0u) << (c.front ? "front " : "rear ") << c.blow;
    }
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

// A planned stop is asked for once its lap has come; a lap of 0 plans no stop.
TEST_F(WingDamage, AStopIsAskedForOnceEitherPlannedLapHasCome) {
    const struct {
        uint16_t laps;
        uint8_t lap1, lap2;
        bool wanted;
    } cases[] = {
        {3, 0, 0, false},  // nothing planned
        {3, 0, 3, true},   // the second stop's lap has come
        {3, 0, 2, true},   // and gone
        {3, 0, 4, false},  // not yet
        {3, 3, 0, true},   {3, 4, 0, false},
        {3, 5, 2, true},   // the first not yet, the second due
        {3, 5, 6, false},  {1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SetUp();
        Cars[0].Laps = c.laps;
        Cars[0].PitLap1 = c.lap1;
        Cars[0].PitLap2 = c.lap2;
        UpdateComputerPitStops(0);
        EXPECT_EQ(CarAIs[0].PitState, c.wanted ? PIT_WANTED : PIT_NONE)
            << "laps " << c.laps << ", planned " << int{c.lap1} << " and " << int{c.lap2};
    }
}

// A replay plays the stops back as they were recorded: the planning asks for none and ends
// none while it plays.
TEST_F(WingDamage, NoStopIsPlannedOrEndedDuringReplayPlayback) {
    const uint16_t mode = ReplayMode.load();
    ReplayMode.store(REPLAY_PLAYBACK);
    Cars[0].PitLap1 = 3;
    UpdateComputerPitStops(0);
    EXPECT_EQ(CarAIs[0].PitState, PIT_NONE);
    CarAIs[0].PitState = PIT_STANDING;
    CarAIs[0].PitTimer = 1;
    UpdateComputerPitStops(0);
    EXPECT_EQ(Cars[0].PitLap1, 3);
    ReplayMode.store(REPLAY_RECORD);
    UpdateComputerPitStops(0);
    EXPECT_EQ(Cars[0].PitLap1, 0) << "recording, the stop ends";
    ReplayMode.store(mode);
}

// The stop's repair gives every car new wings, but only a computer car had skill to win back.
TEST_F(WingDamage, AHumanCarsRepairLeavesItsSkill) {
    Cars[0].Controller = 0;
    Cars[0].EventFlags = CAR_FRONT_WING_LOST | CAR_REAR_WING_LOST;
    Cars[0].FrontWingDamage = FRONT_WING_LIMIT;
    Cars[0].RearWingDamage = REAR_WING_LIMIT;
    CarAIs[0].PitState = PIT_STANDING;
    CarAIs[0].PitTimer = 1;
    UpdateComputerPitStops(0);
    EXPECT_EQ(Cars[0].EventFlags, 0);
    EXPECT_EQ(Cars[0].FrontWingDamage, 0);
    EXPECT_EQ(Cars[0].RearWingDamage, 0);
    EXPECT_EQ(Cars[0].BaseSkill, 4000);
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
    EXPECT_EQ(RequestPitStop(-1, 600), 0) << "no such car";
    EXPECT_EQ(RequestPitStop(MAX_CARS, 600), 0) << "no such car";
    Cars[0].PitStopStart = 55;
    EXPECT_EQ(RequestPitStop(0, 601), 1);
    EXPECT_EQ(CarAIs[0].PitTimer, 300);
    EXPECT_EQ(Cars[0].PitStopStart, 0u);
}

// The same the other way round: car 0's driver is the team-mate in the pits.
TEST_F(WingDamage, AStopIsRefusedWhileTheFirstDriversCarIsInThePits) {
    int32_t mate = -1;
    for (int32_t k = 1; k < GameVars.NumCars; ++k)
        if (DriverRoster[Cars[k].Driver].Team == DriverRoster[Cars[0].Driver].Team) mate = k;
    ASSERT_GE(mate, 0);
    ASSERT_EQ(Cars[0].Driver, 0);
    CarAIs[0].PitState = PIT_STANDING;
    EXPECT_EQ(RequestPitStop(mate, 600), 0);
    EXPECT_EQ(CarAIs[mate].PitState, PIT_NONE);
    CarAIs[0].PitState = PIT_NONE;
    EXPECT_EQ(RequestPitStop(mate, 600), 1);
}

// A planned stop lasts a whole number of sixtieths from 300 to 900: over the generator's whole
// cycle both ends come up and nothing beyond them. At one sixtieth a step the timer shows it.
TEST_F(WingDamage, APlannedStopLastsFrom300To900Sixtieths) {
    FrameStep = 1;
    int32_t shortest = 100000, longest = 0;
    for (uint32_t seed = 0; seed < 65536; ++seed) {
        record.RandomSeed = static_cast<uint16_t>(seed);
        CarAIs[0] = CarAI{};
        Cars[0].PitLap1 = 3;
        UpdateComputerPitStops(0);
        ASSERT_EQ(CarAIs[0].PitState, PIT_WANTED) << seed;
        shortest = std::min<int32_t>(shortest, CarAIs[0].PitTimer);
        longest = std::max<int32_t>(longest, CarAIs[0].PitTimer);
    }
    EXPECT_EQ(shortest, 300);
    EXPECT_EQ(longest, 900);
}

// A stop asked for in sixtieths of a second lasts that long at the race's step rate.
TEST_F(WingDamage, AStopsTimerCountsStepsOfTheFrameStep) {
    const struct {
        int16_t frameStep, duration, steps;
    } cases[] = {{2, 601, 300}, {1, 601, 601}, {3, 900, 300}, {4, 300, 75}};
    for (const auto& c : cases) {
        SetUp();
        FrameStep = c.frameStep;
        EXPECT_EQ(RequestPitStop(0, c.duration), 1) << c.frameStep;
        EXPECT_EQ(CarAIs[0].PitTimer, c.steps) << c.frameStep;
    }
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
    // The wing's box, and how it spins, bounces and slows.
    EXPECT_EQ(d.ExtentX, 32);
    EXPECT_EQ(d.ExtentY, 16);
    EXPECT_EQ(d.ExtentZ, 16);
    EXPECT_EQ(d.SpinX, 20);
    EXPECT_EQ(d.Bounce, 3400);
    EXPECT_EQ(d.Drag, 4000);
    EXPECT_EQ(d.Gravity, 20);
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

// The corners past the floor, taken in order 0..7, turn the part: each adds (z x 64) / its depth
// half-size to the x spin and (x x 64) / its length half-size to the z spin, and both keep 3/4.
TEST_F(WingDamage, TheCornersPastTheFloorSpinThePart) {
    struct Case {
        int32_t clearance;
        int32_t depth, spinX, spinZ;
    };
    const Case cases[] = {
        {20, 0, 0, 0},        // none
        {10, 6, -37, -19},    // the four lowest
        {-20, 36, -91, -26},  // all eight
    };
    for (const Case& c : cases) {
        Debris d{};
        LevelRotation(0, d.Attitude.M);
        d.ExtentX = 32;
        d.ExtentY = 16;
        d.ExtentZ = 16;
        const int16_t spin[3] = {0, 0, 0};
        const int16_t extent[3] = {32, 16, 16};
        EXPECT_EQ(BounceDebrisCorners(d, spin, extent, c.clearance), c.depth) << c.clearance;
        EXPECT_EQ(d.SpinX, c.spinX) << c.clearance;
        EXPECT_EQ(d.SpinZ, c.spinZ) << c.clearance;
    }
}

// One step of a flying part, high in the air and landing on its floor: it moves by its velocity
// / 16 after gravity, bounces off the floor keeping 3400 / 4096 of its velocity (the fall turned
// upwards), loses 1/16 of its x and z spin and keeps 4000 / 4096 of its velocity, the fall + 10.
TEST_F(WingDamage, AFlyingPartMovesBouncesAndSlows) {
    struct Case {
        const char* what;
        int32_t y;
        int16_t vy, spinX, spinZ;
        int32_t afterY;
        int16_t vx, vz, afterVY, afterSpinX, afterSpinZ;
    };
    const Case cases[] = {
        {"in the air", 0, -200, 20, -16, -12, 156, -313, -166, 18, -15},
        {"landing", 1000, 0, 0, 0, 984, 128, -260, -7, -35, -18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Debris d{};
        LevelRotation(0, d.Attitude.M);
        d.ExtentX = 32;
        d.ExtentY = 16;
        d.ExtentZ = 16;
        d.FloorY = 1000;
        d.Gravity = 20;
        d.Drag = 4000;
        d.Bounce = 3400;
        d.Life = 5;
        d.Y = c.y;
        d.VX = 160;
        d.VZ = -320;
        d.VY = c.vy;
        d.SpinX = c.spinX;
        d.SpinZ = c.spinZ;
        EXPECT_EQ(UpdateDebris(d), 1);
        EXPECT_EQ(d.X, 10);
        EXPECT_EQ(d.Z, -20);
        EXPECT_EQ(d.Y, c.afterY);
        EXPECT_EQ(d.VX, c.vx);
        EXPECT_EQ(d.VZ, c.vz);
        EXPECT_EQ(d.VY, c.afterVY);
        EXPECT_EQ(d.SpinX, c.afterSpinX);
        EXPECT_EQ(d.SpinZ, c.afterSpinZ);
        EXPECT_EQ(d.Life, 4);
    }
}

// The flying wing drawn through the engine: a car model of two boxes, the rear wing (part 0)
// textured on page 1 and the front wing (part 1) on page 2.
class DebrisDrawing : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        pool.assign(512 * 1024, 0);
        InitMemoryPool(pool.data(), 512);
        ResetModelTable();
        testing_support::UsePagedModels();
        ASSERT_NE(testing_support::LoadPagedModel(testing_support::PagedBoxes({1, 2}, 30)),
                  nullptr);
        // Camera space is (x, height, ground z); the eye 300 units above the origin.
        SceneCamera = FixedMatrix{};
        SceneCamera.M[0][0] = SceneCamera.M[1][2] = SceneCamera.M[2][1] = 4096;
        SceneCamera.T = {0, 0, -300};
    }
    void TearDown() override {
        SceneCamera = FixedMatrix{};
        testing_support::ForgetPagedModels();
        ResetModelTable();
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
        DeviceTest::TearDown();
    }
    // The pages that received vertices from one draw of the debris task.
    static std::set<uint32_t> DrawnPages(Debris& d) {
        FlushAllExecuteBuffers();
        EXPECT_EQ(DebrisTaskHandler(&d, TASK_DRAW), 0);
        std::set<uint32_t> pages;
        for (uint32_t page = 0; page <= TexturePageCount; ++page) {
            if (!testing_support::PageVertices(page).empty()) pages.insert(page);
        }
        return pages;
    }
    std::vector<uint8_t> pool;
};

TEST_F(DebrisDrawing, TheWingsPartOfTheCarModelIsDrawnWhereItFlies) {
    struct Case {
        const char* what;
        int32_t model, part;
        int32_t x, z, y;  // the wing's place in the world
        std::set<uint32_t> pages;
    };
    const Case cases[] = {
        {"front wing ahead", 0, 1, 0, 1000, 0, {2}},
        {"rear wing ahead", 0, 0, 80, 1500, -50, {1}},
        {"behind the eye", 0, 1, 0, -1000, 0, {}},
        {"a part the model lacks", 0, 2, 0, 1000, 0, {}},
        {"a model the table lacks", 1, 1, 0, 1000, 0, {}},
        {"no model number", -1, 1, 0, 1000, 0, {}},
    };
    for (const Case& c : cases) {
        Debris d{};
        LevelRotation(300, d.Attitude.M);
        d.Model = c.model;
        d.Part = static_cast<int16_t>(c.part);
        d.X = c.x;
        d.Z = c.z;
        d.Y = c.y;
        EXPECT_EQ(DrawnPages(d), c.pages) << c.what;
    }
    // The camera moved past the wing leaves it behind the eye.
    Debris d{};
    LevelRotation(0, d.Attitude.M);
    d.Part = 1;
    d.Z = 1000;
    SceneCamera.T.y = 1500;
    EXPECT_TRUE(DrawnPages(d).empty());
}

// A model number at or past the table's count draws nothing, even where the table still holds
// a part from before it was emptied.
TEST_F(DebrisDrawing, AModelPastTheTablesCountIsNotDrawn) {
    ASSERT_NE(testing_support::LoadPagedModel(testing_support::PagedBoxes({1, 2}, 30)), nullptr);
    Debris d{};
    LevelRotation(0, d.Attitude.M);
    d.Model = 1;
    d.Part = 1;
    d.Z = 1000;
    EXPECT_EQ(DrawnPages(d), std::set<uint32_t>{2}) << "the second model, while it is loaded";
    ModelTable.Count = 1;  // emptied down to the first model
    EXPECT_TRUE(DrawnPages(d).empty());
}

}  // namespace

TEST(SmokeBurst, FourGreyPuffsAtTheBaseWithTheVelocitySpreadAndEvenSizes) {
    GameRecord record{};
    record.RandomSeed = 4321;
    Record = &record;
    SmokeBurst burst{};
    InitSmokeBurst(burst, {2, -3, 1}, {500, 600, 700});
    for (const SmokePuff& puff : burst.Puffs) {
        EXPECT_EQ(puff.X, 500);
        EXPECT_EQ(puff.Z, 600);
        EXPECT_EQ(puff.Y, 700);
        EXPECT_GE(puff.VX, 32 - 32);
        EXPECT_LE(puff.VX, 32 + 31);
        EXPECT_GE(puff.VZ, -48 - 32);
        EXPECT_LE(puff.VZ, -48 + 31);
        EXPECT_GE(puff.VY, 16 - 32);
        EXPECT_LE(puff.VY, 16 + 31);
        EXPECT_GE(puff.Angle, 0);
        EXPECT_LT(puff.Angle, 4096);
        EXPECT_GE(puff.Size, 4);
        EXPECT_LE(puff.Size, 18);
        EXPECT_EQ(puff.Size % 2, 0);
        EXPECT_EQ(puff.Colour, SMOKE_GREY);
    }
    // The burst comes from the shared generator alone: the same seed gives the same burst.
    SmokeBurst again{};
    record.RandomSeed = 4321;
    InitSmokeBurst(again, {2, -3, 1}, {500, 600, 700});
    for (int32_t i = 0; i < SMOKE_PUFFS; ++i) {
        EXPECT_EQ(again.Puffs[i].VX, burst.Puffs[i].VX);
        EXPECT_EQ(again.Puffs[i].Size, burst.Puffs[i].Size);
        EXPECT_EQ(again.Puffs[i].Angle, burst.Puffs[i].Angle);
    }
    Record = nullptr;
}
