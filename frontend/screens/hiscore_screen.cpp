// The hiscore screen of the menus: the page of the selected button (a lap table of one circuit,
// a championship or ladder table of one rule set, or the blank exit page), its arrows, and the
// page selectors stepped by left and right.
#include "frontend/screens/hiscore_screen.h"

#include <cstdio>
#include <cstring>

#include "frontend/content/content_tables.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/text_helpers.h"
#include "frontend/engine/widgets.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "frontend/screens/button_steps.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/page_selectors.h"
#include "frontend/screens/screen_functions.h"
#include "platform/fonts.h"
#include "platform/game_record.h"
#include "race/rosters.h"

// The stored values may be out of range. The lap pages read theirs through ShownCircuit, which
// turns a circuit not offered into 0, and the rule-set pages take any value but 1 as Arcade.
int16_t HiscoreArcadeCircuit = 0;
int16_t HiscoreGpCircuit = 0;
int16_t HiscoreChampSet = 0;
int16_t HiscoreLadderSet = 0;

namespace {

// Text slots of the page. The table rows follow the headings with ROW_TEXTS slots each, so row 2,
// column 3 is slot 5 + 2 * 4 + 3 = 16. A new heading must go before FIRST_ROW, or it shares a slot
// with the first row.
enum : int32_t { TITLE, SUBTITLE, HEADING_NAME, HEADING_RESULT, HEADING_TEAM, FIRST_ROW };
enum : int32_t { ARROWS };
constexpr int32_t ROW_TEXTS = 4;

// A count of zero, below zero or above CIRCUIT_COUNT is not believed, and SEASON_ROUNDS stands in
// for it. Stepping, drawing and the reset all take their limit from here, so they agree on the
// last circuit.
int32_t Offered() {
    const int32_t count = ScreenEngineState.CircuitCount;
    return count > 0 && count <= CIRCUIT_COUNT ? count : SEASON_ROUNDS;
}

// A circuit selector as a circuit the page can show: 0 for one outside the circuits offered.
int32_t ShownCircuit(int16_t selector) {
    return selector >= 0 && selector < Offered() ? selector : 0;
}

// Steps from the circuit shown, not from the raw selector, and wraps at both ends. With 6 circuits
// offered, left from 0 gives 5 and right from 5 gives 0; a stale 9 counts as 0, so right gives 1.
// Any other event returns before StepMade.
void StepCircuit(int16_t& selector, uint32_t event) {
    const int32_t last = Offered() - 1;
    const int32_t now = ShownCircuit(selector);
    if (event == MENU_EVENT_LEFT) {
        selector = static_cast<int16_t>(now == 0 ? last : now - 1);
    } else if (event == MENU_EVENT_RIGHT) {
        selector = static_cast<int16_t>(now < last ? now + 1 : 0);
    } else {
        return;
    }
    StepMade(event);
}

// With two rule sets, left and right do the same. Any value other than 0 goes back to 0.
void ToggleSet(int16_t& selector, uint32_t event) {
    if (event != MENU_EVENT_LEFT && event != MENU_EVENT_RIGHT) return;
    selector = static_cast<int16_t>(selector == 0 ? 1 : 0);
    StepMade(event);
}

// Each number is checked before it indexes its roster, the driver first because the team comes
// from the driver's entry.
const char* TeamOf(const HiscoreRow& row) {
    if (row.Driver >= DRIVER_COUNT) return "---";
    const int32_t team = DriverRoster[row.Driver].Team;
    if (team >= TEAM_COUNT || TeamRoster[team].Name == nullptr) return "---";
    return TeamRoster[team].Name;
}

// The right panel ends here: a longer team name is cut to fit.
constexpr int32_t TEAM_COLUMN_END = 534;

// Drops characters from the end until the text, drawn from x, ends at or before TEAM_COLUMN_END;
// from x 450 that leaves a width of 84. The last character stays even if it is too wide. The
// result points into the caller's buffer, so it lives only as long as that does.
const char* Fitted(const char* text, int32_t x, char* buffer, size_t size) {
    std::snprintf(buffer, size, "%s", text);
    SelectFont(MenuFont);  // measured in the rows' own font
    for (size_t n = std::strlen(buffer); n > 1 && x + MeasureText(buffer) > TEAM_COLUMN_END; --n)
        buffer[n - 1] = '\0';
    return buffer;
}

// Gives the first row of a table inside the record itself, not a copy, or null for a page without
// a table.
const HiscoreRow* PageTable(int32_t page) {
    const HiscoreTables& h = Record->Hiscores;
    switch (page) {
        case HISCORE_PAGE_ARCADE:
            return h.ArcadeLaps[ShownCircuit(HiscoreArcadeCircuit)];
        case HISCORE_PAGE_GP:
            return h.GrandPrixLaps[ShownCircuit(HiscoreGpCircuit)];
        case HISCORE_PAGE_CHAMP:
            return HiscoreChampSet == 1 ? h.GrandPrixChampionship : h.ArcadeChampionship;
        case HISCORE_PAGE_LADDER:
            return HiscoreLadderSet == 1 ? h.GrandPrixLadder : h.ArcadeLadder;
        default:
            return nullptr;
    }
}

void RowText(int32_t row, int32_t column, const char* text, int32_t x, uint16_t mode) {
    ShowText(FIRST_ROW + row * ROW_TEXTS + column, text, x, 91 + 10 * row, mode, MenuFont,
             ALIGN_LEFT);
}

}  // namespace

