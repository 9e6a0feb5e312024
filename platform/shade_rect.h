// Shade rectangles (a black, partly transparent quad over part of the screen) and panel boxes
// (the flat strips of a framed panel with a drop shadow, built into a record).
#pragma once

#include <cstdint>

constexpr uint8_t PANEL_TILE_CODE = 200;
constexpr int32_t PANEL_TILES = 8;

#pragma pack(push, 1)
struct PanelCorner {
    int16_t X;
    int16_t Y;
};

// One strip: its shade in all three components, and its corners top-left, top-right,
// bottom-right, bottom-left.
struct PanelTile {
    uint8_t R;
    uint8_t G;
    uint8_t B;
    uint8_t Code;
    PanelCorner Corner[4];
};
static_assert(sizeof(PanelTile) == 20);

struct PanelBox {
    PanelTile Tile[PANEL_TILES];
    uint16_t Mode;
};
static_assert(sizeof(PanelBox) == 162);
#pragma pack(pop)

// Darkens the screen rectangle (x0, y0) to (x1, y1): black with alpha 255 - level (0 opaque,
// 255 nothing visible), at z = 0.015 - depth x 0.0001.
void DrawShadeRect(int16_t level, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t depth);

// One strip with corners (x, y), (x + width, y), (x + width, y + height), (x, y + height).
void BuildPanelTile(PanelTile* tile, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t level);

// The eight strips of a panel: a border at half the border level, an inner band and a drop
// shadow at half the shadow level. y and height are in 240-line units and are doubled.
void BuildPanelBox(PanelBox* box, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t borderLevel, int32_t shadowLevel, int32_t mode);
