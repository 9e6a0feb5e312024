// The screen engine: the states of a screen (delay, entering, slide-in, idle, slide-out), the pad
// in the idle state, event delivery with auto-repeat, the screen history, the help line, the
// link-failure prompt and the attract time-out.
#include "frontend/engine/screen_engine.h"

#include <cstdio>
#include <cstring>

#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_functions.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "host/clock.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/screen_picture.h"

ScreenEngineBlock ScreenEngineState{};
int16_t AnalogX = 0;
uint32_t KeyCharFrames = 0;
uint32_t QuitPrompt = 0;
uint8_t FilePageState = 0;
uint32_t LeaveCount = 0;

namespace {

constexpr int32_t REPEAT_DELAY = 9;
constexpr int32_t REPEAT_STEP = 4;
constexpr uint16_t BACK_REPEAT = 16;
constexpr int32_t LINK_KILL_FRAMES = 10;
constexpr uint32_t IDLE_WARNING_FRAMES = 275;
constexpr uint32_t IDLE_LAST_FRAMES = 25;
// A longer wait between two steps (a load, a window without the focus) counts as this much.
constexpr uint32_t IDLE_GAP_LIMIT_MS = 200;
constexpr uint8_t ANALOGUE_LEFT = 0x60;
constexpr uint8_t ANALOGUE_RIGHT = 0xa0;

// Text slots of the help line and the link prompt.
StringNode* HelpCentre = nullptr;
StringNode* HelpSelect = nullptr;
StringNode* HelpBack = nullptr;
StringNode* LinkPrompt = nullptr;

bool TransitionRuns() {
    const ScreenEngineBlock& e = ScreenEngineState;
    return e.SlideIn != 0 || e.SlideOut != 0 || e.Entering != 0 || e.EnterDelay != 0;
}

bool OnHomeScreen() {
    return CurrentScreen != nullptr && CurrentScreen->Number == FindSymbolNumber("scr_home");
}

MenuButton* SelectedButton() {
    if (CurrentScreen == nullptr) return nullptr;
    return FindButton(CurrentScreen->Selected);
}

// The redraw the engine asks for whenever a button acts or the selection moves.
void AskForRedraw() {
    RefreshButtons();
    ScreenEngineState.Redraw = 1;
    ScreenEngineState.RefreshTexts = 1;
}

// The move step toward a neighbour: at once on a fresh press, while held from the tenth frame
// every fourth. HoldFrames has been counted by the caller.
void MoveTowards(int16_t neighbour, int32_t event) {
    ScreenEngineBlock& e = ScreenEngineState;
    if (e.HeldEvent != 0 && !(e.HoldFrames > REPEAT_DELAY && e.HoldFrames % REPEAT_STEP == 0))
        return;
    e.HeldEvent = static_cast<uint8_t>(event);
    if (neighbour == MENU_NO_SYMBOL) return;
    FrontEndSound.PlayMoveSound(15);
    e.Highlight[0] = 48;
    AskForRedraw();
    CurrentScreen->Selected = neighbour;
}

void Move(int16_t neighbour, int32_t event) {
    ++ScreenEngineState.HoldFrames;
    MoveTowards(neighbour, event);
}

// The slide-out home after a failed link was killed.
void SlideOutHome() {
    ScreenEngineBlock& e = ScreenEngineState;
    e.HeldEvent = MENU_EVENT_SELECT;
    RefreshButtons();
    e.PendingForward = 0;
    e.Redraw = 1;
    e.RefreshTexts = 1;
    e.PendingHome = 1;
    FrontEndSound.PlayVoiceOnce(VOICE_FE_SLIDE);
    e.SlideOut = 1;
    e.Entering = 0;
    e.LinkKillTimer = 0;
}

// The left and right inputs by the selected button's kind.
void Sideways(MenuButton* button, int32_t event) {
    if (FilePageState >= 2 && FilePageState <= 4) return;
    if (button == nullptr) return;
    switch (button->Kind) {
        case BUTTON_PLAIN:
        case BUTTON_SPACER:
            Move(event == MENU_EVENT_LEFT ? button->Left : button->Right, event);
            break;
        case BUTTON_STEPPER:
        case BUTTON_CHOOSER:
            RepeatButtonFunction(button, event, REPEAT_DELAY, REPEAT_STEP);
            break;
        case BUTTON_SLIDER:
        case BUTTON_FAST_STEPPER:
            RepeatButtonFunction(button, event, REPEAT_DELAY, 1);
            break;
        default:
            break;
    }
}

void UpDown(MenuButton* button, int32_t event) {
    if (button == nullptr) return;
    if (FilePageState == 1) {
        RepeatButtonFunction(button, event, REPEAT_DELAY, REPEAT_STEP);
        return;
    }
    if (FilePageState != 0 || ScreenEngineState.LinkState != 0) return;
    Move(event == MENU_EVENT_UP ? button->Up : button->Down, event);
}

bool FilePageTakesSelect() {
    return FilePageState <= 1 || (FilePageState >= 7 && FilePageState <= 11);
}

bool FilePageTakesCharacters() {
    return FilePageState == 1 || (FilePageState >= 7 && FilePageState <= 11);
}

void Back() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (FilePageState != 0 || e.LinkState == 1 || e.LinkState == 2) return;
    ++e.HoldFrames;
    if (e.HeldEvent != 0 && e.HoldFrames % BACK_REPEAT != 0) return;
    if (CurrentScreen->BackButton == MENU_NO_SYMBOL) return;
    AskForRedraw();
    MenuButton* back = FindButton(CurrentScreen->BackButton);
    if (back != nullptr) CallButtonFunction(back, MENU_EVENT_BACK);
}

