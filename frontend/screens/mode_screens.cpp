// The rules, game-type and game-option screens: their first selections from the record, the
// buttons each game allows, and the choices so far.
#include <cstdio>

#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "platform/game_record.h"

namespace {

// Only these two game types have constants. The functions below take any other value of GameType
// as the ladder, so a new type would need its own case in each of them.
constexpr uint8_t GAME_SINGLE = 0;
constexpr uint8_t GAME_CHAMPIONSHIP = 1;

// The game type's name: "SINGLE RACE", "CHAMPIONSHIP" or "LADDER".
const char* GameTypeText(uint8_t type) {
    return Text(type == GAME_SINGLE ? 21 : type == GAME_CHAMPIONSHIP ? 22 : 182);
}

// The null test matters: when the selection and a looked-up button are both missing, two null
// pointers would compare equal and count as a match.
bool Is(const MenuButton* selected, const MenuButton* button) {
    return selected != nullptr && selected == button;
}

}  // namespace

// The first run of a visit sets the selection from the record; later runs leave it alone and only
// redraw what depends on it.
void update_mode(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { TITLE };
    StartPage();
    MenuButton* arcade = PageButton("mode_arcade");
    MenuButton* grandPrix = PageButton("mode_grandprix");
    GameRecord& r = *Record;
    if (ScreenEngineState.Entering) {
        // Through the rules screen no stored series can be resumed any more.
        r.Round = ROUND_NONE;
        // Two players start on the arcade button even if the record says Grand Prix. Only the
        // selection changes here; ArcadeMode stays as it was.
        SelectButton(r.ArcadeMode == 1 || r.TwoPlayer == 1 ? arcade : grandPrix);
    }
    ShowPlayersTitle(TITLE);
    // The selection is read after the entry step above, so the first run already shows the right
    // picture. No selection at all gives the Grand Prix picture.
    ShowPicture(0, Is(SelectedButton(), arcade) ? "ARCADEA" : "GPA", 317, 73, 4, WIDGET_BRIGHT);
    ShowPanelBox(0, false, 25, 55, 166, 71);
    ShowPanelBox(3, true, 80, 40, 196, 80);
    DrawPanelFrames();
    SetPanelBoxCount(4);
}

void update_gtype(uint32_t, uint32_t, uint32_t) {
    enum : int32_t { TITLE, SUBTITLE, SUMMARY_1, SUMMARY_2 };
    ScreenEngineBlock& e = ScreenEngineState;
    StartPage();
    MenuButton* single = PageButton("gtype_singlerace");
    MenuButton* champ = PageButton("gtype_champ");
    MenuButton* ladder = PageButton("gtype_ladder");
    MenuButton* car = PageButton("gtype_car");
    const GameRecord& r = *Record;
    if (e.Entering) {
        // KeepGtypeSelection works once: it leaves the screen's last selected button in place for
        // this entry and is then cleared, so the next entry follows the record again.
        if (e.KeepGtypeSelection == 0) {
            SelectButton(r.GameType == GAME_SINGLE         ? single
                         : r.GameType == GAME_CHAMPIONSHIP ? champ
                                                           : ladder);
        } else {
            e.KeepGtypeSelection = 0;
        }
        // This comes after the choice above because it overrides it, a kept selection included:
        // two players cannot start on the disabled ladder. The other branch undoes the disabling
        // of an earlier two-player visit.
        if (r.TwoPlayer == 1) {
            EnableButton(ladder, false);
            SelectButton(single);
        } else {
            EnableButton(ladder, true);
        }
    }
    ShowPlayersTitle(TITLE);
    ShowText(SUBTITLE, Text(r.ArcadeMode == 1 ? 13 : 14), 414, 57, WIDGET_BRIGHT);

    // The three game buttons and the car button leave the summary at middle brightness. With
    // another button selected, or none, the car picture stays and the summary turns bright.
    const MenuButton* selected = SelectedButton();
    const char* picture = "CARA";
    uint16_t summary = WIDGET_MID;
    if (Is(selected, single)) {
        picture = "1PLAYA";
    } else if (Is(selected, champ)) {
        picture = "QUICKA";
    } else if (Is(selected, ladder)) {
        picture = "2PLAYA";
    } else if (!Is(selected, car)) {
        summary = WIDGET_BRIGHT;  // the race set-up's choices
    }
    // Weather 0 to 2 picks texts 169 to 171. A larger value falls back to 169 instead of running
    // into the tyre texts, which start at 172.
    const char* weather = Text(169 + (r.Weather < 3 ? r.Weather : 0));
    // Arcade rules show the weather alone; the lap setting is listed only for Grand Prix rules.
    if (r.ArcadeMode == 1) {
        ShowTextF(SUMMARY_1, 414, 155, summary, "%s", weather);
    } else {
        ShowTextF(SUMMARY_1, 414, 155, summary, "%s : %s %d%%", weather, Text(51), r.Laps);
    }
    ShowTextF(SUMMARY_2, 414, 166, summary, "%s : %s", Text(172 + (r.Tyres != 0 ? 1 : 0)),
              Text(174 + (r.Damage != 0 ? 1 : 0)));
    ShowPicture(0, picture, 317, 73, 4, WIDGET_BRIGHT);
    ShowPanelBox(0, false, 25, 106, 166, 20);
    ShowPanelBox(3, true, 80, 40, 196, 80);
    DrawPanelFrames();
    SetPanelBoxCount(4);
}

