// The screens' slots of texts and pictures, and the button look-ups they share.
#include "frontend/screens/page_objects.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/content/text_table.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/sprite_sets.h"
#include "frontend/engine/title_sprites.h"
#include "platform/fonts.h"
#include "platform/game_record.h"

// One set of slots serves all the screens. Each screen numbers its own slots from 0, so the same
// slot holds different things from screen to screen.
PageText PageTexts[PAGE_TEXT_SLOTS];
PagePicture PagePictures[PAGE_PICTURE_SLOTS];
PageSlider PageSliders[PAGE_SLIDER_SLOTS];

namespace {

bool ValidText(int32_t slot) {
    return slot >= 0 && slot < PAGE_TEXT_SLOTS;
}

bool ValidPicture(int32_t slot) {
    return slot >= 0 && slot < PAGE_PICTURE_SLOTS;
}

}  // namespace

// Screen functions call this before showing anything. It clears the slots only on the entering
// run; later runs need the stored nodes and contents to tell what has changed.
void StartPage() {
    if (!ScreenEngineState.Entering) return;
    for (PageText& t : PageTexts) t = PageText{};
    for (PagePicture& p : PagePictures) p = PagePicture{};
    for (PageSlider& s : PageSliders) s = PageSlider{};
}

void ShowText(int32_t slot, const char* text, int32_t x, int32_t y, uint16_t mode, int32_t font,
              int32_t align) {
    // A slot number out of range is ignored, so nothing is drawn and no memory outside the table
    // is written.
    if (!ValidText(slot)) return;
    PageText& t = PageTexts[slot];
    if (text == nullptr || text[0] == '\0') text = " ";
    // The comparison has to come before the slot is overwritten below. Mode is left out because it
    // is set on every call anyway, so a change of brightness does not rebuild the text. The
    // limited length lets a text that was cut when stored still compare as equal.
    const bool changed = std::strncmp(t.Text, text, PAGE_TEXT_LENGTH - 1) != 0 || t.X != x ||
                         t.Y != y || t.Font != font;
    std::snprintf(t.Text, sizeof t.Text, "%s", text);
    t.X = static_cast<int16_t>(x);
    t.Y = static_cast<int16_t>(y);
    t.Font = font;
    t.Mode = mode;
    // Only a text that already has a node and has changed since the last run is replaced. New
    // texts, unchanged ones and the whole entering run go through MakeText.
    if (t.Node != nullptr && changed && !ScreenEngineState.Entering) {
        ReplaceText(&t.Node, t.Text, font, x, y, 14, 0xFF, align);
    } else {
        MakeText(&t.Node, t.Text, font, x, y, 14, 0xFF, align);
    }
    SetTextMode(&t.Node, mode);
}

void ShowTextF(int32_t slot, int32_t x, int32_t y, uint16_t mode, const char* format, ...) {
    // A longer line is cut to fit, with its closing zero kept. The text then gets the default font
    // and alignment of ShowText.
    char line[PAGE_TEXT_LENGTH];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ShowText(slot, line, x, y, mode);
}

void ShowPicture(int32_t slot, const char* name, int32_t x, int32_t y, int32_t depth,
                 uint16_t mode) {
    if (!ValidPicture(slot)) return;
    PagePicture& p = PagePictures[slot];
    // A null name is treated as an empty one in both the comparison and the copy. As with texts,
    // the old values must be compared before they are overwritten, and the mode alone does not
    // count as a change.
    const bool changed =
        std::strncmp(p.Name, name != nullptr ? name : "", sizeof p.Name - 1) != 0 || p.X != x ||
        p.Y != y || p.Depth != depth;
    std::snprintf(p.Name, sizeof p.Name, "%s", name != nullptr ? name : "");
    p.X = static_cast<int16_t>(x);
    p.Y = static_cast<int16_t>(y);
    p.Depth = static_cast<int16_t>(depth);
    p.Mode = mode;
    // A changed picture is made again at once.
    if (changed && !ScreenEngineState.Entering) FreeButton(&p.Node);
    MakeButton(&p.Node, FrontEndFrame(p.Name), x, y, depth, 0xFF);
    SetButtonMode(&p.Node, mode);
}

void ShowSlider(int32_t slot, Slider* slider, int32_t x, int32_t y, bool highlighted) {
    if (slot < 0 || slot >= PAGE_SLIDER_SLOTS) return;
    PageSlider& s = PageSliders[slot];
    s.Shown = slider;
    s.X = static_cast<int16_t>(x);
    s.Y = static_cast<int16_t>(y);
    s.Highlighted = highlighted ? 1 : 0;
    // A null slider is recorded in the slot, which marks it as showing nothing, and no widget is
    // made.
    if (slider != nullptr) MakeSlider(slider, s.Highlighted, x, y, SLIDER_DEPTH);
}

void ShowPanelBox(int32_t entry, bool rightPanel, int32_t dx, int32_t dy, int32_t width,
                  int32_t height) {
    if (entry < 0 || entry >= PANEL_BOX_SLOTS) return;
    // dx and dy count from the anchor of the chosen panel, so the box keeps its place on the panel
    // wherever the panel stands.
    const LayoutPoint at = AnchorPlace(rightPanel ? &RightPanelSprite : &MainPanelSprite);
    BuildPanelBox(&PanelBoxes[entry], at.X + dx, at.Y + dy, width, height, 8, 80, 2);
}

