// The host clock: real milliseconds since start, or a fast clock moved on by the game's waits.
#include "host/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host_internal.h"

namespace host {
namespace {

using Steady = std::chrono::steady_clock;

int64_t SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch())
        .count();
}

std::atomic<bool> gFast{false};
std::atomic<bool> gHeld{false};  // a fast clock keeping real time for a while
std::atomic<uint64_t> gFastNow{0};
std::atomic<int64_t> gOriginNs{SteadyNs()};

std::mutex gListenerLock;
std::vector<ClockListener> gListeners;

// One thread at a time runs clock events; a thread already running them (an event that waits)
// only moves the fast clock on.
std::recursive_mutex gRunLock;
thread_local int tRunDepth = 0;

uint64_t RealNow() {
    const int64_t ns = SteadyNs() - gOriginNs.load();
    return ns > 0 ? static_cast<uint64_t>(ns / 1000000) : 0;
}

std::vector<ClockListener> CopyListeners() {
    std::lock_guard<std::mutex> lock(gListenerLock);
    return gListeners;
}

// Runs, in time order, every listener event and timer deadline up to `target`. On the fast clock
// the clock stands at each event's time while it runs; at equal times the listeners (in the
// order they were added) come before the clocked timers. A listener that is still due after it
// ran is left alone until the clock moves.
void RunEventsUntil(uint64_t target) {
    std::vector<bool> stuck;
    bool timersStuck = false;
    for (;;) {
        const std::vector<ClockListener> listeners = CopyListeners();
        stuck.resize(listeners.size(), false);
        uint64_t best = UINT64_MAX;
        int who = -2;  // -1: the clocked timers
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (stuck[i]) continue;
            const uint64_t t = listeners[i].next(listeners[i].user);
            if (t < best) {
                best = t;
                who = static_cast<int>(i);
            }
        }
        if (!timersStuck) {
            const uint64_t t = detail::ClockedTimersNext();
            if (t < best) {
                best = t;
                who = -1;
            }
        }
        if (who == -2 || best > target) return;
        if (gFast.load() && best > gFastNow.load()) {
            gFastNow.store(best);
            std::fill(stuck.begin(), stuck.end(), false);
            timersStuck = false;
        }
        const uint64_t now = TimeMs64();
        if (who == -1) {
            detail::RunClockedTimers(now);
            if (detail::ClockedTimersNext() <= now) timersStuck = true;
        } else {
            const ClockListener& l = listeners[static_cast<size_t>(who)];
            l.due(now, l.user);
            if (l.next(l.user) <= now) stuck[static_cast<size_t>(who)] = true;
        }
    }
}

}  // namespace

uint64_t TimeMs64() {
    return gFast.load() ? gFastNow.load() : RealNow();
}

uint64_t RealTimeMs() {
    return static_cast<uint64_t>(SteadyNs() / 1000000);
}

uint32_t TimeMs() {
    return static_cast<uint32_t>(TimeMs64());
}

void SleepMs(uint32_t ms) {
    if (gFast.load()) {
        AdvanceClock(ms);
        return;
    }
    const uint64_t deadline = RealNow() + ms;
    if (!detail::OnMainThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    // The main thread wakes for scripted events that fall inside the wait.
    for (;;) {
        detail::RunDueClockEvents();
        const uint64_t now = RealNow();
        if (now >= deadline) return;
        uint64_t wake = deadline;
        const uint64_t next = NextClockEvent();
        if (next > now) wake = std::min(wake, next);
        std::this_thread::sleep_for(std::chrono::milliseconds(wake - now));
    }
}

namespace {

// Switches between the two clocks, the time running on from where it stood.
void SwitchClock(bool fast) {
    std::lock_guard<std::recursive_mutex> lock(gRunLock);
    if (fast == gFast.load()) return;
    if (fast) {
        gFastNow.store(RealNow());
    } else {
        gOriginNs.store(SteadyNs() - static_cast<int64_t>(gFastNow.load()) * 1000000);
    }
    gFast.store(fast);
}

}  // namespace

void SetFastClock(bool fast) {
    gHeld.store(false);
    SwitchClock(fast);
}

void HoldRealTime(bool hold) {
    if (hold == gHeld.load()) return;
    if (hold && !gFast.load()) return;
    gHeld.store(hold);
    SwitchClock(!hold);
}

bool FastClock() {
    return gFast.load();
}

void AdvanceClock(uint32_t ms) {
    if (!gFast.load()) {
        SleepMs(ms);
        return;
    }
    if (tRunDepth > 0) {
        gFastNow.fetch_add(ms);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(gRunLock);
    ++tRunDepth;
    const uint64_t target = gFastNow.load() + ms;
    RunEventsUntil(target);
    if (gFastNow.load() < target) gFastNow.store(target);
    --tRunDepth;
}

void AddClockListener(const ClockListener& listener) {
    std::lock_guard<std::mutex> lock(gListenerLock);
    gListeners.push_back(listener);
}

void ClearClockListeners() {
    std::lock_guard<std::mutex> lock(gListenerLock);
    gListeners.clear();
}

uint64_t NextClockEvent() {
    uint64_t best = detail::ClockedTimersNext();
    for (const ClockListener& l : CopyListeners()) best = std::min(best, l.next(l.user));
    return best;
}

void ResetClock() {
    std::lock_guard<std::recursive_mutex> lock(gRunLock);
    gFastNow.store(0);
    gOriginNs.store(SteadyNs());
}

namespace detail {

void RunDueClockEvents() {
    if (tRunDepth > 0) return;
    if (!gFast.load() && !OnMainThread()) return;
    std::lock_guard<std::recursive_mutex> lock(gRunLock);
    ++tRunDepth;
    RunEventsUntil(TimeMs64());
    --tRunDepth;
}

void AdvanceFastClockTo(uint64_t t) {
    const uint64_t now = gFastNow.load();
    if (t > now) {
        AdvanceClock(static_cast<uint32_t>(std::min<uint64_t>(t - now, UINT32_MAX)));
    } else {
        RunDueClockEvents();
    }
}

}  // namespace detail
}  // namespace host
