// Menu button repeat: edge-only and repeating buttons over runs of frames, the counter sets.
#include "platform/button_repeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t BUTTON = 5;

// The frames, of `frames`, on which the filter passed the button on, with the button held on
// the frames where held (frame) is true.
template <typename Held>
std::vector<int> PassedFrames(int frames, Held held, int32_t pad = COMBINED_PAD,
                              void (*filter)(int32_t, int32_t) = FilterMenuButton, int word = 0,
                              int32_t button = BUTTON) {
    std::vector<int> passed;
    for (int f = 0; f < frames; ++f) {
        MenuPads[word] = static_cast<uint16_t>(held(f) ? 1u << button : 0u);
        filter(button, pad);
        if (MenuPads[word] & 1u << button) passed.push_back(f);
    }
    return passed;
}

class ButtonRepeatTest : public ::testing::Test {
protected:
    void SetUp() override { InitButtonRepeat(15, 8); }
    void TearDown() override { MenuPads[0] = MenuPads[1] = 0; }
};

TEST_F(ButtonRepeatTest, AnEdgeOnlyButtonActsOncePerPress) {
    for (int32_t pad : {COMBINED_PAD, 0, 1}) {
        SCOPED_TRACE(pad);
        SetButtonRepeat(BUTTON, 0, pad);
        MenuPads[0] = 0;
        FilterMenuButton(BUTTON, pad);  // up before frame 0
        EXPECT_EQ(PassedFrames(
                      20, [](int f) { return f != 10; }, pad),
                  (std::vector<int>{0, 11}));
    }
}

TEST_F(ButtonRepeatTest, ARepeatingButtonActsOnThePressAfterTheDelayAndAtTheRate) {
    SetButtonRepeat(BUTTON, 1, 1);
    MenuPads[0] = 0;
    FilterMenuButton(BUTTON, 1);
    EXPECT_EQ(PassedFrames(
                  40, [](int) { return true; }, 1),
              (std::vector<int>{0, 16, 25, 34}));
    // Released and pressed again: at once, then after the delay again.
    EXPECT_EQ(PassedFrames(
                  20, [](int f) { return f >= 2; }, 1),
              (std::vector<int>{2, 18}));
}

TEST_F(ButtonRepeatTest, ModesSetWhileHeldWaitForARelease) {
    // Right after InitButtonRepeat: edge-only with counter 0, a held button acts once.
    EXPECT_EQ(PassedFrames(5, [](int) { return true; }), (std::vector<int>{0}));
    // Set edge-only while held: not passed on until released and pressed again.
    SetButtonRepeat(BUTTON, 0, COMBINED_PAD);
    EXPECT_EQ(PassedFrames(6, [](int f) { return f != 3; }), (std::vector<int>{4}));
    // Set repeating while held: the delay runs first.
    SetButtonRepeat(BUTTON, 1, COMBINED_PAD);
    EXPECT_EQ(PassedFrames(26, [](int) { return true; }), (std::vector<int>{15, 24}));
}

TEST_F(ButtonRepeatTest, TheTwoWordsShareACounterAndTheSetsAreApart) {
    SetButtonRepeat(BUTTON, 0, 0);
    SetButtonRepeat(BUTTON, 0, 1);
    MenuPads[0] = MenuPads[1] = 0;  // released first
    FilterMenuButton(BUTTON, 0);
    FilterMenuButton2(BUTTON, 1);
    MenuPads[0] = MenuPads[1] = 1u << BUTTON;
    FilterMenuButton(BUTTON, 0);
    FilterMenuButton2(BUTTON, 0);  // the same counter: already passed on
    EXPECT_EQ(MenuPads[0], 1u << BUTTON);
    EXPECT_EQ(MenuPads[1], 0u);
    MenuPads[1] = 1u << BUTTON;
    FilterMenuButton2(BUTTON, 1);  // pad 1's own counter
    EXPECT_EQ(MenuPads[1], 1u << BUTTON);
    // Other bits of the word are left alone, and out-of-range buttons and pads change nothing.
    MenuPads[0] = 0xFFFF;
    FilterMenuButton(BUTTON, 0);
    EXPECT_EQ(MenuPads[0], 0xFFFF & ~(1u << BUTTON));
    FilterMenuButton(16, 0);
    // Pad 2 has no counters: a held button 3 is passed on every time.
    FilterMenuButton(3, 2);
    FilterMenuButton(3, 2);
    SetButtonRepeat(-1, 1, 0);
    EXPECT_EQ(MenuPads[0], 0xFFFF & ~(1u << BUTTON));
}

// Buttons are 0 to 15: a number outside leaves every button of every set as it was, here
// edge-only, acting once however long it is held.
TEST_F(ButtonRepeatTest, AButtonOutsideTheSixteenChangesNoOther) {
    MenuPads[0] = 0;
    SetButtonRepeat(16, 1, COMBINED_PAD);
    SetButtonRepeat(16, 1, 0);
    SetButtonRepeat(-1, 1, 0);
    SetButtonRepeat(-1, 1, 1);
    FilterMenuButton(16, COMBINED_PAD);
    FilterMenuButton(16, 0);
    for (int32_t pad : {COMBINED_PAD, 0, 1}) {
        for (int32_t button : {0, 15}) {
            SCOPED_TRACE(testing::Message() << "pad " << pad << ", button " << button);
            EXPECT_EQ(PassedFrames(
                          40, [](int f) { return f > 0; }, pad, FilterMenuButton, 0, button),
                      (std::vector<int>{1}));
        }
    }
}

}  // namespace
