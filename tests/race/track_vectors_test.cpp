// The fixed-point helpers of the track and car geometry: small-angle series, rotations from axes,
// matrix copies, 16-bit results, lengths and sign choices.
#include <gtest/gtest.h>

#include <cstdint>

#include "race/car.h"
#include "race/track_vectors.h"

namespace {

// The sine factor is 4096 less a sixth of a^2 >> 12, from the series a - a^3 / 6: 39 / 6 = 6 gives
// the 4090 and 256 / 6 = 42 the 4054.
TEST(SmallAngles, SeriesForSineAndCosine) {
    struct Case {
        int32_t a, cos, sin;
    };
    // a = 400: a^2 >> 12 = 39, cos = 4096 - 19, sin = (4090 x 400) >> 12 = 399 (1636000 / 4096 =
    // 399.4); for -400 the shift rounds down to -400. a = 1024 (a quarter radian): a^2 >> 12 =
    // 256, cos = 3968, sin = (4054 x 1024) >> 12 = 1013.
    const Case cases[] = {
        {0, 4096, 0},
        {400, 4077, 399},
        {-400, 4077, -400},
        {1024, 3968, 1013},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmallAngleCos(c.a), c.cos) << c.a;
        EXPECT_EQ(SmallAngleSin(c.a), c.sin) << c.a;
    }
}

TEST(RotationFromAxes, ALevelCarMatchesTheLevelRotation) {
    // Headings with exact sines: forward (sin h, cos h) in x and z, tilted up or down and too
    // long, is made level and 4096 long.
    for (int32_t heading : {0, 1024, 2048, 3072}) {
        const int32_t s = FixedSin(heading), c = FixedCos(heading);
        const LongVector up{0, 0, 4096};
        // Up lies along z, so the z part is exactly what levelling must remove: at heading 0, (0,
        // 8192, 700) becomes (0, 8192, 0) and then (0, 4096, 0). Heading 2048 takes the downward
        // tilt.
        const LongVector forward{2 * s, 2 * c, heading == 2048 ? -900 : 700};
        FixedRotation built, level;
        RotationFromAxes(up, forward, built);
        LevelRotation(heading, level);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(built[r][k], level[r][k]) << heading;
    }
}

TEST(RotationFromAxes, ForwardIsMadePerpendicularToATiltedUp) {
    // 2896 is 4096 / sqrt(2), so up is 4096 long to within a unit.
    const LongVector up{0, -2896, 2896};  // tipped 45 degrees about x
    const LongVector forward{0, 4096, 0};
    FixedRotation m;
    RotationFromAxes(up, forward, m);
    // The axes are the columns of the matrix: lateral, up, forward. Reading rows here would test
    // the transpose.
    const LongVector lateral{m[0][0], m[1][0], m[2][0]};
    const LongVector u{m[0][1], m[1][1], m[2][1]};
    const LongVector f{m[0][2], m[1][2], m[2][2]};
    EXPECT_EQ(u.x, up.x);
    EXPECT_EQ(u.y, up.y);
    EXPECT_EQ(u.z, up.z);
    // Up is kept exactly and forward gives way. The tolerances allow for the bits lost in the
    // fixed-point shifts.
    EXPECT_NEAR(Dot12(f, up), 0, 2);
    EXPECT_NEAR(Dot12(f, f), 4096, 3);
    // Forward less its part along up is about (0, 2048, 2048), which scales to (0, 2896, 2896).
    // The two checks above would also accept the opposite direction.
    EXPECT_GT(f.y, 2800);  // still pointing along +z
    EXPECT_GT(f.z, 2800);
    // lateral = up x forward: here along -x.
    EXPECT_NEAR(lateral.x, -4096, 3);
    EXPECT_EQ(lateral.y, 0);
    EXPECT_EQ(lateral.z, 0);
}

TEST(MatrixCopies, RotationOrItsTransposeWithZeroTranslation) {
    const FixedRotation r = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    FixedMatrix copy{}, transposed{};
    // Filled with non-zero values first, since a translation left untouched after {} would pass
    // the zero checks below.
    copy.T = transposed.T = {11, 12, 13};
    CopyToMatrix(r, copy);
    TransposeToMatrix(r, transposed);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(copy.M[i][k], r[i][k]);
            EXPECT_EQ(transposed.M[i][k], r[k][i]);
        }
    for (const FixedMatrix* m : {&copy, &transposed}) {
        EXPECT_EQ(m->T.x, 0);
        EXPECT_EQ(m->T.y, 0);
        EXPECT_EQ(m->T.z, 0);
    }
}

