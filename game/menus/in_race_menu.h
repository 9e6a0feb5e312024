// The in-race menu engine: the one menu block, the label rows of every in-race menu text in the
// six languages, the input and draw steps, the item drawers, the panel and the yes/no
// confirmation. A menu is a set-up function that fills the block, a draw handler and a select
// handler; going to another page is calling its set-up.
#pragma once

#include <cstdint>

using MenuHandler = void (*)();

// The draw and select handler of the block while no menu is on show.
void NoMenuHandler();

// One text per language: English, French, German, Spanish, Italian and the sixth ("JPN").
constexpr int32_t MENU_LANGUAGES = 6;
struct InRaceLabel {
    const char* Text[MENU_LANGUAGES];
};

struct InRaceMenuBlock {
    int16_t Cursor;     // the highlighted item
    int16_t First;      // the lowest selectable item, always 0
    int16_t Last;       // the highest selectable item
    uint16_t Drawn;     // 1 once drawn in this display frame
    int16_t RowHeight;  // between items, in 320 x 240 text units
    int16_t X;          // the left edge of the item texts
    int16_t Top;        // item 0's line
    int16_t Font;
    uint8_t Pulse;  // the highlight's pulse, 0 to 63
    uint8_t PulseFalling;
    MenuHandler Draw;    // once per displayed frame
    MenuHandler Select;  // once per input step
    MenuHandler Back;    // the confirmation's page for NO
    const char* Question;
    MenuHandler OnYes;
};
extern InRaceMenuBlock InRaceMenu;

// Pause menu.
extern const InRaceLabel LABEL_OPTIONS, LABEL_END_PRACTICE, LABEL_END_QUALIFY, LABEL_RETIRE,
    LABEL_ABORT_REPLAY;
// Options menu; every option page's RETURN is LABEL_RETURN.
extern const InRaceLabel LABEL_RETURN, LABEL_SCREEN_OPTIONS, LABEL_DISPLAY_OPTIONS,
    LABEL_SOUND_OPTIONS, LABEL_CONTROL_OPTIONS, LABEL_ABANDON_RACE, LABEL_ABANDON_CHAMPIONSHIP;
// Screen options page and its values.
extern const InRaceLabel LABEL_CAMERA, LABEL_SCREEN_TILT, LABEL_DRAW_DISTANCE, LABEL_FILTERING,
    LABEL_GOURAUD, LABEL_LOCKED, LABEL_UNLOCKED, LABEL_OFF, LABEL_ON;
// Display options page.
extern const InRaceLabel LABEL_SPEED, LABEL_PLAYER_ARROW, LABEL_RACING_LINE, LABEL_SKY;
// Sound and control options pages.
extern const InRaceLabel LABEL_CD_VOLUME, LABEL_IN_CAR_VOLUME, LABEL_AMBIENT_VOLUME, LABEL_CONTROLS;
// The confirmation.
extern const InRaceLabel LABEL_ARE_YOU_SURE, LABEL_YES, LABEL_NO;
// End-of-race menu.
extern const InRaceLabel LABEL_CONTINUE, LABEL_REPLAY_RACE, LABEL_RETURN_TO_FRONTEND,
    LABEL_MAIN_MENU, LABEL_RESTART_RACE;

// The label's text in GameVars.Language (English for a language past the table).
const char* LabelText(const InRaceLabel& label);

// The input step of the menu on show: the menu's pad word into MenuPads[0] (both players' pads
// after a race, the pausing player's while paused, this machine's own in a playback), the held
// buttons filtered, the cursor moved with wrap, then the select handler. Nothing once an exit
// has been chosen. The race program calls it every paused game step, the end-of-race page every
// step.
void UpdatePauseMenu();

// The draw step: at most once per display frame (Drawn), the pulse advanced while no fade runs,
// then the draw handler.
void DrawPauseMenu();

// Item drawers: one text for this frame in the block's font on item `index`'s line. An item sits
// at X, or is centred in Arcade rules and in any language but English; a text is always centred;
// the dimmed ones cannot be chosen now.
void DrawMenuItem(const char* text, int32_t index);
void DrawMenuItemDim(const char* text, int32_t index);
void DrawMenuText(const char* text, int32_t index);
void DrawMenuTextDim(const char* text, int32_t index);
// A setting and its value: label at X and value right-aligned at 320 - X in English Grand Prix
// rules, otherwise one centred text "LABEL VALUE".
void DrawMenuItemValue(const char* label, const char* value, int32_t index);

// The shaded panel behind a menu, 48 x width by 48 x height screen pixels about the centre; none
// in Arcade rules, 480 x 192 in any language but English.
void DrawMenuPanel(int32_t width, int32_t height, int32_t centreX, int32_t centreY);

// Cross pressed this step: the select sound and the set-up `setup`.
void MenuGoTo(MenuHandler setup);

// The yes/no confirmation with NO highlighted. The caller stores the question in Question and
// YES's handler in OnYes first; NO goes back to the page `back` sets up.
void ConfirmMenuSetup(MenuHandler back);

// The menu's pressed and filtered buttons of this step.
bool MenuPressed(uint16_t button);

// The button index (0 to 15) of a pad bit, for the button repeat.
int32_t PadButtonIndex(uint16_t bit);
