// The sequences of pages around a session.
#include "game/pages/page_sequences.h"

#include "game/display/race_display.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "platform/fonts.h"
#include "race/game_vars_block.h"

namespace {

// The result pages' font (ResultFont) for the rules of the race.
void SelectResultFont() {
    // The result pages' callbacks read ResultFont on every frame, so it has to be set before
    // RunInRaceScreen starts the first of them.
    ResultFont = GameVars.ArcadeMode ? ArcadeFont : MainFont;
    SelectFont(ResultFont);
}

}  // namespace

void ShowSingleRaceIntro() {
    switch (GameVars.Session) {
        case SESSION_PRACTICE:
            RunInRaceScreen(ShowPracticeTitle, PAGE_PROMPT);
            break;
        case SESSION_QUALIFY:
            RunInRaceScreen(ShowQualifyingHeader, PAGE_PROMPT);
            break;
        default:
            RunGridSequence();
            break;
    }
}

void ShowLadderIntro() {
    RunGridSequence();
}

void ShowChampionshipIntro() {
    switch (GameVars.Session) {
        case SESSION_PRACTICE:
            // PAGE_PROMPT makes PageFrame add the tags, the blinking prompt and the dimmed panel,
            // so the title callback draws just its texts.
            RunInRaceScreen(ShowChampionshipPracticeTitle, PAGE_PROMPT);
            break;
        case SESSION_QUALIFY:
            RunInRaceScreen(ShowQualifyingTitle, PAGE_PROMPT);
            break;
        default:
            RunGridSequence();
            break;
    }
}

void ShowRaceResult() {
    // The classification also goes to the debug output, once, and so does the message.
    PrintClassification();
    PrintSessionEndMessage();
    RunInRaceScreen(ShowSessionEndMessage, PAGE_PROMPT);
    SelectResultFont();
    // PAGE_PLAIN, because the classification page draws its own prompt line through PromptTags;
    // PAGE_PROMPT would put a second one and the panel over the rows. Each run returns once its
    // page has ended, and after a quit the runs that follow end before they draw a frame.
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
}

void ShowChampionshipResults() {
    PrintClassification();
    SelectResultFont();
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
    RunInRaceScreen(ShowDriverStandings, PAGE_PLAIN);
    if (!GameVars.Duel) RunInRaceScreen(ShowConstructorsStandings, PAGE_PLAIN);
}

void ShowLadderResults() {
    PrintClassification();
    SelectResultFont();
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
    // The standings follow only while LadderChances is exactly 3; with any other count the
    // sequence ends after the classification.
    if (GameVars.LadderChances != 3) return;
    RunInRaceScreen(ShowDriverStandings, PAGE_PLAIN);
    if (!GameVars.Duel) RunInRaceScreen(ShowConstructorsStandings, PAGE_PLAIN);
}
