// A whole demo race on a default circuit with a full computer field: it ends by itself with a
// complete classification and points, and the race is the same every time it runs.
#include "game/race/race_sessions.h"
#include "game/race/frame_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "game/display/view_camera.h"
#include "game/menus/end_race_menu.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "platform/button_repeat.h"
#include "platform/control_words.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/car_physics.h"
#include "race/car_placement.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "race/wing_damage.h"
#include "race/world_file.h"
#include "tests/support/default_circuit.h"
#include "tests/support/line_driver.h"
#include "tests/support/race_state_hash.h"
#include "tools/circuit_builder.h"
#include "tools/default_circuits.h"

// The winner's sequence CheckHiscoreAndWin chose (the place, 0 none).
extern uint16_t WinSequence;

namespace {

constexpr int32_t CIRCUIT = 0;

// The hash of every car and the clock after each step of the run.
std::vector<uint64_t>* StepHashes = nullptr;
int32_t StepsRun = 0;

// A car to look at and listen to in place of the one the grid chose, -1 none.
int32_t ForcedListener = -1;

void OneStep() {
    if (ForcedListener >= 0) {
        GameVars.ViewedCar = GameVars.ListenerCar = static_cast<uint16_t>(ForcedListener);
    }
    RaceLogicTick();
    ++StepsRun;
    if (StepHashes != nullptr) StepHashes->push_back(testing_support::RaceStateHash());
}

using testing_support::StartRaceSession;

// The prepared race session started, stepped until it is over and its fade has run out, and
// ended.
void RunRaceSession() {
    StartRaceSession();
    while (GameVars.RaceExit == RACE_EXIT_NONE || FadeSpeed != 0) OneStep();
    EndSession();
}

// n complete slots of idle pads, as the tick leaves them.
void QueueSlots(int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        const uint16_t w = InputQueue.WriteIndex.load();
        InputQueue.Slots[w][0] = InputQueue.Slots[w][1] = IdlePadPacket();
        InputQueue.SlotState[w].store(SLOT_COMPLETE);
        InputQueue.WriteIndex.store(static_cast<uint16_t>((w + 1) % INPUT_SLOTS));
    }
}

int32_t SoundCalls = 0;
void CountSound(int32_t, int32_t) {
    ++SoundCalls;
}

class RaceSessions : public testing_support::DefaultCircuitRace {
protected:
    void SetUp() override {
        DefaultCircuitRace::SetUp();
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
        DefaultCircuitRace::TearDown();
    }

    // The record's demo race prepared as the race program prepares it, on CIRCUIT.
    void Prepare(uint8_t arcade) {
        record_.ArcadeMode = arcade;
        record_.DemoMode = 1;
        TakeRecord(record_);
        GameVars.ArcadeMode = arcade;
        GameVars.Circuit = CIRCUIT;
        LoadRace(CIRCUIT);
        // The view's presets as the circuit's load sets them up, the record's preset on show.
        InitViewingCameras();
    }

    GameRecord record_{};
};

TEST_F(RaceSessions, ADemoRaceEndsByItselfWithAFullClassification) {
    for (uint8_t arcade : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(arcade ? "arcade" : "Grand Prix");
        Prepare(arcade);
        std::memset(DriverPoints, 0, sizeof DriverPoints);
        testing_support::DebugCapture debug;
        RunRaceSession();
        EXPECT_EQ(+GameVars.Session, SESSION_RACE);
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
        EXPECT_NE(debug.text.find("RACE CLASSIFICATION"), std::string::npos);
        // A demo race leaves the record's championship alone.
        SaveChampionshipState();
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
        Prepare(0);
        if (run == 2) {
            ForcedListener = 7;
            RaceSoundHook = CountSound;
            CrashSoundHook = CountSound;
        }
        StepHashes = &runs[run];
        RunRaceSession();
        StepHashes = nullptr;
        ForcedListener = -1;
        CrashSoundHook = nullptr;
    }
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
    EXPECT_GT(SoundCalls, 0);
}

// A displayed frame runs one game step for each complete slot, five at most (the rest wait for
// the next frame), and its frame hook once, also when no slot is complete.
TEST_F(RaceSessions, AFrameRunsAStepPerCompleteSlotFiveAtMost) {
    Prepare(0);
    StartRaceSession();
    SetReplayMode(REPLAY_OFF, 1);
    const struct {
        int32_t slots, first, second;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {5, 5, 0}, {7, 5, 2}, {12, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slots);
        ResetInputQueue();
        QueueSlots(c.slots);
        GameVars.OutOfFuelTimer = 100;  // counted down by the frame hook
        const uint32_t before = ReplayFrame;
        RunFrame(RaceLogicTick, RaceFrameHook);
        EXPECT_EQ(ReplayFrame - before, static_cast<uint32_t>(c.first));
        EXPECT_EQ(+GameVars.OutOfFuelTimer, 99);
        RunFrame(RaceLogicTick, RaceFrameHook);
        EXPECT_EQ(ReplayFrame - before, static_cast<uint32_t>(c.first + c.second));
        EXPECT_EQ(+GameVars.OutOfFuelTimer, 98);
    }
    GameVars.OutOfFuelTimer = 0;
    ResetInputQueue();
}

