// The screen-position page: two sliders that move the race picture left, right, up and down,
// and their button functions, which write the new offset into the record.
#include <cstdio>

#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/page_selectors.h"
#include "frontend/screens/screen_page.h"
#include "platform/game_record.h"
#include "platform/picture_offset.h"

// Turns button steps on two sliders into new picture offsets in the record. Both buttons share one
// step function, which moves the slider and then copies its value to the page's state and,
// converted, to the record. The screen function loads sliders and state from the record on entry
// and rebuilds the two text lines from that state on every frame. The offset in force is read here
// but not changed.
uint16_t ScreenAdjustX = SCREEN_ADJUST_NONE;
uint16_t ScreenAdjustY = SCREEN_ADJUST_NONE;

namespace {

constexpr int32_t SLIDER_TOP = 80;

// A step of one slider within [40 - the offset in force, 80], and the record's new offset.
void StepScreenSlider(uint32_t event, Slider* slider, uint16_t& adjust, uint16_t inForce,
                      uint8_t& recordOffset) {
    // Events below MENU_EVENT_LEFT change nothing; one that gets past this test without being left
    // or right still stores the slider's present value.
    if (event < MENU_EVENT_LEFT) return;
    if (event == MENU_EVENT_LEFT || event == MENU_EVENT_RIGHT) {
        const bool left = event == MENU_EVENT_LEFT;
        // With 10 in force the slider runs from 30 to 80, which the record receives as 0 to 50, so
        // the low end is offset 0.
        MoveSlider(slider, left ? -1 : 1, SCREEN_ADJUST_NONE - inForce, SLIDER_TOP);
        slider->LastDirection = left ? 1 : 2;
    }
    adjust = static_cast<uint16_t>(slider->Value);
    recordOffset = static_cast<uint8_t>(adjust - SCREEN_ADJUST_NONE + inForce);
}

}  // namespace

void screen_horiz(uint32_t event, uint32_t, uint32_t) {
    StepScreenSlider(event, &ScreenXSlider, ScreenAdjustX, PictureOffsetX, Record->ScreenX);
}

void screen_vert(uint32_t event, uint32_t, uint32_t) {
    StepScreenSlider(event, &ScreenYSlider, ScreenAdjustY, PictureOffsetY, Record->ScreenY);
}

void FormatScreenLine(char* out, size_t bytes, const char* label, int32_t adjustment,
                      int32_t language) {
    // The number brings its own minus sign: 3 gives " +3", 0 gives " 0" and -2 gives " -2".
    std::snprintf(out, bytes, language == 2 ? "%s:%s%d Pixel" : "%s:%s%d pixels", label,
                  adjustment > 0 ? " +" : " ", adjustment);
}

void update_screen(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { TITLE, HORIZONTAL, VERTICAL };
    StartPage();
    const GameRecord& r = *Record;
    const MenuButton* horizontal = PageButton("screen_horiz");
    const MenuButton* vertical = PageButton("screen_vert");
    PageButton("screen_exit");
    if (ScreenEngineState.Entering) {
        // The reverse of the step's conversion: a record of 13 with 10 in force gives 43, shown as
        // +3.
        SetSliderValue(&ScreenXSlider, r.ScreenX - PictureOffsetX + SCREEN_ADJUST_NONE);
        SetSliderValue(&ScreenYSlider, r.ScreenY - PictureOffsetY + SCREEN_ADJUST_NONE);
        ScreenAdjustX = static_cast<uint16_t>(ScreenXSlider.Value);
        ScreenAdjustY = static_cast<uint16_t>(ScreenYSlider.Value);
    }
    ShowTitleText(TITLE, Text(165), 414, 46, WIDGET_BRIGHT);

    const MenuButton* selected = SelectedButton();
    // Without the null test a missing button would match an empty selection and light its row.
    const bool onHorizontal = selected != nullptr && selected == horizontal;
    const bool onVertical = selected != nullptr && selected == vertical;
    char line[PAGE_TEXT_LENGTH];
    FormatScreenLine(line, sizeof line, Text(163), ScreenAdjustX - SCREEN_ADJUST_NONE, r.Language);
    ShowText(HORIZONTAL, line, 414, 102, onHorizontal ? WIDGET_PULSE : WIDGET_MID);
    FormatScreenLine(line, sizeof line, Text(164), ScreenAdjustY - SCREEN_ADJUST_NONE, r.Language);
    ShowText(VERTICAL, line, 414, 145, onVertical ? WIDGET_PULSE : WIDGET_MID);

    ShowSlider(0, &ScreenXSlider, 319, 85, onHorizontal);
    ShowSlider(1, &ScreenYSlider, 319, 128, onVertical);
    // The count of 3 below takes in entry 0, so it is blanked and the standard pair stands alone.
    PanelBoxes[0] = PanelBox{};
    DrawPanelFrames();
    SetPanelBoxCount(3);
}
