// The race clock's steps and jitter, the checkpoint allowances and the arcade time limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "platform/frame_pacing.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/circuit_table.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_messages.h"

namespace {

// Steps the race clock and the arcade time limit by hand and checks the exact numbers they reach.
// The state under test is global, so the fixtures build on one another: the first clears the
// race's values and the clock, the next adds a circuit, two fuelled player cars and a timer ready
// to start, and the last starts that timer and records the commentary events. The tests then call
// the line, the splits and the time check in the order a race would. The timer holds 60 units for
// a second of allowance and loses FrameStep at a check.
struct ClockFixture : testing::Test {
    void SetUp() override {
        FrameStep = 2;
        GameVars = GameVarsBlock{};
        ResetRaceClock();
    }
};

// With a step of 2 the sum is 36 a step and one correction of 10, after which the step count is
// back at 0. With a step of 1 it is 17 a step and a correction of 40 by the 61st: 1037 + 40 =
// 1077.
TEST_F(ClockFixture, ThirtyOneStepsAreOneCorrection) {
    for (int i = 0; i < 31; ++i) TickRaceClock();
    EXPECT_EQ(SteadyClock, 31u * 36 + 10);
    EXPECT_EQ(SteadyClock, 1126u);
    EXPECT_EQ(ClockSteps, 0u);
    FrameStep = 1;
    // Drops the 1126 already counted, so that the second sum starts from 0.
    ResetRaceClock();
    for (int i = 0; i < 61; ++i) TickRaceClock();
    EXPECT_EQ(SteadyClock, 61u * 17 + 40);
}

// The seeds follow 37 x seed + 9 modulo 128: 11 gives 416, which leaves 32, and 32 gives 1193,
// which leaves 41. The jitters listed are the seed less 64 below 64 and less 63 from there on: 41
// gives -23, 118 gives 55.
TEST_F(ClockFixture, JitterStartsFromSeedElevenAndStaysBounded) {
    const uint32_t seeds[] = {32, 41, 118, 23, 92};
    const int32_t jitter[] = {-32, -23, 55, -41, 29};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ClockJitter(), jitter[i]) << i;
        EXPECT_EQ(ClockSeed, seeds[i]) << i;
    }
    ResetRaceClock();
    int32_t low = 0, high = 0;
    // 128 steps take the generator once round its seeds. The jitters of a whole round, -64 to 64
    // without 0, add up to nothing, so the two clocks meet again and the seed is back at 11,
    // however far they drifted apart on the way.
    for (int i = 0; i < 128; ++i) {
        TickRaceClock();
        const int32_t d = static_cast<int32_t>(RaceClock - SteadyClock);
        low = std::min(low, d);
        high = std::max(high, d);
    }
    EXPECT_EQ(low, -233);
    EXPECT_EQ(high, 349);
    EXPECT_EQ(RaceClock, SteadyClock);
    EXPECT_EQ(ClockSeed, 11u);
}

TEST_F(ClockFixture, SpareRandomIsItsOwnGenerator) {
    SpareSeed = 74565;
    // 74565 x 37 + 9 = 2758914, which leaves 6402. The clock's seed must stay at 11, or a spare
    // draw would change the race clock's jitter.
    EXPECT_EQ(SpareRandom(), (74565u * 37 + 9) % 65536);
    EXPECT_EQ(ClockSeed, 11u);
}

struct ArcadeFixture : ClockFixture {
    // Taken when the fixture is constructed, not in SetUp, so a test may call SetUp again without
    // losing the pointers that TearDown puts back.
    Car* saved[2] = {PlayerCars[0], PlayerCars[1]};
    void SetUp() override {
        // Must come first: it clears GameVars, and with it whatever was set there before.
        ClockFixture::SetUp();
        CurrentCircuit.ReferenceLap = 80500;
        CurrentCircuit.ReferenceSplit1 = 20900;
        CurrentCircuit.ReferenceSplit2 = 60000;
        GameVars.ArcadeMode = 1;
        GameVars.Session = SESSION_RACE;
        GameVars.RaceType = RACE_SINGLE;
        GameVars.Difficulty = 0;
        GameVars.Players = 2;
        for (int p = 0; p < 2; ++p) {
            Cars[p] = Car{};
            Cars[p].Controller = Cars[p].PlayerSlot = static_cast<int16_t>(p);
            // Not 0, so that the splits count and an extension can bring the car back.
            Cars[p].Fuel = 50 << 16;
            PlayerCars[p] = &Cars[p];
            PlayerRaceRecords[p] = PlayerRaceRecord{};
            PlayerRaceRecords[p].Racing = PlayerRaceRecords[p].Stage = 1;
        }
        FadeSpeed = 0;
        FadeDelay = 0;
        ReplayMode = REPLAY_RECORD;
        TimeExtensionCount = 0;
        // The allowances must be worked out before the timer is started, as its first value is
        // made from them.
        SetupCheckpointTimes(3);
        StartTimeLimit();
    }
    void TearDown() override {
        PlayerCars[0] = saved[0];
        PlayerCars[1] = saved[1];
    }
};