void SetPanelBoxCount(int32_t count) {
    PanelBoxCount = count < PANEL_BOX_SLOTS ? count : PANEL_BOX_SLOTS;
}

// A pair takes two slots, slot and slot + 1, so callers must space pairs by two, as update_ctrl
// does with 0 and 2.
void ShowArrows(int32_t slot, int32_t leftX, int32_t rightX, int32_t y, int32_t depth, bool active,
                uint16_t idle, const char* leftName, const char* rightName) {
    ScreenEngineBlock& e = ScreenEngineState;
    uint16_t left = idle;
    uint16_t right = idle;
    if (active) {
        if (e.ArrowFlashLeft) left = WIDGET_FULL;
        if (e.ArrowFlashRight) right = WIDGET_FULL;
        // Only the active pair uses up the flash flags, so an idle pair drawn first does not
        // swallow them. A flash is lit for one run and drops back to the idle mode on the next.
        e.ArrowFlashLeft = e.ArrowFlashRight = 0;
    }
    ShowPicture(slot, leftName, leftX, y, depth, left);
    ShowPicture(slot + 1, rightName, rightX, y, depth, right);
}

// The result is null for an unknown name as well as for a name without a button. EnableButton,
// SelectButton and ButtonId accept that null, so screens can pass the result straight on.
MenuButton* PageButton(const char* name) {
    const int16_t id = FindSymbolNumber(name);
    return id < 0 ? nullptr : FindButton(id);
}

void EnableButton(MenuButton* button, bool enabled) {
    if (button != nullptr) button->Enabled = enabled ? 1 : 0;
}

int16_t ButtonId(const MenuButton* button) {
    return button != nullptr ? button->Id : MENU_NO_SYMBOL;
}

void SelectButton(const MenuButton* button) {
    if (button != nullptr && CurrentScreen != nullptr) CurrentScreen->Selected = button->Id;
}

// The button is returned whether or not it is enabled; callers that care check Enabled themselves,
// as update_goptions does.
MenuButton* SelectedButton() {
    return CurrentScreen != nullptr ? FindButton(CurrentScreen->Selected) : nullptr;
}

// A number out of range becomes team 0, so the result can index a table of TEAM_COUNT entries.
int32_t ValidTeam(int32_t team) {
    return team >= 0 && team < TEAM_COUNT ? team : 0;
}

int32_t ValidDriver(int32_t driver) {
    return driver >= 0 && driver < DRIVER_COUNT ? driver : 0;
}

void ShowPortrait(int32_t slot, int32_t driver, int32_t x, int32_t y, uint16_t mode) {
    char name[16];
    // Driver 7 gives the picture DRIVER07, and a number out of range gives DRIVER00.
    std::snprintf(name, sizeof name, "DRIVER%02d", ValidDriver(driver));
    ShowPicture(slot, name, x, y, 8, mode);
}

int32_t TextWidthIn(int32_t font, const char* text) {
    if (font < 0 || font >= FONT_TABLE_SIZE || text == nullptr) return 0;
    const Font* f = FontTable[font];
    if (f == nullptr || f->CharMap == nullptr || f->GlyphWidth == nullptr) return 0;
    int32_t width = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // The cast keeps characters above 127 from becoming negative indexes where char is signed.
        // Codes beyond the map share its last entry, and glyphs beyond the width table add
        // nothing.
        const auto code = static_cast<uint8_t>(*c);
        const uint8_t glyph = f->CharMap[code < FONT_CHARACTERS ? code : FONT_CHARACTERS - 1];
        if (glyph < FONT_GLYPH_TABLE) width += f->GlyphWidth[glyph];
    }
    return width;
}

void ShowTitleText(int32_t slot, const char* text, int32_t x, int32_t y, uint16_t mode,
                   int32_t room) {
    if (text == nullptr) text = " ";
    // A font that is not loaded measures as 0, so the text counts as fitting and stays in the
    // title font.
    if (TextWidthIn(MenuTitleFont, text) <= room) {
        ShowText(slot, text, x, y, mode, MenuTitleFont);
        return;
    }
    char cut[PAGE_TEXT_LENGTH];
    std::snprintf(cut, sizeof cut, "%s", text);
    // The smaller font is tried at full length first, then one character is dropped from the end
    // at a time until the text fits. The loop stops at one character, so a title is never cut to
    // nothing.
    for (size_t n = std::strlen(cut); n > 1 && TextWidthIn(MenuFont, cut) > room; --n)
        cut[n - 1] = '\0';
    ShowText(slot, cut, x, y, mode, MenuFont);
}

const char* Text(int32_t index) {
    return FrontEndText(index);
}

void ShowPlayersTitle(int32_t slot) {
    ShowTitleText(slot, Text(Record->TwoPlayer == 1 ? 12 : 11), 414, 46, WIDGET_BRIGHT);
}
