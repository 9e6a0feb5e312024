// The race's scene: a drawn race frame shows the circuit and the field (not the loading picture)
// from the view camera; the sprite frames and fonts the race display loads; the tunnel light fade;
// circuit 4's sky rules.
#include "game/display/race_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine3d/geometry.h"
#include "engine3d/sky.h"
#include "engine3d/world_shading.h"
#include "game/display/track_cameras.h"
#include "game/display/view_camera.h"
#include "host/headless/display_controls.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "tests/support/frame_checks.h"
#include "tests/support/page_buffers.h"
#include "tests/support/support.h"
#include "tools/race_frames.h"
#include "tools/team_cars.h"

namespace {

using testing_support::PixelsNear;

class RaceDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tools::WriteRaceFramesData(data.path(), 0, error)) << error;
        host_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(data.path()));
        frames = std::make_unique<tools::RaceFrames>();
    }
    void TearDown() override {
        frames.reset();
        host_.reset();
    }
    static std::string Keep(const host::DisplayFrame& frame, const std::string& name) {
        return testing_support::KeepFrame(frame, "race_" + name);
    }

    testing_support::TempDir data;
    std::unique_ptr<testing_support::HeadlessHost> host_;
    std::unique_ptr<tools::RaceFrames> frames;
};

int32_t TeamOf(int32_t car) {
    return DriverRoster[Cars[car].Driver].Team;
}

TEST_F(RaceDisplayTest, ADrawnRaceFrameShowsTheCircuitAndTheField) {
    frames->Load(0, 0, 3, true);
    // Every frame of PARTY.SPR's list was found, the logo last; the fonts are loaded.
    EXPECT_EQ(RaceSpriteFrames.Logo - RaceSpriteFrames.Number0, RACE_SPRITE_FRAME_COUNT - 1);
    EXPECT_EQ(RaceSpriteFrames.ArcMph + 1, RaceSpriteFrames.ArcSlash - 1) << "ARCKPH between";
    EXPECT_GT(FrameTable[RaceSpriteFrames.Logo][0].Rect.W, 64) << "the logo, not an empty frame";
    EXPECT_EQ(TimingFont, MainFont + 2);
    ASSERT_EQ(GameVars.NumCars, MAX_CARS) << "the whole field on the grid";
    const int32_t last = frames->LastOnGrid();
    frames->View(last);
    const host::DisplayFrame& frame = frames->Draw();
    Keep(frame, "grid");
    const uint32_t sky = frame.Rgb(320, 2);
    EXPECT_GT(sky & 255, sky >> 16) << "the sky above the circuit";
    // The viewed car at the back of the grid fills the lower middle in its team's colour.
    EXPECT_GT(PixelsNear(frame, tools::TeamLivery(TeamOf(last)).base, 40), 1500u)
        << Keep(frame, "grid");
}

TEST_F(RaceDisplayTest, TheCarsAheadOnTheGridAreDrawnInTheirTeamsColours) {
    frames->Load(0, 0, 3, true);
    const int32_t last = frames->LastOnGrid();
    frames->View(last);
    const host::DisplayFrame field = frames->Draw();
    Keep(field, "grid_field");
    // The same view with every other car taken off the circuit: what changes is the field.
    for (int32_t c = 0; c < GameVars.NumCars; ++c)
        if (c != last) Cars[c].Body.Position.z = -200000;
    const host::DisplayFrame alone = frames->Draw();
    Keep(alone, "grid_alone");
    uint32_t changed = 0, below = 0;
    bool seen[tools::TEAM_CAR_COUNT] = {};
    for (uint32_t y = 0; y < field.height; ++y)
        for (uint32_t x = 0; x < field.width; ++x) {
            const uint32_t c = field.Rgb(x, y);
            if (c == alone.Rgb(x, y)) continue;
            ++changed;
            below += y > field.height * 3 / 4;
            for (int t = 0; t < tools::TEAM_CAR_COUNT; ++t) {
                const uint32_t base = tools::TeamLivery(t).base;
                bool near = true;
                for (int shift : {16, 8, 0}) {
                    const int d =
                        static_cast<int>(c >> shift & 255) - static_cast<int>(base >> shift & 255);
                    near = near && d <= 24 && d >= -24;
                }
                seen[t] = seen[t] || near;
            }
        }
    EXPECT_GT(changed, 2000u) << "the field ahead is drawn";
    EXPECT_EQ(below, 0u) << "the others are ahead, up the grid, not under the viewed car";
    // The rows just ahead hold other teams' cars, each in its own livery.
    int32_t teams = 0;
    for (int32_t c = 0; c < GameVars.NumCars; ++c) {
        const int32_t team = TeamOf(c);
        if (c == last || CarAIs[c].Position < CarAIs[last].Position - 6 || team < 0 ||
            team >= tools::TEAM_CAR_COUNT)
            continue;
        if (seen[team]) ++teams;
        seen[team] = false;  // each team once
    }
    EXPECT_GE(teams, 3) << "liveries of the cars in the rows ahead";
}