// A lap's share is its 80 s and a margin of 10, less a third of the 50 s given at the start: 73
// whole seconds. The first split is a quarter of the lap and gets 18, the stretch to the second is
// half of it and gets 36, and the last takes what is left, 19.
TEST_F(ArcadeFixture, AllowancesOfAThreeLapRaceOnEasy) {
    EXPECT_EQ(CheckpointRef[0], 20);
    EXPECT_EQ(CheckpointRef[2], 80);
    EXPECT_EQ(StartAllowance, 50);
    EXPECT_EQ(Allowance1, 18);
    EXPECT_EQ(Allowance2, 36);
    EXPECT_EQ(Allowance3, 19);
    // (50 + 18) x 60: the start allowance and the first stretch's.
    EXPECT_EQ(ArcadeTimer, 4080);
    EXPECT_EQ(ArcadeTimerState, -1);
    EXPECT_EQ(PlayerRaceRecords[1].BestTime, NO_BEST_TIME);
}

// The checkpoints keep the reference times in whole seconds, the part of a second dropped.
TEST_F(ArcadeFixture, CheckpointsHoldTheReferenceTimesInWholeSeconds) {
    CurrentCircuit.ReferenceSplit1 = 35001;
    CurrentCircuit.ReferenceSplit2 = 69067;
    CurrentCircuit.ReferenceLap = 100080;
    SetupCheckpointTimes(3);
    EXPECT_EQ(CheckpointRef[0], 35);
    EXPECT_EQ(CheckpointRef[1], 69);
    EXPECT_EQ(CheckpointRef[2], 100);
    // Just under a second tells dropping from rounding, which would give 1.
    CurrentCircuit.ReferenceSplit1 = 999;
    SetupCheckpointTimes(3);
    EXPECT_EQ(CheckpointRef[0], 0);
}

// With one lap the three allowances share 80 s plus the margin less the start allowance. Medium:
// 80 + 6 - 40 = 46, split into 11, 23 and the remaining 12. Round 1 of the championship: 80 + 22 -
// 50 = 52, split into 13, 26 and 13.
TEST_F(ArcadeFixture, MarginsByRuleSetAndDifficulty) {
    struct Case {
        uint16_t raceType, difficulty;
        int16_t round, rounds;
        int16_t start, a1, a2, a3;
    } cases[] = {
        // single race: margin 4k/10 = 6 on medium, 2 on hard; one lap
        {RACE_SINGLE, 1, 0, 0, 40, 11, 23, 12},
        {RACE_SINGLE, 2, 0, 0, 30, 13, 26, 13},
        // a championship: margin (rounds / 2 + 1 - round / 2) k / 10, shrinking as it goes on:
        // 22 s in round 1 of 16, 2 s in round 16
        {RACE_CHAMPIONSHIP, 0, 1, 16, 50, 13, 26, 13},
        {RACE_CHAMPIONSHIP, 0, 16, 16, 50, 8, 16, 8},
    };
    for (const Case& c : cases) {
        GameVars.RaceType = c.raceType;
        GameVars.Difficulty = c.difficulty;
        GameVars.Round = c.round;
        GameVars.Rounds = c.rounds;
        SetupCheckpointTimes(1);
        EXPECT_EQ(StartAllowance, c.start) << c.raceType << " " << c.difficulty;
        EXPECT_EQ(Allowance1, c.a1) << c.raceType << " " << c.difficulty << " " << c.round;
        EXPECT_EQ(Allowance2, c.a2) << c.raceType << " " << c.difficulty << " " << c.round;
        EXPECT_EQ(Allowance3, c.a3) << c.raceType << " " << c.difficulty << " " << c.round;
    }
}

