// Timers without threads: manual runs, clocked runs on the fast clock, failures on purpose.
#include "host/timer.h"

#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/headless/timer_controls.h"
#include "tests/support/support.h"

namespace {

// The plain int needs no lock because these tests run timers without threads. It must outlive the
// timer, which keeps its address.
void Count(void* user) {
    ++*static_cast<int*>(user);
}

TEST(Timer, ManualTimersRunOnlyWhenAsked) {
    testing_support::HeadlessHost host;
    host::SetTimerMode(host::TimerMode::Manual);
    int calls = 0;
    const host::TimerId id = host::StartTimer(33, Count, &calls);
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(host::TimerRunning(id));
    host::SleepMs(1000);  // the clock passing does not run it
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(host::RunTimerOnce(id));
    EXPECT_TRUE(host::RunTimerOnce(id));
    EXPECT_EQ(calls, 2);
    host::StopTimer(id);
    EXPECT_FALSE(host::TimerRunning(id));
    EXPECT_FALSE(host::RunTimerOnce(id));
    EXPECT_FALSE(host::RunTimerOnce(12345));
    host::StopTimer(id);  // unknown ids are ignored
    EXPECT_EQ(calls, 2);
}

TEST(Timer, ClockedTimersFollowTheFastClock) {
    testing_support::HeadlessHost host;
    ASSERT_EQ(host::GetTimerMode(), host::TimerMode::Clocked);
    int tick = 0, sound = 0;
    const host::TimerId input = host::StartTimer(33, Count, &tick);
    const host::TimerId mixer = host::StartTimer(25, Count, &sound);
    ASSERT_NE(input, 0u);
    ASSERT_NE(mixer, 0u);
    EXPECT_NE(input, mixer);
    // At 32 ms the 25 ms timer has come due once, while the 33 ms one is still a millisecond
    // short. The next sleep lands exactly on 33, and a tick due at that very time counts.
    host::SleepMs(32);
    EXPECT_EQ(tick, 0);
    EXPECT_EQ(sound, 1);
    host::SleepMs(1);
    EXPECT_EQ(tick, 1);
    // Brings the total to 1000 ms: 30 calls at 33 ms (the last at 990) and 40 at 25 ms (the last
    // at 1000 itself).
    host::SleepMs(1000 - 33);
    EXPECT_EQ(tick, 1000 / 33);
    EXPECT_EQ(sound, 1000 / 25);
    host::StopTimer(input);
    host::SleepMs(1000);
    EXPECT_EQ(tick, 1000 / 33);
    EXPECT_EQ(sound, 2000 / 25);
    EXPECT_TRUE(host::RunTimerOnce(mixer));  // a clocked timer may also be run by hand
    EXPECT_EQ(sound, 2000 / 25 + 1);
}

TEST(Timer, StartsCanFailOnPurpose) {
    testing_support::HeadlessHost host;
    int calls = 0;
    // The arguments below are valid, so the zero id can come only from this switch. It must be off
    // again before the bad arguments are tried.
    host::FailTimerStarts(true);
    EXPECT_EQ(host::StartTimer(33, Count, &calls), 0u);
    host::FailTimerStarts(false);
    EXPECT_EQ(host::StartTimer(0, Count, &calls), 0u);  // no period
    EXPECT_EQ(host::StartTimer(33, nullptr, &calls), 0u);
    EXPECT_NE(host::StartTimer(33, Count, &calls), 0u);
}

TEST(Timer, StopAllAtHostStop) {
    // Declared outside the block so that the counter outlives the host and its timer.
    int calls = 0;
    host::TimerId id = 0;
    {
        testing_support::HeadlessHost host;
        id = host::StartTimer(10, Count, &calls);
        // Ticks fall at 10 and 20 ms; the one at 30 is not reached.
        host::SleepMs(25);
        EXPECT_EQ(calls, 2);
    }
    EXPECT_FALSE(host::TimerRunning(id));
}

}  // namespace
