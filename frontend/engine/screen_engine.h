// The screen engine: runs the loaded menu script once per front-end frame. It turns the pad into
// menu events, moves the selection, hands events to the buttons' functions with auto-repeat,
// calls the screen's function, redraws the buttons, runs the transitions between screens, keeps
// the screen history, watches the link and starts the attract race when nobody plays.
#pragma once

#include <cstdint>

#include "frontend/engine/menu_script.h"
#include "platform/game_record.h"

// Events handed to button functions; a typed character c arrives as c x 256.
enum : int32_t {
    MENU_EVENT_LEFT = 1,
    MENU_EVENT_RIGHT = 2,
    MENU_EVENT_UP = 3,
    MENU_EVENT_DOWN = 4,
    MENU_EVENT_SELECT = 6,
    MENU_EVENT_BACK = 8,
};

// Button kinds: how a button takes the pad.
enum : int16_t {
    BUTTON_PLAIN = 1,         // left/right move, select gives event 6
    BUTTON_STEPPER = 2,       // left/right events every 4th frame, select moves down
    BUTTON_SLIDER = 3,        // left/right events every frame, select moves down, no text
    BUTTON_FAST_STEPPER = 4,  // as 3 with its text shown
    BUTTON_SPACER = 5,        // left/right move, select moves down, no text
    BUTTON_CHOOSER = 6,       // left/right events every 4th frame, select gives event 6
};

constexpr uint8_t ENTER_DELAY_FRAMES = 8;
constexpr uint8_t SLIDE_COMPLETE = 0x1f;
constexpr uint32_t IDLE_LIMIT_FIRST = 750;   // idle frames on the home screen after the start
constexpr uint32_t IDLE_LIMIT_LATER = 4500;  // after any input
// The idle count goes up once every 40 ms of the clock, 25 times a second whatever the frame
// rate: its limits, the demo countdown and the warning beats are in 25ths of a second.
constexpr uint32_t IDLE_COUNT_MS = 40;
constexpr uint8_t NO_TARGET = 0xFF;
constexpr int32_t PAGE_BUTTON_SLOTS = 8;

// The engine's state and the front end's page state beside it; ResetFrontEndState gives every
// field its start value at each front-end start.
struct ScreenEngineBlock {
    uint8_t LeaveFrontEnd;   // non-zero: the front end fades out and returns
    uint8_t Redraw;          // re-create the buttons at the next RunScreen
    uint8_t HeldEvent;       // event of the input being held, 0 none
    uint16_t HoldFrames;     // frames the input has been held
    uint8_t RefreshTexts;    // widgets re-create their objects at their next call
    uint8_t EnterDelay;      // frames before the current screen is entered
    uint8_t Entering;        // the current screen is entered in this step
    uint8_t SlideIn;         // 1 running; the title sprites add 2, 4, 8, 0x10
    uint8_t SlideOut;        // the same for the slide-out
    uint8_t Target;          // screen number asked for by menu_change
    uint8_t PendingForward;  // the pending move goes forward to Target (1) or back (0)
    uint8_t PendingHome;     // a backward move goes to the home screen
    uint8_t Section;         // section of the current screen (its title)
    uint8_t SubtitleKind;    // 0 the product, 1 Arcade, 2 Grand Prix
    uint8_t Highlight[2];    // the two pulse values
    int8_t HighlightStep[2];
    uint32_t IdleFrames;    // idle frames on the home screen
    uint32_t IdleLimit;     // idle frames that start the attract race
    uint32_t IdleClockMs;   // the clock when the idle count last went up
    uint8_t IdleClockRuns;  // the idle count ran at the last step
    uint8_t LinkState;      // home screen's link start-up: 0 none, 1 starting, 2 waiting, 3 cancel
    uint8_t LinkTimer;
    uint8_t LinkDeadPrompt;  // the link failed and the prompt shows
    uint8_t LinkKillTimer;   // steps since the player killed a failed link
    uint16_t PadType;        // pad type of this machine's pad: 4 digital, 2 analogue
    uint8_t ClickVoice;      // the menu sounds' two-voice rings
    uint8_t MoveVoice;
    uint8_t RefuseVoice;
    uint8_t ArrowFlashLeft;  // a left or right step was made: the arrow lights for a frame
    uint8_t ArrowFlashRight;
    uint8_t SoundPreview;  // the sound page's preview state
    uint8_t MessageTimer;
    uint8_t HiddenModeSeen[HIDDEN_MODE_COUNT];
    uint8_t KeepGtypeSelection;
    MenuButton* PageButtons[PAGE_BUTTON_SLOTS];  // buttons a screen looked up on entry
    uint8_t SetupKept;      // 1: the record's choices are the player's own, not fresh defaults
    uint16_t CircuitCount;  // circuits offered: 17, or 18 with the bonus circuit
    uint8_t ChampionshipRounds;
};
extern ScreenEngineBlock ScreenEngineState;

extern int16_t AnalogX;         // -1, 0, +1 from an analogue pad's stick
extern uint32_t KeyCharFrames;  // engine steps a typed character has been held
extern uint32_t QuitPrompt;     // 1 while the quit question shows
extern uint8_t FilePageState;   // the file screen's step
extern uint32_t LeaveCount;     // the front end's fade-out passes, 0 until it leaves

// The per-slot callback of the front end's loop: the quit question, the menu pad word, then one
// engine step; in a linked step without a shared slot only the failed link's prompt and its kill.
void HandleFrontEndInput();

// True for a linked step whose wait for the next slot gave up (the other machine's half is late)
// while the menus are in use: the other machine's menus wait for this one's half meanwhile, so
// nothing of the menus moves in it (no engine step, no sprite or text update, no fade step), and
// both go on from the same state on the same slot.
bool MenusStandStill();

// One engine step: the delay, entering, slide-in, idle or slide-out state of the current screen.
void UpdateFrontEnd();

// The pad in the idle state: moves, events, back, typed characters, the idle count and the
// attract time-out.
void ReadMenuInput(MenuButton* selected);

// Delivers an event to a button with auto-repeat: at once on a fresh press, then while held
// after `delay` frames every `step` frames.
void RepeatButtonFunction(MenuButton* button, int32_t event, int32_t delay, int32_t step);

// Calls the button's function with (event, Param1, Param2).
void CallButtonFunction(MenuButton* button, int32_t event);

// The help line, the screen's function, the buttons when they are to be drawn, the link prompt.
void RunScreen();

// The help line at the foot of every screen, by the pad type.
void ShowHelpLines();

// Removes the drawn buttons' objects so that the next redraw makes them again.
void RefreshButtons();

// The three ends of a transition: back one screen, forward to Target, home.
void GoBack();
void GoForward();
void GoHome();

// The end of a slide-out: the pending move (forward, home or back), then the delay before the
// next screen. The section title calls it once every title sprite is out.
void PerformPendingMove();

// This machine gives the link up: the link closed (the session stays for another attempt), the
// queue reset, a bounded wait for its first slot, and the message to the debug output.
void GiveUpLink(const char* message);

// Empties the engine's own text slots (their objects went with the last front end's pool).
void ForgetScreenEngineTexts();

// Button functions of the engine: back, forward to the screen numbered param1, leave for a race.
void menu_return(uint32_t event, uint32_t param1, uint32_t param2);
void menu_change(uint32_t event, uint32_t param1, uint32_t param2);
void menu_quit(uint32_t event, uint32_t param1, uint32_t param2);
