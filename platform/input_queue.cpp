// The input queue: reset, the fixed-step frames of the race and the sequences, the front end's
// once-per-frame step, the START pause and the waits on the tick.
#include "platform/input_queue.h"

#include "host/clock.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/replay.h"

InputQueueState InputQueue{};
std::mutex InputLock;

PadPacket CurrentPads[2] = {};
uint16_t PauseState = 0;
uint16_t PauseButtons[2] = {0xFFFF, 0xFFFF};
uint16_t PausePrevButtons[2] = {0xFFFF, 0xFFFF};
uint16_t PauseDisabled = 0;
uint16_t PitMenuShown = 0;
uint16_t (*PauseLocks)() = nullptr;
uint32_t StepCount = 0;
uint32_t LinkedFrameSlots = 0;
bool InputFrameTaken = true;
void (*AbortHook)() = nullptr;
uint32_t TickMark = 0;
uint16_t MenuPads[2] = {};

namespace {

constexpr uint32_t STALL_REPORT_CHECKS = 400;
constexpr uint16_t NO_BUTTONS = 0xFFFF;

// Set by a reset made under the lock; the consumer clears its own state when it sees it.
enum ConsumerReset : int { NO_CONSUMER_RESET, KEEP_PAUSE, FULL_CONSUMER_RESET };
std::atomic<int> gConsumerResetPending{NO_CONSUMER_RESET};
bool gFirstReset = true;

uint16_t Next(uint16_t index) {
    return static_cast<uint16_t>((index + 1) % INPUT_SLOTS);
}

void ResetConsumerState(bool keepPause) {
    StepCount = 0;
    LinkedFrameSlots = 0;
    if (!keepPause) PauseState = 0;
    CurrentPads[0].Buttons = NO_BUTTONS;
    CurrentPads[1].Buttons = NO_BUTTONS;
}

// The consumer's part of a reset made since its last look (main thread).
void TakeConsumerReset() {
    const int pending = gConsumerResetPending.exchange(NO_CONSUMER_RESET);
    if (pending != NO_CONSUMER_RESET) ResetConsumerState(pending == KEEP_PAUSE);
}

// Empties the queue; the consumer's part waits for its next look (InputLock held).
void ResetQueueLocked(ConsumerReset consumer) {
    if (gFirstReset) {
        ReplaySpeed = 1;
        gFirstReset = false;
    }
    const uint16_t kept = Suspend.exchange(1);
    for (auto& state : InputQueue.SlotState) state.store(SLOT_FREE, std::memory_order_release);
    InputQueue.ReadIndex = INPUT_SLOTS - 1;
    InputQueue.WriteIndex = 0;
    for (auto& pad : LocalPads) pad.Update([](PadPacket& p) { p.Buttons = NO_BUTTONS; });
    ClearReplayPads();
    ResetLinkQueue();
    LinkErrors = 0;
    TimeoutCount = TIMEOUT_TICKS;
    // A full reset pending is not weakened by a later one that keeps the pause.
    int pending = gConsumerResetPending.load();
    while (pending < consumer && !gConsumerResetPending.compare_exchange_weak(pending, consumer)) {
    }
    Suspend = kept;
}

bool PlayingBack() {
    return ReplayMode.load() == REPLAY_PLAYBACK;
}

// A START press: pressed (0) in the newer word, released (1) in the older.
bool StartPressed(uint16_t newer, uint16_t older) {
    return (newer & PAD_START) == 0 && (older & PAD_START) != 0;
}

void UpdatePause() {
    const bool twoPlayers = InputPlayers.load() == 2;
    if (!PlayingBack()) {
        const bool press0 = StartPressed(PauseButtons[0], PausePrevButtons[0]);
        const bool press1 = StartPressed(PauseButtons[1], PausePrevButtons[1]);
        if (PauseState == 0) {
            const uint16_t locks = PauseLocks != nullptr ? PauseLocks() : PitMenuShown != 0 ? 3 : 0;
            if (press0 && (locks & 1) == 0) {
                PauseState = 1;
            } else if (press1 && twoPlayers && (locks & 2) == 0) {
                PauseState = 2;
            }
        } else {
            if (press0 && PauseState == 1) {
                PauseState = 0;
            } else if (press1 && PauseState == 2 && twoPlayers) {
                PauseState = 0;
            }
        }
        PausePrevButtons[0] = PauseButtons[0];
        PausePrevButtons[1] = PauseButtons[1];
        return;
    }
    // Playing back: the live controls pause and resume the replay; the tick stops feeding it.
    const uint16_t newer[2] = {LocalPads[0].Load().Buttons, LocalPads[1].Load().Buttons};
    const bool press0 = StartPressed(newer[0], PausePrevButtons[0]);
    const bool press1 = StartPressed(newer[1], PausePrevButtons[1]);
    if (PauseState == 0 && PitMenuShown == 0) {
        if (press0) {
            PauseState = 1;
            Suspend = 1;
        } else if (press1 && twoPlayers) {
            PauseState = 2;
            Suspend = 1;
        }
    } else if (PauseState != 0) {
        if ((press0 && PauseState == 1) || (press1 && PauseState == 2)) {
            PauseState = 0;
            Suspend = 0;
        }
    }
    PausePrevButtons[0] = newer[0];
    PausePrevButtons[1] = newer[1];
}

// Takes player i's packet of the slot into CurrentPads and the pause words.
void TakePacket(int i, const PadPacket& packet) {
    CurrentPads[i] = packet;
    if (PadType(packet) != PAD_TYPE_NONE) {
        PauseButtons[i] = packet.Buttons;
    } else if (PauseState == 0 && !PlayingBack() && (i == 0 || LinkExchangeRunning())) {
        // A controller that went away pauses the game for its player on the next step.
        PauseButtons[i] = static_cast<uint16_t>(PauseButtons[i] ^ PAD_START);
        PausePrevButtons[i] = static_cast<uint16_t>(PausePrevButtons[i] | PAD_START);
    }
    CurrentPads[i].Buttons = static_cast<uint16_t>(CurrentPads[i].Buttons | PAD_START);
}

// True when a wait on the tick should stop: the window lost the focus (no ticks come), the
// program is ending, or the wait has lasted too long.
bool WaitOver(uint32_t startMs) {
    return Quit.load() == 1 || VBLPaused.load() == 1 ||
           host::TimeMs() - startMs >= INPUT_WAIT_LIMIT_MS;
}

}  // namespace

