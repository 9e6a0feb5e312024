// The fixed-point geometry library: tables, trigonometry, roots, matrices, the stack, the float
// copy, transforms, vectors, projection, view tests and scaling switches.
#include "engine3d/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "engine3d/light_table.h"
#include "host/host.h"
#include "tests/support/support.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// 4096 stands for 1.0 in the 4.12 fixed-point entries. The RotateMatrix functions turn the matrix
// they are given, so a test that wants a bare rotation starts from this.
void Identity(FixedRotation& m) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = static_cast<int16_t>(r == c ? 4096 : 0);
}

// Taking want as a reference to a 3 by 3 array lets callers pass a braced list.
void ExpectRotation(const FixedRotation& m, const int (&want)[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m[r][c], want[r][c]) << "entry " << r << "," << c;
}

using testing_support::DebugCapture;

// A full turn is 4096 units and 1.0 is also 4096. Values truncate towards zero rather than round
// down: one unit is 4096 * sin(2 pi / 4096) = 6.28, giving 6, and minus one unit gives -6, not -7.
// The range covers one negative turn and two positive ones.
TEST(Trigonometry, SineAndCosineMatchTheirDefinitionOverSeveralTurns) {
    for (int a = -4096; a < 8192; ++a) {
        const double x = 2.0 * PI * a / 4096.0;
        ASSERT_EQ(FixedSin(a), static_cast<int32_t>(std::trunc(4096.0 * std::sin(x)))) << a;
        ASSERT_EQ(FixedCos(a), static_cast<int32_t>(std::trunc(4096.0 * std::cos(x)))) << a;
    }
    // The quarter-wave table itself.
    for (int a = 0; a <= 1024; ++a)
        ASSERT_EQ(SineQuarterTable[a],
                  static_cast<int32_t>(std::trunc(4096.0 * std::sin(2.0 * PI * a / 4096.0))));
}

TEST(Trigonometry, ExactQuarterTurnsAndPeriodicity) {
    EXPECT_EQ(FixedCos(0), 4096);
    EXPECT_EQ(FixedCos(1024), 0);
    EXPECT_EQ(FixedCos(2048), -4096);
    EXPECT_EQ(FixedCos(3072), 0);
    EXPECT_EQ(FixedSin(1024), 4096);
    EXPECT_EQ(FixedSin(3072), -4096);
    EXPECT_EQ(FixedSin(-1024), -4096);
    EXPECT_EQ(FixedSin(4096 * 5 + 300), FixedSin(300));
    EXPECT_EQ(FixedCos(-4096 * 3 - 300), FixedCos(300));
    // The negation of this angle does not fit in 32 bits, so reducing an angle to one turn must
    // not depend on negating it first.
    EXPECT_EQ(FixedSin(INT32_MIN), 0);  // a multiple of the turn
}

// Entry k is the angle whose tangent is k / 256, in units of 4096 to the turn, rounded down. Entry
// 1 is 2.55 and is stored as 2; entry 256 is the eighth turn, 512, so the table needs 257 entries.
TEST(Trigonometry, ArctangentTableMatchesItsDefinition) {
    for (int k = 0; k <= 256; ++k)
        ASSERT_EQ(AtanTable[k], static_cast<int32_t>(std::floor(std::atan(k / 256.0) * 2048 / PI)))
            << k;
    EXPECT_EQ(AtanTable[0], 0);
    EXPECT_EQ(AtanTable[256], 512);
}

