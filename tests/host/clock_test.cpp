// The host clock: real time, the fast clock and its listeners in time order.
#include "host/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/timer.h"
#include "tests/support/support.h"

namespace {

// A listener with fixed event times; every run is logged as "name@time".
struct Events {
    std::string name;
    std::vector<uint64_t> times;
    size_t next = 0;
    std::vector<std::string>* log;
};

uint64_t Next(void* user) {
    auto* e = static_cast<Events*>(user);
    return e->next < e->times.size() ? e->times[e->next] : UINT64_MAX;
}

void Due(uint64_t now, void* user) {
    auto* e = static_cast<Events*>(user);
    while (e->next < e->times.size() && e->times[e->next] <= now) {
        e->log->push_back(e->name + "@" + std::to_string(now));
        ++e->next;
    }
}

std::vector<std::string>* gTimerLog = nullptr;
void LogTick(void* user) {
    gTimerLog->push_back(std::string(static_cast<const char*>(user)) + "@" +
                         std::to_string(host::TimeMs64()));
}

TEST(Clock, FastClockRunsEventsInTimeOrder) {
    testing_support::HeadlessHost host;
    ASSERT_TRUE(host::FastClock());
    EXPECT_EQ(host::TimeMs64(), 0u);
    std::vector<std::string> log;
    gTimerLog = &log;
    Events a{"a", {10, 40, 40, 95}, 0, &log};
    Events b{"b", {5, 40, 200}, 0, &log};
    host::AddClockListener({Due, Next, &a});
    host::AddClockListener({Due, Next, &b});
    const host::TimerId t = host::StartTimer(33, LogTick, const_cast<char*>("tick"));
    ASSERT_NE(t, 0u);
    EXPECT_EQ(host::NextClockEvent(), 5u);

    host::SleepMs(100);
    EXPECT_EQ(host::TimeMs64(), 100u);
    // Each at its own time; at 40 the listeners in the order they were added.
    const std::vector<std::string> expected = {"b@5",  "a@10",    "tick@33", "a@40",   "a@40",
                                               "b@40", "tick@66", "a@95",    "tick@99"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(host::NextClockEvent(), 132u);

    log.clear();
    host::AdvanceClock(100);  // AdvanceClock is the same move
    EXPECT_EQ(log, (std::vector<std::string>{"tick@132", "tick@165", "tick@198", "b@200"}));
    EXPECT_EQ(host::TimeMs(), 200u);
    host::StopTimer(t);
    EXPECT_EQ(host::NextClockEvent(), UINT64_MAX);
    host::ClearClockListeners();

    // A fast sleep does not wait: an hour of the clock passes in a moment of real time, far less
    // than any busy machine could stretch it to.
    const auto realStart = std::chrono::steady_clock::now();
    host::SleepMs(3600 * 1000);
    EXPECT_EQ(host::TimeMs64(), 200u + 3600 * 1000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(60));
}

TEST(Clock, RealClockAndSwitching) {
    host::Settings settings = testing_support::HeadlessSettings();
    settings.fastClock = false;
    testing_support::HeadlessHost host(settings);
    ASSERT_FALSE(host::FastClock());
    const uint64_t t0 = host::TimeMs64();
    host::SleepMs(20);
    const uint64_t t1 = host::TimeMs64();
    EXPECT_GE(t1 - t0, 19u);  // the millisecond count rounds down
    // The fast clock takes over from where the real one stood, and back again.
    host::SetFastClock(true);
    const uint64_t t2 = host::TimeMs64();
    EXPECT_GE(t2, t1);
    host::SleepMs(60000);
    EXPECT_EQ(host::TimeMs64(), t2 + 60000);
    host::SetFastClock(false);
    EXPECT_GE(host::TimeMs64(), t2 + 60000);
    EXPECT_LT(host::TimeMs64(), t2 + 60000 + 5000);
    host::ResetClock();
    EXPECT_LT(host::TimeMs64(), 1000u);
}

// A held fast clock keeps real time, its clocked timers still running in the main thread's
// waits; let go, it is fast again. A real clock is never made fast by a hold let go.
TEST(Clock, AHeldFastClockKeepsRealTimeAndItsTimers) {
    testing_support::HeadlessHost host;
    std::vector<std::string> log;
    gTimerLog = &log;
    const host::TimerId t = host::StartTimer(10, LogTick, const_cast<char*>("tick"));
    host::HoldRealTime(true);
    EXPECT_FALSE(host::FastClock());
    const auto began = std::chrono::steady_clock::now();
    const uint64_t t0 = host::TimeMs64();
    host::SleepMs(40);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(39));
    EXPECT_GE(host::TimeMs64(), t0 + 39);
    // The timer ran in real time: at least once in the wait, and never more often than its
    // periods passed (a busy machine may wake the wait late, and late periods are dropped).
    EXPECT_GE(log.size(), 1u) << "the timer ran in real time";
    EXPECT_LE(log.size(), (host::TimeMs64() - t0) / 10);
    host::HoldRealTime(false);
    EXPECT_TRUE(host::FastClock());
    const uint64_t t1 = host::TimeMs64();
    EXPECT_GE(t1, t0 + 39);
    host::SleepMs(60000);
    EXPECT_EQ(host::TimeMs64(), t1 + 60000);
    host::StopTimer(t);

    host::SetFastClock(false);
    host::HoldRealTime(true);
    host::HoldRealTime(false);
    EXPECT_FALSE(host::FastClock());
}

// An event that waits on the fast clock only moves the time on; nothing runs inside it.
std::vector<std::string>* gNestedLog = nullptr;
void WaitingTick(void*) {
    gNestedLog->push_back("in@" + std::to_string(host::TimeMs64()));
    host::SleepMs(5);
    gNestedLog->push_back("out@" + std::to_string(host::TimeMs64()));
}

TEST(Clock, WaitsInsideEventsDoNotRecurse) {
    testing_support::HeadlessHost host;
    std::vector<std::string> log;
    gNestedLog = &log;
    const host::TimerId t = host::StartTimer(10, WaitingTick, nullptr);
    host::SleepMs(25);
    EXPECT_EQ(log, (std::vector<std::string>{"in@10", "out@15", "in@20", "out@25"}));
    EXPECT_EQ(host::TimeMs64(), 25u);
    host::StopTimer(t);
}

}  // namespace
