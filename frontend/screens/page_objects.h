// What the screen functions show: each screen's lines of text and pictures kept in the page's
// slots together with the text, place and look they were last given, so that a changed value is
// made again at once and the page can be read back (by the screens themselves and by tests).
#pragma once

#include <cstdint>

#include "frontend/engine/widgets.h"

constexpr int32_t PAGE_TEXT_LENGTH = 96;
constexpr int32_t PAGE_TEXT_SLOTS = 40;
constexpr int32_t PAGE_PICTURE_SLOTS = 12;

struct PageText {
    StringNode* Node;
    char Text[PAGE_TEXT_LENGTH];
    int16_t X;
    int16_t Y;
    uint16_t Mode;
    int32_t Font;
};

struct PagePicture {
    SpriteNode* Node;
    char Name[16];  // the picture of the front-end sprite set
    int16_t X;
    int16_t Y;
    int16_t Depth;
    uint16_t Mode;
};

struct Slider;
constexpr int32_t PAGE_SLIDER_SLOTS = 3;
struct PageSlider {
    Slider* Shown;
    int16_t X;
    int16_t Y;
    uint8_t Highlighted;  // drawn in the selected look
};

// The current screen's slots; a screen numbers its own from 0.
extern PageText PageTexts[PAGE_TEXT_SLOTS];
extern PagePicture PagePictures[PAGE_PICTURE_SLOTS];
extern PageSlider PageSliders[PAGE_SLIDER_SLOTS];

// On the frame a screen is entered its slots start empty (the last screen's objects went in the
// delay before it).
void StartPage();

// Shows a text in slot `slot` centred on x (ALIGN_LEFT: from x) in the mode given; made when the
// slot is empty, made again when the text or its place changed or a refresh is asked for.
void ShowText(int32_t slot, const char* text, int32_t x, int32_t y, uint16_t mode,
              int32_t font = MenuFont, int32_t align = ALIGN_CENTRE);

// The same with the text formatted printf-style.
[[gnu::format(printf, 5, 6)]] void ShowTextF(int32_t slot, int32_t x, int32_t y, uint16_t mode,
                                             const char* format, ...);

// Shows a picture of the front-end sprite set in slot `slot` at (x, y) and depth, in the mode
// given; x 700 or more keeps it off screen.
void ShowPicture(int32_t slot, const char* name, int32_t x, int32_t y, int32_t depth,
                 uint16_t mode);

// Shows a slider in slot `slot` at (x, y), in its highlighted look when `highlighted`.
void ShowSlider(int32_t slot, Slider* slider, int32_t x, int32_t y, bool highlighted);

// Builds panel box `entry` at an offset from the upper (right) or lower (main) panel; the screen
// then gives the frame's box count. The standard pair are entries 1 and 2 (three-panel: 1 to 3).
void ShowPanelBox(int32_t entry, bool rightPanel, int32_t dx, int32_t dy, int32_t width,
                  int32_t height);
void SetPanelBoxCount(int32_t count);

// The arrow pair of an option row: lit (full) on the frame after a step in its direction (the
// step's flag is then cleared) when `active`, else in `idle` mode. Slots `slot` and `slot` + 1.
void ShowArrows(int32_t slot, int32_t leftX, int32_t rightX, int32_t y, int32_t depth, bool active,
                uint16_t idle, const char* leftName = "POINTLON",
                const char* rightName = "POINTRON");

// The button of the current screen by name (null when the script has none), enabled or not.
MenuButton* PageButton(const char* name);
void EnableButton(MenuButton* button, bool enabled);
int16_t ButtonId(const MenuButton* button);
// Makes the button the screen's selection (nothing for a null button).
void SelectButton(const MenuButton* button);
// The button selected on the current screen, or null.
MenuButton* SelectedButton();

// A team or driver number of the rosters, or 0 for one outside them.
int32_t ValidTeam(int32_t team);
int32_t ValidDriver(int32_t driver);

// A driver's portrait ("DRIVERnn") in a picture slot.
void ShowPortrait(int32_t slot, int32_t driver, int32_t x, int32_t y, uint16_t mode);

// The right panel's title line stays clear of the panel's red corner: centred on 414 it has
// this many units.
constexpr int32_t PANEL_TITLE_ROOM = 208;

// The width of a text in a loaded font, in layout units (0 for a font that is not loaded).
int32_t TextWidthIn(int32_t font, const char* text);

// A title centred on x: in the title font when it fits `room`, else in the menu font (a longer
// one is cut to the room).
void ShowTitleText(int32_t slot, const char* text, int32_t x, int32_t y, uint16_t mode,
                   int32_t room = PANEL_TITLE_ROOM);

// The text of a table index in the record's language.
const char* Text(int32_t index);

// The title line of the pages before a race: "TWO PLAYER MODE" or "ONE PLAYER MODE".
void ShowPlayersTitle(int32_t slot);

// The session screen's last hidden-mode change: +(i + 1) when mode i went on, -(i + 1) off.
extern int8_t HiddenModeChange;

// 1 until the controller screen has first taken its type from the platform's control mode.
extern uint32_t ControllerSyncPending;

// The keys of each key-binding preset, in the order Left, Right, Accel, Brake, Reverse,
// RearView, GearDown, GearUp, and the controller types' names.
extern const char* const KeyNames[8][8];
extern const char* const ControllerNames[3];
