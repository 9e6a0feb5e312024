// Fit to track: lanes, bank, pitch, the wrap at the last section, the pit lane, and the motion
// taken from the driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine3d/geometry.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/racing_lines.h"
#include "race/track_fit.h"

namespace {

// Four sections along -z (driver heading 0), 1000 apart; lane 0 at TrackT 600, lane 2 at -600.
// Heights fall by 100 per section on lane 0; lane 2 is `bank` higher (a smaller y) than lane 0.
struct FitFixture : testing::Test {
    LineSection sections[4]{};
    LineSection* savedSections = LineSections;
    int32_t savedCount = FileSectionCount;
    CarAI ai{};
    CarBody body{};

    void Build(int32_t bank, int32_t lane2T = -600) {
        for (int32_t s = 0; s < 4; ++s) {
            for (int32_t lane = 0; lane < 3; ++lane) {
                LineNode& node = sections[s].Lanes[lane];
                node.X = 600 - 600 * lane;
                node.Z = -1000 * s;
                node.TrackT = lane == 2 ? lane2T : 600 - 600 * lane;
                node.Y = static_cast<int16_t>(100 * s - (lane == 2 ? bank : 0));
                node.Pitch = 128;  // level
            }
        }
        LineSections = sections;
        FileSectionCount = 4;
    }
    void TearDown() override {
        LineSections = savedSections;
        FileSectionCount = savedCount;
    }
};

TEST_F(FitFixture, ACarOnLaneZeroIsNotBanked) {
    Build(300);
    ai.Lateral = 600;
    ai.X = 600;
    ai.Z = -500;
    FitCarToTrack(ai, body, 1u << 12 | 2048);
    EXPECT_EQ(TrackFitValue, 0u);
    EXPECT_EQ(body.Position.z, 150);  // lane 0 halfway from 100 to 200
    EXPECT_EQ(body.Position.x, 600);
    EXPECT_EQ(body.Position.y, -500);
    // Heading 0 and level pitch: the heading rotation itself.
    const int16_t expected[3][3] = {{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(body.Rotation[r][k], expected[r][k]) << r << k;
}

TEST_F(FitFixture, LanesAtTheSamePlaceAcrossGiveNoBankInsteadOfDividingByZero) {
    Build(300, 600);
    ai.Lateral = 0;
    FitCarToTrack(ai, body, 1u << 12);
    EXPECT_EQ(TrackFitValue, 0u);
    EXPECT_EQ(body.Position.z, 100);
    EXPECT_EQ(body.Rotation[0][0], 4096);
    EXPECT_EQ(body.Rotation[2][0], 0);
}

TEST_F(FitFixture, ABankedCarTakesTheHeightAcrossAndTilts) {
    Build(600);
    struct Case {
        int32_t lateral, fraction, height;
    } cases[] = {
        {0, 2048, -200},   // half way across: half of lane 2's 600 higher
        {-600, 4096, -500},  // on lane 2
    };
    for (const Case& c : cases) {
        ai.Lateral = c.lateral;
        FitCarToTrack(ai, body, 1u << 12);
        EXPECT_EQ(int32_t{TrackFitValue}, c.fraction) << c.lateral;
        EXPECT_EQ(body.Position.z, c.height) << c.lateral;
        // The lateral axis leans: its height component is no longer 0.
        EXPECT_NE(body.Rotation[2][0], 0) << c.lateral;
    }
}

// With heading 0 the body's rotation is the attitude with its rows reordered: the attitude's row 0,
// then its row 2 negated, then its row 1.
void ExpectAttitude(const CarBody& body, const int32_t attitude[3][3]) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(body.Rotation[0][k], attitude[0][k]) << k;
        EXPECT_EQ(body.Rotation[1][k], -attitude[2][k]) << k;
        EXPECT_EQ(body.Rotation[2][k], attitude[1][k]) << k;
    }
}

// The pitch byte (128 level, 2 units of the 4096 a turn each) is taken along the section from the
// node the car comes from to the next, its halves rounded down.
TEST_F(FitFixture, ThePitchIsTakenAlongTheSection) {
    Build(0);
    sections[1].Lanes[0].Pitch = 130;
    sections[2].Lanes[0].Pitch = 131;
    ai.Lateral = 600;
    struct Case {
        uint32_t along;
        int32_t pitch;
    } cases[] = {{0, 4}, {2047, 4}, {2048, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.along);
        FitCarToTrack(ai, body, 1u << 12 | c.along);
        const int32_t cp = FixedCos(c.pitch), sp = FixedSin(c.pitch);
        const int32_t attitude[3][3] = {{4096, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
        ExpectAttitude(body, attitude);
    }
}

// A car both banked and pitched: each row of the attitude mixes the bank's cosine and sine with
// the pitch's, in 4.12 products.
TEST_F(FitFixture, ABankedAndPitchedCarCombinesBothInItsAttitude) {
    Build(600);
    for (LineSection& section : sections) section.Lanes[0].Pitch = 192;  // 128 units nose up
    ai.Lateral = 0;  // half way across: lane 2 is 600 above, the road 1200 wide
    FitCarToTrack(ai, body, 1u << 12);
    const int32_t b = FixedAtan2(-600, -1200);
    const int32_t sb = -FixedSin(b), cb = -FixedCos(b);
    const int32_t cp = FixedCos(128), sp = FixedSin(128);
    ASSERT_NE(sb, 0);
    const int32_t attitude[3][3] = {{cb, sb, 0},
                                    {(-(sb * cp)) >> 12, (cp * cb) >> 12, -sp},
                                    {(-(sb * sp)) >> 12, (sp * cb) >> 12, cp}};
    ExpectAttitude(body, attitude);
    // Still a rotation: every row is a unit vector, within the rounding of the products.
    for (int r = 0; r < 3; ++r) {
        const double length = std::hypot(static_cast<double>(body.Rotation[r][0]),
                                         static_cast<double>(body.Rotation[r][1]),
                                         static_cast<double>(body.Rotation[r][2]));
        EXPECT_NEAR(length, 4096, 4) << r;
    }
}

TEST_F(FitFixture, TheLastSectionRunsOnToSectionZero) {
    Build(0);
    ai.Lateral = 600;
    FitCarToTrack(ai, body, 3u << 12 | 1024);
    // From section 3 (300) a quarter of the way to section 0 (0).
    EXPECT_EQ(body.Position.z, 225);
}

TEST_F(FitFixture, PitLaneHeightFollowsTheDistancesAndIsNeverBanked) {
    Build(600);
    LineNode from{}, to{};
    from.X = 0;
    from.Z = 0;
    from.Y = 0;
    from.Pitch = 128;
    to.X = 0;
    to.Z = -999;
    to.Y = -400;
    to.Pitch = 128;
    ai.PitState = PIT_LANE_IN;
    ai.PrevNode = &from;
    ai.Node = &to;
    ai.X = 0;
    ai.Lateral = -600;
    const struct {
        int32_t z, fromDistance, toDistance;  // each distance plus 1
    } cases[] = {{-249, 250, 751}, {0, 1, 1000}, {-999, 1000, 1}};
    for (const auto& c : cases) {
        ai.Z = c.z;
        FitCarToTrack(ai, body, 0);
        EXPECT_EQ(TrackFitValue, 0u);
        const int32_t w = c.fromDistance * 4096 / (c.fromDistance + c.toDistance);
        EXPECT_EQ(body.Position.z, (-400 * w) >> 12) << c.z;
        EXPECT_EQ(body.Rotation[2][0], 0);
    }
}

TEST_F(FitFixture, MotionComesFromTheDriver) {
    Build(0);
    struct Case {
        int16_t heading, speed, turnRate;
        int32_t vx, vz, yaw, sin;
    } cases[] = {
        {1024, 100, 100, 100, 0, -4993, 0},
        {0, 100, -100, 0, -100, 4993, 0},
        // (1000 x 25739264) leaves 32 bits: the rate is taken in 64
        {2048, 64, 1000, 0, 64, -49926, FixedSin(4)},
    };
    for (const Case& c : cases) {
        ai.Heading = c.heading;
        ai.Speed = c.speed;
        ai.TurnRate = c.turnRate;
        ai.Lateral = 600;
        body.FrontWheelAngle = 65530;
        FitCarToTrack(ai, body, 0);
        EXPECT_EQ(body.Velocity.x, c.vx) << c.heading;
        EXPECT_EQ(body.Velocity.y, c.vz) << c.heading;
        EXPECT_EQ(body.Velocity64.x, c.vx * 64) << c.heading;
        EXPECT_EQ(body.YawRate(), c.yaw) << c.heading;
        EXPECT_EQ(body.SteerSin, c.sin) << c.heading;
        EXPECT_EQ(body.Speed, c.speed);
        EXPECT_EQ(body.Heading, c.heading);
        EXPECT_EQ(body.FrontWheelAngle, static_cast<uint16_t>(65530 + c.speed));
    }
}

TEST(CarMatrixFromAngles, LevelRotationForTheDriversHeading) {
    CarAI ai{};
    CarBody body{};
    ai.Heading = 1024;
    ai.TurnRate = 500;
    CarMatrixFromAngles(ai, body);
    const int16_t expected[3][3] = {{0, 0, 4096}, {4096, 0, 0}, {0, 4096, 0}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(body.Rotation[r][k], expected[r][k]) << r << k;
    EXPECT_EQ(body.SteerCos, FixedCos(2));
    EXPECT_EQ(body.SteerSin, FixedSin(2));
}

}  // namespace
