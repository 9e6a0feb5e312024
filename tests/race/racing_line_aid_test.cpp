// The racing-line ribbon: the start node's range, the walk for a view across the line, a line
// without a racing successor, the smoothing's corners and the offset across the line, and the
// ribbon as drawn.
#include "race/racing_line_aid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/car_models.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/textures.h"
#include "tests/support/line_fixture.h"
#include "tests/support/page_buffers.h"

namespace {

constexpr int32_t SECTIONS = 60, RADIUS = 40000, GAP = 600;

// A camera at the eye looking level along (fx, fz).
FixedMatrix Camera(int32_t x, int32_t z, int32_t y, int32_t fx, int32_t fz) {
    FixedMatrix camera{};
    LongVector forward{fx, fz, 0};
    LookAtMatrix(camera.M, forward, {0, 0, 4096});
    camera.T = {x, z, y};
    return camera;
}

class RacingLineAidTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        pool.assign(1024 * 1024, 0);
        InitMemoryPool(pool.data(), 1024);
        ASSERT_TRUE(testing_support::LoadLines(testing_support::RingLines(SECTIONS, RADIUS, GAP, 300)));
    }
    void TearDown() override {
        ClearComputerLines();
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
        DeviceTest::TearDown();
    }
    static const LineNode* Racing(int32_t section) {
        return &LineSections[(section + SECTIONS) % SECTIONS].Lanes[1];
    }
    std::vector<uint8_t> pool;
};

TEST_F(RacingLineAidTest, TheStartNodeMustLieWithin78StepsOfTheEye) {
    const LineNode* start = Racing(10);
    ShortVector points[RIBBON_POINTS];
    struct Case {
        int32_t dx;
        bool draws;
    };
    for (const Case& c : {Case{9984, true}, Case{10112, false}, Case{-9984, true}}) {
        const FixedMatrix camera = Camera(start->X + c.dx, start->Z, start->Y - 200, 0, 4096);
        EXPECT_EQ(RibbonPoints(start, camera, points), c.draws) << c.dx;
    }
}

TEST_F(RacingLineAidTest, LookingAcrossTheLineStartsFiveStepsBehindTheNodeBefore) {
    const LineNode* start = Racing(20);
    // The ring's racing line runs round the centre; looking at the centre is looking across it.
    const FixedMatrix camera = Camera(start->X, start->Z, start->Y - 200, -start->X, -start->Z);
    ShortVector points[RIBBON_POINTS];
    ASSERT_TRUE(RibbonPoints(start, camera, points));
    for (int32_t k = 0; k < RIBBON_POINTS; ++k) {
        const LineNode* node = Racing(20 - 1 - 5 + 1 + k);
        EXPECT_EQ(points[k].x, Low16(node->X - camera.T.x)) << k;
        EXPECT_EQ(points[k].y, Low16(node->Z - camera.T.y)) << k;
        EXPECT_EQ(points[k].z, Low16(node->Y - camera.T.z)) << k;
    }
}