// No laps count as one: 80 + 10 - 50 = 40 s, or 10240 in 256ths. Without a reference lap the
// splits have no share of it, so the first two allowances are 0 and the third takes the whole
// remainder, even a negative one.
TEST_F(ArcadeFixture, NoLapsOrNoReferenceLapDividesByNothing) {
    SetupCheckpointTimes(0);  // as one lap: r = 10240
    EXPECT_EQ(Allowance1, 10);
    EXPECT_EQ(Allowance2, 20);
    EXPECT_EQ(Allowance3, 10);
    CurrentCircuit.ReferenceLap = 0;
    SetupCheckpointTimes(3);
    EXPECT_EQ(Allowance1, 0);
    EXPECT_EQ(Allowance2, 0);
    EXPECT_EQ(Allowance3, -7);  // (-5120 / 3) >> 8, rounded down
}

TEST_F(ArcadeFixture, TheTimerStartsAtTheFirstCrossingAndReachesExactlyZero) {
    CheckTimeLimit();
    EXPECT_EQ(ArcadeTimer, 4080);  // not running before the line
    ArcadeStartLine(0);
    EXPECT_EQ(ArcadeTimerState, 1);
    EXPECT_EQ(ArcadeCheckpoint, 1);
    EXPECT_EQ(PlayerRaceRecords[0].Crossings, 1);
    // Empties the message, so that the text found later must come from the time check.
    ShowHudMessage("", 0);
    // Each check takes off 2, so 4080 lasts 2040 checks; one short of that, the players must still
    // be racing.
    for (int i = 0; i < 2039; ++i) CheckTimeLimit();
    EXPECT_EQ(ArcadeTimer, 2);
    EXPECT_EQ(PlayerRaceRecords[0].Racing, 1);
    CheckTimeLimit();
    EXPECT_EQ(ArcadeTimer, 0);
    // Only player 1 has crossed the line, yet the end of the time puts both players out.
    for (const PlayerRaceRecord& r : PlayerRaceRecords) {
        EXPECT_EQ(r.Stage, 5);
        EXPECT_EQ(r.Racing, 0);
        EXPECT_EQ(r.Finished, 1);
    }
    EXPECT_STREQ(HudMessage.Text, "OUT OF TIME");
    EXPECT_EQ(Cars[0].FinishPosition, 255);
    EXPECT_EQ(Cars[1].FinishPosition, 255);
    EXPECT_EQ(int{GameVars.RaceExit}, 7);
    EXPECT_EQ(FadeDelay, 240);
    // A later extension (a pit bonus) revives both players.
    FadeDelay = 0;
    ArcadePitBonus(20);
    // 20 x 60 on top of a timer at 0.
    EXPECT_EQ(ArcadeTimer, 1200);
    EXPECT_EQ(Cars[0].FinishPosition, 0);
    EXPECT_EQ(PlayerRaceRecords[1].Racing, 1);
    EXPECT_EQ(PlayerRaceRecords[1].Finished, 0);
    EXPECT_EQ(int{GameVars.RaceExit}, 0);
    EXPECT_STREQ(HudMessage.Text, "TIME EXTENDED");
}

// An extension brings back only the player cars out of the race that still have fuel: a car
// whose tank ran dry stays out.
TEST_F(ArcadeFixture, AnExtensionLeavesACarWithoutFuelOut) {
    ArcadeStartLine(0);
    for (int i = 0; i < 2040; ++i) CheckTimeLimit();
    ASSERT_EQ(Cars[0].FinishPosition, 255);
    ASSERT_EQ(Cars[1].FinishPosition, 255);
    // Emptied after the time ran out, so the fuel alone decides which of two cars in the same
    // state comes back.
    Cars[1].Fuel = 0;
    FadeDelay = 0;
    ArcadePitBonus(20);
    EXPECT_EQ(Cars[0].FinishPosition, 0);
    EXPECT_EQ(PlayerRaceRecords[0].Racing, 1);
    EXPECT_EQ(Cars[1].FinishPosition, 255);
    EXPECT_EQ(PlayerRaceRecords[1].Racing, 0);
    EXPECT_EQ(PlayerRaceRecords[1].Finished, 1);
}

