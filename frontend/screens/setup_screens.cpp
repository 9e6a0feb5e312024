// The car set-up and race set-up screens: rows of options, each a button, its value and a pair
// of arrows or a slider, the selected row marked.
#include <cstdio>

#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "platform/game_record.h"

namespace {

// One option row as a frame shows it: the value's text slot and place, and either its arrows
// (picture slots `arrows` and `arrows` + 1) or a slider.
struct OptionRow {
    const MenuButton* button;
    int32_t textSlot;
    int32_t textY;
    int32_t arrows;  // -1: the row has a slider
    int32_t leftX;
    int32_t rightX;
    int32_t arrowY;
    Slider* slider;
    int32_t sliderSlot;
    int32_t sliderY;
};

// The value text and arrows or slider of one row, by whether it is the selected row.
void ShowRow(const OptionRow& row, const char* value, bool selected, int32_t x = 414,
             int32_t align = ALIGN_CENTRE) {
    ShowText(row.textSlot, value, x, row.textY, selected ? WIDGET_PULSE : WIDGET_MID, MenuFont,
             align);
    if (row.arrows >= 0) {
        ShowArrows(row.arrows, row.leftX, row.rightX, row.arrowY, 10, selected,
                   selected ? WIDGET_MID : WIDGET_DIM);
    } else {
        ShowSlider(row.sliderSlot, row.slider, 319, row.sliderY, selected);
    }
}

// The standard pair alone.
void ShowStandardBoxes() {
    PanelBoxes[0] = PanelBox{};
    DrawPanelFrames();
    SetPanelBoxCount(3);
}

bool Selected(const OptionRow& row) {
    const MenuButton* selected = SelectedButton();
    return selected != nullptr && selected == row.button;
}

}  // namespace

void update_carsetup(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { TITLE, GEARS, STEER, BRAKES, DFORCE, FUEL };
    ScreenEngineBlock& e = ScreenEngineState;
    StartPage();
    const GameRecord& r = *Record;
    if (e.Entering) {
        SetSliderValue(&DownforceSlider, r.Downforce[0]);
        SetSliderValue(&FuelSlider, r.Fuel[0]);
        e.KeepGtypeSelection = 1;
        if (r.TwoPlayer == 1) SelectButton(PageButton("car_gears"));
    }
    const bool us = r.Language == 5;
    const OptionRow gears{PageButton("car_gears"), GEARS, 63,      0, us ? 323 : 293,
                          us ? 482 : 512,          61,    nullptr, 0, 0};
    const OptionRow steer{PageButton("car_steer"), STEER, 79, 2, 293, 512, 77, nullptr, 0, 0};
    const OptionRow brakes{PageButton("car_brakes"), BRAKES, 95, 4, 283, 522, 93, nullptr, 0, 0};
    const OptionRow dforce{PageButton("car_dforce"), DFORCE, 133, -1, 0, 0, 0,
                           &DownforceSlider,         0,      117};
    const OptionRow fuel{PageButton("car_fuel"), FUEL, 166, -1, 0, 0, 0, &FuelSlider, 1, 150};

    ShowRow(gears, Text(r.Gears[0] == 1 ? 74 : 73), Selected(gears));
    ShowRow(steer, Text(r.Steer[0] == 1 ? 76 : 75), Selected(steer));
    ShowRow(brakes, Text(r.Brakes[0] == 1 ? 78 : 77), Selected(brakes));
    ShowRow(dforce, Text(80 + (r.Downforce[0] < 5 ? r.Downforce[0] : 4)), Selected(dforce));
    char line[PAGE_TEXT_LENGTH];
    if (r.Fuel[0] > 4) {
        std::snprintf(line, sizeof line, "%s: %d%%", Text(198), r.Fuel[0]);
    } else {
        // Fuel use off: German says "Aus", every other language "Off".
        std::snprintf(line, sizeof line, r.Language == 2 ? "%s: Aus" : "%s: Off", Text(198));
    }
    ShowRow(fuel, line, Selected(fuel));
    ShowTitleText(TITLE, Text(72), 414, 46, WIDGET_BRIGHT);
    ShowStandardBoxes();
}

void update_racesetup(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { TITLE, WEATHER, TYRES, DAMAGE, BOOST, ORDER, LAPS };
    ScreenEngineBlock& e = ScreenEngineState;
    StartPage();
    const GameRecord& r = *Record;
    const bool arcade = r.ArcadeMode == 1;
    MenuButton* laps = PageButton("rsetup_laps");
    if (e.Entering) {
        EnableButton(laps, !arcade);
        SetSliderValue(&LapsSlider, arcade ? 100 : r.Laps);
        e.KeepGtypeSelection = 1;
        if (r.TwoPlayer == 1) SelectButton(PageButton("rsetup_wthr"));
    }
    const bool wideTyres = r.Language == 2 || r.Language == 3 || r.Language == 4;
    const OptionRow weather{PageButton("rsetup_wthr"), WEATHER, 66, 0, 293, 512, 65, nullptr, 0, 0};
    const OptionRow tyres{PageButton("rsetup_tyres"), TYRES, 82,      2, wideTyres ? 293 : 309,
                          wideTyres ? 512 : 496,      81,    nullptr, 0, 0};
    const OptionRow damage{PageButton("rsetup_dmge"), DAMAGE, 98, 4, 319, 486, 97, nullptr, 0, 0};
    const OptionRow boost{PageButton("rsetup_boost"), BOOST, 114, 6, 327, 478, 113, nullptr, 0, 0};
    const OptionRow order{PageButton("rsetup_order"), ORDER, 130, 8, 309, 496, 129, nullptr, 0, 0};
    const OptionRow length{laps, LAPS, 166, -1, 0, 0, 0, &LapsSlider, 0, 150};

    ShowRow(weather, Text(65 + (r.Weather < 3 ? r.Weather : 0)), Selected(weather));
    ShowRow(tyres, Text(68 + (r.Tyres != 0 ? 1 : 0)), Selected(tyres));
    ShowRow(damage, Text(70 + (r.Damage != 0 ? 1 : 0)), Selected(damage));
    ShowRow(boost, Text(187 + (r.Boost != 0 ? 1 : 0)), Selected(boost));
    ShowRow(order, Text(195 + (r.Order != 0 ? 1 : 0)), Selected(order));
    // In Arcade the length is not the player's to choose and its row is never marked.
    char line[PAGE_TEXT_LENGTH];
    if (arcade) {
        std::snprintf(line, sizeof line, "%s", Text(51));
    } else {
        std::snprintf(line, sizeof line, "%s %d%%", Text(51), r.Laps);
    }
    ShowRow(length, line, !arcade && Selected(length), 370, ALIGN_LEFT);
    ShowTitleText(TITLE, Text(64), 414, 46, WIDGET_BRIGHT);
    ShowStandardBoxes();
}
