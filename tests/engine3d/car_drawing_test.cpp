// The car drawing: range and view, the body and wheel levels, lost wings, the helmet, the arms'
// lights and the scaled billboard.
#include "engine3d/car_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine3d/car_wheels.h"
#include "engine3d/light_table.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/textures.h"
#include "tests/support/model_pages.h"
#include "tests/support/page_buffers.h"
#include "tools/test_shapes.h"
#include "tools/wmf_writer.h"

namespace {

using testing_support::PageVertices;

constexpr uint32_t POOL_KB = 1024;
using testing_support::PAGE_SPRITES;  // sprite 900 + p is on page p
constexpr int32_t SHADOW_BASE = 950;  // the four shadow sprites, on pages 9 to 12

// Pages of the fixture's models.
constexpr uint32_t NEAR_PAGES[3] = {1, 2, 3};
constexpr uint32_t FAR_PAGES[3] = {4, 5, 6};
constexpr uint32_t MINIMAL_PAGE = 7;
constexpr uint32_t HELMET_PAGE = 8;
constexpr uint32_t SHADOW_PAGE = 9;

// A chain of boxes, part k textured with the texture on pages[k].
tools::WmfModel Boxes(std::initializer_list<uint32_t> pages) {
    return testing_support::PagedBoxes(pages);
}

// The camera: rows x, height and ground z of the world, so that camera space is (x, height,
// ground z); the eye 300 units above the origin.
FixedMatrix Camera() {
    FixedMatrix camera{};
    camera.M[0][0] = 4096;
    camera.M[1][2] = 4096;
    camera.M[2][1] = 4096;
    camera.T = {0, 0, -300};
    return camera;
}

// A car `depth` units ahead of the eye along the view, turned by `yaw` about its up axis from
// pointing straight away from the camera.
CarDrawPose CarAhead(int32_t depth, int32_t yaw) {
    FixedRotation turn{};
    turn[0][0] = turn[2][2] = static_cast<int16_t>(FixedCos(yaw));
    turn[0][2] = static_cast<int16_t>(FixedSin(yaw));
    turn[2][0] = static_cast<int16_t>(-FixedSin(yaw));
    turn[1][1] = 4096;
    CarDrawPose pose{};
    // The camera's rotation is its own inverse: the body's attitude is camera x turn.
    MultiplyMatrix(Camera().M, turn, pose.Rotation);
    pose.Position = {0, depth, 0};
    pose.SteerCos = 4096;
    return pose;
}

class CarDrawingTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        pool.assign(POOL_KB * 1024, 0);
        InitMemoryPool(pool.data(), POOL_KB);
        ResetModelTable();
        testing_support::UsePagedModels();
        for (int k = 0; k < 4; ++k) {
            SpriteTable[SHADOW_BASE + k] = SpriteTable[PAGE_SPRITES + SHADOW_PAGE + k];
        }
        CarSpriteBase = SHADOW_BASE;
        ASSERT_NE(Load(Boxes({1, 2, 3})), nullptr);
        ASSERT_NE(Load(Boxes({4, 5, 6})), nullptr);
        ASSERT_NE(Load(Boxes({MINIMAL_PAGE})), nullptr);
        HelmetModel = static_cast<int16_t>(ModelTable.Count);
        ASSERT_NE(Load(Boxes({HELMET_PAGE})), nullptr);
        WheelMeshBase = static_cast<int16_t>(ModelTable.Count);
        ASSERT_TRUE(BuildWheelMeshes());
    }
    void TearDown() override {
        testing_support::ForgetPagedModels();
        ResetModelTable();
        HelmetModel = WheelMeshBase = CarSpriteBase = 0;
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
        DeviceTest::TearDown();
    }
    static ModelHeader* Load(const tools::WmfModel& model) {
        return testing_support::LoadPagedModel(model);
    }
    static CarDrawn Draw(const CarDrawPose& pose, uint32_t hidden = 0,
                         const CarModelData* data = nullptr) {
        FlushAllExecuteBuffers();
        return DrawCar(data, pose, Camera(), PackCarModels(0, 1, 2), hidden);
    }
    // The pages that received vertices since the last Draw; the untextured page is UNTEXTURED.
    static std::set<uint32_t> Pages() {
        std::set<uint32_t> pages;
        for (uint32_t page = 0; page <= TexturePageCount; ++page) {
            if (!PageVertices(page).empty()) pages.insert(page == TexturePageCount ? 99 : page);
        }
        return pages;
    }
    static constexpr uint32_t UNTEXTURED = 99;
    std::vector<uint8_t> pool;
};

