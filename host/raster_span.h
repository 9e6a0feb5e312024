// The rasterizer's span loops: what a triangle's set-up hands them, and the tables of loops built
// for each instruction set (every table draws the same pixels).
#pragma once

#include <cstdint>

namespace host::raster::span {

struct Plane {
    float base = 0, dx = 0, dy = 0;  // value at the origin vertex and its gradients
};

// The loops are specialised for the screen formats the card offers and for how a triangle is
// textured and depth-tested; the GENERAL loops add blending, stippled alpha and the alpha test
// on vertex alpha.
enum Format : int { FORMAT_565, FORMAT_555, FORMAT_ANY };
constexpr int FORMATS = 3;
enum Texturing : int {
    TEX_NONE,
    TEX_NEAREST,
    TEX_NEAREST_PERSPECTIVE,
    TEX_BILINEAR,
    TEX_BILINEAR_PERSPECTIVE,
};
constexpr int TEXTURINGS = 5;
enum Depth : int { DEPTH_NONE, DEPTH_LESS_WRITE, DEPTH_ANY };
constexpr int DEPTHS = 3;

// A compare function as three lane masks: passes when the left value is less, equal or greater.
struct CompareMasks {
    uint32_t less = 0, equal = 0, greater = 0;
};
CompareMasks MakeCompareMasks(uint32_t func);

// Everything a span loop needs, made once per triangle.
struct SpanState {
    uint8_t* colourBase;
    int32_t colourPitch;
    uint8_t* depthBase;
    int32_t depthPitch;
    int32_t width;  // pixels in a row of both surfaces: a group of pixels that ends at or
                    // before it may be read and written back whole
    // FORMAT_ANY: a channel times 256 (16 bits) becomes its field by a right shift and a mask;
    // a field becomes 8 bits again from its shift and width.
    uint32_t drop[3], mask[3], shift[3], bits[3];
    float ox, oy;
    Plane z, w, u, v;
    float shadeBase[4], shadeDx[4], shadeDy[4];  // red, green, blue, alpha
    const uint16_t* texels;
    uint16_t singleTexel[2];  // a texture of one texel, repeated: the loops read texels in pairs
    uint32_t widthLog2, widthMask, heightMask;
    uint32_t keyValue;                 // 0x10000 (never a texel) when the texture is not keyed
    bool texelAlpha;                   // alpha comes from the texels, not the vertices
    bool dropTransparent, dropOpaque;  // nearest texels whose alpha fails the alpha test
    // The alpha test (the plain loops take it on filtered texel alpha, the general ones on any),
    // then, in the general loops only, blending and stippled alpha.
    bool alphaTest;
    CompareMasks alphaFunc;
    uint32_t alphaRef;
    bool blend;
    uint32_t srcAnd, srcXor, destAnd, destXor;  // factor = (alpha & and) ^ xor
    bool stipple;
    // DEPTH_ANY loops only.
    CompareMasks zFunc;
    bool zWrite;
};

// One edge of a triangle: for each row, the first pixel column whose centre is right of the edge
// (or on it), stepped exactly in integers from row to row.
struct Edge {
    int64_t x = 0, rem = 0, stepQ = 0, stepR = 0, den = 1;
};

// The rows of a triangle within the clip rectangle: rows start .. upperEnd - 1 lie between the
// long edge and the upper short edge, rows lowerStart .. end - 1 between it and the lower one.
struct Rows {
    Edge longEdge, upperEdge, lowerEdge;
    int32_t start, upperEnd, lowerStart, end;
    bool longIsLeft;
    int64_t clipLeft, clipRight;
};

// Calls span(y, x0, x1) for each row's pixels x0 .. x1 - 1 that are inside the clip rectangle.
template <class SpanFn>
inline void WalkRows(const Rows& rows, SpanFn&& span) {
    // The stepped values are read and kept one word at a time: a copy of a whole edge would be
    // read back in wider pieces than it was written, which the processor cannot forward.
    int64_t longX = rows.longEdge.x, longRem = rows.longEdge.rem;
    const int64_t longQ = rows.longEdge.stepQ, longR = rows.longEdge.stepR;
    const int64_t longDen = rows.longEdge.den;
    const bool longIsLeft = rows.longIsLeft;
    const int64_t clipLeft = rows.clipLeft, clipRight = rows.clipRight;
    auto step = [](int64_t& x, int64_t& rem, int64_t q, int64_t r, int64_t den) {
        // Without a branch: whether the remainder borrows follows the edge's slope, row by row,
        // and no predictor follows that.
        x += q;
        rem -= r;
        const int64_t borrow = rem >> 63;  // -1 when the remainder went below zero
        rem += den & borrow;
        x -= borrow;
    };
    for (int half = 0; half < 2; ++half) {
        const int32_t from = half == 0 ? rows.start : rows.lowerStart;
        const int32_t to = half == 0 ? rows.upperEnd : rows.end;
        if (from >= to) continue;
        const Edge& shortEdge = half == 0 ? rows.upperEdge : rows.lowerEdge;
        int64_t shortX = shortEdge.x, shortRem = shortEdge.rem;
        const int64_t shortQ = shortEdge.stepQ, shortR = shortEdge.stepR;
        const int64_t shortDen = shortEdge.den;
        for (int32_t y = from; y < to; ++y) {
            const int64_t left = longIsLeft ? longX : shortX;
            const int64_t right = longIsLeft ? shortX : longX;
            const int64_t xl = left > clipLeft ? left : clipLeft;
            const int64_t xr = right < clipRight ? right : clipRight;
            if (xl < xr) span(y, static_cast<int32_t>(xl), static_cast<int32_t>(xr));
            step(longX, longRem, longQ, longR, longDen);
            step(shortX, shortRem, shortQ, shortR, shortDen);
        }
    }
}

// The spans of a small triangle (a few rows and columns), found without walking its edges.
constexpr int32_t SMALL_ROWS = 4, SMALL_COLUMNS = 8;
struct SmallSpans {
    int32_t spans = 0;
    int32_t y[SMALL_ROWS], x0[SMALL_ROWS], count[SMALL_ROWS];
};

using SpanLoop = void (*)(const SpanState&, const Rows&);
using SmallLoop = void (*)(const SpanState&, const SmallSpans&);
constexpr int SMALL_TEXTURINGS = 3;  // untextured, nearest and nearest with perspective
struct SpanLoops {
    SpanLoop loop[FORMATS][TEXTURINGS][DEPTHS][2];  // last index: GENERAL
    // The plain loops' small triangles, a pixel at a time.
    SmallLoop small[FORMATS][SMALL_TEXTURINGS][DEPTHS];
    // The plain nearest loops (TEX_NEAREST, TEX_NEAREST_PERSPECTIVE) for triangles whose v and w
    // do not change along a row, such as the sprites and letters of the overlay: a group whose
    // texels lie side by side in one texture row reads them at once, and a span divides by w once.
    SpanLoop rowTexels[FORMATS][2][DEPTHS];
};

// The loops for SSE2 (the x86-64 baseline; elsewhere the compiler's own vectors) and for AVX2;
// nullptr where the build has no such loops.
const SpanLoops* Sse2Loops();
const SpanLoops* Avx2Loops();

}  // namespace host::raster::span
