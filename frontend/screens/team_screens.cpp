// The team and driver screens: player 1's team with its car or a pair of its drivers, and the
// two drivers facing each other with two players or in a duel.
#include <cstdio>
#include <cstring>

#include "frontend/content/content_tables.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/button_steps.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "platform/game_record.h"
#include "platform/link.h"

namespace {

// Slots shared by the car view and the driver view, so that each replaces the other.
enum : int32_t {
    // Both views write every text slot in this list, which is how neither leaves the other's words
    // on the page. The numbers run TITLE 0, names 1 to 4, COLUMN_A 5 to 9, TEAM_LINE 10 and
    // COLUMN_B 11 to 15, so a column that gains a line must also move what follows it.
    TITLE,
    NAME_A_FIRST,
    NAME_A_SURNAME,
    NAME_B_FIRST,
    NAME_B_SURNAME,
    COLUMN_A,  // five lines
    TEAM_LINE = COLUMN_A + 5,
    COLUMN_B,  // five lines
};
// Picture slots are numbered apart from the text slots above, so both lists start at 0.
enum : int32_t { PORTRAIT_A, PORTRAIT_B, CAR_PICTURE, ARROW_LEFT, ARROW_RIGHT };

// Tells which view was drawn last. Each view's function sets it as its final step, and
// update_team1 reads it both to keep that view when neither button is selected and to place the
// matching boxes.
bool DriverViewUp = false;

// The number passes through ValidDriver before it indexes the table, so callers may hand over a
// record's driver as it stands.
const DriverInfo& Driver(int32_t driver) {
    return DriverInfoTable[ValidDriver(driver)];
}

// The team is padded to two digits: a valid team 3 gives "TEAM03A".
void CarName(char (&name)[16], int32_t team) {
    std::snprintf(name, sizeof name, "TEAM%02dA", ValidTeam(team));
}

void ShowCar(int32_t slot, int32_t team, int32_t x, int32_t y, uint16_t mode) {
    char name[16];
    CarName(name, team);
    ShowPicture(slot, name, x, y, 8, mode);
}

// The team's name, with its engine maker unless it has none or the two together would run
// into the panel's corner.
void ShowTeamTitle(const TeamInfo& team, uint16_t mode) {
    char line[PAGE_TEXT_LENGTH];
    std::snprintf(line, sizeof line, "%s - %s", team.Name, team.EngineMaker);
    // Fitting in either font is enough. The maker is dropped only when the joined line is too wide
    // in both.
    const bool whole = TextWidthIn(MenuTitleFont, line) <= PANEL_TITLE_ROOM ||
                       TextWidthIn(MenuFont, line) <= PANEL_TITLE_ROOM;
    // A maker of exactly one space is the table's mark for none.
    if (std::strcmp(team.EngineMaker, " ") == 0 || !whole) {
        std::snprintf(line, sizeof line, "%s", team.Name);
    } else {
        std::snprintf(line, sizeof line, "%s - %s", team.Name, team.EngineMaker);
    }
    ShowTitleText(TITLE, line, 414, 46, mode);
}

// With highlighted set, the title pulses and the car and each text line of the car go up one
// brightness step; the driver's names and portrait stay as they are.
void ShowCarView(const TeamInfo& team, int32_t teamNumber, bool highlighted) {
    const GameRecord& r = *Record;
    ShowTeamTitle(team, highlighted ? WIDGET_PULSE : WIDGET_BRIGHT);
    const uint16_t first = highlighted ? WIDGET_BRIGHT : WIDGET_MID;
    const uint16_t rest = highlighted ? WIDGET_MID : WIDGET_DIM;
    ShowTextF(COLUMN_A, 414, 111, first, "%s %s", Text(34), team.Chassis);
    ShowTextF(COLUMN_A + 1, 414, 125, rest, "%s %s", Text(35), team.EngineModel);
    ShowTextF(COLUMN_A + 2, 414, 135, rest, "%s%s", Text(36), team.LastPlace);
    ShowTextF(COLUMN_A + 3, 414, 145, rest, "%s %s", Text(37), team.Layout);
    ShowTextF(COLUMN_A + 4, 414, 155, rest, "%s %s", Text(38), team.Valves);
    // TEAM_LINE serves here as a sixth line of the column, 10 below the fifth. The driver view
    // puts the team's name in the same slot instead.
    ShowTextF(TEAM_LINE, 414, 165, rest, "%s %s", Text(39), team.Capacity);
    const DriverInfo& own = Driver(r.Driver1);
    // The names sit below the portrait's boxes and above the bottom edge of the box round them.
    ShowText(NAME_A_FIRST, own.FirstName, 181, 161, WIDGET_DIM);
    ShowText(NAME_A_SURNAME, own.Surname, 181, 169, WIDGET_DIM);
    ShowPortrait(PORTRAIT_A, r.Driver1, 150, 126, WIDGET_MID);
    ShowCar(CAR_PICTURE, teamNumber, 334, 71, highlighted ? WIDGET_BRIGHT : WIDGET_MID);
    // The driver view's other slots are emptied.
    ShowPortrait(PORTRAIT_B, r.Driver1, 680, 126, WIDGET_DIM);
    ShowText(NAME_B_FIRST, " ", 700, 96, WIDGET_DIM);
    ShowText(NAME_B_SURNAME, " ", 700, 105, WIDGET_DIM);
    // Blanks slots 11 to 15, the five lines that ShowDriverColumn fills for the right-hand driver.
    for (int32_t i = 0; i < 5; ++i) ShowText(COLUMN_B + i, " ", 700, 120 + 10 * i, WIDGET_DIM);
    DriverViewUp = false;
}

// One driver's record in a column at x: nationality, starts, wins, poles, best position.
void ShowDriverColumn(int32_t slot, const DriverInfo& d, int32_t x, uint16_t mode) {
    // Fills five consecutive slots from slot onwards, so the caller must have reserved all five,
    // as COLUMN_A and COLUMN_B do.
    ShowText(slot, d.Nationality, x, 120, mode);
    ShowTextF(slot + 1, x, 135, mode, "%s %d", Text(40), d.Starts);
    ShowTextF(slot + 2, x, 145, mode, "%s %d", Text(41), d.Wins);
    ShowTextF(slot + 3, x, 155, mode, "%s %d", Text(42), d.Poles);
    ShowTextF(slot + 4, x, 165, mode, "%s %s", Text(43), d.LastPlace);
}

void ShowDriverView(const TeamInfo& team, int32_t teamNumber, bool highlighted) {
    const GameRecord& r = *Record;
    ShowTeamTitle(team, WIDGET_BRIGHT);
    // The pair is two neighbouring driver numbers. With FirstDriverId 10 and PairOffset 2 the left
    // one is 12 and the right one 13.
    const int32_t p = team.FirstDriverId + team.PairOffset;
    // True when player 1's driver is the left of the pair. Any other driver makes the right-hand
    // one count as his own, so PairOffset must keep Driver1 inside the pair.
    const bool ownIsLeft = r.Driver1 - team.FirstDriverId - team.PairOffset == 0;
    const uint16_t ownPicture = highlighted ? WIDGET_BRIGHT : WIDGET_MID;
    const uint16_t ownNames = highlighted ? WIDGET_PULSE : WIDGET_MID;
    // One row per side, holding the text x, the portrait x and the slots, so that a single loop
    // draws both drivers and only the own flag changes their brightness.
    const struct {
        int32_t driver;
        bool own;
        int32_t x;
        int32_t portraitX;
        int32_t first;
        int32_t surname;
        int32_t portrait;
        int32_t column;
    } pair[] = {{p, ownIsLeft, 342, 310, NAME_A_FIRST, NAME_A_SURNAME, PORTRAIT_A, COLUMN_A},
                {p + 1, !ownIsLeft, 490, 457, NAME_B_FIRST, NAME_B_SURNAME, PORTRAIT_B, COLUMN_B}};
    for (const auto& member : pair) {
        const DriverInfo& d = Driver(member.driver);
        const uint16_t names = member.own ? ownNames : uint16_t{WIDGET_DIM};
        ShowText(member.first, d.FirstName, member.x, 96, names);
        ShowText(member.surname, d.Surname, member.x, 105, names);
        ShowPortrait(member.portrait, member.driver, member.portraitX, 61,
                     member.own ? ownPicture : uint16_t{WIDGET_DIM});
        ShowDriverColumn(member.column, d, member.x, member.own ? WIDGET_MID : WIDGET_DIM);
    }
    ShowText(TEAM_LINE, team.Name, 181, 166, WIDGET_MID);
    // The same picture slot as in the car view, so the car moves to its place under the portraits
    // instead of appearing twice.
    ShowCar(CAR_PICTURE, teamNumber, 101, 133, WIDGET_MID);
    DriverViewUp = true;
}

// The team-2 screen's row styles: the names' and the pictures' modes of one row.
struct RowLook {
    uint16_t names;
    uint16_t pictures;
};

}  // namespace

