// The end-of-race menu and the full-screen page it runs on.
#include "game/end_race_menu.h"

#include <mutex>

#include "game/game_vars.h"
#include "game/in_race_menu.h"
#include "game/race_display.h"
#include "host/window.h"
#include "platform/button_repeat.h"
#include "platform/control_words.h"
#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "sound/commentary.h"
#include "sound/menu_sounds.h"
#include "sound/mixer.h"

namespace {

constexpr int16_t ROW_HEIGHT = 17;
constexpr int16_t MENU_X = 80;
constexpr int16_t MENU_TOP = 86;
constexpr int32_t CENTRED = 15;  // the refusal sound's pan

bool ReplayAvailable() {
    return ReplayRecorded.load() != 0;
}

bool Series() {
    return GameVars.RaceType != RACE_SINGLE;
}

bool LastRound() {
    return Series() && GameVars.Round == static_cast<int16_t>(GameVars.Rounds);
}

void DrawReplayItem() {
    if (ReplayAvailable()) {
        DrawMenuText(LabelText(LABEL_REPLAY_RACE), 1);
    } else {
        DrawMenuTextDim(LabelText(LABEL_REPLAY_RACE), 1);
    }
}

void SingleRaceDraw() {
    TextLayer = 1;
    DrawMenuText(LabelText(LABEL_MAIN_MENU), 0);
    DrawReplayItem();
    DrawMenuText(LabelText(LABEL_RESTART_RACE), 2);
}

void SeriesDraw() {
    TextLayer = 1;
    DrawMenuText(LabelText(LABEL_CONTINUE), 0);
    DrawReplayItem();
    if (InRaceMenu.Last >= 2) DrawMenuText(LabelText(LABEL_RETURN_TO_FRONTEND), 2);
}

void Choose(uint16_t exit) {
    PlaySelectSound();
    FadeOut(16);
    GameVars.RaceExit = exit;
}

// Cross on an item: its exit code, or the refusal for a replay there is none of.
void EndRaceSelect() {
    if (!MenuPressed(PAD_FACE_DOWN)) return;
    switch (InRaceMenu.Cursor) {
        case 0:
            Choose(Series() ? RACE_EXIT_CONTINUE : RACE_EXIT_QUIT);
            break;
        case 1:
            if (ReplayAvailable()) {
                Choose(RACE_EXIT_REPLAY);
            } else {
                PlayRefuseSound(CENTRED);
            }
            break;
        case 2:
            Choose(Series() ? RACE_EXIT_QUIT : RACE_EXIT_RESTART);
            break;
        default:
            break;
    }
}

// The page's step: either player's button keeps the page from timing out; the fade, the
// display list's updates and the menu.
void PageInput() {
    GameVarsBlock& g = GameVars;
    const uint16_t pressed =
        static_cast<uint16_t>(~(CurrentPads[0].Buttons & CurrentPads[1].Buttons));
    if (pressed != 0) g.IdleCounter = g.IdleReload;
    if (g.IdleCounter-- == 0 && g.RaceExit == RACE_EXIT_NONE) {
        FadeOut(16);
        g.RaceExit = RACE_EXIT_QUIT;
    }
    UpdateFade();
    UpdateSprites();
    UpdateStrings();
    UpdatePauseMenu();
}

void PageFrame() {
    InRaceMenu.Drawn = 0;
    DrawPauseMenu();
}

bool PageOver() {
    return FadeSpeed == 0 && FadeLevel == 0;
}

// The menu's page: faded in, the menu run on the pads until its fade out has ended.
void RunMenuPage() {
    GameVarsBlock& g = GameVars;
    g.PageMode = 1;
    FrameStep = 1;
    RemoveAllSprites();
    RemoveAllStrings();
    g.IdleCounter = g.IdleReload;
    FadeIn(16);
    SetReplayMode(REPLAY_OFF, g.Players);
    {
        std::lock_guard<std::mutex> hold(InputLock);
        Suspend = 0;
    }
    MenuInputMode = 1;
    // Either player chooses here, whoever paused the race last.
    PauseState = 0;
    SetBackgroundColour(0.0f, 0.0f, 0.0f);
    // A page with no time to wait (a demo's) ends at once.
    if (g.IdleReload == 0) {
        g.RaceExit = RACE_EXIT_QUIT;
        FadeSpeed = 0;
    }
    while (g.IdleReload != 0 && !PageOver()) {
        if (host::PumpMessage()) continue;
        if (Quit.load() == 1) break;
        if (AppActive.load() == 0) {
            host::WaitMessage(100);
            continue;
        }
        EndFrame();
        ServiceCommentary();
        ConvertNextSamplePiece();
        ResetPrimBuffers();
        RunFrame(PageInput, PageFrame, PageOver);
        DrawSprites();
        DrawStrings();
    }
    MenuInputMode = 0;
    FrameStep = 2;
}

}  // namespace

void (*EndRaceMenuPage)() = RunMenuPage;

void EndRaceMenuPrepare() {
    InRaceMenuBlock& m = InRaceMenu;
    GameVars.RaceExit = RACE_EXIT_NONE;
    for (const uint16_t once : {PAD_UP, PAD_DOWN, PAD_FACE_DOWN})
        SetButtonRepeat(PadButtonIndex(once), 0, COMBINED_PAD);
    m.First = 0;
    m.Last = 2;
    m.Cursor = 0;
    if (LastRound()) {
        m.Last = 1;
        m.Cursor = 1;
    }
    m.RowHeight = ROW_HEIGHT;
    m.X = MENU_X;
    m.Top = MENU_TOP;
    m.Font = static_cast<int16_t>(TimingFont);
    m.Drawn = 0;
    m.Back = nullptr;
    if (Series()) {
        m.Draw = SeriesDraw;
    } else {
        m.Draw = SingleRaceDraw;
        m.Cursor = 2;
    }
    m.Select = EndRaceSelect;
}

void EndRaceMenuSetup() {
    EndRaceMenuPrepare();
    if (EndRaceMenuPage != nullptr) EndRaceMenuPage();
    InRaceMenu.Draw = NoMenuHandler;
    InRaceMenu.Select = NoMenuHandler;
}
