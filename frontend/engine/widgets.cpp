// Front-end widgets: text objects in callers' slots, anchored to a panel picture, brightened and
// dimmed by their colour mode and faded through the transitions; the script's menu items.
#include "frontend/engine/widgets.h"

#include <new>

#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/title_sprites.h"
#include "host/display.h"
#include "platform/fonts.h"
#include "platform/prim_buffers.h"
#include "platform/triangle_emit.h"

// Creates, recolours and removes the texts and sprites that ride on the two panel pictures. Each
// widget keeps an anchor, an offset from that panel's rest position and a mode in its node's
// UserData; its update adds the offset to the panel's present place, so it slides along without
// motion of its own. The caller's slot shows whether a widget exists: the Make functions fill an
// empty slot, rebuild on Entering or RefreshTexts and otherwise leave it alone, while the updates
// empty it during EnterDelay. Modes set from outside act only when no slide is running. Panel
// boxes are separate: they are built into PanelBoxes and drawn by SubmitPanelBoxes.
int32_t MenuFont = 0;
int32_t MenuTitleFont = 1;
// Indexed by a MenuIcon's Id. Ids are tested against ButtonTextSlotCount alone, so the pointer and
// the count must be set together.
StringNode** ButtonTextSlots = nullptr;
uint32_t ButtonTextSlotCount = 0;
PanelBox PanelBoxes[PANEL_BOX_SLOTS];
int32_t PanelBoxCount = 0;

