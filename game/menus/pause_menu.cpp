// The pause menu, the options menu and its pages, and the draw distance.
#include "game/menus/pause_menu.h"

#include <cstdio>
#include <mutex>

#include "engine3d/geometry.h"
#include "engine3d/sky.h"
#include "game/display/race_display.h"
#include "game/display/race_panels.h"
#include "game/race/game_vars.h"
#include "platform/button_repeat.h"
#include "platform/debug.h"
#include "platform/execute_buffer.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/graphics_device.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/polygon_backend.h"
#include "platform/replay.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/session_timing.h"
#include "sound/cd_audio.h"
#include "sound/menu_sounds.h"

namespace {

const char* const DRAW_DISTANCE_NAMES[DRAW_SETTINGS] = {"LOW", "MEDIUM", "HIGH", "MAX"};

// Every option page's panel centre: half the screen's width, half its height less 64.
constexpr int32_t PANEL_X = 320;
constexpr int32_t PANEL_Y = 176;
constexpr int16_t ROW_HEIGHT = 12;
constexpr int16_t PAGE_X = 80;
constexpr int16_t PAUSE_TOP = 76;
constexpr int16_t OPTIONS_TOP = 60;
constexpr int16_t SHORT_PAGE_TOP = 64;
constexpr int32_t VOLUME_STEP = 2;
constexpr int32_t VOLUME_TOP = 100;

bool PlayingBack() {
    return ReplayMode.load() == REPLAY_PLAYBACK;
}

int16_t PageFont() {
    return static_cast<int16_t>(GameVars.ArcadeMode == 1 ? ArcadeFont : MainFont);
}

void Begin(int16_t last, int16_t x, int16_t top, MenuHandler draw, MenuHandler select) {
    InRaceMenuBlock& m = InRaceMenu;
    m.Cursor = 0;
    m.First = 0;
    m.Last = last;
    m.Drawn = 0;
    m.RowHeight = ROW_HEIGHT;
    m.X = x;
    m.Top = top;
    m.Font = PageFont();
    m.Back = nullptr;
    m.Draw = draw;
    m.Select = select;
}

// Up, down and cross once per press; left and right repeat while held.
void SetMenuRepeat() {
    for (const uint16_t once : {PAD_UP, PAD_DOWN, PAD_FACE_DOWN})
        SetButtonRepeat(PadButtonIndex(once), 0, COMBINED_PAD);
    for (const uint16_t held : {PAD_LEFT, PAD_RIGHT})
        SetButtonRepeat(PadButtonIndex(held), 1, COMBINED_PAD);
}

// Only the pausing player's machine changes its own display and sound settings.
bool PauseOwnerHere() {
    return GameVars.LocalPlayer == PauseState - 1;
}

bool Chosen() {
    return MenuPressed(PAD_FACE_DOWN);
}

bool Stepped() {
    return MenuPressed(PAD_FACE_DOWN) || MenuPressed(PAD_LEFT) || MenuPressed(PAD_RIGHT);
}

void Confirm(const InRaceLabel& question, MenuHandler yes, MenuHandler back) {
    PlaySelectSound();
    InRaceMenu.Question = LabelText(question);
    InRaceMenu.OnYes = yes;
    ConfirmMenuSetup(back);
}

const char* OnOff(uint32_t on) {
    return LabelText(on != 0 ? LABEL_ON : LABEL_OFF);
}

// --- Pause menu ---

const InRaceLabel& SessionItem() {
    if (PlayingBack()) return LABEL_ABORT_REPLAY;
    if (GameVars.Session == SESSION_PRACTICE) return LABEL_END_PRACTICE;
    if (GameVars.Session == SESSION_QUALIFY) return LABEL_END_QUALIFY;
    return LABEL_RETIRE;
}

void PauseDraw() {
    int32_t width = 7;
    if (PlayingBack() || GameVars.Session == SESSION_PRACTICE) {
        width = 8;
    } else if (GameVars.Session == SESSION_QUALIFY) {
        width = 9;
    }
    DrawMenuPanel(width, 2, PANEL_X, PANEL_Y);
    TextLayer = 1;
    DrawMenuItem(LabelText(LABEL_OPTIONS), 0);
    DrawMenuItem(LabelText(SessionItem()), 1);
}

void PauseSelect() {
    if (!Chosen()) return;
    if (InRaceMenu.Cursor == 0) {
        PlaySelectSound();
        OptionsMenuSetup();
    } else if (InRaceMenu.Cursor == 1) {
        Confirm(SessionItem(), EndSessionYes, PauseMenuReturn);
    }
}

// --- Options menu ---

const InRaceLabel& AbandonItem() {
    return GameVars.RaceType == RACE_SINGLE ? LABEL_ABANDON_RACE : LABEL_ABANDON_CHAMPIONSHIP;
}

void OptionsDraw() {
    DrawMenuPanel(7, 4, PANEL_X, PANEL_Y);
    TextLayer = 1;
    DrawMenuItem(LabelText(LABEL_RETURN), 0);
    DrawMenuItem(LabelText(LABEL_SCREEN_OPTIONS), 1);
    DrawMenuItem(LabelText(LABEL_DISPLAY_OPTIONS), 2);
    DrawMenuItem(LabelText(LABEL_SOUND_OPTIONS), 3);
    DrawMenuItem(LabelText(LABEL_CONTROL_OPTIONS), 4);
    if (PlayingBack()) {
        DrawMenuItemDim(LabelText(AbandonItem()), 5);
    } else {
        DrawMenuItem(LabelText(AbandonItem()), 5);
    }
}

void OptionsSelect() {
    constexpr MenuHandler PAGES[4] = {ScreenOptionsSetup, DisplayOptionsSetup, SoundOptionsSetup,
                                      ControlOptionsSetup};
    const int16_t cursor = InRaceMenu.Cursor;
    if (cursor == 0) {
        MenuGoTo(PauseMenuReturn);
    } else if (cursor >= 1 && cursor <= 4) {
        if (!Chosen()) return;
        PlaySelectSound();
        PAGES[cursor - 1]();
    } else if (cursor == 5) {
        if (PlayingBack() || !Chosen()) return;
        Confirm(AbandonItem(), AbandonYes, OptionsMenuSetup);
    }
}

// --- Screen options ---

void ScreenDraw() {
    const GameVarsBlock& g = GameVars;
    DrawMenuPanel(7, 4, PANEL_X, PANEL_Y);
    TextLayer = 1;
    DrawMenuItem(LabelText(LABEL_RETURN), 0);
    DrawMenuItemValue(LabelText(LABEL_CAMERA),
                      LabelText(g.CameraLocked == 1 ? LABEL_LOCKED : LABEL_UNLOCKED), 1);
    DrawMenuItemValue(LabelText(LABEL_SCREEN_TILT), OnOff(g.ScreenTilt), 2);
    const uint8_t d = g.DrawDistance < DRAW_SETTINGS ? g.DrawDistance : DRAW_HIGH;
    DrawMenuItemValue(LabelText(LABEL_DRAW_DISTANCE), DRAW_DISTANCE_NAMES[d], 3);
    DrawMenuItemValue(LabelText(LABEL_FILTERING), OnOff(g.Filtering == 1), 4);
    DrawMenuItemValue(LabelText(LABEL_GOURAUD), OnOff(GouraudShading == 1), 5);
}

void Flip(uint8_t& setting) {
    setting = setting != 0 ? 0 : 1;
    PlaySelectSound();
}

void ScreenSelect() {
    GameVarsBlock& g = GameVars;
    const int16_t cursor = InRaceMenu.Cursor;
    if (cursor == 0) {
        MenuGoTo(OptionsMenuSetup);
        return;
    }
    if (!PauseOwnerHere() || !Stepped()) return;
    switch (cursor) {
        case 1:
            Flip(g.CameraLocked);
            break;
        case 2:
            Flip(g.ScreenTilt);
            break;
        case 3: {
            const uint8_t d = g.DrawDistance < DRAW_SETTINGS ? g.DrawDistance : DRAW_HIGH;
            const bool back =
                MenuPressed(PAD_LEFT) && !MenuPressed(PAD_FACE_DOWN) && !MenuPressed(PAD_RIGHT);
            g.DrawDistance = static_cast<uint8_t>(back ? (d + DRAW_SETTINGS - 1) % DRAW_SETTINGS
                                                       : (d + 1) % DRAW_SETTINGS);
            PlaySelectSound();
            ApplyDrawDistance();
            break;
        }
        case 4:
            if (ColourKeyMode != 0) break;
            Flip(g.Filtering);
            SetTextureFilter(g.Filtering == 1 ? 1 : 0);
            break;
        case 5:
            GouraudShading = GouraudShading == 1 ? 0 : 1;
            PlaySelectSound();
            SetShadeMode(static_cast<int32_t>(GouraudShading));
            break;
        default:
            break;
    }
}

// --- Display options ---

void DisplayDraw() {
    const GameVarsBlock& g = GameVars;
    DrawMenuPanel(7, 4, PANEL_X, PANEL_Y);
    TextLayer = 1;
    DrawMenuItem(LabelText(LABEL_RETURN), 0);
    DrawMenuItemValue(LabelText(LABEL_SPEED), g.SpeedUnits != 0 ? "KPH" : "MPH", 1);
    DrawMenuItemValue(LabelText(LABEL_PLAYER_ARROW), OnOff(g.PlayerArrow), 2);
    DrawMenuItemValue(LabelText(LABEL_RACING_LINE), OnOff(g.RacingLine), 3);
    DrawMenuItemValue(LabelText(LABEL_SKY), OnOff(SkyEnabled), 4);
}

// The frame's clear colour as the sky setting has it: the sky's own behind the gradient, or the
// plain colour the scene shows without a sky.
void ShowSkyBackground() {
    if (SkyEnabled != 0) {
        SetBackgroundColour(static_cast<float>(SkyColourHorizon & 0xFF),
                            static_cast<float>(SkyColourHorizon >> 8 & 0xFF),
                            static_cast<float>(SkyColourHorizon >> 16 & 0xFF));
    } else {
        SetBackgroundColour(177.0f, 233.0f, 240.0f);
    }
}

void DisplaySelect() {
    GameVarsBlock& g = GameVars;
    const int16_t cursor = InRaceMenu.Cursor;
    if (cursor == 0) {
        MenuGoTo(OptionsMenuSetup);
        return;
    }
    if (PauseOwnerHere() && Stepped()) {
        switch (cursor) {
            case 1:
                Flip(g.SpeedUnits);
                break;
            case 2:
                Flip(g.PlayerArrow);
                SetPlayerArrowCar();
                break;
            case 3:
                Flip(g.RacingLine);
                break;
            case 4:
                Flip(SkyEnabled);
                break;
            default:
                break;
        }
    }
    if (cursor == 4) ShowSkyBackground();
}

// --- Sound options ---

// The volume CD VOLUME shows and steps: the music's or the commentary's by the race audio mode,
// none with the race audio off.
uint8_t* CdVolume() {
    GameRecord* r = GameVars.Record;
    if (r == nullptr) return nullptr;
    if (GameVars.Sound == RACE_AUDIO_MUSIC) return &r->MusicVolume;
    if (GameVars.Sound == RACE_AUDIO_COMMENTARY) return &r->CommentaryVolume;
    return nullptr;
}

void SoundDraw() {
    GameRecord* r = GameVars.Record;
    DrawMenuPanel(7, 3, PANEL_X, PANEL_Y);
    TextLayer = 1;
    DrawMenuItem(LabelText(LABEL_RETURN), 0);
    char text[3][8];
    const uint8_t* cd = CdVolume();
    std::snprintf(text[0], sizeof text[0], "%d", cd != nullptr ? *cd : 0);
    std::snprintf(text[1], sizeof text[1], "%d", r != nullptr ? r->InCarVolume : 0);
    std::snprintf(text[2], sizeof text[2], "%d", r != nullptr ? r->AmbientVolume : 0);
    DrawMenuItemValue(LabelText(LABEL_CD_VOLUME), text[0], 1);
    DrawMenuItemValue(LabelText(LABEL_IN_CAR_VOLUME), text[1], 2);
    DrawMenuItemValue(LabelText(LABEL_AMBIENT_VOLUME), text[2], 3);
}

// LEFT and RIGHT step a volume by 2 within 0 to 100; a change is tried at its new level.
bool StepVolume(uint8_t& volume) {
    int32_t v = volume;
    if (MenuPressed(PAD_LEFT) && v > 0) v -= VOLUME_STEP;
    if (MenuPressed(PAD_RIGHT) && v < VOLUME_TOP) v += VOLUME_STEP;
    if (v < 0) v = 0;
    if (v > VOLUME_TOP) v = VOLUME_TOP;
    if (v == volume) return false;
    volume = static_cast<uint8_t>(v);
    PlayVolumeTestSound(v * 255 / 100);
    return true;
}

void SoundSelect() {
    const int16_t cursor = InRaceMenu.Cursor;
    if (cursor == 0) {
        MenuGoTo(OptionsMenuSetup);
        return;
    }
    GameRecord* r = GameVars.Record;
    if (!PauseOwnerHere() || r == nullptr) return;
    if (cursor == 1) {
        uint8_t* cd = CdVolume();
        // The music's new level is the player's at once, for when the music goes on.
        if (cd != nullptr && StepVolume(*cd) && GameVars.Sound == RACE_AUDIO_MUSIC)
            SetCDVolume(*cd * 255 / 100);
    } else if (cursor == 2) {
        StepVolume(r->InCarVolume);
    } else if (cursor == 3) {
        StepVolume(r->AmbientVolume);
    }
}

// --- Control options ---

const char* ControlsName() {
    const uint32_t device = ControlMode.load();
    if (device == CONTROL_KEYBOARD) return "KEYBOARD";
    if (device == CONTROL_JOYSTICK && JoyType.load() == JOY_ANALOGUE) return "ANALOG JOY.";
    if (device == CONTROL_JOYSTICK && JoyType.load() == JOY_DIGITAL) return "DIGITAL JOY.";
    return "";
}

void ControlDraw() {
    DrawMenuPanel(7, 3, PANEL_X, PANEL_Y);
    TextLayer = 1;
    DrawMenuItem(LabelText(LABEL_RETURN), 0);
    DrawMenuItemValue(LabelText(LABEL_CONTROLS), ControlsName(), 1);
}

// KEYBOARD, ANALOG JOY., DIGITAL JOY. in turn, forward or back.
void StepControls(bool forward) {
    constexpr int32_t CHOICES = 3;
    int32_t at = 0;
    if (ControlMode.load() == CONTROL_JOYSTICK) at = JoyType.load() == JOY_ANALOGUE ? 1 : 2;
    at = (at + (forward ? 1 : CHOICES - 1)) % CHOICES;
    if (at == 0) {
        ControlMode = CONTROL_KEYBOARD;
    } else {
        JoyType = at == 1 ? JOY_ANALOGUE : JOY_DIGITAL;
        ControlMode = CONTROL_JOYSTICK;
    }
}

void ControlSelect() {
    const int16_t cursor = InRaceMenu.Cursor;
    if (cursor == 0) {
        MenuGoTo(OptionsMenuSetup);
        return;
    }
    if (cursor != 1 || !PauseOwnerHere() || JoystickPresent.load() == 0 || !Stepped()) return;
    const bool back =
        MenuPressed(PAD_LEFT) && !MenuPressed(PAD_FACE_DOWN) && !MenuPressed(PAD_RIGHT);
    StepControls(!back);
    PlaySelectSound();
}

void PauseLayout() {
    int16_t x = 91;
    if (GameVars.Session == SESSION_PRACTICE) {
        x = 92;
    } else if (GameVars.Session == SESSION_QUALIFY) {
        x = 86;
    }
    Begin(1, x, PAUSE_TOP, PauseDraw, PauseSelect);
}

}  // namespace