// Draws the view that belongs to the selected button, or keeps the last one when neither is
// selected. The view must be drawn before the panel boxes, because drawing it sets the flag that
// picks their layout.
void update_team1(uint32_t, uint32_t, uint32_t) {
    ScreenEngineBlock& e = ScreenEngineState;
    StartPage();
    const GameRecord& r = *Record;
    const int32_t teamNumber = ValidTeam(r.Team1);
    // A reference into the table, not a copy: the PairOffset and SelectedDriver written below stay
    // with the team after this call.
    TeamInfo& team = TeamInfoTable[teamNumber];
    MenuButton* teamButton = PageButton("team1_team");
    MenuButton* driverButton = PageButton("team1_driver");
    if (e.Entering) {
        team.SelectedDriver = static_cast<uint8_t>(ValidDriver(r.Driver1));
        // Picks the pair that contains the current driver. The first two drivers give offset 0.
        // The third of three gives offset 1, so he stands on the right beside the second; in a
        // team of four, the third and fourth give offset 2.
        if (r.Driver1 - team.FirstDriverId < 2) {
            team.PairOffset = 0;
        } else {
            team.PairOffset = team.DriverCount == 3 ? 1 : 2;
        }
    }
    const MenuButton* selected = SelectedButton();
    // Two null pointers compare equal, so the null test keeps "nothing selected" from matching a
    // button pointer that is null.
    if (selected != nullptr && selected == teamButton) {
        ShowCarView(team, teamNumber, true);
        ShowArrows(ARROW_LEFT, 291, 513, 80, 8, true, WIDGET_MID);
    } else if (selected != nullptr && selected == driverButton) {
        ShowDriverView(team, teamNumber, true);
        // The comparisons include drivers beyond the team's range. With FirstDriverId 4 and three
        // drivers, driver 4 is the first and driver 6 the last; the arrow at an end gets the same
        // picture name as when the button is not selected.
        const bool first = r.Driver1 <= team.FirstDriverId;
        const bool last = r.Driver1 >= team.FirstDriverId + team.DriverCount - 1;
        ShowArrows(ARROW_LEFT, 279, 525, 72, 8, true, WIDGET_MID, first ? "POINTLOV" : "POINTLON",
                   last ? "POINTROV" : "POINTRON");
    } else if (e.Entering || DriverViewUp) {
        // Entering with neither button selected starts on the driver view, whatever view the flag
        // remembers from an earlier visit.
        ShowDriverView(team, teamNumber, false);
        ShowArrows(ARROW_LEFT, 279, 525, 72, 8, false, WIDGET_MID, "POINTLOV", "POINTROV");
    } else {
        ShowCarView(team, teamNumber, false);
        ShowArrows(ARROW_LEFT, 291, 513, 80, 8, false, WIDGET_MID, "POINTLOV", "POINTROV");
    }
    if (DriverViewUp) {
        ShowPanelBox(0, false, 27, 79, 162, 33);
        ShowPanelBox(3, true, 74, 28, 67, 36);
        ShowPanelBox(4, true, 221, 28, 67, 36);
    } else {
        ShowPanelBox(0, true, 98, 38, 162, 33);
        ShowPanelBox(3, false, 38, 72, 67, 35);
        ShowPanelBox(4, false, 113, 72, 67, 36);
    }
    // Tall enough for the car view's two name lines under the portrait.
    ShowPanelBox(5, false, 25, 69, 166, 59);
    DrawPanelFrames();
    // The count covers boxes 0 to 5. This function places 0, 3, 4 and 5 itself.
    SetPanelBoxCount(6);
    // Stored on every call, not only on entering, so the team remembers a driver changed while the
    // screen is up.
    team.SelectedDriver = static_cast<uint8_t>(ValidDriver(r.Driver1));
}

