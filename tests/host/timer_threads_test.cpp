// Threaded timers (their grid on a stepped clock and on the real one, skipped periods, stopping)
// and the host's other shared state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/headless/timer_controls.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/timer.h"
#include "host/timer_clock.h"
#include "host/window.h"
#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

host::Settings RealTimeSettings() {
    host::Settings settings = testing_support::HeadlessSettings();
    settings.fastClock = false;
    return settings;
}

// Call starts and ends, as the callback saw them.
struct Log {
    std::mutex lock;
    std::vector<Clock::time_point> starts, ends;
    milliseconds work{0};       // each call's length
    milliseconds firstWork{0};  // the first call's length, when longer
    std::atomic<int> calls{0};
};

void Record(void* user) {
    auto* log = static_cast<Log*>(user);
    const auto start = Clock::now();
    const int n = log->calls.fetch_add(1);
    const milliseconds work = (n == 0 && log->firstWork.count()) ? log->firstWork : log->work;
    if (work.count()) std::this_thread::sleep_for(work);
    std::lock_guard<std::mutex> lock(log->lock);
    log->starts.push_back(start);
    log->ends.push_back(Clock::now());
}

// A clock for the timers that moves only when it is moved: by the test between calls, or by a
// callback to stand for the time it takes. The timer's thread still waits on its own condition,
// looking at this clock every millisecond of real time, so a stop reaches it as it would.
class SteppedClock : public host::TimerClock {
public:
    TimePoint Now() override { return TimePoint(std::chrono::nanoseconds(now_.load())); }
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                   TimePoint deadline, const std::function<bool()>& stop) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            waiting_.push_back(deadline);
        }
        bool stopped = false;
        while (!(stopped = stop()) && Now() < deadline) changed.wait_for(lock, milliseconds(1));
        std::lock_guard<std::mutex> guard(lock_);
        waiting_.erase(std::find(waiting_.begin(), waiting_.end(), deadline));
        return stopped;
    }
    // Moves the clock on to `ms` after its start (never back).
    void AdvanceTo(uint32_t ms) {
        const int64_t to = std::chrono::nanoseconds(milliseconds(ms)).count();
        int64_t now = now_.load();
        while (now < to && !now_.compare_exchange_weak(now, to)) {
        }
    }
    void Advance(uint32_t ms) {
        now_.fetch_add(std::chrono::nanoseconds(milliseconds(ms)).count());
    }
    uint32_t NowMs() {
        return static_cast<uint32_t>(std::chrono::nanoseconds(now_.load()) / milliseconds(1));
    }
    // Waits (up to a minute of real time) until every one of `timers` threads waits for a
    // deadline still to come: whatever the last move made due has run.
    bool Settle(size_t timers) {
        const auto limit = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < limit) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                const TimePoint now = Now();
                if (waiting_.size() == timers && std::all_of(waiting_.begin(), waiting_.end(),
                                                             [&](TimePoint d) { return d > now; }))
                    return true;
            }
            std::this_thread::sleep_for(milliseconds(1));
        }
        return false;
    }

private:
    std::atomic<int64_t> now_{0};
    std::mutex lock_;
    std::vector<TimePoint> waiting_;
};

// A callback that notes the stepped clock's time at each call and takes the time its script
// gives that call (moving the clock on by it).
struct Script {
    SteppedClock* clock = nullptr;
    std::vector<uint32_t> workMs;  // by call, 0 beyond
    std::mutex lock;
    std::vector<uint32_t> startsMs;
};

void Scripted(void* user) {
    auto* script = static_cast<Script*>(user);
    size_t call = 0;
    {
        std::lock_guard<std::mutex> lock(script->lock);
        call = script->startsMs.size();
        script->startsMs.push_back(script->clock->NowMs());
    }
    if (call < script->workMs.size()) script->clock->Advance(script->workMs[call]);
}

