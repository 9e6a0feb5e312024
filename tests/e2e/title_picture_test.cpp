// The title and loading pictures on the headless display: the default data's title picture in
// the first presented frames, held for up to 300 frames or until a key, then a loading picture.
// The start-up's picture steps run here in the test's own process on the headless host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/keyboard.h"
#include "platform/control_words.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/graphics_device.h"
#include "platform/input.h"
#include "platform/key_presets.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/resource_set.h"
#include "platform/screen_picture.h"
#include "tests/support/support.h"
#include "tools/default_pictures.h"

namespace {

// Checks what reaches the headless display while the title and loading pictures are shown,
// comparing presented frames pixel for pixel with pictures drawn afresh by the tools. The fixture
// brings up host, memory pool, keyboard and graphics in that order for each test, since the
// picture calls work on this shared global state. One test lets the key wait run out; the other
// has a clock listener press a key partway through, then goes on to a loading picture.
constexpr uint32_t POOL_KB = 1024;

// A key pressed at a clock time, as a player would.
struct KeyAt {
    uint64_t timeMs;
    bool done;
};
void PressKey(uint64_t, void* user) {
    auto* key = static_cast<KeyAt*>(user);
    // The key is never released here; TearDown clears the key state so that it does not stay down
    // for the next test.
    host::SetKeyDown(KEY_SPACE, true);
    key->done = true;
}
uint64_t NextKey(void* user) {
    const auto* key = static_cast<KeyAt*>(user);
    // Once the key is pressed no further time is due, so the listener asks for the end of time
    // instead of a moment already past.
    return key->done ? UINT64_MAX : key->timeMs;
}

class TitlePictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(testing_support::SharedDefaultData()));
        pool.assign(POOL_KB * 1024, 0);
        // The pool gets a raw pointer into the vector, which must not be resized until TearDown
        // has withdrawn it.
        InitMemoryPool(pool.data(), POOL_KB);
        host::ResetDisplay();
        host::ClearKeyState();
        host::ResetKeyboardDevice();
        KeyboardAcquired = host::AcquireKeyboard() ? 1 : 0;
        Quit = 0;
        PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
        CurrentSet[0] = '\0';
        InitGraphics();
        ASSERT_EQ(CreateScreenPicture(), 1);
    }
    void TearDown() override {
        FreeScreenPicture();
        CloseGraphics();
        host::ResetDisplay();
        host::ClearKeyState();
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
        // The host goes last, after the display and keyboard calls above.
        host_.reset();
    }
    std::vector<uint8_t> pool;
    std::unique_ptr<testing_support::HeadlessHost> host_;
};

TEST_F(TitlePictureTest, TheTitleIsTheFirstPictureShownAndHeldForThreeHundredFrames) {
    const std::vector<uint16_t> title = tools::DrawTitlePicture();
    ASSERT_EQ(host::PresentedFrameCount(), 0u);
    ASSERT_EQ(LoadScreenPicture("license.spr"), 1);
    ShowScreenPicture();
    ASSERT_EQ(host::PresentedFrameCount(), 2u);
    for (uint32_t back : {0u, 1u}) {
        EXPECT_TRUE(host::RecentFrame(back)->pixels == title) << "frame " << 2 - back;
    }

    // The key wait presents the picture once per poll, one display frame each.
    const uint32_t start = host::TimeMs();
    CopyScreenPicture();
    EXPECT_EQ(WaitKeyOrButton(300), -1) << "no key: the wait ends at its limit";
    PresentTwice();
    // Two frames from showing the picture, 300 from the wait and two from PresentTwice: 304.
    EXPECT_EQ(host::PresentedFrameCount(), 2u + 300u + 2u);
    // The clock was read after the first two frames, which leaves 302 to account for.
    EXPECT_GE(host::TimeMs() - start, 302 * DISPLAY_FRAME_MS);
    for (uint32_t back = 0; back < host::KEPT_FRAMES; ++back) {
        const host::DisplayFrame* frame = host::RecentFrame(back);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->pixels == title) << "frame " << frame->number;
    }
}

TEST_F(TitlePictureTest, AKeyEndsTheTitleAndALoadingPictureFollows) {
    KeyAt key{host::TimeMs64() + 200, false};
    host::AddClockListener({PressKey, NextKey, &key});
    ASSERT_EQ(LoadScreenPicture("license.spr"), 1);
    ShowScreenPicture();
    CopyScreenPicture();
    EXPECT_EQ(WaitKeyOrButton(300), KEY_SPACE);
    const uint64_t shown = host::PresentedFrameCount();
    // Counted before PresentTwice: the two frames of ShowScreenPicture plus one for each whole
    // display frame in 200 ms, with up to two more allowed.
    EXPECT_GE(shown, 2u + 200 / DISPLAY_FRAME_MS);
    EXPECT_LE(shown, 2u + 200 / DISPLAY_FRAME_MS + 2);
    EXPECT_TRUE(host::RecentFrame()->pixels == tools::DrawTitlePicture());
    PresentTwice();

    const int16_t number = RandomRange(1, tools::LOADING_PICTURE_COUNT);
    LoadLoadingScreen(number);
    ShowScreenPicture();
    // Both of the latest frames must have changed, so no title picture is left in either; the
    // random number is printed on failure.
    EXPECT_TRUE(host::RecentFrame(0)->pixels == tools::DrawLoadingPicture(number)) << number;
    EXPECT_TRUE(host::RecentFrame(1)->pixels == tools::DrawLoadingPicture(number)) << number;
}

}  // namespace
