// The input queue: slots from the tick (alone and linked), the fixed-step frames, the pause, the
// front end's step and the waits on the tick. Ticks are run by hand, one call each.
#include "platform/input_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/headless/headless.h"
#include "host/headless/joystick_controls.h"
#include "host/headless/timer_controls.h"
#include "host/host.h"
#include "host/joystick.h"
#include "host/keyboard.h"
#include "host/link.h"
#include "host/timer.h"
#include "platform/control_words.h"
#include "platform/input.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/replay.h"
#include "tests/support/input_state.h"
#include "tests/support/link_support.h"
#include "tests/support/support.h"

namespace {

// What the logic saw at each step.
std::vector<PadPacket> gSeen[2];
std::vector<uint16_t> gPause;
int gAborts = 0;
void Logic() {
    gSeen[0].push_back(CurrentPads[0]);
    gSeen[1].push_back(CurrentPads[1]);
    gPause.push_back(PauseState);
}
void CountAbort() {
    ++gAborts;
}

using testing_support::Pressed;

class InputQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetDebugSink(testing_support::CollectDebugText, &messages);
        testing_support::ResetTickInputs();
        host::RemoveScriptedJoystick();
        ProgramPhase = PHASE_RACE;
        JoyType = JOY_DIGITAL;
        SelectKeyPreset(0);
        testing_support::ResetTickWords();
        AbortHook = nullptr;
        InitReplayBuffer(nullptr, 0);
        SetReplayMode(REPLAY_OFF, 1);
        ResetInputQueue();
        testing_support::IdleLocalPads();
        for (std::vector<PadPacket>& seen : gSeen) seen.clear();
        gPause.clear();
        gAborts = 0;
        messages.clear();
    }
    void TearDown() override {
        host::SetDebugSink(nullptr, nullptr);
        host::ClearKeyState();
        Link.link = 0;
        LinkRunning = 0;
        Suspend = 0;
        SetReplayMode(REPLAY_OFF, 1);
    }

    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) VBLTick();
    }
    // A complete slot with these packets, as a tick (or a linked pair of ticks) would leave it.
    static void PutSlot(const PadPacket& first, const PadPacket& second) {
        std::lock_guard<std::mutex> hold(InputLock);
        const uint16_t write = InputQueue.WriteIndex;
        InputQueue.Slots[write][0] = first;
        InputQueue.Slots[write][1] = second;
        InputQueue.SlotState[write].store(SLOT_COMPLETE);
        InputQueue.WriteIndex = static_cast<uint16_t>((write + 1) % INPUT_SLOTS);
    }
    static int CompleteSlots() {
        int n = 0;
        for (const auto& state : InputQueue.SlotState) n += state.load() == SLOT_COMPLETE;
        return n;
    }
    bool Printed(const std::string& text) const { return testing_support::HasLine(messages, text); }

    std::vector<std::string> messages;
};

TEST_F(InputQueueTest, FifteenTicksFillTheQueueAndFurtherTicksWaitForTheConsumer) {
    Ticks(15);
    EXPECT_EQ(CompleteSlots(), 15);
    EXPECT_EQ(InputQueue.WriteIndex.load(), InputQueue.ReadIndex.load());
    const uint32_t count = TickCount;
    Ticks(3);
    EXPECT_EQ(CompleteSlots(), 15);
    EXPECT_EQ(TickCount.load(), count + 3);  // the ticks ran, the queue took nothing

    EXPECT_EQ(RunInputFrames(Logic), 5);
    Ticks(10);
    EXPECT_EQ(CompleteSlots(), 15);
    EXPECT_EQ(InputQueue.WriteIndex.load(), InputQueue.ReadIndex.load());
}

TEST_F(InputQueueTest, AtMostFiveStepsPerCallAndTheRestWait) {
    Ticks(7);
    EXPECT_EQ(RunInputFrames(Logic), 5);
    EXPECT_EQ(CompleteSlots(), 2);
    EXPECT_EQ(RunInputFrames(Logic), 2);
    EXPECT_EQ(RunInputFrames(Logic), 0);
    EXPECT_EQ(StepCount, 7u);
    EXPECT_EQ(gSeen[0].size(), 7u);
}

// A loop whose end came at a step takes no further slot in that call, nor in a later one.
TEST_F(InputQueueTest, ACallTakesNoSlotOnceItsLoopHasEnded) {
    Ticks(7);
    bool (*const ended)() = [] { return StepCount >= 3; };
    EXPECT_EQ(RunInputFrames(Logic, ended), 3);
    EXPECT_EQ(CompleteSlots(), 4);
    EXPECT_EQ(RunInputFrames(Logic, ended), 0);
    EXPECT_EQ(CompleteSlots(), 4);
    EXPECT_EQ(RunInputFrames(Logic), 4);
    EXPECT_EQ(gSeen[0].size(), 7u);
}

