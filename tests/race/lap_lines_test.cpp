// Lap, split, pit and tunnel lines: the crossing rules, lap times and best laps, the session end,
// the pit entry and the team-mates' pit clash.
#include "race/lap_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "tests/support/line_fixture.h"
#include "tools/circuit_files_writer.h"

namespace {

// A straight road driven towards -z (heading 0): the start and finish lines at z 0, split 1 at
// -10,000, split 2 at -20,000, the pit entry at -30,000 and the pit exit at -40,000. Each region
// reaches 1,000 either side of its line; a car on the line's +z half is on side 1.
constexpr int32_t SPLIT1_Z = -10000;
constexpr int32_t SPLIT2_Z = -20000;
constexpr int32_t PIT_ENTRY_Z = -30000;
constexpr int32_t PIT_EXIT_Z = -40000;
constexpr int32_t TUNNEL_Z = -50000;

void LineAcross(SplitRegion& region, int32_t z) {
    SetupRegionQuad(region, -500, z, 500, z);
}

class LapLines : public ::testing::Test {
protected:
    void SetUp() override {
        InitDriverRoster();
        InitTeamRoster();
        std::memset(Cars, 0, sizeof Cars);
        std::memset(CarAIs, 0, sizeof CarAIs);
        std::memset(PlayerRaceRecords, 0, sizeof PlayerRaceRecords);
        GameVars = GameVarsBlock{};
        GameVars.Record = &record_;
        GameVars.PlayerDriver[0] = GameVars.PlayerDriver[1] = -1;
        GameVars.Players = 1;
        GameVars.NumCars = 4;
        GameVars.ListenerCar = 0;
        GameVars.Session = SESSION_RACE;
        GameVars.RaceLaps = 3;
        GameVars.Circuit = 0;
        record_.RandomSeed = 99;
        Record = &record_;
        LineAcross(StartLine, 0);
        LineAcross(FinishLine, 0);
        LineAcross(Split1Line, SPLIT1_Z);
        LineAcross(Split2Line, SPLIT2_Z);
        LineAcross(PitEntryLine, PIT_ENTRY_Z);
        LineAcross(PitExitLine, PIT_EXIT_Z);
        TunnelCount = 1;
        LineAcross(TunnelLinesA[0], TUNNEL_Z);
        ClearRegion(TunnelLinesB[0]);
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            Cars[i].Controller = -1;
            Cars[i].PlayerSlot = -1;
            Cars[i].Driver = static_cast<int16_t>(i);
            Cars[i].BaseSkill = 4000;
            Cars[i].QualifyingTime = NO_LAP_TIME;
            Cars[i].Fuel = 50 << 16;
            CarAIs[i].Position = static_cast<uint8_t>(i + 1);
            CarAIs[i].Mode = AI_RACING;
        }
        ClearFinishOrder();
        BestLap = PrevBestLap = NO_LAP_TIME;
        BestLapDriver = PrevBestDriver = -1;
        BestSplit1 = BestSplit2 = -1;
        FadeSpeed = 0;
        FadeDelay = 0;
        RaceClock = 10000;
    }
    void TearDown() override { Record = nullptr; }

    void MakePlayer(int32_t car, int16_t slot) {
        Cars[car].Controller = slot;
        Cars[car].PlayerSlot = slot;
        CarAIs[car].Mode = AI_FREE;
    }

    // Afresh, player 1's car in car 0 on a lap of its own under these rules, its lap line armed.
    void PlayerOnItsLap(uint16_t arcade, int16_t session, uint16_t laps) {
        SetUp();
        MakePlayer(0, 0);
        GameVars.ArcadeMode = arcade;
        GameVars.Session = session;
        GameVars.QualifyCount = 0;
        Cars[0].LapLineState = 3;
        Cars[0].Laps = laps;
    }

    // One step of car n at z (x 0), the race clock at `clock`.
    void At(int32_t n, int32_t z, uint32_t clock) {
        RaceClock = clock;
        Cars[n].Body.Position.x = 0;
        Cars[n].Body.Position.y = z;
        UpdateLapLines(n);
    }

    // Across a line at z: from its side 1 to its side -1.
    void Cross(int32_t n, int32_t z, uint32_t clock) {
        At(n, z + 500, clock - 33);
        At(n, z - 500, clock);
    }

    // A whole lap of car n, timed from `start` with the splits at +30 s and +60 s and the lap
    // line at +90 s + extra.
    void Lap(int32_t n, uint32_t start, uint32_t extra = 0) {
        Cross(n, SPLIT1_Z, start + 30000);
        Cross(n, SPLIT2_Z, start + 60000);
        Cross(n, 0, start + 90000 + extra);
    }

    GameRecord record_{};
};

