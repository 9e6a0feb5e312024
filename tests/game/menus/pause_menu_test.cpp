// The pause menu and its option pages: the items of each session and of a playback, retiring,
// the repeating draw distance, the two-machine pause and a link lost while paused, the volumes
// by race audio mode, the controls without a joystick, the abandon confirmation, and settings
// that take effect at once.
#include "game/menus/pause_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/geometry.h"
#include "game/display/race_display.h"
#include "host/display.h"
#include "platform/game_record.h"
#include "platform/graphics_device.h"
#include "platform/input.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/polygon_backend.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/race_clock.h"
#include "race/session_timing.h"
#include "tests/support/menu_steps.h"

namespace {

using hud_test::Find;
using menu_test::Press;
using menu_test::RingTurns;
using menu_test::Step;

class PauseMenuTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        record_ = GameRecord{};
        record_.MusicVolume = record_.CommentaryVolume = 50;
        record_.InCarVolume = record_.AmbientVolume = 50;
        GameVars.Record = &record_;
        savedCars_[0] = PlayerCars[0];
        savedCars_[1] = PlayerCars[1];
        joystick_ = JoystickPresent.load();
        control_ = ControlMode.load();
        joyType_ = JoyType.load();
    }
    void TearDown() override {
        PlayerCars[0] = savedCars_[0];
        PlayerCars[1] = savedCars_[1];
        JoystickPresent = joystick_;
        ControlMode = control_;
        JoyType = joyType_;
        Link.link = 0;
        LinkRunning = 0;
        LinkAborted = 0;
        MenuTest::TearDown();
    }
    // The page `setup` opens on, with the options menu's button repeat, the cursor on `item`.
    static void Page(MenuHandler setup, int16_t item) {
        OptionsMenuSetup();
        setup();
        InRaceMenu.Cursor = item;
    }
    static bool Shows(const char* text) {
        menu_test::MenuTest::Frame();
        return Find(GameVars.ArcadeMode ? ArcadeFont : MainFont, text) != nullptr;
    }
    GameRecord record_{};
    Car* savedCars_[2]{};
    uint32_t joystick_ = 0, control_ = 0, joyType_ = 0;
};

TEST_F(PauseMenuTest, ThePauseMenuOffersTheSessionsOwnItem) {
    const struct {
        int16_t session;
        bool playback;
        const char* item;
        int16_t x;
    } cases[] = {
        {SESSION_PRACTICE, false, "END PRACTICE SESSION", 92},
        {SESSION_QUALIFY, false, "END QUALIFY SESSION", 86},
        {SESSION_RACE, false, "RETIRE FROM RACE", 91},
        {SESSION_RACE, true, "ABORT REPLAY", 91},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        GameVars.Session = c.session;
        ReplayMode = c.playback ? REPLAY_PLAYBACK : REPLAY_OFF;
        PauseMenuSetup();
        EXPECT_EQ(InRaceMenu.Cursor, 0);
        EXPECT_EQ(InRaceMenu.Last, 1);
        EXPECT_EQ(InRaceMenu.X, c.x);
        EXPECT_TRUE(Shows("OPTIONS"));
        EXPECT_TRUE(Shows(c.item));
    }
}

TEST_F(PauseMenuTest, InAPlaybackTheAbandonItemIsDimmedAndDoesNothing) {
    ReplayMode = REPLAY_PLAYBACK;
    LocalPads[0].Store(IdlePadPacket());
    OptionsMenuSetup();
    InRaceMenu.Cursor = 5;
    menu_test::MenuTest::Frame();
    StringNode* item = Find(MainFont, "ABANDON RACE");
    ASSERT_NE(item, nullptr);
    EXPECT_LT(item->R, 160);  // the dimmed highlight
    const RingTurns before = RingTurns::Now();
    // A playback's menu follows this machine's own pad.
    PadPacket pad = IdlePadPacket();
    pad.Buttons = static_cast<uint16_t>(~PAD_FACE_DOWN);
    Step(0);
    LocalPads[0].Store(pad);
    Step(0);
    LocalPads[0].Store(IdlePadPacket());
    Step(0);
    EXPECT_EQ(InRaceMenu.Last, 5);  // still the options menu
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_NONE);
    EXPECT_EQ(SelectRing.Index, before.select);
}