TEST_F(ArcadeFixture, ACheckpointExtendsOnceForTwoPlayers) {
    // Static, because a lambda without captures can reach them; the count is cleared by hand as it
    // outlives a run of the test.
    static int32_t events[4], count;
    count = 0;
    CommentaryEventHook = [](int32_t event, int32_t, int32_t) {
        if (count < 4) events[count++] = event;
        return 1;
    };
    ArcadeStartLine(0);
    ArcadeStartLine(1);
    EXPECT_EQ(ArcadeCheckpoint, 1);
    RaceClock = 21000;
    ArcadeSplit1(1);  // player 2 first
    FadeSpeed = 0;    // the fade back in has run
    EXPECT_EQ(ArcadeTimer, 4080 + 36 * 60);
    EXPECT_EQ(PlayerRaceRecords[1].Stage, 2);
    EXPECT_EQ(PlayerRaceRecords[1].Split1Time, 21000u);
    // The checkpoint was passed by player 2, so player 1 gets his crossing counted but no time, no
    // new stage and no announcement.
    ArcadeSplit1(0);
    EXPECT_EQ(ArcadeTimer, 4080 + 36 * 60);
    EXPECT_EQ(PlayerRaceRecords[0].Stage, 1);
    EXPECT_EQ(PlayerRaceRecords[0].Crossings, 2);
    EXPECT_EQ(ArcadeCheckpoint, 2);
    // Player 1 takes this checkpoint although he was second at the last: whoever arrives first
    // extends the time, and his stage goes from 1 straight to 3.
    ArcadeSplit2(0);  // now player 1 leads
    EXPECT_EQ(ArcadeTimer, 4080 + (36 + 19) * 60);
    EXPECT_EQ(PlayerRaceRecords[0].Stage, 3);
    CommentaryEventHook = nullptr;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(events[0], 42);  // every fourth announcement, the first included
    EXPECT_EQ(events[1], 41);
}

// Back at the line after both splits, a race's leading player with fuel extends the time by the
// lap line's allowance: the line's checkpoint is passed; with an empty tank it is not.
TEST_F(ArcadeFixture, TheLapLineExtendsTheTimeAtItsCheckpoint) {
    for (int32_t fuel : {50 << 16, 0}) {
        SCOPED_TRACE(fuel);
        // Each case needs a new race. This clears GameVars too, so the race's laps are set after
        // it.
        SetUp();
        GameVars.RaceLaps = 3;
        ArcadeStartLine(0);
        ArcadeSplit1(0);
        FadeSpeed = 0;
        ArcadeSplit2(0);
        FadeSpeed = 0;
        ASSERT_EQ(ArcadeTimer, 4080 + (36 + 19) * 60);
        ASSERT_EQ(ArcadeCheckpoint, 3);
        Cars[0].Laps = 1;
        Cars[0].Fuel = fuel;
        CheckSessionEnd(0);
        // With fuel the 18 s of the first allowance are added, as the next stretch runs to the
        // first split again: 7380 + 1080 = 8460.
        EXPECT_EQ(ArcadeTimer, 4080 + (36 + 19 + (fuel != 0 ? 18 : 0)) * 60);
        EXPECT_EQ(PlayerRaceRecords[0].Stage, fuel != 0 ? 4 : 3);
        EXPECT_EQ(ArcadeCheckpoint, fuel != 0 ? 4 : 3);
        // The line, two splits and the line again: the crossing counts even with an empty tank.
        EXPECT_EQ(PlayerRaceRecords[0].Crossings, 4);
    }
}

// Each case has one reason to be ignored and leaves the rest in order; the count stays at the 1 of
// the start line.
TEST_F(ArcadeFixture, SplitsAreIgnoredInPracticeDuringAFadeAndWithoutFuel) {
    ArcadeStartLine(0);
    struct Case {
        const char* what;
        int16_t session;
        int16_t fadeSpeed;
        uint16_t fadeDelay;
        int32_t fuel;
    } cases[] = {
        {"practice", SESSION_PRACTICE, 0, 0, 50 << 16},
        {"fade", SESSION_RACE, -16, 0, 50 << 16},
        {"dry", SESSION_RACE, 0, 0, 0},
    };
    for (const Case& c : cases) {
        GameVars.Session = c.session;
        FadeSpeed = c.fadeSpeed;
        FadeDelay = c.fadeDelay;
        Cars[0].Fuel = c.fuel;
        ArcadeSplit1(0);
        EXPECT_EQ(PlayerRaceRecords[0].Crossings, 1) << c.what;
        EXPECT_EQ(ArcadeTimer, 4080) << c.what;
    }
    // A fade with a delay still counts.
    GameVars.Session = SESSION_RACE;
    // The smallest amount that is not 0 is enough for a split to count.
    Cars[0].Fuel = 1;
    FadeSpeed = -16;
    FadeDelay = 10;
    ArcadeSplit1(0);
    EXPECT_EQ(PlayerRaceRecords[0].Crossings, 2);
}