// A 10 ms timer on a clock moved in steps: which clock times its calls start at.
TEST(TimerThreads, CallsKeepTheGridWithoutMakingUpPassedPeriods) {
    testing_support::HeadlessHost host(RealTimeSettings());
    ASSERT_EQ(host::GetTimerMode(), host::TimerMode::Threaded);
    const struct Case {
        const char* name;
        std::vector<uint32_t> workMs;   // each call's time
        std::vector<uint32_t> stepsMs;  // where the test moves the clock, one step at a time
        std::vector<uint32_t> starts;
    } cases[] = {
        {"every period gives one call, on its grid point, though each takes half a period",
         std::vector<uint32_t>(10, 5),
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"the periods that pass during a long call are skipped, not made up",
         {55},
         {10, 70, 80},
         {10, 70, 80}},
        {"a call as long as its period is followed at once by the next",
         {10},
         {10, 30},
         {10, 20, 30}},
        {"a late tick runs once, and the next comes on the grid",
         {},
         {15, 20, 45, 50},
         {15, 20, 45, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteppedClock clock;
        Script script;
        script.clock = &clock;
        script.workMs = c.workMs;
        host::SetTimerClock(&clock);
        const host::TimerId id = host::StartTimer(10, Scripted, &script);
        host::SetTimerClock(nullptr);
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(clock.Settle(1));
        for (const uint32_t step : c.stepsMs) {
            clock.AdvanceTo(step);
            ASSERT_TRUE(clock.Settle(1)) << "at " << step;
        }
        host::StopTimer(id);
        std::lock_guard<std::mutex> lock(script.lock);
        EXPECT_EQ(script.startsMs, c.starts);
    }
}

// On the real clock, however busy the machine: no call before its grid point, so never more
// calls than periods have passed, and the calls do come.
TEST(TimerThreads, NoCallComesBeforeItsPeriodOnTheRealClock) {
    testing_support::HeadlessHost host(RealTimeSettings());
    ASSERT_EQ(host::GetTimerMode(), host::TimerMode::Threaded);
    Log log;
    log.work = milliseconds(5);
    const auto started = Clock::now();
    const host::TimerId id = host::StartTimer(10, Record, &log);
    ASSERT_NE(id, 0u);
    const auto limit = started + std::chrono::seconds(60);
    while (log.calls.load() < 10 && Clock::now() < limit)
        std::this_thread::sleep_for(milliseconds(1));
    host::StopTimer(id);
    const auto stopped = Clock::now();
    std::lock_guard<std::mutex> lock(log.lock);
    ASSERT_GE(log.starts.size(), 10u);
    for (size_t k = 0; k < log.starts.size(); ++k)
        EXPECT_GE(log.starts[k] - started, milliseconds(10) * (k + 1)) << k;
    EXPECT_LE(log.starts.size(), static_cast<size_t>((stopped - started) / milliseconds(10)));
}

TEST(TimerThreads, PeriodsPassedDuringTheCallbackAreSkipped) {
    testing_support::HeadlessHost host(RealTimeSettings());
    Log log;
    log.firstWork = milliseconds(55);  // five periods and a half
    const host::TimerId id = host::StartTimer(10, Record, &log);
    while (log.calls.load() < 4) std::this_thread::sleep_for(milliseconds(1));
    host::StopTimer(id);
    std::lock_guard<std::mutex> lock(log.lock);
    // The periods that passed are not made up: no call starts less than a period after the
    // slow one ended but the first on the grid.
    const auto slowEnd = log.ends[0];
    int burst = 0;
    for (size_t i = 1; i < log.starts.size(); ++i)
        if (log.starts[i] < slowEnd + milliseconds(10)) ++burst;
    EXPECT_LE(burst, 1);
}

struct Slow {
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
    std::atomic<int> calls{0};
};

void SlowCall(void* user) {
    auto* s = static_cast<Slow*>(user);
    s->calls.fetch_add(1);
    s->finished.store(false);
    s->entered.store(true);
    std::this_thread::sleep_for(milliseconds(40));
    s->finished.store(true);
}

TEST(TimerThreads, StopWaitsForARunningCallback) {
    testing_support::HeadlessHost host(RealTimeSettings());
    Slow slow;
    const host::TimerId id = host::StartTimer(5, SlowCall, &slow);
    while (!slow.entered.load()) std::this_thread::sleep_for(milliseconds(1));
    host::StopTimer(id);
    EXPECT_TRUE(slow.finished.load());
    EXPECT_FALSE(host::TimerRunning(id));
    const int calls = slow.calls.load();
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(slow.calls.load(), calls);  // nothing after the stop
}

TEST(TimerThreads, StopWaitsForAManualRunOnAnotherThread) {
    testing_support::HeadlessHost host(RealTimeSettings());
    host::SetTimerMode(host::TimerMode::Manual);
    Slow slow;
    const host::TimerId id = host::StartTimer(33, SlowCall, &slow);
    std::thread runner([&] { EXPECT_TRUE(host::RunTimerOnce(id)); });
    while (!slow.entered.load()) std::this_thread::sleep_for(milliseconds(1));
    host::StopTimer(id);
    EXPECT_TRUE(slow.finished.load());
    runner.join();
    EXPECT_FALSE(host::RunTimerOnce(id));
}

// A callback that uses the host (but waits on nothing): stopping it never deadlocks.
std::atomic<host::TimerId> gBusyId{0};
void BusyCall(void* user) {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
    (void)host::TimerRunning(gBusyId.load());
    host::PostMessage(0, host::WM_PAINT, 0, 0);
    host::DebugOutput("tick");
}

// Each stop ends its timer whatever it was doing (waiting for its first period, or in its
// callback), and none waits for another; how long they take is the benchmark's.
TEST(TimerThreads, StartAndStopInQuickSuccession) {
    testing_support::HeadlessHost host(RealTimeSettings());
    std::atomic<int> calls{0};
    for (int i = 0; i < 40; ++i) {
        gBusyId.store(host::StartTimer(1, BusyCall, &calls));
        ASSERT_NE(gBusyId.load(), 0u);
        std::this_thread::sleep_for(milliseconds(i % 3));
        host::StopTimer(gBusyId.load());
        EXPECT_FALSE(host::TimerRunning(gBusyId.load()));
    }
    EXPECT_EQ(host::LiveTimerThreads(), 0);
    // On a loaded machine none of those short runs may have reached a tick: one more that
    // waits for its first call shows the callbacks do run.
    gBusyId.store(host::StartTimer(1, BusyCall, &calls));
    const auto limit = Clock::now() + std::chrono::seconds(60);
    while (calls.load() == 0 && Clock::now() < limit) std::this_thread::sleep_for(milliseconds(1));
    host::StopTimer(gBusyId.load());
    EXPECT_GT(calls.load(), 0);
}

std::atomic<host::TimerId> gSelfStopId{0};
std::atomic<int> gSelfStopCalls{0};
void StopsItself(void*) {
    const host::TimerId id = gSelfStopId.load();
    if (id == 0) return;  // StartTimer has not returned yet
    gSelfStopCalls.fetch_add(1);
    host::StopTimer(id);
}

TEST(TimerThreads, ATimerMayStopItself) {
    testing_support::HeadlessHost host(RealTimeSettings());
    gSelfStopId.store(0);
    gSelfStopCalls.store(0);
    gSelfStopId.store(host::StartTimer(20, StopsItself, nullptr));
    while (host::TimerRunning(gSelfStopId.load())) std::this_thread::sleep_for(milliseconds(1));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(gSelfStopCalls.load(), 1);
}

// The program's exit while timers run: one nobody stopped, one stopped from its own callback and
// still finishing it. Objects the program built before the timers started are destroyed only
// after every timer thread has ended; a thread still waiting for its next period would wake on a
// clock that is gone.
struct ExitWatch {
    ~ExitWatch() {
        if (host::LiveTimerThreads() != 0) _exit(3);
    }
};
std::atomic<bool> gFinishing{false};
void StopsItselfAndFinishesSlowly(void*) {
    const host::TimerId id = gSelfStopId.load();
    if (id == 0 || gFinishing.exchange(true)) return;
    host::StopTimer(id);
    std::this_thread::sleep_for(milliseconds(200));
}

void ExitWhileTimersRun() {
    static ExitWatch watch;
    std::atomic<int> calls{0};
    ASSERT_NE(host::StartTimer(1, BusyCall, &calls), 0u);
    gSelfStopId.store(host::StartTimer(1, StopsItselfAndFinishesSlowly, nullptr));
    while (calls.load() == 0 || host::TimerRunning(gSelfStopId.load()))
        std::this_thread::sleep_for(milliseconds(1));
    std::exit(0);
}

TEST(TimerThreadsDeathTest, NoTimerThreadOutlivesTheProgramsExit) {
    // A fresh process, so that its watch is built before its first timer starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhileTimersRun(), testing::ExitedWithCode(0), "");
}

// A timer stopped from its own callback leaves the table of running timers and goes on the list
// of threads still to join in one step: a StopAllTimers on another thread that no longer finds it
// running joins it, so no timer thread is left once StopAllTimers returns.
std::atomic<host::TimerId> gRaceStopId{0};
std::atomic<bool> gRaceStopped{false};
void StopsItselfThenLingers(void*) {
    const host::TimerId id = gRaceStopId.load();
    if (id == 0 || gRaceStopped.exchange(true)) return;
    host::StopTimer(id);
    std::this_thread::sleep_for(milliseconds(5));
}

TEST(TimerThreads, StopAllJoinsATimerThatHasJustStoppedItself) {
    testing_support::HeadlessHost host(RealTimeSettings());
    for (int round = 0; round < 100; ++round) {
        gRaceStopId.store(0);
        gRaceStopped.store(false);
        const host::TimerId id = host::StartTimer(1, StopsItselfThenLingers, nullptr);
        ASSERT_NE(id, 0u);
        gRaceStopId.store(id);
        while (host::TimerRunning(id)) {
        }
        host::StopAllTimers();
        ASSERT_EQ(host::LiveTimerThreads(), 0) << "round " << round;
    }
}

TEST(TimerThreads, StopAllStopsEveryThread) {
    testing_support::HeadlessHost host(RealTimeSettings());
    std::atomic<int> a{0}, b{0};
    const host::TimerId ta = host::StartTimer(2, BusyCall, &a);
    const host::TimerId tb = host::StartTimer(3, BusyCall, &b);
    while (a.load() == 0 || b.load() == 0) std::this_thread::sleep_for(milliseconds(1));
    host::StopAllTimers();
    EXPECT_FALSE(host::TimerRunning(ta) || host::TimerRunning(tb));
    const int before = a.load() + b.load();
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(a.load() + b.load(), before);
}

std::vector<std::pair<int, int>> gPosted;
intptr_t KeepPosted(host::WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == host::MM_MCINOTIFY)
        gPosted.push_back({static_cast<int>(wParam), static_cast<int>(lParam)});
    return 0;
}

TEST(TimerThreads, MessagesPostedFromOtherThreads) {
    testing_support::HeadlessHost host(RealTimeSettings());
    gPosted.clear();
    ASSERT_TRUE(host::RegisterWindowClass("Threads", KeepPosted));
    const host::WindowHandle window = host::CreateWindow("Threads", "t", 640, 480);
    constexpr int THREADS = 4, EACH = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t)
        posters.emplace_back([=] {
            for (int i = 0; i < EACH; ++i) host::PostMessage(window, host::MM_MCINOTIFY, t, i);
        });
    const auto start = Clock::now();
    while (gPosted.size() < THREADS * EACH && Clock::now() - start < std::chrono::seconds(60)) {
        host::WaitMessage(100);
        host::PumpMessages();
    }
    for (auto& p : posters) p.join();
    ASSERT_EQ(gPosted.size(), static_cast<size_t>(THREADS * EACH));
    std::vector<int> last(THREADS, -1);
    for (const auto& [thread, i] : gPosted) {  // each thread's messages in its own order
        EXPECT_EQ(i, last[thread] + 1);
        last[thread] = i;
    }
}

TEST(TimerThreads, KeyStateAndDebugOutputAcrossThreads) {
    testing_support::HeadlessHost host(RealTimeSettings());
    std::atomic<int> sinkCalls{0};
    host::SetDebugSink(
        [](const char*, void* user) { static_cast<std::atomic<int>*>(user)->fetch_add(1); },
        &sinkCalls);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            host::SetKeyDown(static_cast<uint8_t>(i), (i & 256) == 0);
            host::DebugOutput("writer");
        }
    });
    for (int n = 0; n < 2000; ++n) {
        uint8_t state[256];
        ASSERT_TRUE(host::ReadKeyState(state));
        for (uint8_t v : state) ASSERT_TRUE(v == 0 || v == 0x80);
        host::DebugOutput("reader");
    }
    stop.store(true);
    writer.join();
    host::SetDebugSink(nullptr, nullptr);
    const int seen = sinkCalls.load();
    host::DebugOutput("after");
    EXPECT_EQ(sinkCalls.load(), seen);
    EXPECT_GE(seen, 2000);
}

}  // namespace