TEST_F(RaceDisplayTest, TheRacingLineIsDrawnOnTheRoadAheadOnlyWhenItIsOn) {
    frames->Load(0, 0, 3, true);
    frames->View(frames->LastOnGrid());
    uint32_t changed[3] = {}, lower[3] = {};
    const uint8_t line[3] = {0, 1, 0};  // off, on, off again
    host::DisplayFrame first;
    for (int k = 0; k < 3; ++k) {
        GameVars.RacingLine = line[k];
        const host::DisplayFrame frame = frames->Draw();
        Keep(frame, "line" + std::to_string(k));
        if (k == 0) first = frame;
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x)
                if (frame.Rgb(x, y) != first.Rgb(x, y)) {
                    ++changed[k];
                    lower[k] += y >= frame.height / 3;
                }
    }
    GameVars.RacingLine = 0;
    EXPECT_GT(changed[1], 500u) << "the ribbon on the road";
    EXPECT_EQ(lower[1], changed[1]) << "on the road, below the horizon";
    EXPECT_EQ(changed[2], 0u) << "off again: nothing of the line is left";
}

// The ribbon starts from the viewed car's own line node: on the first frame after the view goes
// to a car far round the lap it lies on the road ahead of that car, as if no other car had been
// viewed before.
TEST_F(RaceDisplayTest, TheRacingLineFollowsAtOnceWhenAnotherCarIsViewed) {
    frames->Load(0, 0, 3, true);
    frames->Step(1200);
    // The two cars farthest apart.
    int32_t a = 0, b = 0;
    int64_t apart = 0;
    for (int32_t i = 0; i < GameVars.NumCars; ++i)
        for (int32_t j = 0; j < GameVars.NumCars; ++j) {
            const int64_t dx = Cars[i].Body.Position.x - Cars[j].Body.Position.x;
            const int64_t dz = Cars[i].Body.Position.y - Cars[j].Body.Position.y;
            if (dx * dx + dz * dz > apart) {
                apart = dx * dx + dz * dz;
                a = i;
                b = j;
            }
        }
    ASSERT_GT(apart, int64_t{60000} * 60000) << "the field spread round the lap";
    GameVars.RacingLine = 0;
    frames->View(b);
    const host::DisplayFrame plain = frames->Draw();
    GameVars.RacingLine = 1;
    const host::DisplayFrame alone = frames->Draw();
    frames->View(a);
    frames->Draw();
    frames->Draw();
    frames->View(b);
    const host::DisplayFrame after = frames->Draw();
    Keep(after, "line_after_view");
    GameVars.RacingLine = 0;
    uint32_t ribbon = 0, differ = 0;
    for (uint32_t y = 0; y < after.height; ++y)
        for (uint32_t x = 0; x < after.width; ++x) {
            ribbon += after.Rgb(x, y) != plain.Rgb(x, y);
            differ += after.Rgb(x, y) != alone.Rgb(x, y);
        }
    EXPECT_GT(ribbon, 500u) << "the ribbon on the road ahead of the car now viewed";
    EXPECT_EQ(differ, 0u) << "as drawn with no other car viewed before";
}

