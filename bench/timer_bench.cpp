// How steady a threaded timer keeps its period on this machine: a 20 ms timer whose callback
// takes half of it, as average_period_ms (20 on a steady grid), late_ms (how long after its
// grid point a call starts, on average and at worst) and skipped (periods dropped for calls
// that came too late). And how long a 1 ms timer takes to start and stop again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/timer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t PERIOD_MS = 20;
constexpr int CALLS = 50;  // a second of ticks

struct Calls {
    std::mutex lock;
    std::vector<Clock::time_point> starts;
};

void HalfAPeriod(void* user) {
    auto* calls = static_cast<Calls*>(user);
    {
        std::lock_guard<std::mutex> lock(calls->lock);
        calls->starts.push_back(Clock::now());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(PERIOD_MS / 2));
}

// The headless host on the real clock, its timers threaded; false (the benchmark skipped) when
// it does not start.
bool StartRealTimeHost(benchmark::State& state) {
    host::Settings settings;
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = false;
    if (!host::Start(settings)) {
        state.SkipWithError("the headless host did not start");
        return false;
    }
    host::SetTimerMode(host::TimerMode::Threaded);
    return true;
}

void BM_TimerPeriod(benchmark::State& state) {
    if (!StartRealTimeHost(state)) return;
    const auto period = std::chrono::milliseconds(PERIOD_MS);
    double periodSum = 0, lateSum = 0, lateWorst = 0;
    int64_t skipped = 0, runs = 0, lateCount = 0;
    for (auto _ : state) {
        Calls calls;
        calls.starts.reserve(CALLS + 8);
        const auto began = Clock::now();
        const host::TimerId id = host::StartTimer(PERIOD_MS, HalfAPeriod, &calls);
        if (id == 0) {
            state.SkipWithError("the timer did not start");
            break;
        }
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(calls.lock);
                if (calls.starts.size() >= static_cast<size_t>(CALLS)) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        host::StopTimer(id);
        std::lock_guard<std::mutex> lock(calls.lock);
        const std::vector<Clock::time_point>& s = calls.starts;
        state.SetIterationTime(std::chrono::duration<double>(s.back() - began).count());
        periodSum += std::chrono::duration<double, std::milli>(s.back() - s.front()).count() /
                     static_cast<double>(s.size() - 1);
        // Each call against the grid point it ran for: the last one not after its start.
        int64_t lastPoint = 0;
        for (const Clock::time_point start : s) {
            const int64_t point = (start - began) / period;
            skipped += std::max<int64_t>(0, point - lastPoint - 1);
            lastPoint = point;
            const double late =
                std::chrono::duration<double, std::milli>(start - (began + point * period)).count();
            lateSum += late;
            lateWorst = std::max(lateWorst, late);
            ++lateCount;
        }
        ++runs;
    }
    if (runs > 0) {
        state.counters["average_period_ms"] = periodSum / static_cast<double>(runs);
        state.counters["late_ms"] = lateSum / static_cast<double>(lateCount);
        state.counters["worst_late_ms"] = lateWorst;
        state.counters["skipped"] = static_cast<double>(skipped);
    }
    host::Stop();
}
BENCHMARK(BM_TimerPeriod)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void CountCall(void* user) {
    ++*static_cast<std::atomic<int>*>(user);
}

void BM_TimerStartAndStop(benchmark::State& state) {
    if (!StartRealTimeHost(state)) return;
    std::atomic<int> calls{0};
    for (auto _ : state) {
        const host::TimerId id = host::StartTimer(1, CountCall, &calls);
        if (id == 0) {
            state.SkipWithError("the timer did not start");
            break;
        }
        host::StopTimer(id);
    }
    host::Stop();
}
BENCHMARK(BM_TimerStartAndStop)->Unit(benchmark::kMicrosecond);

}  // namespace
