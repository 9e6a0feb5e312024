// Whole sessions of a demo race on a default circuit with a full computer field: each ends by
// itself with a complete classification and points, and the race is the same every time it runs.
#include "game/race_sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/game_vars.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/default_circuit.h"
#include "tests/support/state_hash.h"

namespace {

constexpr int32_t CIRCUIT = 0;

// The hash of every car and the clock after each step of the run.
std::vector<uint64_t>* StepHashes = nullptr;
int32_t StepsRun = 0;

uint64_t RaceStateHash() {
    testing_support::Hash hash;
    hash.Add(static_cast<int32_t>(RaceClock));
    hash.Add(static_cast<int32_t>(Record->RandomSeed));
    for (int32_t i = 0; i < GameVars.NumCars; ++i) {
        const Car& car = Cars[i];
        const CarAI& ai = CarAIs[i];
        hash.Add(car.Body.Position);
        hash.Add(car.Body.Velocity);
        hash.Add(car.Body.Rotation);
        hash.Add(car.Body.Speed);
        hash.Add(car.Laps);
        hash.Add(car.LapLineState);
        hash.Add(car.BaseSkill);
        hash.Add(car.FinishPosition);
        hash.Add(car.EventFlags);
        hash.Add(car.FrontWingDamage);
        hash.Add(car.RearWingDamage);
        hash.Add(ai.X);
        hash.Add(ai.Z);
        hash.Add(ai.Heading);
        hash.Add(ai.Speed);
        hash.Add(ai.Position);
        hash.Add(ai.Mode);
    }
    return hash.Value();
}

// A car to look at and listen to in place of the one the grid chose, -1 none.
int32_t ForcedListener = -1;

RaceRunEnd OneStep() {
    if (ForcedListener >= 0) {
        GameVars.ViewedCar = GameVars.ListenerCar = static_cast<uint16_t>(ForcedListener);
    }
    RaceLogicTick();
    ++StepsRun;
    if (StepHashes != nullptr) StepHashes->push_back(RaceStateHash());
    return RaceRunEnd::Continue;
}

int32_t SoundCalls = 0;
void CountSound(int32_t, int32_t) {
    ++SoundCalls;
}

class RaceSessions : public testing_support::DefaultCircuitTest {
protected:
    void SetUp() override {
        DefaultCircuitTest::SetUp();
        record_ = GameRecord{};
        record_.Track = CIRCUIT;
        record_.Difficulty = 2;
        record_.Laps = 5;
        record_.Fuel[0] = record_.Fuel[1] = 100;
        record_.Driver1 = 0;
        record_.Driver2 = -1;
        record_.Team2 = -1;
        record_.RandomSeed = 4321;
        Record = &record_;
        StepHashes = nullptr;
        ForcedListener = -1;
        StepsRun = 0;
        PauseState = 0;
    }
    void TearDown() override {
        RaceSoundHook = nullptr;
        Record = nullptr;
        DefaultCircuitTest::TearDown();
    }

    // The record's race prepared as the race program prepares it.
    void Prepare(uint8_t arcade, uint8_t session) {
        record_.ArcadeMode = arcade;
        record_.Session = session;
        BuildGameVars(&record_);
        PhysicsResetRace();
        PhysicsInitRace();
        InitDriverRoster();
        InitTeamRoster();
        std::string error;
        ASSERT_TRUE(LoadDefaultCircuit(CIRCUIT, error)) << error;
        GameVars.Difficulty = 2;
        ASSERT_TRUE(FinishTrackLoad());
    }