TEST_F(RaceDisplayTest, MidRaceTheViewFollowsTheViewedCar) {
    frames->Load(0, 0, 3, true);
    frames->Step(600);
    const LongVector& car = Cars[GameVars.ViewedCar].Body.Position;
    const LongVector eye = ViewEye();
    EXPECT_LT(std::abs(eye.x - car.x) + std::abs(eye.y - car.y), 2000) << "behind the car";
    const host::DisplayFrame& frame = frames->Draw();
    Keep(frame, "race");
    const int32_t team = Cars[GameVars.ViewedCar].Driver / 2 % tools::TEAM_CAR_COUNT;
    EXPECT_GT(PixelsNear(frame, tools::TeamLivery(team).base, 40), 1000u) << Keep(frame, "race");
}

TEST_F(RaceDisplayTest, ACarInATunnelDimsOverFourteenFrames) {
    frames->Load(0, 0, 3);
    const int32_t c = GameVars.ViewedCar;
    Cars[c].Tunnel = 1;
    int32_t frame = 0;
    while (CarLightLevel[c] > CAR_LIGHT_TUNNEL && frame < 40) {
        DrawRaceCars();
        ++frame;
    }
    EXPECT_EQ(frame, 14) << "144 down to 32 by 8 a frame";
    Cars[c].Tunnel = 0;
    DrawRaceCars();
    EXPECT_EQ(CarLightLevel[c], CAR_LIGHT_TUNNEL + CAR_LIGHT_STEP);
}

TEST_F(RaceDisplayTest, TheSkyRulesOfCircuitFour) {
    frames->Load(0, 0, 3);
    // Circuit 0 with the sky off clears to the pale blue; circuit 4 with it off draws no
    // background of its own and no backdrop, and with it on draws the bands and ground.
    const struct {
        int16_t circuit;
        uint8_t sky;
    } cases[] = {{0, 0}, {4, 0}, {4, 1}, {0, 1}};
    uint32_t top[4] = {};
    for (int k = 0; k < 4; ++k) {
        GameVars.Circuit = cases[k].circuit;
        SkyEnabled = cases[k].sky;
        // The colour a frame sets is the next frame's clear.
        SetBackgroundColour(10.0f, 20.0f, 30.0f);
        frames->Draw();
        if (cases[k].circuit == 4) SetBackgroundColour(10.0f, 20.0f, 30.0f);
        const host::DisplayFrame& frame = frames->Draw();
        top[k] = frame.Rgb(4, 2);
    }
    SkyEnabled = 1;
    auto close = [](uint32_t c, uint32_t rgb) {
        for (int shift : {16, 8, 0}) {
            const int d = static_cast<int>(c >> shift & 255) - static_cast<int>(rgb >> shift & 255);
            if (d > 8 || d < -8) return false;
        }
        return true;
    };
    EXPECT_FALSE(close(top[0], 0x0A141E)) << "sky off: the pale blue (under the backdrop)";
    EXPECT_TRUE(close(top[1], 0x0A141E))
        << "circuit 4, sky off: nothing, not " << std::hex << top[1];
    EXPECT_FALSE(close(top[2], 0x0A141E)) << "circuit 4, sky on: the banded sky";
    EXPECT_FALSE(close(top[3], 0xB1E9F0)) << "sky on: the gradient";
}

