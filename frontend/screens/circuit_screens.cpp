// The circuit screen of a single race and the session screen that starts practice, qualifying
// or the race: the game about to start, and the hidden modes switched on or off there.
#include <cstdio>
#include <cstring>

#include "frontend/content/content_tables.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/link.h"
#include "platform/pad_packet.h"

namespace {

// Lays out the two pages before a race from the GameRecord, refilling their slots on every update.
// update_circuit shows the chosen track's data; update_qualify shows rules, round, circuit and
// drivers, and on entry decides which session buttons are selected and enabled. Slots without
// content get a space, so nothing from an earlier state remains. Hidden-mode changes are found by
// comparing the flags with HiddenModeSeen, then announced while MessageTimer counts down.
constexpr uint8_t GAME_SINGLE = 0;
constexpr uint8_t GAME_LADDER = 2;
constexpr uint8_t MESSAGE_FRAMES = 80;

const CircuitInfo& Circuit(uint8_t track) {
    // A track past the table uses row 0, so the lookup stays in bounds for the record's special
    // track values too.
    return CircuitInfoTable[track < CIRCUIT_COUNT ? track : 0];
}

// A driver's two names on one line.
void ShowDriverName(int32_t slot, int32_t driver, int32_t y, uint16_t mode) {
    const DriverInfo& d = DriverInfoTable[ValidDriver(driver)];
    ShowTextF(slot, 414, y, mode, "%s %s", d.FirstName, d.Surname);
}

// The hidden-mode message lines: a change being announced, else the reason a session cannot be
// chosen.
void ShowSessionMessages(int32_t line1, int32_t line2, const MenuButton* selected) {
    ScreenEngineBlock& e = ScreenEngineState;
    // While a message runs the flags are not compared. A mode switched meanwhile still differs
    // from HiddenModeSeen and is announced once the timer is out.
    if (e.MessageTimer != 0) {
        // HiddenModeChange: +(i + 1) when mode i went on, -(i + 1) when it went off.
        const int32_t change = HiddenModeChange;
        // Undoes the sign and the offset: -3 gives index 2. A change of 0 gives -1, which the
        // range test turns into a blank name.
        const int32_t i = (change < 0 ? -change : change) - 1;
        ShowText(line1, i >= 0 && i < HIDDEN_MODE_COUNT ? HiddenModeNames[i] : " ", 181, 145,
                 WIDGET_PULSE);
        ShowText(line2, change > 0 ? "ACTIVATED" : "DEACTIVATED", 181, 157, WIDGET_PULSE);
        --e.MessageTimer;
        return;
    }
    bool changed = false;
    for (int32_t i = 0; i < HIDDEN_MODE_COUNT; ++i) {
        if (HiddenModeFlags[i] != e.HiddenModeSeen[i]) {
            // The + 1 lets mode 0 carry a sign. Mode 2 going on gives (1 - 0) * 3 = 3, going off
            // -3. If several modes change in one call, the last one found is the one announced.
            HiddenModeChange =
                static_cast<int8_t>((HiddenModeFlags[i] - e.HiddenModeSeen[i]) * (i + 1));
            changed = true;
        }
        // Brought up to date for each mode, so a change is announced once.
        e.HiddenModeSeen[i] = HiddenModeFlags[i];
    }
    // This call still draws the reason lines below; the announcement appears from the next update.
    if (changed) e.MessageTimer = MESSAGE_FRAMES;
    const char* text1 = " ";
    const char* text2 = " ";
    // A disabled button can still be the selected one, and that is when the reason is shown. The
    // ladder has its own pair of texts.
    if (selected != nullptr && selected->Enabled == 0) {
        const bool ladder = Record->GameType == GAME_LADDER;
        text1 = Text(ladder ? 178 : 60);
        text2 = Text(ladder ? 179 : 61);
    }
    ShowText(line1, text1, 181, 145, WIDGET_PULSE);
    ShowText(line2, text2, 181, 157, WIDGET_PULSE);
}

}  // namespace

int8_t HiddenModeChange = 0;

