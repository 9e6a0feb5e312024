// The picture offset: the race set-up puts the record's offset in force, and every frame shown
// from then on is moved right and down by it on the monitor.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/race/game_vars.h"
#include "host/display_frames.h"
#include "host/headless/display_controls.h"
#include "host/host.h"
#include "platform/game_record.h"
#include "platform/picture_offset.h"
#include "race/rosters.h"
#include "tests/support/support.h"

namespace {

// Both tests present one marked 640 x 480 frame on a headless host and read back the pixels the
// monitor would show. One sets the offset through InitGameVars and the fixture's record, the other
// sets it directly. The offset is global state, so teardown zeroes it before the host stops.
constexpr uint32_t W = 640, H = 480;

class PictureOffsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host::Start(testing_support::HeadlessSettings()));
        record = GameRecord{};
        record.Fuel[0] = record.Fuel[1] = 50;
        record.Driver2 = -1;
        Record = &record;
        InitDriverRoster();
        InitTeamRoster();
    }
    void TearDown() override {
        SetPictureOffset(0, 0);
        // Record points into this fixture, which is destroyed after each test, so the pointer must
        // not outlive it.
        Record = nullptr;
        host::Stop();
    }
    // Shows a frame that is white at its top-left pixel and grey everywhere else.
    static const host::DisplayFrame& ShowMarkedFrame() {
        // 0x4208 is red 8, green 16, blue 8 in 565: not black, so picture and uncovered border can
        // be told apart.
        std::vector<uint16_t> pixels(W * H, 0x4208);
        pixels[0] = 0xFFFF;
        host::FrameView view;
        view.pixels = reinterpret_cast<const uint8_t*>(pixels.data());
        view.pitch = static_cast<int32_t>(W * 2);
        view.width = W;
        view.height = H;
        view.format = host::Format565();
        host::PresentDisplayFrame(view);
        return *host::RecentFrame();
    }
    GameRecord record{};
};

TEST_F(PictureOffsetTest, TheRaceSetUpMovesThePictureByTheRecordsOffset) {
    const struct { uint8_t x, y; } cases[] = {{0, 0}, {3, 2}, {40, 0}, {0, 17}};
    for (const auto& c : cases) {
        // The unary plus promotes the uint8_t to int, so it prints as a number and not as a
        // character.
        SCOPED_TRACE(testing::Message() << "offset " << +c.x << ", " << +c.y);
        record.ScreenX = c.x;
        record.ScreenY = c.y;
        InitGameVars(&record);
        EXPECT_EQ(PictureOffsetX, c.x);
        EXPECT_EQ(PictureOffsetY, c.y);
        const host::DisplayFrame& frame = ShowMarkedFrame();
        EXPECT_EQ(frame.Rgb(c.x, c.y), 0xFFFFFFu) << "the marked pixel moved with the picture";
        // At offset 0 there is no border, and c.x - 1u would wrap round. For {3, 2} the pixel read
        // is (2, 7).
        if (c.x > 0) {
            EXPECT_EQ(frame.Rgb(c.x - 1u, c.y + 5u), 0u) << "black left of the picture";
        }
        if (c.y > 0) {
            EXPECT_EQ(frame.Rgb(c.x + 5u, c.y - 1u), 0u) << "black above the picture";
        }
        EXPECT_NE(frame.Rgb(W - 1, H - 1), 0u) << "the picture reaches the far corner";
    }
}

TEST_F(PictureOffsetTest, AnOffsetPastTheFrameLeavesItBlack) {
    // Column 645 lies past the last one, 639, so no part of the picture is visible although row 3
    // is in range.
    SetPictureOffset(W + 5, 3);
    const host::DisplayFrame& frame = ShowMarkedFrame();
    EXPECT_EQ(frame.Rgb(W - 1, H - 1), 0u);
    EXPECT_EQ(frame.Rgb(0, 3), 0u);
}

}  // namespace