// The first argument is y. Results run from 0 to 4096 inclusive: (-1, 1000) is so close to the x
// axis that its table angle is 0, and the fourth quadrant then gives 4096 - 0, which is not folded
// back to 0. Steep slopes use the swapped ratio, so (256, 1) is 1024 - 2 = 1022. The origin gives
// 0.
TEST(Trigonometry, ArctangentQuadrants) {
    struct Case {
        int32_t y, x, angle;
    };
    const Case cases[] = {
        {0, 0, 0},          {0, 5, 0},         {5, 0, 1024},    {0, -5, 2048},
        {-5, 0, 3072},      {-1, 1000, 4096},  {100, 100, 512}, {100, -100, 1536},
        {-100, -100, 2560}, {-100, 100, 3584}, {256, 1, 1022},  {1, 256, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixedAtan2(c.y, c.x), c.angle) << "y " << c.y << " x " << c.x;
}

TEST(Trigonometry, ArctangentInvertsSineAndCosine) {
    for (int a = 0; a < 4096; a += 7) {
        const int32_t back = FixedAtan2(FixedSin(a) * 64, FixedCos(a) * 64);
        // The difference is folded into -2048..2047 so that angles on either side of the full turn
        // count as neighbours: with a = 4095 and back = 2 it is 3, not -4093.
        const int32_t diff = ModNonNeg(back - a + 2048, 4096) - 2048;
        // The table has about 2.5 angle units per entry and its index truncates.
        EXPECT_LE(std::abs(diff), 3) << a;
    }
}

// The result is compared through its sine, not as an angle, because near the quarter turn many
// angles share almost the same sine. One angle unit changes the sine by at most about 6.3, so the
// tolerance of 8 allows little more than one unit of error.
TEST(Trigonometry, ArcSinBisectsTowardsTheAngle) {
    EXPECT_EQ(ArcSin(0), 0);
    for (int a = -1000; a <= 1000; a += 13) {
        const int32_t v = FixedSin(a);
        const int32_t back = ArcSin(v);
        EXPECT_LE(std::abs(FixedSin(back) - v), 8) << a;
    }
    // Ten halvings from 512..1024 stop one short of the quarter turn.
    EXPECT_EQ(ArcSin(4096), 1023);
    EXPECT_EQ(ArcSin(-4096), -1023);
}

// The three roots differ at the low end and in precision. IntSqrt hands back inputs below 2
// unchanged, negatives included, while SquareRoot and SquareRoot12 give 0 for 1. SquareRoot12
// takes and returns 4.12 values, which amounts to 64 times the plain root: for 2 that is 90.5,
// truncated to 90. A float cannot hold the odd number 24999999, which becomes 25000000, so
// SquareRoot gives 5000 where IntSqrt gives 4999.
TEST(SquareRoots, EdgeCases) {
    struct Case {
        const char* what;
        int32_t (*f)(int32_t);
        int32_t n, root;
    };
    const Case cases[] = {
        {"IntSqrt", IntSqrt, 0, 0},
        {"IntSqrt", IntSqrt, 1, 1},
        {"IntSqrt", IntSqrt, -7, -7},
        {"IntSqrt", IntSqrt, 2, 1},
        {"IntSqrt", IntSqrt, 8, 2},
        {"IntSqrt", IntSqrt, 9, 3},
        {"IntSqrt", IntSqrt, INT32_MAX, 46340},
        {"SquareRoot", SquareRoot, 1, 0},
        {"SquareRoot", SquareRoot, 0, 0},
        {"SquareRoot", SquareRoot, -9, 0},
        {"SquareRoot", SquareRoot, 2, 1},
        {"SquareRoot", SquareRoot, 16777216, 4096},
        {"SquareRoot12", SquareRoot12, 1, 0},
        {"SquareRoot12", SquareRoot12, 2, 90},
        {"SquareRoot12", SquareRoot12, 4096, 4096},
        // Single precision: just below 5000 squared rounds up to it.
        {"SquareRoot", SquareRoot, 24999999, 5000},
        {"IntSqrt", IntSqrt, 24999999, 4999},
    };
    for (const Case& c : cases) EXPECT_EQ(c.f(c.n), c.root) << c.what << "(" << c.n << ")";
}

TEST(SquareRoots, NewtonGivesTheFloorOfTheRoot) {
    // The samples grow by about half each time: 2, 4, 7, 11 and so on. n is 64 bits wide because n
    // * 3 passes the 32-bit limit near the end; the squares below are widened too, since 46341
    // squared no longer fits.
    for (int64_t n = 2; n < INT32_MAX; n = n * 3 / 2 + 1) {
        const int32_t r = IntSqrt(static_cast<int32_t>(n));
        EXPECT_LE(static_cast<int64_t>(r) * r, n);
        EXPECT_GT(static_cast<int64_t>(r + 1) * (r + 1), n);
    }
}

// At a quarter turn the sine is exactly 4096 and the cosine 0, so nothing is rounded and the signs
// can be read off. Each row gives one output coordinate: about y, x' = -z and z' = x; about x, y'
// = -z and z' = y; about z, x' = -y and y' = x.
TEST(Matrices, QuarterTurnsAboutEachAxis) {
    FixedRotation m;
    Identity(m);
    RotateMatrixY(1024, m);
    ExpectRotation(m, {{0, 0, -4096}, {0, 4096, 0}, {4096, 0, 0}});
    Identity(m);
    RotateMatrixX(1024, m);
    ExpectRotation(m, {{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}});
    Identity(m);
    RotateMatrixZ(1024, m);
    ExpectRotation(m, {{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}});
}

TEST(Matrices, AnglesComposeAsXTimesYTimesZ) {
    const int16_t angles[3] = {300, -700, 1500};
    FixedRotation fromAngles;
    MatrixFromAngles(angles, fromAngles);
    FixedRotation rx, ry, rz, ryz, expected;
    Identity(rx);
    Identity(ry);
    Identity(rz);
    RotateMatrixX(angles[0], rx);
    RotateMatrixY(angles[1], ry);
    RotateMatrixZ(angles[2], rz);
    // The grouping matters as well as the order. Each product is rounded to 4.12, so forming x
    // times y first could differ in the last bit, and the comparison below is exact.
    MultiplyMatrix(ry, rz, ryz);
    MultiplyMatrix(rx, ryz, expected);
    EXPECT_EQ(std::memcmp(fromAngles, expected, sizeof expected), 0);
    // The other order differs: the product is not commutative.
    FixedRotation rzy, wrongOrder;
    MultiplyMatrix(rz, ry, rzy);
    MultiplyMatrix(rzy, rx, wrongOrder);
    EXPECT_NE(std::memcmp(fromAngles, wrongOrder, sizeof wrongOrder), 0);
    // A matrix inside a larger record: what follows it stays as it was.
    struct {
        FixedRotation m;
        int16_t after[3];
    } record;
    // The matrix takes 18 bytes, which is not a multiple of 4. Storing it as five 32-bit words
    // would overwrite after[0], and the 0x5A fill makes such a write visible.
    std::memset(&record, 0x5A, sizeof record);
    MatrixFromAngles(angles, record.m);
    EXPECT_EQ(std::memcmp(record.m, expected, sizeof expected), 0);
    for (const int16_t word : record.after) EXPECT_EQ(word, 0x5A5A);
}

TEST(Matrices, MultiplyTransposeAndMultiplyInto) {
    FixedRotation a, b, out, t;
    Identity(a);
    RotateMatrixY(400, a);
    Identity(b);
    RotateMatrixX(-250, b);
    MultiplyMatrix(a, b, out);
    FixedRotation into;
    std::memcpy(into, b, sizeof b);
    // The second argument is both the right-hand factor and the destination, so its old entries
    // must all be used before they are overwritten.
    MultiplyRotationInto(a, into);
    EXPECT_EQ(std::memcmp(into, out, sizeof out), 0);
    TransposeMatrix3(a, t);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(t[r][c], a[c][r]);
    // A rotation times its transpose is the identity, within the rounding of 4.12.
    MultiplyMatrix(a, t, out);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[r][c], r == c ? 4096 : 0, 3);
}