TEST_F(InputQueueTest, AtSixtyFramesASecondEveryOtherFrameRunsAStep) {
    // Ticks every 33 ms, frames every 1000/60 ms, for one second.
    int steps = 0, busyFrames = 0, ticks = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const int due = frame * 1000 / 60 / 33;
        for (; ticks < due; ++ticks) VBLTick();
        const int ran = RunInputFrames(Logic);
        EXPECT_LE(ran, 1) << "frame " << frame;
        steps += ran;
        busyFrames += ran > 0;
    }
    EXPECT_EQ(steps, ticks);
    EXPECT_GE(busyFrames, 28);
    EXPECT_LE(busyFrames, 31);
}

TEST_F(InputQueueTest, AKeyReachesTheStepOfItsTick) {
    // Pressed in the window as a user would: through the hook into the key state.
    MenuInputMode = 1;
    Ticks(2);
    ASSERT_TRUE(host::headless::SimulateKey("Return", true));
    Ticks(1);
    ASSERT_TRUE(host::headless::SimulateKey("Return", false));
    Ticks(1);
    EXPECT_EQ(RunInputFrames(Logic), 4);
    ASSERT_EQ(gSeen[0].size(), 4u);
    const uint16_t expected[4] = {0xFFFF, 0xFFFF, static_cast<uint16_t>(~PAD_FACE_DOWN), 0xFFFF};
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(uint16_t{gSeen[0][step].Buttons}, expected[step]) << "step " << step;
        // Alone, player 2's half is a present pad with nothing pressed.
        EXPECT_EQ(uint16_t{gSeen[1][step].Buttons}, 0xFFFF);
        EXPECT_EQ(gSeen[1][step].Status, PAD_STATUS_PRESENT);
        EXPECT_EQ(PadType(gSeen[1][step]), PAD_TYPE_DIGITAL);
    }
}

// A press made and let go while the queue is full (the game a whole queue behind, as on a busy
// machine) reaches the slot after the full queue's, and that slot alone.
TEST_F(InputQueueTest, APressMadeWhileTheQueueIsFullReachesTheNextSlot) {
    MenuInputMode = 1;
    Ticks(15);
    ASSERT_EQ(CompleteSlots(), 15);
    ASSERT_TRUE(host::headless::SimulateKey("Return", true));
    Ticks(2);
    ASSERT_TRUE(host::headless::SimulateKey("Return", false));
    Ticks(1);
    ASSERT_EQ(CompleteSlots(), 15);
    while (RunInputFrames(Logic) > 0) {
    }
    Ticks(2);
    while (RunInputFrames(Logic) > 0) {
    }
    ASSERT_EQ(gSeen[0].size(), 17u);
    for (size_t step = 0; step < gSeen[0].size(); ++step) {
        const uint16_t expected = step == 15 ? static_cast<uint16_t>(~PAD_FACE_DOWN) : 0xFFFF;
        EXPECT_EQ(uint16_t{gSeen[0][step].Buttons}, expected) << "step " << step;
    }
}

TEST_F(InputQueueTest, NoTicksRunWhileTheWindowHasNoFocus) {
    VBLPaused = 1;
    const uint32_t count = TickCount;
    Ticks(5);
    EXPECT_EQ(TickCount.load(), count);
    EXPECT_EQ(CompleteSlots(), 0);
}

TEST_F(InputQueueTest, ATickThatFindsAnotherRunningDoesNothing) {
    TickBusy = 1;
    const uint32_t count = TickCount;
    Ticks(2);
    EXPECT_EQ(TickCount.load(), count);
    EXPECT_EQ(TickBusy.load(), 1u);
    TickBusy = 0;
    Ticks(1);
    EXPECT_EQ(CompleteSlots(), 1);
}

TEST_F(InputQueueTest, SuspendStopsSlotsAndTwoMarksTheLinkDead) {
    Suspend = 1;
    Ticks(3);
    EXPECT_EQ(CompleteSlots(), 0);
    EXPECT_EQ(LinkErrors.load(), 0u);
    Suspend = 2;
    Ticks(1);
    EXPECT_EQ(LinkErrors.load(), LINK_DEAD_ERRORS);
}

