// The screen fade: level, speed, the two steps the end level is held, and restarts.
#include <gtest/gtest.h>

#include "platform/frame_pacing.h"

namespace {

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