namespace {

constexpr int32_t PANEL_TEST_X = 220;
constexpr int32_t TEXT_PANEL_BOTTOM = 188;
constexpr int32_t WIDGET_INSET = 16;

// The panel of a text whose left edge is at layout x (16 left of the x its caller gave), and
// that panel's rest position.
SpriteNode** TextPanel(int32_t left, int32_t y, LayoutPoint& rest) {
    // The test uses the inset edge: a caller's x of 236 gives left 220 and the right panel, 235
    // gives 219 and the main one.
    if (left >= PANEL_TEST_X && y <= TEXT_PANEL_BOTTOM) {
        rest = LayoutOrigins.RightPanel;
        return &RightPanelSprite;
    }
    rest = LayoutOrigins.MainPanel;
    return &MainPanelSprite;
}

uint8_t StepTowards(uint8_t level, uint16_t mode, const ScreenEngineBlock& engine) {
    switch (mode) {
        case WIDGET_DIM:
            // Falls in steps of 16 and settles between 64 and 79: 128, 112, 96, 80, 64.
            return level > 79 ? static_cast<uint8_t>(level - 16) : level;
        case WIDGET_BRIGHT:
            // Settles between 240 and 255; the highest level still raised is 239, which gives 255,
            // so the byte cannot overflow.
            return level < 240 ? static_cast<uint8_t>(level + 16) : level;
        case WIDGET_PULSE:
            // Taken over at once rather than approached, so all pulsing widgets stay in step.
            return engine.Highlight[1];
        case WIDGET_MID:
            // The resting band, 113 to 143, is wider than one step, so a level cannot swing across
            // it: 112 and 144 both go to 128 and stay.
            if (level < 113) return static_cast<uint8_t>(level + 16);
            if (level > 143) return static_cast<uint8_t>(level - 16);
            return level;
        default:
            return level;
    }
}

// Each frame: follow the anchor, fade with the transitions, take the mode's level when idle;
// gone during the delay before the next screen.
void UpdateWidgetText(StringNode* node) {
    WidgetFields& w = Widget(node);
    const ScreenEngineBlock& engine = ScreenEngineState;
    if (engine.EnterDelay != 0) {
        // The slot is emptied only if it still holds this node; it may have been given another
        // text since.
        if (w.Slot != nullptr && *w.Slot == node) *w.Slot = nullptr;
        RemoveString(node);
        return;
    }
    const LayoutPoint at = AnchorPlace(w.Anchor);
    node->X = static_cast<int16_t>(at.X + w.OffsetX);
    node->Y = static_cast<int16_t>(at.Y + w.OffsetY);
    // Texts are always grey here, so the red component alone serves as the level.
    uint8_t level = node->R;
    if (engine.SlideIn != 0) {
        // The mode is ignored during slides: a text rises to at most 64 on the way in and sinks to
        // 64 or just below on the way out.
        if (level < 49) level = static_cast<uint8_t>(level + 16);
    } else if (engine.SlideOut != 0) {
        if (level > 64) level = static_cast<uint8_t>(level - 16);
    } else {
        level = StepTowards(level, w.Mode, engine);
    }
    if (level != node->R) SetStringRGB(node, level, level, level);
}

// A new text object with its left edge at layout x (centred on x when asked), its offset from
// its panel's rest position, and the level and mode given.
StringNode* AddText(StringNode** slot, const char* text, int32_t font, int32_t left, int32_t y,
                    int32_t alpha, bool centre, uint8_t level, uint16_t mode) {
    LayoutPoint rest{};
    SpriteNode** anchor = TextPanel(left, y, rest);
    SelectFont(font);
    // The slot is overwritten at the end without a look at its old content, so callers must have
    // emptied it.
    StringNode* node = AddUpdatingString(text, left, y, TextLayer, alpha);
    if (centre) CentreString(node, left);
    WidgetFields& w = *new (node->UserData) WidgetFields{};
    w.Anchor = anchor;
    w.Slot = reinterpret_cast<void**>(slot);
    // Taken after centring, which may have moved the node, and from the rest position rather than
    // the panel's present place, so a text made in mid-slide still ends up where it belongs.
    w.OffsetX = static_cast<int16_t>(node->X - rest.X);
    w.OffsetY = static_cast<int16_t>(node->Y - rest.Y);
    w.Mode = mode;
    node->Update = UpdateWidgetText;
    SetStringRGB(node, level, level, level);
    *slot = node;
    return node;
}

// Makes a filled slot's text again with its colour and mode: centred again for align 1, where it
// stood for align 2, else from x.
void RemakeText(StringNode** slot, const char* text, int32_t font, int32_t x, int32_t y,
                int32_t alpha, int32_t align) {
    StringNode* old = *slot;
    // Level and fields are copied out before RemoveString, since the old node must not be read
    // afterwards.
    const uint8_t level = old->R;
    const WidgetFields before = Widget(old);
    RemoveString(old);
    *slot = nullptr;
    StringNode* node = AddText(slot, text, font, x - WIDGET_INSET, y, alpha, align == ALIGN_CENTRE,
                               level, before.Mode);
    // For this alignment AddText was told not to centre, so the old offset restores the left edge
    // of the first centring and a changing text does not shift. An offset only has meaning for the
    // panel it was measured from, hence the anchor test; the next update applies it.
    if (align == ALIGN_CENTRE_ONCE && before.Anchor == Widget(node).Anchor)
        Widget(node).OffsetX = before.OffsetX;
}

// The level a widget sprite moves to this frame, by its look, the state and its mode.
uint8_t SpriteLevel(uint8_t level, uint16_t mode, WidgetLook look, const ScreenEngineBlock& e) {
    const bool picture = look != WidgetLook::Sprite;
    if (e.SlideIn != 0) {
        // Label pictures and plates fade in fully, up to 240 or more; plain sprites stop between
        // 49 and 64 and leave the rest to their mode.
        const uint8_t top = picture ? 240 : 49;
        return level < top ? static_cast<uint8_t>(level + 16) : level;
    }
    if (e.SlideOut != 0) return level > 15 ? static_cast<uint8_t>(level - 16) : level;
    // A label picture pulses with Highlight[0] when bright, while pulsing texts use Highlight[1].
    // In dim mode it holds its level instead of sinking.
    if (look == WidgetLook::LabelPicture) {
        if (mode == WIDGET_BRIGHT) return e.Highlight[0];
        if (mode == WIDGET_MID) return StepTowards(level, mode, e);
        return level;
    }
    // Jumps to 255 as soon as the slides are over, with no steps between.
    if (mode == WIDGET_FULL) return 255;
    return StepTowards(level, mode, e);
}

// Each frame: follow the anchor, fade with the transitions, take the mode's level when idle;
// gone during the delay before the next screen.
void UpdateWidgetSprite(SpriteNode* node) {
    WidgetFields& w = Widget(node);
    const ScreenEngineBlock& engine = ScreenEngineState;
    if (engine.EnterDelay != 0) {
        w.Mode = 0;
        if (w.Slot != nullptr && *w.Slot == node) *w.Slot = nullptr;
        RemoveSprite(node);
        return;
    }
    const LayoutPoint at = AnchorPlace(w.Anchor);
    node->X = static_cast<int16_t>(at.X + w.OffsetX);
    node->Y = static_cast<int16_t>(at.Y + w.OffsetY);
    const auto look = static_cast<WidgetLook>(w.Look);
    const uint8_t level = SpriteLevel(w.Level, w.Mode, look, engine);
    // Compared with the stored level, not with the node's red, which the tint may have scaled
    // down.
    if (level != w.Level) SetWidgetColour(node, level, w.Tint);
}

// The strips of a panel box: the edges bright and the shadow and inner bands dark, over the
// panel pictures and under the labels and texts.
void DrawPanelBox(const PanelBox& box) {
    // Selects the untextured page for the strips; RestoreTexturePage at the end must match it.
    SelectSolidPage();
    const float z = static_cast<float>(0.015 - 3 * 0.0001);
    for (int32_t i = 0; i < PANEL_TILES; ++i) {
        const PanelTile& tile = box.Tile[i];
        if (tile.Code != PANEL_TILE_CODE) continue;
        const bool edge = i < 4;
        // The first four tiles share one fixed edge colour. The others repeat their red byte as
        // grey at alpha 0xA0: red 80 (0x50) gives 0xA0505050.
        const uint32_t colour = edge ? 0xC0B8D8E0u : 0xA0000000u | tile.R * 0x010101u;
        host::TLVertex v[4];
        for (int32_t c = 0; c < 4; ++c)
            v[c] = host::TLVertex{static_cast<float>(tile.Corner[c].X),
                                  static_cast<float>(tile.Corner[c].Y),
                                  z,
                                  1.0f / z,
                                  colour,
                                  0,
                                  0.0f,
                                  0.0f};
        DrawQuadScaled(&v[0], &v[1], &v[2], &v[3]);
    }
    RestoreTexturePage();
}

}  // namespace

