// Passing the pages between the sessions.
#include "tests/support/race_pages.h"

#include "game/menus/end_race_menu.h"
#include "game/menus/in_race_menu.h"
#include "game/race/game_vars.h"
#include "host/headless/headless.h"
#include "platform/text_objects.h"

namespace testing_support {

namespace {

void DefaultAnswer() {
    GameVars.RaceExit = GameVars.RaceType == RACE_SINGLE ? RACE_EXIT_QUIT : RACE_EXIT_CONTINUE;
}

}  // namespace

void AnswerEndRaceMenuByDefault() {
    EndRaceMenuPage = DefaultAnswer;
}

bool PassRacePages() {
    AnswerEndRaceMenuByDefault();
    return PassSessionPages();
}

bool PassSessionPages() {
    static int frames = 0;
    static bool held = false;
    // A page counts only while InRaceMenu has no select handler, so Return is not pressed into an
    // open menu.
    const bool page = GameVars.PageDraw != nullptr &&
                      GameVars.PageDraw != static_cast<void (*)()>(UpdateNothing) &&
                      InRaceMenu.Select == NoMenuHandler;
    // When a page goes while Return is still down, one more call gets past this test and sends the
    // release.
    if (!page && !held) return false;
    ++frames;
    // The count runs on across pages: from the first call, frames 1 to 7 hold Return, 8 to 15
    // release it.
    held = page && frames % 16 < 8;
    host::headless::SimulateKey("Return", held);
    return page;
}

}  // namespace testing_support