TEST(Matrices, ColumnsAndLookAt) {
    FixedRotation m{};
    // Entries are 16 bits wide and keep only the low half of a larger value: 70000 is stored as
    // 4464.
    StoreColumn({70000, -2, 3}, m, 1);
    EXPECT_EQ(m[0][1], static_cast<int16_t>(70000 - 65536));
    EXPECT_EQ(m[1][1], -2);
    EXPECT_EQ(m[2][1], 3);

    // LookAtMatrix takes the forward vector by reference and shrinks it: 100000, 50000, 25000,
    // 12500, 6250. A caller that still needs the original length must keep a copy.
    LongVector forward{0, 0, 100000};
    FixedRotation look;
    LookAtMatrix(look, forward, {0, 4096, 0});
    EXPECT_EQ(forward.z, 6250);  // halved in place until within 8192
    // Row 0 points along +x here, whereas FloatLookAt gives -x for the same forward and up
    // directions. The two versions are not interchangeable.
    ExpectRotation(look, {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}});
    // Every component is halved together, truncating, while any one lies outside -8192..8192.
    struct Halving {
        LongVector in, out;
    };
    // In the first row the largest component sets the count: 50001 needs three halvings, so 20001
    // also goes through 10000 and 5000 to 2500. Halving divides rather than shifts, so -30001
    // becomes -15000, not -15001. The second row shows that 8192 itself is within the limit on
    // both sides.
    const Halving halvings[] = {
        {{20001, -30001, 50001}, {2500, -3750, 6250}},
        {{8192, -8192, 3}, {8192, -8192, 3}},
        {{-3, 8193, -8193}, {-1, 4096, -4096}},
    };
    for (const Halving& h : halvings) {
        LongVector v = h.in;
        LookAtMatrix(look, v, {0, 4096, 0});
        EXPECT_EQ(v.x, h.out.x) << h.in.x << ' ' << h.in.y << ' ' << h.in.z;
        EXPECT_EQ(v.y, h.out.y) << h.in.x << ' ' << h.in.y << ' ' << h.in.z;
        EXPECT_EQ(v.z, h.out.z) << h.in.x << ' ' << h.in.y << ' ' << h.in.z;
    }

    // TransformToShort: the point through the current matrix, and v stored as column 1.
    FixedMatrix turned{};
    // Rows are (0, 1, 0), (-1, 0, 0) and (0, 0, 0.5), so the point (100, 200, -300) turns into
    // (200, -100, -150) before the translation is added. The vector stored in the column takes no
    // part in that.
    turned.M[0][1] = 4096;
    turned.M[1][0] = -4096;
    turned.M[2][2] = 2048;
    turned.T = {10, 20, 30};
    SetMatrix(turned);
    const int16_t point[3] = {100, 200, -300};
    LongVector moved;
    FixedRotation column{};
    TransformToShort(column, point, {70000, -5, 6}, moved);
    LongVector expected;
    TransformXYZ(100, 200, -300, expected);
    EXPECT_EQ(moved.x, expected.x);
    EXPECT_EQ(moved.y, expected.y);
    EXPECT_EQ(moved.z, expected.z);
    EXPECT_EQ(moved.x, 200 + 10);
    EXPECT_EQ(moved.y, -100 + 20);
    EXPECT_EQ(moved.z, -150 + 30);
    EXPECT_EQ(column[0][1], static_cast<int16_t>(70000 - 65536));
    EXPECT_EQ(column[1][1], -5);
    EXPECT_EQ(column[2][1], 6);
    EXPECT_EQ(column[0][0], 0) << "the other columns are left alone";

    LongVector a{4096, 0, 0}, b{0, 4096, 0};
    FixedRotation cross{};
    CrossToShort(cross, a, b);
    EXPECT_EQ(cross[2][2], 0);
    EXPECT_EQ(cross[1][2], 4096);  // column 2 = b
    EXPECT_EQ(cross[2][0], 4096);  // column 0 = a x b
}