// Looking along the line, the walk goes back from the node before the start while that node is on
// screen: 0 <= x <= 320 and 0 <= y <= 240 of its projection at half scale, whatever the display.
// Here the eye stands between sections 9 and 10 and the node before the start is section 10's:
// on screen, the walk takes section 9 (behind the eye, where it stops) and the ribbon starts at
// section 7; off screen it starts at section 8.
TEST_F(RacingLineAidTest, TheWalkAlongTheLineStepsBackOnlyFromANodeOnScreen) {
    LineNode* p = &LineSections[10].Lanes[1];
    const LineNode* back = Racing(9);
    const int32_t x0 = p->X, z0 = p->Z;
    const int32_t fx = x0 - back->X, fz = z0 - back->Z;
    const FixedMatrix camera =
        Camera(back->X + fx * 3 / 4, back->Z + fz * 3 / 4, p->Y - 200, fx, fz);
    const double length = std::hypot(static_cast<double>(fx), static_cast<double>(fz));
    // Moving the node `across` the view (to the right of it along (-fz, fx)) and `up` from the
    // eye's height; its screen position by the projection of the walk's test.
    auto move = [&](int32_t across, int32_t up) {
        p->X = x0 - static_cast<int32_t>(std::lround(fz * across / length));
        p->Z = z0 + static_cast<int32_t>(std::lround(fx * across / length));
        p->Y = static_cast<int16_t>(camera.T.z + up);
    };
    auto screen = [&](int32_t across, int32_t up, int32_t axis) {
        move(across, up);
        FixedMatrix view{};
        std::memcpy(view.M, camera.M, sizeof view.M);
        SetMatrix(view);
        const ShortVector half{Low16((p->X - camera.T.x) / 2), Low16((p->Z - camera.T.y) / 2),
                               Low16((p->Y - camera.T.z) / 2)};
        int16_t out[2] = {-9999, -9999};
        return TransformPointPersp(half, out) != 0 ? out[axis] : -9999;
    };
    // The offset along one axis (the other held) that puts the node at `target` on screen.
    auto offsetFor = [&](int32_t axis, int32_t target, int32_t other) {
        for (int32_t k = -3000; k <= 3000; ++k) {
            const int32_t across = axis == 0 ? k : other, up = axis == 0 ? other : k;
            if (screen(across, up, axis) == target) return k;
        }
        return INT32_MIN;
    };
    const int32_t midUp = offsetFor(1, 120, 0);
    const int32_t midAcross = offsetFor(0, 160, midUp);
    ASSERT_NE(midUp, INT32_MIN);
    ASSERT_NE(midAcross, INT32_MIN);
    struct Case {
        int32_t axis, target;
        bool onScreen;
    };
    const Case cases[] = {{0, 320, true}, {0, 321, false}, {0, 0, true}, {0, -1, false},
                          {1, 240, true}, {1, 241, false}, {1, 0, true}, {1, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.axis == 0 ? "x " : "y ") << c.target);
        const int32_t k = offsetFor(c.axis, c.target, c.axis == 0 ? midUp : midAcross);
        ASSERT_NE(k, INT32_MIN);
        if (c.axis == 0) {
            move(k, midUp);
            ASSERT_NEAR(screen(k, midUp, 1), 120, 20);  // well inside the other way
        } else {
            move(midAcross, k);
            ASSERT_NEAR(screen(midAcross, k, 0), 160, 20);
        }
        ShortVector points[RIBBON_POINTS];
        ASSERT_TRUE(RibbonPoints(Racing(11), camera, points));
        const LineNode* first = Racing(c.onScreen ? 7 : 8);
        EXPECT_EQ(points[0].x, Low16(first->X - camera.T.x));
        EXPECT_EQ(points[0].y, Low16(first->Z - camera.T.y));
    }
}

// Looking against the line the walk moves to the successor instead of stepping back, then moves
// on three successors and goes eleven steps back. The eye stands three quarters of the way from
// section 19's node to section 20's, a little aside, looking back at 19. With 19 on screen the
// walk takes 20 and stops there, as 20 lies behind the eye: 20 + 3 - 11 is 12. With 19 off the
// screen (the eye lower) the walk stays at 19: 19 + 3 - 11 is 11. The ribbon starts one on.
TEST_F(RacingLineAidTest, LookingAgainstTheLineWalksForwardThenElevenBack) {
    const LineNode* p = Racing(19);
    const LineNode* ahead = Racing(20);
    const int32_t fx = p->X - ahead->X, fz = p->Z - ahead->Z;
    struct Case {
        int32_t up;  // of the eye from the node's height
        bool onScreen;
        int32_t first;
    } cases[] = {{200, true, 13}, {-200, false, 12}};
    for (const Case& c : cases) {
        const FixedMatrix camera =
            Camera(p->X - fx * 3 / 4 - 300, p->Z - fz * 3 / 4, p->Y + c.up, fx, fz);
        FixedMatrix view{};
        std::memcpy(view.M, camera.M, sizeof view.M);
        SetMatrix(view);
        const ShortVector half{Low16((p->X - camera.T.x) / 2), Low16((p->Z - camera.T.y) / 2),
                               Low16((p->Y - camera.T.z) / 2)};
        int16_t screen[2] = {-1, -1};
        ASSERT_NE(TransformPointPersp(half, screen), 0);
        ASSERT_EQ(screen[0] >= 0 && screen[0] <= 320 && screen[1] >= 0 && screen[1] <= 240,
                  c.onScreen);
        ShortVector points[RIBBON_POINTS];
        ASSERT_TRUE(RibbonPoints(ahead, camera, points));
        for (int32_t k = 0; k < RIBBON_POINTS; ++k) {
            const LineNode* node = Racing(c.first + k);
            EXPECT_EQ(points[k].x, Low16(node->X - camera.T.x)) << c.up << " " << k;
            EXPECT_EQ(points[k].y, Low16(node->Z - camera.T.y)) << c.up << " " << k;
        }
    }
}

