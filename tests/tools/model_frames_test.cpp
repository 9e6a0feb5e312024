// The default car drawn on the headless display from a camera and lit: the frame compared with
// the expected image (its hash), and what any frame of it must show.
#include "tools/model_frames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/frame_checks.h"
#include "tests/support/support.h"
#include "tools/default_car.h"

namespace {

// Writes the default car's models into a temporary data root, starts a headless host on it, and
// draws the car from two fixed views. LookAt reduces a frame to pixel counts and a peak
// brightness, which give readable bounds on what is visible. The frame hash then demands the exact
// image. The counts help tell a small drawing difference from a missing or unlit car.
class ModelFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The models have to be in place before the host starts, as its settings name this
        // directory as the data root.
        ASSERT_TRUE(tools::WriteDefaultCarModels(data.path(), &error)) << error;
        host_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(data.path()));
    }
    void TearDown() override { host_.reset(); }

    // Keeps a frame that does not match where a developer can look at it.
    static std::string Keep(const host::DisplayFrame& frame, const std::string& name) {
        return testing_support::KeepFrame(frame, "car_" + name);
    }

    // Declared before the host so that it is destroyed after it. The directory then outlasts the
    // host even without TearDown.
    testing_support::TempDir data;
    std::unique_ptr<testing_support::HeadlessHost> host_;
};

struct Look {
    uint32_t car = 0;     // pixels off the background
    uint32_t orange = 0;  // the livery's accent
    uint32_t blue = 0;    // its base
    uint32_t brightest = 0;
};

Look LookAt(const host::DisplayFrame& frame) {
    Look look;
    // The top left pixel stands for the background, so a view has to leave that corner free of the
    // car.
    const uint32_t background = frame.Rgb(0, 0);
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t c = frame.Rgb(x, y);
            if (c == background) continue;
            ++look.car;
            const uint32_t r = c >> 16, g = c >> 8 & 255, b = c & 255;
            // A pixel of 200, 120, 40 counts as orange and one of 40, 60, 120 as blue. The two
            // tests exclude each other, and greys meet neither.
            if (r > 2 * b && r > g && r > 96) ++look.orange;
            if (b > r + 24 && b > g) ++look.blue;
            look.brightest = std::max(look.brightest, r + g + b);
        }
    }
    return look;
}

TEST_F(ModelFramesTest, TheDefaultCarFromTheFrontLeft) {
    tools::ModelFrames frames;
    std::string error;
    ASSERT_TRUE(frames.Load(tools::DEFAULT_CAR_MODEL, error)) << error;
    const host::DisplayFrame& frame = frames.Draw(tools::FRONT_LEFT_VIEW);
    const Look look = LookAt(frame);
    // Of 307200 pixels the car has to cover more than 15360 and fewer than 153600.
    EXPECT_GT(look.car, 640u * 480u / 20) << "the car fills a good part of the frame";
    EXPECT_LT(look.car, 640u * 480u / 2);
    EXPECT_GT(look.blue, look.car / 4) << "mostly the base colour";
    EXPECT_GT(look.orange, look.car / 50) << "with the accent stripes";
    EXPECT_GT(look.brightest, 3u * 160) << "lit tops";
    // The streamed text is evaluated only when the comparison fails, so Keep stores a frame only
    // then.
    EXPECT_EQ(host::FrameHash(frame), 17963992444600952968u)
        << "the expected image; this frame: " << Keep(frame, "front_left");
}

TEST_F(ModelFramesTest, FromBehindOnTheRightAndInHalfLight) {
    tools::ModelFrames frames;
    std::string error;
    ASSERT_TRUE(frames.Load(tools::DEFAULT_CAR_MODEL, error)) << error;
    const host::DisplayFrame& frame = frames.Draw(tools::REAR_RIGHT_VIEW);
    const Look full = LookAt(frame);
    EXPECT_GT(full.car, 640u * 480u / 20);
    EXPECT_EQ(host::FrameHash(frame), 4161373397155256222u)
        << "the expected image; this frame: " << Keep(frame, "rear_right");

    tools::ModelViewAngle dim = tools::REAR_RIGHT_VIEW;
    // Only the light changes, so the outline must stay pixel for pixel the same. The limit of 6/10
    // leaves some room above one half: a peak of 600 has to drop below 360.
    dim.light = 64;
    const Look half = LookAt(frames.Draw(dim));
    EXPECT_EQ(half.car, full.car) << "the same pixels";
    EXPECT_LT(half.brightest, full.brightest * 6 / 10) << "at half the light";
}

}  // namespace