// The commentary events raised, with their car and variant.
struct Raised {
    int32_t event, car, variant;
};
Raised raised[8];
int32_t raisedCount = 0;
// Stands in for the commentary; events past the eighth are dropped and not counted.
int32_t Record(int32_t event, int32_t car, int32_t variant) {
    if (raisedCount < 8) raised[raisedCount++] = {event, car, variant};
    return 1;
}

struct ExtensionFixture : ArcadeFixture {
    void SetUp() override {
        ArcadeFixture::SetUp();
        raisedCount = 0;
        CommentaryEventHook = Record;
        // Not player 1's car, so that an event naming the viewed car can be told from one naming
        // the player who crossed.
        GameVars.ViewedCar = 1;
        ArcadeStartLine(0);
    }
    void TearDown() override {
        // Unhooked first, so that no later test writes into the record.
        CommentaryEventHook = nullptr;
        ArcadeFixture::TearDown();
    }
    // The time runs out for both players.
    void RunOut() {
        while (ArcadeTimer > 0) CheckTimeLimit();
        // Forgets the out of time event, leaving the count to what the test itself raises.
        raisedCount = 0;
    }
};

TEST_F(ExtensionFixture, AnExtensionUndoesTheEndOfTheTime) {
    // Loops until the timer is 0, so it relies on the timer that SetUp has started and on a
    // session that counts down.
    RunOut();
    ASSERT_EQ(FadeDelay, 240);
    ASSERT_EQ(GameVars.SoundFade, 1);
    GameVars.OutOfFuelTimer = 50;
    Cars[1].Fuel = 0;  // player 2 has an empty tank: he stays out
    RaceClock = 123456;
    ArcadeTimeExtend(30);
    EXPECT_EQ(int{GameVars.RaceExit}, 0);
    EXPECT_EQ(FadeDelay, 0);
    EXPECT_EQ(FadeSpeed, 16);  // the picture fades back in
    EXPECT_EQ(int{GameVars.OutOfFuelTimer}, 0);
    EXPECT_EQ(GameVars.SoundFade, 0);
    EXPECT_EQ(ArcadeTimer, 30 * 60);
    EXPECT_EQ(ArcadeTimerState, 1);
    EXPECT_EQ(ArcadeLastExtension, 123456u);
    EXPECT_EQ(Cars[0].FinishPosition, 0);
    EXPECT_EQ(PlayerRaceRecords[0].Racing, 1);
    EXPECT_EQ(PlayerRaceRecords[0].Finished, 0);
    EXPECT_EQ(Cars[1].FinishPosition, 255);
    EXPECT_EQ(PlayerRaceRecords[1].Racing, 0);
    EXPECT_EQ(PlayerRaceRecords[1].Finished, 1);
    EXPECT_STREQ(HudMessage.Text, "TIME EXTENDED");
    EXPECT_EQ(HudMessage.Frames, 60);  // 120 / FrameStep
    ASSERT_EQ(raisedCount, 1);
    EXPECT_EQ(raised[0].event, 42);
    EXPECT_EQ(raised[0].car, 1);  // the viewed car
    EXPECT_EQ(raised[0].variant, 1);
    EXPECT_EQ(TimeExtensionCount, 1);
}

// The phrase goes by the number of announcements made before: 0 and 4 give event 42 with variant
// 1, the others 41 with variant 0.
TEST_F(ExtensionFixture, EveryFourthAnnouncementIsTheOtherPhrase) {
    FrameStep = 1;
    const int32_t expected[] = {42, 41, 41, 41, 42, 41};
    for (int32_t event : expected) {
        raisedCount = 0;
        ArcadeTimeExtend(1);
        ASSERT_EQ(raisedCount, 1);
        EXPECT_EQ(raised[0].event, event) << int{TimeExtensionCount};
        EXPECT_EQ(raised[0].variant, event == 42 ? 1 : 0) << int{TimeExtensionCount};
    }
    EXPECT_EQ(HudMessage.Frames, 120);
    EXPECT_EQ(TimeExtensionCount, 6);
}