// Circuit 4's sky is the gradient with a band and a flat ground below the horizon; every other
// circuit's is the gradient alone, over the backdrop; with the sky off the others clear to the
// pale blue 177, 233, 240. The sky's colours are made unmistakable (blue at the top, green at the
// horizon, magenta for the ground) and the circuit is left out, so that the whole sky is seen.
TEST_F(RaceDisplayTest, CircuitFourHasTheBandedSkyTheOthersTheGradient) {
    frames->Load(0, 0, 3);
    frames->View(frames->LastOnGrid());
    auto close = [](uint32_t c, uint32_t rgb) {
        for (int shift : {16, 8, 0}) {
            const int d = static_cast<int>(c >> shift & 255) - static_cast<int>(rgb >> shift & 255);
            if (d > 8 || d < -8) return false;
        }
        return true;
    };
    const struct {
        int16_t circuit;
        uint8_t sky;
        bool ground;  // the flat ground of the banded sky
    } cases[] = {{4, 1, true}, {0, 1, false}, {7, 1, false}, {0, 0, false}, {7, 0, false}};
    for (const auto& c : cases) {
        const std::string name = "sky" + std::to_string(c.circuit) + "_" + std::to_string(c.sky);
        SCOPED_TRACE(name);
        GameVars.Circuit = c.circuit;
        SkyEnabled = c.sky;
        SkyColourTop = 0xFF0000;      // blue (red in the low byte)
        SkyColourHorizon = 0x00FF00;  // green
        SkyColourGround = 0xFF00FF;   // magenta
        const int32_t columns = World.Columns;
        World.Columns = 0;
        frames->Draw();  // the colour a frame sets is the next frame's clear
        const host::DisplayFrame& frame = frames->Draw();
        World.Columns = columns;
        const uint32_t ground = PixelsNear(frame, 0xFF00FF, 24);
        const uint32_t top = frame.Rgb(4, 2);
        if (c.sky == 0) {
            EXPECT_TRUE(close(top, 0xB1E9F0)) << std::hex << top << " " << Keep(frame, name);
            EXPECT_EQ(ground, 0u);
            continue;
        }
        EXPECT_TRUE(close(top, 0x0000FF)) << "the gradient's top, " << std::hex << top;
        // Down the left edge the gradient turns from blue to green towards the horizon.
        uint32_t y = 2, greenest = 0;
        for (; y < frame.height && !close(frame.Rgb(4, y), 0xFF00FF); ++y)
            greenest = std::max(greenest, frame.Rgb(4, y) >> 8 & 255);
        EXPECT_GT(greenest, 128u) << Keep(frame, name);
        if (c.ground) {
            // Below the horizon the ground, the whole width down to the bottom (but the cars).
            EXPECT_GT(y, frame.height / 4);
            EXPECT_LT(y, frame.height / 2);
            EXPECT_GT(ground, (frame.height - y) * frame.width * 3 / 4) << Keep(frame, name);
            for (uint32_t x : {2u, frame.width / 2, frame.width - 2})
                EXPECT_TRUE(close(frame.Rgb(x, frame.height - 2), 0xFF00FF)) << x;
        } else {
            EXPECT_EQ(ground, 0u) << "no ground under the gradient " << Keep(frame, name);
        }
    }
    SkyEnabled = 1;
}

// The horizon of the banded sky tilts with the car camera's roll, its ends about 320 sin(roll)
// above and below its middle; the trackside camera looks at the car upright, whatever the car
// camera's roll.
TEST_F(RaceDisplayTest, TheHorizonTiltsWithTheCarCamerasRoll) {
    frames->Load(0, 0, 3);
    frames->View(frames->LastOnGrid());
    GameVars.Circuit = 4;
    SkyEnabled = 1;
    SkyColourGround = 0xFF00FF;  // magenta
    const int32_t columns = World.Columns;
    World.Columns = 0;
    const struct {
        uint16_t mode;
        int16_t roll;  // 4096 a turn
        int32_t drop;  // the right end's y less the left end's, in pixels
    } cases[] = {
        {CAMERA_CAR, 0, 0},
        {CAMERA_CAR, 128, 125},  // 2 x 320 x sin(11.25 degrees)
        {CAMERA_CAR, -128, -125},
        {CAMERA_TRACKSIDE, 128, 0},
    };
    const int16_t roll = ViewCamera.Roll;
    for (const auto& c : cases) {
        const std::string name = "horizon" + std::to_string(c.mode) + "_" + std::to_string(c.roll);
        GameVars.CameraMode = c.mode;
        ViewCamera.Roll = c.roll;
        const host::DisplayFrame& frame = frames->Draw();
        const auto groundTop = [&](uint32_t x) {
            uint32_t y = 0;
            while (y < frame.height && (frame.Rgb(x, y) & 0xF0F0F0) != 0xF000F0) ++y;
            return static_cast<int32_t>(y);
        };
        const int32_t left = groundTop(4), right = groundTop(frame.width - 5);
        EXPECT_LT(left, static_cast<int32_t>(frame.height)) << Keep(frame, name);
        EXPECT_LT(right, static_cast<int32_t>(frame.height)) << Keep(frame, name);
        EXPECT_NEAR(right - left, c.drop, 6) << Keep(frame, name);
    }
    ViewCamera.Roll = roll;
    GameVars.CameraMode = CAMERA_CAR;
    World.Columns = columns;
}