void update_circuit(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { NAME, COUNTRY, LENGTH, RECORD, WINNER };
    enum : int32_t { MAP, ARROWS };
    StartPage();
    const GameRecord& r = *Record;
    MenuButton* track = PageButton("circuit_track");
    // With two players the page opens on the continue button; done only on entry, so the selection
    // can move afterwards.
    if (ScreenEngineState.Entering && r.TwoPlayer == 1) SelectButton(PageButton("circuit_cont"));
    const CircuitInfo& c = Circuit(r.Track);
    const MenuButton* selected = SelectedButton();
    const bool choosing = selected != nullptr && selected == track;
    const uint16_t title = choosing ? WIDGET_PULSE : WIDGET_BRIGHT;
    const uint16_t data = choosing ? WIDGET_BRIGHT : WIDGET_MID;
    ShowTitleText(NAME, c.Circuit, 414, 47, title);
    ShowText(COUNTRY, c.Country, 414, 56, title);
    char map[16];
    // Track 3 gives "CIRC03A". An out-of-range track becomes 0, the same row Circuit falls back
    // to, so map and data agree.
    std::snprintf(map, sizeof map, "CIRC%02dA", r.Track < CIRCUIT_COUNT ? r.Track : 0);
    ShowPicture(MAP, map, 285, 69, 4, data);
    ShowTextF(LENGTH, 414, 149, data, "%s %s km", Text(51), c.LapLength);
    ShowTextF(RECORD, 414, 158, data, "%s %ss", Text(52), c.LapRecord);
    // The holder indexes the driver table only after both the no-holder mark and any number past
    // the table are ruled out.
    if (c.RecordHolder == NO_RECORD_HOLDER || c.RecordHolder >= DRIVER_COUNT) {
        ShowTextF(WINNER, 414, 167, data, "%s N/A", Text(53));
    } else {
        ShowTextF(WINNER, 414, 167, data, "%s %s", Text(53),
                  DriverInfoTable[c.RecordHolder].Surname);
    }
    ShowArrows(ARROWS, 299, 505, 55, 8, choosing, WIDGET_MID);
    ShowPanelBox(0, false, 25, 59, 166, 67);
    DrawPanelFrames();
    SetPanelBoxCount(3);
}

