// The race program: the pool taken afresh, the race's values from the record, the circuit, and
// the sessions the record asks for, run as a demo race without drawing (the loading picture stays
// up) with each session's classification written to the debug output. A race the linked menus
// started runs on both machines in step: before each session both wait for each other, and each
// step takes both machines' pads from the link.
#include "game/race_program.h"

#include <mutex>

#include "game/game_vars.h"
#include "game/link_waits.h"
#include "game/race_sessions.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/memory_pool.h"
#include "race/car_physics.h"
#include "race/car_state_exchange.h"

namespace {

// Steps of the session that ran on both machines' pads from the link.
uint32_t gLinkedSteps = 0;

// The race's logic step, counting the linked ones (a step of a session that is over does not
// count: the machines group their steps into frames apart).
void RaceStep() {
    const bool counts = LinkExchangeRunning() && PauseState == 0 && !SessionOver();
    RaceLogicTick();
    if (counts) ++gLinkedSteps;
}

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
    if (RunInputFrames(RaceStep) == 0) WaitTicks(0);
    DrawRaceFrame();
    if (AbortRequest.load() != 0) return RaceRunEnd::Aborted;
    if (KeyState.Load().Keys[KEY_ESCAPE] != 0) return RaceRunEnd::Escaped;
    return RaceRunEnd::Continue;
}

// Before each session of a linked race.
void StartLinkedSession() {
    LinkWaitForOther();
    gLinkedSteps = 0;
}

// After each session's classification of a linked race: how much of it ran linked, and on
// machine 0 how many of the other machine's car states differed from its own.
void EndLinkedSession() {
    DebugPrint("Linked steps %u", static_cast<unsigned>(gLinkedSteps));
    if (MachineNumber.load() == 0)
        DebugPrint("Car state desyncs %u", static_cast<unsigned>(CarStateDesyncs));
}

// While a linked race loads, the tick fills no slot and the exchange stops; the wait before the
// first session starts both again.
void HoldLink() {
    std::lock_guard<std::mutex> hold(InputLock);
    Suspend = 1;
    LinkRunning = 0;
}

// Leaving the race: the tick may fill slots again, and the waits keep real time again.
void ReleaseLink() {
    {
        std::lock_guard<std::mutex> hold(InputLock);
        Suspend = 0;
    }
    LinkPacedBySteps = 0;
    AbortHook = nullptr;
}

}  // namespace

uint32_t RunRace(GameRecord* record) {
    NoOpPoolHook();
    InitMemoryPool(nullptr, 0);
    if (Quit == 1) return 0;
    NextRun = NEXT_RUN_NORMAL;
    BuildGameVars(record);
    if (record == nullptr) return 0;
    // Two players on two linked machines: this machine's player is its machine's.
    const bool linked = record->TwoPlayer != 0 && MachinesLinked();
    GameVars.TwoMachines = linked ? 1 : 0;
    GameVars.LocalPlayer = linked ? MachineNumber.load() & 1 : 0;
    if (linked) HoldLink();
    PhysicsResetRace();
    PhysicsInitRace();
    FrameStep = 2;
    if (!LoadTrack()) {
        ReleaseLink();
        return 0;
    }
    PauseDisabled = GameVars.DemoMode;
    PauseState = 0;
    AbortHook = LinkLost;
    TrapVBL();
    const RaceRunEnd end = linked ? RunSessions(RaceLoopPass, StartLinkedSession, EndLinkedSession)
                                  : RunSessions(RaceLoopPass);
    ReleaseLink();
    if (end == RaceRunEnd::Quit) return 0;
    if (end == RaceRunEnd::Escaped) DebugPrint("Race left");
    StopVBL();
    return 0;
}
