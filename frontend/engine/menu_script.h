// Menu scripts: every screen, button, icon and label of the menus in one file per language code,
// checked and linked when it is loaded, and the look-ups the menu functions bind by.
#pragma once

#include <cstddef>
#include <cstdint>

// Width of the function and symbol name fields of a script.
constexpr int32_t MENU_NAME_LENGTH = 20;
constexpr int32_t MENU_ICON_TEXT_LENGTH = 20;
constexpr int32_t MENU_ICON_NAME_LENGTH = 28;
constexpr int32_t MENU_LABEL_NAME_LENGTH = 10;
// Symbol numbers are 16-bit; -1 names nothing.
constexpr int16_t MENU_NO_SYMBOL = -1;
constexpr int32_t MENU_MAX_SYMBOLS = 32767;

// --- The file -----------------------------------------------------------------------------------
// Little-endian, from offset 0: IconCount, ScreenCount and LabelCount (u32 each), the labels, the
// icons, each screen followed by its buttons, SymbolCount (u32) and the symbol names. The 4-byte
// fields marked "run time" are written as 0 and ignored when read.

#pragma pack(push, 1)
struct MenuLabelRecord {
    char Name[MENU_LABEL_NAME_LENGTH];  // first tile's sprite name; later tiles count its last
                                        // character up
    int16_t Columns;                    // tiles per row; 0 also selects the second plate style
    int16_t TilesAcross;
    int16_t TilesDown;
    uint32_t Picture;  // run time
    uint32_t Plate;    // run time
};
static_assert(sizeof(MenuLabelRecord) == 24);
static_assert(offsetof(MenuLabelRecord, Columns) == 10);
static_assert(offsetof(MenuLabelRecord, Picture) == 16);

struct MenuIconRecord {
    int16_t Id;     // symbol number
    int16_t Shown;  // 0: buttons with this icon are not drawn
    char Text[MENU_ICON_TEXT_LENGTH];
    int16_t NormalLabel;    // label number when not selected, or disabled
    int16_t SelectedLabel;  // label number when selected and enabled
    char Name[MENU_ICON_NAME_LENGTH];
    uint32_t Next;  // run time
};
static_assert(sizeof(MenuIconRecord) == 60);
static_assert(offsetof(MenuIconRecord, Text) == 4);
static_assert(offsetof(MenuIconRecord, NormalLabel) == 24);
static_assert(offsetof(MenuIconRecord, Name) == 28);
static_assert(offsetof(MenuIconRecord, Next) == 56);

struct MenuScreenRecord {
    int16_t Number;  // symbol number
    int16_t Reserved2;
    int16_t DefaultButton;  // button id selected on entry, or -1
    uint8_t Reserved6[20];
    int16_t BackButton;  // button id that takes the back event, or -1
    uint8_t Reserved28[8];
    char Function[MENU_NAME_LENGTH];  // SCREEN function; empty for none
    uint32_t Param1;
    uint32_t Param2;
    int16_t Selected;  // button id, or -1
    int16_t ButtonCount;
    uint32_t FirstButton;  // run time
    uint32_t NextScreen;   // run time
};
static_assert(sizeof(MenuScreenRecord) == 76);
static_assert(offsetof(MenuScreenRecord, DefaultButton) == 4);
static_assert(offsetof(MenuScreenRecord, BackButton) == 26);
static_assert(offsetof(MenuScreenRecord, Function) == 36);
static_assert(offsetof(MenuScreenRecord, Param1) == 56);
static_assert(offsetof(MenuScreenRecord, Selected) == 64);
static_assert(offsetof(MenuScreenRecord, ButtonCount) == 66);
static_assert(offsetof(MenuScreenRecord, NextScreen) == 72);

struct MenuButtonRecord {
    int16_t Id;       // symbol number
    int16_t Enabled;  // 0: events are refused with the refusal sound
    int16_t X;        // layout position
    int16_t Y;
    int16_t Icon;                     // symbol number of its icon, or -1
    int16_t Kind;                     // 1 to 6: how the button takes the pad
    char Function[MENU_NAME_LENGTH];  // BUTTON function; empty for none
    uint32_t Param1;
    uint32_t Param2;
    int16_t Up;  // neighbour button ids, or -1
    int16_t Down;
    int16_t Left;
    int16_t Right;
    uint32_t Next;  // run time
};
static_assert(sizeof(MenuButtonRecord) == 52);
static_assert(offsetof(MenuButtonRecord, Kind) == 10);
static_assert(offsetof(MenuButtonRecord, Function) == 12);
static_assert(offsetof(MenuButtonRecord, Param1) == 32);
static_assert(offsetof(MenuButtonRecord, Up) == 40);
static_assert(offsetof(MenuButtonRecord, Next) == 48);
#pragma pack(pop)

