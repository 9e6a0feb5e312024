// The racing-line ribbon: the start node's range, the walk for a view across the line, a line
// without a racing successor, the smoothing's corners and the offset across the line, and the
// ribbon as drawn.
#include "race/racing_line_aid.h"

#include <gtest/gtest.h>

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
