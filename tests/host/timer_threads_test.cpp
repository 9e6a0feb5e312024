// Threaded timers (steady period, skipped periods, stopping) and the host's other shared state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/keyboard.h"
#include "host/timer.h"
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

TEST(TimerThreads, PeriodIsSteady) {
    testing_support::HeadlessHost host(RealTimeSettings());
    ASSERT_EQ(host::GetTimerMode(), host::TimerMode::Threaded);
    // A callback that takes half the period: deadlines on a fixed grid keep the period at
    // 20 ms; counting the period from the callback's end would make it 30.
    Log log;
    log.work = milliseconds(10);
    const host::TimerId id = host::StartTimer(20, Record, &log);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(milliseconds(500));
    host::StopTimer(id);
    std::lock_guard<std::mutex> lock(log.lock);
    ASSERT_GE(log.starts.size(), 10u);
    const double average =
        std::chrono::duration<double, std::milli>(log.starts.back() - log.starts.front()).count() /
        static_cast<double>(log.starts.size() - 1);
    EXPECT_GE(average, 19.0);
    EXPECT_LT(average, 26.0);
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

TEST(TimerThreads, StartAndStopInQuickSuccession) {
    testing_support::HeadlessHost host(RealTimeSettings());
    std::atomic<int> calls{0};
    const auto start = Clock::now();
    for (int i = 0; i < 40; ++i) {
        gBusyId.store(host::StartTimer(1, BusyCall, &calls));
        ASSERT_NE(gBusyId.load(), 0u);
        std::this_thread::sleep_for(milliseconds(i % 3));
        host::StopTimer(gBusyId.load());
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    // On a loaded machine none of those short runs may have reached a tick: one more that
    // waits for its first call shows the callbacks do run.
    gBusyId.store(host::StartTimer(1, BusyCall, &calls));
    const auto limit = Clock::now() + std::chrono::seconds(2);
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
    while (gPosted.size() < THREADS * EACH && Clock::now() - start < std::chrono::seconds(3)) {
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
