// The phrase queue with the sound timer on a thread of its own: the timer's tick counts the gap
// down and flags the next phrase, the main thread's frame step takes it, and nothing is shared
// but through the hand-off words (ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "sound/commentary.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/commentary_fixture.h"

namespace {

class CommentaryThreadsTest : public testing_support::CommentaryFixture {};

TEST_F(CommentaryThreadsTest, ThreePhrasesPlayInTurnBesideTheTimer) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(SayPhrases(200, {PhraseOf(PG_EVENT0, 0), PhraseOf(PG_EVENT0, 1), PhraseOf(PG_EVENT0, 2)}), 3);
    std::atomic<bool> done{false};
    std::thread timer([&] {
        while (!done.load()) {
            host::headless::AdvanceSound(2000);
            SoundTimerProc();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // The phrases move on with the timer's ticks, not with the clock: the deadline only guards
    // against a hang (a busy machine may stall either thread for seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int frames = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        ServiceCommentary();
        ++frames;
        if (PhraseQueue.Head.load() == 2 && CommentaryVoice.Playing) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done.store(true);
    timer.join();
    EXPECT_EQ(PhraseQueue.Head.load(), 2) << "after " << frames << " frames";
    EXPECT_EQ(CommentaryVoice.Playing, 1);
}

}  // namespace
