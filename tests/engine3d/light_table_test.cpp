// The light table: normal codes, the shade maps under the sun and the per-object light fade.
#include "engine3d/light_table.h"

#include <gtest/gtest.h>

namespace {

class LightTableTest : public ::testing::Test {
protected:
    void SetUp() override { BuildShadeMaps(); }
    void TearDown() override { InitLightTable(); }
};

// A rotation whose third column is (c0, c1, c2).
FixedMatrix WithThirdColumn(int16_t c0, int16_t c1) {
    FixedMatrix m{};
    m.M[0][2] = c0;
    m.M[1][2] = c1;
    return m;
}

TEST_F(LightTableTest, PackNormalCode) {
    struct Case {
        int32_t a, b, c;
        int code;
    };
    const Case cases[] = {
        {4096, 0, 0, 8},   // s 0, t 8
        {0, 4096, 0, 15},  // t 16 limited to 15
        {0, -4096, 0, 0},  // t 0
        {-4096, 0, 0, 7 * 16 + 8},
        {0, 0, 4096, 3 * 16 + 8},     // swapped into the first sector pair
        {0, 0, -4096, 12 * 16 + 8},   // a negative third component: s 8 or more
        {2896, 0, 2896, 1 * 16 + 8},  // the diagonal: c > a / 2
        {2896, -2896, 0, 2},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(PackNormalCode(test.a, test.b, test.c), test.code)
            << test.a << ", " << test.b << ", " << test.c;
    }
    for (int32_t c = -4096; c < 0; c += 512) EXPECT_GE(PackNormalCode(100, 0, c) >> 4, 8) << c;
}

TEST_F(LightTableTest, UnpackNormalCode) {
    LongVector n;
    UnpackNormalCode(8, n);
    EXPECT_EQ(n.x, 4096);
    EXPECT_EQ(n.y, 0);
    EXPECT_EQ(n.z, 0);
    UnpackNormalCode(0, n);
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.y, 4096);
    UnpackNormalCode(4 * 16 + 8, n);  // a quarter turn around the second axis
    EXPECT_EQ(n.x, 0);
    EXPECT_EQ(n.z, 4096);
    EXPECT_FLOAT_EQ(NormalTable[4 * 16 + 8].z, 1.0f);
    EXPECT_FLOAT_EQ(NormalTable[0].y, 1.0f);
}

TEST_F(LightTableTest, TheShadeMapsUnderTheSun) {
    EXPECT_EQ(SunDirection.x, 1698);
    EXPECT_EQ(SunDirection.y, -3318);
    EXPECT_EQ(SunDirection.z, 1698);
    EXPECT_EQ(ShadeMap[0][0], 32.0f) << "facing away from the sun";
    EXPECT_EQ(ShadeMap[0][15], 230.0f);
    for (int r = 0; r < SHADE_MAP_ROWS; ++r) {
        for (int k = 0; k < SHADE_MAP_COLUMNS; ++k) {
            EXPECT_GE(ShadeMap[r][k], 32.0f);
            EXPECT_LE(ShadeMap[r][k], 253.0f);
        }
    }
}

TEST_F(LightTableTest, SetLightFade) {
    struct Case {
        const char* name;
        FixedMatrix object;
        int32_t light;
        int row;  // the shade-map row of code 0
        float factor;
    };
    const Case cases[] = {
        {"full light, heading 0", WithThirdColumn(0, 0), 128, 0, 1.0f},
        {"brighter than full copies the map", WithThirdColumn(0, 0), 200, 0, 1.0f},
        {"half light halves", WithThirdColumn(0, 0), 64, 0, 0.5f},
        {"a quarter turn", WithThirdColumn(4096, 0), 128, 64, 1.0f},
        {"heading 4096 wraps to row 0", WithThirdColumn(-1, 1000), 128, 0, 1.0f},
    };
    for (const Case& test : cases) {
        SetLightFade(test.object, test.light);
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < 16; ++i) {
                const float want = ShadeMap[(test.row + 16 * j) % 256][i] * test.factor;
                ASSERT_EQ(LightTable[16 * j + i], want < 16.0f ? 16.0f : want)
                    << test.name << ": code " << 16 * j + i;
            }
        }
    }

    SetLightFade(WithThirdColumn(0, 0), 16);  // an eighth: 32 becomes 4, raised to 16
    EXPECT_EQ(LightTable[0], 16.0f);
    EXPECT_EQ(LightTable[15], 230.0f / 8.0f);

    InitLightTable();
    for (int i = 0; i < 256; ++i) ASSERT_EQ(LightTable[i], static_cast<float>(i));
}

}  // namespace