// Follows the panel sprite while it exists and otherwise uses its rest position, so widgets keep a
// valid place after the panels are gone. A null anchor counts as the main panel.
LayoutPoint AnchorPlace(SpriteNode** anchor) {
    if (anchor != nullptr && *anchor != nullptr) return {(*anchor)->X, (*anchor)->Y};
    return anchor == &RightPanelSprite ? LayoutOrigins.RightPanel : LayoutOrigins.MainPanel;
}

// The tests differ only in how far down the right panel reaches: y 188 for texts, 189 for sprites,
// no limit for XOnly.
SpriteNode** WidgetPanel(int32_t left, int32_t y, PanelTest test) {
    if (left < PANEL_TEST_X) return &MainPanelSprite;
    if (test == PanelTest::Sprite && y > TEXT_PANEL_BOTTOM + 1) return &MainPanelSprite;
    if (test == PanelTest::Text && y > TEXT_PANEL_BOTTOM) return &MainPanelSprite;
    return &RightPanelSprite;
}

void SetWidgetColour(SpriteNode* node, uint8_t level, const uint8_t tint[3]) {
    WidgetFields& w = Widget(node);
    // Level and tint are stored apart from the colour because the product cannot be undone: tint
    // 200 at level 128 gives 25600 / 255 = 100.
    w.Level = level;
    // The tint passed in may be the widget's own Tint array; copying each element onto itself does
    // no harm.
    for (int c = 0; c < 3; ++c) w.Tint[c] = tint[c];
    SetSpriteRGB(node, static_cast<uint8_t>(tint[0] * level / 255),
                 static_cast<uint8_t>(tint[1] * level / 255),
                 static_cast<uint8_t>(tint[2] * level / 255));
}