// Which rows of the float copy each setter rebuilds.
TEST(CurrentMatrix, SettersRebuildTheirRowsOfTheFloatCopy) {
    FixedMatrix m;
    Identity(m.M);
    RotateMatrixY(512, m.M);
    m.T = {100, -200, 300};
    struct Case {
        const char* name;
        std::function<void()> call;
        bool rotationRows, translationRow;
        bool copyOfArgument = false;  // the float copy shows m, not CurrentMatrix
    };
    // A setter rebuilds only the rows it is responsible for: SetRotation leaves the translation
    // row stale and SetTranslation leaves the rotation rows. SetRotationTransposed also clears the
    // translation, so it writes all four. A push and pop pair writes none.
    const Case cases[] = {
        {"SetMatrix", [&] { SetMatrix(m); }, true, true},
        {"SetMatrixFloat", [&] { SetMatrixFloat(m); }, true, true},
        {"SetRotation", [&] { SetRotation(m.M); }, true, false},
        {"SetRotationTransposed", [&] { SetRotationTransposed(m.M); }, true, true},
        {"SetTranslation", [&] { SetTranslation(m); }, false, true},
        {"SetTranslationXYZ", [&] { SetTranslationXYZ(1, 2, 3); }, false, true},
        {"InitGeometry", [] { InitGeometry(); }, true, false},
        {"PushPop",
         [] {
             PushMatrix();
             PopMatrix();
         },
         false, false},
        {"SetFloatMatrixOnly", [&] { SetFloatMatrixOnly(m); }, true, true, true},
    };
    // Filling the float copy with a value no case produces shows which rows a call wrote. Rotation
    // entries lie within -1..1 and none of the translations used is -77, so a cell that still
    // holds it was not touched. Column 3 is filled too but not checked.
    const float sentinel = -77.0f;
    for (const Case& c : cases) {
        for (auto& row : CurrentFloatMatrix.m)
            for (float& v : row) v = sentinel;
        c.call();
        for (int r = 0; r < 4; ++r) {
            const bool rebuilt = r < 3 ? c.rotationRows : c.translationRow;
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(CurrentFloatMatrix.m[r][col] != sentinel, rebuilt)
                    << c.name << " row " << r << " column " << col;
        }
        // The float copy agrees with the fixed matrix in every rebuilt row.
        const FixedRotation& shown = c.copyOfArgument ? m.M : CurrentMatrix.M;
        for (int r = 0; r < 3 && c.rotationRows; ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_EQ(CurrentFloatMatrix.m[r][col], static_cast<float>(shown[r][col]) / 4096.0f)
                    << c.name;
        if (c.translationRow) {
            EXPECT_EQ(CurrentFloatMatrix.m[3][0], static_cast<float>(CurrentMatrix.T.x)) << c.name;
            EXPECT_EQ(CurrentFloatMatrix.m[3][2], static_cast<float>(CurrentMatrix.T.z)) << c.name;
        }
    }
}

TEST(CurrentMatrix, SetterEffectsOnTheFixedMatrix) {
    FixedMatrix m;
    Identity(m.M);
    RotateMatrixZ(300, m.M);
    m.T = {5, 6, 7};
    SetMatrix(m);
    // Besides storing the transpose, this clears the translation, so a translation has to be set
    // after it, not before.
    SetRotationTransposed(m.M);
    EXPECT_EQ(CurrentMatrix.M[0][1], m.M[1][0]);
    EXPECT_EQ(CurrentMatrix.T.x, 0);
    EXPECT_EQ(CurrentMatrix.T.z, 0);

    SetTranslationXYZ(9, 8, 7);
    FixedMatrix got;
    GetMatrix(got);
    EXPECT_EQ(got.T.y, 8);
    EXPECT_EQ(got.M[0][1], m.M[1][0]);

    // InitGeometry resets the matrix but keeps row 3 of the float copy and the stack depth.
    PushMatrix();
    // The fixed translation is now 0 while the float copy still holds the 8 set above. The two
    // disagree until a call that writes the translation row.
    InitGeometry();
    EXPECT_EQ(CurrentMatrix.M[1][1], 4096);
    EXPECT_EQ(CurrentMatrix.M[0][1], 0);
    EXPECT_EQ(CurrentMatrix.T.y, 0);
    EXPECT_EQ(CurrentFloatMatrix.m[3][1], 8.0f);
    // This expects the stack to be empty when the test starts. The pop that follows restores the
    // balance for later tests.
    EXPECT_EQ(MatrixStack.Depth, 1);
    PopMatrix();

    // Conversion multiplies the rotation by 4096 and truncates towards zero, translations
    // included: 0.99999 becomes 4095.96 and then 4095, and -3.7 becomes -3 rather than -4.
    FloatMatrix f{};
    f.m[0][0] = 0.99999f;  // truncates to 4095
    f.m[1][1] = -0.5f;
    f.m[2][2] = 1.0f;
    f.m[3][0] = -3.7f;
    f.m[3][1] = 2.9f;
    f.m[1][3] = 42.0f;
    SetMatrixFromFloat(f);
    EXPECT_EQ(CurrentMatrix.M[0][0], 4095);
    EXPECT_EQ(CurrentMatrix.M[1][1], -2048);
    EXPECT_EQ(CurrentMatrix.M[2][2], 4096);
    EXPECT_EQ(CurrentMatrix.T.x, -3);
    EXPECT_EQ(CurrentMatrix.T.y, 2);
    EXPECT_EQ(CurrentFloatMatrix.m[1][3], 42.0f);  // all 16 floats copied

    // The diagonal is one step below 1.0, so this matrix shrinks slightly: a coordinate of 4096
    // comes out as 4095.
    FixedRotation r4095;
    IdentityRotation4095(r4095);
    ExpectRotation(r4095, {{4095, 0, 0}, {0, 4095, 0}, {0, 0, 4095}});
}

TEST(MatrixStack, PopRestoresTheMatrixButNotTheFloatCopy) {
    // The stack is global and outlives a test, so its depth is reset before the checks that count
    // on it.
    MatrixStack.Depth = 0;
    FixedMatrix a;
    Identity(a.M);
    a.T = {1, 2, 3};
    SetMatrix(a);
    PushMatrix();
    FixedMatrix b;
    Identity(b.M);
    RotateMatrixX(800, b.M);
    b.T = {40, 50, 60};
    SetMatrix(b);
    const FloatMatrix drawnWith = CurrentFloatMatrix;
    PopMatrix();
    EXPECT_EQ(MatrixStack.Depth, 0);
    EXPECT_EQ(CurrentMatrix.T.x, 1);
    EXPECT_EQ(CurrentMatrix.M[1][2], 0);
    // The pipeline still sees b until a setter runs.
    EXPECT_EQ(std::memcmp(&CurrentFloatMatrix, &drawnWith, sizeof drawnWith), 0);
    // Passing the current matrix to its own setter is the way to bring the float copy up to date
    // after a pop, so SetMatrix has to accept its own destination as input.
    SetMatrix(CurrentMatrix);
    EXPECT_EQ(CurrentFloatMatrix.m[3][0], 1.0f);
}

TEST(MatrixStack, HoldsTwentyAndRefusesToOverrunEitherEnd) {
    MatrixStack.Depth = 0;
    // Each entry is marked with its index in T.x. Popping them later as 19 down to 0 proves the
    // order, and that the refused push of 99 replaced nothing.
    for (int i = 0; i < MATRIX_STACK_SIZE; ++i) {
        SetTranslationXYZ(i, 0, 0);
        PushMatrix();
    }
    EXPECT_EQ(MatrixStack.Depth, 20);
    {
        DebugCapture capture;
        SetTranslationXYZ(99, 0, 0);
        PushMatrix();
        EXPECT_NE(capture.text.find("matrix stack full"), std::string::npos);
    }
    EXPECT_EQ(MatrixStack.Depth, 20);  // the depth lies right after the entries
    for (int i = MATRIX_STACK_SIZE - 1; i >= 0; --i) {
        PopMatrix();
        EXPECT_EQ(CurrentMatrix.T.x, i);
    }
    DebugCapture capture;
    // Popping an empty stack only reports it. The current matrix stays as the last good pop left
    // it, with T.x at 0.
    PopMatrix();
    EXPECT_EQ(MatrixStack.Depth, 0);
    EXPECT_EQ(CurrentMatrix.T.x, 0);
    EXPECT_NE(capture.text.find("matrix stack empty"), std::string::npos);
}

TEST(Transforms, PointsThroughTheCurrentAndGivenMatrices) {
    FixedMatrix m;
    Identity(m.M);
    RotateMatrixY(1024, m.M);  // x' = -z, z' = x
    m.T = {1000, 2000, 3000};
    SetMatrix(m);
    LongVector out;
    TransformPoint({10, 20, 30}, out);
    // The rotation comes first and the translation second: (10, 20, 30) turns into (-30, 20, 10)
    // and ends at (970, 2020, 3010).
    EXPECT_EQ(out.x, 1000 - 30);
    EXPECT_EQ(out.y, 2000 + 20);
    EXPECT_EQ(out.z, 3000 + 10);
    TransformXYZ(100000, 0, 0, out);
    EXPECT_EQ(out.z, 3000 + 100000);
    // Argument order differs between these two: TransformByMatrix takes its output first,
    // TransformByTranspose takes it last.
    TransformByMatrix(out, m, {0, 0, 7});
    EXPECT_EQ(out.x, 1000 - 7);
    TransformByTranspose(m, {0, 0, 7}, out);  // the inverse rotation, no translation
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.z, 0);

    // The shift by 12 rounds towards minus infinity.
    FixedMatrix tiny{};
    tiny.M[0][0] = 1;
    // The entry 1 is 1/4096, so the product is -1 and -1 >> 12 is -1, where a division would give
    // 0. Small negative coordinates therefore lean one unit down, while 4095 >> 12 is 0.
    TransformByMatrix(out, tiny, {-1, 0, 0});
    EXPECT_EQ(out.x, -1);
    TransformByMatrix(out, tiny, {4095, 0, 0});
    EXPECT_EQ(out.x, 0);
}

