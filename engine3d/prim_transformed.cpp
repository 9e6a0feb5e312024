// DrawPrimTransformed: the effects' quads placed in the world through the current matrix.
#include "engine3d/prim_transformed.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Passes each of four points through TransformPointPersp, stores the results in the caller's Prim
// and submits it with DrawPrim.
void DrawPrimTransformed(const ShortVector* points, Prim* prim) {
    constexpr size_t STRIDE = 8;
    const auto* bytes = reinterpret_cast<const uint8_t*>(points);
    for (int i = 0; i < 4; ++i) {
        ShortVector point;
        // Copied by byte offset, so the 8-byte spacing holds whatever the size of ShortVector.
        std::memcpy(&point, bytes + i * STRIDE, sizeof point);
        int16_t screen[2];
        const int32_t quarter = TransformPointPersp(point, screen);
        PrimVertex& corner = prim->Corner[i];
        if (quarter != 0) {
            corner.X = screen[0];
            corner.Y = screen[1];
        }
        // Written even when quarter is 0, so a rejected corner gets Z = 0.
        corner.Z = static_cast<float>(4 * quarter);
    }
    DrawPrim(prim);
}
