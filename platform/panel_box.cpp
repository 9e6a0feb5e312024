// Panel boxes: the strips of a framed panel with its drop shadow.
#include "platform/shade_rect.h"

// Turns a panel's rectangle and two grey levels into eight flat tiles: four border edges, two
// inner bands and two shadow strips. BuildPanelBox works out the edges of each strip and passes
// them as position and size to BuildPanelTile, which stores one grey in all three colour bytes and
// the corners going around from the top left. Nothing is drawn here.
void BuildPanelTile(PanelTile* tile, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t level) {
    const uint8_t shade = static_cast<uint8_t>(level);
    tile->R = shade;
    tile->G = shade;
    tile->B = shade;
    tile->Code = PANEL_TILE_CODE;
    const int32_t xs[4] = {x, x + width, x + width, x};
    const int32_t ys[4] = {y, y, y + height, y + height};
    for (int i = 0; i < 4; ++i) {
        tile->Corner[i] = {static_cast<int16_t>(xs[i]), static_cast<int16_t>(ys[i])};
    }
}

void BuildPanelBox(PanelBox* box, int32_t x, int32_t y, int32_t width, int32_t height,
                   int32_t borderLevel, int32_t shadowLevel, int32_t mode) {
    // Only the vertical measures are doubled: y 20 and height 30 give Y 40 and H 60, so the bottom
    // edge spans 98 to 100, while x and width stay as passed.
    const int32_t X = x, W = width, Y = 2 * y, H = 2 * height;
    const int32_t B = borderLevel / 2, S = shadowLevel / 2;
    struct Strip {
        int32_t left, right, top, bottom, level;
    };
    const Strip strips[PANEL_TILES] = {
        {X, X + W - 1, Y, Y + 2, B},                  // top edge
        {X, X + 2, Y + 2, Y + H - 2, B},              // left edge
        {X + W - 3, X + W - 1, Y + 2, Y + H - 2, B},  // right edge
        {X, X + W - 1, Y + H - 2, Y + H, B},          // bottom edge
        {X + W - 1, X + W + 1, Y + 2, Y + H, S},      // right shadow
        {X + 2, X + W - 3, Y + 2, Y + 4, S},          // inner top band
        {X + 2, X + 4, Y + 4, Y + H - 2, S},          // inner left band
        {X + 2, X + W + 1, Y + H, Y + H + 2, S},      // bottom shadow
    };
    for (int32_t i = 0; i < PANEL_TILES; ++i) {
        const Strip& s = strips[i];
        BuildPanelTile(&box->Tile[i], s.left, s.top, s.right - s.left, s.bottom - s.top, s.level);
    }
    box->Mode = static_cast<uint16_t>(mode);
}