TEST_F(InputQueueTest, StartDelaySkipsTicksAndStartsTheQueueAfresh) {
    Ticks(2);
    RunInputFrames(Logic);
    PauseState = 1;
    StartDelay = 7;
    Ticks(2);  // 6, then 5: the queue is reset
    EXPECT_EQ(InputQueue.WriteIndex.load(), 0);
    EXPECT_EQ(InputQueue.ReadIndex.load(), INPUT_SLOTS - 1);
    Ticks(5);
    EXPECT_EQ(CompleteSlots(), 0);
    EXPECT_EQ(StartDelay.load(), 0);
    Ticks(2);
    // The consumer takes the reset's part that is its own before the next slot.
    EXPECT_EQ(RunInputFrames(Logic), 2);
    EXPECT_EQ(StepCount, 2u);
    EXPECT_EQ(gPause.back(), 0);
}

TEST_F(InputQueueTest, ResetEmptiesTheQueueAndTheConsumerState) {
    Ticks(4);
    RunInputFrames(Logic);
    Ticks(2);
    PauseState = 2;
    CurrentPads[0].Buttons = 0;
    LinkErrors = 4;
    ResetInputQueue();
    EXPECT_EQ(CompleteSlots(), 0);
    EXPECT_EQ(InputQueue.ReadIndex.load(), INPUT_SLOTS - 1);
    EXPECT_EQ(InputQueue.WriteIndex.load(), 0);
    EXPECT_EQ(StepCount, 0u);
    EXPECT_EQ(PauseState, 0);
    EXPECT_EQ(uint16_t{CurrentPads[0].Buttons}, 0xFFFF);
    EXPECT_EQ(uint16_t{LocalPads[0].Load().Buttons}, 0xFFFF);
    EXPECT_EQ(LinkErrors.load(), 0u);
    EXPECT_EQ(TimeoutCount.load(), TIMEOUT_TICKS);
    EXPECT_EQ(Suspend.load(), 0);
}

TEST_F(InputQueueTest, StartPressTakesEffectOneStepLaterAndNeverReachesTheLogic) {
    const PadPacket idle = IdlePadPacket();
    const PadPacket start = Pressed(PAD_START);
    // Press in slot 1, release in slot 2; press again in slot 5.
    const PadPacket slots[] = {idle, start, idle, idle, idle, start, idle, idle};
    for (const PadPacket& pad : slots) PutSlot(pad, idle);
    RunInputFrames(Logic);
    RunInputFrames(Logic);
    ASSERT_EQ(gPause.size(), 8u);
    const uint16_t expected[8] = {0, 0, 1, 1, 1, 1, 0, 0};
    for (int step = 0; step < 8; ++step) {
        EXPECT_EQ(gPause[step], expected[step]) << "step " << step;
        EXPECT_NE(uint16_t{gSeen[0][step].Buttons} & PAD_START, 0) << "step " << step;
    }
}

TEST_F(InputQueueTest, PauseRules) {
    struct Case {
        const char* name;
        uint16_t players;
        uint16_t demo;
        uint16_t pitMenu;
        int locks;       // what the race's pause locks say, -1 none installed
        int presser;     // whose START: 0 or 1
        int unpauser;    // who presses next, -1 nobody
        uint16_t after;  // PauseState after the first press
        uint16_t last;   // PauseState at the end
    };
    const Case cases[] = {
        {"player 1 pauses and resumes", 1, 0, 0, -1, 0, 0, 1, 0},
        {"player 2 pauses a two-player race", 2, 0, 0, -1, 1, 1, 2, 0},
        {"player 2 of a one-player race", 1, 0, 0, -1, 1, -1, 0, 0},
        {"player 1 cannot resume player 2's pause", 2, 0, 0, -1, 1, 0, 2, 2},
        {"a demo race", 1, 1, 0, -1, 0, -1, 0, 0},
        {"a pit-stop menu", 1, 0, 1, -1, 0, -1, 0, 0},
        {"player 1 locked, player 2 pauses", 2, 0, 0, 1, 1, 1, 2, 0},
        {"player 1 locked cannot pause", 2, 0, 0, 1, 0, -1, 0, 0},
        {"player 2 locked, player 1 pauses", 2, 0, 0, 2, 0, 0, 1, 0},
        {"player 2 locked cannot pause", 2, 0, 0, 2, 1, -1, 0, 0},
        {"the locks, not this machine's pit menu", 2, 0, 1, 0, 1, 1, 2, 0},
    };
    static uint16_t locks = 0;
    const PadPacket idle = IdlePadPacket();
    const PadPacket start = Pressed(PAD_START);
    for (const Case& c : cases) {
        SetUp();
        InputPlayers = c.players;
        PauseDisabled = c.demo;
        PitMenuShown = c.pitMenu;
        locks = static_cast<uint16_t>(c.locks < 0 ? 0 : c.locks);
        PauseLocks = c.locks < 0 ? nullptr : +[]() { return locks; };
        auto press = [&](int who) {
            PutSlot(who == 0 ? start : idle, who == 1 ? start : idle);
            PutSlot(idle, idle);
            PutSlot(idle, idle);
            RunInputFrames(Logic);
        };
        press(c.presser);
        EXPECT_EQ(PauseState, c.after) << c.name;
        if (c.unpauser >= 0) press(c.unpauser);
        EXPECT_EQ(PauseState, c.last) << c.name;
    }
    PauseLocks = nullptr;
    InputPlayers = 1;
    PitMenuShown = 0;
}

