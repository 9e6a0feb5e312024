// Periodic timers: a thread each with a steady period, or stepped by hand in tests.
#pragma once

#include <cstdint>

namespace host {

using TimerCallback = void (*)(void* user);
using TimerId = uint32_t;  // 0: no timer

enum class TimerMode {
    Threaded,  // a thread per timer, real time; a period that passes during the callback is skipped
    Manual,    // no thread: a test runs it (RunTimerOnce, host/headless/timer_controls.h)
    Clocked,   // no thread: the fast clock runs callbacks as it moves past their deadlines
};

// Mode for timers started from now on. The host picks Threaded, or Clocked on the fast clock.
void SetTimerMode(TimerMode mode);
TimerMode GetTimerMode();

// Starts a periodic timer; returns 0 when it cannot be started (or when a test made it fail).
TimerId StartTimer(uint32_t periodMs, TimerCallback callback, void* user);

// Stops a timer; waits for a callback that is running on the timer's thread. Unknown ids are
// ignored. Must not be called from the timer's own callback.
void StopTimer(TimerId id);

// True while the timer exists.
bool TimerRunning(TimerId id);

// Stops every timer and waits for every timer thread to end, those of timers stopped from their
// own callbacks too (host shut-down). The program's exit does the same while threads run.
void StopAllTimers();

}  // namespace host
