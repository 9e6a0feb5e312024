// The pause menu and its option pages: the items of each session and of a playback, retiring,
// the repeating draw distance, the two-machine pause and a link lost while paused, the volumes
// by race audio mode, the controls without a joystick, the abandon confirmation, and settings
// that take effect at once.
#include "game/menus/pause_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "engine3d/geometry.h"
#include "engine3d/sky.h"
#include "game/display/race_display.h"
#include "game/display/race_panels.h"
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
#include "sound/cd_audio.h"
#include "sound/commentary.h"
#include "sound/commentary_tick.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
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

// YES to ABORT REPLAY stops the playback: no more input slots are taken, the link stops running,
// the replay is switched off and the race program is told the playback has ended; the screen
// fades out, and no exit code is set here. The player's running car is out as on a retirement.
TEST_F(PauseMenuTest, YesToAbortReplayStopsThePlaybackAndFadesOut) {
    ReplayMode = REPLAY_PLAYBACK;
    ReplayEnded = 0;
    LinkRunning = 1;
    {
        std::lock_guard<std::mutex> hold(InputLock);
        Suspend = 0;
    }
    Car running{};
    running.Controller = 0;
    PlayerCars[0] = &running;
    PlayerCars[1] = nullptr;
    // A playback's menu follows this machine's own pad.
    const auto press = [](uint16_t button) {
        PadPacket pad = IdlePadPacket();
        LocalPads[0].Store(pad);
        Step(0);
        pad.Buttons = static_cast<uint16_t>(~button);
        LocalPads[0].Store(pad);
        Step(0);
        LocalPads[0].Store(IdlePadPacket());
        Step(0);
    };
    PauseMenuSetup();
    press(PAD_DOWN);
    press(PAD_FACE_DOWN);  // the confirmation, NO first
    press(PAD_UP);
    press(PAD_FACE_DOWN);  // YES
    EXPECT_EQ(running.FinishPosition, FINISH_RETIRED);
    EXPECT_EQ(Suspend.load(), 1);
    EXPECT_EQ(LinkRunning.load(), 0);
    EXPECT_EQ(ReplayMode.load(), REPLAY_OFF);
    EXPECT_EQ(ReplayEnded.load(), 1);
    EXPECT_EQ(FadeSpeed, -16);
    EXPECT_EQ(GameVars.RaceExit, RACE_EXIT_NONE);
    ReplayEnded = 0;
    std::lock_guard<std::mutex> hold(InputLock);
    Suspend = 0;
}

// The music device's commands while a test runs: each one taken, the position asked for given.
std::vector<std::string>* MusicCommands = nullptr;
uint32_t TakeMusicCommand(const char* command, char* answer, uint32_t answerBytes) {
    if (MusicCommands != nullptr) MusicCommands->push_back(command);
    if (answer != nullptr && answerBytes > 0)
        std::snprintf(answer, answerBytes, "%s", "03:01:20:00");
    return 0;
}

TEST_F(PauseMenuTest, APauseSilencesTheRaceKeepsTheCommentarysPhrasesAndPausesTheMusic) {
    const uint8_t soundOn = SoundOn.load();
    const uint8_t tickOn = SpeechQueueTickOn.load();
    const int32_t cdState = CDState;
    std::vector<std::string> commands;
    MusicCommands = &commands;
    SetMusicCommandSender(TakeMusicCommand);
    SoundOn = 1;
    GameVars.Sound = RACE_AUDIO_COMMENTARY;
    for (uint16_t& volume : SoundState.GroupVolume) volume = 200;
    SpeechQueueTickOn = 1;
    PhraseQueue.Head = 0;  // two phrases waiting
    PhraseQueue.Tail = 3;
    CDState = CD_STATE_PLAYING;
    HudPanel = HudPanelClassification;

    PauseMenuSetup();
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_CAR], 0);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_AMBIENT], 0);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_SPEECH], 0);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_MENU], 200) << "the menu's own sounds are heard";
    EXPECT_EQ(SpeechQueueTickOn.load(), 0) << "the commentary waits";
    EXPECT_EQ(PhraseQueue.Head.load(), 0) << "and keeps its phrases";
    EXPECT_EQ(PhraseQueue.Tail.load(), 3);
    EXPECT_EQ(CDState, CD_STATE_PAUSED);
    EXPECT_NE(std::find(commands.begin(), commands.end(), "pause cdmusic"), commands.end());
    EXPECT_STREQ(CDPausePosition, "03:01:20:00") << "where the music goes on";
    // The classification board gives way to the lap times under the menu; other panels stay.
    EXPECT_EQ(HudPanel, HudPanelLapTimes);
    HudPanel = HudPanelFuel;
    PauseMenuSetup();
    EXPECT_EQ(HudPanel, HudPanelFuel);

    // Back to the pause menu from its pages: nothing is silenced or paused again.
    for (uint16_t& volume : SoundState.GroupVolume) volume = 200;
    SpeechQueueTickOn = 1;
    CDState = CD_STATE_PLAYING;
    commands.clear();
    OptionsMenuSetup();
    PauseMenuReturn();
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_CAR], 200);
    EXPECT_EQ(SpeechQueueTickOn.load(), 1);
    EXPECT_EQ(CDState, CD_STATE_PLAYING);
    EXPECT_TRUE(commands.empty());

    SetMusicCommandSender(nullptr);
    MusicCommands = nullptr;
    for (uint16_t& volume : SoundState.GroupVolume) volume = 255;
    PhraseQueue.Head = 7;
    PhraseQueue.Tail = 0;
    SpeechQueueTickOn = tickOn;
    SoundOn = soundOn;
    CDState = cdState;
    HudPanel = HudPanelLapTimes;
}