TEST_F(CarDrawingTest, LevelsByDepth) {
    struct Case {
        int32_t depth;
        int32_t body, wheels;
        bool arms, helmet;
        std::set<uint32_t> pages;
    };
    const std::set<uint32_t> nearPages = {1, 2, 3, HELMET_PAGE, SHADOW_PAGE, UNTEXTURED};
    const std::set<uint32_t> farPages = {4, 5, 6, SHADOW_PAGE, UNTEXTURED};
    const Case cases[] = {
        {899, 0, 0, true, true, nearPages},
        {900, 0, 1, true, true, nearPages},
        {1199, 0, 1, true, true, nearPages},
        {1200, 0, 2, true, true, nearPages},
        {1999, 0, 2, true, true, nearPages},
        {2000, 1, 2, false, false, farPages},
        {2500, 1, 3, false, false, farPages},
        {4999, 1, 3, false, false, farPages},
        {5000, 2, -1, false, false, {MINIMAL_PAGE, SHADOW_PAGE}},
    };
    for (const Case& c : cases) {
        const CarDrawn drawn = Draw(CarAhead(c.depth, 1024));
        EXPECT_EQ(drawn.BodyLevel, c.body) << c.depth;
        EXPECT_EQ(drawn.WheelLevel, c.wheels) << c.depth;
        EXPECT_EQ(drawn.Arms, c.arms) << c.depth;
        EXPECT_EQ(drawn.Helmet, c.helmet) << c.depth;
        EXPECT_EQ(Pages(), c.pages) << c.depth;
        EXPECT_EQ(DepthBias, 0.0f);
        EXPECT_EQ(UntexturedTriangles, 0u);
    }
}

// The shadow's four corners in the car's own frame: 340 for the second, 350 for the fourth.
TEST(CarShadow, TheQuadsCornersUnderTheCar) {
    const int16_t corners[4][3] = {{-168, 0, -296}, {-168, 0, 340}, {168, 0, -296}, {168, 0, 350}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(CarShadowQuad[k][i], corners[k][i]) << k << " " << i;
}

TEST_F(CarDrawingTest, RangeAndView) {
    struct Case {
        LongVector offset;  // from the eye, world order x, ground z, height
        bool drawn;
    };
    const Case cases[] = {
        {{0, 20000, 0}, true},  // at the far limit
        // The side planes run through the screen's edges 320 either side of the centre, 319.5
        // from the eye: at 1000 ahead, 1363 across lies 255.4 outside the right one, within the
        // margin of 256, and 1364 across lies 256.1 outside it.
        {{1363, 1000, 0}, true},
        {{1364, 1000, 0}, false},
        {{-1363, 1000, 0}, true},
        {{-1364, 1000, 0}, false},
        {{0, 1000, 32000}, true},    // far below, but within range and inside the side planes
        {{0, 1000, 32001}, false},   // one unit out of range
        {{0, 1000, -32001}, false},  // and the other way
        {{0, 1000, -32000}, true},   // far above, just within range
        {{4000, 1000, 0}, false},    // outside the right side plane
        {{0, 20001, 0}, false},      // beyond the far limit
        {{0, -500, 0}, false},       // behind the eye
    };
    for (const Case& c : cases) {
        CarDrawPose pose = CarAhead(0, 1024);
        pose.Position = {c.offset.x, c.offset.y, WrapAdd(c.offset.z, Camera().T.z)};
        const CarDrawn drawn = Draw(pose);
        EXPECT_EQ(drawn.BodyLevel >= 0, c.drawn)
            << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_EQ(DepthBias, 0.0f) << "every way out leaves the bias at 0";
    }
}

// Only the car's offset from the eye counts: moving the eye and the car together, the eye well
// off the world's origin on every axis, draws the same picture.
TEST_F(CarDrawingTest, TheCarIsDrawnByItsOffsetFromTheEyeWherever) {
    const LongVector shifts[] = {{12345, 0, 0}, {0, -6789, 0}, {0, 0, 4321}, {-20000, 15000, 9000}};
    for (const int32_t depth : {600, 3000}) {
        const CarDrawPose pose = CarAhead(depth, 700);
        Draw(pose);
        std::vector<std::vector<host::TLVertex>> home;
        for (uint32_t page = 0; page <= TexturePageCount; ++page) home.push_back(PageVertices(page));
        Prim homeGlow{};
        ASSERT_EQ(DrawCarGlow(pose, Camera(), &homeGlow, PAGE_SPRITES + 2), 1);
        for (const LongVector& shift : shifts) {
            FixedMatrix camera = Camera();
            camera.T = {camera.T.x + shift.x, camera.T.y + shift.y, camera.T.z + shift.z};
            CarDrawPose moved = pose;
            moved.Position = {pose.Position.x + shift.x, pose.Position.y + shift.y,
                              pose.Position.z + shift.z};
            FlushAllExecuteBuffers();
            EXPECT_GE(DrawCar(nullptr, moved, camera, PackCarModels(0, 1, 2), 0).BodyLevel, 0);
            for (uint32_t page = 0; page <= TexturePageCount; ++page) {
                const std::vector<host::TLVertex> v = PageVertices(page);
                ASSERT_EQ(v.size(), home[page].size()) << depth << " page " << page;
                for (size_t k = 0; k < v.size(); ++k) {
                    EXPECT_EQ(v[k].sx, home[page][k].sx) << depth << " page " << page;
                    EXPECT_EQ(v[k].sy, home[page][k].sy) << depth << " page " << page;
                    EXPECT_EQ(v[k].sz, home[page][k].sz) << depth << " page " << page;
                }
            }
            Prim glow{};
            ASSERT_EQ(DrawCarGlow(moved, camera, &glow, PAGE_SPRITES + 2), 1) << depth;
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(glow.Corner[k].X, homeGlow.Corner[k].X) << depth << " glow";
                EXPECT_EQ(glow.Corner[k].Y, homeGlow.Corner[k].Y) << depth << " glow";
                EXPECT_EQ(glow.Corner[k].Z, homeGlow.Corner[k].Z) << depth << " glow";
            }
        }
    }
}

