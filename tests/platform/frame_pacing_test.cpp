// The ends of a frame on the display device: the fade overlay, the presents with and without the
// execute buffers, their pacing on the host clock, the fixed-step frame, the frame clock, and the
// screen fade's own steps.
#include "platform/frame_pacing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/headless/display_controls.h"
#include "host/timer.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/polygon_backend.h"
#include "platform/replay.h"
#include "platform/triangle_emit.h"
#include "tests/support/page_buffers.h"

namespace {

constexpr uint32_t BLUE = 0x0000FF;

class FrameEndTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        SetBackgroundColour(0, 0, 255);
        FlushDrawing();
        FlushDrawing();  // both buffers cleared blue
        FadeLevel = 255;
        FadeSpeed = 0;
        DrawBuffer = 0;
        DisplayBuffer = 1;
        FrameCounter = 0;
    }
    void TearDown() override {
        DeviceTest::TearDown();
        FadeLevel = 255;
    }
    static uint32_t Solid() { return TexturePageCount + 1; }
    static uint64_t Frames() { return host::PresentedFrameCount(); }
    // Writes a pixel straight into the back buffer.
    static void PokeBack(int x, int y, uint16_t pixel) {
        auto* screen = static_cast<uint8_t*>(LockSurfaceForWrite(1));
        ASSERT_NE(screen, nullptr);
        std::memcpy(screen + y * ScreenPitch + 2 * x, &pixel, 2);
        UnlockSurface();
    }
    static uint16_t PeekBack(int x, int y) {
        auto* screen = static_cast<uint8_t*>(LockSurfaceForWrite(1));
        uint16_t pixel = 0;
        if (screen == nullptr) return pixel;
        std::memcpy(&pixel, screen + y * ScreenPitch + 2 * x, 2);
        UnlockSurface();
        return pixel;
    }
};

TEST_F(FrameEndTest, TheFadeOverlayCoversTheScreenUnlessTheLevelIsClear) {
    const struct {
        uint16_t level;
        uint32_t vertices;
        uint32_t alpha;
        uint32_t shown;  // the frame's centre pixel after EndFrame
    } cases[] = {
        {255, 0, 0, BLUE},      // clear: nothing is drawn
        {0, 4, 255, 0x000000},  // black: an opaque black rectangle
        {254, 4, 1, BLUE},      // one step from clear: too faint to move a 5-bit channel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        FadeLevel = c.level;
        DrawFade();
        ASSERT_EQ(*ExecuteBuffer.VertexCount[Solid()], c.vertices);
        if (c.vertices == 4) {
            const auto* v =
                reinterpret_cast<const host::TLVertex*>(ExecuteBuffer.VertexBase[Solid()]);
            EXPECT_EQ(v[0].colour, c.alpha << 24);
            EXPECT_FLOAT_EQ(v[0].sz, 0.005f);  // depth 100
            EXPECT_EQ(v[0].sx, 0.0f);
            EXPECT_EQ(v[2].sx, 640.0f);
            EXPECT_EQ(v[2].sy, 480.0f);
        }
        EXPECT_EQ(CurrentTexturePage, 0u) << "the page in use before the fade is selected again";
        FlushDrawing();  // drops the overlay just built

        const uint64_t frames = Frames();
        EndFrame();
        EXPECT_EQ(Frames(), frames + 1);
        EXPECT_EQ(*ExecuteBuffer.VertexCount[Solid()], 0u) << "the present executes the overlay";
        EXPECT_EQ(host::RecentFrame()->Rgb(320, 240), c.shown);
        EXPECT_EQ(host::RecentFrame()->Rgb(639, 479), c.shown);
    }
}

TEST_F(FrameEndTest, EndFrameTogglesTheBuffersAndCountsTheFrame) {
    FrameCounter = 65535;
    EndFrame();
    EXPECT_EQ(DrawBuffer, 1);
    EXPECT_EQ(DisplayBuffer, 0);
    EXPECT_EQ(FrameCounter, 0) << "the counter wraps";
    EndFrame();
    EXPECT_EQ(DrawBuffer, 0);
    EXPECT_EQ(DisplayBuffer, 1);
    EXPECT_EQ(FrameCounter, 1);
}

