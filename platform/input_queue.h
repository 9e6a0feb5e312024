// The input queue between the tick and the game, the fixed-step frames that consume it, and the
// pause the START buttons toggle.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/pad_packet.h"

constexpr int INPUT_SLOTS = 16;
constexpr uint16_t SLOT_FREE = 0;
constexpr uint16_t SLOT_COMPLETE = 3;
constexpr int MAX_LOGIC_FRAMES = 5;
constexpr uint16_t LINK_DEAD_ERRORS = 10;
// How long a wait on the tick lasts at most.
constexpr uint32_t INPUT_WAIT_LIMIT_MS = 3000;

// Sixteen slots of one packet per machine. The tick fills the slot at WriteIndex and publishes
// its state after its packets; the game consumes the slot after ReadIndex once it is complete.
struct InputQueueState {
    PadPacket Slots[INPUT_SLOTS][2];
    std::atomic<uint16_t> SlotState[INPUT_SLOTS];  // bit 0 machine 0's packet, bit 1 machine 1's
    std::atomic<uint16_t> ReadIndex;               // the slot consumed last
    std::atomic<uint16_t> WriteIndex;              // full when it equals ReadIndex
};
extern InputQueueState InputQueue;

// Resetting the queue, changing the replay mode, the tick's slot-producing steps and taking a
// slot exclude each other with this lock. Whatever fills a slot's half holds it.
extern std::mutex InputLock;

// Consumer state (main thread).
extern PadPacket CurrentPads[2];  // the step's packets, START always released
extern uint16_t PauseState;       // 0 running, 1 paused by player 1, 2 by player 2
extern uint16_t PauseButtons[2];
extern uint16_t PausePrevButtons[2];
extern uint16_t PauseDisabled;     // 1 in demo races: no pausing
extern uint16_t PitMenuShown;      // 1 while a pit-stop menu is on screen: no pausing
extern uint32_t StepCount;         // logic steps since the last queue reset
extern uint32_t LinkedFrameSlots;  // slots the front end's linked steps took since then
extern void (*AbortHook)();        // run instead of the logic while the link is dead
extern uint32_t TickMark;
// Two linked machines share one pause, so its lock must be the same on both: the race installs
// this there, and each step that takes a START press asks it which players may not start a pause
// (bit 0 player 1, bit 1 player 2), instead of this machine's PitMenuShown. Null: PitMenuShown
// locks the pause for both players.
extern uint16_t (*PauseLocks)();
// The menus' pad words: bit n set while button n is pressed.
extern uint16_t MenuPads[2];

// Empties the queue and the consumer state. The tick, when it resets the queue itself, leaves the
// consumer's part to the consumer's next look at the queue.
void ResetInputQueue();

// The same with InputLock already held (the tick, the replay).
void ResetInputQueueLocked();

// The tick's restart of the queue once a linked exchange has ended (this machine goes on alone):
// the same, except that the consumer keeps its pause, so that a race paused before the other
// machine went stays paused. InputLock held.
void RestartInputQueueAloneLocked();

// Main thread: the consumer's part of a queue reset made under the lock, at once.
void TakeQueueReset();

// Runs the logic once per complete slot, at most five per call; returns the steps run. The race
// and the sequence screens call it once per displayed frame. A loop that ends at a step passes
// its end as `over`: once it holds, the call takes no further slot, so that the next loop starts
// at the slot after that step however the slots fell into frames (on linked machines both then
// go on from the same slot).
int32_t RunInputFrames(void (*logic)(), bool (*over)() = nullptr);

// The front end's step, once per frame: linked, takes the next complete slot into CurrentPads
// (idle packets when the wait gives up); alone, both CurrentPads are this machine's packet. Then
// runs the callback.
void WaitInputFrame(void (*callback)());

// False from a linked WaitInputFrame whose wait gave up, for its callback and until the next
// call: the step's packets are idle ones, not a slot the other machine shares. True otherwise.
extern bool InputFrameTaken;

// Linked, once the front end has taken its last slot: waits until the other machine's half of
// the slot after it is in. The other machine sends that half only once it holds the last slot
// whole, so this machine's tick, which would answer its requests to send again, is not stopped
// while it still waits for this machine's half. Also ends when the exchange is over, the link is
// dead or the wait's limit passes.
void WaitUntilTheOtherHasTheLastSlot();

// Waits for the slot after ReadIndex to be complete; 0 when the link is dead, the time limit
// passed, the window lost the focus or the program is ending. The front end waits so before
// each frame.
int32_t WaitNextInputSlot();

// Waits until more than n ticks have passed since TickMark (n 0: the next tick), then moves
// TickMark on. Gives up after about three seconds without ticks, or at once when the window lost
// the focus or the program is ending.
void WaitTicks(uint32_t n);

// The sixteen slot states, through DebugPrint.
void DumpQueueStates();

// 1 when the slot before WriteIndex is free or complete.
int32_t PreviousSlotSettled();

// True when the slot after ReadIndex is complete.
bool NextSlotComplete();
