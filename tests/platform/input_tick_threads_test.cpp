// The real 33 ms tick on its own thread against the game's consumer on this one: keys reach the
// steps in order, resets and replay mode changes while it runs, a replay recorded and played
// back through it, and a focus loss that stops it.
#include <gtest/gtest.h>

#include <vector>

#include "host/clock.h"
#include "host/keyboard.h"
#include "host/timer.h"
#include "platform/control_words.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/replay.h"

namespace {

std::vector<uint16_t> gSteps;  // player 1's buttons as each step saw them
void Logic() {
    gSteps.push_back(uint16_t{CurrentPads[0].Buttons});
}

// Runs frames (a consumer call every 10 ms) for ms milliseconds; calls between() before each.
template <typename F>
void RunFramesFor(uint32_t ms, F between) {
    const uint32_t start = host::TimeMs();
    while (host::TimeMs() - start < ms) {
        between(host::TimeMs() - start);
        RunInputFrames(Logic);
        host::SleepMs(10);
    }
}

class InputTickThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetTimerMode(host::TimerMode::Threaded);
        host::ResetKeyboardDevice();
        host::ClearKeyState();
        InitDirectInput();
        Quit = 0;
        VBLPaused = 0;
        MenuInputMode = 1;
        ProgramPhase = PHASE_FRONT_END;
        Link.link = 0;
        Suspend = 0;
        PauseDisabled = 1;
        buffer.assign(10240, 0);
        InitReplayBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
        SetReplayMode(REPLAY_OFF, 1);
        gSteps.clear();
    }
    void TearDown() override {
        StopVBL();
        SetReplayMode(REPLAY_OFF, 1);
        InitReplayBuffer(nullptr, 0);
        host::ClearKeyState();
    }
    std::vector<uint8_t> buffer;
};

TEST_F(InputTickThreadsTest, KeysReachTheStepsInOrderWhileTheMainThreadResetsAndReads) {
    const uint32_t start = host::TimeMs();
    const uint32_t firstTick = TickCount;
    TrapVBL();
    ASSERT_NE(TickTimer.load(), 0u);
    int resets = 0;
    uint32_t stepsBeforeLastReset = 0;
    RunFramesFor(900, [&](uint32_t t) {
        host::SetKeyDown(KEY_RETURN, t >= 200 && t < 500);
        (void)GetKeyChar();
        (void)LocalPads[0].Load();
        if (t >= 700 && resets == 0) {
            stepsBeforeLastReset = static_cast<uint32_t>(gSteps.size());
            ResetInputQueue();
            SetReplayMode(REPLAY_OFF, 1);
            ++resets;
        }
    });
    const uint32_t ticks = TickCount - firstTick;
    const uint32_t elapsed = host::TimeMs() - start;
    // One tick per 33 ms at most (late periods are skipped, not made up); a loaded machine may
    // run fewer. Every step came from a tick.
    EXPECT_LE(ticks, elapsed / TICK_PERIOD_MS + 1);
    EXPECT_GE(ticks, 5u);
    EXPECT_LE(gSteps.size(), ticks);
    EXPECT_GE(gSteps.size(), 5u);
    EXPECT_EQ(StepCount, gSteps.size() - stepsBeforeLastReset);

    // Return was held in one stretch of steps: pressed steps form one run.
    int runs = 0;
    for (size_t i = 0; i < gSteps.size(); ++i) {
        const bool pressed = (gSteps[i] & PAD_FACE_DOWN) == 0;
        const bool before = i > 0 && (gSteps[i - 1] & PAD_FACE_DOWN) == 0;
        if (pressed && !before) ++runs;
    }
    EXPECT_EQ(runs, 1);

    // The front end's wait gets a slot from the running tick.
    EXPECT_EQ(WaitNextInputSlot(), 1);
}

TEST_F(InputTickThreadsTest, AReplayRecordedThroughTheTickPlaysBackTheSameSteps) {
    MenuInputMode = 0;
    TrapVBL();
    SetReplayMode(REPLAY_RECORD, 1);
    RunFramesFor(700, [](uint32_t t) {
        const uint32_t phase = t / 70;
        host::SetKeyDown(KEY_UP, phase % 2 == 1);
        host::SetKeyDown(KEY_A, phase % 3 == 0);
        host::SetKeyDown(KEY_SPACE, phase == 4 || phase == 5);
    });
    SetReplayMode(REPLAY_OFF, 1);
    const std::vector<uint16_t> recorded = gSteps;
    ASSERT_GE(recorded.size(), 5u);
    host::ClearKeyState();

    gSteps.clear();
    SetReplayMode(REPLAY_PLAYBACK, 1);
    const uint32_t start = host::TimeMs();
    while (ReplayEnded.load() == 0 && host::TimeMs() - start < 5000) {
        host::SetKeyDown(KEY_DOWN, (host::TimeMs() / 50) % 2 == 0);  // live keys do not count
        RunInputFrames(Logic);
        host::SleepMs(10);
    }
    // As the race does at the end of its replay: no more slots.
    Suspend = 1;
    while (RunInputFrames(Logic) > 0) {
    }
    ASSERT_EQ(ReplayEnded.load(), 1);
    // The replay's steps, then any live slots that came before the queue was stopped.
    ASSERT_GE(gSteps.size(), recorded.size());
    gSteps.resize(recorded.size());
    EXPECT_EQ(gSteps, recorded);
}

TEST_F(InputTickThreadsTest, LosingTheFocusStopsTheTickAndRegainingItStartsAfresh) {
    TrapVBL();
    RunFramesFor(200, [](uint32_t) {});
    VBLPaused = 1;
    StopVBL();
    EXPECT_EQ(TickTimer.load(), 0u);
    const uint32_t stopped = TickCount;
    host::SleepMs(100);
    EXPECT_EQ(TickCount.load(), stopped);

    VBLPaused = 0;
    TrapVBL();
    EXPECT_FALSE(NextSlotComplete());  // the queue starts empty
    EXPECT_EQ(WaitNextInputSlot(), 1);
    EXPECT_GT(TickCount.load(), stopped);
}

}  // namespace
