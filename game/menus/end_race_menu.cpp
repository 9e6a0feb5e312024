// The end-of-race menu, run as a page of the in-race page runner.
#include "game/menus/end_race_menu.h"

#include "game/display/race_display.h"
#include "game/menus/in_race_menu.h"
#include "game/pages/in_race_pages.h"
#include "game/race/game_vars.h"
#include "platform/button_repeat.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "platform/text_objects.h"
#include "sound/menu_sounds.h"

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

// The menu's page: the page runner's prompt page over the results backdrop, whose steps run the
// menu on both pads until the choice (or the idle time-out) has faded out.
void RunMenuPage() {
    RunInRaceScreen(EndRaceMenuFrame, PAGE_PROMPT);
}

}  // namespace

void (*EndRaceMenuPage)() = RunMenuPage;

void EndRaceMenuFrame() {
    InRaceMenu.Drawn = 0;
    DrawPauseMenu();
}

void EndRaceMenuPrepare() {
    InRaceMenuBlock& m = InRaceMenu;
    GameVars.RaceExit = RACE_EXIT_NONE;
    for (const uint16_t once : {PAD_UP, PAD_DOWN, PAD_FACE_DOWN})
        SetButtonRepeat(PadButtonIndex(once), 0, COMBINED_PAD);
    // The cursor starts on CONTINUE in a series, on REPLAY RACE after its last round (the only
    // other item left then), and on RESTART RACE after a single race.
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
    // Either player chooses here, whoever paused the race last.
    PauseState = 0;
    if (EndRaceMenuPage != nullptr) EndRaceMenuPage();
    InRaceMenu.Draw = NoMenuHandler;
    InRaceMenu.Select = NoMenuHandler;
}
