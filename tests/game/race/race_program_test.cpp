// The race program as the control loop runs it, and its frame callbacks over a race on the grid:
// the wrong-way warning, the tunnel echo, the view after an empty tank, the session's start.
#include "game/race/race_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "game/display/race_hud.h"
#include "game/menus/pit_menu.h"
#include "game/race/frame_loop.h"
#include "game/race/game_vars.h"
#include "game/display/race_display.h"
#include "game/race/race_sessions.h"
#include "platform/control_words.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/memory_pool.h"
#include "platform/replay.h"
#include "race/computer_drivers.h"
#include "race/car.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/rosters.h"
#include "sound/tunnel_echo.h"
#include "tests/support/hud_frame.h"

namespace {

TEST(RaceProgram, TakesThePoolAfreshAndLeavesForTheMenus) {
    std::vector<uint8_t> buffer(64 * 1024);
    InitMemoryPool(buffer.data(), 64);
    GameRecord record{};
    for (int32_t quit : {0, 1}) {
        SCOPED_TRACE(quit);
        AllocMemory(1000);
        Quit = quit;
        NextRun = NEXT_RUN_SEQUENCE;
        // Without a record there is no race to load: the program leaves at once.
        EXPECT_EQ(RunRace(quit ? &record : nullptr), 0u);
        EXPECT_EQ(Pool.PoolTop, Pool.Base);
        EXPECT_EQ(Quit.load(), quit);
        // A race that ends normally goes back to the menus; one that sees Quit leaves at once.
        EXPECT_EQ(NextRun.load(), quit ? NEXT_RUN_SEQUENCE : NEXT_RUN_NORMAL);
    }
    Quit = 0;
    NextRun = NEXT_RUN_NORMAL;
    ForgetMemoryPool();
}

}  // namespace

namespace {

using hud_test::Find;

// A race on the default circuit, the field on the grid: the race program's frame callbacks and
// the overlay over it.
class RaceProgramFrame : public hud_test::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        saved_ = GameVars;
        GameVars.DemoMode = 0;
        GameVars.ArcadeMode = 0;
        GameVars.Language = 0;
        PauseState = 0;
        viewed_ = GameVars.ViewedCar;
    }
    void TearDown() override {
        GameVars = saved_;
        PauseState = 0;
        Clear();
    }
    GameVarsBlock saved_{};
    uint16_t viewed_ = 0;
};

// The wrong-way warning of the viewed car: its player's count of steps the wrong way above 10 and
// the aids not off in the pit lane's stretch; flashing, shown while the flash count modulo 40 is
// above 15; dark red, centred on 160 at y 24, in the language's words.
TEST_F(RaceProgramFrame, TheWrongWayWarningFlashesForAPlayerGoingTheWrongWay) {
    const struct {
        const char* what;
        int16_t slot, count, aid;
        uint32_t flash;
        uint8_t language;
        const char* text;  // nullptr: no warning
    } cases[] = {
        {"ten steps the wrong way", 0, 10, 0, 20, 0, nullptr},
        {"eleven", 0, 11, 0, 20, 0, "WRONG WAY"},
        {"in the pit lane's stretch", 0, 11, 1, 20, 0, "WRONG WAY"},
        {"on its pit side", 0, 11, 2, 20, 0, nullptr},
        {"flash off", 0, 40, 0, 15, 0, nullptr},
        {"flash on", 0, 40, 0, 16, 0, "WRONG WAY"},
        {"flash on to the end", 0, 40, 0, 39, 0, "WRONG WAY"},
        {"flash off again", 0, 40, 0, 55, 0, nullptr},
        {"second player", 1, 40, 0, 20, 0, "WRONG WAY"},
        {"no player's car", -1, 40, 0, 20, 0, nullptr},
        {"French", 0, 40, 0, 20, 1, "MAUVAIS SENS"},
        {"German", 0, 40, 0, 20, 2, "WRONG WAY"},
        {"Spanish", 0, 40, 0, 20, 3, "SENTIDO CONTRARIO"},
        {"Italian", 0, 40, 0, 20, 4, "DIREZIONE SBAGLIATA"},
        {"the sixth language", 0, 40, 0, 20, 5, "WRONG WAY"},
    };
    const char* const all[] = {"WRONG WAY", "MAUVAIS SENS", "SENTIDO CONTRARIO",
                               "DIREZIONE SBAGLIATA"};
    Car& car = Cars[viewed_];
    const int16_t slot = car.PlayerSlot;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Clear();
        car.PlayerSlot = c.slot;
        for (PlayerRaceRecord& r : PlayerRaceRecords) r.WrongWayCount = r.AidMode = 0;
        PlayerRaceRecord& r = PlayerRaceRecords[c.slot == 1 ? 1 : 0];
        r.WrongWayCount = c.count;
        r.AidMode = c.aid;
        GameVars.FlashCounter = c.flash;
        GameVars.Language = c.language;
        DrawRaceOverlay();
        for (const char* text : all) {
            StringNode* n = Find(MainFont, text);
            if (c.text == nullptr || std::strcmp(text, c.text) != 0) {
                EXPECT_EQ(n, nullptr) << text;
                continue;
            }
            ASSERT_NE(n, nullptr) << text;
            EXPECT_EQ(n->Y, 24);
            EXPECT_NEAR(n->X + hud_test::Width(n) / 2, 160, 1);
            EXPECT_EQ(n->R, 112);
            EXPECT_EQ(n->G, 32);
            EXPECT_EQ(n->B, 16);
        }
    }
    car.PlayerSlot = slot;
    for (PlayerRaceRecord& r : PlayerRaceRecords) r.WrongWayCount = r.AidMode = 0;
}