SpriteNode* AddWidgetSprite(SpriteNode** slot, int32_t frame, int32_t left, int32_t y,
                            int32_t depth, int32_t transparency, SpriteNode** anchor, uint8_t level,
                            uint16_t mode, WidgetLook look) {
    SpriteNode* node = AddUpdatingSprite(frame, left, y, depth, transparency);
    // Any anchor other than the right panel's is measured from the main panel's rest position.
    const LayoutPoint rest =
        anchor == &RightPanelSprite ? LayoutOrigins.RightPanel : LayoutOrigins.MainPanel;
    WidgetFields& w = *new (node->UserData) WidgetFields{};
    w.Anchor = anchor;
    w.Slot = reinterpret_cast<void**>(slot);
    w.OffsetX = static_cast<int16_t>(left - rest.X);
    w.OffsetY = static_cast<int16_t>(y - rest.Y);
    w.Mode = mode;
    w.Look = static_cast<uint8_t>(look);
    node->Update = UpdateWidgetSprite;
    const uint8_t white[3] = {255, 255, 255};
    // The fields must exist by now, as SetWidgetColour writes the level and tint into them.
    SetWidgetColour(node, level, white);
    if (slot != nullptr) *slot = node;
    return node;
}

// Valid only for nodes whose UserData already holds a constructed WidgetFields, as MakeTitle,
// AddText and AddWidgetSprite leave it. Called on another node, it would read raw bytes as fields.
WidgetFields& Widget(SpriteNode* node) {
    return *std::launder(reinterpret_cast<WidgetFields*>(node->UserData));
}

WidgetFields& Widget(StringNode* node) {
    return *std::launder(reinterpret_cast<WidgetFields*>(node->UserData));
}

void MakeText(StringNode** slot, const char* text, int32_t font, int32_t x, int32_t y, int32_t,
              int32_t alpha, int32_t align) {
    const ScreenEngineBlock& engine = ScreenEngineState;
    // Repeated calls with a filled slot change nothing, not even when the text differs: new
    // wording appears through ReplaceText or while RefreshTexts is set.
    if (*slot == nullptr || engine.Entering) {
        FreeText(slot);
        // Both centring alignments centre a first text; they part only when it is remade.
        AddText(slot, text, font, x - WIDGET_INSET, y, alpha, align != ALIGN_LEFT,
                WIDGET_START_LEVEL, WIDGET_DIM);
        return;
    }
    if (engine.RefreshTexts) RemakeText(slot, text, font, x, y, alpha, align);
}

void ReplaceText(StringNode** slot, const char* text, int32_t font, int32_t x, int32_t y, int32_t,
                 int32_t alpha, int32_t align) {
    if (*slot == nullptr) return;
    // Anything but ALIGN_CENTRE is treated as left-aligned, so a text centred once starts from x
    // again here.
    RemakeText(slot, text, font, x, y, alpha, align == ALIGN_CENTRE ? ALIGN_CENTRE : ALIGN_LEFT);
}

void FreeText(StringNode** slot) {
    if (slot == nullptr || *slot == nullptr) return;
    RemoveString(*slot);
    *slot = nullptr;
}

// Only records the mode; the level follows in the text's next idle update. An empty slot is
// ignored.
void SetTextMode(StringNode* const* slot, uint16_t mode) {
    if (slot != nullptr && *slot != nullptr) Widget(*slot).Mode = mode;
}

