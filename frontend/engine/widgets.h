// Front-end widgets: text objects and menu items anchored to the two panel pictures, made once per
// screen and refreshed on request, with the colour modes that set their brightness and their
// fades through the transitions; and the panel boxes of the screens.
#pragma once

#include <cstdint>

#include "frontend/engine/menu_script.h"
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
};
static_assert(sizeof(WidgetFields) <= NODE_USER_BYTES);

WidgetFields& Widget(SpriteNode* node);
WidgetFields& Widget(StringNode* node);

// The fonts of the menus: "NEWCGO" for every text, "NEWCGO8" for titles.
extern int32_t MenuFont;
extern int32_t MenuTitleFont;

// The text slot of each icon (by its symbol number), made when the script is linked.
extern StringNode** ButtonTextSlots;
extern uint32_t ButtonTextSlotCount;

// Panel boxes the screens build each frame; RunFrontEnd hands PanelBoxCount of them on.
constexpr int32_t PANEL_BOX_SLOTS = 4;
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

// Frees the text object of an icon's button.
void FreeButtonText(int32_t iconId);

// Draws one script button: its label picture (once the label has its sprites) and, for kinds
// 1, 2, 4 and 6, its icon's text beside it. `highlight` is -1 for the selected button.
void CreateMenuItem(int32_t label, const MenuIcon* icon, int32_t x, int32_t y, int32_t highlight,
                    int32_t kind, int32_t enabled);

// Empties the slots this module keeps (their objects went with the last front end's pool).
void ForgetWidgets();