TEST_F(CarDrawingTest, LostWingsHideTheirPartsAndPickTheShadow) {
    struct Case {
        uint32_t hidden;
        int32_t shadow;                 // offset from CarSpriteBase
        std::set<uint32_t> nearAbsent;  // near pages not drawn at 1000
        std::set<uint32_t> farAbsent;   // far pages not drawn at 3000
    };
    const Case cases[] = {
        {0, 0, {}, {}},
        {1, 2, {1}, {4}},
        {2, 1, {2}, {6}},  // the far model's front wing is its part 2
        {3, 3, {1, 2}, {4, 6}},
    };
    for (const Case& c : cases) {
        const CarDrawn nearCar = Draw(CarAhead(1000, 1024), c.hidden);
        EXPECT_EQ(nearCar.ShadowSprite, SHADOW_BASE + c.shadow) << c.hidden;
        const std::set<uint32_t> nearPages = Pages();
        EXPECT_TRUE(nearPages.count(SHADOW_PAGE + static_cast<uint32_t>(c.shadow))) << c.hidden;
        for (const uint32_t page : NEAR_PAGES)
            EXPECT_EQ(nearPages.count(page) == 0, c.nearAbsent.count(page) == 1) << c.hidden;
        Draw(CarAhead(3000, 1024), c.hidden);
        const std::set<uint32_t> farPages = Pages();
        for (const uint32_t page : FAR_PAGES)
            EXPECT_EQ(farPages.count(page) == 0, c.farAbsent.count(page) == 1) << c.hidden;
        EXPECT_TRUE(Draw(CarAhead(6000, 1024), c.hidden).BodyLevel == 2);
        EXPECT_TRUE(Pages().count(MINIMAL_PAGE)) << "the minimal model hides nothing";
    }
}

TEST_F(CarDrawingTest, TheHelmetShowsUnlessTheCarPointsAwayOrThereIsNone) {
    EXPECT_FALSE(Draw(CarAhead(1000, 0)).Helmet) << "pointing straight away";
    EXPECT_TRUE(Draw(CarAhead(1000, 400)).Helmet);
    HelmetModel = 0;
    EXPECT_FALSE(Draw(CarAhead(1000, 400)).Helmet);
    EXPECT_EQ(Pages().count(HELMET_PAGE), 0u);
}