void PauseMenuSetup() {
    DebugPrint("Paused by player %u", unsigned{PauseState});
    MuteRaceSound(0);
    PauseCDAudio();
    if (HudPanel == HudPanelClassification) HudPanel = HudPanelLapTimes;
    SetMenuRepeat();
    PauseLayout();
}

void PauseMenuReturn() {
    SetMenuRepeat();
    PauseLayout();
}

void OptionsMenuSetup() {
    SetMenuRepeat();
    Begin(5, PAGE_X, OPTIONS_TOP, OptionsDraw, OptionsSelect);
}

void ScreenOptionsSetup() {
    Begin(5, PAGE_X, OPTIONS_TOP, ScreenDraw, ScreenSelect);
}

void DisplayOptionsSetup() {
    Begin(4, PAGE_X, OPTIONS_TOP, DisplayDraw, DisplaySelect);
}

void SoundOptionsSetup() {
    Begin(3, PAGE_X, SHORT_PAGE_TOP, SoundDraw, SoundSelect);
}

void ControlOptionsSetup() {
    Begin(1, PAGE_X, SHORT_PAGE_TOP, ControlDraw, ControlSelect);
}

namespace {

// The moment of the race (SteadyClock) from which the other machine's player is out of it, 0
// while that machine is there. A playback takes the player out at the same moment: a machine
// going is not in the recording.
uint32_t GoneAt[2] = {0, 0};

// A running player car out of the race (finishing position 255), with the debug line that says
// so; false when it was not running.
bool RetireCar(int32_t p) {
    Car* car = PlayerCars[p];
    if (car == nullptr || car->FinishPosition != 0) return false;
    car->FinishPosition = FINISH_RETIRED;
    DebugPrint("Player %d retired at %u ms", static_cast<int>(p + 1),
               static_cast<unsigned>(SteadyClock));
    return true;
}

// The player of a machine that is gone leaves the race for good: the car out of it (again, once
// a time extension has brought it back), and the session over once nobody races on.
void TakeOutGonePlayer(int32_t p, uint32_t from) {
    GameVarsBlock& g = GameVars;
    PlayerRaceRecord& r = PlayerRaceRecords[p];
    if (GoneAt[p] == 0) GoneAt[p] = from != 0 ? from : 1;
    const bool wasRacing = r.Finished == 0;
    RetireCar(p);
    r.Racing = 0;
    r.Finished = 1;
    // A playback ends where its recording does.
    if (!wasRacing || PlayingBack() || PlayerRaceRecords[p ^ 1].Finished == 0) return;
    g.RaceExit = g.Session == SESSION_RACE ? RACE_EXIT_RACE_OVER : RACE_EXIT_SESSION_OVER;
    FadeOut(16);
}

}  // namespace

