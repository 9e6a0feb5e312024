// The race's cars on a default circuit with its world: the full field on the grid and the pole
// car close up, each compared with the expected image (its hash) and checked for what it must
// show.
#include "tools/car_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/frame_checks.h"
#include "tests/support/support.h"
#include "tools/team_cars.h"

namespace {

using testing_support::PixelsNear;

class CarFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tools::WriteCarFramesData(data.path(), 0, error)) << error;
        host_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(data.path()));
        frames = std::make_unique<tools::CarFrames>();
        ASSERT_TRUE(frames->Load(0, error)) << error;
    }
    void TearDown() override {
        frames.reset();
        host_.reset();
    }

    // Keeps a frame that does not match where a developer can look at it.
    static std::string Keep(const host::DisplayFrame& frame, const std::string& name) {
        return testing_support::KeepFrame(frame, "cars_" + name);
    }

    testing_support::TempDir data;
    std::unique_ptr<testing_support::HeadlessHost> host_;
    std::unique_ptr<tools::CarFrames> frames;
};

TEST_F(CarFramesTest, TheFullFieldOnTheGrid) {
    const host::DisplayFrame& frame = frames->DrawGrid();
    const uint32_t sky = frame.Rgb(320, 0);
    EXPECT_GT(sky & 255, sky >> 16) << "the sky above the field";
    // The last row is team 12's; more teams show up the grid, each in its own base colour.
    int teams = 0;
    for (int team = 0; team < tools::TEAM_CAR_COUNT; ++team)
        teams += PixelsNear(frame, tools::TeamLivery(team).base, 40) >= 6;
    EXPECT_GE(teams, 5);
    EXPECT_GT(PixelsNear(frame, tools::TeamLivery(12).base, 40), 2000u);
    EXPECT_EQ(host::FrameHash(frame), 10772931587777729839u)
        << "the expected image (a meant change to the cars, the circuit or its world needs a new "
           "hash); this frame: "
        << Keep(frame, "grid");
}

TEST_F(CarFramesTest, ThePoleCarCloseUp) {
    const host::DisplayFrame& frame = frames->DrawClose();
    EXPECT_GT(PixelsNear(frame, tools::TeamLivery(0).base, 48), 3000u) << "team 0's body";
    EXPECT_GT(PixelsNear(frame, 0xE8E8E0, 24), 20u) << "the helmet's shell";
    EXPECT_GT(PixelsNear(frame, 0x101010, 16), 4000u) << "the tyres, the shadow and the arms";
    EXPECT_GT(PixelsNear(frame, 0x806C08, 24), 300u) << "the player's marker above the car";
    EXPECT_EQ(host::FrameHash(frame), 13490186871129857422u)
        << "the expected image (a meant change to the cars, the circuit or its world needs a new "
           "hash); this frame: "
        << Keep(frame, "close");
}

}  // namespace
