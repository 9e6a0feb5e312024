// Periodic timers: a thread each on a steady period, or run by hand or by the fast clock.
#include "host/timer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/headless/timer_controls.h"
#include "host/host_internal.h"
#include "host/timer_clock.h"

namespace host {
namespace {

using Steady = std::chrono::steady_clock;

class SteadyTimerClock : public TimerClock {
public:
    TimePoint Now() override { return Steady::now(); }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                   TimePoint deadline, const std::function<bool()>& stop) override {
        return changed.wait_until(lock, deadline, stop);
    }
};
SteadyTimerClock gSteadyClock;
std::atomic<TimerClock*> gClock{&gSteadyClock};

struct Timer {
    TimerId id = 0;
    uint32_t periodMs = 0;
    TimerCallback callback = nullptr;
    void* user = nullptr;
    TimerMode mode = TimerMode::Threaded;

    std::mutex lock;
    std::condition_variable changed;
    bool stopped = false;
    int running = 0;  // callbacks under way
    std::thread::id runner;
    uint64_t deadlineMs = 0;      // clocked timers: the next clock time it runs at
    TimerClock* clock = nullptr;  // threaded timers: their clock, and when they were started on it
    TimerClock::TimePoint started;
    std::thread thread;
    std::atomic<bool> ended{false};  // threaded timers: the thread is past its last use of them
};

std::mutex gRegistryLock;
std::map<TimerId, std::shared_ptr<Timer>> gTimers;
// The threads of timers stopped from their own callbacks: each ends by itself once its callback
// returns, and is joined by the next StartTimer after that or the next StopAllTimers (under
// gRegistryLock).
struct Ending {
    std::thread thread;
    std::shared_ptr<Timer> timer;
};
std::vector<Ending> gEnding;
TimerId gLastId = 0;
// Timer threads started and not yet ended. While there are any, the program's exit stops them
// first: a thread still waiting for its next period while the program's objects are destroyed
// would wake on a clock, and call a callback, that are gone.
std::atomic<int> gLiveThreads{0};
std::atomic<TimerMode> gMode{TimerMode::Threaded};
std::atomic<bool> gFailStarts{false};

std::shared_ptr<Timer> Find(TimerId id) {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    auto it = gTimers.find(id);
    return it == gTimers.end() ? nullptr : it->second;
}

// Runs the callback once on this thread unless the timer was stopped meanwhile.
bool RunOnce(Timer& timer) {
    {
        std::lock_guard<std::mutex> lock(timer.lock);
        if (timer.stopped) return false;
        ++timer.running;
        timer.runner = std::this_thread::get_id();
    }
    timer.callback(timer.user);
    {
        std::lock_guard<std::mutex> lock(timer.lock);
        --timer.running;
        timer.runner = std::thread::id();
    }
    timer.changed.notify_all();
    return true;
}

// A threaded timer's thread: deadlines on a steady grid from the start (deadline += period), so
// no period is lost to the callback's own time; grid points that passed while the callback ran,
// or while the thread woke late, are dropped, so a slow callback or a late tick never gets a
// burst of calls making up for them. A deadline the callback ended on exactly is still due.
void RunPeriods(const std::shared_ptr<Timer>& timer) {
    TimerClock& clock = *timer->clock;
    const Steady::duration period = std::chrono::milliseconds(timer->periodMs);
    auto deadline = timer->started + period;
    const std::function<bool()> stopped = [&] { return timer->stopped; };
    std::unique_lock<std::mutex> lock(timer->lock);
    for (;;) {
        if (clock.WaitUntil(lock, timer->changed, deadline, stopped)) break;
        ++timer->running;
        lock.unlock();
        timer->callback(timer->user);
        lock.lock();
        --timer->running;
        timer->changed.notify_all();
        if (timer->stopped) break;
        deadline += period;
        const auto now = clock.Now();
        // Late: the first grid point not before now.
        if (deadline < now) {
            deadline += ((now - deadline + period - Steady::duration(1)) / period) * period;
        }
    }
}

// The thread lets go of its timer before it counts itself ended.
void ThreadLoop(std::shared_ptr<Timer> timer) {
    RunPeriods(timer);
    timer->ended.store(true);
    timer.reset();
    gLiveThreads.fetch_sub(1);
}

void StopTimersAtExit() {
    StopAllTimers();
}

}  // namespace

void SetTimerMode(TimerMode mode) {
    gMode.store(mode);
}

TimerMode GetTimerMode() {
    return gMode.load();
}