void ResetHiscoreSelectors() {
    const uint8_t track = Record->Track;
    // The test uses the circuit count as it stands at this call; a larger count set later does not
    // bring back a track already turned into 0.
    HiscoreArcadeCircuit = HiscoreGpCircuit = static_cast<int16_t>(track < Offered() ? track : 0);
    HiscoreChampSet = HiscoreLadderSet = 0;
}

// The four button functions change only their selector; the new table appears when update_hiscore
// next draws the page.
void hiscr_arc(uint32_t event, uint32_t, uint32_t) {
    StepCircuit(HiscoreArcadeCircuit, event);
}

void hiscr_gp(uint32_t event, uint32_t, uint32_t) {
    StepCircuit(HiscoreGpCircuit, event);
}

void hiscr_champ(uint32_t event, uint32_t, uint32_t) {
    ToggleSet(HiscoreChampSet, event);
}

void hiscr_ladder(uint32_t event, uint32_t, uint32_t) {
    ToggleSet(HiscoreLadderSet, event);
}

void DrawHiscorePage(int32_t page) {
    if (page == HISCORE_PAGE_EXIT) {
        static constexpr int32_t COLUMNS[ROW_TEXTS] = {287, 306, 350, 450};
        for (int32_t row = 0; row < HISCORE_ROWS; ++row)
            for (int32_t column = 0; column < ROW_TEXTS; ++column)
                RowText(row, column, " ", COLUMNS[column], WIDGET_DIM);
        return;
    }
    const HiscoreRow* table = PageTable(page);
    if (table == nullptr) return;
    const bool laps = page == HISCORE_PAGE_ARCADE || page == HISCORE_PAGE_GP;
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        const HiscoreRow& row = table[i];
        char text[32];
        std::snprintf(text, sizeof text, "%d", i + 1);
        RowText(i, 0, text, 287, WIDGET_BRIGHT);
        SafeInitials(text, row);
        RowText(i, 1, text, 306, WIDGET_BRIGHT);
        // An empty row keeps its place number and initials but skips the result and the team
        // lookup.
        if (HiscoreRowEmpty(row)) {
            RowText(i, 2, " ", 350, WIDGET_BRIGHT);
            RowText(i, 3, "---", 450, WIDGET_BRIGHT);
            continue;
        }
        if (laps)
            FormatRecordTime(text, row.LapTime);
        else
            std::snprintf(text, sizeof text, "%d / %d pts", static_cast<int16_t>(row.ScoreA),
                          static_cast<int16_t>(row.ScoreB));
        RowText(i, 2, text, 350, WIDGET_BRIGHT);
        char team[32];
        RowText(i, 3, Fitted(TeamOf(row), 450, team, sizeof team), 450, WIDGET_BRIGHT);
    }
}