// In the wet the cars are drawn in the flatter light of the rain; the circuit's own shading is
// made when it is loaded, so nothing else of the frame changes.
TEST_F(RaceDisplayTest, TheCarsAreLitForTheWeather) {
    frames->Load(0, 0, 3);
    frames->View(frames->LastOnGrid());
    GameVars.Weather = 0;
    const host::DisplayFrame dry = frames->Draw();
    GameVars.Weather = 1;
    const host::DisplayFrame wet = frames->Draw();
    GameVars.Weather = 0;
    const host::DisplayFrame again = frames->Draw();
    uint32_t changed = 0, sky = 0;
    for (uint32_t y = 0; y < dry.height; ++y)
        for (uint32_t x = 0; x < dry.width; ++x) {
            changed += wet.Rgb(x, y) != dry.Rgb(x, y);
            sky += y < dry.height / 4 && wet.Rgb(x, y) != dry.Rgb(x, y);
            EXPECT_EQ(again.Rgb(x, y), dry.Rgb(x, y));
        }
    EXPECT_GT(changed, 2000u) << Keep(dry, "dry") << " " << Keep(wet, "wet");
    EXPECT_EQ(sky, 0u);
}

// At most ten cars are drawn: the viewed car and the nine nearest. Seen from high behind the back
// of the grid (preset 5), where the cars ahead do not hide each other, the nearest are the nine
// places ahead; the tenth place ahead, small in the distance but in sight, is no longer drawn.
TEST_F(RaceDisplayTest, TenCarsAreDrawnTheViewedCarAndTheNineNearest) {
    frames->Load(0, 0, 5);
    const int32_t last = frames->LastOnGrid();
    frames->View(last);
    const int32_t back = CarAIs[last].Position;
    auto carAt = [](int32_t position) {
        for (int32_t c = 0; c < GameVars.NumCars; ++c)
            if (CarAIs[c].Position == position) return c;
        return -1;
    };
    const host::DisplayFrame field = frames->Draw();
    // Only the viewed car and the nine ahead of it left on the circuit: the same picture.
    const int32_t tenth = carAt(back - 10);
    ASSERT_GE(tenth, 0);
    const LongVector tenthAt = Cars[tenth].Body.Position;
    for (int32_t c = 0; c < GameVars.NumCars; ++c)
        if (CarAIs[c].Position < back - 9) Cars[c].Body.Position.z = -200000;
    const host::DisplayFrame ten = frames->Draw();
    uint32_t changed = 0;
    for (uint32_t y = 0; y < field.height; ++y)
        for (uint32_t x = 0; x < field.width; ++x) changed += field.Rgb(x, y) != ten.Rgb(x, y);
    EXPECT_EQ(changed, 0u) << Keep(field, "field") << " " << Keep(ten, "ten");
    // The tenth place ahead stands where it can be seen: alone with the viewed car it is drawn.
    for (int32_t c = 0; c < GameVars.NumCars; ++c)
        if (c != last) Cars[c].Body.Position.z = -200000;
    const host::DisplayFrame alone = frames->Draw();
    Cars[tenth].Body.Position = tenthAt;
    const host::DisplayFrame two = frames->Draw();
    changed = 0;
    for (uint32_t y = 0; y < field.height; ++y)
        for (uint32_t x = 0; x < field.width; ++x) changed += two.Rgb(x, y) != alone.Rgb(x, y);
    EXPECT_GT(changed, 0u) << Keep(two, "tenth");
}

