// The result and standings pages as they stand: their texts to the debug output.
#include "game/result_pages.h"

#include "game/race_sessions.h"
#include "platform/debug.h"

void ShowRaceClassification() {
    PrintClassification();
}
void ShowVersusResult() {
    DebugPrint("VERSUS RESULT");
}
void ShowDriverStandings() {
    DebugPrint("DRIVER STANDINGS");
}
void ShowConstructorsStandings() {
    DebugPrint("CONSTRUCTORS STANDINGS");
}
void ShowCreditsTitle() {
    DebugPrint("CREDITS TITLE");
}
