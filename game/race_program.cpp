// The race program: the pool taken afresh, the race's values from the record, the circuit, and
// the sessions the record asks for, run as a demo race without drawing (the loading picture stays
// up) with each session's classification written to the debug output.
#include "game/race_program.h"

#include "game/game_vars.h"
#include "game/race_sessions.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/memory_pool.h"
#include "race/car_physics.h"

namespace {

// One pass of the race loop: the logic steps that are due, then a look at the ways out.
RaceRunEnd RaceLoopPass() {
    while (host::PumpMessage()) {
    }
    if (Quit == 1) return RaceRunEnd::Quit;
    if (AppActive == 0) {
        host::WaitMessage(100);
        return RaceRunEnd::Continue;
    }
    PhysicsFrameReset();
    if (RunInputFrames(RaceLogicTick) == 0) WaitTicks(0);
    DrawRaceFrame();
    if (AbortRequest.load() != 0) return RaceRunEnd::Aborted;
    if (KeyState.Load().Keys[KEY_ESCAPE] != 0) return RaceRunEnd::Escaped;
    return RaceRunEnd::Continue;
}

}  // namespace

uint32_t RunRace(GameRecord* record) {
    NoOpPoolHook();
    InitMemoryPool(nullptr, 0);
    if (Quit == 1) return 0;
    NextRun = NEXT_RUN_NORMAL;
    BuildGameVars(record);
    if (record == nullptr) return 0;
    PhysicsResetRace();
    PhysicsInitRace();
    FrameStep = 2;
    if (!LoadTrack()) return 0;
    PauseDisabled = GameVars.DemoMode;
    PauseState = 0;
    TrapVBL();
    const RaceRunEnd end = RunSessions(RaceLoopPass);
    if (end == RaceRunEnd::Quit) return 0;
    if (end == RaceRunEnd::Escaped) DebugPrint("Race left");
    StopVBL();
    return 0;
}