void update_team2(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { VERSUS, STATUS_1, STATUS_2, ROW_TEXTS };  // three texts a row
    enum : int32_t { ROW_PICTURES = 0, ROW_ARROWS = 4 };       // two pictures, two arrows a row
    ScreenEngineBlock& e = ScreenEngineState;
    StartPage();
    GameRecord& r = *Record;
    MenuButton* driver1 = PageButton("team2_driver1");
    MenuButton* driver2 = PageButton("team2_driver2");
    const bool linked = Link.link.load() == 1;
    // Without a link the machine counts as 0, so the code below treats the first row as the local
    // player's.
    const uint16_t machine = linked ? MachineNumber.load() : 0;
    if (e.Entering) {
        const char* icons[2] = {"icn_team2_driver1", "icn_team2_driver2"};
        if (r.Duel != 0 || linked) {
            // On machine 1 the local player is in the second row, so the two icons change places.
            // In a duel without a link machine is 0 and the first row keeps the driver icon.
            icons[0] = machine == 1 ? "icn_team2_opnt" : "icn_team2_driver";
            icons[1] = machine == 1 ? "icn_team2_driver" : "icn_team2_opnt";
        }
        SetButtonIcon("scr_team2", "team2_driver1", icons[0]);
        SetButtonIcon("scr_team2", "team2_driver2", icons[1]);
        // Player 2's choice made valid: set, not player 1's driver, not sharing his seat.
        if (r.Team2 < 0 || r.Driver2 < 0 || r.Team2 >= TEAM_COUNT || r.Driver2 >= DRIVER_COUNT) {
            // Team and driver are replaced together even when only one of them is out of range.
            r.Team2 = 1;
            r.Driver2 = 2;
        }
        if (r.Driver2 == r.Driver1) {
            const int32_t first = TeamInfoTable[ValidTeam(r.Team2)].FirstDriverId;
            // The replacement comes from the same team, so Team2 can stay. If the team starts at
            // driver 4, a clash on 4 gives 5 and a clash on any other driver gives 4.
            r.Driver2 = static_cast<int8_t>(r.Driver2 == first ? first + 1 : first);
        }
        // Tested after the clash above, since the driver chosen there may himself share a seat
        // with player 1's. A hit in either order of the arguments counts.
        if (DriversShareSeat(r.Driver1, r.Driver2) || DriversShareSeat(r.Driver2, r.Driver1)) {
            r.Driver2 = 0;
            r.Team2 = 0;
        }
        // Done before SelectedButton is read below, so this call already draws with the new
        // selection.
        if (r.TwoPlayer == 1) SelectButton(PageButton("team2_cont"));
    }
    ShowText(VERSUS, Text(44), 414, 105, WIDGET_BRIGHT, MenuTitleFont);

    const MenuButton* selected = SelectedButton();
    // The row of the player at the other machine: the second on machine 0, the first on machine 1.
    const MenuButton* othersButton = machine == 0 ? driver2 : driver1;
    if (selected != nullptr && selected->Enabled == 0) {
        // A disabled button is tested first, so it wins over the linked case, which shows the same
        // two texts in the opposite order.
        ShowText(STATUS_1, Text(45), 181, 139, WIDGET_PULSE);
        ShowText(STATUS_2, Text(46), 181, 153, WIDGET_PULSE);
    } else if (linked && selected != nullptr && selected == othersButton) {
        ShowText(STATUS_1, Text(46), 181, 139, WIDGET_PULSE);
        ShowText(STATUS_2, Text(45), 181, 153, WIDGET_PULSE);
    } else {
        // Blanks are written so that a message from an earlier call does not stay up.
        ShowText(STATUS_1, " ", 181, 139, WIDGET_PULSE);
        ShowText(STATUS_2, " ", 181, 153, WIDGET_PULSE);
    }

    const struct {
        const MenuButton* button;
        int32_t driver;
        int32_t team;
        int32_t dy;
        int32_t arrowY;
    } rows[] = {{driver1, r.Driver1, r.Team1, 0, 60}, {driver2, r.Driver2, r.Team2, 70, 131}};
    const bool rowSelected = selected != nullptr && (selected == driver1 || selected == driver2);
    for (int32_t i = 0; i < 2; ++i) {
        const auto& row = rows[i];
        // Rows and machines are numbered alike from 0; without a link no row counts as own.
        const bool own = linked && i == machine;
        RowLook look{WIDGET_MID, WIDGET_MID};
        if (!rowSelected) {
            if (linked) look = {WIDGET_BRIGHT, WIDGET_BRIGHT};
        } else if (selected == row.button) {
            if (row.button->Enabled == 0) {
                look = {WIDGET_DIM, WIDGET_DIM};
            } else {
                // The selected row's names pulse, but its pictures brighten only if this machine's
                // player may be the one choosing: without a link, or on his own row.
                look = {WIDGET_PULSE, !linked || own ? WIDGET_BRIGHT : WIDGET_MID};
            }
        } else if (own) {
            // With a link, the player's own row stays bright while the other row is selected.
            look = {WIDGET_BRIGHT, WIDGET_BRIGHT};
        }
        const DriverInfo& d = Driver(row.driver);
        // Row 0 uses text slots 3 to 5 and row 1 uses 6 to 8. The pictures and arrows step by two
        // a row in the same way.
        const int32_t texts = ROW_TEXTS + 3 * i;
        ShowText(texts, d.FirstName, 334, 86 + row.dy, look.names);
        ShowText(texts + 1, d.Surname, 334, 95 + row.dy, look.names);
        ShowText(texts + 2, TeamInfoTable[ValidTeam(row.team)].Name, 452, 90 + row.dy, look.names);
        ShowPortrait(ROW_PICTURES + 2 * i, row.driver, 302, 50 + row.dy, look.pictures);
        ShowCar(ROW_PICTURES + 2 * i + 1, row.team, 372, 52 + row.dy, look.pictures);
        const bool active = selected != nullptr && selected == row.button;
        ShowArrows(ROW_ARROWS + 2 * i, 275, 534, row.arrowY, 10, active, WIDGET_MID);
    }
    ShowPanelBox(0, true, 66, 17, 67, 36);
    ShowPanelBox(4, true, 137, 19, 162, 33);
    ShowPanelBox(5, true, 66, 87, 67, 36);
    ShowPanelBox(6, true, 137, 89, 162, 33);
    ShowPanelBox(7, false, 25, 75, 166, 51);
    DrawThreePanelFrames();
    SetPanelBoxCount(8);
}