TEST_F(FrameEndTest, PresentOneFrameExecutesWhatWasDrawn) {
    FadeLevel = 0;
    DrawFade();  // a black screen, drawn but not yet executed
    const uint64_t frames = Frames();
    PresentOneFrame();
    EXPECT_EQ(Frames(), frames + 1);
    EXPECT_EQ(host::RecentFrame()->Rgb(10, 10), 0x000000u);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[Solid()], 0u);
}

TEST_F(FrameEndTest, UnflushedPresentsShowTheBuffersAsTheyStand) {
    FadeLevel = 0;
    DrawFade();  // stays in its buffer: these presents execute nothing
    PokeBack(3, 4, 0xF800);
    const uint64_t executes = host::GetDisplayCounters().executes;
    const uint64_t frames = Frames();

    PresentUnflushed();
    EXPECT_EQ(Frames(), frames + 1);
    EXPECT_EQ(host::RecentFrame()->Rgb(3, 4), 0xFF0000u);
    EXPECT_EQ(host::RecentFrame()->Rgb(5, 5), BLUE);
    PokeBack(3, 4, 0x07E0);  // the other buffer

    PresentTwice();
    EXPECT_EQ(Frames(), frames + 3);
    EXPECT_EQ(host::RecentFrame(1)->Rgb(3, 4), 0x00FF00u);
    EXPECT_EQ(host::RecentFrame(0)->Rgb(3, 4), 0xFF0000u) << "nothing was cleared behind";
    EXPECT_EQ(PeekBack(3, 4), 0x07E0) << "each buffer keeps what was drawn into it";
    EXPECT_EQ(host::GetDisplayCounters().executes, executes);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[Solid()], 4u);
}

// Every present waits out the rest of its display frame on the host clock, so a run on the fast
// clock moves on as it shows frames and a slow frame is not held back further.
TEST_F(FrameEndTest, PresentsArePacedToTheDisplayFrameOnTheHostClock) {
    host::SetFastClock(true);
    PresentOneFrame();
    const struct {
        const char* name;
        uint32_t busyMs;  // time the frame took before its present
        void (*present)();
        uint32_t elapsed;  // from the last present to the end of this one
    } cases[] = {
        {"one flushed present", 0, PresentOneFrame, 16},
        {"one unflushed present", 0, PresentUnflushed, 16},
        {"two presents", 0, PresentTwice, 32},
        {"the end of a frame", 5, EndFrame, 16},
        {"a slow frame", 40, PresentOneFrame, 40},
        {"exactly one frame", 16, PresentUnflushed, 16},
    };
    for (const auto& c : cases) {
        const uint32_t start = host::TimeMs();
        if (c.busyMs != 0) host::AdvanceClock(c.busyMs);
        c.present();
        EXPECT_EQ(host::TimeMs() - start, c.elapsed) << c.name;
    }
    host::SetFastClock(false);
}

// Without a device the presents do nothing, but the frame words still move.
TEST(FrameEndWithoutDeviceTest, EndFrameStillCountsTheFrame) {
    host::ResetDisplay();
    const uint16_t counter = FrameCounter;
    const uint16_t draw = DrawBuffer;
    FadeLevel = 0;
    EndFrame();
    PresentTwice();
    PresentOneFrame();
    FadeLevel = 255;
    EXPECT_EQ(FrameCounter, static_cast<uint16_t>(counter + 1));
    EXPECT_EQ(DrawBuffer, draw ^ 1);
}

// The fixed-step frame and the frame clock.
std::vector<char> gCalls;
void Logic() {
    gCalls.push_back('L');
}
void PerFrame() {
    gCalls.push_back('F');
}

class FrameClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetTimerMode(host::TimerMode::Manual);
        LinkRunning = 0;
        Suspend = 0;
        AbortHook = nullptr;
        InitReplayBuffer(nullptr, 0);
        SetReplayMode(REPLAY_OFF, 1);
        ResetInputQueue();
        gCalls.clear();
    }
    void TearDown() override {
        StopVBL();
        host::SetTimerMode(host::TimerMode::Threaded);
        SetReplayMode(REPLAY_OFF, 1);
        InitReplayBuffer(nullptr, 0);
        ReplayBuffer = nullptr;
        ReplayBufferSize = 0;
    }
    static void CompleteSlots(int n) {
        std::lock_guard<std::mutex> hold(InputLock);
        for (int i = 0; i < n; ++i) {
            const uint16_t write = InputQueue.WriteIndex;
            InputQueue.Slots[write][0] = IdlePadPacket();
            InputQueue.Slots[write][1] = IdlePadPacket();
            InputQueue.SlotState[write].store(SLOT_COMPLETE);
            InputQueue.WriteIndex = static_cast<uint16_t>((write + 1) % INPUT_SLOTS);
        }
    }
};

TEST_F(FrameClockTest, RunFrameRunsTheLogicPerCompleteSlotThenTheFrameOnce) {
    const struct {
        int slots;
        std::string calls;
    } cases[] = {
        {0, "F"},
        {2, "LLF"},
        {7, "LLLLLF"},  // at most five steps; the other two wait for the next frame
        {0, "LLF"},
    };
    for (const auto& c : cases) {
        gCalls.clear();
        CompleteSlots(c.slots);
        RunFrame(Logic, PerFrame);
        EXPECT_EQ(std::string(gCalls.begin(), gCalls.end()), c.calls) << c.slots;
    }
}

TEST_F(FrameClockTest, TheFrameClockStartsTheTickOnTheCurrentReplayBuffer) {
    std::vector<uint8_t> stream(256);
    ReplayBuffer = stream.data();
    ReplayBufferSize = static_cast<uint32_t>(stream.size());
    SetReplayMode(REPLAY_RECORD, 2);
    StartFrameClock();
    EXPECT_NE(TickTimer.load(), 0u);
    EXPECT_EQ(ReplayStart, stream.data());
    EXPECT_EQ(ReplaySize, 256u);
    EXPECT_EQ(ReplayMode.load(), REPLAY_OFF);
    EXPECT_EQ(InputPlayers.load(), 2) << "the players stay as they were";
    const uint32_t timer = TickTimer.load();
    StartFrameClock();
    EXPECT_EQ(TickTimer.load(), timer) << "a running tick is not started twice";

    StopVBL();
    SetReplayMode(REPLAY_PLAYBACK, 2);
    StartFrameClockNoReplay();
    EXPECT_NE(TickTimer.load(), 0u);
    EXPECT_EQ(ReplayMode.load(), REPLAY_OFF);
    EXPECT_EQ(InputPlayers.load(), 1);
}

// The front end's frame waits for the next input slot before it presents; the wait gives up after
// its time limit.
TEST_F(FrameClockTest, TheFrontEndFrameWaitsForTheNextSlot) {
    host::SetFastClock(true);
    const struct {
        int slots;
        uint32_t atLeastMs, atMostMs;
    } cases[] = {
        {1, 0, DISPLAY_FRAME_MS},
        {0, INPUT_WAIT_LIMIT_MS, INPUT_WAIT_LIMIT_MS + DISPLAY_FRAME_MS},
    };
    for (const auto& c : cases) {
        ResetInputQueue();
        CompleteSlots(c.slots);
        const uint16_t counter = FrameCounter, draw = DrawBuffer;
        const uint32_t start = host::TimeMs();
        EndFrontEndFrame();
        const uint32_t took = host::TimeMs() - start;
        EXPECT_GE(took, c.atLeastMs) << c.slots;
        EXPECT_LE(took, c.atMostMs) << c.slots;
        EXPECT_EQ(FrameCounter, static_cast<uint16_t>(counter + 1));
        EXPECT_EQ(DrawBuffer, draw ^ 1);
        EXPECT_EQ(NextSlotComplete(), c.slots == 1) << "the wait only looks at the slot";
    }
    host::SetFastClock(false);
}