// The tunnel echo follows the viewed car's tunnel flag as it was before the step's car update,
// 16 a step: up to 48 in three steps, and back down to 0 the same way.
TEST_F(RaceProgramFrame, TheTunnelEchoRampsInThreeStepsEachWay) {
    TunnelEchoLevel = 0;
    const struct {
        uint8_t tunnel;
        int32_t level;
    } steps[] = {{1, 16}, {1, 32}, {1, 48}, {1, 48}, {0, 32}, {0, 16},
                 {1, 32}, {0, 16}, {0, 0},  {0, 0},  {1, 16}};
    int32_t k = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(k++);
        Cars[GameVars.ViewedCar].Tunnel = s.tunnel;
        RaceLogicTick();
        EXPECT_EQ(TunnelEchoLevel, s.level);
    }
    TunnelEchoLevel = 0;
    Cars[GameVars.ViewedCar].Tunnel = 0;
}

// A player whose car ran dry is shown the other player's car from the trackside cameras once the
// count of frames has run out; with one player the view stays.
TEST_F(RaceProgramFrame, AfterAnEmptyTankTheViewGoesToTheOtherPlayersCar) {
    const struct {
        const char* what;
        uint16_t players, local;
        bool switches;
    } cases[] = {{"player 1 ran dry", 2, 0, true},
                 {"player 2 ran dry", 2, 1, true},
                 {"one player", 1, 0, false}};
    // Two drivers with cars of the grid.
    const int16_t first = Cars[1].Driver, second = Cars[6].Driver;
    ASSERT_EQ(DriverRoster[first].CarIndex, 1);
    ASSERT_EQ(DriverRoster[second].CarIndex, 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameVars.Players = c.players;
        GameVars.LocalPlayer = c.local;
        GameVars.PlayerDriver[0] = first;
        GameVars.PlayerDriver[1] = second;
        GameVars.ViewedCar = viewed_;
        GameVars.CameraMode = CAMERA_CAR;
        GameVars.OutOfFuelTimer = 3;
        for (int frame = 0; frame < 2; ++frame) RaceFrameHook();
        EXPECT_EQ(+GameVars.ViewedCar, viewed_);
        EXPECT_EQ(+GameVars.CameraMode, CAMERA_CAR);
        RaceFrameHook();
        EXPECT_EQ(+GameVars.OutOfFuelTimer, 0);
        EXPECT_EQ(+GameVars.ViewedCar, c.switches ? (c.local == 0 ? 6 : 1) : viewed_);
        EXPECT_EQ(+GameVars.CameraMode, c.switches ? CAMERA_TRACKSIDE : CAMERA_CAR);
        RaceFrameHook();
        EXPECT_EQ(+GameVars.OutOfFuelTimer, 0);
    }
}

// Every session starts with the Arcade pit bonus at 20 again; a demo race views and listens to
// a computer car drawn at random from the fourth to the fourth from last of the grid, seen from
// the trackside cameras under Grand Prix rules.
TEST_F(RaceProgramFrame, ASessionStartsWithThePitBonusAndADemoPicksItsCar) {
    GameVars.ArcadePitValue = 5;
    ResetRaceState();
    EXPECT_EQ(+GameVars.ArcadePitValue, 20);
    GameVars.DemoMode = 1;
    std::set<int32_t> seen;
    for (int k = 0; k < 300; ++k) {
        GameVars.ArcadeMode = 1;
        GameVars.CameraMode = CAMERA_CAR;
        StartSession();
        ASSERT_EQ(+GameVars.NumCars, 26);
        EXPECT_EQ(+GameVars.ListenerCar, +GameVars.ViewedCar);
        EXPECT_EQ(+GameVars.ArcadeMode, 0);
        EXPECT_EQ(+GameVars.CameraMode, CAMERA_TRACKSIDE);
        seen.insert(GameVars.ViewedCar);
    }
    EXPECT_EQ(*seen.begin(), 3);
    EXPECT_EQ(*seen.rbegin(), 22);
    EXPECT_EQ(seen.size(), 20u);
}

