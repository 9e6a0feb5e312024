// The sky: the horizon from the sky rotation and the roll, a vertical view keeping the last
// horizon, the gradient and the bands as drawn, the colours in the dry and the wet, and the
// backdrop sprites with the circuit's letter (none on the banded-sky circuit).
#include "engine3d/sky.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "host/headless/display_controls.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "platform/triangle_emit.h"
#include "tests/support/data_root_pool.h"
#include "tests/support/page_buffers.h"
#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"

namespace {

// A view rotation (rows side, down, forward) looking along world z, pitched down by `pitch`
// angle units.
FixedMatrix Looking(int32_t pitch) {
    FixedMatrix m{};
    const int32_t c = FixedCos(pitch), s = FixedSin(pitch);
    m.M[0][0] = 4096;
    m.M[1][1] = static_cast<int16_t>(-s);
    m.M[1][2] = static_cast<int16_t>(c);
    m.M[2][1] = static_cast<int16_t>(c);
    m.M[2][2] = static_cast<int16_t>(s);
    return m;
}

using SkyTest = testing_support::DeviceTest;

TEST_F(SkyTest, TheHorizonFollowsPitchAndRollAndAVerticalViewKeepsTheLastOne) {
    struct Case {
        int32_t pitch, roll;
        int32_t y, offset;
    };
    const Case cases[] = {
        {0, 0, 240, 0}, {0, 1024, 240, 320}, {0, -1024, 240, -320}, {0, 2048, 240, 0}};
    for (const Case& c : cases) {
        const Horizon h = FindHorizon(Looking(c.pitch), c.roll);
        EXPECT_EQ(h.y, c.y) << c.pitch << " " << c.roll;
        EXPECT_EQ(h.offset, c.offset) << c.pitch << " " << c.roll;
    }
    const int32_t down = FindHorizon(Looking(200), 0).y;
    EXPECT_LT(down, 240) << "looking down raises the horizon";
    EXPECT_EQ(FindHorizon(Looking(1024), 0).y, down) << "straight down: the last horizon stays";
}

// The device vertices of the untextured page, where the sky is drawn.
std::vector<host::TLVertex> SkyVertices() {
    return testing_support::PageVertices(TexturePageCount);
}

TEST_F(SkyTest, TheGradientRunsFromTheTopColourToTheHorizonBehindEverything) {
    SkyColourTop = 0x102030;  // red 0x30, green 0x20, blue 0x10
    SkyColourHorizon = 0x405060;
    const FixedMatrix camera = Looking(0);
    DrawSkyGradient(camera, 256, camera);  // o = 640 sin(22.5 degrees) / 2 = 122
    const auto v = SkyVertices();
    ASSERT_FALSE(v.empty());
    float lowest = 0, highest = 480;
    bool top = false, horizon = false;
    for (const host::TLVertex& p : v) {
        lowest = std::max(lowest, p.sy);
        highest = std::min(highest, p.sy);
        top |= p.colour == 0xFF302010u;
        horizon |= p.colour == 0xFF605040u;
        EXPECT_FLOAT_EQ(p.sz, 0.999969482421875f);
    }
    EXPECT_TRUE(top && horizon) << "colour words hold red in their low byte";
    EXPECT_FLOAT_EQ(highest, 0.0f);
    EXPECT_FLOAT_EQ(lowest, 240 + 12 + 122) << "the lower end of a rolled horizon";
    EXPECT_EQ(CurrentTexturePage, 0u) << "the page before is restored";
}

TEST_F(SkyTest, TheBandsAddTheGroundDownToTheBottom) {
    SkyColourGround = SKY_GROUND;
    const FixedMatrix camera = Looking(0);
    DrawSkyBands(camera, 0, camera);
    bool bottom = false, ground = false;
    for (const host::TLVertex& p : SkyVertices()) {
        bottom |= p.sy == 480.0f;
        ground |= p.colour == 0xFF304078u;
    }
    EXPECT_TRUE(bottom);
    EXPECT_TRUE(ground);
}

// The banded sky is three quads in this order: the sky from the top colour to the horizon colour
// at Yh + 12, the band from the horizon colour at Yh - 8 to the ground colour at Yh + 12, and the
// ground from Yh - 8 down to the bottom; every end of a rolled line moves by o.
TEST_F(SkyTest, TheBandsAreTheSkyTheBandAndTheGroundInThatOrder) {
    SkyColourTop = 0x102030;
    SkyColourHorizon = 0x405060;
    SkyColourGround = 0x0A0B0C;
    const uint32_t top = 0xFF302010u, horizon = 0xFF605040u, ground = 0xFF0C0B0Au;
    const FixedMatrix camera = Looking(0);
    DrawSkyBands(camera, 256, camera);  // Yh = 240, o = 122
    struct Corner {
        float x, y;
        uint32_t colour;
    };
    const Corner expected[] = {
        {0, 0, top},       {640, 0, top},       {640, 374, horizon}, {0, 130, horizon},
        {0, 110, horizon}, {640, 354, horizon}, {640, 374, ground},  {0, 130, ground},
        {0, 110, ground},  {640, 354, ground},  {640, 480, ground},  {0, 480, ground},
    };
    const auto v = SkyVertices();
    ASSERT_EQ(v.size(), std::size(expected));
    for (size_t k = 0; k < v.size(); ++k) {
        EXPECT_EQ(v[k].sx, expected[k].x) << "corner " << k;
        EXPECT_EQ(v[k].sy, expected[k].y) << "corner " << k;
        EXPECT_EQ(v[k].colour, expected[k].colour) << "corner " << k;
        EXPECT_EQ(v[k].sz, 0.999969482421875f) << "corner " << k;
        EXPECT_EQ(v[k].rhw, 1.000030517578125f) << "corner " << k;
    }
    EXPECT_EQ(CurrentTexturePage, 0u) << "the page before is restored";
}

// The lava mode's sky has colours of its own, in the dry and in the wet, down to the ground of
// the banded sky; without the mode the circuit's or the weather's colours stay.
TEST_F(SkyTest, TheLavaModeGivesTheSkyColoursOfItsOwn) {
    struct Case {
        int32_t weather;
        bool lava;
        uint32_t top, horizon, ground;
    };
    const Case cases[] = {
        {0, false, 0x50A0D0, 0x708068, SKY_GROUND},
        {1, false, WET_SKY_TOP, WET_SKY_HORIZON, SKY_GROUND},
        {0, true, LAVA_SKY_TOP, LAVA_SKY_HORIZON, LAVA_SKY_GROUND},
        {1, true, LAVA_SKY_TOP, LAVA_SKY_HORIZON, LAVA_SKY_GROUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weather " << c.weather << " lava " << c.lava);
        SetSkyColours({2, c.weather, 0x50A0D0, 0x708068, 'Q', c.lava});
        EXPECT_EQ(SkyColourTop, c.top);
        EXPECT_EQ(SkyColourHorizon, c.horizon);
        EXPECT_EQ(SkyColourGround, c.ground);
    }
    // As drawn: red rules every corner of the lava sky, glowing brightest at the horizon.
    SetSkyColours({BANDED_SKY_CIRCUIT, 0, 0x50A0D0, 0x708068, 'B', true});
    const FixedMatrix camera = Looking(0);
    DrawSkyBands(camera, 0, camera);
    const auto v = SkyVertices();
    ASSERT_FALSE(v.empty());
    for (const host::TLVertex& p : v) {
        const uint32_t red = p.colour >> 16 & 0xFF, green = p.colour >> 8 & 0xFF;
        const uint32_t blue = p.colour & 0xFF;
        EXPECT_GT(red, 2 * green) << std::hex << p.colour;
        EXPECT_GT(red, 4 * blue) << std::hex << p.colour;
    }
    EXPECT_EQ(v[2].colour, 0xFFF87018u) << "the horizon glows orange";
}

// The screen is cleared to the horizon colour: its low byte red, then green, then blue.
TEST_F(SkyTest, TheScreenIsClearedToTheHorizonColour) {
    SetSkyColours({2, 0, 0x50A0D0, 0x3060F8, 'Q', false});
    FlushDrawing();
    FlushDrawing();
    const host::DisplayFrame* frame = host::RecentFrame();
    ASSERT_NE(frame, nullptr);
    const uint32_t rgb = frame->Rgb(320, 240);
    EXPECT_NEAR(static_cast<double>(rgb >> 16 & 0xFF), 0xF8, 8) << std::hex << rgb;
    EXPECT_NEAR(static_cast<double>(rgb >> 8 & 0xFF), 0x60, 8) << std::hex << rgb;
    EXPECT_NEAR(static_cast<double>(rgb & 0xFF), 0x30, 8) << std::hex << rgb;
}

class BackdropTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        StartPool(2048);
        textureMemory.assign(TEXTURE_MEMORY_SIZE, 0);
        SetTextureMemory(textureMemory.data());
        InitTPages();
        InitTextureTable();
        TextureLoadOpen = 1;
        const std::string directory = dir.File("INGAME/CIRC");
        std::vector<tools::ResourceEntry> images;
        for (int k = 1; k <= 16; ++k) {
            tools::SprImage image;
            image.form = tools::SprForm::Colours16;
            image.width = 16;
            image.height = 8;
            image.palette.assign(16, 0x8000 | static_cast<uint16_t>(k));
            image.pixels.assign(128, 1);
            char name[16];
            std::snprintf(name, sizeof name, "QBAK%02d.SPR", k);
            images.push_back({name, *tools::BuildSpr(image)});
        }
        std::string error;
        ASSERT_TRUE(tools::WriteResourceSet(directory, "BACKGRND", images, &error)) << error;
        SetResourceDir("INGAME\\CIRC");
        std::snprintf(TextureSet, sizeof TextureSet, "%s", "TEXTURES");
    }
    void TearDown() override {
        FreeTextureTable();
        SetTextureMemory(nullptr);
        InitTPages();
        StopPool();
    }
    std::vector<uint8_t> textureMemory;
};