TEST(Transforms, PerspectiveNeedsMoreThanSixteenUnitsOfDepth) {
    SetProjection(641, 481, 20000, 320, 50);
    FixedMatrix m;
    Identity(m.M);
    m.T = {0, 0, 0};
    SetMatrix(m);
    // The -5s show whether the output was written. A refused point returns 0 and leaves them, so
    // callers must check the result before using the screen position. Success returns 4, not 1.
    int16_t screen[2] = {-5, -5};
    EXPECT_EQ(TransformPointPersp({-1, 3, 16}, screen), 0);
    EXPECT_EQ(screen[0], -5);  // untouched
    EXPECT_EQ(TransformPointPersp({-1, 3, 17}, screen), 4);
    EXPECT_EQ(screen[0], -18 + 320);  // 320 * -1 / 17 truncates towards zero
    EXPECT_EQ(screen[1], 56 + 240);
    EXPECT_EQ(TransformPointPersp({0, 0, -100}, screen), 0);
}

TEST(Vectors, Operations) {
    // Both vectors are whole numbers in 4.12. Functions with 12 in their name shift each product
    // down by 12, so 1.0 times 1.0 stays 4096; the plain CrossProduct does not shift and suits
    // small integers.
    const LongVector a{3 << 12, -2 << 12, 1 << 12}, b{-1 << 12, 4 << 12, 2 << 12};
    LongVector out;
    AddVector(a, b, out);
    EXPECT_EQ(out.x, 2 << 12);
    SubVector(a, b, out);
    EXPECT_EQ(out.y, -6 << 12);
    CrossProduct12(a, b, out);  // (3,-2,1) x (-1,4,2) = (-8, -7, 10)
    EXPECT_EQ(out.x, -8 << 12);
    EXPECT_EQ(out.y, -7 << 12);
    EXPECT_EQ(out.z, 10 << 12);
    CrossProduct({3, -2, 1}, {-1, 4, 2}, out);
    EXPECT_EQ(out.z, 10);
    EXPECT_EQ(Dot12(a, b), (-3 - 8 + 2) << 12);
    AddScaled(a, b, 2048, out);  // a + b / 2
    EXPECT_EQ(out.y, 0);
    LongVector axis{4096, 0, 0};
    // The axis must have length 4096. The dot product is then 5000 in plain units, and taking 5000
    // times the axis away leaves x at 0.
    RemoveComponent12({5000, 7, -9}, axis, out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 7);
    // The weights are 4.12 fractions, a quarter for the first vector and a half for the second:
    // 4096 * 1024 >> 12 is 1024 and 8192 * 2048 >> 12 is 4096. They need not add up to 1.0.
    BlendVectors({4096, 0, -1}, {0, 8192, 0}, 1024, 2048, out);
    EXPECT_EQ(out.x, 1024);
    EXPECT_EQ(out.y, 4096);
    EXPECT_EQ(out.z, -1);  // -1024 >> 12
    SquareVector12({8192, -8192, 100}, out);
    EXPECT_EQ(out.x, 16384);
    EXPECT_EQ(out.y, 16384);
    EXPECT_EQ(out.z, 2);
    ShortVector s;
    ToShortVector({65537, -65537, 32768}, s);
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.y, -1);
    EXPECT_EQ(s.z, -32768);
    BlendShort12({100, 200, -300}, {0, 0, 0}, 2048, 0, s);
    EXPECT_EQ(s.x, 50);
    EXPECT_EQ(s.z, -150);
    // The raw version does not shift, so its weights are plain integers and the result wraps at 16
    // bits: 300 * 300 = 90000 is stored as 24464.
    BlendShortRaw({300, 0, 0}, {0, 0, 0}, 300, 0, s);
    EXPECT_EQ(s.x, static_cast<int16_t>(90000 - 65536));
}