TEST_F(InputQueueTest, PauseRulesWhileAReplayPlaysBack) {
    // The live controls pause and resume a playback; a pause stops the tick feeding it.
    struct Case {
        const char* name;
        uint16_t players;
        uint16_t pitMenu;       // before the first press
        uint16_t pitMenuAfter;  // from the first press on
        int presser;            // whose START: 0 or 1
        int unpauser;           // who presses next, -1 nobody
        uint16_t after;         // PauseState after the first press
        uint16_t last;          // PauseState at the end
    };
    const Case cases[] = {
        {"player 1 pauses and resumes", 1, 0, 0, 0, 0, 1, 0},
        {"player 2 pauses a two-player playback and resumes", 2, 0, 0, 1, 1, 2, 0},
        {"player 2 of a one-player playback", 1, 0, 0, 1, -1, 0, 0},
        {"player 1 cannot resume player 2's pause", 2, 0, 0, 1, 0, 2, 2},
        {"player 2 cannot resume player 1's pause", 2, 0, 0, 0, 1, 1, 1},
        {"a pit-stop menu", 1, 1, 1, 0, -1, 0, 0},
        {"a pit-stop menu does not keep the pause", 1, 0, 1, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        PauseDisabled = 0;
        PitMenuShown = c.pitMenu;
        SetReplayMode(REPLAY_PLAYBACK, c.players);
        Suspend = 0;
        auto press = [&](int who) {
            LocalPads[who].Store(Pressed(PAD_START));
            PutSlot(IdlePadPacket(), IdlePadPacket());
            RunInputFrames(Logic);
            testing_support::IdleLocalPads();
            PutSlot(IdlePadPacket(), IdlePadPacket());
            RunInputFrames(Logic);
        };
        PutSlot(IdlePadPacket(), IdlePadPacket());
        RunInputFrames(Logic);
        press(c.presser);
        EXPECT_EQ(PauseState, c.after) << c.name;
        EXPECT_EQ(Suspend.load(), static_cast<uint16_t>(c.after != 0)) << c.name;
        PitMenuShown = c.pitMenuAfter;
        if (c.unpauser >= 0) press(c.unpauser);
        EXPECT_EQ(PauseState, c.last) << c.name;
        EXPECT_EQ(Suspend.load(), static_cast<uint16_t>(c.last != 0)) << c.name;
        SetReplayMode(REPLAY_OFF, 1);
    }
    InputPlayers = 1;
    PitMenuShown = 0;
    Suspend = 0;
}

TEST_F(InputQueueTest, AControllerThatGoesAwayPausesTheGame) {
    PadPacket gone{};
    std::memset(&gone, 0xFF, sizeof gone);
    SetPadType(gone, PAD_TYPE_NONE);
    const PadPacket idle = IdlePadPacket();
    PutSlot(idle, idle);
    PutSlot(gone, idle);
    PutSlot(gone, idle);
    PutSlot(gone, idle);
    RunInputFrames(Logic);
    ASSERT_EQ(gPause.size(), 4u);
    EXPECT_EQ(gPause[1], 0);
    EXPECT_EQ(gPause[2], 1);
    EXPECT_EQ(gPause[3], 1);  // stays paused: the press is not repeated while paused
}

TEST_F(InputQueueTest, APausedPlaybackRepeatsItsSlotAndConsumesNothing) {
    SetReplayMode(REPLAY_PLAYBACK, 1);
    Suspend = 0;
    PutSlot(Pressed(PAD_UP), IdlePadPacket());
    PutSlot(Pressed(PAD_DOWN), IdlePadPacket());
    PutSlot(Pressed(PAD_LEFT), IdlePadPacket());
    auto localStart = [](bool held) {
        LocalPads[0].Store(held ? Pressed(PAD_START) : IdlePadPacket());
    };

    // Pausing needs a slot waiting.
    EXPECT_EQ(RunInputFrames(Logic) > 0, true);
    gSeen[0].clear();
    PutSlot(Pressed(PAD_RIGHT), IdlePadPacket());
    PutSlot(Pressed(PAD_FACE_UP), IdlePadPacket());
    localStart(true);
    EXPECT_EQ(RunInputFrames(Logic), 1);
    EXPECT_EQ(PauseState, 1);
    EXPECT_EQ(Suspend.load(), 1);  // the tick stops feeding the replay
    const uint16_t repeated = gSeen[0].back().Buttons;
    localStart(false);
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(RunInputFrames(Logic), 1);
    for (const PadPacket& pad : gSeen[0]) EXPECT_EQ(uint16_t{pad.Buttons}, repeated);
    EXPECT_EQ(CompleteSlots(), 2);
    EXPECT_TRUE(Printed("Broken.."));

    localStart(true);
    gSeen[0].clear();
    EXPECT_EQ(RunInputFrames(Logic), 2);
    EXPECT_EQ(PauseState, 0);
    EXPECT_EQ(Suspend.load(), 0);
    ASSERT_EQ(gSeen[0].size(), 2u);
    EXPECT_EQ(uint16_t{gSeen[0][0].Buttons}, static_cast<uint16_t>(~PAD_RIGHT | PAD_START));
}

TEST_F(InputQueueTest, ADeadLinkRunsTheAbortHookInsteadOfTheLogic) {
    Ticks(3);
    LinkErrors = LINK_DEAD_ERRORS;
    EXPECT_EQ(RunInputFrames(Logic), 3);  // no hook: the steps run
    Ticks(1);
    LinkErrors = LINK_DEAD_ERRORS;
    AbortHook = CountAbort;
    EXPECT_EQ(RunInputFrames(Logic), 0);
    EXPECT_EQ(gAborts, 1);
    EXPECT_TRUE(Printed("Frameout ."));
    EXPECT_EQ(CompleteSlots(), 1);
}

TEST_F(InputQueueTest, AloneTheFrontEndStepTakesTheLocalPacketAndLeavesTheQueue) {
    Ticks(2);
    LocalPads[0].Store(Pressed(PAD_LEFT));
    WaitInputFrame(Logic);
    ASSERT_EQ(gSeen[0].size(), 1u);
    EXPECT_EQ(uint16_t{gSeen[0][0].Buttons}, static_cast<uint16_t>(~PAD_LEFT));
    EXPECT_EQ(uint16_t{gSeen[1][0].Buttons}, static_cast<uint16_t>(~PAD_LEFT));
    EXPECT_EQ(CompleteSlots(), 2);
}

class LinkedQueueTest : public InputQueueTest {
protected:
    void SetUp() override {
        InputQueueTest::SetUp();
        Link.link = 1;
        LinkRunning = 1;
    }
    // The peer's packet for a slot arrives.
    static void PeerSends(uint16_t slot, const PadPacket& pad) {
        std::lock_guard<std::mutex> hold(InputLock);
        const uint16_t peer = 1 - MachineNumber.load();
        InputQueue.Slots[slot][peer] = pad;
        InputQueue.SlotState[slot].fetch_or(static_cast<uint16_t>(1u << peer));
    }
};

TEST_F(LinkedQueueTest, ASilentPeerCostsOneLinkErrorEveryEighthTick) {
    Ticks(1);
    EXPECT_EQ(InputQueue.SlotState[0].load(), 1);
    EXPECT_EQ(InputQueue.WriteIndex.load(), 1);
    std::vector<uint32_t> errors;
    for (int tick = 0; tick < 80; ++tick) {
        VBLTick();
        errors.push_back(LinkErrors.load());
    }
    EXPECT_EQ(errors[6], 0u);
    EXPECT_EQ(errors[7], 1u);
    EXPECT_EQ(errors[15], 2u);
    EXPECT_EQ(errors[79], 10u);
    EXPECT_EQ(InputQueue.WriteIndex.load(), 1);  // no half written while the peer is behind
}

TEST_F(LinkedQueueTest, APreviousSlotWithOnlyThePeersHalfIsDropped) {
    Ticks(1);  // our half of slot 0
    {
        std::lock_guard<std::mutex> hold(InputLock);
        InputQueue.SlotState[0] = 2;  // as if only the peer's half had arrived
    }
    Ticks(TIMEOUT_TICKS);
    EXPECT_EQ(InputQueue.SlotState[0].load(), SLOT_FREE);
    EXPECT_EQ(LinkErrors.load(), 1u);
    EXPECT_TRUE(Printed("Queue has been Spannered on M0"));
    Ticks(1);  // the previous slot is free again: the next half goes out
    EXPECT_EQ(InputQueue.SlotState[1].load(), 1);
}

TEST_F(LinkedQueueTest, TheFrontEndTakesTheFirstSlotBothMachinesCompleted) {
    MachineNumber = 1;
    Ticks(1);  // our half of slot 0 is in machine 1's place
    EXPECT_EQ(InputQueue.SlotState[0].load(), 2);
    PeerSends(0, Pressed(PAD_FACE_UP));
    Ticks(1);
    PeerSends(1, Pressed(PAD_UP));
    WaitInputFrame(Logic);
    ASSERT_EQ(gSeen[0].size(), 1u);
    EXPECT_EQ(uint16_t{gSeen[0][0].Buttons}, static_cast<uint16_t>(~PAD_FACE_UP));
    EXPECT_EQ(uint16_t{gSeen[1][0].Buttons}, 0xFFFF);
    EXPECT_EQ(InputQueue.ReadIndex.load(), 0);
    EXPECT_EQ(InputQueue.SlotState[0].load(), SLOT_FREE);
    WaitInputFrame(Logic);
    EXPECT_EQ(uint16_t{gSeen[0][1].Buttons}, static_cast<uint16_t>(~PAD_UP));
}

TEST_F(LinkedQueueTest, TheFrontEndStepGivesUpWithIdlePacketsAndLeavesTheSlot) {
    struct Case {
        const char* name;
        uint32_t errors;
        int32_t quit;
        int32_t unfocused;
    };
    const Case cases[] = {
        {"dead link", LINK_DEAD_ERRORS, 0, 0},
        {"program ending", 0, 1, 0},
        {"window without focus", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        Ticks(1);  // our half only
        LinkErrors = c.errors;
        Quit = c.quit;
        VBLPaused = c.unfocused;
        CurrentPads[0] = Pressed(PAD_FACE_LEFT);
        WaitInputFrame(Logic);
        ASSERT_EQ(gSeen[0].size(), 1u) << c.name;
        EXPECT_EQ(uint16_t{gSeen[0][0].Buttons}, 0xFFFF) << c.name;
        EXPECT_EQ(uint16_t{gSeen[1][0].Buttons}, 0xFFFF) << c.name;
        EXPECT_EQ(InputQueue.SlotState[0].load(), 1) << c.name;
        EXPECT_EQ(InputQueue.ReadIndex.load(), INPUT_SLOTS - 1) << c.name;
        Quit = 0;
        VBLPaused = 0;
    }
}

TEST_F(LinkedQueueTest, AGivenUpLinkCarriesOnAsIfAlone) {
    LinkAborted = 1;
    Ticks(2);
    EXPECT_EQ(CompleteSlots(), 2);
}

TEST_F(InputQueueTest, WaitingForTheNextSlot) {
    Ticks(1);
    EXPECT_EQ(WaitNextInputSlot(), 1);
    RunInputFrames(Logic);
    struct Case {
        uint32_t errors;
        int32_t quit;
        int32_t unfocused;
    };
    const Case cases[] = {{LINK_DEAD_ERRORS, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        LinkErrors = c.errors;
        Quit = c.quit;
        VBLPaused = c.unfocused;
        // Each gives up at once, long before the time limit.
        const uint32_t start = host::TimeMs();
        EXPECT_EQ(WaitNextInputSlot(), 0);
        EXPECT_LT(host::TimeMs() - start, INPUT_WAIT_LIMIT_MS)
            << "errors " << c.errors << " quit " << c.quit << " unfocused " << c.unfocused;
    }
    Quit = 0;
    VBLPaused = 0;
}

TEST_F(InputQueueTest, WaitTicksMovesTheMarkOrGivesUp) {
    Ticks(5);
    TickMark = TickCount - 5;
    WaitTicks(3);
    EXPECT_EQ(TickMark, TickCount.load());

    // Quitting or losing the focus ends the wait at once, without the time-out's message.
    const uint32_t mark = TickMark;
    const uint32_t start = host::TimeMs();
    Quit = 1;
    WaitTicks(0);
    Quit = 0;
    VBLPaused = 1;
    WaitTicks(2);
    VBLPaused = 0;
    EXPECT_EQ(TickMark, mark);
    EXPECT_LT(host::TimeMs() - start, INPUT_WAIT_LIMIT_MS);
    EXPECT_FALSE(Printed("VSync timeout:"));
}

TEST_F(InputQueueTest, TheTickRunsOnAHostTimerFromTrapToStop) {
    host::SetTimerMode(host::TimerMode::Manual);
    TrapVBL();
    const uint32_t id = TickTimer;
    ASSERT_NE(id, 0u);
    EXPECT_EQ(host::TimerPeriodMs(id), 33u) << "thirty steps a second";
    ASSERT_TRUE(host::RunTimerOnce(id));
    ASSERT_TRUE(host::RunTimerOnce(id));
    EXPECT_EQ(CompleteSlots(), 2);

    // Started again while it runs: the same timer, an empty queue, the link's start words reset.
    LinkRunning = 1;
    StartDelay = 3;
    CompleteMask = 1;
    TrapVBL();
    EXPECT_EQ(TickTimer.load(), id);
    EXPECT_EQ(CompleteSlots(), 0);
    EXPECT_EQ(LinkRunning.load(), 0u);
    EXPECT_EQ(StartDelay.load(), 0);
    EXPECT_EQ(CompleteMask.load(), SLOT_COMPLETE);

    StopVBL();
    EXPECT_EQ(TickTimer.load(), 0u);
    EXPECT_FALSE(host::TimerRunning(id));
    StopVBL();
    host::SetTimerMode(host::TimerMode::Threaded);
}

TEST_F(InputQueueTest, ATimerThatCannotStartShowsTheErrorBox) {
    host::headless::ClearMessageBoxes();
    host::FailTimerStarts(true);
    TrapVBL();
    host::FailTimerStarts(false);
    EXPECT_EQ(TickTimer.load(), 0u);
    const auto boxes = host::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Timer setup error");
}

// Waits on the tick with the fast clock: no real time passes.
class FastClockQueueTest : public InputQueueTest {
protected:
    void SetUp() override {
        InputQueueTest::SetUp();
        host::SetFastClock(true);
    }
    void TearDown() override {
        StopVBL();
        host::SetTimerMode(host::TimerMode::Threaded);
        host::SetFastClock(false);
        InputQueueTest::TearDown();
    }
};

TEST_F(FastClockQueueTest, WaitsWithoutTicksGiveUpAfterTheirTimeLimit) {
    Link.link = 1;
    LinkRunning = 1;
    uint32_t start = host::TimeMs();
    WaitInputFrame(Logic);
    EXPECT_GE(host::TimeMs() - start, INPUT_WAIT_LIMIT_MS);
    EXPECT_EQ(uint16_t{gSeen[0].back().Buttons}, 0xFFFF);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Stalled."), 7);

    start = host::TimeMs();
    EXPECT_EQ(WaitNextInputSlot(), 0);
    EXPECT_GE(host::TimeMs() - start, INPUT_WAIT_LIMIT_MS);

    TickMark = TickCount;
    start = host::TimeMs();
    WaitTicks(1);
    EXPECT_TRUE(Printed("VSync timeout:"));
    EXPECT_GE(host::TimeMs() - start, INPUT_WAIT_LIMIT_MS);
    EXPECT_EQ(TickMark, TickCount.load());
}

TEST_F(FastClockQueueTest, AloneTheNextSlotComesWithinATick) {
    host::SetTimerMode(host::TimerMode::Clocked);
    TrapVBL();
    const uint32_t start = host::TimeMs();
    EXPECT_EQ(WaitNextInputSlot(), 1);
    EXPECT_LE(host::TimeMs() - start, TICK_PERIOD_MS);
    const uint32_t ticks = TickCount;
    WaitTicks(0);
    EXPECT_EQ(TickCount.load(), ticks + 1);
    WaitTicks(3);
    EXPECT_EQ(TickCount.load(), ticks + 5);
}

TEST_F(FastClockQueueTest, ALinkedFrontEndGivesUpWhenTheSilentPeerIsTakenForDead) {
    host::SetTimerMode(host::TimerMode::Clocked);
    TrapVBL();
    Link.link = 1;
    LinkRunning = 1;
    const uint32_t start = host::TimeMs();
    WaitInputFrame(Logic);
    EXPECT_EQ(LinkErrors.load(), LINK_DEAD_ERRORS);
    EXPECT_LT(host::TimeMs() - start, INPUT_WAIT_LIMIT_MS);
    EXPECT_EQ(InputQueue.SlotState[0].load(), 1);  // our half still waits for the peer's
}

// A linked race over a network on the fast clock: between its waits the clock stays fast (the
// steps come as fast as both machines fill their slots), yet a silent peer's time-out takes the
// real time it takes in a real-time game, however many ticks the fast clock runs meanwhile. The
// race's link wait keeps real time.
TEST_F(FastClockQueueTest, ALinkedRaceOverANetworkRunsFastWithRealTimeOuts) {
    host::UdpLinkOptions options;
    options.port = testing_support::FreeUdpPort();
    options.loopbackOnly = true;
    UseDPlayObject(host::CreateUdpLink(options));
    host::SetTimerMode(host::TimerMode::Clocked);
    TrapVBL();
    Link.link = 1;
    LinkRunning = 1;
    LinkPacedBySteps = 1;
    const uint64_t realStart = host::RealTimeMs();
    const uint32_t start = host::TimeMs();
    while (LinkErrors.load() == 0) {
        WaitTicks(0);
        ASSERT_TRUE(host::FastClock());
    }
    EXPECT_GE(host::RealTimeMs() - realStart, (TIMEOUT_TICKS - 1) * TICK_PERIOD_MS);
    EXPECT_GT(host::TimeMs() - start, 4 * TIMEOUT_TICKS * TICK_PERIOD_MS);

    LinkPacedBySteps = 0;
    WaitTicks(0);
    EXPECT_FALSE(host::FastClock());
    UseDPlayObject(nullptr);
}

// The same race when its frames are slow: each tick of the fast clock comes three tick periods
// of real time after the one before. The silent peer's time-out still takes the real time of
// eight tick periods, three slow ticks after the wait began, not eight slow ticks.
TEST_F(FastClockQueueTest, ALinkedRaceOverANetworkWithSlowFramesTimesOutInRealTime) {
    host::UdpLinkOptions options;
    options.port = testing_support::FreeUdpPort();
    options.loopbackOnly = true;
    UseDPlayObject(host::CreateUdpLink(options));
    host::SetTimerMode(host::TimerMode::Clocked);
    TrapVBL();
    Link.link = 1;
    LinkRunning = 1;
    LinkPacedBySteps = 1;
    const uint64_t realStart = host::RealTimeMs();
    uint32_t ticks = 0;
    while (LinkErrors.load() == 0 && ticks < 2 * TIMEOUT_TICKS) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * TICK_PERIOD_MS));
        WaitTicks(0);
        ++ticks;
    }
    EXPECT_GT(LinkErrors.load(), 0u);
    // The first tick sends this machine's half; three more, of three periods each, wait.
    EXPECT_LE(ticks, 4u);
    EXPECT_GE(host::RealTimeMs() - realStart, (TIMEOUT_TICKS - 1) * TICK_PERIOD_MS);
    LinkPacedBySteps = 0;
    UseDPlayObject(nullptr);
}