// Once a frame: no pausing once this machine's player has finished the session; and while the
// viewed car, a player's, stands in its box in the pit lane with a stop asked for, the menus
// take the pad, no pausing, and the pit-stop menu is drawn for it (not in a playback).
TEST_F(RaceProgramFrame, TheFramesPauseLockAndThePitMenuOfAStandingCar) {
    const struct {
        const char* what;
        uint8_t finished;  // this machine's player's finished word
        uint8_t otherFinished;
        int16_t controller;  // of the viewed car
        uint8_t inPitLane;
        uint8_t pitState;
        uint16_t pitTimer;
        uint16_t replay;
        uint16_t lock;
        int32_t menuInput;
        bool menu;
    } cases[] = {
        {"racing", 0, 0, 0, 0, 0, 0, REPLAY_RECORD, 0, 0, false},
        {"finished", 1, 0, 0, 0, 0, 0, REPLAY_RECORD, 1, 0, false},
        {"the other player finished", 0, 1, 0, 0, 0, 0, REPLAY_RECORD, 0, 0, false},
        {"in its box", 0, 0, 0, 1, PIT_STANDING, 40, REPLAY_RECORD, 1, 1, true},
        {"player 2's car in its box", 0, 0, 1, 1, PIT_STANDING, 40, REPLAY_RECORD, 1, 1, true},
        {"finished, in its box", 1, 0, 0, 1, PIT_STANDING, 40, REPLAY_RECORD, 1, 1, true},
        {"a computer car in its box", 0, 0, -1, 1, PIT_STANDING, 40, REPLAY_RECORD, 0, 0, false},
        {"standing outside the pit lane", 0, 0, 0, 0, PIT_STANDING, 40, REPLAY_RECORD, 0, 0,
         false},
        {"in the pit lane, not in its box", 0, 0, 0, 1, PIT_STANDING - 1, 40, REPLAY_RECORD, 0, 0,
         false},
        {"in its box, no stop asked for", 0, 0, 0, 1, PIT_STANDING, 0, REPLAY_RECORD, 0, 0, false},
        {"in its box in a playback", 0, 0, 0, 1, PIT_STANDING, 40, REPLAY_PLAYBACK, 1, 1, false},
    };
    Car& car = Cars[viewed_];
    CarAI& ai = CarAIs[viewed_];
    const Car carBefore = car;
    const CarAI aiBefore = ai;
    GameVars.ViewedCar = viewed_;
    for (const uint16_t local : {uint16_t{0}, uint16_t{1}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(local);
            Clear();
            GameVars.LocalPlayer = local;
            PlayerRaceRecords[local].Finished = c.finished;
            PlayerRaceRecords[1 - local].Finished = c.otherFinished;
            car.Controller = c.controller;
            car.InPitLane = c.inPitLane;
            ai.PitState = c.pitState;
            ai.PitTimer = c.pitTimer;
            ReplayMode = c.replay;
            MenuInputMode = 0;
            PitMenuShown = 7;
            PitMenus[0].HighlightRed = PitMenus[1].HighlightRed = 0;
            PitAndPauseLock();
            EXPECT_EQ(PitMenuShown, c.lock);
            EXPECT_EQ(MenuInputMode.load(), c.menuInput);
            const int32_t row = c.controller == 1 ? 1 : 0;
            EXPECT_EQ(PitMenus[row].HighlightRed, c.menu ? 240 : 0) << "the menu drawn";
            EXPECT_EQ(hud_test::Sprites().empty(), !c.menu);
        }
    }
    car = carBefore;
    ai = aiBefore;
    ReplayMode = REPLAY_RECORD;
    MenuInputMode = 0;
    PitMenuShown = 0;
    PlayerRaceRecords[0] = PlayerRaceRecords[1] = PlayerRaceRecord{};
}