void RetireLeavingPlayers() {
    const GameVarsBlock& g = GameVars;
    if (g.Players != 2) return;
    if (PlayingBack()) {
        for (int32_t p = 0; p < 2; ++p)
            if (GoneAt[p] != 0 && SteadyClock >= GoneAt[p]) TakeOutGonePlayer(p, GoneAt[p]);
        return;
    }
    // Nobody drives the other machine's car once that machine is gone.
    if (g.TwoMachines == 1 && !MachinesLinked())
        TakeOutGonePlayer(1 - (g.LocalPlayer & 1), SteadyClock);
}

void ForgetLeavingPlayers() {
    GoneAt[0] = GoneAt[1] = 0;
}

void EndSessionYes() {
    GameVarsBlock& g = GameVars;
    // Every player car still running retires: player 1's, and player 2's when a person drives
    // it, whichever player paused, on both machines alike.
    for (int32_t p = 0; p < 2; ++p) {
        const Car* car = PlayerCars[p];
        if (car == nullptr || (p == 1 && car->Controller == -1)) continue;
        RetireCar(p);
    }
    if (PlayingBack()) {
        {
            std::lock_guard<std::mutex> hold(InputLock);
            Suspend = 1;
            LinkRunning = 0;
        }
        // The hold stays through the switch; the race program's end of playback lifts it.
        SetReplayMode(REPLAY_OFF, g.Players);
        ReplayEnded = 1;
        FadeOut(16);
        return;
    }
    g.RaceExit = g.Session == SESSION_RACE ? RACE_EXIT_RACE_OVER : RACE_EXIT_SESSION_OVER;
    FadeOut(16);
}

void AbandonYes() {
    GameVars.RaceExit = RACE_EXIT_QUIT;
    FadeOut(16);
    std::lock_guard<std::mutex> hold(InputLock);
    Suspend = 0;
}