// Each menu's shaded panel, centred at (320, 176), 24 pixels a unit each way from the centre: the
// pause menu 8 x 2 in practice and in a playback, 9 x 2 in qualifying, 7 x 2 in the race; the
// options menu and the screen and display pages 7 x 4; the sound and control pages 7 x 3.
// Each menu's cursor runs over its own items, from the first up to its last and round again:
// the pause menu's two, the options menu's six, and the pages' six, five, four and two.
TEST_F(PauseMenuTest, EachMenusCursorWrapsAtItsLastItem) {
    const struct {
        const char* name;
        MenuHandler setup;
        int16_t last;
    } cases[] = {
        {"pause", PauseMenuSetup, 1},          {"options", OptionsMenuSetup, 5},
        {"screen", ScreenOptionsSetup, 5},     {"display", DisplayOptionsSetup, 4},
        {"sound", SoundOptionsSetup, 3},       {"controls", ControlOptionsSetup, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsMenuSetup();
        c.setup();
        EXPECT_EQ(InRaceMenu.Cursor, 0);
        Press(PAD_UP);
        EXPECT_EQ(InRaceMenu.Cursor, c.last);
        Press(PAD_DOWN);
        EXPECT_EQ(InRaceMenu.Cursor, 0);
        for (int16_t k = 1; k <= c.last; ++k) Press(PAD_DOWN);
        EXPECT_EQ(InRaceMenu.Cursor, c.last);
    }
}

TEST_F(PauseMenuTest, EachMenuHasItsOwnPanel) {
    struct Case {
        const char* name;
        int16_t session;
        bool playback;
        void (*setup)();
        int32_t width, height;
    };
    const Case cases[] = {
        {"pause_practice", SESSION_PRACTICE, false, PauseMenuSetup, 8, 2},
        {"pause_qualify", SESSION_QUALIFY, false, PauseMenuSetup, 9, 2},
        {"pause_race", SESSION_RACE, false, PauseMenuSetup, 7, 2},
        {"pause_playback", SESSION_RACE, true, PauseMenuSetup, 8, 2},
        {"pause_return", SESSION_QUALIFY, false, PauseMenuReturn, 9, 2},
        {"options", SESSION_RACE, false, OptionsMenuSetup, 7, 4},
        {"screen", SESSION_RACE, false, ScreenOptionsSetup, 7, 4},
        {"display", SESSION_RACE, false, DisplayOptionsSetup, 7, 4},
        {"sound", SESSION_RACE, false, SoundOptionsSetup, 7, 3},
        {"controls", SESSION_RACE, false, ControlOptionsSetup, 7, 3},
    };
    Clear();
    const host::DisplayFrame scene = Show("panel_scene");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameVars.Session = c.session;
        ReplayMode = c.playback ? REPLAY_PLAYBACK : REPLAY_OFF;
        c.setup();
        InRaceMenu.Cursor = -5;  // nothing highlighted
        Clear();
        const host::DisplayFrame& frame = Show(std::string("panel_") + c.name, [] {
            InRaceMenu.Drawn = 0;
            DrawPauseMenu();
        });
        // The box of every pixel the menu changed: the panel, its texts inside it.
        int32_t left = 640, top = 480, right = -1, bottom = -1;
        for (int32_t y = 0; y < 480; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if (frame.Rgb(x, y) != scene.Rgb(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_EQ(left, 320 - 24 * c.width);
        EXPECT_EQ(right + 1, 320 + 24 * c.width);
        EXPECT_EQ(top, 176 - 24 * c.height);
        EXPECT_EQ(bottom + 1, 176 + 24 * c.height);
    }
}

// The far distance of each setting (LOW 10000, MEDIUM 15000, HIGH 20000, MAX 30000), a stored
// value out of range taken as HIGH; the projection of the 640 x 480 display from a distance of 320
// with its near distance 50. The screen page shows the setting and steps on from it.
TEST_F(PauseMenuTest, TheDrawDistanceSetsTheFarDistanceAnOutOfRangeValueIsHigh) {
    const struct {
        uint8_t stored;
        float far;
        uint8_t kept;
        const char* shown;
        uint8_t next;  // after RIGHT or CROSS on the page
    } cases[] = {
        {0, 10000.0f, 0, "LOW", 1}, {1, 15000.0f, 1, "MEDIUM", 2}, {2, 20000.0f, 2, "HIGH", 3},
        {3, 30000.0f, 3, "MAX", 0}, {4, 20000.0f, 2, "HIGH", 3},   {200, 20000.0f, 2, "HIGH", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.stored});
        GameVars.DrawDistance = c.stored;
        Page(ScreenOptionsSetup, 3);
        EXPECT_TRUE(Shows(c.shown));
        GameVars.DrawDistance = c.stored;
        ApplyDrawDistance();
        EXPECT_EQ(GameVars.DrawDistance, c.kept);
        EXPECT_FLOAT_EQ(Projection.Far, c.far);
        EXPECT_EQ(Projection.ScreenW, 640);
        EXPECT_EQ(Projection.ScreenH, 480);
        EXPECT_EQ(Projection.Distance, 320);
        EXPECT_FLOAT_EQ(Projection.Near, 50.0f);
        for (const uint16_t button : {uint16_t{PAD_RIGHT}, uint16_t{PAD_FACE_DOWN}}) {
            GameVars.DrawDistance = c.stored;
            Press(button);
            EXPECT_EQ(GameVars.DrawDistance, c.next) << button;
        }
    }
    GameVars.DrawDistance = 2;
    ApplyDrawDistance();
}

// While SKY is highlighted each step clears the frame to what the setting shows: with the sky on
// the colour of the sky at its horizon, with it off the pale blue 177, 233, 240. On another item
// the clear colour is left alone.
TEST_F(PauseMenuTest, TheSkyItemSetsTheBackgroundItShows) {
    const uint32_t horizon = SkyColourHorizon;
    SkyColourHorizon = 0x2060C8;  // red 200, green 96, blue 32
    const auto cleared = [] {
        PresentFrame(PRESENT_NORMAL);
        PresentFrame(PRESENT_NORMAL);  // the colour a frame sets is the next frame's clear
        return host::RecentFrame(0)->Rgb(8, 8);
    };
    const auto near = [](uint32_t c, uint32_t rgb) {
        for (int shift : {16, 8, 0}) {
            const int d = static_cast<int>(c >> shift & 255) - static_cast<int>(rgb >> shift & 255);
            if (d > 8 || d < -8) return false;
        }
        return true;
    };
    SkyEnabled = 1;
    Page(DisplayOptionsSetup, 4);
    SetBackgroundColour(0, 0, 0);
    Step(0);
    uint32_t rgb = cleared();
    EXPECT_TRUE(near(rgb, 0xC86020)) << "sky on: " << std::hex << rgb;
    Press(PAD_FACE_DOWN);
    rgb = cleared();
    EXPECT_TRUE(near(rgb, 0xB1E9F0)) << "sky off: " << std::hex << rgb;
    Press(PAD_RIGHT);
    EXPECT_EQ(SkyEnabled, 1);
    EXPECT_TRUE(near(cleared(), 0xC86020));
    // Not highlighted: the colour stays.
    InRaceMenu.Cursor = 3;
    SetBackgroundColour(0, 0, 0);
    Step(0);
    EXPECT_TRUE(near(cleared(), 0x000000));
    SkyColourHorizon = horizon;
    SkyEnabled = 1;
}

// Every label of the in-race menus in every language, as the label tables give them.
const struct {
    const char* name;
    const InRaceLabel* label;
    const char* text[6];
} LABEL_TABLE[] = {
    {"OPTIONS",
     &LABEL_OPTIONS,
     {"OPTIONS", "OPTIONS", "OPTIONEN", "OPCIONES", "OPZIONI", "OPTIONS"}},
    {"END_PRACTICE",
     &LABEL_END_PRACTICE,
     {"END PRACTICE SESSION", "FIN DES ESSAIS LIBRES", "TRAINING BEENDEN", "ACABAR SESION PRACTICA",
      "FINE PROVE LIBERE", "END PRACTICE SESSION"}},
    {"END_QUALIFY",
     &LABEL_END_QUALIFY,
     {"END QUALIFY SESSION", "FIN DES QUALIFICATIONS", "QUALIFIKATION ABBRECHEN",
      "ACABAR SESION CLASIFICATORIA", "FINE SESSIONE DI QUALIFICAZIONE", "END QUALIFY SESSION"}},
    {"RETIRE",
     &LABEL_RETIRE,
     {"RETIRE FROM RACE", "RETRAIT", "RENNEN AUFGEBEN", "RETIRARSE DE LA CARRERA",
      "ABBANDONA LA GARA", "RETIRE FROM RACE"}},
    {"ABORT_REPLAY",
     &LABEL_ABORT_REPLAY,
     {"ABORT REPLAY", "RETRAIT", "RENNEN AUFGEBEN", "RETIRARSE DE LA CARRERA", "ABBANDONA LA GARA",
      "ABORT REPLAY"}},
    {"RETURN", &LABEL_RETURN, {"RETURN", "RETOUR", "ZURUCK", "VOLVER", "RITORNA", "RETURN"}},
    {"SCREEN_OPTIONS",
     &LABEL_SCREEN_OPTIONS,
     {"SCREEN OPTIONS", "CONFIGURATION ECRAN", "BILD SETUP", "AJUSTES DE PANTALLA",
      "IMPOSTAZIONE VIDEATA", "SCREEN OPTIONS"}},
    {"DISPLAY_OPTIONS",
     &LABEL_DISPLAY_OPTIONS,
     {"DISPLAY OPTIONS", "CONFIGURATION DISPLAY", "ANZEIGE SETUP", "AJUSTES DEL MARCADORES",
      "DISPLAY", "DISPLAY OPTIONS"}},
    {"SOUND_OPTIONS",
     &LABEL_SOUND_OPTIONS,
     {"SOUND OPTIONS", "CONFIGURATION SONORE", "SOUND SETUP", "AJUSTES DEL SONIDO", "SUONO",
      "SOUND OPTIONS"}},
    {"CONTROL_OPTIONS",
     &LABEL_CONTROL_OPTIONS,
     {"CONTROL OPTIONS", "CONTROL OPTIONS", "CONTROL OPTIONS", "CONTROL OPTIONS", "CONTROL OPTIONS",
      "CONTROL OPTIONS"}},
    {"ABANDON_RACE",
     &LABEL_ABANDON_RACE,
     {"ABANDON RACE", "ABANDON", "RENNEN BEENDEN", "ABANDONAR LA CARRERA", "ABBANDONA LA GARA",
      "ABANDON RACE"}},
    {"ABANDON_CHAMPIONSHIP",
     &LABEL_ABANDON_CHAMPIONSHIP,
     {"ABANDON CHAMPIONSHIP", "ABANDON CHAMPIONNAT", "MEISTERSCHAFT BEENDEN",
      "ABANDONAR EL CAMPEONATO", "ABBANDONA LA CAMPIONATO", "ABANDON CHAMPIONSHIP"}},
    {"CAMERA", &LABEL_CAMERA, {"CAMERA", "CAMERA", "KAMERA", "CAMARA", "CAMERA", "CAMERA"}},
    {"SCREEN_TILT",
     &LABEL_SCREEN_TILT,
     {"SCREEN TILT", "SCREEN TILT", "KOPFBEWEGUNG", "INCLINACION DE LA PANTALLA", "SCREEN TILT",
      "SCREEN TILT"}},
    {"DRAW_DISTANCE",
     &LABEL_DRAW_DISTANCE,
     {"DRAW DISTANCE", "DRAW DISTANCE", "DRAW DISTANCE", "DRAW DISTANCE", "DRAW DISTANCE",
      "DRAW DISTANCE"}},
    {"FILTERING",
     &LABEL_FILTERING,
     {"FILTERING", "FILTERING", "FILTERING", "FILTERING", "FILTERING", "FILTERING"}},
    {"GOURAUD",
     &LABEL_GOURAUD,
     {"GOURAUD SHADING", "GOURAUD SHADING", "GOURAUD SHADING", "GOURAUD SHADING", "GOURAUD SHADING",
      "GOURAUD SHADING"}},
    {"LOCKED", &LABEL_LOCKED, {"LOCKED", "LOCKED", "FEST", "FIJA", "LOCKED", "LOCKED"}},
    {"UNLOCKED",
     &LABEL_UNLOCKED,
     {"UNLOCKED", "UNLOCKED", "FREI", "MOVIL", "UNLOCKED", "UNLOCKED"}},
    {"OFF", &LABEL_OFF, {"OFF", "NON", "AUS", "OFF", "OFF", "OFF"}},
    {"ON", &LABEL_ON, {"ON", "OUI", "AN", "ON", "ON", "ON"}},
    {"SPEED", &LABEL_SPEED, {"SPEED", "SPEED", "TACHO", "VELOCIDAD", "SPEED", "SPEED"}},
    {"PLAYER_ARROW",
     &LABEL_PLAYER_ARROW,
     {"PLAYER ARROW", "PLAYER ARROW", "FAHRER ANZEIGE", "SENAL DEL JUGADOR", "PLAYER ARROW",
      "PLAYER ARROW"}},
    {"RACING_LINE",
     &LABEL_RACING_LINE,
     {"RACING LINE", "RACING LINE", "IDEALLINIE", "RACING LINE", "RACING LINE", "RACING LINE"}},
    {"SKY", &LABEL_SKY, {"SKY", "SKY", "SKY", "SKY", "SKY", "SKY"}},
    {"CD_VOLUME",
     &LABEL_CD_VOLUME,
     {"CD VOLUME", "VOLUME CD", "CD LAUTSTARKE", "VOLUMEN CD", "VOLUME CD", "CD VOLUME"}},
    {"IN_CAR_VOLUME",
     &LABEL_IN_CAR_VOLUME,
     {"IN-CAR VOLUME", "VOLUME INTERIEUR VOITURE", "WAGEN LAUTSTARKE", "VOLUMEN EN COCHE",
      "VOLUME IN AUTO", "IN-CAR VOLUME"}},
    {"AMBIENT_VOLUME",
     &LABEL_AMBIENT_VOLUME,
     {"AMBIENT VOLUME", "VOLUME BRUITS AMBIANTS", "UMGEBUNG LAUTSTARKE", "VOLUMEN AMBIENTAL",
      "VOLUME AMBIENTE", "AMBIENT VOLUME"}},
    {"CONTROLS",
     &LABEL_CONTROLS,
     {"CONTROLS", "CONTROLS", "CONTROLS", "CONTROLS", "CONTROLS", "CONTROLS"}},
    {"ARE_YOU_SURE",
     &LABEL_ARE_YOU_SURE,
     {"ARE YOU SURE", "CONTINUER", "WEITER", "CONTINUAR", "CONTINUA", "ARE YOU SURE"}},
    {"YES", &LABEL_YES, {"YES", "OUI", "JA", "SI", "SI", "YES"}},
    {"NO", &LABEL_NO, {"NO", "NON", "NEIN", "NO", "NON", "NO"}},
    {"CONTINUE",
     &LABEL_CONTINUE,
     {"CONTINUE", "CONTINUE", "CONTINUE", "CONTINUAR", "CONTINUE", "NEXT ROUND"}},
    {"REPLAY_RACE",
     &LABEL_REPLAY_RACE,
     {"REPLAY RACE", "REPLAY RACE", "REPLAY RACE", "REPETICION DE LA CARRERA", "REPLAY RACE",
      "REPLAY RACE"}},
    {"RETURN_TO_FRONTEND",
     &LABEL_RETURN_TO_FRONTEND,
     {"RETURN TO FRONTEND", "RETURN TO FRONTEND", "RETURN TO FRONTEND",
      "REGRESAR EL MENU PRINCIPAL", "RETURN TO FRONTEND", "MAIN MENU"}},
    {"MAIN_MENU",
     &LABEL_MAIN_MENU,
     {"MAIN MENU", "MAIN MENU", "MAIN MENU", "MAIN MENU", "MAIN MENU", "MAIN MENU"}},
    {"RESTART_RACE",
     &LABEL_RESTART_RACE,
     {"RESTART RACE", "RESTART RACE", "RESTART RACE", "VOLVER A EMPEZAR CARRERA", "RESTART RACE",
      "RESTART RACE"}},
};

TEST_F(PauseMenuTest, EveryLabelReadsAsItsTableGivesItInEveryLanguage) {
    for (const auto& row : LABEL_TABLE)
        for (int language = 0; language < 6; ++language)
            EXPECT_STREQ(row.label->Text[language], row.text[language])
                << row.name << " in language " << language;
}

// Each page draws its items' labels in the language of the race, a value item's label and value
// as one text outside English.
TEST_F(PauseMenuTest, EachPageDrawsItsLabelsInTheRacesLanguage) {
    const auto text = [](const char* name, int language) {
        for (const auto& row : LABEL_TABLE)
            if (std::string(row.name) == name) return std::string(row.text[language]);
        ADD_FAILURE() << name;
        return std::string();
    };
    struct Item {
        const char* label;
        const char* value;  // a label's name, or a text of its own after '='; nullptr: none
    };
    struct Page {
        const char* what;
        void (*setup)();
        int16_t session;
        bool playback;
        uint16_t type;
        std::vector<Item> items;
    };
    const std::vector<Page> pages = {
        {"pause, practice",
         PauseMenuSetup,
         SESSION_PRACTICE,
         false,
         RACE_SINGLE,
         {{"OPTIONS", nullptr}, {"END_PRACTICE", nullptr}}},
        {"pause, qualifying",
         PauseMenuSetup,
         SESSION_QUALIFY,
         false,
         RACE_SINGLE,
         {{"OPTIONS", nullptr}, {"END_QUALIFY", nullptr}}},
        {"pause, race",
         PauseMenuSetup,
         SESSION_RACE,
         false,
         RACE_SINGLE,
         {{"OPTIONS", nullptr}, {"RETIRE", nullptr}}},
        {"pause, playback",
         PauseMenuSetup,
         SESSION_RACE,
         true,
         RACE_SINGLE,
         {{"OPTIONS", nullptr}, {"ABORT_REPLAY", nullptr}}},
        {"options, single race",
         OptionsMenuSetup,
         SESSION_RACE,
         false,
         RACE_SINGLE,
         {{"RETURN", nullptr},
          {"SCREEN_OPTIONS", nullptr},
          {"DISPLAY_OPTIONS", nullptr},
          {"SOUND_OPTIONS", nullptr},
          {"CONTROL_OPTIONS", nullptr},
          {"ABANDON_RACE", nullptr}}},
        {"options, championship",
         OptionsMenuSetup,
         SESSION_RACE,
         false,
         RACE_CHAMPIONSHIP,
         {{"ABANDON_CHAMPIONSHIP", nullptr}}},
        {"screen",
         ScreenOptionsSetup,
         SESSION_RACE,
         false,
         RACE_SINGLE,
         {{"RETURN", nullptr},
          {"CAMERA", "LOCKED"},
          {"SCREEN_TILT", "ON"},
          {"DRAW_DISTANCE", "=HIGH"},
          {"FILTERING", "OFF"},
          {"GOURAUD", "ON"}}},
        {"screen, the other values",
         ScreenOptionsSetup,
         SESSION_QUALIFY,
         false,
         RACE_SINGLE,
         {{"CAMERA", "UNLOCKED"}, {"SCREEN_TILT", "OFF"}, {"FILTERING", "ON"}}},
        {"display",
         DisplayOptionsSetup,
         SESSION_RACE,
         false,
         RACE_SINGLE,
         {{"RETURN", nullptr},
          {"SPEED", "=KPH"},
          {"PLAYER_ARROW", "OFF"},
          {"RACING_LINE", "ON"},
          {"SKY", "ON"}}},
        {"sound",
         SoundOptionsSetup,
         SESSION_RACE,
         false,
         RACE_SINGLE,
         {{"RETURN", nullptr},
          {"CD_VOLUME", "=50"},
          {"IN_CAR_VOLUME", "=40"},
          {"AMBIENT_VOLUME", "=30"}}},
        {"controls",
         ControlOptionsSetup,
         SESSION_RACE,
         false,
         RACE_SINGLE,
         {{"RETURN", nullptr}, {"CONTROLS", "=KEYBOARD"}}},
    };
    const uint32_t control = ControlMode.load();
    for (int language = 0; language < 6; ++language) {
        for (const Page& page : pages) {
            SCOPED_TRACE(testing::Message() << page.what << ", language " << language);
            GameVars.Language = static_cast<uint8_t>(language);
            GameVars.Session = page.session;
            GameVars.RaceType = page.type;
            ReplayMode = page.playback ? REPLAY_PLAYBACK : REPLAY_OFF;
            const bool other = page.session == SESSION_QUALIFY;  // the other values
            GameVars.CameraLocked = other ? 0 : 1;
            GameVars.ScreenTilt = other ? 0 : 1;
            GameVars.DrawDistance = 2;
            GameVars.Filtering = other ? 1 : 0;
            GouraudShading = 1;
            GameVars.SpeedUnits = 1;
            GameVars.PlayerArrow = 0;
            GameVars.RacingLine = 1;
            SkyEnabled = 1;
            GameVars.Sound = RACE_AUDIO_MUSIC;
            record_.MusicVolume = 50;
            record_.InCarVolume = 40;
            record_.AmbientVolume = 30;
            ControlMode = CONTROL_KEYBOARD;
            page.setup();
            for (const Item& item : page.items) {
                const std::string label = text(item.label, language);
                std::string value;
                if (item.value != nullptr)
                    value = item.value[0] == '=' ? std::string(item.value + 1)
                                                 : text(item.value, language);
                if (value.empty() || language != 0) {
                    const std::string shown = value.empty() ? label : label + " " + value;
                    EXPECT_TRUE(Shows(shown.c_str())) << shown;
                } else {
                    EXPECT_TRUE(Shows(label.c_str())) << label;
                    EXPECT_TRUE(Shows(value.c_str())) << value;
                }
            }
        }
    }
    ControlMode = control;
    GameVars.DrawDistance = 2;
    SkyEnabled = 1;
}

// CROSS on an item of the options menu opens its page.
TEST_F(PauseMenuTest, EachOptionsItemOpensItsPage) {
    const struct {
        int16_t item;
        const char* shown;  // an item of that page alone
    } cases[] = {{1, "CAMERA"}, {2, "SPEED"}, {3, "CD VOLUME"}, {4, "CONTROLS"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        OptionsMenuSetup();
        InRaceMenu.Cursor = c.item;
        Press(PAD_FACE_DOWN);
        EXPECT_EQ(InRaceMenu.Cursor, 0);
        EXPECT_TRUE(Shows(c.shown));
        EXPECT_FALSE(Shows("SCREEN OPTIONS"));
    }
}

// Each page draws its items in order, 12 apart from its top line, a value item's value on the
// same line as its label.
TEST_F(PauseMenuTest, EachPageDrawsItsItemsOnTheirRowsAndTheValuesBesideThem) {
    const struct {
        const char* what;
        MenuHandler setup;
        int32_t top;
        std::vector<const char*> items;
        bool values;  // items from 1 on are value items
    } pages[] = {
        {"pause", PauseMenuSetup, 76, {"OPTIONS", "RETIRE FROM RACE"}, false},
        {"options",
         OptionsMenuSetup,
         60,
         {"RETURN", "SCREEN OPTIONS", "DISPLAY OPTIONS", "SOUND OPTIONS", "CONTROL OPTIONS",
          "ABANDON RACE"},
         false},
        {"screen",
         ScreenOptionsSetup,
         60,
         {"RETURN", "CAMERA", "SCREEN TILT", "DRAW DISTANCE", "FILTERING", "GOURAUD SHADING"},
         true},
        {"display",
         DisplayOptionsSetup,
         60,
         {"RETURN", "SPEED", "PLAYER ARROW", "RACING LINE", "SKY"},
         true},
        {"sound",
         SoundOptionsSetup,
         64,
         {"RETURN", "CD VOLUME", "IN-CAR VOLUME", "AMBIENT VOLUME"},
         true},
        {"controls", ControlOptionsSetup, 64, {"RETURN", "CONTROLS"}, true},
    };
    GameVars.Sound = RACE_AUDIO_MUSIC;
    for (const auto& page : pages) {
        SCOPED_TRACE(page.what);
        page.setup();
        Frame();
        for (size_t k = 0; k < page.items.size(); ++k) {
            SCOPED_TRACE(page.items[k]);
            const StringNode* label = Find(MainFont, page.items[k]);
            ASSERT_NE(label, nullptr);
            const int32_t line = page.top + 12 * static_cast<int32_t>(k);
            EXPECT_EQ(label->Y, line);
            int32_t onLine = 0;
            for (StringNode* s : hud_test::Strings()) onLine += s->Y == line ? 1 : 0;
            EXPECT_EQ(onLine, page.values && k > 0 ? 2 : 1);
        }
    }
}

// The confirmation asks its question over ARE YOU SURE, with YES and NO, in the race's language.
TEST_F(PauseMenuTest, TheConfirmationAsksInTheRacesLanguage) {
    for (int language = 0; language < 6; ++language) {
        SCOPED_TRACE(language);
        GameVars.Language = static_cast<uint8_t>(language);
        GameVars.Session = SESSION_RACE;
        PauseMenuSetup();
        Press(PAD_DOWN);
        Press(PAD_FACE_DOWN);
        for (const char* name : {"RETIRE", "ARE_YOU_SURE", "YES", "NO"}) {
            for (const auto& row : LABEL_TABLE) {
                if (std::string(row.name) == name) {
                    EXPECT_TRUE(Shows(row.text[language])) << row.text[language];
                }
            }
        }
        Press(PAD_FACE_DOWN);  // NO
    }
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
        // A volume, too, is the pausing player's machine's own.
        record_.InCarVolume = 50;
        Page(SoundOptionsSetup, 2);
        Press(PAD_RIGHT, 1);
        EXPECT_EQ(record_.InCarVolume, local == 1 ? 52 : 50);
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
    // RIGHT or CROSS step forwards.
    const struct {
        uint16_t button;
        const char* shown;
    } forward[] = {
        {PAD_RIGHT, "ANALOG JOY."}, {PAD_FACE_DOWN, "DIGITAL JOY."}, {PAD_RIGHT, "KEYBOARD"}};
    for (const auto& f : forward) {
        Press(f.button);
        EXPECT_TRUE(Shows(f.shown)) << f.shown;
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

// The magnification filters the card is given, in order: each state block the card executes is
// STATERENDER, size 8, its count, then (state, value) pairs of 32 bits.
void KeepMagnificationFilters(const uint8_t* ins, uint32_t length, void* user) {
    if (length < 4 || ins[0] != host::OP_STATERENDER) return;
    auto word = [ins](uint32_t at) {
        return ins[at] | ins[at + 1] << 8 | ins[at + 2] << 16 | uint32_t{ins[at + 3]} << 24;
    };
    const uint32_t count = ins[2] | ins[3] << 8;
    for (uint32_t i = 0; i < count && 12 + 8 * i <= length; ++i)
        if (word(4 + 8 * i) == host::RS_TEXTUREMAG)
            static_cast<std::vector<uint32_t>*>(user)->push_back(word(8 + 8 * i));
}

// FILTERING on the screen page tells the card at once: the next frame's magnified textures are
// drawn with nearest texels when it is off and smoothed when it is on.
TEST_F(PauseMenuTest, FilteringSwitchesTheCardsTextureFilterForTheNextFrame) {
    const uint32_t colourKey = ColourKeyMode;
    ColourKeyMode = 0;
    GameVars.Filtering = 1;
    SetTextureFilter(1);
    const std::vector<uint16_t> smoothed = Show("filter_on").pixels;
    std::vector<uint32_t> filters;
    host::SetExecuteObserver(KeepMagnificationFilters, &filters);
    Page(ScreenOptionsSetup, 4);
    Press(PAD_FACE_DOWN);
    host::SetExecuteObserver(nullptr, nullptr);
    EXPECT_EQ(GameVars.Filtering, 0);
    EXPECT_EQ(filters, std::vector<uint32_t>{host::FILTER_NEAREST});
    const std::vector<uint16_t> nearest = Show("filter_off").pixels;
    ASSERT_EQ(nearest.size(), smoothed.size());
    size_t differ = 0;
    for (size_t i = 0; i < nearest.size(); ++i) differ += nearest[i] != smoothed[i];
    EXPECT_GT(differ, 1000u) << "the near road and cars are drawn with unsmoothed texels";

    host::SetExecuteObserver(KeepMagnificationFilters, &filters);
    Press(PAD_FACE_DOWN);
    host::SetExecuteObserver(nullptr, nullptr);
    EXPECT_EQ(GameVars.Filtering, 1);
    EXPECT_EQ(filters, (std::vector<uint32_t>{host::FILTER_NEAREST, host::FILTER_LINEAR}));
    EXPECT_EQ(Show("filter_on_again").pixels, smoothed) << "switched on, the frame is smoothed again";
    ColourKeyMode = colourKey;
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

// Two players race on two machines: YES to RETIRE FROM RACE, whichever player paused, retires
// every running player car and ends the race with exit 7, on both machines alike; a car already
// finished keeps its place.
TEST_F(PauseMenuTest, WithTwoPlayersRetireFromRaceRetiresBothCarsAndEndsTheRaceOnBothMachines) {
    const struct {
        uint16_t local, pauser;
        uint8_t firstBefore;  // player 1's finishing position before the pause
    } cases[] = {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "machine of player " << c.local + 1 << ", player "
                                        << c.pauser + 1 << " paused");
        GameVars.Session = SESSION_RACE;
        GameVars.Players = 2;
        GameVars.TwoMachines = 1;
        GameVars.LocalPlayer = c.local;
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
        cars[0].FinishPosition = c.firstBefore;
        PauseState = static_cast<uint16_t>(c.pauser + 1);
        PauseMenuSetup();
        Press(PAD_DOWN, c.pauser);
        Press(PAD_FACE_DOWN, c.pauser);
        Press(PAD_UP, c.pauser);
        Press(PAD_FACE_DOWN, c.pauser);  // YES
        EXPECT_EQ(cars[0].FinishPosition, c.firstBefore != 0 ? c.firstBefore : FINISH_RETIRED);
        EXPECT_EQ(cars[1].FinishPosition, FINISH_RETIRED);
        EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_RACE_OVER);
        EXPECT_EQ(FadeSpeed, -16);
        EXPECT_EQ(uint16_t{GameVars.OutOfFuelTimer}, 0) << "no view of its own for a retirement";
    }
    PauseState = 0;
}

// A machine that is gone has its player's car taken out of the race for good (a time extension
// does not bring it back), while this machine's player races on; the race ends when nobody
// races on. Its playback takes the car out at the same moment of the race.
TEST_F(PauseMenuTest, TheCarOfAMachineThatIsGoneLeavesTheRaceAndItsPlaybackAtTheSameMoment) {
    GameVars.Session = SESSION_RACE;
    GameVars.Players = 2;
    GameVars.TwoMachines = 1;
    GameVars.LocalPlayer = 0;
    GameVars.RaceExit = RACE_EXIT_NONE;
    FadeSpeed = 0;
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
    Link.link = 1;
    LinkRunning = 1;
    SteadyClock = 3600;
    RetireLeavingPlayers();
    EXPECT_EQ(cars[1].FinishPosition, 0) << "still linked";
    // The other machine is found gone at the step of 7200: its car is out, the race goes on.
    SteadyClock = 7200;
    LinkAborted = 1;
    RetireLeavingPlayers();
    EXPECT_EQ(cars[1].FinishPosition, FINISH_RETIRED);
    EXPECT_EQ(PlayerRaceRecords[1].Racing, 0);
    EXPECT_EQ(PlayerRaceRecords[1].Finished, 1);
    EXPECT_EQ(cars[0].FinishPosition, 0);
    EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_NONE);
    EXPECT_EQ(FadeSpeed, 0);
    // A time extension brings every out-of-time car with fuel back; the gone machine's car is
    // out again at the next step.
    cars[1].FinishPosition = 0;
    PlayerRaceRecords[1].Finished = 0;
    PlayerRaceRecords[1].Racing = 1;
    SteadyClock = 7236;
    RetireLeavingPlayers();
    EXPECT_EQ(cars[1].FinishPosition, FINISH_RETIRED);
    EXPECT_EQ(PlayerRaceRecords[1].Racing, 0);

    // The playback of that race.
    fresh();
    ReplayMode = REPLAY_PLAYBACK;
    for (const auto& [clock, out] : {std::pair{7164u, false}, std::pair{7200u, true}}) {
        SCOPED_TRACE(clock);
        SteadyClock = clock;
        RetireLeavingPlayers();
        EXPECT_EQ(cars[0].FinishPosition, 0);
        EXPECT_EQ(cars[1].FinishPosition, out ? FINISH_RETIRED : 0);
    }
    EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_NONE) << "a playback ends where its recording does";
    // Also when this machine's player had finished before the other machine went: the
    // recording goes on past that moment, and so does its playback.
    fresh();
    cars[0].FinishPosition = 1;
    PlayerRaceRecords[0].Racing = 0;
    PlayerRaceRecords[0].Finished = 1;
    SteadyClock = 7200;
    RetireLeavingPlayers();
    EXPECT_EQ(cars[1].FinishPosition, FINISH_RETIRED);
    EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_NONE);
    EXPECT_EQ(FadeSpeed, 0);

    // This machine's player already out of the race when the other machine goes: nobody races
    // on, and the race ends.
    ReplayMode = REPLAY_RECORD;
    ForgetLeavingPlayers();
    fresh();
    cars[0].FinishPosition = FINISH_RETIRED;
    PlayerRaceRecords[0].Racing = 0;
    PlayerRaceRecords[0].Finished = 1;
    RetireLeavingPlayers();
    EXPECT_EQ(cars[1].FinishPosition, FINISH_RETIRED);
    EXPECT_EQ(int{GameVars.RaceExit}, RACE_EXIT_RACE_OVER);
    EXPECT_EQ(FadeSpeed, -16);
    ReplayMode = REPLAY_OFF;
    ForgetLeavingPlayers();
}

}  // namespace