// Away from circuit 4 the backdrop model stands behind the scenery: with the circuit left out
// and the sky off, it covers part of the pale blue clear.
TEST_F(RaceDisplayTest, TheBackdropIsDrawnBehindTheCircuit) {
    frames->Load(0, 0, 3);
    frames->View(frames->LastOnGrid());
    ASSERT_NE(SkyDome, nullptr) << "the circuit's backdrop is loaded";
    ModelHeader* const dome = SkyDome;
    GameVars.Circuit = 0;
    SkyEnabled = 0;
    const int32_t columns = World.Columns;
    World.Columns = 0;
    uint32_t pale[2] = {};
    for (int32_t withDome = 0; withDome < 2; ++withDome) {
        SkyDome = withDome ? dome : nullptr;
        frames->Draw();
        const host::DisplayFrame& frame = frames->Draw();
        pale[withDome] = PixelsNear(frame, 0xB1E9F0, 8);
        Keep(frame, withDome ? "backdrop" : "no_backdrop");
    }
    SkyDome = dome;
    World.Columns = columns;
    SkyEnabled = 1;
    EXPECT_LT(pale[1] + 1000, pale[0]) << "the backdrop covers some of the sky";
}

// The race's controller replay records into a buffer of 10240 bytes taken from the pool.
TEST_F(RaceDisplayTest, TheControllerReplayRecordsInto10240Bytes) {
    frames->Load(0, 0, 3);
    ASSERT_NE(ReplayBuffer, nullptr);
    EXPECT_EQ(ReplayBufferSize, 10240u);
    EXPECT_EQ(ReplayStart, ReplayBuffer);
    EXPECT_EQ(ReplaySize, 10240u);
}

// Every vertex the card is given while `draw` runs, batch by batch.
std::vector<host::TLVertex> DrawnVertices(const std::function<void()>& draw) {
    std::vector<host::TLVertex> drawn;
    PresentFrame(PRESENT_NORMAL);
    FlushAllExecuteBuffers();
    host::SetExecuteObserver(
        [](const uint8_t* instructions, uint32_t, void* user) {
            auto* out = static_cast<std::vector<host::TLVertex>*>(user);
            for (uint32_t page = 0; page < EXECUTE_BUFFER_COUNT; ++page) {
                if (ExecuteBuffer.InstructionBase[page] != instructions) continue;
                const std::vector<host::TLVertex> v = testing_support::PageVertices(page);
                out->insert(out->end(), v.begin(), v.end());
            }
        },
        &drawn);
    draw();
    FlushAllExecuteBuffers();
    host::SetExecuteObserver(nullptr, nullptr);
    PresentFrame(PRESENT_NORMAL);
    return drawn;
}

// Every vertex the card is given while a race scene is drawn.
std::vector<host::TLVertex> SceneVertices(tools::RaceFrames& frames) {
    return DrawnVertices([&] { frames.DrawScene(); });
}

// The screen rectangle a set of vertices spans.
struct ScreenBox {
    float left, right, top, bottom;
};
ScreenBox BoxAround(const std::vector<host::TLVertex>& vertices) {
    ScreenBox box{1e9f, -1e9f, 1e9f, -1e9f};
    for (const host::TLVertex& v : vertices) {
        box.left = std::min(box.left, v.sx);
        box.right = std::max(box.right, v.sx);
        box.top = std::min(box.top, v.sy);
        box.bottom = std::max(box.bottom, v.sy);
    }
    return box;
}