TEST_F(PauseMenuTest, YesToRetireRetiresTheRunningCarsAndEndsTheSession) {
    const struct {
        int16_t session;
        uint16_t exit;
    } cases[] = {{SESSION_RACE, RACE_EXIT_RACE_OVER}, {SESSION_QUALIFY, RACE_EXIT_SESSION_OVER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.session);
        GameVars.Session = c.session;
        GameVars.RaceExit = RACE_EXIT_NONE;
        FadeSpeed = 0;
        Car running{}, finished{};
        running.Controller = 0;
        finished.Controller = 1;
        finished.FinishPosition = 3;
        PlayerCars[0] = &running;
        PlayerCars[1] = &finished;
        PauseMenuSetup();
        Press(PAD_DOWN);
        Press(PAD_FACE_DOWN);  // the confirmation, NO first
        EXPECT_EQ(InRaceMenu.Cursor, 1);
        Press(PAD_UP);
        Press(PAD_FACE_DOWN);  // YES
        EXPECT_EQ(running.FinishPosition, FINISH_RETIRED);
        EXPECT_EQ(finished.FinishPosition, 3);
        EXPECT_EQ(GameVars.RaceExit, c.exit);
        EXPECT_EQ(FadeSpeed, -16);
    }
}

// Two players race: YES to RETIRE FROM RACE retires the car of the player who paused, on both
// machines alike, and the race goes on, unpaused, for the other; the machine of the player who
// retired turns its view to the other car after a while. The other's retirement ends the race.
TEST_F(PauseMenuTest, WithTwoPlayersOnlyThePlayerWhoPausedRetiresAndTheRaceGoesOn) {
    for (const uint16_t local : {uint16_t{0}, uint16_t{1}}) {
        SCOPED_TRACE(local);
        GameVars.Session = SESSION_RACE;
        GameVars.Players = 2;
        GameVars.TwoMachines = 1;
        GameVars.LocalPlayer = local;
        GameVars.RaceExit = RACE_EXIT_NONE;
        GameVars.OutOfFuelTimer = 0;
        Link.link = 1;
        LinkRunning = 1;
        FadeSpeed = 0;
        Car cars[2]{};
        for (int16_t p = 0; p < 2; ++p) {
            cars[p].Controller = cars[p].PlayerSlot = p;
            PlayerCars[p] = &cars[p];
            PlayerRaceRecords[p] = PlayerRaceRecord{};
            PlayerRaceRecords[p].Racing = 1;
        }
        for (const uint16_t player : {uint16_t{1}, uint16_t{0}}) {
            SCOPED_TRACE(player);
            PauseState = static_cast<uint16_t>(player + 1);
            PauseMenuSetup();
            Press(PAD_DOWN, player);
            Press(PAD_FACE_DOWN, player);
            Press(PAD_UP, player);
            Press(PAD_FACE_DOWN, player);  // YES
            EXPECT_EQ(cars[player].FinishPosition, FINISH_RETIRED);
            EXPECT_EQ(PlayerRaceRecords[player].Finished, 1);
            EXPECT_EQ(PlayerRaceRecords[player].Racing, 0);
            if (player == 1) {
                // The race goes on, unpaused, player 1 still in it.
                EXPECT_EQ(cars[0].FinishPosition, 0);
                EXPECT_EQ(PlayerRaceRecords[0].Finished, 0);
                EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_NONE);
                EXPECT_EQ(FadeSpeed, 0);
                EXPECT_EQ(PauseState, 0);
                EXPECT_EQ(InRaceMenu.Select, NoMenuHandler);
                EXPECT_EQ(uint16_t{GameVars.OutOfFuelTimer}, local == 1 ? RETIRED_VIEW_FRAMES : 0);
            }
        }
        // Nobody races on.
        EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_RACE_OVER);
        EXPECT_EQ(FadeSpeed, -16);
    }
}

