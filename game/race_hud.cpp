// The head-up displays as they stand: the demo's time-out.
#include "game/race_hud.h"

#include "game/game_vars.h"
#include "platform/frame_pacing.h"
#include "race/race_clock.h"

namespace {

constexpr uint32_t DEMO_END_DELAY_MS = 3000;

}  // namespace

void DrawRaceHud() {}

void DrawRaceMessages() {
    GameVarsBlock& g = GameVars;
    // A demo ends 3 seconds after its time has run out from the start.
    if (!g.DemoMode || StartMoment == 0 || g.RaceExit != RACE_EXIT_NONE) return;
    if (RaceClock - StartMoment < g.TimeLimit + DEMO_END_DELAY_MS) return;
    FadeOut(16);
    g.SoundFade = 1;
    g.RaceExit = RACE_EXIT_END_REPLAY;
}