// An exit code set while a fade runs ends the session only once the fade is over; the race runs
// on meanwhile: the clock and the cars move through the fade's steps.
TEST_F(RaceSessions, AnExitDuringAFadeWaitsForTheFadeAndTheRaceRunsOn) {
    Prepare(0);
    StartRaceSession();
    for (int32_t step = 0; step < 300; ++step) OneStep();
    EXPECT_FALSE(FrameLoopDone());
    GameVars.RaceExit = RACE_EXIT_SESSION_OVER;
    FadeOut(16);
    const uint32_t clock = RaceClock;
    const LongVector place = Cars[3].Body.Position;
    int32_t fadeSteps = 0;
    while (!FrameLoopDone() && fadeSteps < 100) {
        OneStep();
        ++fadeSteps;
    }
    EXPECT_TRUE(FrameLoopDone());
    EXPECT_EQ(FadeSpeed, 0);
    EXPECT_GT(fadeSteps, 8);  // a fade of 16 a step from full light
    EXPECT_LT(fadeSteps, 100);
    EXPECT_GT(RaceClock, clock + static_cast<uint32_t>(fadeSteps) * 30);
    EXPECT_TRUE(Cars[3].Body.Position.x != place.x || Cars[3].Body.Position.y != place.y)
        << "the cars drive on";
    GameVars.RaceExit = RACE_EXIT_NONE;
}

// Player 1's Arcade race from pole, his pad driving along the racing line through the frame
// loop: each displayed frame finds one complete slot holding the pad he holds, and runs the steps
// of the complete slots until the session's end as the race program's frame loop does. At
// TimeOutStep the Arcade time is made to run out at the next step, as if the player had come to
// it with two frames left.
int32_t TimeOutStep = -1;
int32_t FirstExtensionStep = -1;  // the step the first checkpoint's time was added at

void ArcadeStep() {
    const int16_t checkpoint = ArcadeCheckpoint;
    RaceLogicTick();
    ++StepsRun;
    if (StepsRun == TimeOutStep) ArcadeTimer = FrameStep;
    if (FirstExtensionStep < 0 && checkpoint == 1 && ArcadeCheckpoint == 2)
        FirstExtensionStep = StepsRun;
}

class ArcadePlayerRace : public RaceSessions {
protected:
    void PreparePlayer() {
        record_.RandomSeed = 4321;  // the race's draws move the record's seed on
        record_.ArcadeMode = 1;
        record_.DemoMode = 0;
        record_.Session = SESSION_RACE;
        TakeRecord(record_);
        GameVars.DemoMode = 0;
        GameVars.ArcadeMode = 1;
        GameVars.Circuit = CIRCUIT;
        LoadRace(CIRCUIT);
        if (HasFatalFailure()) return;
        // The player's row, the last, moves to pole: no traffic ahead of him.
        StartRaceSession([] {
            const int32_t rows = GameVars.QualifyCount;
            std::rotate(QualifyingOrder, QualifyingOrder + rows - 1, QualifyingOrder + rows);
        });
        SetReplayMode(REPLAY_OFF, 1);
        ResetInputQueue();
        StepsRun = 0;
        FirstExtensionStep = -1;
        place_ = 0;
    }

    // One displayed frame: the player's pad for what he sees into a slot, then the frame's steps.
    void Frame() {
        const Car& car = *PlayerCars[0];
        place_ = FindTrackPosition(car.Body.Position.x, car.Body.Position.y,
                                   static_cast<int32_t>(place_ >> 12), place_);
        PadPacket pad = IdlePadPacket();
        pad.Buttons = static_cast<uint16_t>(
            ~testing_support::RacingLineButtons(car.Body, static_cast<int32_t>(place_ >> 12)));
        const uint16_t w = InputQueue.WriteIndex.load();
        InputQueue.Slots[w][0] = pad;
        InputQueue.Slots[w][1] = IdlePadPacket();
        InputQueue.SlotState[w].store(SLOT_COMPLETE);
        InputQueue.WriteIndex.store(static_cast<uint16_t>((w + 1) % INPUT_SLOTS));
        RunFrame(ArcadeStep, RaceFrameHook, FrameLoopDone);
    }

    uint32_t place_ = 0;
};