// The car's forward axis against the view (row 2, column 2 of camera x body) hides the helmet
// from 3500 on: a turn whose cosine is that entry, its sine the rest of a unit.
TEST_F(CarDrawingTest, TheHelmetHidesFromAFacingOf3500On) {
    struct Case {
        int16_t cosine, sine;
        bool helmet;
    };
    const Case cases[] = {
        {3499, 2130, true}, {3500, 2128, false}, {3501, 2126, false}, {-4096, 0, true}};
    for (const Case& c : cases) {
        FixedRotation turn{};
        turn[0][0] = turn[2][2] = c.cosine;
        turn[0][2] = c.sine;
        turn[2][0] = static_cast<int16_t>(-c.sine);
        turn[1][1] = 4096;
        CarDrawPose pose = CarAhead(1000, 0);
        MultiplyMatrix(Camera().M, turn, pose.Rotation);
        const CarDrawn drawn = Draw(pose);
        EXPECT_EQ(drawn.Helmet, c.helmet) << c.cosine;
        EXPECT_EQ(Pages().count(HELMET_PAGE) == 1, c.helmet) << c.cosine;
    }
}

// Each wheel level draws its own mesh (told by how many vertices it sets up: 66, 36, 28, 14)
// with its own lights at spin 0: ring 4 of the six-point wheel of 10 segments, ring 3 of the
// four-point one of 8, ring 2 of the four-point one of 6 and of the two-point one of 6; levels
// above 3 draw as 3.
TEST_F(CarDrawingTest, EachWheelLevelDrawsItsMeshWithItsLights) {
    struct Case {
        int32_t level, vertices, points, ring;
        std::vector<int32_t> lights;
    };
    const Case cases[] = {
        {0, 66, 6, 4, {32, 16, 77, 61, 16, 32}},
        {1, 36, 4, 3, {16, 48, 32, 16}},
        {2, 28, 4, 2, {0, 49, 33, 0}},
        {3, 14, 2, 2, {51, 51}},
        {4, 14, 2, 2, {51, 51}},
        {200, 14, 2, 2, {51, 51}},
    };
    FixedMatrix m{};
    for (int i = 0; i < 3; ++i) m.M[i][i] = 4096;
    m.T = {0, 0, 400};
    for (const Case& c : cases) {
        for (int k = 0; k <= 66; ++k) {
            VertexBuffer[k].Light = -1.0f;
            VertexBuffer[k].Depth = -1.0f;
        }
        FlushAllExecuteBuffers();
        SetMatrix(m);
        DrawWheel(0, c.level);
        EXPECT_FALSE(PageVertices(TexturePageCount).empty()) << c.level;
        EXPECT_GT(VertexBuffer[c.vertices - 1].Depth, 0.0f) << c.level;
        EXPECT_EQ(VertexBuffer[c.vertices].Depth, -1.0f) << c.level;
        std::vector<int32_t> lights;
        for (int32_t k = 0; k < c.points; ++k)
            lights.push_back(static_cast<int32_t>(VertexBuffer[c.ring * c.points + k].Light));
        EXPECT_EQ(lights, c.lights) << c.level;
    }
}

// A wheel turns by four spin units per unit of its angle, a whole turn every 1024: the rear and
// the front wheels each look the same 1024 angle units on, and the front ones not 40 units on.
TEST_F(CarDrawingTest, TheWheelsSpinFourUnitsPerAngleUnit) {
    auto wheels = [](int32_t rear, int32_t front) {
        CarDrawPose pose = CarAhead(600, 700);
        pose.RearWheelAngle = static_cast<decltype(pose.RearWheelAngle)>(rear);
        pose.FrontWheelAngle = static_cast<decltype(pose.FrontWheelAngle)>(front);
        Draw(pose);
        std::vector<uint32_t> colours;
        for (const host::TLVertex& v : PageVertices(TexturePageCount)) colours.push_back(v.colour);
        return colours;
    };
    const std::vector<uint32_t> first = wheels(100, 300);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(wheels(100 + 1024, 300), first);
    EXPECT_EQ(wheels(100, 300 + 1024), first);
    EXPECT_NE(wheels(100, 340), first);
}