    GameRecord record_{};
};

TEST_F(RaceSessions, EverySessionEndsByItselfWithAFullClassification) {
    for (uint8_t arcade : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(arcade ? "arcade" : "Grand Prix");
        Prepare(arcade, SESSION_PRACTICE);
        std::memset(DriverPoints, 0, sizeof DriverPoints);
        testing_support::DebugCapture debug;
        EXPECT_EQ(RunSessions(OneStep), RaceRunEnd::Continue);
        EXPECT_EQ(GameVars.Session, SESSION_RACE);
        ASSERT_EQ(GameVars.NumCars, MAX_CARS);
        // Every car holds one row, and every car has a place.
        std::set<int32_t> cars;
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            ASSERT_LT(Classification[i].Car, MAX_CARS) << i;
            cars.insert(Classification[i].Car);
            const uint8_t place = Cars[Classification[i].Car].FinishPosition;
            EXPECT_TRUE(place == i + 1 || place == FINISH_RETIRED) << i;
        }
        EXPECT_EQ(cars.size(), static_cast<size_t>(MAX_CARS));
        // The points of the first six rows, less those of retired cars.
        int32_t points = 0;
        int32_t expected = 0;
        const int32_t table[6] = {10, 6, 4, 3, 2, 1};
        for (int32_t i = 0; i < 6; ++i) {
            if (Cars[Classification[i].Car].FinishPosition != FINISH_RETIRED) expected += table[i];
        }
        for (uint8_t p : DriverPoints) points += p;
        EXPECT_EQ(points, expected);
        EXPECT_GT(expected, 0);
        for (const char* heading :
             {"PRACTICE CLASSIFICATION", "QUALIFYING CLASSIFICATION", "RACE CLASSIFICATION"}) {
            EXPECT_NE(debug.text.find(heading), std::string::npos) << heading;
        }
        // A demo race leaves the record's championship alone.
        EXPECT_EQ(std::count(std::begin(record_.DriverPoints), std::end(record_.DriverPoints), 0),
                  DRIVER_COUNT);
    }
}

TEST_F(RaceSessions, TheSameRaceTwiceGivesTheSameStateEveryStep) {
    std::vector<uint64_t> runs[3];
    for (int32_t run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        record_.RandomSeed = 4321;
        record_.Damage = 1;
        // The third run looks at and listens to another car, with another camera preset (no
        // wing debris is drawn) and the crash sound: nothing of it reaches the race.
        record_.CameraPreset = run == 2 ? 0 : 3;
        Prepare(0, SESSION_RACE);
        if (run == 2) {
            ForcedListener = 7;
            RaceSoundHook = CountSound;
            CrashSoundHook = CountSound;
        }
        StepHashes = &runs[run];
        EXPECT_EQ(RunSessions(OneStep), RaceRunEnd::Continue);
        StepHashes = nullptr;
        ForcedListener = -1;
        CrashSoundHook = nullptr;
    }
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
    EXPECT_GT(SoundCalls, 0);
}

// A demo race is over once its winner is home and every other car still running has crossed the
// finish line since: has begun a lap after the winner's finish, or at the same step after the
// winner was stepped. Passing a split line after the winner is not being home.
TEST(DemoRaceEnd, ACarIsHomeOnlyOnceItHasCrossedTheFinishLineSinceTheWinner) {
    constexpr uint32_t HOME = 300000;  // the race clock when the winner, car 3, crossed the line
    struct Case {
        const char* what;
        int32_t car;
        uint32_t lapStart, lineTime;
        uint8_t finish, retired;
        bool over;
    };
    const Case cases[] = {
        {"on its last lap, past a split since", 0, HOME - 80000, HOME + 5000, 0, 0, false},
        {"across the line since", 0, HOME + 40000, HOME + 40000, 0, 0, true},
        {"across the line just before the winner", 0, HOME, HOME, 0, 0, false},
        {"across the line just after the winner", 5, HOME, HOME, 0, 0, true},
        {"finished", 0, HOME + 2000, HOME + 2000, 2, 0, true},
        {"retired on the way", 0, HOME - 80000, HOME - 80000, 0, 2, true},
    };
    for (const Case& c : cases) {
        std::memset(Cars, 0, sizeof Cars);
        std::memset(CarAIs, 0, sizeof CarAIs);
        GameVars = GameVarsBlock{};
        GameVars.DemoMode = 1;
        GameVars.Session = SESSION_RACE;
        GameVars.NumCars = 6;
        GameVars.RaceLaps = 5;
        GameVars.RaceWon = 1;
        QualifyingOrder[0].Time = 90000;
        GameVars.QualifyCount = 6;
        RaceClock = HOME + 60000;
        for (int32_t i = 0; i < 6; ++i) {
            Cars[i].LapStartTime = Cars[i].LineTime = HOME + 1000;  // all home
            Cars[i].FinishPosition = static_cast<uint8_t>(i + 3);
        }
        Cars[3].FinishPosition = 1;
        Cars[3].LapStartTime = Cars[3].LineTime = HOME;
        Car& car = Cars[c.car];
        car.LapStartTime = c.lapStart;
        car.LineTime = c.lineTime;
        car.FinishPosition = c.finish;
        CarAIs[c.car].Retired = c.retired;
        EXPECT_EQ(SessionOver(), c.over) << c.what;
    }
    GameVars = GameVarsBlock{};
}

}  // namespace