// A playback shows no head-up display, only the "REPLAY" sprite at (5, 5), blinking: on while
// the race clock modulo 2000 is above 1000. Each case's frame is compared with the frame of a
// clock with the sprite off, and with that frame and the sprite put at (5, 5) by hand.
TEST_F(RaceProgramFrame, APlaybackBlinksTheReplaySpriteEveryTwoSeconds) {
    const struct {
        uint32_t clock;
        bool shown;
    } cases[] = {{1000, false}, {1001, true},  {1999, true},  {2000, false}, {2999, false},
                 {3000, false}, {3001, true},  {4000, false}, {61001, true}};
    const int32_t active = AppActive.load();
    const uint32_t clock = RaceClock;
    const uint16_t fade = FadeLevel;
    const int16_t fadeSpeed = FadeSpeed;
    AppActive = 1;
    FadeLevel = 255;
    FadeSpeed = 0;
    ReplayMode = REPLAY_PLAYBACK;
    const auto frameAt = [](uint32_t at, bool sprite) {
        Clear();
        RaceClock = at;
        EXPECT_EQ(FramePass(), FramePassEnd::Next);
        EXPECT_EQ(RaceClock, at) << "no race step in this frame";
        if (sprite) {
            AddSprite(RaceSpriteFrames.Replay, 5, 5, 0, 255);
            DrawSprites();
        }
        EndFrame();
        return host::RecentFrame(0)->pixels;
    };
    const std::vector<uint16_t> off = frameAt(0, false), on = frameAt(0, true);
    ASSERT_NE(off, on);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        EXPECT_TRUE(frameAt(c.clock, false) == (c.shown ? on : off));
    }
    ReplayMode = REPLAY_RECORD;
    RaceClock = clock;
    AppActive = active;
    FadeLevel = fade;
    FadeSpeed = fadeSpeed;
    Clear();
}

// The pause lock of two linked machines, from the race both share: bit 0 or bit 1 for player 1
// or 2 when that player has finished, or when his own car stands in its box with a stop asked
// for; whatever car either machine views.
TEST_F(RaceProgramFrame, TheLinkedPauseLocksFollowEachPlayersOwnRace) {
    const struct {
        const char* what;
        uint8_t finished[2];
        int16_t controller;  // of the car in the box, or of car 4 when nobody stops
        uint8_t inPitLane, pitState;
        uint16_t pitTimer;
        uint16_t locks;
    } cases[] = {
        {"racing", {0, 0}, -1, 0, 0, 0, 0},
        {"player 1 finished", {1, 0}, -1, 0, 0, 0, 1},
        {"player 2 finished", {0, 1}, -1, 0, 0, 0, 2},
        {"both finished", {1, 1}, -1, 0, 0, 0, 3},
        {"player 1 in his box", {0, 0}, 0, 1, PIT_STANDING, 30, 1},
        {"player 2 in his box", {0, 0}, 1, 1, PIT_STANDING, 30, 2},
        {"player 2 in his box, player 1 finished", {1, 0}, 1, 1, PIT_STANDING, 30, 3},
        {"a computer car in its box", {0, 0}, -1, 1, PIT_STANDING, 30, 0},
        {"player 1 standing outside the pit lane", {0, 0}, 0, 0, PIT_STANDING, 30, 0},
        {"player 1 in the pit lane, not in his box", {0, 0}, 0, 1, PIT_STANDING - 1, 30, 0},
        {"player 1 in his box, no stop asked for", {0, 0}, 0, 1, PIT_STANDING, 0, 0},
    };
    Car saved[MAX_CARS];
    CarAI savedAI[MAX_CARS];
    std::memcpy(saved, Cars, sizeof saved);
    std::memcpy(savedAI, CarAIs, sizeof savedAI);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            Cars[i].Controller = -1;
            Cars[i].InPitLane = 0;
            CarAIs[i].PitState = 0;
            CarAIs[i].PitTimer = 0;
        }
        PlayerRaceRecords[0].Finished = c.finished[0];
        PlayerRaceRecords[1].Finished = c.finished[1];
        // The players' cars are 2 and 9; the one that stops is player 1's, player 2's or car 4.
        Cars[2].Controller = 0;
        Cars[9].Controller = 1;
        const int32_t stops = c.controller == 0 ? 2 : c.controller == 1 ? 9 : 4;
        Cars[stops].InPitLane = c.inPitLane;
        CarAIs[stops].PitState = c.pitState;
        CarAIs[stops].PitTimer = c.pitTimer;
        for (const uint16_t viewed : {uint16_t{2}, uint16_t{9}, uint16_t{4}}) {
            GameVars.ViewedCar = viewed;
            EXPECT_EQ(LinkedPauseLocks(), c.locks) << "viewing car " << viewed;
        }
    }
    std::memcpy(Cars, saved, sizeof saved);
    std::memcpy(CarAIs, savedAI, sizeof savedAI);
    PlayerRaceRecords[0] = PlayerRaceRecords[1] = PlayerRaceRecord{};
    GameVars.ViewedCar = viewed_;
}

}  // namespace
