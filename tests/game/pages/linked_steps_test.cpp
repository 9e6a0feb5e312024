// Linked machines run the same steps on the same slots, but each groups them into frames of its
// own: a busy machine finds several slots waiting and takes up to five in one frame. The pages
// between the link's wait and the race (a session's title page, the starting grid) end at a step;
// the slots after that step belong to what comes next (the race's first steps), so a page must
// end on the same slot on both machines however its slots fell into frames. Here the queue is fed
// by hand, n complete slots before every n-th frame, as the link fills it on a machine whose
// frames take that long; the tick never runs.
#include <gtest/gtest.h>

#include <mutex>

#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/race/game_vars.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/timer.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "tests/support/input_state.h"
#include "tests/support/pages_frame.h"

namespace {

// The player presses ENTER (the pad's FACE DOWN) in this slot only: it ends the page.
constexpr uint32_t ENTER_SLOT = 40;

uint32_t Burst = 1;
uint32_t SlotsFed = 0;
uint64_t FirstFrame = 0;
uint64_t LastFrame = 0;

// Before every Burst-th presented frame, Burst more complete slots (both halves the same pad):
// the next frame finds them all waiting and takes them in one go.
void FeedSlots(const uint8_t*, uint32_t, void*) {
    const uint64_t frame = host::PresentedFrameCount();
    if (frame == LastFrame) return;
    LastFrame = frame;
    if ((frame - FirstFrame) % Burst != 0) return;
    std::lock_guard<std::mutex> hold(InputLock);
    for (uint32_t n = 0; n < Burst; ++n) {
        const uint16_t write = InputQueue.WriteIndex;
        if (write == InputQueue.ReadIndex) return;  // full
        ++SlotsFed;
        const PadPacket pad =
            SlotsFed == ENTER_SLOT ? testing_support::Pressed(PAD_FACE_DOWN) : IdlePadPacket();
        InputQueue.Slots[write][0] = InputQueue.Slots[write][1] = pad;
        InputQueue.SlotState[write].store(SLOT_COMPLETE, std::memory_order_release);
        InputQueue.WriteIndex = static_cast<uint16_t>((write + 1) % INPUT_SLOTS);
    }
}

// The complete slots waiting in the queue.
uint32_t SlotsWaiting() {
    uint32_t n = 0;
    for (const auto& state : InputQueue.SlotState) n += state.load() == SLOT_COMPLETE ? 1 : 0;
    return n;
}

void NoPage() {}

class LinkedStepsTest : public pages_test::PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        testing_support::ResetTickInputs();
        testing_support::ResetTickWords();
        ProgramPhase = PHASE_RACE;
        host::SetFastClock(true);
        // A tick exists (the pages run only then) but never fires: the test fills the queue.
        host::SetTimerMode(host::TimerMode::Manual);
        TrapVBL();
        InitDriverRoster();
        InitTeamRoster();
        GameVars.QualifyCount = 4;
        for (int32_t i = 0; i < 4; ++i)
            QualifyingOrder[i] = {90000u + 10u * i, static_cast<uint16_t>(i)};
        GameVars.IdleReload = 0xFFFFFFFFu;
        GameVars.RaceExit = RACE_EXIT_NONE;
        // Linked and running: the pages take the queue as it stands (alone, each would empty it).
        Link.link = 1;
        LinkRunning = 1;
        host::SetExecuteObserver(FeedSlots, nullptr);
    }
    void TearDown() override {
        host::SetExecuteObserver(nullptr, nullptr);
        StopVBL();
        host::SetTimerMode(host::TimerMode::Threaded);
        host::SetFastClock(false);
        LinkRunning = 0;
        Link.link = 0;
        testing_support::ResetTickWords();
        MenuInputMode = 0;
        Clear();
    }

    // Runs the page from an empty queue fed in bursts of `burst` slots; the steps it ran.
    static uint32_t StepsOfPage(void (*page)(), uint32_t burst) {
        ResetInputQueue();
        testing_support::IdleLocalPads();
        Burst = burst;
        SlotsFed = 0;
        FirstFrame = LastFrame = host::PresentedFrameCount();
        page();
        return StepCount;
    }
};

void TitlePage() {
    RunInRaceScreen(NoPage, PAGE_PROMPT);
}

void LoadingPage() {
    RunInRaceScreen(NoPage, PAGE_LOADING);
}

// A page ends at a step: the title page and the grid when the fade out that ENTER started has
// ended, the loading page once it has faded fully in. It ends at the same step whether one slot
// or five came to a frame, and the slots fed after that step are left waiting for the race.
TEST_F(LinkedStepsTest, PagesEndOnTheSameSlotHoweverTheSlotsFallIntoFrames) {
    struct Case {
        const char* name;
        void (*page)();
        uint16_t endLevel;
    };
    for (const Case& c :
         {Case{"title page", TitlePage, 0}, Case{"starting grid", RunGridSequence, 0},
          Case{"loading page", LoadingPage, 255}}) {
        SCOPED_TRACE(c.name);
        const uint32_t steps = StepsOfPage(c.page, 1);
        EXPECT_EQ(FadeLevel, c.endLevel);
        if (c.endLevel == 0) {
            EXPECT_GT(steps, ENTER_SLOT) << "the fade out takes steps";
        }
        for (const uint32_t burst : {2u, 3u, 4u, 5u}) {
            SCOPED_TRACE(burst);
            EXPECT_EQ(StepsOfPage(c.page, burst), steps);
            EXPECT_EQ(FadeLevel, c.endLevel);
            // The slots fed after the page's last step all wait, complete, in the queue.
            EXPECT_EQ(SlotsWaiting(), SlotsFed - steps);
        }
    }
}

}  // namespace