// The player arrow over the player's car: a square whose half size is 28 x 4 x the projection
// distance over its depth, drawn only while a car carries the arrow.
TEST_F(RaceDisplayTest, ThePlayerArrowIsASquareOfSize28) {
    frames->Load(0, 0, 3);
    frames->Step(30);
    ArrowCar = 0xFFFF;
    const std::vector<host::TLVertex> without = SceneVertices(*frames);
    ArrowCar = GameVars.ViewedCar;
    const std::vector<host::TLVertex> with = SceneVertices(*frames);
    ArrowCar = 0xFFFF;
    std::vector<host::TLVertex> arrow;
    for (const host::TLVertex& v : with) {
        const bool before = std::any_of(without.begin(), without.end(), [&](const auto& w) {
            return std::memcmp(&v, &w, sizeof v) == 0;
        });
        if (!before) arrow.push_back(v);
    }
    ASSERT_EQ(arrow.size(), 4u) << "one square more: " << with.size() << " after "
                                << without.size();
    const auto [left, right, top, bottom] = BoxAround(arrow);
    for (const host::TLVertex& v : arrow) EXPECT_EQ(v.sz, arrow[0].sz);
    // The prims' depth goes to the card over a far depth of 27000.
    const int32_t depth = static_cast<int32_t>(std::lround(arrow[0].sz * 27000.0f));
    ASSERT_GE(depth, 90);
    const int32_t half = 28 * 4 * Projection.Distance / depth;
    ASSERT_GT(half, 28) << "near enough to tell 28 from its neighbours";
    EXPECT_FLOAT_EQ((right - left) / ScaleX, 2.0f * static_cast<float>(half));
    EXPECT_FLOAT_EQ((bottom - top) / ScaleY, 2.0f * static_cast<float>(half));
}

// The player arrow seen from an eye of our own, with no car drawn: `view` rows of the eye's
// rotation (4096 = 1.0) and the arrow car standing `ahead` along the world axes from the eye.
struct ArrowView {
    const char* what;
    int16_t view[3][3];
};
const ArrowView ARROW_VIEWS[] = {
    {"looking along +y", {{4096, 0, 0}, {0, 0, 4096}, {0, 4096, 0}}},
    {"looking along -y", {{4096, 0, 0}, {0, 0, 4096}, {0, -4096, 0}}},
    {"looking along +x", {{0, 4096, 0}, {0, 0, 4096}, {4096, 0, 0}}},
    {"looking along -x", {{0, 4096, 0}, {0, 0, 4096}, {-4096, 0, 0}}},
    {"looking along +z", {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}},
    {"looking along -z", {{4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}}},
};
constexpr int32_t ARROW_CAR = 5;

std::vector<host::TLVertex> ArrowVertices(const ArrowView& eye, const LongVector& ahead) {
    const FixedMatrix saved = RaceCamera;
    const uint16_t savedArrow = ArrowCar;
    const auto savedCars = GameVars.NumCars;
    FixedMatrix camera{};
    std::memcpy(camera.M, eye.view, sizeof camera.M);
    camera.T = {12000, -3000, 8000};
    RaceCamera = camera;
    GameVars.NumCars = 0;
    ArrowCar = ARROW_CAR;
    Cars[ARROW_CAR].Body.Position = {camera.T.x + ahead.x, camera.T.y + ahead.y,
                                     camera.T.z + ahead.z};
    const std::vector<host::TLVertex> drawn = DrawnVertices([] { DrawRaceCars(); });
    RaceCamera = saved;
    ArrowCar = savedArrow;
    GameVars.NumCars = savedCars;
    return drawn;
}

// The arrow stands 356 above its car: up is towards -z, as the car camera's up vector (0, 0, 4096)
// looks down on. A car 320 ahead and 356 below the eye has its arrow in the middle of the screen;
// one unit higher or lower moves it a pixel.
TEST_F(RaceDisplayTest, ThePlayerArrowStands356AboveItsCar) {
    frames->Load(0, 0, 3);
    const std::vector<host::TLVertex> arrow = ArrowVertices(ARROW_VIEWS[0], {0, 320, 356});
    ASSERT_EQ(arrow.size(), 4u);
    const auto [left, right, top, bottom] = BoxAround(arrow);
    EXPECT_FLOAT_EQ((left + right) / 2 / ScaleX, static_cast<float>(Projection.ScreenW / 2));
    EXPECT_FLOAT_EQ((top + bottom) / 2 / ScaleY, static_cast<float>(Projection.ScreenH / 2));
}

