// Colour blending, the hue cycle and the ramp builder.
#include "engine3d/colour_ramps.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourRamps, BlendColour) {
    struct Case {
        ColourWord c1, c2;
        int32_t t;
        ColourWord expected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0x000000, 128, 0xFF808080},     // 128 in each channel
        {0x123456, 0xABCDEF, 255, 0xFF123456},     // t 255 gives c1
        {0x123456, 0xABCDEF, 0, 0xFFABCDEF},       // t 0 gives c2
        {0x7F000000, 0x01000000, 77, 0xFF000000},  // the alpha bytes are not blended
    };
    for (const Case& test : cases) {
        EXPECT_EQ(BlendColour(test.c1, test.c2, test.t), test.expected)
            << std::hex << test.c1 << " " << test.c2 << " " << std::dec << test.t;
    }
}

TEST(ColourRamps, HueCycleColour) {
    // The scene set-up's call: fully whitened, then darkened to a quarter.
    EXPECT_EQ(HueCycleColour(246, 255, 64), 0xFF404040u);
    // Whiteness 0 keeps the hue; brightness 255 keeps the colour. The start of each sixteenth
    // is the next hue of the table, blended toward its own as the position grows.
    EXPECT_EQ(HueCycleColour(0, 0, 255), HueTable[1] | 0xFF000000u);
    EXPECT_EQ(HueCycleColour(16, 0, 255), HueTable[2] | 0xFF000000u);
    // Position wraps by 256 and then by 96: 128 and 288 both stand at 32.
    EXPECT_EQ(HueCycleColour(128, 0, 255), HueTable[3] | 0xFF000000u);
    EXPECT_EQ(HueCycleColour(256 + 32, 0, 255), HueTable[3] | 0xFF000000u);
    EXPECT_EQ(HueCycleColour(80, 0, 255), HueTable[0] | 0xFF000000u);
    // Halfway between the last hue and the first.
    EXPECT_EQ(HueCycleColour(88, 0, 255), BlendColour(HueTable[5], HueTable[0], 128));
    EXPECT_EQ(HueCycleColour(40, 0, 0), 0xFF000000u);
}

TEST(ColourRamps, BuildColourRamp) {
    ColourRamps = {};
    BuildColourRamp(10.0f, 246, 255, 64);
    EXPECT_EQ(ColourRamps.RampColour, 0xFF404040u);
    EXPECT_EQ(ColourRamps.Ramps[0][0], 0);  // entry 0 is left alone
    EXPECT_EQ(ColourRamps.Ramps[0][1], 1);  // trunc(1.25)
    EXPECT_EQ(ColourRamps.Ramps[0][8], 10);
    EXPECT_EQ(ColourRamps.Ramps[1][10], 50);
    EXPECT_EQ(ColourRamps.Ramps[1][63], 255);  // 315 limited
    EXPECT_EQ(ColourRamps.Ramps[2][63], 255);
}

}  // namespace
