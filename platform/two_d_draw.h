// The quad that sprite pieces and glyphs are drawn as, and the page choice of their passes.
#pragma once

#include <cstdint>

#include "platform/prim_buffers.h"

// A screen rectangle with its texel corners: (x, y) to (x + w, y + h) on the screen, (u0, v0) to
// (u1, v1) in the page.
struct TwoDQuad {
    int32_t x, y, w, h;
    int32_t u0, v0, u1, v1;
    float z, rhw;
    uint32_t colour;  // alpha, red, green, blue bytes
};

// v << shift for display units that may be negative.
constexpr int32_t ShiftLeft(int32_t v, int32_t shift) {
    return v * (1 << shift);
}

// The colour of a piece or glyph: its alpha, red, green and blue.
uint32_t PieceColour(const PrimNode& piece);

// Gives n nodes of a run, first on, the colour.
void SetRunColour(PrimNode* first, int32_t n, uint8_t r, uint8_t g, uint8_t b);

// Starts a drawing pass: the next piece selects its page whatever page is current.
void ForgetPieceImagePage();
// Selects a piece's page when it differs from the one before in this pass. A page the device
// does not have (a stale or damaged number) selects the untextured page instead.
void SelectPieceImagePage(uint32_t page);

// Draws the quad's corners top-left, top-right, bottom-right, bottom-left through DrawQuadScaled.
void DrawTwoDQuad(const TwoDQuad& quad);
