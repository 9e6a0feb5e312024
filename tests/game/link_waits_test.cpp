// The race's waits on the other machine: the wait before a session and the page of a link gone
// quiet during the race, against a machine that never answers.
#include "game/link_waits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/timer.h"
#include "platform/control_words.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "tests/support/input_state.h"
#include "tests/support/support.h"

namespace {

class LinkWaitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(dir_.path()));
        host::SetDebugSink(testing_support::CollectDebugText, &messages_);
        testing_support::ResetTickInputs();
        testing_support::ResetTickWords();
        ProgramPhase = PHASE_RACE;
        SelectKeyPreset(0);
        host::SetFastClock(true);
        host::SetTimerMode(host::TimerMode::Clocked);
        TrapVBL();
        testing_support::IdleLocalPads();
        // Linked to a machine that never answers.
        Link.link = 1;
        MachineNumber = 0;
    }
    void TearDown() override {
        StopVBL();
        host::SetTimerMode(host::TimerMode::Threaded);
        host::SetFastClock(false);
        host::ClearKeyState();
        Link.link = 0;
        LinkRunning = 0;
        LinkAborted = 0;
        LinkErrors = 0;
        LinkPacedBySteps = 0;
        Suspend = 0;
        testing_support::ResetTickWords();
        host::SetDebugSink(nullptr, nullptr);
        host_.reset();
    }

    testing_support::TempDir dir_;
    std::unique_ptr<testing_support::HeadlessHost> host_;
    std::vector<std::string> messages_;
};

// START held all along gives the wait up only once the silent machine has been taken for dead;
// the race then goes on alone, a slot complete at each tick.
TEST_F(LinkWaitsTest, StartEndsTheSessionWaitOnlyOnceTheOtherMachineReadsDead) {
    Suspend = 1;  // as the race leaves it while it loads
    host::SetKeyDown(KEY_ESCAPE, true);
    const uint32_t ticks = TickCount;
    LinkWaitForOther();
    EXPECT_GE(TickCount - ticks, uint32_t{LINK_DEAD_ERRORS} * TIMEOUT_TICKS);
    EXPECT_TRUE(testing_support::HasLine(messages_, "WAITING FOR OTHER PLAYER!"));
    EXPECT_EQ(LinkAborted.load(), 1u);
    EXPECT_EQ(LinkErrors.load(), 0u);
    EXPECT_EQ(Suspend.load(), 0);
    EXPECT_EQ(LinkPacedBySteps.load(), 1u);
    WaitTicks(0);
    EXPECT_TRUE(NextSlotComplete());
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
        LinkAborted = 0;
        Link.link = c.link;
        LinkRunning = 1;
        LinkErrors = LINK_DEAD_ERRORS;
        LinkLost();
        EXPECT_EQ(LinkAborted.load(), c.aborted);
        EXPECT_EQ(LinkErrors.load(), 0u);
        EXPECT_EQ(LinkPacedBySteps.load(), 1u);
    }
}

}  // namespace