TEST_F(BackdropTest, SixteenSpritesWithTheCircuitsLetterExceptOnTheBandedCircuit) {
    SpriteCount = 3;
    InitBackdrop({2, 0, 0x50A0D0, 0x708068, 'Q', false});
    EXPECT_EQ(SpriteCount, 3 + 16);
    EXPECT_STREQ(BackdropNames[0], "QBAK01");
    EXPECT_STREQ(BackdropNames[15], "QBAK16");
    EXPECT_EQ(SpriteTable[3].W, 16);
    EXPECT_NE(SpriteTable[3].X + 256 * SpriteTable[3].Y, SpriteTable[4].X + 256 * SpriteTable[4].Y);
    EXPECT_STREQ(TextureSet, "TEXTURES") << "the texture set is given back";
    EXPECT_EQ(SkyColourTop, 0x50A0D0u);
    EXPECT_EQ(SkyColourHorizon, 0x708068u);

    InitBackdrop({4, 1, 0x50A0D0, 0x708068, 'B', false});
    EXPECT_EQ(SpriteCount, 3 + 16) << "no backdrop on circuit 4";
    EXPECT_STREQ(BackdropNames[0], "BBAK01") << "the names take the letter all the same";
    EXPECT_EQ(SkyColourTop, WET_SKY_TOP) << "the wet sky ignores the circuit's colours";
    EXPECT_EQ(SkyColourHorizon, WET_SKY_HORIZON);
    EXPECT_EQ(SkyColourGround, SKY_GROUND);
}

TEST_F(BackdropTest, AnEmptySpriteTableTakesTheSixteenBackdropSpritesFromTheStart) {
    SpriteCount = 0;
    SpriteTable[0].W = 0;
    InitBackdrop({2, 0, 0x50A0D0, 0x708068, 'Q', false});
    EXPECT_EQ(SpriteCount, 16);
    EXPECT_EQ(SpriteTable[0].W, 16) << "the first backdrop image is sprite 0";
    SpriteCount = 0;
}

TEST_F(BackdropTest, ASpriteTableWithRoomForFourTakesFourAndStopsFull) {
    SpriteCount = SPRITE_TABLE_SIZE - 4;
    InitBackdrop({2, 0, 0x50A0D0, 0x708068, 'Q', false});
    EXPECT_EQ(SpriteCount, SPRITE_TABLE_SIZE);
    EXPECT_EQ(SpriteTable[SPRITE_TABLE_SIZE - 1].W, 16) << "the fourth image";
    EXPECT_STREQ(TextureSet, "TEXTURES") << "the texture set is given back";
    SpriteCount = 0;
}

}  // namespace