TEST_F(CarDrawingTest, TheShadowLeavesTheLightTableAsItWas) {
    LightTable[255] = 17.0f;
    Draw(CarAhead(1000, 1024));
    EXPECT_EQ(LightTable[255], 17.0f);
    InitLightTable();
}

TEST_F(CarDrawingTest, ArmsAreDarkAndLighterInTheWet) {
    // One arm across the view, 300 units ahead.
    FixedMatrix m{};
    for (int i = 0; i < 3; ++i) m.M[i][i] = 4096;
    m.T = {0, 0, 300};
    const CarPoint pair[2] = {{-60, 0, 0, 0}, {60, 0, 10, 0}};
    struct Case {
        int32_t wet;
        std::set<uint32_t> greys;
    };
    for (const Case& c : {Case{0, {0, 1, 5}}, Case{1, {32, 35}}}) {
        WetShading = c.wet;
        FlushAllExecuteBuffers();
        SetMatrix(m);
        DrawSuspensionArm(pair);
        const std::vector<host::TLVertex> v = PageVertices(TexturePageCount);
        ASSERT_FALSE(v.empty()) << c.wet;
        std::set<uint32_t> greys;
        for (const host::TLVertex& corner : v) greys.insert(corner.colour & 0xFF);
        EXPECT_TRUE(std::includes(c.greys.begin(), c.greys.end(), greys.begin(), greys.end()))
            << c.wet;
        EXPECT_EQ(UntexturedTriangles, 0u);
    }
    WetShading = 0;
}

// An arm's six vertices: 0 to 2 around the first point (3 left, 6 below, 3 right), 3 to 5 around
// the second. Its two strips are the polygons (1, 4, 0, 3) with lights (1, 1, 1, 0) and
// (2, 1, 5, 4) with lights (5, 5, 5, 0), each drawn as A B C, B D C and then B D C, D A C; from
// this side the last of each faces away and is not drawn.
TEST_F(CarDrawingTest, AnArmIsTwoStripsBetweenItsPoints) {
    FixedMatrix m{};
    for (int i = 0; i < 3; ++i) m.M[i][i] = 4096;
    m.T = {0, 0, 300};
    const CarPoint pair[2] = {{-60, 0, 0, 0}, {60, 0, 10, 0}};
    FlushAllExecuteBuffers();
    SetMatrix(m);
    DrawSuspensionArm(pair);
    struct Corner {
        int vertex;
        uint32_t grey;
    };
    using Triangle = std::array<Corner, 3>;
    const Triangle expected[] = {
        {{{1, 1}, {4, 1}, {0, 1}}}, {{{4, 1}, {3, 0}, {0, 1}}}, {{{4, 1}, {3, 0}, {0, 1}}},
        {{{2, 5}, {1, 5}, {5, 5}}}, {{{1, 5}, {4, 0}, {5, 5}}}, {{{1, 5}, {4, 0}, {5, 5}}},
    };
    const auto drawn = testing_support::PageTriangleCorners(TexturePageCount);
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (size_t t = 0; t < drawn.size(); ++t) {
        for (int k = 0; k < 3; ++k) {
            const Corner& want = expected[t][static_cast<size_t>(k)];
            const host::TLVertex& got = drawn[t][static_cast<size_t>(k)];
            EXPECT_EQ(got.sx, VertexBuffer[want.vertex].X) << "triangle " << t << ", corner " << k;
            EXPECT_EQ(got.sy, VertexBuffer[want.vertex].Y) << "triangle " << t << ", corner " << k;
            EXPECT_EQ(got.colour & 0xFF, want.grey) << "triangle " << t << ", corner " << k;
        }
    }
    // The vertices themselves: 3 either side of each point and one 6 below it, so that at each
    // point the arm is as wide across as it is deep.
    for (int end = 0; end < 2; ++end) {
        const ScreenVertex* v = &VertexBuffer[3 * end];
        EXPECT_EQ(v[0].Y, v[2].Y) << end;
        EXPECT_NEAR(v[1].X, (v[0].X + v[2].X) / 2, 0.05f) << end;
        EXPECT_NEAR((v[2].X - v[0].X) / (v[0].Y - v[1].Y), 1.0f, 0.03f) << end;
    }
}