// What is not in a recording, a player leaving the race, is done again by its playback at the
// same moment of the race: the step after the pause in which the player retired, the step in
// which the other machine was found gone.
TEST_F(PauseMenuTest, APlaybackTakesThePlayersOutAtTheMomentTheyLeft) {
    GameVars.Session = SESSION_RACE;
    GameVars.Players = 2;
    GameVars.TwoMachines = 1;
    GameVars.LocalPlayer = 0;
    GameVars.RaceExit = RACE_EXIT_NONE;
    Car cars[2]{};
    auto fresh = [&] {
        for (int16_t p = 0; p < 2; ++p) {
            cars[p] = Car{};
            cars[p].Controller = cars[p].PlayerSlot = p;
            PlayerCars[p] = &cars[p];
            PlayerRaceRecords[p] = PlayerRaceRecord{};
            PlayerRaceRecords[p].Racing = 1;
        }
    };
    fresh();
    ForgetLeavingPlayers();
    ReplayMode = REPLAY_RECORD;
    // Player 1 retires in a pause after the step that brought the clock to 3600; the other
    // machine is found gone at the step of 7200.
    Link.link = 1;
    LinkRunning = 1;
    SteadyClock = 3600;
    RetireLeavingPlayers();
    EXPECT_EQ(cars[1].FinishPosition, 0) << "still linked";
    EXPECT_FALSE(RetirePlayer(0, SteadyClock + 1));
    SteadyClock = 7200;
    LinkAborted = 1;
    RetireLeavingPlayers();
    EXPECT_EQ(cars[1].FinishPosition, FINISH_RETIRED);
    EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_RACE_OVER);

    // The playback of that race.
    fresh();
    GameVars.RaceExit = RACE_EXIT_NONE;
    ReplayMode = REPLAY_PLAYBACK;
    const struct {
        uint32_t clock;
        uint8_t first, second;
    } steps[] = {{3600, 0, 0},
                 {3636, FINISH_RETIRED, 0},
                 {7164, FINISH_RETIRED, 0},
                 {7200, FINISH_RETIRED, FINISH_RETIRED}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.clock);
        SteadyClock = step.clock;
        RetireLeavingPlayers();
        EXPECT_EQ(cars[0].FinishPosition, step.first);
        EXPECT_EQ(cars[1].FinishPosition, step.second);
    }
    EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_NONE) << "a playback ends where its recording does";
    ReplayMode = REPLAY_OFF;
    ForgetLeavingPlayers();
}

TEST_F(PauseMenuTest, LeftHeldOnDrawDistanceStepsOnceThenRepeatsAfterTheDelay) {
    GameVars.DrawDistance = 1;  // MEDIUM
    Page(ScreenOptionsSetup, 3);
    Step(0);
    std::vector<int> changedAt;
    std::vector<int> values;
    uint8_t last = GameVars.DrawDistance;
    for (int step = 0; step < 21; ++step) {
        Step(PAD_LEFT);
        if (GameVars.DrawDistance != last) {
            changedAt.push_back(step);
            values.push_back(GameVars.DrawDistance);
            last = GameVars.DrawDistance;
        }
    }
    // Once at the press, again after the delay of 9 steps, then every 4 (each counted from the
    // step after the last), LOW wrapping to MAX.
    EXPECT_EQ(changedAt, (std::vector<int>{0, 10, 15, 20}));
    EXPECT_EQ(values, (std::vector<int>{0, 3, 2, 1}));
    // And the projection follows at once.
    EXPECT_FLOAT_EQ(Projection.Far, 15000.0f);
}