void FreeButtonText(int32_t iconId) {
    // The sign is tested before the cast, which would turn -1 into a huge index. With a count of 0
    // every id is refused, so the null table is not touched.
    if (iconId < 0 || static_cast<uint32_t>(iconId) >= ButtonTextSlotCount) return;
    FreeText(&ButtonTextSlots[iconId]);
}

void CreateMenuItem(int32_t label, const MenuIcon* icon, int32_t x, int32_t y, int32_t highlight,
                    int32_t kind, int32_t enabled) {
    // Numbers from the script are checked before they index a table.
    if (icon == nullptr || icon->Id < 0 || static_cast<uint32_t>(icon->Id) >= ButtonTextSlotCount)
        return;
    // A disabled button shows its icon's normal label, unlit, even under the cursor: the screen's
    // own lines say where the cursor is (the home screen's RESUME / UNAVAILABLE).
    const int32_t shown = enabled ? label : icon->NormalLabel;
    if (shown < 0 || static_cast<uint32_t>(shown) >= LabelCount || LabelTable == nullptr) return;
    MenuLabel& entry = LabelTable[shown];
    const int32_t left = x - WIDGET_INSET;
    // Chosen by x alone, so the pictures of a column of items stay on one panel however low they
    // stand.
    SpriteNode** anchor = WidgetPanel(left, y, PanelTest::XOnly);
    const bool withText = kind == BUTTON_PLAIN || kind == BUTTON_STEPPER ||
                          kind == BUTTON_FAST_STEPPER || kind == BUTTON_CHOOSER;
    const bool plateOne = entry.Columns != 0;
    uint16_t pictureMode = WIDGET_DIM;
    // Only an enabled item with both text and columns pulses; the other pictures keep the level
    // they start with.
    if (withText && plateOne && enabled) pictureMode = WIDGET_BRIGHT;

    if (entry.Picture != nullptr) {
        LabelSprite& picture = *entry.Picture;
        // The old sprite goes first because AddWidgetSprite overwrites the slot, and the only
        // pointer to it would be lost.
        if (picture.Sprite != nullptr) RemoveSprite(picture.Sprite);
        picture.Sprite = nullptr;
        const auto transparency = static_cast<uint8_t>(enabled ? highlight : 0);
        AddWidgetSprite(&picture.Sprite, picture.Frame, left, y, 8, transparency, anchor,
                        SPRITE_START_COLOUR, pictureMode, WidgetLook::LabelPicture);
    }
    if (!withText) return;

    StringNode** slot = &ButtonTextSlots[icon->Id];
    MakeText(slot, icon->Text, MenuFont, x + 92, y + 2, 14, 0xFF, ALIGN_CENTRE);
    // Set on every call, since MakeText leaves an existing text and its mode as they are.
    // WIDGET_UNCHANGED is stored like any other mode and lets the text hold its level.
    SetTextMode(slot, !plateOne ? WIDGET_DIM : enabled ? WIDGET_BRIGHT : WIDGET_UNCHANGED);

    if (entry.Plate != nullptr) {
        LabelSprite& plate = *entry.Plate;
        if (plate.Sprite != nullptr) RemoveSprite(plate.Sprite);
        plate.Sprite = nullptr;
        // During a slide-in the plate starts black and fades up with the screen; made later, it
        // starts at the normal level and brightens from there.
        const uint8_t level = ScreenEngineState.SlideIn != 0 ? 0 : SPRITE_START_COLOUR;
        AddWidgetSprite(&plate.Sprite, plate.Frame, left, y, 7, 0, anchor, level, WIDGET_BRIGHT,
                        WidgetLook::Plate);
    }
}