TEST_F(CarDrawingTest, ADamagedArmCountDrawsNoMoreThanTheBlockHolds) {
    // The block lives on the stack: reading past its 20 pairs would be caught.
    CarModelData data = DefaultCarModelData;
    data.ArmPairCount = 1000;
    EXPECT_TRUE(Draw(CarAhead(600, 1024), 0, &data).Arms);
}

TEST_F(CarDrawingTest, BillboardScaledBySpriteDepthAndSize) {
    Projection.Distance = 320;
    FixedMatrix m{};
    for (int i = 0; i < 3; ++i) m.M[i][i] = 4096;
    SetMatrix(m);
    struct Case {
        int16_t depth;
        int32_t size;
        int32_t drawn;
        float half;
        float alpha;
    };
    const Case cases[] = {
        {88, 28, 0, 0, 0},        // D 88: too near
        {91, 28, 0, 0, 0},        // a quarter of 91 is 22: D 88 still
        {92, 28, 1, 389, 255},    // D 92: 28 x 4 x 320 / 92
        {400, 28, 1, 89, 255},    //
        {400, -28, 1, -89, 128},  // translucent
        {28000, 28, 1, 1, 255},   // the far end
        {28004, 28, 0, 0, 0},     // beyond it
    };
    for (const Case& c : cases) {
        Prim prim{};
        // A little off the centre line, so that the packed position is not 0.
        EXPECT_EQ(DrawBillboardScaled({10, 0, c.depth}, c.size, &prim, PAGE_SPRITES + 2), c.drawn)
            << c.depth;
        if (c.drawn == 0) continue;
        const float x = prim.Corner[0].X + c.half;
        EXPECT_FLOAT_EQ(prim.Corner[1].X - prim.Corner[0].X, 2 * c.half) << c.depth;
        EXPECT_FLOAT_EQ(prim.Corner[0].Y - prim.Corner[2].Y, 2 * c.half) << "rows swapped";
        EXPECT_FLOAT_EQ(x, 320.0f + static_cast<float>(10 * 320 / c.depth)) << c.depth;
        EXPECT_EQ(prim.Corner[0].Z, static_cast<float>(c.depth / 4 * 4));
        EXPECT_EQ(prim.Corner[0].Alpha, c.alpha);
        EXPECT_EQ(prim.Page, 2);
    }
}

TEST_F(CarDrawingTest, GlowsAreTintedAndTranslucent) {
    Projection.Distance = 320;
    FixedMatrix m{};
    for (int i = 0; i < 3; ++i) m.M[i][i] = 4096;
    SetMatrix(m);
    Prim prim{};
    ASSERT_EQ(DrawGlowBillboard({10, 0, 400}, 30, 0x00C000, &prim, PAGE_SPRITES + 2), 1);
    EXPECT_EQ(prim.Corner[0].R, 0.0f);
    EXPECT_EQ(prim.Corner[3].G, 192.0f);
    EXPECT_EQ(prim.Corner[0].Alpha, 128.0f);
    EXPECT_FLOAT_EQ(prim.Corner[1].X - prim.Corner[0].X, 2.0f * (30 * 4 * 320 / 400));
    EXPECT_EQ(DrawGlowBillboard({10, 0, 400}, 30, 0x00C000, &prim, SPRITE_TABLE_SIZE), 0);
}

TEST_F(CarDrawingTest, TheRainLightGlowsBehindTheCar) {
    Projection.Distance = 320;
    struct Case {
        int32_t yaw;    // 0: pointing away from the camera
        int32_t depth;  // the car's
        int32_t drawn;
        float glowDepth;
    };
    const Case cases[] = {
        {0, 1000, 1, 700},      // the light 300 units nearer than the car
        {2048, 1000, 1, 1300},  // facing the camera: beyond it
        {0, 32001, 0, 0},       // out of range
        {0, 300, 0, 0},         // the light behind the eye
    };
    for (const Case& c : cases) {
        Prim prim{};
        const CarDrawPose pose = CarAhead(c.depth, c.yaw);
        EXPECT_EQ(DrawCarGlow(pose, Camera(), &prim, PAGE_SPRITES + 2), c.drawn) << c.yaw;
        if (c.drawn == 0) continue;
        EXPECT_NEAR(prim.Corner[0].Z, c.glowDepth, 4.0f) << c.yaw;
        EXPECT_EQ(prim.Corner[0].R, 255.0f);
        EXPECT_EQ(prim.Corner[0].B, 20.0f);
        // 300 units below the eye, 34 of them back up to the light.
        const float y = (prim.Corner[0].Y + prim.Corner[2].Y) / 2;
        EXPECT_NEAR(y, 240.0f + 320.0f * 266.0f / c.glowDepth, 2.0f) << c.yaw;
    }
}