// The Arcade time runs out just before the first checkpoint: the car rolls on through the
// ending's delay, reaches the checkpoint, and its time extension calls the ending off and puts
// the player back in the race.
TEST_F(ArcadePlayerRace, ACheckpointReachedDuringTheTimeOutsDelayPutsThePlayerBackInTheRace) {
    constexpr int32_t FRAMES = 3000;
    constexpr int32_t LEAD = 30;  // steps before the checkpoint that the time runs out
    // The race as the player drives it, to find when he reaches the first checkpoint.
    TimeOutStep = -1;
    PreparePlayer();
    if (HasFatalFailure()) return;
    ASSERT_NE(PlayerCars[0], nullptr);
    for (int32_t frame = 0; frame < FRAMES && FirstExtensionStep < 0; ++frame) Frame();
    ASSERT_GT(FirstExtensionStep, LEAD) << "the player never reached the first checkpoint";
    const int32_t checkpointStep = FirstExtensionStep;

    // The same race, with the time running out LEAD steps before that.
    TimeOutStep = checkpointStep - LEAD;
    PreparePlayer();
    bool endingStarted = false, rescued = false;
    const Car& car = *PlayerCars[0];
    const PlayerRaceRecord& player = PlayerRaceRecords[0];
    for (int32_t frame = 0; frame < FRAMES && !FrameLoopDone() && !rescued; ++frame) {
        Frame();
        if (StepsRun > TimeOutStep && GameVars.RaceExit == RACE_EXIT_RACE_OVER && FadeDelay != 0 &&
            car.FinishPosition == FINISH_RETIRED)
            endingStarted = true;
        rescued = endingStarted && GameVars.RaceExit == RACE_EXIT_NONE;
    }
    TimeOutStep = -1;
    EXPECT_TRUE(endingStarted) << "the time ran out and the ending waited on its delay";
    ASSERT_TRUE(rescued) << "the session ended after " << StepsRun << " steps";
    EXPECT_GT(FirstExtensionStep, checkpointStep) << "the car rolled, slower, to the checkpoint";
    EXPECT_GT(ArcadeTimer, 0);
    EXPECT_EQ(car.FinishPosition, 0);
    EXPECT_EQ(player.Racing, 1);
    EXPECT_EQ(player.Finished, 0);
    EXPECT_STREQ(HudMessage.Text, "TIME EXTENDED");
    // The race goes on: the frame loop does not leave for the session's end.
    for (int32_t frame = 0; frame < 300; ++frame) Frame();
    EXPECT_FALSE(FrameLoopDone());
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_NONE);
}

// A wing's debris is made while the camera preset on show is not 0. A preset the player steps to
// stays on show into the sessions that follow, and the debris follows it there: the session's
// start takes nothing from the record's preset, read when the circuit was loaded.
TEST_F(RaceSessions, TheWingDebrisFollowsTheCameraPresetOnShowIntoTheNextSession) {
    const struct {
        uint8_t recorded;
        uint16_t button;  // pressed three times in the session before
        int32_t shown;
        bool debris;
    } cases[] = {{3, PAD_L1, 0, false}, {0, PAD_R1, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.recorded));
        record_.CameraPreset = c.recorded;
        Prepare(0);
        StartRaceSession();
        ASSERT_EQ(ViewState.Preset, c.recorded);
        for (int32_t press = 0; press < 6; ++press) {
            PadPacket pad = IdlePadPacket();
            if (press % 2 == 0) pad.Buttons = static_cast<uint16_t>(~c.button);
            LocalPads[0].Store(pad);
            ViewCameraInput();
        }
        LocalPads[0].Store(IdlePadPacket());
        ASSERT_EQ(ViewState.Preset, c.shown);
        // The next session.
        GameVars.Session = SESSION_RACE;
        StartRaceSession();
        EXPECT_EQ(ViewState.Preset, c.shown);
        EXPECT_EQ(CurrentCameraPreset, static_cast<uint32_t>(c.shown));
        GameVars.Damage = 1;
        SpawnFrontWingDebris(5);
        EXPECT_EQ(TaskCount() > 0, c.debris);
        EXPECT_NE(Cars[5].EventFlags & CAR_FRONT_WING_LOST, 0) << "the wing is lost all the same";
    }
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
        {"across the line half a second after the winner", 0, HOME + 500, HOME + 500, 0, 0, true},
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

namespace {

// The end of a race session and the race program's finish, on a classification made by hand.
class SessionEnd : public ::testing::Test {
protected:
    void SetUp() override {
        record_ = GameRecord{};
        record_.Rounds = 17;
        Record = &record_;
        InitDriverRoster();
        InitTeamRoster();
        InitGameVars(&record_);
        GameVars.Session = SESSION_RACE;
        GameVars.NumCars = 4;
        GameVars.PlayerDriver[0] = 3;
        GameVars.PlayerDriver[1] = 8;
        std::memset(Cars, 0, sizeof Cars);
        std::memset(DriverPoints, 0, sizeof DriverPoints);
        for (int32_t i = 0; i < MAX_CARS; ++i) Classification[i] = {NO_CLASSIFIED_CAR, 0, 0};
    }
    void TearDown() override { Record = nullptr; }