void update_qualify(uint32_t, uint32_t, uint32_t) {
    enum : int32_t {
        MESSAGE_1,
        MESSAGE_2,
        TITLE,
        GRID,
        RULES,
        ROUND,
        CIRCUIT,
        LOADING,
        OWN_DRIVER,
        OWN_TEAM,
        VERSUS,
        OTHER_TEAM,
        OTHER_DRIVER
    };
    enum : int32_t { PORTRAIT_1, PORTRAIT_2 };
    ScreenEngineBlock& e = ScreenEngineState;
    // Comes before ShowSessionMessages, so a flag changed by the sequence is noticed in the same
    // update.
    DetectPadSequence(&CurrentPads[0]);
    StartPage();
    const GameRecord& r = *Record;
    const bool ladder = r.GameType == GAME_LADDER;
    const bool arcade = r.ArcadeMode == 1;
    // Selection and enabling are set only on entry; repeating them on each update would undo the
    // player's moves.
    if (e.Entering) {
        MenuButton* race = PageButton("qualify_race");
        MenuButton* qual = PageButton("qualify_qual");
        MenuButton* prac = PageButton("qualify_prac");
        // A ladder game has only the race, so the other two sessions are disabled.
        if (ladder) {
            SelectButton(race);
            EnableButton(qual, false);
            EnableButton(prac, false);
        } else {
            // A kept setup returns to the record's session: 0 practice, 1 qualifying, anything
            // else the race. Otherwise arcade starts on the race and the rest on practice.
            if (e.SetupKept == 1) {
                SelectButton(r.Session == 0 ? prac : r.Session == 1 ? qual : race);
            } else {
                SelectButton(arcade ? race : prac);
            }
            // A duel has no qualifying.
            EnableButton(qual, r.Duel != 1);
            EnableButton(prac, true);
        }
        // Drops an announcement left over from an earlier visit.
        e.MessageTimer = 0;
    }
    e.RefreshTexts = 1;
    ShowSessionMessages(MESSAGE_1, MESSAGE_2, SelectedButton());
    ShowPlayersTitle(TITLE);

    const int32_t gridText = r.Duel == 1 ? 32 : 31;
    const char* second = Text(r.Duel == 1 ? 167 : 166);  // the label's second line
    // A second line of one character or none counts as blank, so the label gets no trailing space.
    if (std::strlen(second) > 1) {
        ShowTextF(GRID, 414, 72, WIDGET_BRIGHT, "%s %s", Text(gridText), second);
    } else {
        ShowTextF(GRID, 414, 72, WIDGET_BRIGHT, "%s", Text(gridText));
    }

    const char* rules = Text(arcade ? 13 : 14);
    const char* type = Text(r.GameType == GAME_SINGLE ? 21 : r.GameType == 1 ? 22 : 182);
    // This language joins the two words without spaces around the dash.
    if (!arcade && r.GameType == GAME_SINGLE && r.Language == 2) {
        ShowTextF(RULES, 414, 57, WIDGET_BRIGHT, "%s-%s", rules, type);
    } else {
        ShowTextF(RULES, 414, 57, WIDGET_BRIGHT, "%s - %s", rules, type);
    }

    const bool italian = r.Language == 4;
    // A single round is shown by its place in the track order, so track 4 reads as round 5. Longer
    // series always show round 1 of their length.
    if (r.Rounds == 1) {
        // A one-round series in random order has no circuit yet: its one round is round 1.
        const int32_t round = r.Track == TRACK_NONE ? 1 : r.Track + 1;
        ShowTextF(ROUND, 414, 85, WIDGET_BRIGHT, "%s %d", Text(50), round);
    } else if (ladder) {
        // The ladder's length is the fixed 12, not r.Rounds. In Italian the number comes before
        // the word for round.
        if (italian) {
            ShowTextF(ROUND, 414, 85, WIDGET_BRIGHT, "1 %s %s 12", Text(62), Text(50));
        } else {
            ShowTextF(ROUND, 414, 85, WIDGET_BRIGHT, "%s 1 %s 12", Text(50), Text(62));
        }
    } else if (italian) {
        ShowTextF(ROUND, 414, 85, WIDGET_BRIGHT, "1 %s %s %d", Text(62), Text(50), r.Rounds);
    } else {
        ShowTextF(ROUND, 414, 85, WIDGET_BRIGHT, "%s 1 %s %d", Text(50), Text(62), r.Rounds);
    }

    if (r.Track == TRACK_NONE) {
        const bool english = r.Language == 0 || r.Language == 5;
        ShowText(CIRCUIT, english ? "Random Circuit" : " ", 414, 95, WIDGET_BRIGHT);
    } else if (r.Track == BONUS_CIRCUIT) {
        ShowText(CIRCUIT, "BONUS TRACK", 414, 95, WIDGET_BRIGHT);
    } else {
        const CircuitInfo& c = Circuit(r.Track);
        ShowTextF(CIRCUIT, 414, 95, WIDGET_BRIGHT, "%s - %s", c.Country, c.Circuit);
    }
    ShowText(LOADING, LeaveCount != 0 ? Text(200) : " ", 185, 150, WIDGET_BRIGHT);

    if (r.Duel == 1 && !ladder) {
        // When linked, the machine's number picks which player is its own, so each side sees its
        // driver on top: with 1, Driver2 stands above and Driver1 below. It must be 0 or 1, as it
        // indexes arrays of two.
        const int32_t own = Link.link.load() == 1 ? MachineNumber.load() : 0;
        const int32_t drivers[2] = {r.Driver1, r.Driver2};
        const int32_t teams[2] = {r.Team1, r.Team2};
        ShowDriverName(OWN_DRIVER, drivers[own], 116, WIDGET_BRIGHT);
        ShowText(OWN_TEAM, TeamInfoTable[ValidTeam(teams[own])].Name, 414, 126, WIDGET_BRIGHT);
        ShowText(VERSUS, Text(63), 414, 140, WIDGET_BRIGHT);
        ShowText(OTHER_TEAM, TeamInfoTable[ValidTeam(teams[1 - own])].Name, 414, 154,
                 WIDGET_BRIGHT);
        ShowDriverName(OTHER_DRIVER, drivers[1 - own], 165, WIDGET_BRIGHT);
        // Portraits keep the record's order on both machines; only the names are swapped.
        ShowPortrait(PORTRAIT_1, r.Driver1, 289, 130, WIDGET_MID);
        ShowPortrait(PORTRAIT_2, r.Driver2, 479, 130, WIDGET_MID);
        ShowPanelBox(4, true, 52, 97, 67, 36);
        ShowPanelBox(5, true, 242, 97, 67, 36);
    } else {
        ShowDriverName(OWN_DRIVER, r.Driver1, 157, WIDGET_BRIGHT);
        ShowText(OWN_TEAM, TeamInfoTable[ValidTeam(r.Team1)].Name, 414, 167, WIDGET_BRIGHT);
        // These three slots belong to the duel layout and are blanked so that no opponent stays on
        // the page.
        ShowText(VERSUS, " ", 414, 140, WIDGET_BRIGHT);
        ShowText(OTHER_TEAM, " ", 414, 154, WIDGET_BRIGHT);
        ShowText(OTHER_DRIVER, " ", 414, 165, WIDGET_BRIGHT);
        ShowPortrait(PORTRAIT_1, r.Driver1, 379, 120, WIDGET_MID);
        // The second portrait and its box are both moved to 700, 300, well away from the page's
        // other positions, instead of being left out.
        ShowPortrait(PORTRAIT_2, r.Driver2, 700, 300, WIDGET_MID);
        ShowPanelBox(4, true, 143, 87, 67, 36);
        BuildPanelBox(&PanelBoxes[5], 700, 300, 5, 5, 8, 80, 2);
    }
    ShowPanelBox(0, false, 25, 79, 166, 47);
    DrawThreePanelFrames();
    SetPanelBoxCount(6);
}