TEST(Vectors, NormalizeInSinglePrecision) {
    LongVector out{11, 22, 33};
    // Unlike FloatNormalize, which writes zeros, this leaves the output alone for a zero vector,
    // so a caller must give out a usable value beforehand.
    NormalizeVector({0, 0, 0}, out);
    EXPECT_EQ(out.x, 11);  // a zero vector leaves the output as it was
    EXPECT_EQ(out.z, 33);
    NormalizeVector({3, 0, 4}, out);
    EXPECT_EQ(out.x, 2457);  // 3 * 4096 / 5 = 2457.6, truncated
    EXPECT_EQ(out.z, 3276);
    NormalizeVector({-3000, 0, 0}, out);
    EXPECT_EQ(out.x, -4096);
    NormalizeVector({1, 1, 1}, out);
    EXPECT_EQ(out.y, 2364);
}

// Points are packed with x in the low 16 bits and z in the high 16, and subtracted as one 32-bit
// number, so a borrow out of x lowers z by one. In the fourth row, taking both differences from a,
// b - a is (-5, -1) and c - a is (-3, 2), which gives -5 * 2 - (-1 * -3) = -13. Callers get a
// value that can be slightly off when x decreases.
TEST(Vectors, Cross2DCarriesTheBorrowIntoZ) {
    struct Case {
        int16_t ax, az, bx, bz, cx, cz;
        int32_t value;
    };
    const Case cases[] = {
        {0, 0, 10, 0, 10, 5, 50},    // c to the positive side of a->b
        {0, 0, 10, 0, 10, -5, -50},  // the other side
        {0, 0, 10, 0, 20, 0, 0},     // on the line
        {10, 0, 5, 0, 7, 3, -13},    // b.x < a.x: d1.z is -1, not 0 (the exact value is -15)
        {-1, 0, 1, 0, 3, 3, 8},      // -1 is 0xFFFF, so 1 - 0xFFFF borrows too (exactly: 6)
        {5, 5, 5, 10, 8, 10, -15},   // no borrow on either difference
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cross2D(PackPoint(c.ax, c.az), PackPoint(c.bx, c.bz), PackPoint(c.cx, c.cz)),
                  c.value)
            << c.ax << "," << c.az << " " << c.bx << "," << c.bz << " " << c.cx << "," << c.cz;
}

