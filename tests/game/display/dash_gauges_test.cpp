// The rev counter, the duel bars and the fuel bar, read back from drawn frames.
#include "game/display/dash_gauges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine3d/geometry.h"
#include "game/display/race_display.h"
#include "platform/graphics_device.h"
#include "race/game_vars_block.h"
#include "tests/support/hud_frame.h"
#include "tests/support/page_buffers.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb At(const host::DisplayFrame& frame, int32_t x, int32_t y) {
    const uint32_t c = frame.Rgb(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return {static_cast<int>(c >> 16 & 255), static_cast<int>(c >> 8 & 255),
            static_cast<int>(c & 255)};
}
bool Near(Rgb c, int r, int g, int b, int tolerance) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance &&
           std::abs(c.b - b) <= tolerance;
}

class DashGaugesTest : public hud_test::HudTest {};

TEST(RevCounterTest, SegmentsLitByTheRevs) {
    struct Case {
        int32_t revs, lit;
    };
    const Case cases[] = {{-5, 0},    {0, 0},      {649, 0},    {650, 1},
                          {7800, 12}, {15599, 23}, {15600, 24}, {40000, 24}};
    for (const Case& c : cases) {
        GameVars.EngineRevs = c.revs;
        EXPECT_EQ(LitRevSegments(), c.lit) << c.revs;
    }
}

// The middle of segment i of the arc centred on the Arcade display's (290, 266).
void SegmentMiddle(int32_t i, int32_t& x, int32_t& y) {
    const int32_t a = 3400 + 32 * i + 16;
    x = 580 + (90 * FixedSin(a) >> 11);
    y = 532 - (86 * FixedCos(a) >> 11);
}

TEST_F(DashGaugesTest, TheArcShadesFromGreenToRedAsTheRevsRise) {
    const auto arc = [] { DrawRevCounter(290, 266); };
    GameVars.EngineRevs = 0;
    const host::DisplayFrame dark = Show("revs_none", arc);
    GameVars.EngineRevs = 15600;
    const host::DisplayFrame full = Show("revs_full", arc);
    int32_t x = 0, y = 0;
    SegmentMiddle(0, x, y);
    const Rgb first = At(full, x, y), firstDark = At(dark, x, y);
    EXPECT_GT(first.g, first.r + 20) << "the first segment is green";
    EXPECT_GT(first.g, firstDark.g + 20) << "and lit only with revs";
    SegmentMiddle(23, x, y);
    const Rgb last = At(full, x, y), lastDark = At(dark, x, y);
    EXPECT_GT(last.r, last.g + 40) << "the last segment is red";
    EXPECT_GT(last.r, lastDark.r + 40);
    // Unlit segments are half-transparent black: the scene shows through, darkened.
    EXPECT_LT(lastDark.r + lastDark.g + lastDark.b, 3 * 200);
    EXPECT_GT(lastDark.r + lastDark.g + lastDark.b, 0);
    // Between the two edges of the ring and outside it the scene is untouched.
    SegmentMiddle(12, x, y);
    EXPECT_FALSE(Near(At(full, x, y), 0, 0, 0, 0));
    const Rgb inside = At(full, 580, 532 - 120), insideDark = At(dark, 580, 532 - 120);
    EXPECT_TRUE(Near(inside, insideDark.r, insideDark.g, insideDark.b, 0)) << "inside the ring";
}

TEST_F(DashGaugesTest, TheDuelBarsShadeBetweenOrangeAndDarkRed) {
    const host::DisplayFrame frame = Show("dash_panel", [] {
        DrawDashPanel();
        EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.TagA, 80, 220)) << "then the tags";
    });
    EXPECT_TRUE(Near(At(frame, 101, 378), 240, 192, 0, 16));
    EXPECT_TRUE(Near(At(frame, 239, 378), 32, 0, 0, 16));
    EXPECT_TRUE(Near(At(frame, 401, 378), 32, 0, 0, 16));
    EXPECT_TRUE(Near(At(frame, 539, 378), 240, 192, 0, 16));
    EXPECT_FALSE(Near(At(frame, 320, 378), 240, 192, 0, 60)) << "nothing between the bars";
}

TEST_F(DashGaugesTest, TheFuelBarGrowsTwoPixelsAUnit) {
    struct Case {
        int32_t value, height;
    };
    const Case cases[] = {{0, 0}, {1, 2}, {25, 50}, {50, 100}, {80, 100}, {-4, 0}};
    for (const Case& c : cases) {
        const host::DisplayFrame frame =
            Show("bar_gauge", [&] { DrawBarGauge(100, 150, c.value); });
        int32_t red = 0;
        for (int32_t y = 250; y < 420; ++y) red += Near(At(frame, 255, y), 240, 32, 32, 8);
        EXPECT_EQ(red, c.height) << c.value;
        EXPECT_FALSE(Near(At(frame, 255, 384), 240, 32, 32, 8)) << "it stands on y 384";
    }
}

