// The default circuits on the headless display: every circuit loads with the engine's world
// loaders and draws sky, scenery and objects; a camera riding the racing line of the first
// circuit for two seconds, two of its frames compared with the expected images; a wet circuit.
#include "tools/world_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine3d/scenery.h"
#include "engine3d/sky.h"
#include "engine3d/world_shading.h"
#include "tests/support/frame_checks.h"
#include "tests/support/support.h"

namespace {

// Keeps a frame that does not match where a developer can look at it.
std::string Keep(const host::DisplayFrame& frame, const std::string& name) {
    return testing_support::KeepFrame(frame, "world_" + name);
}

class WorldFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        host_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(testing_support::SharedDefaultData()));
    }
    void TearDown() override { host_.reset(); }

    std::unique_ptr<testing_support::HeadlessHost> host_;
};

struct Look {
    uint32_t skyTop = 0;    // pixels of the top rows near the sky's top colour
    uint32_t green = 0;     // grass, trees, the ribbon
    uint32_t ground = 0;    // pixels of the bottom rows not in the background colour
    uint32_t distinct = 0;  // colours in a sample of the frame
};

Look LookAt(const host::DisplayFrame& frame) {
    Look look;
    const uint32_t background = SkyColourHorizon;
    const uint32_t clear =
        (background & 0xFF) << 16 | (background & 0xFF00) | (background >> 16 & 0xFF);
    std::vector<uint32_t> seen;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t c = frame.Rgb(x, y);
            const uint32_t r = c >> 16, g = c >> 8 & 255, b = c & 255;
            const uint32_t t = SkyColourTop;
            if (y < 40 && std::abs(static_cast<int32_t>(r) - static_cast<int32_t>(t & 255)) < 40 &&
                std::abs(static_cast<int32_t>(g) - static_cast<int32_t>(t >> 8 & 255)) < 40 &&
                std::abs(static_cast<int32_t>(b) - static_cast<int32_t>(t >> 16 & 255)) < 40)
                ++look.skyTop;
            if (y > 300 && (c & 0xF8F8F8) != (clear & 0xF8F8F8)) ++look.ground;
            if (g > r + 16 && g > b + 16) ++look.green;
            if (x % 16 == 0 && y % 16 == 0 && std::find(seen.begin(), seen.end(), c) == seen.end())
                seen.push_back(c);
        }
    look.distinct = static_cast<uint32_t>(seen.size());
    return look;
}

// Circuits first to last, each loaded with the engine's loaders and drawn from three places.
void DrawCircuits(int32_t first, int32_t last) {
    for (int32_t id = first; id <= last; ++id) {
        SCOPED_TRACE(id);
        tools::WorldFrames frames;
        frames.Load(id, id == 7);
        EXPECT_GT(World.Columns * World.Rows, 4);
        EXPECT_EQ(SceneryModels.Count, 7 + 2) << "seven object models and two far ones";
        EXPECT_EQ(SkyDome == nullptr, id == BANDED_SKY_CIRCUIT);
        int32_t parts = 0, objects = 0, far = 0, skies = 0;
        for (int32_t k = 0; k < 3; ++k) {
            const host::DisplayFrame& frame =
                frames.Draw(frames.CameraAt(frames.LapNodes() * (k + 0.5) / 3));
            parts += SceneryDrawn.Parts;
            objects += SceneryDrawn.Objects;
            far += SceneryDrawn.Far;
            const Look look = LookAt(frame);
            if (look.skyTop > 640u * 40 * 9 / 10) ++skies;
            EXPECT_GT(look.ground, 640u * 179 * 9 / 10) << "the world below";
            EXPECT_GT(look.distinct, 40u) << "textured, lit scenery";
        }
        EXPECT_GE(skies, 2) << "sky above, but in a tunnel";
        EXPECT_GT(parts, 30);
        EXPECT_GT(objects, 0);
        EXPECT_EQ(far, 3 * 2);
    }
}

TEST_F(WorldFramesTest, TheFirstNineCircuitsLoadAndDrawSkySceneryAndObjects) {
    DrawCircuits(0, 8);
}

TEST_F(WorldFramesTest, TheOtherNineCircuitsLoadAndDrawSkySceneryAndObjects) {
    DrawCircuits(9, 17);
}

TEST_F(WorldFramesTest, ACameraRidingTheRacingLineForTwoSeconds) {
    tools::WorldFrames frames;
    frames.Load(0, false);
    // 60 frames at 30 a second, about 180 km/h along the line (nodes 14.5 m apart).
    constexpr double STEP = 50.0 / 30 / 14.5;
    uint64_t hashes[2] = {};
    int32_t withRibbon = 0;
    for (int32_t k = 0; k < 60; ++k) {
        const host::DisplayFrame& frame = frames.Draw(frames.CameraAt(2 + STEP * k));
        // The ribbon runs down the middle of the road ahead, below the horizon.
        uint32_t ribbon = 0;
        for (uint32_t y = 400; y < 480; ++y)
            for (uint32_t x = 280; x < 360; ++x) {
                const uint32_t c = frame.Rgb(x, y);
                const uint32_t r = c >> 16, g = c >> 8 & 255, b = c & 255;
                if (r > b + 30 && g > b + 20) ++ribbon;  // not the grey of the road
            }
        if (ribbon > 400) ++withRibbon;
        if (k == 20) hashes[0] = host::FrameHash(frame);
        if (k == 50) hashes[1] = host::FrameHash(frame);
        if (k == 20 || k == 50) Keep(frame, "ride_" + std::to_string(k));
    }
    EXPECT_EQ(withRibbon, 60) << "the racing line is drawn ahead in every frame";
    EXPECT_EQ(hashes[0], 5434119054127512210u)
        << "the expected image: " << testing::TempDir() << "world_ride_20.png";
    EXPECT_EQ(hashes[1], 9777925008784123967u)
        << "the expected image: " << testing::TempDir() << "world_ride_50.png";
}

TEST_F(WorldFramesTest, AWetCircuitUnderItsGreySky) {
    tools::WorldFrames frames;
    frames.Load(7, true);
    const host::DisplayFrame& frame = frames.Draw(frames.CameraAt(40));
    const uint32_t top = frame.Rgb(320, 2);
    const int32_t r = static_cast<int32_t>(top >> 16), g = static_cast<int32_t>(top >> 8 & 255),
                  b = static_cast<int32_t>(top & 255);
    EXPECT_EQ(SkyColourTop, WET_SKY_TOP);
    EXPECT_NEAR(r, 120, 8) << "the wet sky's top colour";
    EXPECT_NEAR(g, 136, 8);
    EXPECT_NEAR(b, 112, 8);
    EXPECT_EQ(host::FrameHash(frame), 3339714084169027022u)
        << "the expected image: " << Keep(frame, "wet");
}

}  // namespace