// The time is added even with both tanks empty, but with no car brought back the old message stays
// and the announcement count does not move.
TEST_F(ExtensionFixture, WithNobodyRacingAnExtensionIsNotAnnounced) {
    RunOut();
    Cars[0].Fuel = Cars[1].Fuel = 0;
    ShowHudMessage("OUT OF TIME", HUD_UNTIL_REPLACED);
    ArcadeTimeExtend(30);
    EXPECT_EQ(ArcadeTimer, 30 * 60);
    EXPECT_STREQ(HudMessage.Text, "OUT OF TIME");
    EXPECT_EQ(raisedCount, 0);
    EXPECT_EQ(TimeExtensionCount, 0);
    // A pit bonus always is.
    ArcadePitBonus(20);
    EXPECT_EQ(ArcadeTimer, 50 * 60);
    EXPECT_STREQ(HudMessage.Text, "TIME EXTENDED");
    EXPECT_EQ(raisedCount, 1);
    EXPECT_EQ(TimeExtensionCount, 1);
}

TEST_F(ExtensionFixture, APitBonusNeedsTheTimerRunning) {
    ArcadeTimerState = -1;  // before the first crossing
    ArcadePitBonus(20);
    EXPECT_EQ(ArcadeTimer, 4080);
    EXPECT_EQ(ArcadeTimerState, -1);
    EXPECT_EQ(raisedCount, 0);
}

TEST_F(ExtensionFixture, OutOfTimeByTheSessionAndTheLocalPlayer) {
    struct Case {
        int16_t session;
        uint16_t localPlayer;
        int16_t localFinished;
        uint16_t exit;
        bool told;
    } cases[] = {
        {SESSION_RACE, 0, 0, 7, true},
        {SESSION_QUALIFY, 0, 0, 5, true},
        {SESSION_RACE, 1, 0, 7, true},
        {SESSION_RACE, 0, 1, 7, false},  // finished already: no word of the time
        {SESSION_RACE, 1, 1, 7, false},
    };
    for (const Case& c : cases) {
        GameVars.Session = c.session;
        GameVars.LocalPlayer = c.localPlayer;
        for (int p = 0; p < 2; ++p) {
            PlayerRaceRecords[p].Finished = 0;
            Cars[p].FinishPosition = 0;
        }
        PlayerRaceRecords[c.localPlayer].Finished = c.localFinished;
        // A car that has a place keeps it; 255 goes only to a car still without one.
        Cars[1].FinishPosition = 3;  // a place already
        ShowHudMessage("", 0);
        // One check at a step of 2 brings the timer to exactly 0.
        ArcadeTimer = 2;
        ArcadeTimerState = 1;
        raisedCount = 0;
        CheckTimeLimit();
        EXPECT_EQ(int{GameVars.RaceExit}, c.exit) << c.session;
        EXPECT_STREQ(HudMessage.Text, c.told ? "OUT OF TIME" : "") << c.localPlayer;
        ASSERT_EQ(raisedCount, c.told ? 1 : 0) << c.localPlayer << " " << c.localFinished;
        // The event names the viewed car, 1, whichever player is the local one.
        if (c.told) {
            EXPECT_EQ(raised[0].event, 43);
            EXPECT_EQ(raised[0].car, 1);
            EXPECT_EQ(raised[0].variant, 1);
        }
        EXPECT_EQ(Cars[0].FinishPosition, 255);
        EXPECT_EQ(Cars[1].FinishPosition, 3);
        EXPECT_EQ(GameVars.SoundFade, 1);
        EXPECT_EQ(FadeSpeed, -16);
        EXPECT_EQ(FadeDelay, 240);
    }
}

TEST_F(ArcadeFixture, ReplayAndPracticeDoNotCountDown) {
    ArcadeStartLine(0);
    ReplayMode = REPLAY_PLAYBACK;
    CheckTimeLimit();
    EXPECT_EQ(ArcadeTimer, 4080);
    // Recording again, so that practice alone can hold the timer in the second half.
    ReplayMode = REPLAY_RECORD;
    GameVars.Session = SESSION_PRACTICE;
    CheckTimeLimit();
    EXPECT_EQ(ArcadeTimer, 4080);
}

}  // namespace