TEST_F(FrameClockTest, TheFrontEndClockStartsTheTickAndWaitsForItsFirstSlot) {
    host::SetFastClock(true);
    host::SetTimerMode(host::TimerMode::Clocked);
    const uint32_t start = host::TimeMs();
    StartFrontEndClock();
    EXPECT_NE(TickTimer.load(), 0u);
    EXPECT_TRUE(NextSlotComplete());
    EXPECT_LE(host::TimeMs() - start, TICK_PERIOD_MS);
    StopVBL();
    host::SetFastClock(false);
}

// --- The screen fade: level, speed, the two steps the end level is held, and restarts -------

class FadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FadeLevel = 255;
        FadeSpeed = 0;
        FadeDelay = 0;
        FadeDone = 0;
    }
    // Steps until FadeSpeed is 0 (at most `limit`); returns the step at which the level first
    // reached `end` and the step after which the fade was over.
    static std::pair<int, int> Run(uint16_t end, int limit = 1000) {
        int reached = 0;
        for (int step = 1; step <= limit; ++step) {
            UpdateFade();
            if (reached == 0 && FadeLevel == end) reached = step;
            if (FadeSpeed == 0) return {reached, step};
        }
        return {reached, -1};
    }
};

TEST_F(FadeTest, FadesReachTheirEndAndHoldItFourSteps) {
    const struct {
        bool in;
        int16_t speed;
        uint16_t start;
        int reached;
        int over;
    } cases[] = {
        {true, 16, 0, 16, 20},    // 256 clamped to 255 on the 16th step
        {false, 4, 255, 64, 68},  // -1 clamped to 0 on the 64th step
        {true, 255, 0, 1, 5},
        {false, 1, 255, 255, 259},
    };
    for (const auto& c : cases) {
        SetUp();
        FadeLevel = c.start;
        if (c.in) {
            FadeIn(c.speed);
        } else {
            FadeOut(c.speed);
        }
        const auto [reached, over] = Run(c.in ? 255 : 0);
        EXPECT_EQ(reached, c.reached) << (c.in ? "in " : "out ") << c.speed;
        EXPECT_EQ(over, c.over) << (c.in ? "in " : "out ") << c.speed;
        EXPECT_EQ(FadeLevel, c.in ? 255 : 0);
        EXPECT_EQ(FadeDone, 1);
    }
}

TEST_F(FadeTest, FadeInRestartsFromBlackAndFadeOutFromWhereItIs) {
    FadeIn(16);
    for (int i = 0; i < 5; ++i) UpdateFade();
    EXPECT_EQ(FadeLevel, 80);
    FadeOut(8);
    EXPECT_EQ(FadeLevel, 80) << "fading out starts at the level reached";
    EXPECT_EQ(FadeSpeed, -8);
    UpdateFade();
    EXPECT_EQ(FadeLevel, 72);
    FadeIn(16);
    EXPECT_EQ(FadeLevel, 0) << "a fade-in starts black";
    EXPECT_EQ(FadeSpeed, 16);
    EXPECT_EQ(FadeDelay, 0);
}

TEST_F(FadeTest, AFadeLandingExactlyOnItsEndKeepsTheDoneFlag) {
    FadeIn(255);
    Run(255);
    ASSERT_EQ(FadeDone, 1);
    FadeOut(255);
    UpdateFade();  // 255 - 255 lands on 0 without clamping
    EXPECT_EQ(FadeLevel, 0);
    EXPECT_EQ(FadeDone, 1);
    UpdateFade();
    EXPECT_EQ(FadeSpeed, 0) << "the done flag left from the fade-in ends this one at once";
}

TEST_F(FadeTest, NothingMovesWithoutAFadeOrDuringTheDelay) {
    FadeLevel = 100;
    UpdateFade();
    EXPECT_EQ(FadeLevel, 100);
    FadeSpeed = 10;
    FadeDelay = 2;
    UpdateFade();
    UpdateFade();
    EXPECT_EQ(FadeLevel, 100);
    EXPECT_EQ(FadeDelay, 0);
    UpdateFade();
    EXPECT_EQ(FadeLevel, 110);
}

}  // namespace