void MakeButton(SpriteNode** slot, int32_t frame, int32_t x, int32_t y, int32_t depth,
                int32_t transparency) {
    const ScreenEngineBlock& engine = ScreenEngineState;
    const int32_t left = x - WIDGET_INSET;
    if (*slot == nullptr || engine.Entering) {
        FreeButton(slot);
        SpriteNode** anchor = WidgetPanel(left, y, PanelTest::Sprite);
        SpriteNode* node = AddWidgetSprite(slot, frame, left, y, depth, transparency, anchor,
                                           WIDGET_START_LEVEL, WIDGET_DIM, WidgetLook::Sprite);
        // Far off screen until its update has placed it by its panel.
        const bool right = anchor == &RightPanelSprite;
        // Only the node is moved away: the offsets were already worked out from the real place, so
        // the first update brings it back beside its panel.
        node->X = static_cast<int16_t>(right ? left + 20480 : left - 20480);
        node->Y = static_cast<int16_t>(right ? y - 10240 : y + 10240);
        return;
    }
    if (!engine.RefreshTexts) return;
    SpriteNode* old = *slot;
    // Copied before the removal, so that level, mode and tint outlive the old sprite.
    const WidgetFields before = Widget(old);
    RemoveSprite(old);
    *slot = nullptr;
    SpriteNode* node = AddWidgetSprite(slot, frame, left, y, depth, transparency,
                                       WidgetPanel(left, y, PanelTest::Sprite), before.Level,
                                       before.Mode, WidgetLook::Sprite);
    // AddWidgetSprite paints in white, so the old tint has to be put back.
    SetWidgetColour(node, before.Level, before.Tint);
}

// Emptying the slot is what makes the next MakeButton create a sprite again.
void FreeButton(SpriteNode** slot) {
    if (slot == nullptr || *slot == nullptr) return;
    RemoveSprite(*slot);
    *slot = nullptr;
}

void SetButtonMode(SpriteNode* const* slot, uint16_t mode) {
    if (slot != nullptr && *slot != nullptr) Widget(*slot).Mode = mode;
}

void DrawPanelFrames() {
    const LayoutPoint right = AnchorPlace(&RightPanelSprite);
    const LayoutPoint main = AnchorPlace(&MainPanelSprite);
    // Placed from the panels' present positions, so the boxes slide with them. At rest this one is
    // at (254, 42) and the next at (82, 187).
    BuildPanelBox(&PanelBoxes[1], right.X + 36, right.Y + 10, 286, 137, 8, 80, 2);
    BuildPanelBox(&PanelBoxes[2], main.X + 25, main.Y + 134, 308, 15, 8, 80, 2);
}

void DrawThreePanelFrames() {
    const LayoutPoint right = AnchorPlace(&RightPanelSprite);
    const LayoutPoint main = AnchorPlace(&MainPanelSprite);
    BuildPanelBox(&PanelBoxes[1], right.X + 36, right.Y + 10, 290, 67, 8, 80, 2);
    BuildPanelBox(&PanelBoxes[2], main.X + 25, main.Y + 134, 308, 15, 8, 80, 2);
    // At rest 70 units below the first box, at (254, 112): the right panel's single box becomes
    // two.
    BuildPanelBox(&PanelBoxes[3], right.X + 36, right.Y + 80, 290, 67, 8, 80, 2);
}

void SubmitPanelBoxes() {
    // Capped so that a larger count cannot run past the array.
    const int32_t count = PanelBoxCount < PANEL_BOX_SLOTS ? PanelBoxCount : PANEL_BOX_SLOTS;
    for (int32_t i = 0; i < count; ++i) {
        GpuStubSequence(&PanelBoxes[i]);
        DrawPanelBox(PanelBoxes[i]);
    }
    // Without this reset the same boxes would be submitted again on the next call.
    PanelBoxCount = 0;
}

void ForgetWidgets() {
    ForgetSliderSprites();
    // The table is let go, not freed, and the texts in it are not removed one by one.
    ButtonTextSlots = nullptr;
    ButtonTextSlotCount = 0;
    PanelBoxCount = 0;
}