// Every segment is half transparent: under it the scene shows at half its light, a lit segment's
// colour over that (green 96 at the first, red 230 and green 4 at the last; white at most).
TEST_F(DashGaugesTest, EverySegmentIsHalfTransparent) {
    const host::DisplayFrame scene = Show("revs_scene");
    struct Case {
        int32_t revs, segment, r, g, b;
    };
    const Case cases[] = {{15600, 0, 0, 96, 0}, {15600, 23, 230, 4, 0}, {0, 23, 0, 0, 0}};
    for (const Case& c : cases) {
        GameVars.EngineRevs = c.revs;
        const host::DisplayFrame arc = Show("revs_blend", [] { DrawRevCounter(290, 266); });
        int32_t x = 0, y = 0;
        SegmentMiddle(c.segment, x, y);
        const Rgb under = At(scene, x, y), shown = At(arc, x, y);
        const auto over = [](int below, int colour) { return std::min(255, below / 2 + colour); };
        EXPECT_TRUE(Near(shown, over(under.r, c.r), over(under.g, c.g), over(under.b, c.b), 10))
            << "segment " << c.segment << " at " << c.revs << " revs: " << shown.r << "," << shown.g
            << "," << shown.b << " over " << under.r << "," << under.g << "," << under.b;
    }
}

// The arc's corner colours as drawn on the solid page, in drawing order: a lit segment i red 10 i,
// green 96 - 4 i, then the unlit ones black, every one at alpha 128.
TEST_F(DashGaugesTest, EachSegmentsColourAndAlpha) {
    for (const int32_t lit : {0, 9, 24}) {
        Show("revs_colours");
        GameVars.EngineRevs = 650 * lit;
        DrawRevCounter(290, 266);
        std::vector<uint32_t> runs;  // the colours, each run of equal corners once
        for (const host::TLVertex& v : testing_support::PageVertices(TexturePageCount + 1))
            if (runs.empty() || runs.back() != v.colour) runs.push_back(v.colour);
        Show("revs_colours");
        std::vector<uint32_t> want;
        for (uint32_t i = 0; i < static_cast<uint32_t>(lit); ++i)
            want.push_back(128u << 24 | 10 * i << 16 | (96 - 4 * i) << 8);
        if (lit < 24) want.push_back(128u << 24);
        EXPECT_EQ(runs, want) << lit << " segments lit";
    }
}

// The arc's corners in screen pixels around the Arcade display's centre (290, 266), that is
// (580, 532): at each segment's two angles the outer edge on radii 188 by 180 and the inner edge
// on 172 by 164, halved into the fixed-point sine and cosine as 94 by 90 and 86 by 82 over 2048.
// Neighbouring segments share their corners: 25 angles, two edges, 50 points and no other.
TEST_F(DashGaugesTest, TheArcsCornersLieOnItsTwoEdges) {
    GameVars.EngineRevs = 15600;
    Show("revs_corners");
    DrawRevCounter(290, 266);
    const std::vector<host::TLVertex> drawn = testing_support::PageVertices(TexturePageCount + 1);
    Show("revs_corners");
    std::set<std::pair<float, float>> want, got;
    for (int32_t k = 0; k <= 24; ++k) {
        const int32_t angle = 3400 + 32 * k, s = FixedSin(angle), c = FixedCos(angle);
        want.insert({static_cast<float>(580 + (94 * s >> 11)),
                     static_cast<float>(532 - (90 * c >> 11))});
        want.insert({static_cast<float>(580 + (86 * s >> 11)),
                     static_cast<float>(532 - (82 * c >> 11))});
    }
    ASSERT_EQ(want.size(), 50u);
    for (const host::TLVertex& v : drawn) got.insert({v.sx, v.sy});
    EXPECT_EQ(got, want);
}

// The duel bars and the fuel bar as drawn on the white page: each corner where the bar's edges
// are and in the bar's own colour, opaque: the duel bars orange at their outer ends and dark red at
// their inner ones, the fuel bar red.
TEST_F(DashGaugesTest, TheBarsCornersAndColours) {
    constexpr uint32_t ORANGE = 0xFFF0C000u, DARK_RED = 0xFF200000u, RED = 0xFFF02020u;
    struct Corner {
        float x, y;
        uint32_t colour;
    };
    struct Case {
        const char* what;
        void (*draw)();
        std::vector<Corner> corners;
    };
    const Case cases[] = {
        {"the duel bars",
         DrawDashPanel,
         {{100, 370, ORANGE},
          {240, 370, DARK_RED},
          {240, 386, DARK_RED},
          {100, 386, ORANGE},
          {400, 370, DARK_RED},
          {540, 370, ORANGE},
          {540, 386, ORANGE},
          {400, 386, DARK_RED}}},
        {"a fuel bar of 25 at (100, 150)",
         [] { DrawBarGauge(100, 150, 25); },
         {{246, 334, RED}, {264, 334, RED}, {264, 384, RED}, {246, 384, RED}}},
    };
    for (const Case& c : cases) {
        Show("bars_corners");
        c.draw();
        const std::vector<host::TLVertex> drawn = testing_support::PageVertices(TexturePageCount);
        Show("bars_corners");
        for (const Corner& want : c.corners) {
            bool found = false;
            for (const host::TLVertex& v : drawn)
                found = found || (v.sx == want.x && v.sy == want.y && v.colour == want.colour);
            EXPECT_TRUE(found) << c.what << ": (" << want.x << ", " << want.y << ") " << std::hex
                               << want.colour;
        }
        for (const host::TLVertex& v : drawn)
            EXPECT_TRUE(v.colour == ORANGE || v.colour == DARK_RED || v.colour == RED)
                << c.what << std::hex << v.colour;
    }
}

}  // namespace
