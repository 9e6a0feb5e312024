// Car placement: drivers to cars, the header reset, players and computer cars, skill and engine
// from the ratings, the pit boxes, the session fields, and every default circuit's grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "tests/support/car.h"
#include "tests/support/default_circuit.h"

namespace {

// A qualifying list of `count` drivers in roster order, the fastest first.
void FillQualifying(int32_t count) {
    for (int32_t j = 0; j < count; ++j) QualifyingOrder[j] = {80000u + 100u * j, uint16_t(j)};
    GameVars.QualifyCount = static_cast<uint16_t>(count);
}

// Two drivers of the given teams (for the pit-box rule), or -1.
int16_t DriverOfTeam(int32_t team) {
    if (team < 0) return -1;
    for (int32_t d = 0; d < DRIVER_COUNT; ++d)
        if (DriverRoster[d].Team == team) return static_cast<int16_t>(d);
    return -1;
}

struct PlacementFixture : testing::Test {
    testing_support::InstalledTrack track{testing_support::FlatRoad(false)};
    GameRecord record{};
    GameRecord* savedRecord = Record;
    void SetUp() override {
        testing_support::PlaceTestCar(0, 1, 1, 0);  // rosters, physics and GameVars afresh
        record.RandomSeed = 4321;
        Record = &record;
        for (int i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            CarAIs[i] = CarAI{};
        }
        GameVars.Difficulty = 2;
        GameVars.Players = 1;
        GameVars.PlayerDriver[0] = 3;
        GameVars.PlayerDriver[1] = -1;
        GameVars.Fuel[0] = GameVars.Fuel[1] = 100;
        for (int32_t s = 0; s < GRID_SLOT_COUNT; ++s) GridSlots[s] = {-800 + 512 * (s % 4), 0, 300 * (s / 4)};
    }
    void TearDown() override { Record = savedRecord; }
};

TEST_F(PlacementFixture, NoDriverPlacesNothing) {
    Cars[1].Fuel = 1234;
    PlaceCar(1, 3, -1, 0);
    EXPECT_EQ(Cars[1].Fuel, 1234);
    EXPECT_EQ(Cars[1].Body.Handling, nullptr);
}

TEST_F(PlacementFixture, ACarStartsFromTheRaceHeaderReset) {
    Car& car = Cars[4];
    car.Laps = 7;
    car.FinishPosition = 3;
    car.FrontWingDamage = 900;
    car.AccelHold = 50;
    car.Body.Speed = 300;
    GameVars.Weather = 1;
    GameVars.Session = SESSION_RACE;
    PlaceCar(4, 4, 10, 81234);
    EXPECT_EQ(car.Driver, 10);
    EXPECT_EQ(DriverRoster[10].CarIndex, 4);
    EXPECT_EQ(car.CarNumber, DriverRoster[10].CarNumber);
    EXPECT_EQ(car.Laps, 0);
    EXPECT_EQ(car.FinishPosition, 0);
    EXPECT_EQ(car.FrontWingDamage, 0);
    EXPECT_EQ(car.AccelHold, 0);
    EXPECT_EQ(car.Body.Speed, 0);
    EXPECT_EQ(car.AheadCar, 255);
    EXPECT_EQ(car.Fuel, 50 << 16);
    EXPECT_EQ(car.TyreCondition, 819200);
    EXPECT_EQ(car.TyreType, 2);  // wets in the wet
    EXPECT_EQ(car.QualifyingTime, 81234u);
    EXPECT_EQ(car.Body.Handling, &car.Handling);
    EXPECT_EQ(car.BodyRef, &car.Body);
    EXPECT_EQ(car.Controller, -1);
    EXPECT_EQ(car.PlayerSlot, -1);
    EXPECT_EQ(CarAIs[4].Computer, 1);
    EXPECT_EQ(CarAIs[4].Position, 5);
    EXPECT_EQ(RaceOrder[5], &CarAIs[4]);
    EXPECT_EQ(CarAIs[4].StepValue, 355);
    // The lanes and the gap the computer driver keeps to the cars around it.
    EXPECT_EQ(CarAIs[4].LaneWidth, 256);
    EXPECT_EQ(CarAIs[4].SideWidth, 384);
    EXPECT_EQ(CarAIs[4].FollowGap, 640);
    EXPECT_EQ(CarAIs[4].CurveSpeeds, car.Handling.PeakSpeed);
    EXPECT_EQ(car.BaseSkill, CarAIs[4].Skill);
    const uint16_t* models = TeamRoster[DriverRoster[10].Team].Models;
    EXPECT_EQ(car.Models[0], models[0]);
    EXPECT_EQ(car.Models[2], models[1]);
    EXPECT_EQ(car.MinimalModel, models[2]);
}

TEST_F(PlacementFixture, PlayersGetTheirControllersFuelAndQualifyingLaps) {
    GameVars.Session = SESSION_QUALIFY;
    GameVars.Players = 2;
    GameVars.PlayerDriver[1] = 8;
    GameVars.Fuel[0] = 60;
    GameVars.Fuel[1] = 100;
    GridSlots[31].Heading = 3000;
    PlaceCar(0, PLAYER1_START_SLOT, 3, NO_LAP_TIME);
    PlaceCar(1, PLAYER2_START_SLOT, 8, NO_LAP_TIME);
    // The body faces the slot's heading, its driver record 2048 less it.
    EXPECT_EQ(Cars[0].Body.Heading, 3000);
    EXPECT_EQ(CarAIs[0].Heading, 3144);
    EXPECT_EQ(CarAIs[1].Heading, 2048);
    EXPECT_EQ(Cars[0].Controller, 0);
    EXPECT_EQ(Cars[1].Controller, 1);
    EXPECT_EQ(Cars[1].PlayerSlot, 1);
    EXPECT_EQ(Cars[0].Fuel, 60 << 15);
    EXPECT_EQ(Cars[1].Fuel, 50 << 16);
    EXPECT_EQ(CarAIs[0].Computer, 0);
    EXPECT_EQ(CarAIs[1].Laps, 12u);
    EXPECT_EQ(PlayerCars[0], &Cars[0]);
    EXPECT_EQ(PlayerCars[1], &Cars[1]);
    EXPECT_EQ(Cars[0].Body.Position.x, GridSlots[31].X);
    EXPECT_EQ(Cars[1].Body.Position.y, GridSlots[30].Z);
    // With one player the second driver is the ladder's rival: a computer car.
    GameVars.Players = 1;
    PlaceCar(1, PLAYER2_START_SLOT, 8, NO_LAP_TIME);
    EXPECT_EQ(Cars[1].Controller, -1);
    EXPECT_EQ(Cars[1].PlayerSlot, 1);
    EXPECT_EQ(CarAIs[1].Computer, 1);
    // In a demo race every car is a computer car.
    GameVars.DemoMode = 1;
    PlaceCar(0, 0, 3, NO_LAP_TIME);
    EXPECT_EQ(Cars[0].Controller, -1);
}

TEST_F(PlacementFixture, SkillFallsDownTheGridAndInQualifying) {
    TeamRoster[DriverRoster[10].Team].Rating = 100;
    struct Case {
        uint16_t difficulty, weather;
        int32_t slot, skill;
    } cases[] = {
        {2, 0, 0, 4096},
        {2, 0, 25, 3846},
        {0, 0, 25, (4096 - 25 * 20) * 95 / 100},  // p 90, q 95
        {2, 1, 0, 4096 * 90 / 100},               // p 80 in the wet, q 90
    };
    GameVars.Session = SESSION_RACE;
    for (const Case& c : cases) {
        GameVars.Difficulty = c.difficulty;
        GameVars.Weather = c.weather;
        PlaceCar(5, c.slot, 10, NO_LAP_TIME);
        EXPECT_EQ(CarAIs[5].Skill, c.skill) << c.difficulty << " " << c.weather << " " << c.slot;
    }
    // Qualifying takes 5 to 15 off q, drawn from the shared generator.
    GameVars.Difficulty = 2;
    GameVars.Weather = 0;
    GameVars.Session = SESSION_QUALIFY;
    for (uint16_t seed : {uint16_t{7}, uint16_t{500}, uint16_t{60000}}) {
        record.RandomSeed = seed;
        PlaceCar(5, 0, 10, NO_LAP_TIME);
        GameRecord copy{};
        copy.RandomSeed = seed;
        Record = &copy;
        const int32_t reduction = 5 + GameRandom() % 11;
        Record = &record;
        EXPECT_EQ(CarAIs[5].Skill, 4096 * (100 - reduction) / 100) << seed;
    }
}

TEST_F(PlacementFixture, TheEngineFollowsTheRatings) {
    GameVars.Session = SESSION_RACE;
    const int32_t team = DriverRoster[10].Team;
    TeamRoster[team].Rating = 100;
    DriverRoster[10].Rating = 100;
    // Fresh tables for comparison.
    Cars[6].Driver = 10;
    InitCarHandling(6);
    const CarHandling fresh = Cars[6].Handling;
    PlaceCar(6, 0, 10, NO_LAP_TIME);  // hard and dry: everything at 100 %
    const CarHandling& h = Cars[6].Handling;
    for (int32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(h.PeakSpeed[i], fresh.PeakSpeed[i]) << i;
        EXPECT_EQ(h.PeakTorque[i], fresh.PeakTorque[i]) << i;
    }
    EXPECT_EQ(h.PeakSpeed[0], 0);
    EXPECT_EQ(h.PeakTorque[0], fresh.TorqueAtRest[1]);
    EXPECT_EQ(h.PeakTorque[7], 0);
    // Top gear's peak is its top speed: the top speed moves up by 1, so the curve never divides
    // by their difference of 0.
    EXPECT_EQ(h.PeakSpeed[6], fresh.GearTopSpeed[6]);
    EXPECT_EQ(h.GearTopSpeed[6], fresh.GearTopSpeed[6] + 1);

    TeamRoster[team].Rating = 50;
    DriverRoster[10].Rating = 80;
    GameVars.Difficulty = 0;  // p 90: dr 72, tr 45, q 95
    PlaceCar(6, 0, 10, NO_LAP_TIME);
    const int32_t speed = fresh.PeakSpeed[3] * (2 * 45 + 800) / 1000 * 95 / 100;
    const int32_t torque = fresh.PeakTorque[3] * (72 * 45 + 90000) / 100000 * 95 / 100;
    EXPECT_EQ(h.PeakSpeed[3], speed);
    EXPECT_EQ(h.PeakTorque[3], torque);
}

// In qualifying the computer cars leave the pit exit along the racing line, five sections apart;
// in the other sessions they stand on their grid slots.
TEST_F(PlacementFixture, QualifyingCarsStartFiveSectionsApartFromThePitExit) {
    LineSection sections[10]{};
    for (int32_t k = 0; k < 10; ++k) {
        sections[k].Lanes[0].X = -600 + 100 * k;
        sections[k].Lanes[0].Z = 400 * k;
        sections[k].Lanes[0].Heading = 2048;  // pointing along +z, the pose's heading 0
    }
    LineSection* const savedSections = LineSections;
    const int32_t savedCount = SectionCount;
    const uint32_t savedExit = PitExitSection;
    LineSections = sections;
    SectionCount = 10;
    PitExitSection = 7;
    struct Case {
        int16_t session;
        int32_t slot;
        int32_t x, z;
    } cases[] = {
        {SESSION_QUALIFY, 0, 100, 2800},  // section 7
        {SESSION_QUALIFY, 1, -400, 800},  // section 12 mod 10
        {SESSION_QUALIFY, 2, 100, 2800},  // section 17 mod 10
        {SESSION_RACE, 1, -288, 0},       // grid slot 1
        {SESSION_PRACTICE, 5, -288, 300},  // grid slot 5
    };
    for (const Case& c : cases) {
        GameVars.Session = c.session;
        PlaceCar(5, c.slot, 10, NO_LAP_TIME);
        EXPECT_EQ(Cars[5].Body.Position.x, c.x) << c.session << " slot " << c.slot;
        EXPECT_EQ(Cars[5].Body.Position.y, c.z) << c.session << " slot " << c.slot;
    }
    LineSections = savedSections;
    SectionCount = savedCount;
    PitExitSection = savedExit;
}

TEST_F(PlacementFixture, PitBoxesByThePlayersTeams) {
    struct Case {
        int32_t team0, team1, team, box;
    } cases[] = {
        {0, -1, 0, 12},  // one player in team 0: the boxes in reverse
        {0, -1, 12, 0},
        {4, -1, 7, 7},
        {4, 6, 7, 7},   // two players, neither in team 0
        {0, 0, 3, 9},   // both in team 0
        {0, 5, 3, 4},   // one in team 0: moved on by one
        {0, 12, 3, 5},  // ... by two when the other is in team 12
        {12, 0, 12, 1},
    };
    for (const Case& c : cases) {
        GameVars.PlayerDriver[0] = DriverOfTeam(c.team0);
        GameVars.PlayerDriver[1] = DriverOfTeam(c.team1);
        ASSERT_NE(GameVars.PlayerDriver[0], -1);
        EXPECT_EQ(PitBoxForTeam(c.team), c.box) << c.team0 << " " << c.team1 << " " << c.team;
    }
}

TEST_F(PlacementFixture, SessionFields) {
    FillQualifying(26);
    GameVars.PlayerDriver[0] = 3;
    struct Case {
        const char* what;
        int16_t session;
        uint16_t duel, players;
        int32_t cars;
    } cases[] = {
        {"practice", SESSION_PRACTICE, 0, 1, 1},
        {"practice of two", SESSION_PRACTICE, 0, 2, 2},
        {"qualifying", SESSION_QUALIFY, 0, 1, 26},
        {"qualifying of two", SESSION_QUALIFY, 0, 2, 26},
        {"duel qualifying", SESSION_QUALIFY, 1, 2, 2},
        {"race", SESSION_RACE, 0, 1, 26},
    };
    for (const Case& c : cases) {
        GameVars.Session = c.session;
        GameVars.Duel = c.duel;
        GameVars.Players = c.players;
        GameVars.PlayerDriver[1] = c.players == 2 ? 9 : -1;
        PlaceCarsOnGrid();
        EXPECT_EQ(GameVars.NumCars, c.cars) << c.what;
        EXPECT_EQ(RunningOrderCount, c.cars) << c.what;
        EXPECT_EQ(Cars[0].Driver, c.session == SESSION_RACE ? 0 : 3) << c.what;
        if (c.session != SESSION_RACE) {
            EXPECT_EQ(Cars[0].Controller, 0) << c.what;
            if (c.players == 2) {
                EXPECT_EQ(Cars[1].Driver, 9) << c.what;
            }
        }
    }
    // In the race the players start where they qualified.
    EXPECT_EQ(Cars[3].Controller, 0);
    EXPECT_EQ(GameVars.ViewedCar, 3);
    EXPECT_EQ(Classification[25].Car, 25);
    // A duel race is the list's rows.
    FillQualifying(2);
    QualifyingOrder[0].Driver = 9;
    QualifyingOrder[1].Driver = 3;
    GameVars.Duel = 1;
    PlaceCarsOnGrid();
    EXPECT_EQ(GameVars.NumCars, 2);
    EXPECT_EQ(Cars[1].Driver, 3);
    EXPECT_EQ(Cars[1].Controller, 0);
}

// Every session places its field on every default circuit: on the surface and apart.
class DefaultGridTest : public testing_support::DefaultCircuitTest,
                        public testing::WithParamInterface<int32_t> {};

TEST_P(DefaultGridTest, EverySessionPlacesItsFieldOnTheTrackApart) {
    std::string error;
    ASSERT_TRUE(LoadDefaultCircuit(GetParam(), error)) << error;
    GameRecord record{};
    record.RandomSeed = 99;
    GameRecord* saved = Record;
    Record = &record;
    InitDriverRoster();
    InitTeamRoster();
    GameVars.Players = 2;
    GameVars.PlayerDriver[0] = 4;
    GameVars.PlayerDriver[1] = 11;
    GameVars.Fuel[0] = GameVars.Fuel[1] = 100;
    FillQualifying(26);
    for (int16_t session : {SESSION_PRACTICE, SESSION_QUALIFY, SESSION_RACE}) {
        GameVars.Session = session;
        for (int i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            CarAIs[i] = CarAI{};
        }
        PlaceCarsOnGrid();
        const int32_t n = GameVars.NumCars;
        EXPECT_EQ(n, session == SESSION_PRACTICE ? 2 : 26);
        for (int32_t i = 0; i < n; ++i) {
            const CarBody& body = Cars[i].Body;
            SurfaceLocator where = body.BodyLocator;
            EXPECT_EQ(LocateOnSurface(where, body.Position), 0)
                << session << " car " << i << " at " << body.Position.x << ", " << body.Position.y
                << " controller " << Cars[i].Controller;
            for (int32_t k = 0; k < i; ++k) {
                const LongVector& a = body.Position;
                const LongVector& b = Cars[k].Body.Position;
                const int64_t dx = a.x - b.x, dz = a.y - b.y;
                // Two car lengths of 400 apart, centre to centre, at the least a car's width.
                EXPECT_GT(dx * dx + dz * dz, 226 * 226) << session << " cars " << i << " " << k;
            }
        }
    }
    Record = saved;
}

INSTANTIATE_TEST_SUITE_P(EveryCircuit, DefaultGridTest, testing::Range(0, CIRCUIT_COUNT));

}  // namespace
