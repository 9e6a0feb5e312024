// Single-precision vector maths.
#include "engine3d/float_vector.h"

#include <gtest/gtest.h>

namespace {

// A zero vector must be caught before the division by its length: the zeros overwrite the 9s
// already in out, and a NaN from 0 / 0 would fail every comparison here. Otherwise each component
// is divided by the length, so (3, 0, 4) of length 5 gives 0.6, 0 and 0.8.
TEST(FloatVector, NormalizeScalesToUnitLengthAndKeepsZero) {
    FloatVector out{9, 9, 9};
    FloatNormalize({0, 0, 0}, out);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    FloatNormalize({-0.0f, 0.0f, -0.0f}, out);
    EXPECT_EQ(out.x, 0.0f);
    FloatNormalize({3, 0, 4}, out);
    EXPECT_EQ(out.x, 0.6f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.8f);
}

TEST(FloatVector, ProductsSumsAndComponents) {
    FloatVector out;
    FloatCross({1, 0, 0}, {0, 1, 0}, out);
    EXPECT_EQ(out.z, 1.0f);
    FloatCross({0, 1, 0}, {1, 0, 0}, out);
    EXPECT_EQ(out.z, -1.0f);
    EXPECT_EQ(FloatDot({1, 2, 3}, {4, -5, 6}), 12.0f);
    FloatAdd({1, 2, 3}, {0.5f, 0.5f, 0.5f}, out);
    EXPECT_EQ(out.z, 3.5f);
    FloatSub({1, 2, 3}, {0.5f, 0.5f, 0.5f}, out);
    EXPECT_EQ(out.x, 0.5f);
    // The part along the unit axis is subtracted: the dot product is 3, and (2, 3, 4) - 3 * (0, 1,
    // 0) leaves (2, 0, 4).
    FloatRemoveComponent({2, 3, 4}, {0, 1, 0}, out);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 4.0f);
}

TEST(FloatVector, RotationsAndTransforms) {
    const FloatRotation swap{{{0, 1, 0}, {1, 0, 0}, {0, 0, 2}}};
    FloatVector out;
    FloatRotate3(swap, {5, 7, 1}, out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.y, 5.0f);
    EXPECT_EQ(out.z, 2.0f);
    // Row 3 is the translation. FloatTransform adds it after the rotation, so (7, 5, 2) becomes
    // (17, 25, 32); the 99s would show up if column 3 were used.
    FloatMatrix m{{{0, 1, 0, 99}, {1, 0, 0, 99}, {0, 0, 2, 99}, {10, 20, 30, 99}}};
    FloatRotate4(m, {5, 7, 1}, out);  // translation and column 3 ignored
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.z, 2.0f);
    FloatTransform(m, {5, 7, 1}, out);
    EXPECT_EQ(out.x, 17.0f);
    EXPECT_EQ(out.y, 25.0f);
    EXPECT_EQ(out.z, 32.0f);
    // The output may be the input.
    FloatVector v{5, 7, 1};
    // If x were stored before y was computed, y would read the new 7 instead of the old 5.
    FloatRotate3(swap, v, v);
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, 5.0f);
}

TEST(FloatVector, LookAtRowsAreSideUpForward) {
    FloatRotation out;
    FloatLookAt({0, 0, 10}, {0, 1, 0}, out);
    // side = forward x up = (0,0,1) x (0,1,0) = (-1, 0, 0); up = side x forward = (0, 1, 0).
    EXPECT_EQ(out.m[0][0], -1.0f);
    EXPECT_EQ(out.m[1][1], 1.0f);
    EXPECT_EQ(out.m[2][2], 1.0f);
    // The cross product of parallel vectors is zero, so side and up come out as zero rows and only
    // the forward row is usable. The result is then not a rotation.
    FloatLookAt({0, 5, 0}, {0, 1, 0}, out);  // forward parallel to up
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(out.m[0][c], 0.0f);
        EXPECT_EQ(out.m[1][c], 0.0f);
    }
    EXPECT_EQ(out.m[2][1], 1.0f);
}

// h is half the edge length, so the box around (1, 1, 1) runs from -1.5 to 3.5 on each axis, both
// ends included.
TEST(FloatVector, WithinBoxIncludesItsFaces) {
    const float h = 2.5f;
    struct Case {
        FloatVector b;
        int32_t inside;
    };
    const Case cases[] = {
        {{1 + h, 1 - h, 1}, 1},
        {{1 - h, 1 + h, 1 + h}, 1},
        {{1 + h + 0.001f, 1, 1}, 0},
        {{1, 1, 1 - h - 0.001f}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatWithinBox({1, 1, 1}, c.b, h), c.inside);
}

}  // namespace
