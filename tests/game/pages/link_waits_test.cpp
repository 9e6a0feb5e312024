// The race's waits on the other machine: the wait before a session and the page of a link gone
// quiet during the race, on the race display with the input tick on the fast clock, against a
// machine that never answers.
#include "game/pages/link_waits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/race/game_vars.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "host/headless/joystick_controls.h"
#include "host/host.h"
#include "host/joystick.h"
#include "host/link.h"
#include "platform/frame_pacing.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "tests/support/link_support.h"
#include "tests/support/pages_frame.h"

namespace {

// Presented frames while the link read as dead, counted by the display's observer.
uint64_t LastFrame = 0;
int32_t DeadFrames = 0;
int32_t Frames = 0;
// The frames at which the other machine's pads come again and at which the link is closed, 0
// never.
int32_t ComesBackAt = 0;
int32_t ClosedAt = 0;
// Whether a frame after the first was shown on the fast clock.
bool FastFrameSeen = false;
// The fade speeds the frames were shown at, each run once.
std::vector<int16_t> FadeSpeeds;

void CountFrames(const uint8_t*, uint32_t, void*) {
    const uint64_t n = host::PresentedFrameCount();
    if (n == LastFrame) return;
    LastFrame = n;
    ++Frames;
    const bool dead = LinkErrors.load() >= LINK_DEAD_ERRORS;
    if (dead) ++DeadFrames;
    if (Frames > 1 && host::FastClock()) FastFrameSeen = true;
    if (FadeSpeed != 0 && (FadeSpeeds.empty() || FadeSpeeds.back() != FadeSpeed))
        FadeSpeeds.push_back(FadeSpeed);
    // With KESTREL_PAGES_PNG_DIR=DIR the wait page and the dead-link page are kept as pictures.
    const char* dir = std::getenv("KESTREL_PAGES_PNG_DIR");
    if (dir != nullptr && (dead ? Frames == 3 : Frames == 40)) {
        if (const host::DisplayFrame* frame = host::RecentFrame())
            host::WriteFramePng(
                *frame, std::string(dir) + (dead ? "/page_link_dead.png" : "/page_link_wait.png"));
    }
    if (ComesBackAt != 0 && Frames == ComesBackAt) LinkErrors = 0;
    if (ClosedAt != 0 && Frames == ClosedAt) Link.link = 0;
}

int32_t LogicSteps = 0;
void CountStep() {
    ++LogicSteps;
}

class LinkWaitsTest : public pages_test::PageLoopTest {
protected:
    void SetUp() override {
        PageLoopTest::SetUp();
        host::SetDebugSink(testing_support::CollectDebugText, &messages_);
        // Linked to a machine that never answers.
        Link.link = 1;
        MachineNumber = 0;
        GameVars.IdleReload = 0xFFFFFFFFu;
        GameVars.IdleCounter = 0xFFFFFFFFu;
        GameVars.RaceExit = RACE_EXIT_NONE;
        LastFrame = host::PresentedFrameCount();
        Frames = DeadFrames = ComesBackAt = ClosedAt = 0;
        FastFrameSeen = false;
        FadeSpeeds.clear();
        LogicSteps = 0;
        host::SetExecuteObserver(CountFrames, nullptr);
    }
    void TearDown() override {
        host::SetExecuteObserver(nullptr, nullptr);
        LinkRunning = 0;
        LinkAborted = 0;
        LinkErrors = 0;
        LinkPacedBySteps = 0;
        Suspend = 0;
        AbortHook = nullptr;
        UseDPlayObject(nullptr);
        host::SetFastClock(true);
        host::SetDebugSink(nullptr, nullptr);
        PageLoopTest::TearDown();
    }
    std::vector<std::string> messages_;
};

// Not linked (the end of a playback on one machine): the wait returns at once, its fade stopped
// at black, no frame shown.
TEST_F(LinkWaitsTest, NotLinkedTheWaitReturnsAtOnceAtBlack) {
    Link.link = 0;
    LinkWaitForOther();
    EXPECT_EQ(Frames, 0);
    EXPECT_EQ(FadeSpeed, 0);
    EXPECT_EQ(FadeLevel, 0);
    EXPECT_EQ(FrameStep, 2);
}

// The first session of a linked race: the pages' idle count is still 0, so the wait page takes
// its time-out (code 4, a fade to black). START held all along gives the wait up only once the
// silent machine has been taken for dead, on the first frame of the dead-link page; the race
// then goes on alone, a slot complete at each tick, the other machine's half an idle pad.
TEST_F(LinkWaitsTest, StartGivesTheLinkUpOnTheFirstDeadFrameOnly) {
    GameVars.IdleReload = 0;
    GameVars.IdleCounter = 0;
    Suspend = 1;  // as the race leaves it while it loads
    host::SetKeyDown(KEY_ESCAPE, true);
    const uint32_t ticks = TickCount;
    LinkWaitForOther();
    EXPECT_GE(TickCount - ticks, uint32_t{LINK_DEAD_ERRORS} * TIMEOUT_TICKS);
    EXPECT_GT(Frames, 1) << "the wait page was shown first";
    EXPECT_EQ(DeadFrames, 1);
    EXPECT_EQ(uint16_t{GameVars.RaceExit}, RACE_EXIT_QUIT);
    EXPECT_EQ(FadeSpeed, 0);
    EXPECT_TRUE(testing_support::HasLine(messages_, "Link given up: racing alone"));
    EXPECT_EQ(LinkAborted.load(), 1u);
    EXPECT_EQ(LinkErrors.load(), 0u);
    EXPECT_EQ(Suspend.load(), 0);
    EXPECT_EQ(LinkPacedBySteps.load(), 1u);
    WaitTicks(0);
    ASSERT_TRUE(NextSlotComplete());
    EXPECT_EQ(RunInputFrames(CountStep), 1);
    EXPECT_EQ(CurrentPads[1].Buttons, 0xFFFF) << "no button of the other machine";
}

// The page of a dead link during the race ends when the player gives the link up, and when the
// link went down meanwhile (nothing more to wait for); the race's steps then go on.
TEST_F(LinkWaitsTest, TheLostLinkPageEndsWhenGivenUpOrWhenTheLinkIsDown) {
    struct Case {
        const char* name;
        bool startHeld;
        int32_t link;
        uint32_t aborted;
    };
    for (const Case& c : {Case{"START held", true, 1, 1}, Case{"link down", false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        host::SetKeyDown(KEY_ESCAPE, c.startHeld);
        WaitTicks(1);
        LinkAborted = 0;
        Link.link = c.link;
        LinkRunning = 1;
        LinkErrors = LINK_DEAD_ERRORS;
        FadeSpeed = 0;
        LinkLost();
        EXPECT_EQ(LinkAborted.load(), c.aborted);
        EXPECT_EQ(LinkErrors.load(), 0u);
        EXPECT_EQ(LinkPacedBySteps.load(), 1u);
        EXPECT_EQ(FadeSpeed, 16) << "the race fades in again";
        // The race then steps on, unpaused: the START that gave the link up, still held, is
        // not a press that pauses it.
        Link.link = 0;
        WaitTicks(3);
        EXPECT_GE(RunInputFrames(CountStep), 2);
        EXPECT_EQ(PauseState, 0);
        host::SetKeyDown(KEY_ESCAPE, false);
    }
}

// One frame of the dead-link page gives the link up only when START is held and the caller
// passes flag 0; without START, or with another flag, the link is kept.
TEST_F(LinkWaitsTest, ADeadFrameGivesTheLinkUpOnlyOnStartWithFlagZero) {
    struct Case {
        const char* why;
        bool startHeld;
        int32_t flag;
        uint32_t aborted;
    };
    for (const Case& c :
         {Case{"START, flag 0", true, 0, 1}, Case{"no START, flag 0", false, 0, 0},
          Case{"START, flag 1", true, 1, 0}, Case{"no START, flag 1", false, 1, 0}}) {
        SCOPED_TRACE(c.why);
        host::SetKeyDown(KEY_ESCAPE, c.startHeld);
        WaitTicks(1);
        LinkAborted = 0;
        LinkErrors = LINK_DEAD_ERRORS;
        LinkDeadFrame(c.flag);
        EXPECT_EQ(LinkAborted.load(), c.aborted);
        EXPECT_EQ(LinkErrors.load(), c.aborted == 1 ? 0u : uint32_t{LINK_DEAD_ERRORS});
        host::SetKeyDown(KEY_ESCAPE, false);
    }
}

// START on the dead-link page also comes from a game controller's start button, read as a
// digital or an analogue pad.
TEST_F(LinkWaitsTest, TheControllersStartGivesTheLinkUpToo) {
    for (const uint32_t type : {JOY_DIGITAL, JOY_ANALOGUE}) {
        SCOPED_TRACE(type);
        host::ScriptJoystick(host::ControllerJoystickCaps());
        ControlMode = CONTROL_JOYSTICK;
        JoyType = type;
        host::SetJoystickButtons(1u << host::JOY_BUTTON_START);
        WaitTicks(1);
        LinkAborted = 0;
        LinkRunning = 1;
        LinkErrors = LINK_DEAD_ERRORS;
        LinkLost();
        EXPECT_EQ(LinkAborted.load(), 1u);
        EXPECT_TRUE(testing_support::HasLine(messages_, "Link given up: racing alone"));
        host::SetJoystickButtons(0);
        host::RemoveScriptedJoystick();
        ControlMode = CONTROL_KEYBOARD;
        JoyType = JOY_DIGITAL;
        Link.link = 1;
        messages_.clear();
    }
}

// The dead-link page says its two lines, white over the darkened screen, whatever the game's
// language.
TEST_F(LinkWaitsTest, TheDeadLinkPageIsDrawnInEveryLanguage) {
    for (uint8_t language = 0; language < 6; ++language) {
        SCOPED_TRACE(int{language});
        GameVars.Language = language;
        Frames = 0;
        ComesBackAt = 3;
        LinkRunning = 1;
        LinkErrors = LINK_DEAD_ERRORS;
        FadeLevel = 255;  // the race on show
        FadeSpeed = 0;
        LinkLost();
        ASSERT_GE(Frames, 3);
        // The last page shown before the link came back: white lettering on the two lines'
        // rows only.
        const host::DisplayFrame* frame = host::RecentFrame(0);
        ASSERT_NE(frame, nullptr);
        auto whiteIn = [&](uint32_t top, uint32_t bottom) {
            int32_t n = 0;
            for (uint32_t y = top; y < bottom; ++y)
                for (uint32_t x = 0; x < 640; ++x) {
                    const uint32_t rgb = frame->Rgb(x, y);
                    n += (rgb >> 16) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0
                             ? 1
                             : 0;
                }
            return n;
        };
        EXPECT_GT(whiteIn(195, 225), 100) << "WAITING FOR OTHER PLAYER!";
        EXPECT_GT(whiteIn(285, 315), 100) << "PUSH START TO ABORT LINK";
        EXPECT_EQ(whiteIn(0, 180) + whiteIn(330, 480), 0);
    }
    GameVars.Language = 0;
}

// The link layer closes the link while the wait page shows: the wait ends at its next test, the
// page's fade (in by 16 a step) stopped where it stood.
TEST_F(LinkWaitsTest, ALinkClosedDuringTheWaitEndsIt) {
    ClosedAt = 50;
    LinkWaitForOther();
    EXPECT_EQ(Frames, 50);
    EXPECT_EQ(DeadFrames, 0);
    EXPECT_EQ(FadeSpeed, 0);
    EXPECT_EQ(FadeLevel, 255) << "faded in by then";
    EXPECT_EQ(FadeSpeeds, std::vector<int16_t>{16});
    EXPECT_EQ(uint16_t{GameVars.RaceExit}, RACE_EXIT_NONE);
    EXPECT_EQ(LinkAborted.load(), 0u);
}

// The other machine's pads come again while the page shows: it fades the race back in, and the
// frame that called it runs no logic step.
TEST_F(LinkWaitsTest, ALinkThatComesBackEndsThePageWithAFadeIn) {
    LinkRunning = 1;
    LinkErrors = LINK_DEAD_ERRORS;
    FadeLevel = 255;  // the race on show
    FadeSpeed = 0;
    AbortHook = LinkLost;
    ComesBackAt = 5;
    EXPECT_EQ(RunInputFrames(CountStep), 0);
    EXPECT_EQ(LogicSteps, 0);
    EXPECT_GE(Frames, 5);
    EXPECT_EQ(LinkAborted.load(), 0u);
    EXPECT_EQ(FadeSpeed, 16);
    EXPECT_EQ(FadeLevel, 0);
}

// Over a network the wait before a session keeps real time on a fast clock, and once it is over
// the race's steps have the fast clock again: they come as fast as both machines fill their
// slots, not at the real time of the tick.
TEST_F(LinkWaitsTest, OverANetworkTheWaitKeepsRealTimeAndTheRaceAfterItRunsFast) {
    host::UdpLinkOptions options;
    options.port = testing_support::FreeUdpPort();
    options.loopbackOnly = true;
    UseDPlayObject(host::CreateUdpLink(options));
    ClosedAt = 10;
    LinkWaitForOther();
    EXPECT_EQ(Frames, 10);
    EXPECT_FALSE(FastFrameSeen) << "the wait page keeps real time";
    EXPECT_EQ(LinkPacedBySteps.load(), 1u);
    EXPECT_TRUE(host::FastClock()) << "the race after the wait";
}

}  // namespace