TimerId StartTimer(uint32_t periodMs, TimerCallback callback, void* user) {
    if (gFailStarts.load() || periodMs == 0 || callback == nullptr) return 0;
    auto timer = std::make_shared<Timer>();
    timer->periodMs = periodMs;
    timer->callback = callback;
    timer->user = user;
    timer->mode = gMode.load();
    timer->deadlineMs = TimeMs64() + periodMs;
    timer->clock = gClock.load();
    timer->started = timer->clock->Now();
    {
        std::lock_guard<std::mutex> lock(gRegistryLock);
        // The threads of self-stopped timers that have ended are joined at once.
        std::erase_if(gEnding, [](Ending& e) {
            if (!e.timer->ended.load()) return false;
            e.thread.join();
            return true;
        });
        do {
            ++gLastId;
        } while (gLastId == 0 || gTimers.count(gLastId));
        timer->id = gLastId;
        if (timer->mode == TimerMode::Threaded) {
            // The first thread since none ran: the exit stops the timers before it destroys
            // anything built up to now (the program's objects, a test's own).
            if (gLiveThreads.fetch_add(1) == 0) std::atexit(StopTimersAtExit);
            try {
                timer->thread = std::thread(ThreadLoop, timer);
            } catch (const std::system_error&) {
                gLiveThreads.fetch_sub(1);
                return 0;
            }
        }
        gTimers[timer->id] = timer;
    }
    return timer->id;
}

void StopTimer(TimerId id) {
    const auto self = std::this_thread::get_id();
    std::shared_ptr<Timer> timer;
    bool ownThread = false;
    {
        std::lock_guard<std::mutex> lock(gRegistryLock);
        auto it = gTimers.find(id);
        if (it == gTimers.end()) return;
        timer = it->second;
        gTimers.erase(it);
        // Stopped from its own callback: the thread ends by itself after the callback returns,
        // and is joined later. It goes on the list in the same step as it leaves the table, so
        // a StopAllTimers (the program's exit) on another thread always finds it in one of them.
        if (timer->thread.joinable() && timer->thread.get_id() == self) {
            gEnding.push_back({std::move(timer->thread), timer});
            ownThread = true;
        }
    }
    std::unique_lock<std::mutex> lock(timer->lock);
    timer->stopped = true;
    timer->changed.notify_all();
    if (ownThread) return;
    if (timer->thread.joinable()) {
        lock.unlock();
        timer->thread.join();
        return;
    }
    // No thread: wait for a callback running on another thread (never for our own).
    timer->changed.wait(lock, [&] { return timer->running == 0 || timer->runner == self; });
}

bool RunTimerOnce(TimerId id) {
    std::shared_ptr<Timer> timer = Find(id);
    if (!timer || timer->mode == TimerMode::Threaded) return false;
    return RunOnce(*timer);
}

bool TimerRunning(TimerId id) {
    return Find(id) != nullptr;
}

uint32_t TimerPeriodMs(TimerId id) {
    const std::shared_ptr<Timer> timer = Find(id);
    return timer ? timer->periodMs : 0;
}

void FailTimerStarts(bool fail) {
    gFailStarts.store(fail);
}

void SetTimerClock(TimerClock* clock) {
    gClock.store(clock != nullptr ? clock : &gSteadyClock);
}

void StopAllTimers() {
    std::vector<TimerId> ids;
    {
        std::lock_guard<std::mutex> lock(gRegistryLock);
        for (const auto& entry : gTimers) ids.push_back(entry.first);
    }
    for (TimerId id : ids) StopTimer(id);
    // The threads of timers that stopped themselves, but this one's own.
    std::vector<Ending> ending;
    {
        std::lock_guard<std::mutex> lock(gRegistryLock);
        ending.swap(gEnding);
        const auto own = std::find_if(ending.begin(), ending.end(), [](const Ending& e) {
            return e.thread.get_id() == std::this_thread::get_id();
        });
        if (own != ending.end()) {
            gEnding.push_back(std::move(*own));
            ending.erase(own);
        }
    }
    for (Ending& e : ending) e.thread.join();
}

int LiveTimerThreads() {
    return gLiveThreads.load();
}

namespace detail {

uint64_t ClockedTimersNext() {
    std::lock_guard<std::mutex> lock(gRegistryLock);
    uint64_t best = UINT64_MAX;
    for (const auto& entry : gTimers) {
        Timer& timer = *entry.second;
        if (timer.mode != TimerMode::Clocked) continue;
        std::lock_guard<std::mutex> timerLock(timer.lock);
        best = std::min(best, timer.deadlineMs);
    }
    return best;
}

void RunClockedTimers(uint64_t nowMs) {
    std::vector<std::shared_ptr<Timer>> due;
    {
        std::lock_guard<std::mutex> lock(gRegistryLock);
        for (const auto& entry : gTimers) {
            Timer& timer = *entry.second;
            if (timer.mode != TimerMode::Clocked) continue;
            std::lock_guard<std::mutex> timerLock(timer.lock);
            if (timer.deadlineMs > nowMs) continue;
            // Deadlines the clock jumped past are dropped like a threaded timer's late periods.
            const uint64_t late = (nowMs - timer.deadlineMs) / timer.periodMs;
            timer.deadlineMs += (late + 1) * timer.periodMs;
            due.push_back(entry.second);
        }
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    for (const auto& timer : due) RunOnce(*timer);
}

}  // namespace detail
}  // namespace host