constexpr uint32_t MENU_SCRIPT_HEADER_SIZE = 12;
constexpr uint32_t MENU_SYMBOL_SIZE = MENU_NAME_LENGTH;

// --- The loaded script ----------------------------------------------------------------------
// The records as the engine walks them: the file's fields, names cut to their field's width and
// zero-terminated, and the links.

struct SpriteNode;

// A label's picture or plate: its sprite frame and the sprite showing it (null when none).
struct LabelSprite {
    uint16_t Frame;
    SpriteNode* Sprite;
};

struct MenuLabel {
    char Name[MENU_LABEL_NAME_LENGTH + 1];
    int16_t Columns;
    int16_t TilesAcross;
    int16_t TilesDown;
    LabelSprite* Picture;  // null until the sprite set-up gives the label its sprites
    LabelSprite* Plate;
};

struct MenuIcon {
    int16_t Id;
    int16_t Shown;
    char Text[MENU_ICON_TEXT_LENGTH + 1];
    int16_t NormalLabel;
    int16_t SelectedLabel;
    char Name[MENU_ICON_NAME_LENGTH + 1];
    MenuIcon* Next;
};

struct MenuButton {
    int16_t Id;
    int16_t Enabled;
    int16_t X;
    int16_t Y;
    int16_t Icon;
    int16_t Kind;
    char Function[MENU_NAME_LENGTH + 1];
    uint32_t Param1;
    uint32_t Param2;
    int16_t Up;
    int16_t Down;
    int16_t Left;
    int16_t Right;
    MenuButton* Next;
};

struct MenuScreen {
    int16_t Number;
    int16_t DefaultButton;
    int16_t BackButton;
    char Function[MENU_NAME_LENGTH + 1];
    uint32_t Param1;
    uint32_t Param2;
    int16_t Selected;
    int16_t ButtonCount;
    MenuButton* FirstButton;
    MenuScreen* NextScreen;
};

extern MenuLabel* LabelTable;
extern MenuIcon* IconList;
extern MenuScreen* ScreenList;  // the first screen, the home screen
extern MenuScreen* CurrentScreen;
extern char** SymbolNames;  // SymbolCount names, upper case
extern uint32_t IconCount;
extern uint32_t ScreenCount;
extern uint32_t LabelCount;
extern uint32_t SymbolCount;

// Checks a script file as untrusted input: every count against the length, every label number
// below LabelCount, every id, neighbour, icon, default and back button a symbol number or -1, and
// nothing after the symbols. 1 when it can be linked; 0 with the reason in `reason`.
int32_t CheckMenuScript(const uint8_t* data, uint32_t size, char* reason, size_t reasonSize);

// Links a checked script into records taken from the pool; names are upper-cased. Becomes the
// current script: the home screen is current with its default button selected and the record's
// screen history is emptied. 0 when the bytes do not pass CheckMenuScript (nothing is changed).
int32_t LinkMenuScript(const uint8_t* data, uint32_t size, char* reason, size_t reasonSize);

// Loads a script from the "FRONTEND" resource set of the current resource directory and links
// it. A missing or damaged script is refused with an error box naming it and the reason; 1 when
// loaded, else 0 with the previous script (if any) still current.
int32_t LoadMenuScript(const char* fileName);

// No script: every global above empty. The front end calls it before it loads its script into a
// fresh pool, where the last one's records are gone.
void ForgetMenuScript();

// The script file of a language code: FE1.MNU to FE5.MNU for 1 to 5, FE0.MNU for any other.
const char* MenuScriptName(uint32_t language);

// The index of a name in the symbol table (compared in upper case), or -1. This form upper-cases
// the name in place, as the script's names are.
int16_t FindSymbolNumber(char* name);
int16_t FindSymbolNumber(const char* name);

// The screen with that number, or null ("Can't convert screen number to pointer").
MenuScreen* FindScreen(int32_t number);

// The button of CurrentScreen with that id, or null.
MenuButton* FindButton(int32_t id);

// The icon with that id, or null.
MenuIcon* FindIcon(int32_t id);

// Gives the named button of the named screen the named icon; nothing when a name is unknown.
// Outside a screen's entering step the old icon's text object is freed, so that the next redraw
// shows the new icon's text.
void SetButtonIcon(const char* screenName, const char* buttonName, const char* iconName);