// The arrow is drawn while its car, 356 lower, lies within 22000 of the eye on every axis: looked
// at along each axis either way, a car 22000 away shows it and one 22001 away does not.
TEST_F(RaceDisplayTest, ThePlayerArrowShowsWithin22000OfTheEye) {
    frames->Load(0, 0, 3);
    for (const ArrowView& eye : ARROW_VIEWS) {
        for (const int32_t far : {22000, 22001}) {
            const auto along = [&](int k) { return eye.view[2][k] / 4096 * far; };
            const LongVector ahead{along(0), along(1), along(2) + 356};
            const size_t corners = ArrowVertices(eye, ahead).size();
            EXPECT_EQ(corners, far == 22000 ? 4u : 0u) << eye.what << ", " << far << " away";
        }
    }
}

// The race takes 39 sprites and 90 text objects: at most 38 and 89 stand at once, the last node
// of each kept free.
TEST_F(RaceDisplayTest, TheRaceHasRoomFor38SpritesAnd89TextsAtOnce) {
    frames->Load(0, 0, 3);
    RemoveAllSprites();
    RemoveAllStrings();
    for (int32_t i = 0; i < 120; ++i) AddSprite(RaceSpriteFrames.TagA, 0, 0, 0, 255);
    for (int32_t i = 0; i < 120; ++i) AddString(0, 0, "");
    EXPECT_EQ(ActiveSprites, 38);
    EXPECT_EQ(ActiveStrings, 89);
    RemoveAllSprites();
    RemoveAllStrings();
}

// The race draws its 2-D overlays on the 640 x 480 screen unscaled.
TEST_F(RaceDisplayTest, TheRaceDrawsItsOverlaysAtTheFullScreensScale) {
    SetScreenScale(320, 240);
    frames->Load(0, 0, 3);
    EXPECT_EQ(ScaleX, 1.0f);
    EXPECT_EQ(ScaleY, 1.0f);
}

// The circuit's CAMERAS.DAT is read as the circuit loads: the trackside view has its cameras and
// zones.
TEST_F(RaceDisplayTest, TheCircuitsTracksideCamerasLoadWithIt) {
    frames->Load(0, 0, 3);
    EXPECT_TRUE(TrackCamerasAvailable());
    EXPECT_GT(TrackCameraCount, 0);
    EXPECT_GT(CameraBoxCount, 1) << "zones beside the closing one";
}

// Where a point lies in the view of a camera: along its side, up and forward rows.
struct InView {
    int64_t side, up, forward;
};
InView ViewOf(const FixedMatrix& camera, const LongVector& point) {
    const int64_t d[3] = {int64_t{point.x} - camera.T.x, int64_t{point.y} - camera.T.y,
                          int64_t{point.z} - camera.T.z};
    int64_t row[3] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) row[r] += camera.M[r][c] * d[c];
    return {row[0], row[1], row[2]};
}

// A trackside camera turns to look at the viewed car wherever it stands from the camera: also
// straight along one of the world's axes from it, or level with it.
TEST_F(RaceDisplayTest, ATracksideCameraLooksAtTheViewedCar) {
    frames->Load(0, 0, 3, true);
    frames->Step(600);
    GameVars.CameraMode = CAMERA_TRACKSIDE;
    ForceTrackCameraSearch();
    frames->Step(1);
    LongVector& car = Cars[GameVars.ViewedCar].Body.Position;
    const LongVector eye = ViewEye();
    const LongVector kept = car;
    struct Place {
        const char* name;
        bool sameX, sameY, sameZ;
    };
    for (const Place& p :
         {Place{"anywhere", false, false, false}, Place{"same x", true, false, false},
          Place{"same y", false, true, false}, Place{"same z", false, false, true},
          Place{"same x and z", true, false, true}}) {
        SCOPED_TRACE(p.name);
        car = kept;
        if (p.sameX) car.x = eye.x;
        if (p.sameY) car.y = eye.y;
        if (p.sameZ) car.z = eye.z;
        ASSERT_FALSE(car.x == eye.x && car.y == eye.y && car.z == eye.z);
        frames->DrawScene();
        const InView v = ViewOf(RaceCamera, car);
        EXPECT_GT(v.forward, 0) << "in front of the camera";
        EXPECT_LT(std::llabs(v.side), v.forward / 50) << "in the middle of the view";
        EXPECT_LT(std::llabs(v.up), v.forward / 50) << "in the middle of the view";
    }
    car = kept;
}

}  // namespace