// The attract race once the home screen has been left alone long enough.
void TimeOut() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (e.LeaveFrontEnd != 0) return;
    if (Link.link == 1) {
        GiveUpLink("Link Killed");
        e.LinkState = 3;
    }
    e.LeaveFrontEnd = 1;
    GameRecord& r = *Record;
    ++r.IdleRuns;
    // Every attract run is a demo race: nobody is at the controls.
    r.DemoMode = 1;
    if (r.IdleRuns % 4 == 0) {
        static const uint8_t start[8] = {1, 6, 3, 5, 0, 0, 0xFF, 0};
        WriteRaceStart(start, 8, 640, 240);
    } else {
        RandomRange(0, 16384);
        static const uint8_t start[4] = {2, 0, 0xFF, 0};
        WriteRaceStart(start, 4, 640, 480);
    }
    DebugPrint("TIMEOUT!");
}

// Whole 40 ms periods of the clock since the idle count last went up; the first step of an idle
// spell only starts the clock.
uint32_t IdleCountsDue() {
    ScreenEngineBlock& e = ScreenEngineState;
    const uint32_t now = host::TimeMs();
    if (e.IdleClockRuns == 0) {
        e.IdleClockRuns = 1;
        e.IdleClockMs = now;
        return 0;
    }
    if (now - e.IdleClockMs > IDLE_GAP_LIMIT_MS) e.IdleClockMs = now - IDLE_GAP_LIMIT_MS;
    const uint32_t due = (now - e.IdleClockMs) / IDLE_COUNT_MS;
    e.IdleClockMs += due * IDLE_COUNT_MS;
    return due;
}

// The idle count after a step without input, its warning beats and the time-out. The count
// runs by the clock, not by the frames: the countdown to the demo counts seconds.
void CountIdle() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (e.SlideIn == 0 && e.Entering == 0 && Link.link == 0 && OnHomeScreen()) {
        for (uint32_t due = IdleCountsDue(); due > 0 && e.IdleFrames < e.IdleLimit; --due) {
            ++e.IdleFrames;
            if (e.IdleFrames < e.IdleLimit && e.IdleFrames + IDLE_WARNING_FRAMES > e.IdleLimit &&
                e.IdleFrames % 25 == 4)
                RestartVoice(VOICE_FE_BEEP,
                             e.IdleFrames + IDLE_LAST_FRAMES < e.IdleLimit ? 255 : 265);
        }
    } else {
        e.IdleClockRuns = 0;
        if (e.SlideIn == 0 && e.Entering == 0 && Link.link == 0) {
            e.IdleFrames = 0;
            e.IdleLimit = IDLE_LIMIT_LATER;
        }
    }
    if (e.IdleFrames >= e.IdleLimit) TimeOut();
}

// The start of every screen change: the hold ends, the change sounds, and the screen keeps its
// selection for the next visit.
void LeaveScreen() {
    ScreenEngineState.HeldEvent = 0;
    ScreenEngineState.HoldFrames = 0;
    RestartVoice(VOICE_FE_WHOOSH, 256);
    CurrentScreen->DefaultButton = CurrentScreen->Selected;
}

// Reads the pad type of this machine's pad.
uint16_t LocalPadType() {
    const uint16_t machine = MachineNumber.load() < 2 ? MachineNumber.load() : 0;
    return PadType(CurrentPads[machine]);
}

