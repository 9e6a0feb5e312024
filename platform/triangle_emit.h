// Triangle and quad emission into the current page's execute buffer, with clipping against the
// 2-D clip rectangle, page selection and the 2-D viewport.
#pragma once

#include <cstdint>

#include "host/display.h"

// The buffer emitted polygons go to: a texture page, the untextured page (TexturePageCount) or
// the solid page (TexturePageCount + 1).
extern uint32_t CurrentTexturePage;
extern uint32_t SavedTexturePage;

struct ClipRectangle {
    float x0, y0, x1, y1;
};
// A point is inside when x0 <= x <= x1 and y0 <= y <= y1.
extern ClipRectangle ClipRect;
extern float ViewportScaleX, ViewportScaleY;
extern int32_t ViewportWidth, ViewportHeight;

// The colour and specular colour of a clipped triangle on a page other than the untextured one.
struct FlatColourPair {
    uint32_t colour, specular;
};
extern FlatColourPair FlatColour;

// Outcode bits of a vertex against ClipRect.
enum : uint8_t { OUT_TOP = 1, OUT_RIGHT = 2, OUT_BOTTOM = 4, OUT_LEFT = 8 };

// Append unclipped to the current page; a quad's corners go around it in order.
void EmitTriangle(const host::TLVertex* a, const host::TLVertex* b, const host::TLVertex* c);
void EmitQuad(const host::TLVertex* a, const host::TLVertex* b, const host::TLVertex* c,
              const host::TLVertex* d);
// The same, clipped against ClipRect; they may change the vertices in place.
void EmitTriangleClipped(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c);
void EmitQuadClipped(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c, host::TLVertex* d);
// Scales x and y of each vertex by the viewport factors, then clips and appends.
void DrawQuadScaled(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c, host::TLVertex* d);
void DrawTriangleScaled(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c);

// The clipper and its edge interpolation.
void ClipTriangle2D(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c);
void InterpolateClipVertex(const host::TLVertex* from, const host::TLVertex* to,
                           host::TLVertex* out, float t);

// Page selection. SelectTexturePage takes any number: one outside the buffers in use selects the
// untextured page. The white and solid selections save the current page for RestoreTexturePage.
void SelectTexturePage(uint32_t page);
void SelectWhitePage();
void SelectSolidPage();
void RestoreTexturePage();

// Sets ClipRect: corners ordered, x1 and y1 limited to 0..640 and 0..480.
void SetClipRectF(float x0, float y0, float x1, float y1);
void SetClipRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The 2-D viewport for a screen of width x height: scale factors, clip rectangle, projection
// and viewport size. The control loop calls it with 640 x 480 before each race.
void SetViewportSize(int32_t width, int32_t height);