    // Car i drives drivers[i] and is classified i + 1.
    void Classify(std::initializer_list<int16_t> drivers) {
        uint8_t car = 0;
        for (const int16_t d : drivers) {
            Cars[car].Driver = d;
            Cars[car].FinishPosition = static_cast<uint8_t>(car + 1);
            Classification[car] = {car, 5, 60000u + car};
            ++car;
        }
    }
    GameRecord record_{};
};

TEST_F(SessionEnd, TheLadderDuelGivesBackTheChancesOrCostsOne) {
    const struct {
        std::initializer_list<int16_t> order;
        bool playerRetired;
        uint8_t chances, after;
    } cases[] = {
        {{3, 8, 1, 2}, false, 1, 3},  // ahead of the rival: all three chances back
        {{8, 3, 1, 2}, false, 3, 2},  // behind: one chance fewer
        {{3, 8, 1, 2}, true, 2, 1},   // ahead but retired counts as behind
        {{1, 2, 8, 5}, false, 1, 0},  // not classified at all
    };
    for (const auto& c : cases) {
        SetUp();
        Classify(c.order);
        if (c.playerRetired) Cars[0].FinishPosition = FINISH_RETIRED;
        GameVars.LadderChances = c.chances;
        LadderDuelCheck();
        EXPECT_EQ(+GameVars.LadderChances, c.after) << int(c.chances);
    }
}

// EndSession's exit code 6 (the end-of-race menu's choice in a series) by the round's outcome.
TEST_F(SessionEnd, ContinuingARoundFollowsTheSeriesBookkeeping) {
    const struct {
        uint16_t type;
        int16_t round;
        uint8_t chances;
        uint16_t exit;
        int16_t roundAfter;
        int8_t recordRound;  // as SaveChampionshipState stores it
    } cases[] = {
        {RACE_CHAMPIONSHIP, 5, 3, RACE_EXIT_CONTINUE, 6, 7},
        {RACE_CHAMPIONSHIP, 17, 3, RACE_EXIT_SERIES_DONE, -1, -1},
        {RACE_LADDER, 4, 3, RACE_EXIT_CONTINUE, 5, 6},  // duel won
        {RACE_LADDER, 12, 3, RACE_EXIT_SERIES_DONE, -1, -1},
        {RACE_LADDER, 4, 2, RACE_EXIT_RESTART, 4, 4},  // lost with chances left: raced again
        {RACE_LADDER, 4, 0, RACE_EXIT_QUIT, 4, -1},    // the last chance gone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.type << " round " << c.round << " chances " << int(c.chances));
        SetUp();
        GameVars.RaceType = c.type;
        GameVars.Rounds = c.type == RACE_LADDER ? 12 : 17;
        GameVars.Round = c.round;
        GameVars.LadderChances = c.chances;
        GameVars.EndDone = 1;  // the duel was checked: its chances stand
        // The player takes CONTINUE in the end-of-race menu.
        const auto page = EndRaceMenuPage;
        EndRaceMenuPage = [] { GameVars.RaceExit = RACE_EXIT_CONTINUE; };
        EndSession();
        EndRaceMenuPage = page;
        EXPECT_EQ(+GameVars.RaceExit, c.exit);
        EXPECT_EQ(+GameVars.Round, c.roundAfter);
        GameVars.LastRaceExit = GameVars.RaceExit;
        SaveChampionshipState();
        EXPECT_EQ(static_cast<int8_t>(record_.Round), c.recordRound);
    }
}

TEST_F(SessionEnd, QuittingOrASingleRaceStoresNoRoundToResume) {
    for (const uint16_t type : {RACE_SINGLE, RACE_CHAMPIONSHIP}) {
        SetUp();
        GameVars.RaceType = type;
        GameVars.Round = 5;
        GameVars.Circuit = 9;
        GameVars.Downforce[0] = 1;
        GameVars.Fuel[0] = 40;
        GameVars.RaceExit = GameVars.LastRaceExit =
            type == RACE_SINGLE ? RACE_EXIT_RESTART : RACE_EXIT_QUIT;
        DriverPoints[3] = 16;
        SaveChampionshipState();
        EXPECT_EQ(static_cast<int8_t>(record_.Round), ROUND_NONE);
        EXPECT_EQ(+record_.Track, 9);
        EXPECT_EQ(+record_.Downforce[0], 3);
        EXPECT_EQ(+record_.Fuel[0], 40);
        EXPECT_EQ(+record_.DriverPoints[3], 16);
    }
    // A fuel setting of 4 (fuel off) stays in the record; a demo writes nothing.
    record_.Fuel[1] = 4;
    GameVars.Fuel[1] = 100;
    SaveChampionshipState();
    EXPECT_EQ(+record_.Fuel[1], 4);
    GameVars.DemoMode = 1;
    GameVars.Circuit = 2;
    SaveChampionshipState();
    EXPECT_EQ(+record_.Track, 9);
}

// The race's set-up and display settings go back into the record when the race program
// finishes: each player's wing (4 less the race's value) and fuel, the ladder's chances, the camera
// preset on show, the speed units, screen tilt, draw distance, camera lock, HUD style and player
// arrow, the filtering and racing line as DisplayFlags (filtering x 2 + racing line), and the
// custom camera's yaw, pitch, height and distance.
TEST_F(SessionEnd, TheRaceWritesItsSetUpAndDisplaySettingsBackToTheRecord) {
    const struct {
        uint8_t filtering, racingLine, flags;
    } displays[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}};
    const CameraPreset custom = CameraPresets[CUSTOM_CAMERA_PRESET];
    const int32_t preset = ViewState.Preset;
    for (const auto& d : displays) {
        SCOPED_TRACE(testing::Message() << int{d.filtering} << int{d.racingLine});
        SetUp();
        GameVars.RaceType = RACE_CHAMPIONSHIP;
        GameVars.Round = 4;
        GameVars.Circuit = 11;
        GameVars.Downforce[0] = 0;
        GameVars.Downforce[1] = 3;
        GameVars.Fuel[0] = 30;
        GameVars.Fuel[1] = 70;
        GameVars.LadderChances = 2;
        GameVars.SpeedUnits = 1;
        GameVars.ScreenTilt = 1;
        GameVars.DrawDistance = 3;
        GameVars.CameraLocked = 1;
        GameVars.HudStyle = 2;
        GameVars.PlayerArrow = 1;
        GameVars.Filtering = d.filtering;
        GameVars.RacingLine = d.racingLine;
        ViewState.Preset = 4;
        CameraPresets[CUSTOM_CAMERA_PRESET] = {100, 200, 300, 400, 0};
        SaveChampionshipState();
        EXPECT_EQ(+record_.Round, 5);
        EXPECT_EQ(+record_.Track, 11);
        EXPECT_EQ(+record_.Downforce[0], 4);
        EXPECT_EQ(+record_.Downforce[1], 1);
        EXPECT_EQ(+record_.Fuel[0], 30);
        EXPECT_EQ(+record_.Fuel[1], 70);
        EXPECT_EQ(+record_.LadderChances, 2);
        EXPECT_EQ(+record_.CameraPreset, 4);
        EXPECT_EQ(+record_.SpeedUnits, 1);
        EXPECT_EQ(+record_.ScreenTilt, 1);
        EXPECT_EQ(+record_.DrawDistance, 3);
        EXPECT_EQ(+record_.CameraLocked, 1);
        EXPECT_EQ(+record_.HudStyle, 2);
        EXPECT_EQ(+record_.PlayerArrow, 1);
        EXPECT_EQ(+record_.DisplayFlags, d.flags);
        EXPECT_EQ(record_.CustomCamera[0], 100);
        EXPECT_EQ(record_.CustomCamera[1], 200);
        EXPECT_EQ(record_.CustomCamera[2], 300);
        EXPECT_EQ(record_.CustomCamera[3], 400);
    }
    CameraPresets[CUSTOM_CAMERA_PRESET] = custom;
    ViewState.Preset = preset;
}