TEST_F(LapLines, OnlyAPassFromSideOneToSideMinusOneCounts) {
    struct Case {
        const char* name;
        std::vector<int32_t> path;  // z of successive steps
        uint16_t laps;
    } cases[] = {
        {"across", {800, 300, -300}, 1},
        // Left on the 1 half and entered again from the -1 side.
        {"re-entry from the far side", {600, 2500, -600, -200}, 0},
        {"backing over the line", {-600, -200, 300, 700}, 0},
        {"outside the region", {5000, -5000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cars[1] = Car{};
        Cars[1].Controller = -1;
        for (int32_t z : c.path) At(1, z, 20000);
        EXPECT_EQ(Cars[1].Laps, c.laps);
        EXPECT_EQ(Cars[1].LapLineState, c.laps != 0 ? 1 : 0);
    }
}

TEST_F(LapLines, ALapIsTimedAtItsSplitsAndTheFirstLapSetsTheBestTimes) {
    Cross(2, 0, 10000);
    EXPECT_EQ(Cars[2].Laps, 1);
    EXPECT_EQ(Cars[2].LapStartTime, 10000u);
    EXPECT_EQ(Cars[2].Distance, 0);
    CarAIs[2].StartRun = 1;
    Cross(2, SPLIT1_Z, 40000);
    EXPECT_EQ(Cars[2].Split1Time, 30000u);
    EXPECT_EQ(CarAIs[2].StartRun, 0);
    EXPECT_EQ(Cars[2].LapLineState, 2);
    Cross(2, SPLIT2_Z, 70000);
    EXPECT_EQ(Cars[2].Split2Time, 60000u);
    EXPECT_EQ(Cars[2].SplitDelta, -1 - 60000);  // no best split yet
    Cross(2, 0, 100500);
    EXPECT_EQ(Cars[2].LastLapTime, 90500u);
    EXPECT_EQ(Cars[2].Laps, 2);
    EXPECT_EQ(Cars[2].LapLineState, 1);
    EXPECT_EQ(Cars[2].SplitDelta, 0);
    // The session's first lap: the best and the previous best are the same lap.
    EXPECT_EQ(BestLap, 90500u);
    EXPECT_EQ(PrevBestLap, 90500u);
    EXPECT_EQ(BestLapDriver, 2);
    EXPECT_EQ(PrevBestDriver, 2);
    EXPECT_EQ(BestSplit1, 30000);
    EXPECT_EQ(BestSplit2, 60000);
    EXPECT_EQ(Cars[2].QualifyingTime, 90500u);
    // The classification row of its position holds the car, its laps before the lap and the time.
    EXPECT_EQ(Classification[2].Car, 2);
    EXPECT_EQ(Classification[2].Laps, 1);
    EXPECT_EQ(Classification[2].Time, 100500u);
    // A slower lap by another car keeps the best and notes the previous one.
    Cross(3, 0, 10000);
    Lap(3, 10000, 2000);
    EXPECT_EQ(BestLap, 90500u);
    EXPECT_EQ(BestLapDriver, 2);
    EXPECT_EQ(Cars[3].SplitDelta, -1500);
}

// A square circuit 40,000 a side driven clockwise from the start line at (20,000, 0), the track
// 2,000 wide about the square's edges: split 1 halfway up the right side, split 2 halfway along the
// top, the infield inside. Its SPLITS.DAT is written by the data builder and read by the loader.
constexpr int32_t SIDE = 40000, HALF = SIDE / 2, EDGE = 1000;
// A car at a steady 250 a step (about 190 km/h at 36 ms a step) drives the lap in 640 steps.
constexpr int32_t PACE = 250, STEP_MS = 36;
constexpr uint32_t FULL_LAP_MS = 4 * SIDE / PACE * STEP_MS;

struct Point {
    int32_t x, z;
};

void LoadSquareCircuit() {
    const tools::GroundLine start{HALF, -EDGE, HALF, EDGE};                // driven towards +x
    const tools::GroundLine split1{SIDE + EDGE, HALF, SIDE - EDGE, HALF};  // towards +z
    const tools::GroundLine split2{HALF, SIDE + EDGE, HALF, SIDE - EDGE};  // towards -x
    const std::vector<uint8_t> file =
        tools::BuildSplitsFile(start, split1, split2, tools::GroundLine{});
    ReadSplits(file.data(), static_cast<uint32_t>(file.size()));
}

TEST_F(LapLines, OnACircuitOnlyALapThroughBothSplitsInOrderCounts) {
    const Point grid{HALF - 5000, 0}, corner1{SIDE, 0}, corner2{SIDE, SIDE}, corner3{0, SIDE},
        corner4{0, 0}, pastLine{HALF + 5000, 0};
    const std::vector<Point> lap = {grid, corner1, corner2, corner3, corner4, pastLine};
    struct Case {
        const char* name;
        std::vector<Point> path;  // driven at PACE from its first point
        uint16_t lapsDone;        // laps completed at the lap line
        uint16_t state;           // the line the car waits for at the end
    } cases[] = {
        {"a normal lap", lap, 1, 1},
        {"off at the first corner, across the run-off and back on",
         {grid,
          {SIDE + 6000, 0},
          {SIDE + 6000, 6000},
          {SIDE, 10000},
          corner2,
          corner3,
          corner4,
          pastLine},
         1,
         1},
        {"round split 1 off the track, beside its line",
         {grid,
          corner1,
          {SIDE, HALF - 4000},
          {SIDE + 4000, HALF - 2000},
          {SIDE + 4000, HALF + 2000},
          {SIDE, HALF + 4000},
          corner2,
          corner3,
          corner4,
          pastLine},
         0,
         1},
        {"backwards over the lap line and forwards again after the start",
         {grid, pastLine, {HALF - 3000, 0}, pastLine, corner1, corner2, corner3, corner4, pastLine},
         1,
         1},
        {"backwards over the lap line and forwards again after the lap",
         {grid,
          corner1,
          corner2,
          corner3,
          corner4,
          pastLine,
          {HALF - 3000, 0},
          pastLine,
          {HALF - 3000, 0},
          pastLine},
         1,
         1},
        {"the wrong way round", {pastLine, corner4, corner3, corner2, corner1, grid}, 0, 0},
        {"turned round after split 1 and back over the lap line the wrong way, then forwards",
         {grid, corner1, {SIDE, HALF + 3000}, corner1, {HALF - 3000, 0}, pastLine},
         0,
         2},
        {"across the infield past split 1 to split 2",
         {grid, pastLine, {HALF + 5000, SIDE}, corner3, corner4, pastLine},
         0,
         1},
        {"across the infield from split 1 to the lap line",
         {grid, corner1, {SIDE, HALF + 3000}, {HALF - 5000, 0}, pastLine},
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        GameVars.Session = SESSION_PRACTICE;
        LoadSquareCircuit();
        MakePlayer(0, 0);
        uint32_t clock = 10000;
        uint32_t lapStarted = 0, lapEnded = 0;
        uint16_t laps = 0;
        for (size_t leg = 0; leg + 1 < c.path.size(); ++leg) {
            const Point a = c.path[leg], b = c.path[leg + 1];
            const double length = std::hypot(double(b.x) - a.x, double(b.z) - a.z);
            const int32_t steps = static_cast<int32_t>(length / PACE);
            for (int32_t k = 0; k < steps; ++k) {
                const int32_t x = a.x + static_cast<int32_t>((double(b.x) - a.x) * k / steps);
                const int32_t z = a.z + static_cast<int32_t>((double(b.z) - a.z) * k / steps);
                RaceClock = clock;
                Cars[0].Body.Position.x = x;
                Cars[0].Body.Position.y = z;
                UpdateLapLines(0);
                if (Cars[0].Laps != laps) {
                    laps = Cars[0].Laps;
                    if (laps == 1) lapStarted = clock;
                    if (laps == 2) lapEnded = clock;
                }
                clock += STEP_MS;
            }
        }
        const Car& car = Cars[0];
        EXPECT_EQ(car.Laps, c.lapsDone + (c.state == 0 ? 0 : 1));
        EXPECT_EQ(car.LapLineState, c.state);
        if (c.lapsDone == 0) {
            EXPECT_EQ(BestLap, NO_LAP_TIME);
            EXPECT_EQ(car.QualifyingTime, NO_LAP_TIME);
            continue;
        }
        // The lap runs from the first time over the line to the end of the lap, and no lap is
        // shorter than the whole way round.
        EXPECT_EQ(car.LastLapTime, lapEnded - lapStarted);
        EXPECT_GE(car.LastLapTime, FULL_LAP_MS - 2 * STEP_MS);
        EXPECT_EQ(BestLap, car.LastLapTime);
        EXPECT_EQ(car.QualifyingTime, car.LastLapTime);
        EXPECT_LT(BestSplit1, BestSplit2);
        EXPECT_LT(static_cast<uint32_t>(BestSplit2), BestLap);
    }
}

TEST_F(LapLines, ImprovedQualifyingLapsResortTheGrid) {
    GameVars.Session = SESSION_QUALIFY;
    GameVars.QualifyCount = 2;
    QualifyingOrder[0] = {95000, 0};
    QualifyingOrder[1] = {NO_LAP_TIME, 1};
    Cross(1, 0, 10000);
    Lap(1, 10000);
    EXPECT_EQ(Cars[1].QualifyingPlace, 1);
    EXPECT_EQ(QualifyingOrder[0].Driver, 1);
    // A slower lap leaves no place to show.
    Lap(1, 100000, 5000);
    EXPECT_EQ(Cars[1].QualifyingPlace, 0);
    EXPECT_EQ(Cars[1].QualifyingTime, 90000u);
    // So does a lap only as fast, and it leaves the session's best with the car that drove it
    // first.
    Cross(2, 0, 10000);
    Lap(2, 10000);
    EXPECT_EQ(BestLapDriver, 1);
    Lap(1, 195000);
    EXPECT_EQ(Cars[1].QualifyingPlace, 0);
    EXPECT_EQ(BestLapDriver, 1);
}

TEST_F(LapLines, AGrandPrixRaceFinishesTheLeaderAndStopsALappedPlayer) {
    MakePlayer(0, 0);
    CarAIs[0].Position = 2;
    CarAIs[1].Position = 1;
    // The leader has started its last lap; the player is a lap behind.
    Cars[1].LapLineState = 3;
    Cars[1].Laps = 3;
    Cars[0].LapLineState = 3;
    Cars[0].Laps = 2;
    Cross(1, 0, 300000);
    EXPECT_EQ(Cars[1].FinishPosition, 1);
    EXPECT_EQ(GameVars.RaceWon, 1);
    EXPECT_EQ(GameVars.RaceExit, 0);
    // A finished car is no longer timed.
    Lap(1, 300000);
    EXPECT_EQ(Cars[1].Laps, 4);
    // The lapped player stops at his next crossing, without a finishing position.
    Cross(0, 0, 310000);
    EXPECT_EQ(Cars[0].FinishPosition, 0);
    EXPECT_EQ(PlayerRaceRecords[0].Finished, 1);
    EXPECT_EQ(PlayerRaceRecords[0].Stage, 6);
    EXPECT_EQ(PlayerRaceRecords[0].Racing, 0);
    EXPECT_EQ(GameVars.RaceExit, 8);
    EXPECT_EQ(GameVars.SoundFade, 1);
    EXPECT_EQ(GameVars.CameraMode, 2);
    EXPECT_EQ(FadeDelay, 90);
    // Heading straight through the line, the car is handed to its driver.
    EXPECT_EQ(CarAIs[0].Mode, AI_RACING);
}

// A finishing player's car goes to its driver only while heading through the line: less than 1024
// either way off it (712 in a Grand Prix race), counted from 10 to the right of straight across.
// On this road heading 0 is straight across, so heading h (turned right) is 10 + h off for h
// up to 2048, and a heading of 4086 - h lies h off on the other side.
TEST_F(LapLines, AFinishingPlayerIsHandedToItsDriverOnlyInsideTheHeadingWindow) {
    struct Case {
        const char* name;
        uint16_t arcade;
        int16_t session;
        uint16_t laps;
        int32_t window;
    } sessions[] = {
        {"Grand Prix race", 0, SESSION_RACE, 3, 712},
        {"Grand Prix qualifying", 0, SESSION_QUALIFY, QUALIFYING_LAPS, 1024},
        {"arcade race", 1, SESSION_RACE, 3, 1024},
    };
    for (const Case& c : sessions) {
        const struct {
            int32_t off;
            bool handed;
        } offsets[] = {
            {-(c.window - 1), true}, {-c.window, false}, {c.window - 1, true}, {c.window, false}};
        for (const auto& o : offsets) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << o.off << " off the line");
            PlayerOnItsLap(c.arcade, c.session, c.laps);
            CarAIs[0].Heading = static_cast<int16_t>(o.off < 0 ? -o.off - 10 : 4086 - o.off);
            Cross(0, 0, 200000);
            ASSERT_EQ(PlayerRaceRecords[0].Finished, 1);
            EXPECT_EQ(CarAIs[0].Mode, o.handed ? AI_RACING : AI_FREE);
        }
    }
}

TEST_F(LapLines, SessionsEndForPlayersAtTheirLastLap) {
    struct Case {
        const char* name;
        uint16_t arcade;
        int16_t session;
        uint16_t laps;  // laps started when the lap ends
        uint16_t exit;
    } cases[] = {
        {"Grand Prix qualifying, lap 11", 0, SESSION_QUALIFY, 11, 0},
        {"Grand Prix qualifying, lap 12", 0, SESSION_QUALIFY, 12, 5},
        {"arcade qualifying", 1, SESSION_QUALIFY, 1, 5},
        {"arcade race, last lap", 1, SESSION_RACE, 3, 8},
        {"arcade race, lap 2", 1, SESSION_RACE, 2, 0},
        {"practice never ends at the line", 0, SESSION_PRACTICE, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerOnItsLap(c.arcade, c.session, c.laps);
        Cross(0, 0, 200000);
        EXPECT_EQ(GameVars.RaceExit, c.exit);
        EXPECT_EQ(PlayerRaceRecords[0].Finished, c.exit != 0 ? 1 : 0);
    }
}

TEST_F(LapLines, TwoPlayersEndTheSessionWhenBothHaveFinished) {
    GameVars.Players = 2;
    MakePlayer(0, 0);
    MakePlayer(1, 1);
    GameVars.Session = SESSION_QUALIFY;
    for (int32_t car : {0, 1}) {
        Cars[car].LapLineState = 3;
        Cars[car].Laps = QUALIFYING_LAPS;
    }
    Cross(0, 0, 200000);
    EXPECT_EQ(GameVars.RaceExit, 0);
    Cross(1, 0, 201000);
    EXPECT_EQ(GameVars.RaceExit, 5);
}

TEST_F(LapLines, ThePitEntryTakesACarIntoThePitLaneExceptOnTheBonusCircuit) {
    for (int16_t circuit : {BONUS_CIRCUIT, int16_t{0}}) {
        SCOPED_TRACE(circuit);
        SetUp();
        GameVars.Circuit = circuit;
        Cross(2, PIT_ENTRY_Z, 50000);
        EXPECT_EQ(Cars[2].InPitLane, circuit == 0 ? 1 : 0);
        EXPECT_EQ(Cars[2].Body.Gear, circuit == 0 ? 1 : 0);
    }
    // Out again over the exit line (from its -1 side to its 1 side, as the lane runs).
    At(2, PIT_EXIT_Z - 500, 60000);
    At(2, PIT_EXIT_Z + 500, 60033);
    EXPECT_EQ(Cars[2].InPitLane, 0);
}

// Only a pass from the entry's side 1 to its side -1 takes a car in, and only a pass from the
// exit's side -1 to its side 1 takes it out: driving either line the wrong way, or coming onto a
// side from outside the region, does nothing.
TEST_F(LapLines, ThePitLinesCountInTheirOwnDirectionOnly) {
    struct Case {
        const char* what;
        int32_t line;
        uint8_t inPitLane;
        std::vector<int32_t> path;  // z of successive steps, from the line
        uint8_t inPitLaneAfter;
    };
    const Case cases[] = {
        {"into the entry", PIT_ENTRY_Z, 0, {500, -500}, 1},
        {"backwards over the entry", PIT_ENTRY_Z, 0, {-500, 500}, 0},
        {"onto the entry's far side from outside", PIT_ENTRY_Z, 0, {1500, -500}, 0},
        {"on the entry's near side", PIT_ENTRY_Z, 0, {500, 300}, 0},
        {"out over the exit", PIT_EXIT_Z, 1, {-500, 500}, 0},
        {"backwards over the exit", PIT_EXIT_Z, 1, {500, -500}, 1},
        {"onto the exit's near side from outside", PIT_EXIT_Z, 1, {-1500, 500}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Cars[2].InPitLane = c.inPitLane;
        uint32_t clock = 50000;
        for (int32_t z : c.path) At(2, c.line + z, clock += 33);
        EXPECT_EQ(Cars[2].InPitLane, c.inPitLaneAfter);
    }
}

TEST_F(LapLines, ACarHeadingAcrossThePitEntryDoesNotEnter) {
    CarAIs[2].Heading = 1024;
    Cross(2, PIT_ENTRY_Z, 50000);
    EXPECT_EQ(Cars[2].InPitLane, 0);
}

TEST_F(LapLines, APlayerEnteringThePitsWantsAStopAndATeamMateClashCancelsOne) {
    struct Case {
        const char* name;
        int16_t mateController;
        uint8_t matePitState;
        int16_t playerTimer, mateTimer;
    } cases[] = {
        {"a computer team-mate loses its stop", -1, PIT_WANTED, 1, 0},
        {"a computer team-mate in its box", -1, PIT_STANDING, 1, 0},
        {"a player team-mate keeps his", 1, PIT_WANTED, 0, 5},
        {"a team-mate racing on", -1, PIT_NONE, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        GameVars.Players = 2;
        MakePlayer(0, 0);  // driver 0 and driver 1 drive for team 0
        Cars[1].Controller = c.mateController;
        Cars[1].PlayerSlot = c.mateController;
        CarAIs[1].PitState = c.matePitState;
        CarAIs[1].PitTimer = 5;
        Cars[0].Handling.TorqueAtRest[0] = 77;
        Cars[0].PitStopStart = 1234;
        Cross(0, PIT_ENTRY_Z, 50000);
        ASSERT_EQ(Cars[0].InPitLane, 1);
        EXPECT_EQ(CarAIs[0].PitState, PIT_WANTED);
        EXPECT_EQ(Cars[0].PitStopStart, 0u);
        EXPECT_EQ(Cars[0].Handling.PeakTorque[0], 77);
        EXPECT_EQ(CarAIs[0].PitTimer, c.playerTimer);
        EXPECT_EQ(CarAIs[1].PitTimer, c.mateTimer);
    }
}

// The pit entry counts only for a car heading along it: less than 350 either way off straight
// through the line.
TEST_F(LapLines, ThePitEntryCountsOnlyWithinItsHeadingWindow) {
    const struct {
        int32_t off;
        bool enters;
    } offsets[] = {{-349, true}, {-350, false}, {349, true}, {350, false}};
    for (const auto& o : offsets) {
        SCOPED_TRACE(o.off);
        SetUp();
        CarAIs[2].Heading = static_cast<int16_t>(o.off < 0 ? -o.off - 10 : 4086 - o.off);
        Cross(2, PIT_ENTRY_Z, 50000);
        EXPECT_EQ(Cars[2].InPitLane, o.enters ? 1 : 0);
        // The side the car stands on is kept whatever its heading.
        EXPECT_EQ(Cars[2].PitEntrySide, -1);
    }
    // In the pit lane the entry is not looked at.
    At(2, PIT_ENTRY_Z - 500, 50033);
    Cars[2].InPitLane = 1;
    At(2, PIT_ENTRY_Z - 500, 50066);
    EXPECT_EQ(Cars[2].PitEntrySide, 0);
}

// A car under its player's control on a pit line is steered by its computer driver for the
// step (it is given a node of the racing line); a car its driver already drives is left alone.
TEST_F(LapLines, APlayersCarOnAPitLineIsSteeredForTheStep) {
    std::vector<uint8_t> pool(1024 * 1024, 0);
    InitMemoryPool(pool.data(), 1024);
    ASSERT_TRUE(testing_support::LoadLines(testing_support::RingLines(40, 20000, 500, 300)));
    const struct {
        const char* name;
        uint8_t mode;
        int32_t z;
        int16_t heading;
        uint8_t inPitLane;
        int16_t circuit;
        bool steered;
    } cases[] = {
        {"at the pit entry", AI_FREE, PIT_ENTRY_Z, 0, 0, 0, true},
        {"driven by its driver", AI_RACING, PIT_ENTRY_Z, 0, 0, 0, false},
        {"heading across the entry", AI_FREE, PIT_ENTRY_Z, 1024, 0, 0, false},
        {"at the pit exit", AI_FREE, PIT_EXIT_Z, 0, 0, 0, true},
        {"heading across the exit", AI_FREE, PIT_EXIT_Z, 1024, 0, 0, false},
        // The exit's heading window is the entry's: less than 350 either way.
        {"349 one way off the exit", AI_FREE, PIT_EXIT_Z, 339, 0, 0, true},
        {"350 one way off the exit", AI_FREE, PIT_EXIT_Z, 340, 0, 0, false},
        {"349 the other way off the exit", AI_FREE, PIT_EXIT_Z, 3737, 0, 0, true},
        {"350 the other way off the exit", AI_FREE, PIT_EXIT_Z, 3736, 0, 0, false},
        {"at the exit in the pit lane, heading across", AI_FREE, PIT_EXIT_Z, 1024, 1, 0, true},
        {"at the entry in the pit lane", AI_FREE, PIT_ENTRY_Z, 0, 1, 0, false},
        {"at the entry of the bonus circuit", AI_FREE, PIT_ENTRY_Z, 0, 0, BONUS_CIRCUIT, false},
        {"at the exit of the bonus circuit", AI_FREE, PIT_EXIT_Z, 1024, 0, BONUS_CIRCUIT, true},
        {"off the pit lines", AI_FREE, SPLIT1_Z, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameVars.Circuit = c.circuit;
        CarAIs[2] = CarAI{};
        CarAIs[2].Mode = c.mode;
        CarAIs[2].Heading = c.heading;
        CarAIs[2].Position = 3;
        CarAIs[2].X = 0;
        CarAIs[2].Z = c.z + 500;
        Cars[2].InPitLane = c.inPitLane;
        At(2, c.z + 500, 50000);
        EXPECT_EQ(CarAIs[2].Node != nullptr, c.steered);
    }
    ClearComputerLines();
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

TEST_F(LapLines, OnlyAPlayersCarWantsAStopAtThePitEntryPlayerTwosOnlyInATwoPlayerGame) {
    const struct {
        const char* name;
        int16_t slot;
        uint16_t players;
        bool wants;
    } cases[] = {
        {"player 1 alone", 0, 1, true},
        {"player 1 of two", 0, 2, true},
        {"player 2 of two", 1, 2, true},
        {"slot 2 in a one-player game", 1, 1, false},
        {"a computer car", -1, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        GameVars.Players = c.players;
        if (c.slot >= 0) MakePlayer(2, c.slot);
        Cars[2].PitStopStart = 1234;
        Cross(2, PIT_ENTRY_Z, 50000);
        ASSERT_EQ(Cars[2].InPitLane, 1);
        EXPECT_EQ(CarAIs[2].PitState, c.wants ? PIT_WANTED : PIT_NONE);
        EXPECT_EQ(CarAIs[2].PitTimer, c.wants ? 1 : 0);
        EXPECT_EQ(Cars[2].PitStopStart, c.wants ? 0u : 1234u);
    }
}

TEST_F(LapLines, TheArcadePitBonusFallsByFivePerUse) {
    GameVars.ArcadeMode = 1;
    GameVars.ArcadePitValue = 20;
    MakePlayer(0, 0);
    for (int32_t expected : {15, 10, 5, 0, 0}) {
        Cars[0].InPitLane = 0;
        Cross(0, PIT_ENTRY_Z, 50000);
        EXPECT_EQ(+GameVars.ArcadePitValue, expected);
    }
}

TEST_F(LapLines, ATunnelIsEnteredFromItsOuterSide) {
    At(2, TUNNEL_Z + 500, 1000);
    EXPECT_EQ(Cars[2].TunnelArmed, 1);
    EXPECT_EQ(Cars[2].Tunnel, 0);
    At(2, TUNNEL_Z - 500, 1033);
    EXPECT_EQ(Cars[2].Tunnel, 1);
    // Coming out the far way never arms it.
    Cars[3].TunnelArmed = 0;
    At(3, TUNNEL_Z - 500, 1000);
    EXPECT_EQ(Cars[3].Tunnel, 0);
    EXPECT_EQ(Cars[3].TunnelArmed, 0);
}

// Either of a tunnel's two lines arms it from its outer side and puts the car in from its inner.
TEST_F(LapLines, ATunnelCountsThroughEitherOfItsLines) {
    for (const bool second : {false, true}) {
        SCOPED_TRACE(second ? "line B" : "line A");
        SetUp();
        ClearRegion(TunnelLinesA[0]);
        LineAcross(second ? TunnelLinesB[0] : TunnelLinesA[0], TUNNEL_Z);
        At(2, TUNNEL_Z + 500, 1000);
        EXPECT_EQ(Cars[2].TunnelArmed, 1);
        EXPECT_EQ(Cars[2].Tunnel, 0);
        At(2, TUNNEL_Z - 500, 1033);
        EXPECT_EQ(Cars[2].Tunnel, 1);
        // Back on the outer side the car is out of the tunnel again.
        At(2, TUNNEL_Z + 500, 1066);
        EXPECT_EQ(Cars[2].Tunnel, 0);
    }
    ClearRegion(TunnelLinesB[0]);
}

TEST_F(LapLines, OnlyTheCircuitsTunnelsCount) {
    LineAcross(TunnelLinesA[1], TUNNEL_Z - 5000);  // left over beyond the circuit's one tunnel
    ClearRegion(TunnelLinesB[1]);
    At(2, TUNNEL_Z - 4500, 1000);
    At(2, TUNNEL_Z - 5500, 1033);
    EXPECT_EQ(Cars[2].Tunnel, 0);
    TunnelCount = 2;
    At(2, TUNNEL_Z - 4500, 1066);
    At(2, TUNNEL_Z - 5500, 1100);
    EXPECT_EQ(Cars[2].Tunnel, 2);
    ClearRegion(TunnelLinesA[1]);
}

// On the circuit whose road crosses itself, the tunnels count only for human cars off the upper
// road; the others are kept out of every tunnel.
TEST_F(LapLines, OnTheCrossingCircuitOnlyHumanCarsOffTheUpperRoadEnterTunnels) {
    TrackSection upper{}, lower{};
    upper.LevelGroup = 256;
    lower.LevelGroup = 524;
    const struct {
        const char* what;
        int16_t circuit;
        bool human;
        TrackSection* section;
        uint8_t tunnel;
    } cases[] = {
        {"a human car on the upper road", 15, true, &upper, 0},
        {"a human car on the lower road", 15, true, &lower, 1},
        {"a human car on no section", 15, true, nullptr, 1},
        {"a computer car on the lower road", 15, false, &lower, 0},
        {"a computer car on another circuit", 14, false, &upper, 1},
        {"a human car on another circuit's upper road", 14, true, &upper, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameVars.Circuit = c.circuit;
        Cars[2].Controller = c.human ? 0 : -1;
        Cars[2].Body.BodyLocator.Section = c.section;
        Cars[2].Tunnel = 0;
        Cars[2].TunnelArmed = 0;
        At(2, TUNNEL_Z + 500, 1000);
        EXPECT_EQ(Cars[2].TunnelArmed, c.tunnel);
        At(2, TUNNEL_Z - 500, 1033);
        EXPECT_EQ(Cars[2].Tunnel, c.tunnel);
        // A car kept out loses the tunnel it was in.
        Cars[2].Tunnel = 1;
        Cars[2].TunnelArmed = 1;
        At(2, TUNNEL_Z - 500, 1066);
        EXPECT_EQ(Cars[2].Tunnel, c.tunnel);
        EXPECT_EQ(Cars[2].TunnelArmed, c.tunnel);
    }
}

TEST_F(LapLines, TheCarAheadAndTheGapToIt) {
    // Car 2 in second place behind car 1, both on the same lap.
    CarAIs[0].Position = 3;
    CarAIs[1].Position = 1;
    CarAIs[2].Position = 2;
    for (int32_t car : {1, 2}) {
        Cars[car].LapLineState = 1;
        Cars[car].Laps = 2;
    }
    Cars[1].Split1Time = 30000;
    Cars[2].LapStartTime = 100000;
    Cross(2, SPLIT1_Z, 131000);
    EXPECT_EQ(Cars[2].AheadCar, 1);
    EXPECT_EQ(Cars[2].AheadCount, 0);
    EXPECT_EQ(Cars[1].BehindCar, 2);
    Cross(2, SPLIT2_Z, 160000);
    EXPECT_EQ(Cars[2].AheadCount, 1);
    EXPECT_EQ(Cars[1].BehindCount, 1);
    // The leader has nobody ahead.
    Cars[1].LapLineState = 1;
    Cross(1, SPLIT1_Z, 140000);
    EXPECT_EQ(Cars[1].AheadCar, 255);
    // Every crossing moves the skill a little, never past 1.0.
    for (int32_t car : {1, 2}) {
        EXPECT_GE(Cars[car].BaseSkill, 4000 - 100);
        EXPECT_LE(Cars[car].BaseSkill, 4096);
    }
}

// Crossings behind the same car count up to 10 and no further, the count shown to the car ahead
// too; the skill moved at each crossing never passes 4096.
TEST_F(LapLines, TheCountBehindTheSameCarStopsAtTenAndTheSkillAt4096) {
    CarAIs[0].Position = 3;
    CarAIs[1].Position = 1;
    CarAIs[2].Position = 2;
    bool reachedTop = false;
    for (int32_t k = 0; k < 400; ++k) {
        Cars[2].LapLineState = 1;
        Cars[2].BaseSkill = 4096;
        Cross(2, SPLIT1_Z, 131000 + 100 * static_cast<uint32_t>(k));
        ASSERT_LE(Cars[2].BaseSkill, 4096) << k;
        reachedTop = reachedTop || Cars[2].BaseSkill == 4096;
        if (k == 10) {
            EXPECT_EQ(Cars[2].AheadCount, 10);
            EXPECT_EQ(Cars[1].BehindCount, 10);
        }
    }
    EXPECT_TRUE(reachedTop);
    EXPECT_EQ(Cars[2].AheadCar, 1);
    EXPECT_EQ(Cars[2].AheadCount, 10);
    EXPECT_EQ(Cars[1].BehindCount, 10);
}

// Each crossing moves the skill by a whole number from -50 to 50, both ends included.
TEST_F(LapLines, EachCrossingMovesTheSkillByFiftyAtMostEitherWay) {
    int32_t low = 4000, high = 4000;
    for (int32_t k = 0; k < 2000; ++k) {
        Cars[2].LapLineState = 1;
        Cars[2].BaseSkill = 4000;
        Cross(2, SPLIT1_Z, 131000 + 100 * static_cast<uint32_t>(k));
        low = std::min<int32_t>(low, Cars[2].BaseSkill);
        high = std::max<int32_t>(high, Cars[2].BaseSkill);
    }
    EXPECT_EQ(low, 3950);
    EXPECT_EQ(high, 4050);
}

// The gap to the same car ahead, at each line: its time minus mine for the point I have reached
// (split 1, split 2, the lap), against its previous lap's when it is a lap ahead, and 599,999
// when it is further ahead. The gap before is kept.
TEST_F(LapLines, TheGapToTheCarAheadIsTakenAtThePointReached) {
    GameVars.RaceLaps = 10;
    CarAIs[0].Position = 3;
    CarAIs[1].Position = 1;
    CarAIs[2].Position = 2;
    Cars[1].Laps = Cars[2].Laps = 2;
    Cars[2].LapLineState = 1;
    Cars[2].LapStartTime = 100000;
    Cars[2].AheadCar = 1;
    Cars[1].Split1Time = 30500;
    Cars[1].Split2Time = 58000;
    Cars[1].LastLapTime = 89000;
    Cars[1].PrevSplit1Time = 29000;
    struct Step {
        int32_t z;
        uint32_t clock;
        uint16_t itsLaps;
        int32_t gap, before;
    } steps[] = {
        {SPLIT1_Z, 130000, 2, 500, 0},         // 30,500 - 30,000
        {SPLIT2_Z, 160000, 2, -2000, 500},     // 58,000 - 60,000
        {0, 190000, 3, -1000, -2000},          // 89,000 - 90,000, it crossed first
        {SPLIT1_Z, 221000, 4, -2000, -1000},   // a lap ahead: 29,000 - 31,000
        {SPLIT2_Z, 250000, 5, 599999, -2000},  // two laps ahead
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.clock);
        Cars[1].Laps = s.itsLaps;
        Cross(2, s.z, s.clock);
        EXPECT_EQ(Cars[2].AheadCar, 1);
        EXPECT_EQ(Cars[2].GapAhead, s.gap);
        EXPECT_EQ(Cars[2].PrevGapAhead, s.before);
    }
}

}  // namespace

TEST_F(LapLines, LeavingThePitLaneHandsOnlyAPlayersCarBackToItsPlayer) {
    for (int16_t controller : {int16_t{0}, int16_t{1}, int16_t{-1}}) {
        SCOPED_TRACE(controller);
        Cars[2].Controller = controller;
        Cars[2].InPitLane = 1;
        Cars[2].Handling.PeakTorque[0] = 77;
        CarAIs[2].Mode = AI_PIT_LANE;
        CarAIs[2].PitState = PIT_LANE_OUT;
        LeavePitLane(2);
        EXPECT_EQ(Cars[2].InPitLane, 0);
        const bool player = controller != -1;
        EXPECT_EQ(CarAIs[2].Mode, player ? AI_FREE : AI_PIT_LANE);
        EXPECT_EQ(CarAIs[2].PitState, player ? PIT_NONE : PIT_LANE_OUT);
        EXPECT_EQ(Cars[2].Handling.PeakTorque[0], player ? 0 : 77);
    }
}

TEST_F(LapLines, AClassificationRowIsWrittenOnlyForAPositionInTheTable) {
    RaceClock = 4321;
    Cars[1].Laps = 6;
    for (uint8_t position : {uint8_t{0}, uint8_t{27}}) {
        CarAIs[1].Position = position;
        RecordClassification(1);
    }
    for (const ClassificationRow& row : Classification) EXPECT_EQ(row.Car, NO_CLASSIFIED_CAR);
    CarAIs[1].Position = 26;
    RecordClassification(1);
    EXPECT_EQ(Classification[25].Car, 1);
    EXPECT_EQ(Classification[25].Laps, 6);
    EXPECT_EQ(Classification[25].Time, 4321u);
}
