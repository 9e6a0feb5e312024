// The in-race pages as they stand: each runs at once, its text to the debug output.
#include "game/in_race_pages.h"

#include "game/game_vars.h"
#include "game/race_sessions.h"
#include "game/result_pages.h"
#include "platform/debug.h"

void RunInRaceScreen(void (*draw)(), int32_t) {
    if (draw != nullptr) draw();
}

void ShowSingleRaceIntro() {}
void ShowLadderIntro() {}
void ShowChampionshipIntro() {}

void ShowRaceResult() {
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
}

void ShowChampionshipResults() {
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
    RunInRaceScreen(ShowDriverStandings, PAGE_PLAIN);
    if (!GameVars.Duel) RunInRaceScreen(ShowConstructorsStandings, PAGE_PLAIN);
}

void ShowLadderResults() {
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
    if (GameVars.LadderChances != 3) return;
    RunInRaceScreen(ShowDriverStandings, PAGE_PLAIN);
    if (!GameVars.Duel) RunInRaceScreen(ShowConstructorsStandings, PAGE_PLAIN);
}

void ChampionshipBanner() {
    DebugPrint("CHAMPIONSHIP COMPLETED");
}
void ChampionshipAbandonedBanner() {
    DebugPrint("CHAMPIONSHIP ABANDONED");
}
void RaceAbandonedBanner() {
    DebugPrint("RACE ABANDONED");
}
void LadderCompletedBanner() {
    DebugPrint("LADDER COMPLETED");
}
void DrawLoadingPage() {
    DebugPrint("LOADING ....");
}