TEST(Projection, SetProjectionFillsTheConstantsAndResetsTheLightTable) {
    // Two entries are spoiled first because SetProjection also refills the light table so that
    // each of these holds its own index. Changes made to that table before a projection call are
    // lost.
    LightTable[7] = 99.0f;
    LightTable[255] = 0.0f;
    SetProjection(641, 481, 20000.5f, 320, 50);
    const ProjectionValues& p = Projection;
    EXPECT_EQ(p.ScreenW, 640);
    EXPECT_EQ(p.ScreenH, 480);
    EXPECT_EQ(p.Distance, 320);
    EXPECT_EQ(p.HalfDistance, 160.0f);
    EXPECT_EQ(p.CentreX, 320.0f);
    EXPECT_EQ(p.CentreY, 240.0f);
    EXPECT_EQ(p.SnapCentreX, 524608.0f);
    // Far keeps its fraction while FarWhole drops it, and FarWholeScale is built from the whole
    // value. Code that changes one limit has to keep the others in step.
    EXPECT_EQ(p.Far, 20000.5f);
    EXPECT_EQ(p.FarWhole, 20000);
    EXPECT_EQ(p.FarWholeF, 20000.0f);
    EXPECT_EQ(p.FarWholeScale, 320.0f / 20000.0f);
    EXPECT_EQ(p.NearScale, 320.0f / 50.0f);
    EXPECT_EQ(p.NearRatio, 50.0f / 320.0f);
    EXPECT_EQ(p.ClipRight, 640.0f);
    EXPECT_EQ(p.ClipBottom, 480.0f);
    // The side planes follow from half the screen against the distance. Across, 320 against 320 is
    // 45 degrees; down, 240 against 320 has a hypotenuse of 400, giving 0.8 and 0.6. These pass
    // through a square root, hence the comparison with a small tolerance.
    EXPECT_FLOAT_EQ(p.SideCosX, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(p.SideSinX, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(p.SideCosY, 320.0f / 400.0f);
    EXPECT_FLOAT_EQ(p.SideSinY, 240.0f / 400.0f);
    EXPECT_EQ(LightTable[7], 7.0f);
    EXPECT_EQ(LightTable[255], 255.0f);
}

TEST(Projection, FromScreenKeepsTheHorizontalFieldOfView) {
    // The far limit and near distance are not passed to SetProjectionFromScreen. It keeps those of
    // this earlier call, so a full projection must be set first.
    SetProjection(641, 481, 30000, 320, 50);
    SetProjectionFromScreen(801, 601);
    EXPECT_EQ(Projection.ScreenW, 800);
    EXPECT_EQ(Projection.Distance, 255);  // 320 * 640 / 801
    EXPECT_EQ(Projection.FarWhole, 30000);
    EXPECT_EQ(Projection.Near, 50.0f);
}

class ViewTests : public ::testing::Test {
protected:
    // The projection and the current matrix are global, so each test sets both afresh. The camera
    // is unrotated, which makes a position minus (1000, 2000, 3000) the camera-space position
    // directly.
    void SetUp() override {
        SetProjection(641, 481, 20000, 320, 50);
        Identity(camera.M);
        camera.T = {1000, 2000, 3000};
        InitGeometry();
    }
    FixedMatrix camera;
};

// A sphere passes while some part of it can lie between the eye and the far limit: its centre
// depth may run from -r to FarWhole + r, both ends included. One unit beyond either end fails, and
// the sign of the radius does not matter.
TEST_F(ViewTests, DepthLimitIsTheFarWholePlusTheRadius) {
    const int32_t r = 100;
    EXPECT_EQ(SphereVisible(1000, 2000, 3000 + 20000 + r, camera, r), 1);
    EXPECT_EQ(SphereVisible(1000, 2000, 3000 + 20000 + r + 1, camera, r), 0);
    EXPECT_EQ(SphereVisible(1000, 2000, 3000 + 20000 + r, camera, -r), 1);  // |radius|
    EXPECT_EQ(SphereVisible(1000, 2000, 3000 - r, camera, r), 1);  // the eye inside the sphere
    EXPECT_EQ(SphereVisible(1000, 2000, 3000 - r - 1, camera, r), 0);
}

TEST_F(ViewTests, SidePlanesAndWhatSuccessLeaves) {
    // A point on a plane is inside it: the eye itself, a point of no size, lies on all four
    // side planes and at depth 0.
    EXPECT_EQ(SphereVisible(1000, 2000, 3000, camera, 0), 1);
    // 90 degrees across: a point as far to the side as ahead is on the plane.
    EXPECT_EQ(SphereVisible(1000 + 5000 + 200, 2000, 3000 + 5000, camera, 100), 0);
    EXPECT_EQ(SphereVisible(1000 - 5000 - 200, 2000, 3000 + 5000, camera, 100), 0);
    // At depth 5000 the upper plane stands at 3750. A point 4300 away vertically is 4300 * 0.8 -
    // 5000 * 0.6 = 440 beyond it, more than the radius of 100. The sideways cases miss by 200 *
    // 0.707 = 141.
    EXPECT_EQ(SphereVisible(1000, 2000 + 4000 + 300, 3000 + 5000, camera, 100), 0);
    SetRotation(camera.M);
    FixedRotation turned;
    Identity(turned);
    RotateMatrixY(512, turned);
    // SphereVisible tests against the camera's matrix but leaves the rotation set here in place.
    // On success it stores only the translation, in both the fixed matrix and the float copy, so
    // an object's own rotation can be set first.
    SetRotation(turned);
    EXPECT_EQ(SphereVisible(1000 + 5000, 2000, 3000 + 5000, camera, 100), 1);
    EXPECT_EQ(CurrentMatrix.T.x, 5000);
    EXPECT_EQ(CurrentMatrix.T.z, 5000);
    EXPECT_EQ(CurrentFloatMatrix.m[3][2], 5000.0f);
    EXPECT_EQ(LastViewOffset.x, 5000);
    EXPECT_EQ(CurrentMatrix.M[0][2], turned[0][2]);  // the caller's rotation stays

    FixedMatrix rotated = camera;
    // The offset (800, 5, 30) is turned by the camera given here: x' = -30, y stays 5 and the
    // depth is 800.
    RotateMatrixY(1024, rotated.M);  // camera x' = -z, depth = x
    EXPECT_EQ(PlaceInView(1000 + 800, 2000 + 5, 3000 + 30, rotated, 50), 1);
    EXPECT_EQ(CurrentMatrix.T.x, -30);
    EXPECT_EQ(CurrentMatrix.T.y, 5);
    EXPECT_EQ(CurrentMatrix.T.z, 800);
    EXPECT_EQ(LastViewOffset.x, 5000);  // only SphereVisible records the offset
}

// The margin is measured at right angles to the 45-degree planes. At depth 100, x = 102 lies 2 *
// 0.707 = 1.41 outside, so it fails with margin 0 and passes with 2. Points behind the eye can
// pass too: depth -300 is 212 outside and fits within 256, while -400 is 283 outside and does not.
TEST_F(ViewTests, InsideTheWedgeWithAMargin) {
    EXPECT_EQ(InsideViewWedge(100, 100, 0), 1);
    EXPECT_EQ(InsideViewWedge(-100, 100, 0), 1);
    EXPECT_EQ(InsideViewWedge(102, 100, 0), 0);
    EXPECT_EQ(InsideViewWedge(102, 100, 2), 1);
    EXPECT_EQ(InsideViewWedge(0, -300, 256), 1);
    EXPECT_EQ(InsideViewWedge(0, -400, 256), 0);
}

// The factor is 16, a power of two, which changes only a float's exponent. Scaling down therefore
// restores every value bit for bit, which the memcmp relies on. FarWhole is not scaled, so it
// stays in unscaled units between the two calls.
TEST(ScalingSwitches, WorldUpAndDownAreExactInverses) {
    SetProjection(641, 481, 20000, 320, 50);
    FixedMatrix m;
    Identity(m.M);
    m.T = {10, 20, 30};
    SetMatrix(m);
    const ProjectionValues before = Projection;
    ScaleWorldUp();
    EXPECT_EQ(Projection.Far, 320000.0f);
    EXPECT_EQ(Projection.Near, 800.0f);
    EXPECT_EQ(Projection.NearScale, before.NearScale / 16.0f);
    EXPECT_EQ(CurrentFloatMatrix.m[3][1], 320.0f);
    EXPECT_EQ(CurrentFloatMatrix.m[1][1], 16.0f);
    EXPECT_EQ(Projection.FarWhole, 20000);
    ScaleWorldDown();
    EXPECT_EQ(std::memcmp(&Projection, &before, sizeof before), 0);
    EXPECT_EQ(CurrentFloatMatrix.m[3][1], 20.0f);
}

// 127/16 is 7.9375, the factor that keeps 1.0 within 16 bits: 4096 * 127 >> 4 is 32512, whereas
// eight times 4096 would be 32768 and wrap. The far limit is scaled by 8 instead, 20001 to 160008,
// and Near is left alone.
TEST(ScalingSwitches, MatrixUpScalesBy127Over16AndWrapsTheSecondTime) {
    SetProjection(641, 481, 20001, 320, 50);
    FixedMatrix m;
    Identity(m.M);
    m.T = {160, -16, 1};
    SetMatrix(m);
    ScaleMatrixUp();
    EXPECT_EQ(CurrentMatrix.M[0][0], 32512);
    EXPECT_EQ(CurrentMatrix.T.x, 1270);
    EXPECT_EQ(CurrentMatrix.T.y, -127);
    EXPECT_EQ(CurrentMatrix.T.z, 7);
    EXPECT_EQ(CurrentFloatMatrix.m[0][0], 7.9375f);
    EXPECT_EQ(Projection.FarWhole, 160008);
    EXPECT_EQ(Projection.Near, 50.0f);
    // A second scaling gives 258064, which wraps to -4080 in the fixed matrix. The float copy is
    // scaled separately and does not wrap, so from here on the two no longer agree.
    ScaleMatrixUp();
    EXPECT_EQ(CurrentMatrix.M[0][0], -4080);  // (32512 * 127) >> 4 keeps its low 16 bits
    EXPECT_EQ(CurrentFloatMatrix.m[0][0], 7.9375f * 7.9375f);
    ScaleMatrixDown();
    ScaleMatrixDown();
    EXPECT_EQ(Projection.FarWhole, 20001);
    EXPECT_EQ(Projection.Far, 20001.0f);
    EXPECT_EQ(Projection.FarWholeScale, 320.0f / 20001.0f);
    // Down first truncates: a limit that is not a multiple of 8 comes back rounded down.
    ScaleMatrixDown();
    ScaleMatrixUp();
    EXPECT_EQ(Projection.FarWhole, 20000);
}

TEST(MathTables, FilledOnceWithTheirProducts) {
    ASSERT_TRUE(InitMathTables());
    // The pointer is kept to show that a second call reuses the tables instead of allocating them
    // again.
    int8_t(*const first)[1024] = ProductTable;
    ASSERT_TRUE(InitMathTables());
    EXPECT_EQ(ProductTable, first);
    // Both indices stand for signed numbers in two's complement, the row in 9 bits and the column
    // in 10. Row 511 is -1, and row 256 with column 512 is -256 * -512 >> 10 = 128, which an
    // int8_t holds as -128.
    EXPECT_EQ(ProductTable[255][511], (511 * 255) >> 10);
    EXPECT_EQ(ProductTable[256][512], -128);  // 128 keeps its low 8 bits
    EXPECT_EQ(ProductTable[511][1], -1);      // -1 * 1 >> 10 rounds down
    // These indices are offset by 128 instead: index 128 means 0, 255 means 127 and 0 means -128.
    EXPECT_EQ(SignedProductTable[128][17], 0);
    EXPECT_EQ(SignedProductTable[255][255], (127 * 127) >> 7);
    EXPECT_EQ(SignedProductTable[0][255], (127 * -128) >> 7);
    // Entries are 10485760 / n cut to 16 bits. 161 is the smallest index whose quotient fits, at
    // 65128; at 160 it is exactly 65536 and is stored as 0.
    EXPECT_EQ(ReciprocalTable[161], 10485760 / 161);
    EXPECT_EQ(ReciprocalTable[160], 0);  // 65536 keeps its low 16 bits
    EXPECT_EQ(ReciprocalTable[65535], 160);
    FreeMathTables();
    EXPECT_EQ(ProductTable, nullptr);
}

}  // namespace