void ResetInputQueueLocked() {
    ResetQueueLocked(FULL_CONSUMER_RESET);
}

void RestartInputQueueAloneLocked() {
    ResetQueueLocked(KEEP_PAUSE);
}

void TakeQueueReset() {
    TakeConsumerReset();
}

void ResetInputQueue() {
    {
        std::lock_guard<std::mutex> hold(InputLock);
        ResetInputQueueLocked();
    }
    TakeConsumerReset();
}

int32_t RunInputFrames(void (*logic)(), bool (*over)()) {
    int32_t steps = 0;
    if (LinkErrors.load() >= LINK_DEAD_ERRORS && AbortHook != nullptr) {
        DebugPrint("Frameout .");
        AbortHook();
    } else {
        while (steps < MAX_LOGIC_FRAMES) {
            if (over != nullptr && over()) break;
            bool kept = false;
            {
                std::lock_guard<std::mutex> hold(InputLock);
                TakeConsumerReset();
                const uint16_t next = Next(InputQueue.ReadIndex);
                if (InputQueue.SlotState[next].load(std::memory_order_acquire) != SLOT_COMPLETE)
                    break;
                if (PauseDisabled != 1) UpdatePause();
                kept = PlayingBack() && PauseState != 0;
                if (kept) {
                    DebugPrint("Broken..");
                } else {
                    InputQueue.ReadIndex = next;
                }
                const uint16_t slot = InputQueue.ReadIndex;
                TakePacket(0, InputQueue.Slots[slot][0]);
                TakePacket(1, InputQueue.Slots[slot][1]);
                // The packets are copied: the tick may fill the slot again while the logic runs.
                if (!kept) InputQueue.SlotState[slot].store(SLOT_FREE, std::memory_order_release);
            }
            if (PauseState == 0 && ReplayMode.load() == REPLAY_RECORD) {
                RecordReplayPad(&CurrentPads[0], 0);
                if (InputPlayers.load() == 2) RecordReplayPad(&CurrentPads[1], 1);
            }
            ++StepCount;
            if (logic != nullptr) logic();
            if (LinkExchangeRunning()) ReceiveCarStates();
            ++steps;
            if (kept) break;
        }
    }
    if (LinkExchangeRunning()) SendCarStates();
    return steps;
}