// The failed link's prompt at the head of the screen, or a blank in its place.
void ShowLinkPrompt(bool shown) {
    char text[TEXT_MAX_LENGTH * 2 + 24] = " ";
    if (shown)
        std::snprintf(text, sizeof text, "%s %s - Press Enter", FrontEndText(TEXT_LINK_MODE),
                      FrontEndText(TEXT_CANCELLED));
    MakeText(&LinkPrompt, text, MenuFont, 410, 18, 14, 0xFF, ALIGN_CENTRE);
    if (shown) SetTextMode(&LinkPrompt, WIDGET_PULSE);
}

// The prompt's text alone, made again whether or not the engine asks the widgets for it: the
// widgets' refresh request belongs to the shared steps.
void RemakeLinkPrompt(bool shown) {
    ScreenEngineBlock& e = ScreenEngineState;
    const uint8_t refresh = e.RefreshTexts;
    e.RefreshTexts = 1;
    ShowLinkPrompt(shown);
    e.RefreshTexts = refresh;
}

// This machine gives a failed link up: it goes on alone.
void KillFailedLink() {
    ScreenEngineBlock& e = ScreenEngineState;
    MenuPads[0] = 0;
    LinkErrors = 0;
    GiveUpLink("\nLink Killed\n");
    e.LinkKillTimer = 1;
    e.LinkState = 0;
    e.LinkDeadPrompt = 0;
}

// A linked step without a shared slot. Only what is this machine's own happens: once the link
// counts as dead the prompt shows, and Enter on this machine's pad gives the link up, after
// which the menus go on alone in the same step. A change of screen stands still with the rest,
// so Enter is taken in one too (it goes on alone, and the slide home follows it).
void StandStill() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (LinkErrors < LINK_DEAD_ERRORS) return;
    e.LinkDeadPrompt = 1;
    const uint16_t own = static_cast<uint16_t>(~LocalPads[0].Load().Buttons);
    if ((own & PAD_FACE_DOWN) && !(own & PAD_SELECT) && e.LinkKillTimer == 0) {
        KillFailedLink();
        UpdateFrontEnd();
        if (e.Entering) FrontEndSound.StopVoice(VOICE_FE_SLIDE);
        return;
    }
    RemakeLinkPrompt(true);
    // The prompt fades in by itself; nothing else is updated.
    if (LinkPrompt != nullptr && LinkPrompt->Update != nullptr) LinkPrompt->Update(LinkPrompt);
}

}  // namespace

bool MenusStandStill() {
    return Link.link.load() == 1 && !InputFrameTaken && ScreenEngineState.LeaveFrontEnd == 0;
}

void GiveUpLink(const char* message) {
    CloseLink();
    ResetInputQueue();
    WaitNextInputSlot();
    DebugPrint("%s", message);
}

void HandleFrontEndInput() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (MenusStandStill()) {
        StandStill();
        return;
    }
    // A linked step on a shared slot: the link is alive, whatever its count of time-outs says at
    // this moment on this machine, and a prompt raised while it stalled goes.
    if (Link.link.load() == 1 && e.LinkDeadPrompt) {
        e.LinkDeadPrompt = 0;
        RemakeLinkPrompt(false);
    }
    if (QuitPrompt == 1) {
        ReadKeyboard();
        const KeyArray keys = KeyState.Load();
        if (keys.Keys[KEY_Y]) {
            Quit = 1;
            RestartVoice(VOICE_FE_BEEP, 255);
        } else if (keys.Keys[KEY_N]) {
            QuitPrompt = 0;
            RestartVoice(VOICE_FE_BEEP, 255);
        }
        // The question takes the keyboard: the pad word of the step that asked it (its Esc)
        // must not reach the buttons again and ask once more.
        MenuPads[0] = 0;
        UpdateFrontEnd();
        return;
    }

    uint16_t pads = 0;
    if (!TransitionRuns()) {
        if (Link.link != 0) {
            pads = static_cast<uint16_t>(~(CurrentPads[0].Buttons & CurrentPads[1].Buttons));
        } else {
            pads = static_cast<uint16_t>(~CurrentPads[0].Buttons);
        }
    }
    if (pads == 0xFFFF || (pads & PAD_SELECT) || LeaveCount != 0) pads = 0;
    MenuPads[0] = pads;

    UpdateFrontEnd();
    if (e.Entering) FrontEndSound.StopVoice(VOICE_FE_SLIDE);
}

