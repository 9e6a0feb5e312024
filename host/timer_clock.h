// The clock the threaded timers keep their periods on, and a test's way of giving them its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace host {

// The clock a threaded timer keeps its periods on: the steady clock, or a test's own that moves
// only when the test moves it, so the timer's rules can be checked however busy the machine is.
class TimerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~TimerClock() = default;
    virtual TimePoint Now() = 0;
    // Called by the timer's thread with `lock` held: waits on `changed` until the clock reaches
    // `deadline` or `stop` holds, and returns stop().
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                           TimePoint deadline, const std::function<bool()>& stop) = 0;
};
// Tests: threaded timers started from now on keep time on this clock (nullptr: the steady one).
void SetTimerClock(TimerClock* clock);

}  // namespace host
