// The host clock: milliseconds since start, real time or a fast clock advanced by the game's waits.
#pragma once

#include <cstdint>

namespace host {

// Milliseconds since the host started (wraps after 49 days, like any 32-bit millisecond clock).
uint32_t TimeMs();

// Waits ms milliseconds. On the fast clock the wait costs no real time: the clock jumps forward,
// running every clocked timer and scripted event that falls due on the way. On the real clock the
// main thread still runs the scripted events that fall inside the wait.
void SleepMs(uint32_t ms);

// Fast clock on or off (headless only). Off is real time. The time runs on from where it stood.
// The fast clock only moves when somebody waits: a loop that never sleeps nor waits for a
// message must move it itself (the headless present does, one frame at a time).
void SetFastClock(bool fast);
bool FastClock();

// A fast-clock run linked to another machine over a network: while held, the clock keeps real
// time (the other machine's messages come in real time, and the link counts its waits in ticks);
// let go, it runs fast again from where it stood. Nothing changes on a real-clock run, and
// SetFastClock ends a hold.
void HoldRealTime(bool hold);

// Real milliseconds from a fixed point, whichever clock runs: for what must count real time
// while the clock runs fast.
uint64_t RealTimeMs();

// Fast clock: moves the clock forward by ms, running what falls due. Real clock: same as SleepMs.
void AdvanceClock(uint32_t ms);

// Something that happens at a clock time (scripted input). The clock calls `due` with the current
// time when it reaches `next`, the listener's next time of interest (UINT64_MAX: none). Events
// run in time order; at equal times listeners run in the order they were added, then the clocked
// timers. Registered listeners live until the host stops.
struct ClockListener {
    void (*due)(uint64_t nowMs, void* user);
    uint64_t (*next)(void* user);
    void* user;
};
void AddClockListener(const ClockListener& listener);
void ClearClockListeners();

// The next time any listener is waiting for, or UINT64_MAX.
uint64_t NextClockEvent();

// Full 64-bit time, for the host's own bookkeeping.
uint64_t TimeMs64();

// Resets the clock to 0 (host start, tests).
void ResetClock();

}  // namespace host
