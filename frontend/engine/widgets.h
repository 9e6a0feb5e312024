// Front-end widgets: text objects, free-standing sprites and menu items anchored to the two panel
// pictures, made once per screen and refreshed on request, with the colour modes that set their
// brightness and their fades through the transitions; and the panel boxes of the screens.
#pragma once

#include <cstdint>

#include "frontend/engine/menu_script.h"
#include "frontend/engine/title_sprites.h"
#include "platform/shade_rect.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"

// Colour modes of the idle state.
enum : uint16_t {
    WIDGET_UNCHANGED = 1,
    WIDGET_FULL = 3,    // sprites: 255 once
    WIDGET_DIM = 5,     // down by 16 per frame while above 79
    WIDGET_BRIGHT = 6,  // up by 16 per frame while below 240
    WIDGET_PULSE = 9,   // the second pulse value
    WIDGET_MID = 10,    // moves by 16 per frame into 113 to 143
};

// Text alignments of MakeText.
enum : int32_t { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_CENTRE_ONCE = 2 };

constexpr uint8_t WIDGET_START_LEVEL = 40;

// What a widget object keeps beside the platform's fields (in its UserData).
struct WidgetFields {
    SpriteNode** Anchor;  // &MainPanelSprite or &RightPanelSprite
    void** Slot;          // the caller's slot, emptied when the object removes itself
    int16_t OffsetX;      // from the anchor's place
    int16_t OffsetY;
    uint16_t Mode;
    int32_t Distance;  // the title sprites' motion, 1/256 layout units
    int32_t Speed;
    // Sprites: the brightness the mode and the fades move, and the colour it scales (white for
    // most; a slider's segments and knob take the slider's colours).
    uint8_t Level;
    uint8_t Tint[3];
    uint8_t Look;  // a WidgetLook
};
static_assert(sizeof(WidgetFields) <= NODE_USER_BYTES);

WidgetFields& Widget(SpriteNode* node);
WidgetFields& Widget(StringNode* node);

// Where a panel anchor stands: its sprite's place, or the panel's rest place while the sprite is
// not made.
LayoutPoint AnchorPlace(SpriteNode** anchor);

// The fonts of the menus: "NEWCGO" for every text, "NEWCGO8" for titles.
extern int32_t MenuFont;
extern int32_t MenuTitleFont;

// The text slot of each icon (by its symbol number), made when the script is linked.
extern StringNode** ButtonTextSlots;
extern uint32_t ButtonTextSlotCount;

// Panel boxes the screens build each frame; RunFrontEnd hands PanelBoxCount of them on.
constexpr int32_t PANEL_BOX_SLOTS = 8;
extern PanelBox PanelBoxes[PANEL_BOX_SLOTS];
extern int32_t PanelBoxCount;

// Hands the PanelBoxCount boxes built this frame to the platform's box drawing and empties the
// list; RunFrontEnd calls it once per frame.
void SubmitPanelBoxes();

// A text object in a caller's slot at layout (x, y), placed 16 units left of x: made when the
// slot is empty or the screen is being entered, made again at its place with its colour and mode
// when a refresh is asked for, otherwise left alone. `height` is not used; `alpha` is the text
// object's alpha byte.
void MakeText(StringNode** slot, const char* text, int32_t font, int32_t x, int32_t y,
              int32_t height, int32_t alpha, int32_t align);

// Makes the text of a filled slot again with a new text (MakeText's refresh, unconditionally).
void ReplaceText(StringNode** slot, const char* text, int32_t font, int32_t x, int32_t y,
                 int32_t height, int32_t alpha, int32_t align);

// Removes the slot's object and empties the slot; an empty slot is left alone.
void FreeText(StringNode** slot);

// The colour mode of the slot's object, when there is one.
void SetTextMode(StringNode* const* slot, uint16_t mode);

// How a widget sprite follows the modes and the fades.
enum class WidgetLook : uint8_t { Sprite, LabelPicture, Plate };

// Which layout test picks a widget's panel: the sprites' (x - 16 >= 220 and y <= 189), the
// texts' (y <= 188) or only the x test (menu items and sliders).
enum class PanelTest : uint8_t { Sprite, Text, XOnly };

// The panel a widget at layout (left, y) lies in (left already 16 units left of its x).
SpriteNode** WidgetPanel(int32_t left, int32_t y, PanelTest test);

// A widget sprite at layout (left, y) anchored to `anchor`, at level `level` of the tint, with
// the mode and the update of its look; `slot` (may be null) is emptied when it removes itself.
SpriteNode* AddWidgetSprite(SpriteNode** slot, int32_t frame, int32_t left, int32_t y,
                            int32_t depth, int32_t transparency, SpriteNode** anchor,
                            uint8_t level, uint16_t mode, WidgetLook look);

// Sets a widget sprite's level and tint and shows them.
void SetWidgetColour(SpriteNode* node, uint8_t level, const uint8_t tint[3]);

// A free-standing sprite in a caller's slot, 16 units left of x: made (far off screen, until its
// update places it) when the slot is empty or the screen is being entered, made again at its
// place with its level and mode on a refresh, otherwise left alone.
void MakeButton(SpriteNode** slot, int32_t frame, int32_t x, int32_t y, int32_t depth,
                int32_t transparency);

// Removes the slot's sprite and empties the slot; an empty slot is left alone.
void FreeButton(SpriteNode** slot);

// The colour mode of the slot's sprite, when there is one.
void SetButtonMode(SpriteNode* const* slot, uint16_t mode);

// The panel boxes of the option pages (the right panel's box and the main panel's strip, entries
// 1 and 2) and of the team-choice pages (two boxes on the right and the strip, entries 1 to 3).
void DrawPanelFrames();
void DrawThreePanelFrames();

// Frees the text object of an icon's button.
void FreeButtonText(int32_t iconId);

// Draws one script button: its label picture and, for kinds 1, 2, 4 and 6, its icon's text and
// the plate behind them. `highlight` is 0xFF (or -1) for the selected button, 0 for the others.
// A label number or icon id outside the script's tables draws nothing.
void CreateMenuItem(int32_t label, const MenuIcon* icon, int32_t x, int32_t y, int32_t highlight,
                    int32_t kind, int32_t enabled);

// Empties the slots this module keeps (their objects went with the last front end's pool).
void ForgetWidgets();