void UpdateFrontEnd() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (CurrentScreen == nullptr) return;
    MenuButton* selected = SelectedButton();

    e.SubtitleKind = 0;
    if (e.Entering) {
        const int16_t number = CurrentScreen->Number;
        const auto is = [number](const char* name) { return number == FindSymbolNumber(name); };
        if (is("scr_home")) {
            e.Section = 0;
        } else if (is("scr_mode")) {
            e.Section = 1;
        } else if (is("scr_options") || is("scr_ctrl") || is("scr_sound") || is("scr_file") ||
                   is("scr_hiscore") || is("scr_screen") || is("scr_cdplay")) {
            e.Section = 7;
        } else {
            e.SubtitleKind = Record->ArcadeMode == 1 ? 1 : 2;
            if (is("scr_gtype"))
                e.Section = 2;
            else if (is("scr_goptions"))
                e.Section = 3;
            else if (is("scr_team1") || is("scr_team2"))
                e.Section = 4;
            else if (is("scr_circuit"))
                e.Section = 5;
            else if (is("scr_qualify"))
                e.Section = 6;
            else if (is("scr_carsetup"))
                e.Section = 10;
            else if (is("scr_racesetup"))
                e.Section = 15;
            else
                e.Section = 0;
        }
    }

    if (e.EnterDelay > 0) {
        e.SlideOut = 0;
        if (--e.EnterDelay == 0) e.Entering = 1;
    } else if (e.Entering) {
        CreateTitleSprites();
        RunScreen();
        e.Entering = 0;
        e.SlideIn = 1;
    } else if (e.SlideIn != 0) {
        RunScreen();
        if (e.SlideIn == SLIDE_COMPLETE) e.SlideIn = 0;
    } else if (e.SlideOut != 0) {
        // The title sprites slide out and the section title makes the move.
        RunScreen();
    } else {
        ReadMenuInput(selected);
        RunScreen();
        PulseHighlight(80, 8);
    }
}

void ReadMenuInput(MenuButton* selected) {
    ScreenEngineBlock& e = ScreenEngineState;
    e.Redraw = 0;
    e.RefreshTexts = 0;
    AnalogX = 0;
    for (int pad = 1; pad >= 0; --pad) {
        if (PadType(CurrentPads[pad]) != PAD_TYPE_ANALOGUE) continue;
        const uint8_t stick = static_cast<uint8_t>(CurrentPads[pad].AnalogueBits & 0xFF);
        if (stick < ANALOGUE_LEFT) AnalogX = -1;
        if (stick > ANALOGUE_RIGHT) AnalogX = 1;
    }

    if (e.LinkDeadPrompt) {
        if (e.LinkKillTimer != 0) {
            if (++e.LinkKillTimer > LINK_KILL_FRAMES) SlideOutHome();
        } else {
            e.HeldEvent = 0;
            e.HoldFrames = 0;
        }
        return;
    }

    const uint16_t pads = MenuPads[0];
    // A typed character comes from this machine's keyboard alone, not from the slots both linked
    // machines share: linked, it is not read (it would hold the input on one machine only).
    const char typed = (pads == 0 && AnalogX == 0 && Link.link.load() != 1) ? GetKeyChar() : 0;
    bool input = true;
    if ((pads & PAD_LEFT) || AnalogX == -1) {
        Sideways(selected, MENU_EVENT_LEFT);
    } else if ((pads & PAD_RIGHT) || AnalogX == 1) {
        Sideways(selected, MENU_EVENT_RIGHT);
    } else if (pads & PAD_UP) {
        UpDown(selected, MENU_EVENT_UP);
    } else if (pads & PAD_DOWN) {
        UpDown(selected, MENU_EVENT_DOWN);
    } else if (pads & PAD_FACE_DOWN) {
        if ((e.LinkState == 0 || e.LinkState == 2) && FilePageTakesSelect() && selected != nullptr)
            RepeatButtonFunction(selected, MENU_EVENT_SELECT, REPEAT_DELAY, REPEAT_STEP);
    } else if (pads & PAD_START) {
        Back();
    } else if (typed != 0) {
        if ((e.LinkState == 0 || e.LinkState == 2) && FilePageTakesCharacters() &&
            selected != nullptr)
            RepeatButtonFunction(selected, static_cast<uint8_t>(typed) * 256, REPEAT_DELAY,
                                 REPEAT_STEP);
    } else {
        input = false;
    }
    if (input) {
        e.IdleFrames = 0;
        e.IdleLimit = IDLE_LIMIT_LATER;
        e.IdleClockRuns = 0;
        return;
    }

    if (e.LinkKillTimer != 0) {
        SlideOutHome();
    } else {
        e.HeldEvent = 0;
        e.HoldFrames = 0;
        KeyCharFrames = 0;
    }
    CountIdle();
}

