// Front-end widgets: text objects in callers' slots, anchored to a panel picture, brightened and
// dimmed by their colour mode and faded through the transitions; the script's menu items.
#include "frontend/engine/widgets.h"

#include <new>

#include "frontend/engine/screen_engine.h"
#include "frontend/engine/title_sprites.h"
#include "platform/fonts.h"
#include "platform/prim_buffers.h"

int32_t MenuFont = 0;
int32_t MenuTitleFont = 1;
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
    if (left >= PANEL_TEST_X && y <= TEXT_PANEL_BOTTOM) {
        rest = LayoutOrigins.RightPanel;
        return &RightPanelSprite;
    }
    rest = LayoutOrigins.MainPanel;
    return &MainPanelSprite;
}

LayoutPoint AnchorPlace(SpriteNode** anchor) {
    if (anchor != nullptr && *anchor != nullptr) return {(*anchor)->X, (*anchor)->Y};
    return anchor == &RightPanelSprite ? LayoutOrigins.RightPanel : LayoutOrigins.MainPanel;
}

uint8_t StepTowards(uint8_t level, uint16_t mode, const ScreenEngineBlock& engine) {
    switch (mode) {
        case WIDGET_DIM:
            return level > 79 ? static_cast<uint8_t>(level - 16) : level;
        case WIDGET_BRIGHT:
            return level < 240 ? static_cast<uint8_t>(level + 16) : level;
        case WIDGET_PULSE:
            return engine.Highlight[1];
        case WIDGET_MID:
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
        if (w.Slot != nullptr && *w.Slot == node) *w.Slot = nullptr;
        RemoveString(node);
        return;
    }
    const LayoutPoint at = AnchorPlace(w.Anchor);
    node->X = static_cast<int16_t>(at.X + w.OffsetX);
    node->Y = static_cast<int16_t>(at.Y + w.OffsetY);
    uint8_t level = node->R;
    if (engine.SlideIn != 0) {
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
    StringNode* node = AddUpdatingString(text, left, y, TextLayer, alpha);
    if (centre) CentreString(node, left);
    WidgetFields& w = *new (node->UserData) WidgetFields{};
    w.Anchor = anchor;
    w.Slot = reinterpret_cast<void**>(slot);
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
    const uint8_t level = old->R;
    const WidgetFields before = Widget(old);
    RemoveString(old);
    *slot = nullptr;
    StringNode* node = AddText(slot, text, font, x - WIDGET_INSET, y, alpha, align == ALIGN_CENTRE,
                               level, before.Mode);
    if (align == ALIGN_CENTRE_ONCE && before.Anchor == Widget(node).Anchor)
        Widget(node).OffsetX = before.OffsetX;
}

}  // namespace

WidgetFields& Widget(SpriteNode* node) {
    return *std::launder(reinterpret_cast<WidgetFields*>(node->UserData));
}

WidgetFields& Widget(StringNode* node) {
    return *std::launder(reinterpret_cast<WidgetFields*>(node->UserData));
}

void MakeText(StringNode** slot, const char* text, int32_t font, int32_t x, int32_t y, int32_t,
              int32_t alpha, int32_t align) {
    const ScreenEngineBlock& engine = ScreenEngineState;
    if (*slot == nullptr || engine.Entering) {
        FreeText(slot);
        AddText(slot, text, font, x - WIDGET_INSET, y, alpha, align != ALIGN_LEFT,
                WIDGET_START_LEVEL, WIDGET_DIM);
        return;
    }
    if (engine.RefreshTexts) RemakeText(slot, text, font, x, y, alpha, align);
}

void ReplaceText(StringNode** slot, const char* text, int32_t font, int32_t x, int32_t y, int32_t,
                 int32_t alpha, int32_t align) {
    if (*slot == nullptr) return;
    RemakeText(slot, text, font, x, y, alpha, align == ALIGN_CENTRE ? ALIGN_CENTRE : ALIGN_LEFT);
}

void FreeText(StringNode** slot) {
    if (slot == nullptr || *slot == nullptr) return;
    RemoveString(*slot);
    *slot = nullptr;
}

void SetTextMode(StringNode* const* slot, uint16_t mode) {
    if (slot != nullptr && *slot != nullptr) Widget(*slot).Mode = mode;
}

void FreeButtonText(int32_t iconId) {
    if (iconId < 0 || static_cast<uint32_t>(iconId) >= ButtonTextSlotCount) return;
    FreeText(&ButtonTextSlots[iconId]);
}

void CreateMenuItem(int32_t label, const MenuIcon* icon, int32_t x, int32_t y, int32_t highlight,
                    int32_t kind, int32_t enabled) {
    if (icon == nullptr || icon->Id < 0 || static_cast<uint32_t>(icon->Id) >= ButtonTextSlotCount)
        return;
    (void)label;
    (void)kind;
    // Until the label pictures are drawn, every kind shows its text and the text carries the
    // look: bright when selected, mid when not, dark when disabled.
    StringNode** slot = &ButtonTextSlots[icon->Id];
    MakeText(slot, icon->Text, MenuFont, x + 92, y + 2, 14, 0xFF, ALIGN_CENTRE);
    const uint16_t mode = !enabled          ? WIDGET_UNCHANGED
                          : highlight == -1 ? WIDGET_BRIGHT
                                            : WIDGET_MID;
    SetTextMode(slot, mode);
}

void SubmitPanelBoxes() {
    for (int32_t i = 0; i < PanelBoxCount; ++i) GpuStubSequence(&PanelBoxes[i]);
    PanelBoxCount = 0;
}

void ForgetWidgets() {
    ButtonTextSlots = nullptr;
    ButtonTextSlotCount = 0;
    PanelBoxCount = 0;
}