TEST(CarDrawing, WheelSurfaceColours) {
    struct Case {
        uint16_t surfaces;
        int32_t wheel;
        uint32_t colour;
    };
    const uint32_t tarmac = WheelSurfaceColour(0, 0);
    const Case cases[] = {
        {0x3000, 0, WheelSurfaceColour(0x0003, 3)},  // wheel 0 reads the top nibble
        {0x0340, 1, WheelSurfaceColour(0x3000, 0)},
        {0x0340, 2, WheelSurfaceColour(0x0004, 3)},
        {0x7000, 0, tarmac},  // codes beyond gravel are tarmac
        {0x8000, 0, tarmac},  // only three bits are a code
        {0x1000, 0, tarmac},  // kerbs throw up what the tarmac does
        {0x5000, 0, tarmac},  // the first code past gravel
        {0x0006, 3, tarmac},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WheelSurfaceColour(c.surfaces, c.wheel), c.colour)
            << c.surfaces << " " << c.wheel;
    EXPECT_NE(WheelSurfaceColour(0x0003, 3), tarmac) << "grass";
    EXPECT_NE(WheelSurfaceColour(0x0004, 3), WheelSurfaceColour(0x0003, 3)) << "gravel";
}

struct Rotation {
    int16_t m[3][3];
};

void ExpectRotation(const FixedRotation& got, const Rotation& want, const char* what) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(got[r][c], want.m[r][c]) << what << " " << r << c;
}

TEST(CarDrawing, TheFrontWheelsTurnWithTheSteeringAndAreNarrower) {
    const FixedRotation identity = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};
    // A quarter turn about the up axis: lateral to forward.
    const FixedRotation turned = {{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}};
    struct Case {
        const char* what;
        const FixedRotation* r;
        int32_t steerCos, steerSin;
        Rotation w;
    };
    const Case cases[] = {
        // 37/45 of 4096: (37 x 4096 x 4096 / 45) >> 12.
        {"straight", &identity, 4096, 0, {{{3367, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}},
        // The axle (4000, 0, -901): -3034407 >> 12 rounds down to -741.
        {"steered", &identity, 4000, 901, {{{3288, 0, 901}, {0, 4096, 0}, {-741, 0, 4000}}}},
        {"steered on a turned car",
         &turned,
         4000,
         901,
         {{{740, 0, -4000}, {0, 4096, 0}, {3288, 0, 901}}}},
    };
    for (const Case& c : cases) {
        FixedRotation w{};
        SteeredWheelRotation(*c.r, c.steerCos, c.steerSin, w);
        ExpectRotation(w, c.w, c.what);
    }
}

TEST(CarDrawing, TheHeadLeansWithTheRateOfTurn) {
    struct Case {
        int32_t yawRate;
        Rotation h;
    };
    const Case cases[] = {
        {0, {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}},
        {63, {{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}}},  // under one angle unit
        {64 * 1024, {{{0, 0, -4096}, {-4096, 0, 0}, {0, 4096, 0}}}},
        {-64 * 1024, {{{0, 0, 4096}, {4096, 0, 0}, {0, 4096, 0}}}},
        // An eighth of a turn: c = s = 2896, and c x c, c x s and s x s all give 2047.
        {64 * 512, {{{2047, 2047, -2896}, {-2896, 2896, 0}, {2047, 2047, 2896}}}},
    };
    for (const Case& c : cases) {
        FixedRotation h{};
        HelmetRotation(c.yawRate, h);
        ExpectRotation(h, c.h, "yaw rate");
    }
    FixedRotation h{};
    HelmetRotation(-1, h);  // -1 >> 6 is -1, not 0: a sliver of a lean
    EXPECT_EQ(h[0][2], -FixedSin(-1));
    EXPECT_GT(h[0][2], 0);
}

}  // namespace