// RETURN TO FRONTEND after a round of a series: the round the series goes on with is stored for
// the home screen's RESUME; abandoning it in the race stores none.
TEST_F(SessionEnd, ReturningToTheMenusAfterARoundKeepsTheSeries) {
    const struct {
        const char* what;
        uint16_t type;
        uint8_t chances;
        uint16_t sessionExit;  // the code the race session ended with
        int8_t recordRound;
    } cases[] = {
        {"a championship round finished", RACE_CHAMPIONSHIP, 3, RACE_EXIT_END_REPLAY, 6},
        {"a championship round retired from", RACE_CHAMPIONSHIP, 3, RACE_EXIT_RACE_OVER, 6},
        {"a ladder duel won", RACE_LADDER, 3, RACE_EXIT_END_REPLAY, 6},
        {"a ladder duel lost, chances left", RACE_LADDER, 2, RACE_EXIT_END_REPLAY, 5},
        {"a ladder duel lost, none left", RACE_LADDER, 0, RACE_EXIT_END_REPLAY, -1},
        {"a championship abandoned in the race", RACE_CHAMPIONSHIP, 3, RACE_EXIT_QUIT, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        GameVars.RaceType = c.type;
        GameVars.Rounds = c.type == RACE_LADDER ? 12 : 17;
        GameVars.Round = 5;
        GameVars.LadderChances = c.chances;
        GameVars.LastRaceExit = c.sessionExit;
        GameVars.RaceExit = RACE_EXIT_QUIT;
        DriverPoints[3] = 16;
        SaveChampionshipState();
        EXPECT_EQ(static_cast<int8_t>(record_.Round), c.recordRound);
        EXPECT_EQ(+record_.DriverPoints[3], 16);
        EXPECT_EQ(+record_.LadderChances, c.chances);
    }
}

TEST_F(SessionEnd, ASingleRaceLapQualifiesOnlyWhenShorterThanTheLastRow) {
    for (const uint32_t lap : {69999u, 70000u}) {
        SetUp();
        GameVars.Circuit = 2;
        GameVars.ListenerCar = 1;
        record_.Hiscores.GrandPrixLaps[2][7].LapTime = 70000;
        Cars[1].QualifyingTime = lap;
        Cars[1].FinishPosition = 4;
        NextRun = NEXT_RUN_NORMAL;
        CheckHiscoreAndWin();
        const bool qualified = lap < 70000;
        EXPECT_EQ(NextRun.load(), qualified ? NEXT_RUN_SEQUENCE : NEXT_RUN_NORMAL) << lap;
        if (qualified) {
            EXPECT_EQ(+record_.PendingResult.Time, lap);
            EXPECT_EQ(+record_.PendingResult.ScoreA, 4);
            EXPECT_EQ(+record_.SequenceKind, SEQUENCE_GP_HISCORE);
        }
    }
    NextRun = NEXT_RUN_NORMAL;
}

TEST_F(SessionEnd, AWonSeventeenRoundChampionshipUnlocksTheBonusCircuit) {
    for (const uint16_t rounds : {uint16_t{17}, uint16_t{18}}) {
        SetUp();
        GameVars.RaceType = RACE_CHAMPIONSHIP;
        GameVars.Rounds = rounds;
        GameVars.Round = -1;
        DriverPoints[3] = 90;  // player 1's driver leads the standings
        DriverPoints[8] = 40;
        record_.Hiscores.GrandPrixChampionship[7].ScoreB = 10;
        record_.CheatMode = 0;
        NextRun = NEXT_RUN_NORMAL;
        CheckHiscoreAndWin();
        EXPECT_EQ(NextRun.load(), NEXT_RUN_SEQUENCE);
        EXPECT_EQ(+record_.PendingResult.Kind, RESULT_CHAMPIONSHIP);
        EXPECT_EQ(+record_.PendingResult.ScoreA, 1);
        EXPECT_EQ(+record_.PendingResult.ScoreB, 90);
        EXPECT_EQ(+record_.SequenceKind, SEQUENCE_GP_HISCORE_CREDITS);
        EXPECT_EQ((+record_.CheatMode & CHEAT_BONUS_TRACK) != 0, rounds == 17) << rounds;
    }
    NextRun = NEXT_RUN_NORMAL;
}

// The ladder's table ranks the rung reached (13 less the round lost in, 1 for a completed ladder),
// then the points, then the team: a result goes in unless row 7 holds a better rung, the same
// rung with more points, or both the same with a team rated below the player's. A
// completed championship ranks the points, then the place in the standings, then the team; no
// points never go in. A result in the table from one of the first three places of a series is
// followed by the winner's sequence.
TEST_F(SessionEnd, TheSeriesTablesRankTheRungOrThePointsThenThePlaceAndTheTeam) {
    // The player drives for a team rated between two others: drivers of a weaker and of a
    // stronger team, and three more drivers to stand ahead of him in the standings.
    const auto rating = [](int32_t d) { return TeamRoster[DriverRoster[d].Team].Rating; };
    int16_t player = -1, weaker = -1, stronger = -1;
    for (int16_t d = 0; d < 35 && player < 0; ++d)
        for (int16_t w = 0; w < 35; ++w)
            for (int16_t t = 0; t < 35; ++t)
                if (player < 0 && rating(w) < rating(d) && rating(t) > rating(d)) {
                    player = d;
                    weaker = w;
                    stronger = t;
                }
    ASSERT_GE(player, 0);
    // The player's team mate: a team rated the same.
    int16_t mate = -1;
    for (int16_t d = 0; d < 35 && mate < 0; ++d)
        if (d != player && DriverRoster[d].Team == DriverRoster[player].Team) mate = d;
    ASSERT_GE(mate, 0);
    std::vector<int16_t> others;
    for (int16_t d = 0; d < 35 && others.size() < 3; ++d)
        if (d != player) others.push_back(d);
    struct Case {
        const char* what;
        uint16_t type;
        int16_t round;                 // -1: the series completed
        uint8_t points, leaderPoints;  // the player's, and another driver's
        uint16_t rowA, rowB;           // row 7: rung or place, points
        int16_t rowDriver;
        bool in;
        uint16_t scoreA;  // the rung or place stored
        uint16_t win;     // the winner's sequence for this place, 0 none
    };
    const Case cases[] = {
        {"ladder lost in round 5: rung 8 over row 9", RACE_LADDER, 5, 6, 0, 9, 20, 0, true, 8, 1},
        {"rung 8 under row 7", RACE_LADDER, 5, 6, 0, 7, 0, 3, false, 0, 0},
        {"rung 8, fewer points", RACE_LADDER, 5, 6, 0, 8, 7, 3, false, 0, 0},
        {"rung 8, more points", RACE_LADDER, 5, 8, 0, 8, 7, 3, true, 8, 1},
        {"rung and points the same, a weaker team", RACE_LADDER, 5, 6, 0, 8, 6, weaker, false, 0,
         0},
        {"rung and points the same, a stronger team", RACE_LADDER, 5, 6, 0, 8, 6, stronger, true, 8,
         1},
        {"rung and points the same, a team rated the same", RACE_LADDER, 5, 6, 0, 8, 6, mate, true,
         8, 1},
        {"ladder completed: rung 1", RACE_LADDER, -1, 6, 0, 1, 5, 3, true, 1, 1},
        {"ladder, second in the standings", RACE_LADDER, 5, 6, 9, 9, 0, 3, true, 8, 2},
        {"ladder, fourth in the standings", RACE_LADDER, 5, 6, 9, 9, 0, 3, true, 8, 0},
        {"championship, more points", RACE_CHAMPIONSHIP, -1, 40, 0, 1, 39, 3, true, 1, 1},
        {"championship, fewer points", RACE_CHAMPIONSHIP, -1, 40, 0, 1, 41, 3, false, 0, 0},
        {"championship, the same points from further back", RACE_CHAMPIONSHIP, -1, 40, 50, 1, 40, 3,
         false, 0, 0},
        {"championship, the same points and place", RACE_CHAMPIONSHIP, -1, 40, 50, 2, 40, weaker,
         false, 0, 0},
        {"championship, the same, a stronger team", RACE_CHAMPIONSHIP, -1, 40, 50, 2, 40, stronger,
         true, 2, 2},
        {"championship, the same, a team rated the same", RACE_CHAMPIONSHIP, -1, 40, 50, 2, 40, mate,
         true, 2, 2},
        {"championship without points", RACE_CHAMPIONSHIP, -1, 0, 0, 8, 0, 3, false, 0, 0},
        {"championship not completed", RACE_CHAMPIONSHIP, 6, 40, 0, 8, 0, 3, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        GameVars.RaceType = c.type;
        GameVars.Rounds = c.type == RACE_LADDER ? 12 : 17;
        GameVars.Round = c.round;
        GameVars.Players = 1;
        GameVars.PlayerDriver[0] = player;
        DriverPoints[player] = c.points;
        // Another driver ahead in the standings: one place lower, or three for the fourth place.
        DriverPoints[others[0]] = c.leaderPoints;
        if (std::string(c.what).find("fourth") != std::string::npos)
            DriverPoints[others[1]] = DriverPoints[others[2]] = c.leaderPoints;
        HiscoreRow& row = c.type == RACE_LADDER ? record_.Hiscores.GrandPrixLadder[7]
                                                : record_.Hiscores.GrandPrixChampionship[7];
        row.ScoreA = c.rowA;
        row.ScoreB = c.rowB;
        row.Driver = static_cast<uint8_t>(c.rowDriver);
        record_.PendingResult = {};
        record_.SequenceKind = 99;
        record_.CheatMode = 0;
        WinSequence = 0;
        NextRun = NEXT_RUN_NORMAL;
        testing_support::DebugCapture debug;
        CheckHiscoreAndWin();
        // The debug output names the sequence by the place.
        const char* const sequences[] = {"WINNING SEQUENCE", "2nd SEQUENCE", "3rd SEQUENCE"};
        for (uint16_t place = 1; place <= 3; ++place) {
            EXPECT_EQ(debug.text.find(sequences[place - 1]) != std::string::npos, c.win == place)
                << sequences[place - 1];
        }
        EXPECT_EQ(debug.text.find("HI-CREDITS") != std::string::npos, c.win != 0);
        EXPECT_EQ(NextRun.load(), c.in ? NEXT_RUN_SEQUENCE : NEXT_RUN_NORMAL);
        EXPECT_EQ(+record_.SequenceKind, c.in ? SEQUENCE_GP_HISCORE_CREDITS : 99);
        if (c.in) {
            EXPECT_EQ(+record_.PendingResult.Kind,
                      c.type == RACE_LADDER ? RESULT_LADDER : RESULT_CHAMPIONSHIP);
            EXPECT_EQ(+record_.PendingResult.ScoreA, c.scoreA);
            EXPECT_EQ(+record_.PendingResult.ScoreB, c.points);
            EXPECT_EQ(+record_.PendingResult.Driver, player);
        }
        EXPECT_EQ(WinSequence, c.win);
        // Only the winner of a whole championship of 17 rounds opens the bonus circuit.
        EXPECT_EQ((record_.CheatMode & CHEAT_BONUS_TRACK) != 0,
                  c.win == 1 && c.type == RACE_CHAMPIONSHIP);
    }
    NextRun = NEXT_RUN_NORMAL;
}

// The winner's sequence follows a series alone: a single race whose lap goes into the table and
// a duel's championship that does, each with the player first in the standings, lead to the
// hiscore entry and to no winner's sequence.
TEST_F(SessionEnd, NeitherASingleRaceNorADuelHasAWinnersSequence) {
    const struct {
        const char* what;
        uint16_t type, duel;
        uint8_t kind;
    } cases[] = {
        {"single race", RACE_SINGLE, 0, SEQUENCE_GP_HISCORE},
        {"duel", RACE_CHAMPIONSHIP, 1, SEQUENCE_GP_HISCORE_CREDITS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        GameVars.RaceType = c.type;
        GameVars.Duel = c.duel;
        GameVars.Round = -1;
        GameVars.Circuit = 2;
        GameVars.ListenerCar = 0;
        Cars[0].QualifyingTime = 60000;
        record_.Hiscores.GrandPrixLaps[2][7].LapTime = 70000;
        record_.Hiscores.GrandPrixChampionship[7].ScoreB = 10;
        DriverPoints[3] = 90;  // player 1's driver leads the standings
        WinSequence = 0;
        NextRun = NEXT_RUN_NORMAL;
        testing_support::DebugCapture debug;
        CheckHiscoreAndWin();
        EXPECT_EQ(NextRun.load(), NEXT_RUN_SEQUENCE);
        EXPECT_EQ(+record_.SequenceKind, c.kind);
        EXPECT_EQ(WinSequence, 0);
        EXPECT_EQ(debug.text.find("WINNING SEQUENCE"), std::string::npos);
        EXPECT_EQ(debug.text.find("HI-CREDITS"), std::string::npos);
    }
    NextRun = NEXT_RUN_NORMAL;
}

// A demo race and a two-player game never lead to the hiscore entry, whatever the result.
TEST_F(SessionEnd, ADemoOrATwoPlayerGameNeverReachesTheHiscoreEntry) {
    const struct {
        const char* what;
        uint16_t demo, players;
        bool entry;
    } cases[] = {{"one player", 0, 1, true}, {"a demo", 1, 1, false}, {"two players", 0, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const uint16_t type : {RACE_SINGLE, RACE_CHAMPIONSHIP, RACE_LADDER}) {
            SetUp();
            GameVars.RaceType = type;
            GameVars.Rounds = type == RACE_LADDER ? 12 : 17;
            GameVars.Round = -1;
            GameVars.DemoMode = c.demo;
            GameVars.Players = c.players;
            GameVars.Circuit = 2;
            GameVars.ListenerCar = 1;
            Cars[1].QualifyingTime = 50000;  // a lap under the table's last
            record_.Hiscores.GrandPrixLaps[2][7].LapTime = 70000;
            DriverPoints[3] = 90;  // leading, far ahead of the tables' last rows
            record_.Hiscores.GrandPrixChampionship[7].ScoreB = 10;
            record_.Hiscores.GrandPrixLadder[7].ScoreA = 12;
            record_.CheatMode = 0;
            record_.PendingResult = {};
            NextRun = NEXT_RUN_NORMAL;
            CheckHiscoreAndWin();
            EXPECT_EQ(NextRun.load(), c.entry ? NEXT_RUN_SEQUENCE : NEXT_RUN_NORMAL) << type;
            if (!c.entry) {
                EXPECT_EQ(+record_.PendingResult.Time, 0u);
                EXPECT_EQ(+record_.CheatMode, 0);
            }
        }
    }
    NextRun = NEXT_RUN_NORMAL;
}

// L2 and R2 held through the session's start are not taken as presses; a new press acts once.
TEST_F(RaceSessions, TheShoulderButtonsActOnceFromTheSessionsStart) {
    Prepare(0);
    for (const uint16_t bit : {uint16_t{PAD_L2}, uint16_t{PAD_R2}}) {
        const int32_t button = std::countr_zero(uint32_t{bit});
        ResetRaceState();
        const auto press = [&](bool held) {
            MenuPads[0] = held ? bit : 0;
            FilterMenuButton(button, COMBINED_PAD);
            return (MenuPads[0] & bit) != 0;
        };
        EXPECT_FALSE(press(true)) << button << ": held from before the start";
        EXPECT_FALSE(press(false));
        EXPECT_TRUE(press(true)) << button << ": a new press";
        EXPECT_FALSE(press(true)) << button << ": held, it does not repeat";
    }
    MenuPads[0] = 0;
}

// The end of a circuit's load: a circuit whose world file holds a track block without one
// section has not loaded, and no session may start on it. A loaded one has its computer drivers
// watching the cars up to 2048 behind them, not the racing lines' own 1280.
class CircuitLoadEnd : public testing_support::DefaultCircuitTest {};

TEST_F(CircuitLoadEnd, OnlyACircuitWithTrackSectionsLoadsAndItsDriversLook2048Behind) {
    const struct {
        const char* what;
        bool sections;
    } cases[] = {{"a whole circuit", true}, {"no track section", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearComputerLines();
        ClearTrackSections();
        GameVars = GameVarsBlock{};
        GameVars.Circuit = CIRCUIT;
        GameVars.Difficulty = 2;
        tools::BuiltCircuit circuit;
        std::string error;
        ASSERT_TRUE(tools::BuildCircuit(tools::DefaultCircuitDesign(CIRCUIT),
                                        CircuitTableRow(CIRCUIT)->Directory, circuit, error))
            << error;
        if (!c.sections) {
            // The first section's grid offset gives the count: 0, no section.
            static const char TAG[] = "TRACKDAT";
            const auto at = std::search(circuit.world.begin(), circuit.world.end(), TAG, TAG + 8);
            ASSERT_NE(at, circuit.world.end());
            const size_t grid =
                static_cast<size_t>(at - circuit.world.begin()) + 8 + offsetof(TrackSection, Grid);
            std::memset(circuit.world.data() + grid, 0, sizeof(uint32_t));
        }
        std::vector<std::string> written;
        ASSERT_TRUE(tools::WriteCircuit(dir.path(), circuit, written, error)) << error;
        LoadWorld();
        EXPECT_EQ(FinishTrackLoad(), c.sections);
        EXPECT_EQ(GameVars.RaceExit, c.sections ? RACE_EXIT_LOADED : RACE_EXIT_NONE);
        if (c.sections) {
            EXPECT_EQ(AiBehindRange, 2048);
        }
    }
}

}  // namespace