void WaitInputFrame(void (*callback)()) {
    KeepLinkTime();
    InputFrameTaken = true;
    if (Link.link.load() == 1) {
        const uint32_t start = host::TimeMs();
        uint32_t checks = 0;
        bool taken = false;
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(InputLock);
                TakeConsumerReset();
                const uint16_t next = Next(InputQueue.ReadIndex);
                if (InputQueue.SlotState[next].load(std::memory_order_acquire) == SLOT_COMPLETE) {
                    InputQueue.ReadIndex = next;
                    CurrentPads[0] = InputQueue.Slots[next][0];
                    CurrentPads[1] = InputQueue.Slots[next][1];
                    InputQueue.SlotState[next].store(SLOT_FREE, std::memory_order_release);
                    ++LinkedFrameSlots;
                    taken = true;
                }
            }
            if (taken || LinkErrors.load() >= LINK_DEAD_ERRORS || WaitOver(start)) break;
            host::SleepMs(1);
            if (++checks % STALL_REPORT_CHECKS == 0) DebugPrint("Stalled.");
        }
        // Giving up leaves the incomplete slot where it is; the frame sees no buttons.
        if (!taken) CurrentPads[0] = CurrentPads[1] = IdlePadPacket();
        InputFrameTaken = taken;
    } else {
        TakeConsumerReset();
        const PadPacket local = LocalPads[0].Load();
        CurrentPads[0] = local;
        CurrentPads[1] = local;
    }
    if (callback != nullptr) callback();
}

void WaitUntilTheOtherHasTheLastSlot() {
    KeepLinkTime();
    const uint32_t start = host::TimeMs();
    while (LinkExchangeRunning()) {
        const uint16_t other = static_cast<uint16_t>(1u << (1 - (MachineNumber.load() & 1)));
        const uint16_t next = Next(InputQueue.ReadIndex);
        if ((InputQueue.SlotState[next].load(std::memory_order_acquire) & other) != 0) return;
        if (LinkErrors.load() >= LINK_DEAD_ERRORS || WaitOver(start)) return;
        host::SleepMs(1);
    }
}

bool NextSlotComplete() {
    const uint16_t next = Next(InputQueue.ReadIndex);
    return InputQueue.SlotState[next].load(std::memory_order_acquire) == SLOT_COMPLETE;
}

int32_t WaitNextInputSlot() {
    KeepLinkTime();
    const uint32_t start = host::TimeMs();
    for (;;) {
        if (NextSlotComplete()) return 1;
        if (LinkErrors.load() >= LINK_DEAD_ERRORS || WaitOver(start)) return 0;
        host::SleepMs(1);
    }
}

void WaitTicks(uint32_t n) {
    KeepLinkTime();
    if (n == 0) TickMark = TickCount.load();
    const uint32_t start = host::TimeMs();
    while (TickCount.load() - TickMark <= n) {
        if (Quit.load() == 1 || VBLPaused.load() == 1) return;
        if (host::TimeMs() - start >= INPUT_WAIT_LIMIT_MS) {
            DebugPrint("VSync timeout:");
            return;
        }
        host::SleepMs(1);
    }
    TickMark = TickCount.load();
}

void DumpQueueStates() {
    const uint16_t write = InputQueue.WriteIndex;
    const uint16_t read = InputQueue.ReadIndex;
    for (int i = 0; i < INPUT_SLOTS; ++i)
        DebugPrint("%2d: %u%s%s", i, unsigned{InputQueue.SlotState[i].load()},
                   i == write ? " > " : "", i == read ? " <" : "");
}

int32_t PreviousSlotSettled() {
    const uint16_t previous =
        static_cast<uint16_t>((InputQueue.WriteIndex + INPUT_SLOTS - 1) % INPUT_SLOTS);
    const uint16_t state = InputQueue.SlotState[previous].load(std::memory_order_acquire);
    return state == SLOT_FREE || state == CompleteMask.load() ? 1 : 0;
}
