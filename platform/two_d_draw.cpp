// The quad of sprite pieces and glyphs, and the page choice of their drawing passes.
#include "platform/two_d_draw.h"

#include "platform/graphics_device.h"
#include "platform/triangle_emit.h"

namespace {

// Packs the colour of a sprite piece or glyph, picks its page and draws its rectangle as four
// vertices through DrawQuadScaled. PassPage remembers the page last selected here and is blind to
// selections made elsewhere, so a pass has to begin with ForgetPieceImagePage.
constexpr uint32_t NO_PAGE = 0xFFFFFFFF;
uint32_t PassPage = NO_PAGE;

}  // namespace

uint32_t PieceColour(const PrimNode& piece) {
    return static_cast<uint32_t>(piece.Alpha) << 24 | static_cast<uint32_t>(piece.R) << 16 |
           static_cast<uint32_t>(piece.G) << 8 | piece.B;
}

void SetRunColour(PrimNode* first, int32_t n, uint8_t r, uint8_t g, uint8_t b) {
    for (int32_t i = 0; i < n && first != nullptr; ++i, first = first->Next) {
        first->R = r;
        first->G = g;
        first->B = b;
    }
}

void ForgetPieceImagePage() {
    PassPage = NO_PAGE;
}

void SelectPieceImagePage(uint32_t page) {
    // Out-of-range numbers are replaced before the comparison, so a run of different ones selects
    // the untextured page only once.
    if (page >= TexturePageCount || page >= static_cast<uint32_t>(TEXTURE_PAGE_COUNT)) {
        page = TexturePageCount;
    }
    if (page == PassPage) return;
    SelectTexturePage(page);
    PassPage = page;
}

void DrawTwoDQuad(const TwoDQuad& q) {
    const auto corner = [&q](int32_t x, int32_t y, int32_t u, int32_t v) {
        return host::TLVertex{
            static_cast<float>(x),          static_cast<float>(y),         q.z, q.rhw, q.colour, 0,
            static_cast<float>(u) / 256.0f, static_cast<float>(v) / 256.0f};
    };
    // Built afresh for each call, because DrawQuadScaled scales the vertices in place. Texel 128
    // becomes 128 / 256 = 0.5.
    host::TLVertex topLeft = corner(q.x, q.y, q.u0, q.v0);
    host::TLVertex topRight = corner(q.x + q.w, q.y, q.u1, q.v0);
    host::TLVertex bottomRight = corner(q.x + q.w, q.y + q.h, q.u1, q.v1);
    host::TLVertex bottomLeft = corner(q.x, q.y + q.h, q.u0, q.v1);
    DrawQuadScaled(&topLeft, &topRight, &bottomRight, &bottomLeft);
}