// The entry block sets the buttons, sliders and Rounds from the record. The rest runs every time,
// in an order that matters: Rounds is settled before its slider and text are shown.
void update_goptions(uint32_t, uint32_t, uint32_t) {
    enum : int32_t {
        TITLE,
        SUBTITLE,
        ROUNDS_LINE,
        EXPLAIN_1,
        EXPLAIN_2,
        EASY,
        MEDIUM,
        HARD,
        FULL_GRID,
        FULL_GRID_2,
        DUEL,
        DUEL_2
    };
    ScreenEngineBlock& e = ScreenEngineState;
    StartPage();
    MenuButton* skill = PageButton("gopt_skill");
    MenuButton* rounds = PageButton("gopt_rounds");
    MenuButton* grid = PageButton("gopt_grid");
    GameRecord& r = *Record;
    const bool arcade = r.ArcadeMode == 1;
    const bool ladder = r.GameType != GAME_SINGLE && r.GameType != GAME_CHAMPIONSHIP;
    if (e.Entering) {
        SelectButton(PageButton("gopt_cont"));
        // The button's Enabled flag set here is read back below as roundsOn, which decides whether
        // Rounds can vary or is fixed.
        EnableButton(rounds, !arcade && r.GameType == GAME_CHAMPIONSHIP);
        SetSliderValue(&SkillSlider, r.Difficulty);
        SetSliderValue(&GridSlider, r.Duel);
        if (r.GameType == GAME_SINGLE) {
            r.Rounds = 1;
        } else if (r.GameType == GAME_CHAMPIONSHIP) {
            // An arcade championship is a full season, while a Grand Prix one takes the count kept
            // in ChampionshipRounds, which may still be 0 and is then replaced below.
            r.Rounds = arcade ? SEASON_ROUNDS : e.ChampionshipRounds;
        } else {
            r.Rounds = LADDER_ROUNDS;
        }
        // A Grand Prix championship never has fewer than one round.
        if (r.Rounds == 0) r.Rounds = SEASON_ROUNDS;
        // Set after the zero case is settled, so the slider and the record start from the same
        // number.
        SetSliderValue(&RoundsSlider, r.Rounds);
        e.RefreshTexts = 1;
    }
    const MenuButton* selected = SelectedButton();
    // A missing rounds button counts as switched off, so the fixed counts below apply then too.
    const bool roundsOn = rounds != nullptr && rounds->Enabled != 0;
    const uint16_t roundsMode = Is(selected, rounds) && !arcade ? WIDGET_PULSE : WIDGET_MID;
    if (!roundsOn) {
        // The defaults are those of a single race, one round with text 19. A ladder or an arcade
        // championship replaces both: the latter gives text 18 and SEASON_ROUNDS.
        int32_t text = 19;
        uint8_t fixed = 1;
        if (ladder) {
            text = 17;
            fixed = LADDER_ROUNDS;
        } else if (arcade && r.GameType == GAME_CHAMPIONSHIP) {
            text = 18;
            fixed = SEASON_ROUNDS;
        }
        // Repeated on every run, which holds the record and the slider at the fixed count even if
        // something moved them in between.
        r.Rounds = fixed;
        SetSliderValue(&RoundsSlider, fixed);
        ShowText(ROUNDS_LINE, Text(text), 414, 125, roundsMode);
    } else if (r.Rounds == 1) {
        ShowText(ROUNDS_LINE, Text(19), 414, 125, roundsMode);
    } else {
        ShowTextF(ROUNDS_LINE, 414, 125, roundsMode, "%d %s", r.Rounds, Text(20));
    }

    const char* type = GameTypeText(r.GameType);
    int32_t explain1 = -1;
    int32_t explain2 = -1;
    // A disabled button can still be the selected one, and these lines tell the player why it does
    // not respond. A single race has no such explanation.
    if (selected != nullptr && selected->Enabled == 0) {
        if (ladder) {
            explain1 = 178;
            explain2 = 179;
        } else if (arcade && Is(selected, rounds)) {
            explain1 = 26;
            explain2 = 27;
        }
    }
    // A blank is shown rather than skipping the call, as the slot would otherwise keep the
    // explanation of the button selected before.
    ShowText(EXPLAIN_1, explain1 < 0 ? " " : Text(explain1), 181, 149, WIDGET_PULSE);
    ShowText(EXPLAIN_2, explain2 < 0 ? " " : Text(explain2), 181, 163, WIDGET_PULSE);

    ShowPlayersTitle(TITLE);
    if (!arcade && r.Language == 2) {
        ShowTextF(SUBTITLE, 414, 57, WIDGET_BRIGHT, "%s-%s", Text(14), type);
    } else {
        ShowTextF(SUBTITLE, 414, 57, WIDGET_BRIGHT, "%s - %s", Text(arcade ? 13 : 14), type);
    }

    const uint16_t skillOn = Is(selected, skill) ? uint16_t{WIDGET_PULSE} : uint16_t{WIDGET_MID};
    // The label's place in the list is the difficulty it stands for: Difficulty 1 lights MEDIUM
    // with text 29 at x 409 and dims the other two. The lit label pulses while the skill button is
    // selected.
    const int32_t labels[] = {EASY, MEDIUM, HARD};
    const int32_t labelX[] = {329, 409, 494};
    for (int32_t i = 0; i < 3; ++i) {
        ShowText(labels[i], Text(28 + i), labelX[i], 90,
                 r.Difficulty == i ? skillOn : uint16_t{WIDGET_DIM});
    }
    const uint16_t dim = WIDGET_DIM;
    const uint16_t gridOn = Is(selected, grid) ? uint16_t{WIDGET_PULSE} : uint16_t{WIDGET_MID};
    // Each grid choice is a label of two lines that share one mode. Duel 0 lights the full grid
    // and 1 the duel; any other value would dim both.
    const uint16_t full = r.Duel == 0 ? gridOn : dim;
    const uint16_t duel = r.Duel == 1 ? gridOn : dim;
    ShowText(FULL_GRID, Text(31), 329, 160, full);
    ShowText(FULL_GRID_2, Text(166), 329, 168, full);
    ShowText(DUEL, Text(32), 494, 160, duel);
    ShowText(DUEL_2, Text(167), 494, 168, duel);
    ShowSlider(0, &SkillSlider, 301, 73, Is(selected, skill));
    ShowSlider(1, &RoundsSlider, 301, 108, Is(selected, rounds));
    ShowSlider(2, &GridSlider, 301, 143, Is(selected, grid));
    ShowPanelBox(0, false, 25, 90, 166, 36);
    DrawPanelFrames();
    SetPanelBoxCount(3);
}