TEST(VectorResults, ScalingsRoundDownAndShortResultsKeepTheLow16Bits) {
    const LongVector a{40000, -3, 4096}, b{1, -70000, -8192};
    LongVector scaled;
    // The y value shows the rounding: -3 x 2048 = -6144, and -6144 / 4096 = -1.5 becomes -2.
    ScaleVector(a, 2048, scaled);  // halves, rounding towards minus infinity
    EXPECT_EQ(scaled.x, 20000);
    EXPECT_EQ(scaled.y, -2);
    EXPECT_EQ(scaled.z, 2048);
    ShortVector out;
    AddToShort(a, b, out);  // 40001, -70003, -4096
    EXPECT_EQ(out.x, 40001 - 65536);
    // -70003 + 65536 = -4467 already fits 16 bits, so the value wraps once and keeps its sign.
    EXPECT_EQ(out.y, -70003 + 131072 - 65536);
    EXPECT_EQ(out.z, -4096);
    SubToShort(a, b, out);  // 39999, 69997, 12288
    EXPECT_EQ(out.x, 39999 - 65536);
    EXPECT_EQ(out.y, 69997 - 65536);
    EXPECT_EQ(out.z, 12288);
    ScaleToShort(a, 8192, out);  // 80000, -6, 8192
    EXPECT_EQ(out.x, 80000 - 65536);
    EXPECT_EQ(out.y, -6);
    EXPECT_EQ(out.z, 8192);
    // (a 1024 + b 3072) >> 12: 40963072 >> 12 = 10000, -215043072 >> 12 = -52501 and
    // -20971520 >> 12 = -5120.
    BlendToShort(a, b, 1024, 3072, out);
    EXPECT_EQ(out.x, 10000);
    // The shift comes before the cut to 16 bits: -52500.75 rounds down to -52501, which wraps to
    // 13035.
    EXPECT_EQ(out.y, -52501 + 65536);
    EXPECT_EQ(out.z, -5120);
}

TEST(VectorResults, TheOffsetOfTwoBodiesInSixteenBits) {
    CarBody a{}, b{};
    a.Position = {100000, -5, 7};
    b.Position = {1, 70000, 0};
    ShortVector d;
    BodyOffset16(a, b, d);
    // 99999 - 65536 = 34463 is still above 32767, so a second 65536 comes off and a large positive
    // offset reads as -31073. Offsets keep their value only within -32768..32767.
    EXPECT_EQ(d.x, 99999 - 131072);
    EXPECT_EQ(d.y, -70005 + 65536);
    EXPECT_EQ(d.z, 7);
}

TEST(VectorLengths, SquaredLengthAndScalingToUnitLength) {
    EXPECT_EQ(LengthSquared({3000, 4000, 0}), 25000000);
    EXPECT_EQ(LengthSquared({-2, 0, 3}), 13);

    LongVector out{9, 9, 9};
    NormalizeOrCopy({3000, 4000, 0}, out);  // 4096 / 5000 = 0.8192
    // Fractions are dropped: 2457.6 gives 2457 and 3276.8 gives 3276.
    EXPECT_EQ(out.x, 2457);
    EXPECT_EQ(out.y, 3276);
    EXPECT_EQ(out.z, 0);
    // The previous result is still in out, so the zeros show that the vector was written.
    NormalizeOrCopy({0, 0, 0}, out);  // copied, unlike NormalizeVector
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);

    struct Case {
        ShortVector in;
        bool scaled;
        ShortVector out;
    };
    // A squared length of 12 is the least that is scaled: 4096 / sqrt(12) = 1182.4.
    const Case cases[] = {
        {{2, 2, 2}, true, {2364, 2364, 2364}}, {{0, -4, 0}, true, {0, -4096, 0}},
        {{-32768, 0, 0}, true, {-4096, 0, 0}}, {{1, 1, 3}, false, {5, 5, 5}},
        {{0, 0, -3}, false, {5, 5, 5}},
    };
    for (const Case& c : cases) {
        // The fives show that a refused vector leaves the output as it was: {1, 1, 3} has a
        // squared length of 11, one short of the limit.
        ShortVector s{5, 5, 5};
        EXPECT_EQ(NormalizeShort(c.in, s), c.scaled) << c.in.x << "," << c.in.y << "," << c.in.z;
        EXPECT_EQ(s.x, c.out.x) << c.in.x;
        EXPECT_EQ(s.y, c.out.y) << c.in.y;
        EXPECT_EQ(s.z, c.out.z) << c.in.z;
    }
}

TEST(SignTests, NonNegativeAndThreeWayChoice) {
    struct Case {
        int32_t v, nonNegative, choice;
    };
    // Zero counts as non-negative but has a choice of its own. The extremes would catch a sign
    // test that negates or subtracts and overflows.
    const Case cases[] = {
        {INT32_MIN, 0, 10}, {-1, 0, 10}, {0, 1, 20}, {1, 1, 30}, {INT32_MAX, 1, 30},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNonNegative(c.v), c.nonNegative) << c.v;
        EXPECT_EQ(ChooseBySign(c.v, 10, 20, 30), c.choice) << c.v;
    }
}

TEST(ComputeAngle, IsTheAngleOfTheVector) {
    struct Case {
        int32_t y, x, angle;
    };
    // A full turn is 4096 and y comes first. The last case, just below the +x axis, gives 4096 and
    // not 0, so the result can reach one past 4095; the zero vector gives 0.
    const Case cases[] = {
        {0, 0, 0}, {0, 5, 0}, {5, 0, 1024}, {0, -5, 2048}, {-5, 0, 3072}, {-1, 1000, 4096},
    };
    for (const Case& c : cases) EXPECT_EQ(ComputeAngle(c.y, c.x), c.angle) << c.y << "," << c.x;
}

}  // namespace