void RepeatButtonFunction(MenuButton* button, int32_t event, int32_t delay, int32_t step) {
    ScreenEngineBlock& e = ScreenEngineState;
    ++e.HoldFrames;
    if (event == MENU_EVENT_SELECT && button->Kind >= BUTTON_STEPPER &&
        button->Kind <= BUTTON_SPACER) {
        MoveTowards(button->Down, MENU_EVENT_DOWN);
        return;
    }
    if (event & 0xFF00) {
        // A typed character counts once per key press.
        if (KeyCharFrames == 0) {
            e.HeldEvent = static_cast<uint8_t>(event & 0xFF);
            if (button->Enabled) {
                AskForRedraw();
                CallButtonFunction(button, event);
            } else {
                FrontEndSound.PlayRefuseSound(15);
            }
        }
        ++KeyCharFrames;
        return;
    }
    if (e.HeldEvent != 0 && !(e.HoldFrames > delay && e.HoldFrames % step == 0)) return;
    e.HeldEvent = static_cast<uint8_t>(event);
    if (button->Enabled) {
        AskForRedraw();
        CallButtonFunction(button, event);
    } else {
        FrontEndSound.PlayRefuseSound(15);
    }
}

void CallButtonFunction(MenuButton* button, int32_t event) {
    CallNamedButtonFunction(button->Function, event, button->Param1, button->Param2);
}

void RunScreen() {
    ScreenEngineBlock& e = ScreenEngineState;
    ShowHelpLines();
    MenuScreen* screen = CurrentScreen;
    CallScreenFunction(screen->Function, screen->Param1, screen->Param2, screen->Selected);

    // The screen's function may have changed the screen (the link coming up).
    screen = CurrentScreen;
    if (e.Entering || e.Redraw) {
        for (MenuButton* button = screen->FirstButton; button != nullptr; button = button->Next) {
            const MenuIcon* icon = FindIcon(button->Icon);
            if (icon == nullptr || icon->Shown == 0) continue;
            if (button->Id == screen->Selected)
                CreateMenuItem(icon->SelectedLabel, icon, button->X, button->Y + 1, -1,
                               button->Kind, button->Enabled);
            else
                CreateMenuItem(icon->NormalLabel, icon, button->X, button->Y, 0, button->Kind,
                               button->Enabled);
        }
        e.Redraw = 0;
        e.RefreshTexts = 0;
    }

    if (e.LinkDeadPrompt) e.RefreshTexts = 1;
    ShowLinkPrompt(e.LinkDeadPrompt != 0);
}

void ShowHelpLines() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (!TransitionRuns() && e.Highlight[1] == 128) e.PadType = LocalPadType();
    const bool home = OnHomeScreen();
    if (e.PadType == PAD_TYPE_DIGITAL || e.PadType == PAD_TYPE_ANALOGUE) {
        const bool analogue = e.PadType == PAD_TYPE_ANALOGUE;
        MakeText(&HelpCentre, " ", MenuFont, 414, 189, 14, 0xFF, ALIGN_CENTRE);
        SetTextMode(&HelpCentre, WIDGET_PULSE);
        MakeText(&HelpSelect, FrontEndText(TEXT_SELECT), MenuFont, analogue ? 136 : 104, 189, 14,
                 0xFF, ALIGN_LEFT);
        SetTextMode(&HelpSelect, WIDGET_BRIGHT);
        if (home)
            MakeText(&HelpBack, " ", MenuFont, 288, 189, 14, 0xFF, ALIGN_LEFT);
        else
            MakeText(&HelpBack, FrontEndText(TEXT_GO_BACK), MenuFont, analogue ? 288 : 256, 189, 14,
                     0xFF, ALIGN_LEFT);
        SetTextMode(&HelpBack, WIDGET_BRIGHT);
        return;
    }
    MakeText(&HelpCentre, FrontEndText(TEXT_NO_CONTROLLER), MenuFont, 250, 189, 14, 0xFF,
             ALIGN_CENTRE);
    SetTextMode(&HelpCentre, WIDGET_PULSE);
    MakeText(&HelpSelect, " ", MenuFont, 136, 189, 14, 0xFF, ALIGN_LEFT);
    MakeText(&HelpBack, " ", MenuFont, 288, 189, 14, 0xFF, ALIGN_LEFT);
}