TEST_F(PauseMenuTest, InATwoMachinePauseOnlyThePausingPlayersPadCountsAndOnlyItsMachineChanges) {
    GameVars.TwoMachines = 1;
    Link.link = 1;
    LinkRunning = 1;
    PauseState = 2;  // player 2 paused
    for (const uint16_t local : {uint16_t{0}, uint16_t{1}}) {
        SCOPED_TRACE(local);
        GameVars.LocalPlayer = local;
        GameVars.CameraLocked = 0;
        Page(ScreenOptionsSetup, 0);
        Press(PAD_DOWN, 0);  // player 1's pad: nothing
        EXPECT_EQ(InRaceMenu.Cursor, 0);
        Press(PAD_DOWN, 1);  // player 2's: CAMERA on both machines
        EXPECT_EQ(InRaceMenu.Cursor, 1);
        Press(PAD_FACE_DOWN, 1);
        EXPECT_EQ(GameVars.CameraLocked, local == 1 ? 1 : 0);
        Press(PAD_UP, 1);
        Press(PAD_FACE_DOWN, 1);  // RETURN works on both
        EXPECT_EQ(InRaceMenu.Last, 5);
        EXPECT_EQ(PauseState, 2);
    }
}

TEST_F(PauseMenuTest, ALinkLostWhilePausedLeavesTheMenuToThisMachinesPad) {
    GameVars.TwoMachines = 1;
    GameVars.LocalPlayer = 0;
    PauseState = 2;  // the other machine's player paused, and then its machine went
    Link.link = 0;
    Page(ScreenOptionsSetup, 0);
    Press(PAD_DOWN, 0);
    EXPECT_EQ(PauseState, 1);  // this machine's START resumes now
    EXPECT_EQ(InRaceMenu.Cursor, 1);
    Press(PAD_FACE_DOWN, 0);
    EXPECT_EQ(GameVars.CameraLocked, 1);
}

TEST_F(PauseMenuTest, CdVolumeFollowsTheRaceAudioModeAndVolumesStepByTwoWithinTheirRange) {
    const struct {
        const char* what;
        uint8_t sound;
        int16_t item;
        uint8_t start;
        uint16_t pressed;
        uint8_t GameRecord::*volume;
        int after;  // -1: no volume changes
        const char* shown;
    } cases[] = {
        {"cd off", RACE_AUDIO_OFF, 1, 50, PAD_RIGHT, &GameRecord::MusicVolume, -1, "CD VOLUME 0"},
        {"cd music", RACE_AUDIO_MUSIC, 1, 50, PAD_RIGHT, &GameRecord::MusicVolume, 52,
         "CD VOLUME 52"},
        {"cd commentary", RACE_AUDIO_COMMENTARY, 1, 50, PAD_LEFT, &GameRecord::CommentaryVolume, 48,
         "CD VOLUME 48"},
        {"in-car top", RACE_AUDIO_OFF, 2, 100, PAD_RIGHT, &GameRecord::InCarVolume, -1,
         "IN-CAR VOLUME 100"},
        {"ambient bottom", RACE_AUDIO_OFF, 3, 0, PAD_LEFT, &GameRecord::AmbientVolume, -1,
         "AMBIENT VOLUME 0"},
        {"ambient", RACE_AUDIO_OFF, 3, 0, PAD_RIGHT, &GameRecord::AmbientVolume, 2,
         "AMBIENT VOLUME 2"},
    };
    GameVars.Language = 1;  // value items as one text
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameVars.Sound = c.sound;
        record_ = GameRecord{};
        record_.MusicVolume = record_.CommentaryVolume = 50;
        record_.*c.volume = c.start;
        Page(SoundOptionsSetup, c.item);
        const RingTurns sounds = RingTurns::Now();
        Press(c.pressed);
        const bool changed = c.after >= 0;
        EXPECT_EQ(record_.*c.volume, changed ? c.after : c.start);
        EXPECT_EQ(VolumeTestRing.Index != sounds.volume, changed);
        EXPECT_EQ(SelectRing.Index, sounds.select);
        // The French labels are the table's; the volume sits after them.
        const std::string label = LabelText(c.item == 1   ? LABEL_CD_VOLUME
                                            : c.item == 2 ? LABEL_IN_CAR_VOLUME
                                                          : LABEL_AMBIENT_VOLUME);
        const std::string value = std::string(c.shown).substr(std::string(c.shown).rfind(' '));
        EXPECT_TRUE(Shows((label + value).c_str())) << label + value;
    }
}

