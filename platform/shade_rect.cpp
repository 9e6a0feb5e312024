// Shade rectangles: a black, partly transparent quad on the solid page.
#include "platform/shade_rect.h"

#include "host/display.h"
#include "platform/triangle_emit.h"

// Draws one quad whose corners share a depth and a colour, with the solid page selected only
// around the draw. Level 55 gives alpha 200, colour 0xC8000000; depth 50 gives z 0.01.
void DrawShadeRect(int16_t level, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t depth) {
    SelectSolidPage();
    const float z = static_cast<float>(0.015 - depth * 0.0001);
    // Only the low 8 bits are kept, so a level outside 0 to 255 wraps.
    const uint32_t colour = static_cast<uint32_t>(static_cast<uint8_t>(255 - level)) << 24;
    const auto corner = [&](int16_t x, int16_t y) {
        return host::TLVertex{
            static_cast<float>(x), static_cast<float>(y), z, 1.0f, colour, 0, 0.0f, 0.0f};
    };
    host::TLVertex topLeft = corner(x0, y0), topRight = corner(x1, y0);
    host::TLVertex bottomRight = corner(x1, y1), bottomLeft = corner(x0, y1);
    DrawQuadScaled(&topLeft, &topRight, &bottomRight, &bottomLeft);
    RestoreTexturePage();
}
