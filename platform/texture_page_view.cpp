// The texture-page debug view.
#include "platform/texture_page_view.h"

#include "platform/polygon_backend.h"
#include "platform/prim_buffers.h"
#include "platform/textures.h"

namespace {

constexpr int32_t TILE = 128;

}  // namespace

void ShowTexturePages() {
    for (int32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) {
        // Pages fill a column downwards before the next one starts: page 6 gives x = 128, y = 256.
        const int32_t x = page / 4 * TILE, y = page % 4 * TILE;
        SetTexturePage(static_cast<uint32_t>(page));
        const ScreenVertex topLeft = FlatScreenVertex(x, y, 0, 0);
        // The far texture coordinate is one past the last texel, so the tile spans the whole page.
        const ScreenVertex topRight = FlatScreenVertex(x + TILE, y, TEXTURE_PAGE_SIDE, 0);
        const ScreenVertex bottomRight =
            FlatScreenVertex(x + TILE, y + TILE, TEXTURE_PAGE_SIDE, TEXTURE_PAGE_SIDE);
        const ScreenVertex bottomLeft = FlatScreenVertex(x, y + TILE, 0, TEXTURE_PAGE_SIDE);
        // Both triangles share the top-left to bottom-right diagonal and list their corners in the
        // same turning direction.
        DrawTriPrim(&topLeft, &topRight, &bottomRight);
        DrawTriPrim(&topLeft, &bottomRight, &bottomLeft);
    }
}