void RefreshButtons() {
    if (CurrentScreen == nullptr) return;
    for (MenuButton* button = CurrentScreen->FirstButton; button != nullptr;
         button = button->Next) {
        const MenuIcon* icon = FindIcon(button->Icon);
        if (icon == nullptr || icon->Shown == 0) continue;
        for (const int16_t label : {icon->NormalLabel, icon->SelectedLabel}) {
            if (label < 0 || static_cast<uint32_t>(label) >= LabelCount) continue;
            for (LabelSprite* sprite : {LabelTable[label].Picture, LabelTable[label].Plate}) {
                if (sprite == nullptr || sprite->Sprite == nullptr) continue;
                RemoveSprite(sprite->Sprite);
                sprite->Sprite = nullptr;
            }
        }
    }
}

void GoBack() {
    GameRecord& r = *Record;
    LeaveScreen();
    FrontEndSound.SetVoicePan(VOICE_FE_WHOOSH, 15, 0);
    uint8_t depth = r.ScreenHistoryDepth;
    if (depth > SCREEN_HISTORY_LENGTH) depth = SCREEN_HISTORY_LENGTH;
    if (depth == 0) {
        // Nothing to go back to: the home screen.
        CurrentScreen = ScreenList;
    } else {
        --depth;
        MenuScreen* previous = FindScreen(r.ScreenHistory[depth]);
        if (previous != nullptr)
            CurrentScreen = previous;
        else
            DebugPrint("Can't go back to screen %u", unsigned{r.ScreenHistory[depth]});
    }
    r.ScreenHistoryDepth = CurrentScreen == ScreenList ? 0 : depth;
}

void GoForward() {
    ScreenEngineBlock& e = ScreenEngineState;
    GameRecord& r = *Record;
    LeaveScreen();
    MenuScreen* next = ScreenList;
    while (next != nullptr && next->Number != e.Target) next = next->NextScreen;
    if (next == nullptr) {
        DebugPrint("Can't find next screen");
        return;
    }
    uint8_t depth = r.ScreenHistoryDepth;
    if (depth >= SCREEN_HISTORY_LENGTH) {
        // A full history drops its oldest entry.
        std::memmove(&r.ScreenHistory[0], &r.ScreenHistory[1],
                     sizeof r.ScreenHistory[0] * (SCREEN_HISTORY_LENGTH - 1));
        depth = SCREEN_HISTORY_LENGTH - 1;
    }
    r.ScreenHistory[depth] = static_cast<uint16_t>(CurrentScreen->Number);
    ++depth;
    CurrentScreen = next;
    CurrentScreen->Selected = CurrentScreen->DefaultButton;
    r.ScreenHistoryDepth = CurrentScreen == ScreenList ? 0 : depth;
}

void GoHome() {
    ScreenEngineBlock& e = ScreenEngineState;
    LeaveScreen();
    CurrentScreen = ScreenList;
    CurrentScreen->Selected = FindSymbolNumber("home_single");
    e.PendingHome = 0;
    Record->ScreenHistoryDepth = 0;
}

void PerformPendingMove() {
    ScreenEngineBlock& e = ScreenEngineState;
    if (e.PendingForward)
        GoForward();
    else if (e.PendingHome)
        GoHome();
    else
        GoBack();
    e.EnterDelay = ENTER_DELAY_FRAMES;
    e.SlideOut = 0;
}

void ForgetScreenEngineTexts() {
    HelpCentre = HelpSelect = HelpBack = LinkPrompt = nullptr;
}

void menu_return(uint32_t, uint32_t, uint32_t) {
    ScreenEngineBlock& e = ScreenEngineState;
    FrontEndSound.PlayVoiceOnce(VOICE_FE_SLIDE);
    e.SlideOut = 1;
    e.PendingForward = 0;
    e.Entering = 0;
}

void menu_change(uint32_t, uint32_t target, uint32_t) {
    ScreenEngineBlock& e = ScreenEngineState;
    e.PendingForward = 1;
    e.Target = static_cast<uint8_t>(target);
    FrontEndSound.PlayVoiceOnce(VOICE_FE_SLIDE);
    e.SlideOut = 1;
    e.Entering = 0;
}

void menu_quit(uint32_t, uint32_t, uint32_t) {
    ScreenEngineState.LeaveFrontEnd = 1;
    static const uint8_t start[4] = {2, 0, 0xFF, 0};
    WriteRaceStart(start, 4, 640, 240);
    Record->DemoMode = 0;
}
