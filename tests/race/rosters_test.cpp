// The season's driver and team tables and the name texts built from them.
#include "race/rosters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory_pool.h"

namespace {

TEST(Rosters, DriverTableHoldsTheSeasonsTeamsNumbersAndRatings) {
    struct Row {
        uint8_t team, number, rating;
    };
    // A row's place is the driver's number in DriverRoster. Car numbers repeat within a team, so
    // they don't identify a driver: rows 6 and 8 are both team 3 with car 7.
    const Row expected[DRIVER_COUNT] = {
        {0, 1, 100},  {0, 2, 85},   {1, 5, 97},   {1, 6, 92},   {2, 27, 96},  {2, 28, 93},
        {3, 7, 89},   {3, 8, 93},   {3, 7, 93},   {3, 8, 87},   {4, 25, 85},  {4, 26, 84},
        {4, 25, 82},  {5, 14, 90},  {5, 15, 92},  {6, 29, 82},  {6, 30, 94},  {6, 29, 86},
        {7, 3, 75},   {7, 4, 82},   {7, 3, 70},   {8, 9, 85},   {8, 10, 72},  {8, 9, 75},
        {9, 23, 84},  {9, 24, 86},  {9, 23, 81},  {10, 16, 85}, {10, 17, 79}, {10, 16, 70},
        {10, 16, 76}, {11, 21, 80}, {11, 22, 72}, {12, 11, 74}, {12, 12, 82},
    };
    // The mark goes in before the fill, so finding 77 afterwards proves InitDriverRoster left the
    // field alone rather than clearing it.
    for (DriverRosterEntry& d : DriverRoster) d.CarIndex = 77;
    InitDriverRoster();
    for (int32_t i = 0; i < DRIVER_COUNT; ++i) {
        SCOPED_TRACE(i);
        const DriverRosterEntry& d = DriverRoster[i];
        EXPECT_EQ(d.Team, expected[i].team);
        EXPECT_EQ(d.CarNumber, expected[i].number);
        EXPECT_EQ(d.Rating, expected[i].rating);
        EXPECT_EQ(d.CarIndex, 77) << "the placement owns CarIndex";
        // Only these three drivers have a middle name. The others must hold an empty string, not a
        // null pointer, because strlen reads the field for every driver.
        const bool middle = i == 15 || i == 16 || i == 29;
        EXPECT_EQ(std::strlen(d.Middle) != 0, middle);
        EXPECT_GT(std::strlen(d.First), 1u);
        EXPECT_GT(std::strlen(d.Surname), 1u);
    }
}

TEST(Rosters, TeamTableHoldsTheSeasonsCarsRatingsAndEngines) {
    struct Row {
        uint8_t car1, car2;
        uint16_t rating, engine;
    };
    // Rows stand in the order that a driver's Team counts in: row 3 has cars 7 and 8, the numbers
    // that drivers 6 to 9 carry with team 3.
    const Row expected[TEAM_COUNT] = {
        {1, 2, 96, 11400},   {5, 6, 100, 11600},  {27, 28, 92, 12000}, {7, 8, 85, 11000},
        {25, 26, 60, 10200}, {14, 15, 80, 11200}, {29, 30, 70, 11100}, {3, 4, 50, 10400},
        {9, 10, 40, 10000},  {23, 24, 20, 9700},  {16, 17, 6, 9300},   {21, 22, 1, 9150},
        {11, 12, 17, 9600},
    };
    TeamRoster[3].Models[1] = 9;
    InitTeamRoster();
    EXPECT_EQ(TeamRoster[3].Models[1], 9) << "the model loader owns Models";
    for (int32_t i = 0; i < TEAM_COUNT; ++i) {
        SCOPED_TRACE(i);
        const TeamRosterEntry& t = TeamRoster[i];
        EXPECT_EQ(t.Car1, expected[i].car1);
        EXPECT_EQ(t.Car2, expected[i].car2);
        EXPECT_EQ(t.Rating, expected[i].rating);
        EXPECT_EQ(t.EngineValue, expected[i].engine);
        EXPECT_GT(std::strlen(t.Name), 1u);
        EXPECT_GT(std::strlen(t.Engine), 1u);
    }
    // Every driver's race number is one of his team's two cars.
    InitDriverRoster();
    // Team is used as an index without a check, so each value must stay below TEAM_COUNT.
    for (const DriverRosterEntry& d : DriverRoster) {
        const TeamRosterEntry& t = TeamRoster[d.Team];
        EXPECT_TRUE(d.CarNumber == t.Car1 || d.CarNumber == t.Car2) << d.Surname;
    }
}

TEST(Rosters, SettersChangeOneEntryAndIgnoreNumbersOutsideTheTables) {
    InitDriverRoster();
    InitTeamRoster();
    SetDriver(4, "ANNA", "", "TESTER", 9, 99, 71);
    EXPECT_STREQ(GetDriverSurname(4), "TESTER");
    EXPECT_EQ(DriverRoster[4].CarNumber, 99);
    // DRIVER_COUNT is the first number past the end and -1 the last before the start, so both
    // limits of the range check are tried.
    SetDriver(DRIVER_COUNT, "X", "", "Y", 0, 0, 0);
    SetDriver(-1, "X", "", "Y", 0, 0, 0);
    SetTeam(TEAM_COUNT, "X", "Y", 0, 0, 0, 0);
    SetTeam(2, "TESTWORKS", "NONE", 40, 41, 5, 9999);
    EXPECT_STREQ(TeamRoster[2].Name, "TESTWORKS");
    EXPECT_EQ(TeamRoster[2].EngineValue, 9999);
    // The lookup answers an unknown driver with an empty string. A null pointer would fail here,
    // since EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(GetDriverSurname(DRIVER_COUNT), "");
    // The rosters are globals shared with the other tests, so the made-up entries are replaced by
    // the season's before this one ends.
    InitDriverRoster();
    InitTeamRoster();
    EXPECT_STRNE(GetDriverSurname(4), "TESTER");
}

TEST(Rosters, ShortNameLiesAtThePoolTopAndTheNextCallOverwritesIt) {
    std::vector<uint8_t> buffer(64 * 1024);
    // The size is passed as 64 for a buffer of 64 * 1024 bytes, so it counts in units of 1024
    // bytes.
    InitMemoryPool(buffer.data(), 64);
    InitDriverRoster();
    const char* first = GetDriverShortName(0);
    // The text is written into the free room at PoolTop without moving it, which is why a later
    // call lands on the same address.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(first), Pool.PoolTop);
    const std::string expected0 =
        std::string(1, DriverRoster[0].First[0]) + ". " + DriverRoster[0].Surname;
    EXPECT_EQ(std::string(first), expected0);
    const char* second = GetDriverShortName(16);
    EXPECT_EQ(second, first);
    // The old pointer now reads as driver 16's name. A caller that needs two short names at once
    // must copy the first before asking for the second.
    EXPECT_EQ(std::string(first),
              std::string(1, DriverRoster[16].First[0]) + ". " + DriverRoster[16].Surname);
    // Nothing was reserved.
    EXPECT_EQ(AllocMemory(0), reinterpret_cast<const uint8_t*>(first));
    // The vector is freed when the test ends, so the global pool must let go of it first.
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

// A driver number outside the roster, or a driver without a first name, gives a blank initial.
TEST(Rosters, AShortNameWithoutAFirstNameHasABlankInitial) {
    InitDriverRoster();
    EXPECT_STREQ(GetDriverShortName(-1), " . ");
    EXPECT_STREQ(GetDriverShortName(DRIVER_COUNT), " . ");
    // An empty first name starts with the terminating zero. Copied as the initial it would end the
    // text at once and hide the surname, so a blank takes its place.
    SetDriver(4, "", "", "TESTER", 9, 99, 71);
    EXPECT_STREQ(GetDriverShortName(4), " . TESTER");
    InitDriverRoster();
}

// With less room left at the pool's top than the text needs, the name is still whole and the
// trash blocks above the free room keep their bytes.
TEST(Rosters, AShortNameThatDoesNotFitThePoolLeavesTheTrashAlone) {
    std::vector<uint8_t> buffer(64 * 1024);
    InitMemoryPool(buffer.data(), 64);
    InitDriverRoster();
    uint8_t* trash = AllocTrash(64);
    std::fill(trash, trash + 64, uint8_t{0xA5});
    // This takes all but four bytes of the free room. The shortest possible name needs six: the
    // initial, the point, the space, a surname of at least two letters and the terminating zero.
    AllocMemory(static_cast<uint32_t>(Pool.TrashFloor - Pool.PoolTop) - 4);
    ASSERT_EQ(Pool.TrashFloor - Pool.PoolTop, 4);
    const char* name = GetDriverShortName(0);
    EXPECT_EQ(std::string(name),
              std::string(1, DriverRoster[0].First[0]) + ". " + DriverRoster[0].Surname);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(trash[i], 0xA5) << i;
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

}  // namespace