TEST_F(PauseMenuTest, ControlsStepThroughTheDevicesOnlyWithAJoystick) {
    Page(ControlOptionsSetup, 1);
    JoystickPresent = 0;
    ControlMode = CONTROL_KEYBOARD;
    const RingTurns before = RingTurns::Now();
    Press(PAD_RIGHT);
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(ControlMode.load(), CONTROL_KEYBOARD);
    EXPECT_EQ(SelectRing.Index, before.select);
    EXPECT_TRUE(Shows("KEYBOARD"));

    JoystickPresent = 1;
    const char* const forward[] = {"ANALOG JOY.", "DIGITAL JOY.", "KEYBOARD"};
    for (const char* shown : forward) {
        Press(PAD_RIGHT);
        EXPECT_TRUE(Shows(shown)) << shown;
    }
    Press(PAD_LEFT);
    EXPECT_EQ(ControlMode.load(), CONTROL_JOYSTICK);
    EXPECT_EQ(JoyType.load(), JOY_DIGITAL);
}

TEST_F(PauseMenuTest, NoInTheAbandonConfirmationGoesBackToTheOptionsOnReturn) {
    OptionsMenuSetup();
    Press(PAD_UP);  // ABANDON RACE
    Press(PAD_FACE_DOWN);
    EXPECT_STREQ(InRaceMenu.Question, "ABANDON RACE");
    EXPECT_EQ(InRaceMenu.Cursor, 1);
    Press(PAD_FACE_DOWN);  // NO
    EXPECT_EQ(InRaceMenu.Last, 5);
    EXPECT_EQ(InRaceMenu.Cursor, 0);
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_NONE);

    GameVars.RaceType = RACE_CHAMPIONSHIP;
    Press(PAD_UP);
    Press(PAD_FACE_DOWN);
    EXPECT_STREQ(InRaceMenu.Question, "ABANDON CHAMPIONSHIP");
    Press(PAD_UP);
    Press(PAD_FACE_DOWN);  // YES
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
    EXPECT_EQ(Suspend.load(), 0);
}

TEST_F(PauseMenuTest, ScreenAndDisplaySettingsTakeEffectAtOnce) {
    const uint32_t colourKey = ColourKeyMode;
    GouraudShading = 1;
    Page(ScreenOptionsSetup, 5);
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(GouraudShading, 0u);
    EXPECT_EQ(ShadeMode, uint32_t{host::SHADE_FLAT});
    Press(PAD_RIGHT);
    EXPECT_EQ(GouraudShading, 1u);
    EXPECT_EQ(ShadeMode, uint32_t{host::SHADE_GOURAUD});

    // Filtering stays as it is while textures use the colour key.
    GameVars.Filtering = 0;
    InRaceMenu.Cursor = 4;
    ColourKeyMode = 1;
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(GameVars.Filtering, 0);
    ColourKeyMode = 0;
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(GameVars.Filtering, 1);
    ColourKeyMode = colourKey;

    SkyEnabled = 1;
    GameVars.RacingLine = 0;
    GameVars.SpeedUnits = 1;
    Page(DisplayOptionsSetup, 1);
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(GameVars.SpeedUnits, 0);
    EXPECT_TRUE(Shows("MPH"));
    InRaceMenu.Cursor = 3;
    Press(PAD_LEFT);
    EXPECT_EQ(GameVars.RacingLine, 1);
    InRaceMenu.Cursor = 4;
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(SkyEnabled, 0);
    SkyEnabled = 1;
}

}  // namespace