TEST_F(InputQueueTest, QueueStatesMarkTheWriteAndReadSlots) {
    Ticks(2);
    EXPECT_EQ(PreviousSlotSettled(), 1);
    DumpQueueStates();
    ASSERT_EQ(messages.size(), 16u);
    EXPECT_EQ(messages[0], " 0: 3");
    EXPECT_EQ(messages[2], " 2: 0 > ");
    EXPECT_EQ(messages[15], "15: 0 <");
}

// The tick prints the queue's states when the link or this machine's half has changed since its
// last run, once for each change.
TEST_F(InputQueueTest, TheTickDumpsTheQueueWhenTheLinkOrTheMachineChanges) {
    Ticks(2);
    EXPECT_TRUE(messages.empty()) << "alone, as the tick last saw it";
    const struct {
        int32_t link;
        uint16_t machine;
        const char* heading;
    } cases[] = {
        {1, 0, "Link 1, machine 0: queue states"},
        {1, 1, "Link 1, machine 1: queue states"},
        {0, 0, "Link 0, machine 0: queue states"},
    };
    for (const auto& c : cases) {
        messages.clear();
        Link.link = c.link;
        MachineNumber = c.machine;
        Ticks(3);
        const auto at = std::find(messages.begin(), messages.end(), c.heading);
        ASSERT_NE(at, messages.end()) << c.heading;
        EXPECT_EQ(std::count(messages.begin(), messages.end(), c.heading), 1) << c.heading;
        ASSERT_GE(messages.end() - at, 17) << c.heading;
        EXPECT_EQ(at[1].substr(0, 4), " 0: ") << c.heading;
        EXPECT_EQ(at[16].substr(0, 4), "15: ") << c.heading;
    }
}

}  // namespace
