// Panel boxes: the eight strips of a framed panel and its drop shadow.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/shade_rect.h"

namespace {

// Checks how a framed panel is cut into eight rectangular tiles, each with corners, a grey shade
// and a code. The first test builds a whole panel over memory filled with 0xAB, so a compared
// field left unwritten shows up. The others call the single-tile builder directly, for its corner
// order and for writes outside the tile.
TEST(PanelBoxTest, ThePanelOfTheOptionPagesIsBuiltStripByStrip) {
    PanelBox box;
    std::memset(&box, 0xAB, sizeof box);
    // Y and height are doubled and both shades halved: 10 and 137 give 20 and 274, 8 and 80 give 4
    // and 40. The right edge is 36 + 286 - 1 = 321, the bottom 20 + 274 = 294.
    BuildPanelBox(&box, 36, 10, 286, 137, 8, 80, 2);
    // X 36, W 286, Y 20, H 274, border shade 4, shadow shade 40.
    const struct {
        int16_t left, top, right, bottom;
        uint8_t shade;
    } expected[PANEL_TILES] = {
        {36, 20, 321, 22, 4},   {36, 22, 38, 292, 4},    {319, 22, 321, 292, 4},
        {36, 292, 321, 294, 4}, {321, 22, 323, 294, 40}, {38, 22, 319, 24, 40},
        {38, 24, 40, 292, 40},  {38, 294, 323, 296, 40},
    };
    for (int i = 0; i < PANEL_TILES; ++i) {
        const PanelTile& t = box.Tile[i];
        const auto& e = expected[i];
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(t.R, e.shade);
        EXPECT_EQ(t.G, e.shade);
        EXPECT_EQ(t.B, e.shade);
        EXPECT_EQ(t.Code, PANEL_TILE_CODE);
        const int16_t xs[4] = {e.left, e.right, e.right, e.left};
        const int16_t ys[4] = {e.top, e.top, e.bottom, e.bottom};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(t.Corner[k].X, xs[k]) << "corner " << k;
            EXPECT_EQ(t.Corner[k].Y, ys[k]) << "corner " << k;
        }
    }
    EXPECT_EQ(box.Mode, 2);
}

TEST(PanelBoxTest, ATileGoesClockwiseFromTopLeft) {
    PanelTile tile{};
    // Left, top, width and height, so the far corner is 10 + 30 = 40, 20 + 40 = 60.
    BuildPanelTile(&tile, 10, 20, 30, 40, 99);
    EXPECT_EQ(tile.R, 99);
    EXPECT_EQ(tile.Code, 200);
    EXPECT_EQ(tile.Corner[1].X, 40);
    EXPECT_EQ(tile.Corner[1].Y, 20);
    EXPECT_EQ(tile.Corner[3].X, 10);
    EXPECT_EQ(tile.Corner[3].Y, 60);
}

// A tile is written in place: its neighbours in a row of tiles keep every byte.
TEST(PanelBoxTest, BuildingATileWritesOnlyThatTile) {
    PanelTile row[3];
    std::memset(row, 0xAB, sizeof row);
    BuildPanelTile(&row[1], 10, 20, 30, 40, 99);
    const auto* bytes = reinterpret_cast<const uint8_t*>(row);
    for (size_t i = 0; i < sizeof(PanelTile); ++i) {
        EXPECT_EQ(bytes[i], 0xAB) << "before, byte " << i;
        EXPECT_EQ(bytes[2 * sizeof(PanelTile) + i], 0xAB) << "after, byte " << i;
    }
    EXPECT_EQ(row[1].Corner[2].X, 40);
    EXPECT_EQ(row[1].Corner[2].Y, 60);
}

}  // namespace