TEST_F(RacingLineAidTest, WithoutARacingSuccessorTheWalkStaysAndTheOffsetIsZero) {
    LineNode* stuck = &LineSections[30].Lanes[1];
    for (LineLink link : {stuck->Next, stuck->Alt1, stuck->Alt2})
        if (LineNode* n = LineNodeAt(link)) n->Cost = 1;
    EXPECT_EQ(RacingSuccessor(stuck), stuck);
    EXPECT_EQ(RacingSuccessor(Racing(29)), stuck);
    const ShortVector p{10, 20, 30};
    const ShortVector o = RibbonOffset(p, p);
    EXPECT_EQ(o.x, 0);
    EXPECT_EQ(o.y, 0);
}

TEST(RibbonOffset, AboutSixtyFourUnitsAcrossTheLineRoundedDown) {
    struct Case {
        int16_t dx, dz;
        int16_t ox, oz;
    };
    for (const Case& c : {Case{100, 0, 0, 63}, Case{0, 100, -64, 0}, Case{-3000, 0, 0, -64}}) {
        const ShortVector o = RibbonOffset({5, 5, 0}, {static_cast<int16_t>(5 + c.dx),
                                                       static_cast<int16_t>(5 + c.dz), 7});
        EXPECT_EQ(o.x, c.ox) << c.dx << " " << c.dz;
        EXPECT_EQ(o.y, c.oz) << c.dx << " " << c.dz;
        EXPECT_EQ(o.z, 0) << "the height is never offset";
    }
}

TEST(SmoothRibbon, TwoPassesOverAStraightLineGiveEvenlySpacedCorners) {
    ShortVector points[RIBBON_POINTS];
    for (int32_t k = 0; k < RIBBON_POINTS; ++k) points[k] = {static_cast<int16_t>(100 * k), 0, 0};
    ShortVector r[32];
    SmoothRibbon(points, r);
    // Quarter steps from r[2] = point 1.5 to r[30] = point 8.5; r[31] only gives a direction.
    for (int32_t i = 2; i < 32; ++i) EXPECT_EQ(r[i].x, 25 * (i + 4)) << i;
}

TEST_F(RacingLineAidTest, TheRibbonIsDrawnOnTheRacelineSpriteAndNothingFromAfar) {
    RacelineSprite = 3;
    SpriteTable[3] = SpriteFrame{};
    SpriteTable[3].W = SpriteTable[3].H = 32;
    SpriteTable[3].Page = 2;
    const LineNode* start = Racing(5);
    const LineNode* ahead = Racing(6);
    const FixedMatrix camera = Camera(start->X, start->Z, start->Y - 300, ahead->X - start->X,
                                      ahead->Z - start->Z);
    DrawRacingLine(start, camera);
    EXPECT_GT(testing_support::PageVertices(2).size(), 0u);
    EXPECT_EQ(DepthBias, 0.0f);

    const size_t before = testing_support::PageVertices(2).size();
    DrawRacingLine(Racing(35), camera);
    EXPECT_EQ(testing_support::PageVertices(2).size(), before) << "the node is too far away";
    EXPECT_EQ(DepthBias, 0.0f) << "the bias is put back even then";
    RacelineSprite = 0;
    SpriteTable[3] = SpriteFrame{};
}

}  // namespace