void update_hiscore(uint32_t, uint32_t, uint32_t) {
    StartPage();
    ScreenEngineBlock& e = ScreenEngineState;
    // The buttons are looked up on entering only; later frames compare the selection with these
    // kept pointers.
    if (e.Entering) {
        e.PageButtons[0] = PageButton("hiscore_arcade");
        e.PageButtons[1] = PageButton("hiscore_gp");
        e.PageButtons[2] = PageButton("hiscore_champ");
        e.PageButtons[3] = PageButton("hiscore_ladder");
        e.PageButtons[4] = PageButton("hiscore_exit");
    }
    const MenuButton* selected = SelectedButton();
    // The exit page is the fallback for no selection or an unmatched button. The null test below
    // keeps a missing selection from matching a null entry.
    int32_t page = HISCORE_PAGE_EXIT;
    for (int32_t i = 0; i < 4; ++i)
        if (selected != nullptr && selected == e.PageButtons[i]) page = i;

    const uint8_t language = Record->Language;
    // Some languages shift the lap headings: language 4 puts them at 336 and 470 instead of 350
    // and 450. The rows below do not move, nor do the headings of the championship and ladder
    // pages.
    const int32_t resultX = language == 1 || language == 4 ? 336 : 350;
    const int32_t teamX = language == 3 || language == 4 ? 470 : 450;
    const uint16_t bright = WIDGET_BRIGHT;
    int32_t arrowShift = 600;
    if (page == HISCORE_PAGE_EXIT) {
        ShowTitleText(TITLE, Text(189), 414, 46, bright);
        ShowText(SUBTITLE, " ", 414, 72, WIDGET_DIM);
        ShowText(HEADING_NAME, " ", 287, 74, WIDGET_DIM, MenuFont, ALIGN_LEFT);
        ShowText(HEADING_RESULT, " ", resultX, 74, WIDGET_DIM, MenuFont, ALIGN_LEFT);
        ShowText(HEADING_TEAM, " ", teamX, 74, WIDGET_DIM, MenuFont, ALIGN_LEFT);
    } else {
        const bool laps = page == HISCORE_PAGE_ARCADE || page == HISCORE_PAGE_GP;
        static constexpr int32_t TITLES[4] = {158, 159, 160, 161};
        ShowText(TITLE, Text(TITLES[page]), 414, 46, bright);
        if (laps) {
            const int16_t circuit =
                page == HISCORE_PAGE_ARCADE ? HiscoreArcadeCircuit : HiscoreGpCircuit;
            // The same clamp as in PageTable, so the country named belongs to the table drawn.
            ShowText(SUBTITLE, CircuitInfoTable[ShownCircuit(circuit)].Country, 414, 60, bright);
            arrowShift = 32;
        } else {
            const int16_t set = page == HISCORE_PAGE_CHAMP ? HiscoreChampSet : HiscoreLadderSet;
            ShowTextF(SUBTITLE, 414, 60, bright, "%s", Text(set == 1 ? 177 : 176));
            arrowShift = 8;
        }
        ShowText(HEADING_NAME, Text(190), 287, 74, bright, MenuFont, ALIGN_LEFT);
        ShowText(HEADING_RESULT, Text(laps ? 191 : 192), laps ? resultX : 350, 74, bright, MenuFont,
                 ALIGN_LEFT);
        ShowText(HEADING_TEAM, Text(193), laps ? teamX : 450, 74, bright, MenuFont, ALIGN_LEFT);
    }
    DrawHiscorePage(page);
    // The shift moves the two arrows towards each other: 309 and 494 on lap pages, 285 and 518 on
    // rule-set pages. The exit page's 600 gives 877 and -74, well outside the panel.
    ShowArrows(ARROWS, 277 + arrowShift, 526 - arrowShift, 58, 10, true, WIDGET_MID);
    PanelBoxes[0] = PanelBox{};  // nothing stands below the buttons
    DrawPanelFrames();
    SetPanelBoxCount(3);
}
