// Triangle and quad emission, the 2-D clipper, page selection and the 2-D viewport.
#include "platform/triangle_emit.h"

#include <algorithm>
#include <cstddef>

#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/projection_hooks.h"

// Appends triangles and quads to the execute buffer of the page in CurrentTexturePage, as vertices
// plus triangle records that index them, and flushes a buffer once it holds enough. The scaled
// entry points multiply by the viewport factors and pass to the clipped ones, which drop a
// polygon, emit it whole or cut it in ClipTriangle2D, whose pieces go to EmitTriangle. The page
// has to be selected before drawing, because it picks the buffer and also decides how the clipper
// colours new corners.
uint32_t CurrentTexturePage = 0;
uint32_t SavedTexturePage = 0;
ClipRectangle ClipRect = {0.0f, 0.0f, 640.0f, 480.0f};
float ViewportScaleX = 1.0f, ViewportScaleY = 1.0f;
int32_t ViewportWidth = 640, ViewportHeight = 480;
FlatColourPair FlatColour = {0, 0};

namespace {

// The clipper's room: crossing points, and the corners of the polygon between edges.
constexpr int CLIP_WORK = 16;
// A convex polygon gains at most one corner per clip edge, so a triangle cut by four edges ends
// with at most 3 + 4 = 7.
constexpr int CLIP_CORNERS = 7;

bool Writable(uint32_t n) {
    return n < EXECUTE_BUFFER_COUNT && ExecuteBuffer.VertexWrite[n];
}

// Executes the batch first when `vertices` more would not fit in its vertex area. The texture
// pages never get there (they flush above 546); the solid page, whose quads wait for the flush
// of all buffers, does once it holds 137 quads.
bool MakeRoom(uint32_t n, uint32_t vertices) {
    if (!Writable(n)) return false;
    if (*ExecuteBuffer.VertexCount[n] + vertices > BATCH_VERTICES) FlushExecuteBuffer(n);
    return Writable(n);
}

// The comparisons are strict, so a vertex exactly on an edge has code 0: with x1 = 640, sx = 640
// is inside and 640.5 is OUT_RIGHT.
uint8_t Outcode(const host::TLVertex& v) {
    uint8_t code = 0;
    if (v.sx < ClipRect.x0) code |= OUT_LEFT;
    if (v.sy < ClipRect.y0) code |= OUT_TOP;
    if (v.sx > ClipRect.x1) code |= OUT_RIGHT;
    if (v.sy > ClipRect.y1) code |= OUT_BOTTOM;
    return code;
}

// Works on signed values so that a falling channel gives a negative difference: from 200 to 100 at
// t = 0.25 gives 175. The clamp keeps a result from spilling into the neighbouring channel.
uint32_t LerpByte(uint32_t from, uint32_t to, int shift, float t) {
    const auto f = static_cast<int32_t>((from >> shift) & 255);
    const auto e = static_cast<int32_t>((to >> shift) & 255);
    const auto v = static_cast<int32_t>(static_cast<float>(f) + static_cast<float>(e - f) * t);
    return static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
}

enum class ClipEdge { Top, Bottom, Left, Right };

// Right and bottom are exclusive here, unlike in Outcode. A vertex at sx = x1 = 640 counts as
// outside, but the crossing from an inner sx = 600 has t = 40 / 40 = 1 and lands on the same
// point.
bool Inside(ClipEdge edge, const host::TLVertex& v) {
    switch (edge) {
        case ClipEdge::Top:
            return v.sy >= ClipRect.y0;
        case ClipEdge::Bottom:
            return v.sy < ClipRect.y1;
        case ClipEdge::Left:
            return v.sx >= ClipRect.x0;
        case ClipEdge::Right:
            return v.sx < ClipRect.x1;
    }
    return false;
}

// The point where cur -> next crosses the edge.
void Crossing(ClipEdge edge, const host::TLVertex& cur, const host::TLVertex& next,
              host::TLVertex& out) {
    float t;
    if (edge == ClipEdge::Top || edge == ClipEdge::Bottom) {
        const float y = edge == ClipEdge::Top ? ClipRect.y0 : ClipRect.y1;
        // One end is inside and the other outside, so the divisor is not zero. From sy = -10 to 30
        // against y = 0, t is 10 / 40 = 0.25. The edge coordinate is stored as it is, so rounding
        // cannot move it off the edge.
        t = (y - cur.sy) / (next.sy - cur.sy);
        out.sy = y;
        out.sx = cur.sx + (next.sx - cur.sx) * t;
    } else {
        const float x = edge == ClipEdge::Left ? ClipRect.x0 : ClipRect.x1;
        t = (x - cur.sx) / (next.sx - cur.sx);
        out.sx = x;
        out.sy = cur.sy + (next.sy - cur.sy) * t;
    }
    InterpolateClipVertex(&cur, &next, &out, t);
}

// The start of the emitters: room on page n for the vertices, copied after those already there.
// The first one's index, or -1 when there is no room.
template <size_t N>
int32_t CopyVertices(uint32_t n, const host::TLVertex* const (&vertices)[N]) {
    if (!MakeRoom(n, N)) return -1;
    // Read after MakeRoom, since a flush there would outdate an earlier reading. The count itself
    // is left for the caller to raise, while VertexWrite moves on here.
    const uint32_t first = *ExecuteBuffer.VertexCount[n];
    host::TLVertex* v = ExecuteBuffer.VertexWrite[n];
    for (size_t i = 0; i < N; ++i) v[i] = *vertices[i];
    ExecuteBuffer.VertexWrite[n] = v + N;
    return static_cast<int32_t>(first);
}

}  // namespace

void EmitTriangle(const host::TLVertex* a, const host::TLVertex* b, const host::TLVertex* c) {
    const uint32_t n = CurrentTexturePage;
    const int32_t at = CopyVertices(n, {a, b, c});
    if (at < 0) return;
    uint32_t& count = *ExecuteBuffer.VertexCount[n];
    const auto first = static_cast<uint16_t>(at);
    *ExecuteBuffer.TriangleWrite[n]++ = {first, static_cast<uint16_t>(first + 1),
                                         static_cast<uint16_t>(first + 2),
                                         host::TRIFLAG_EDGEENABLETRIANGLE};
    *ExecuteBuffer.TriangleCount[n] += 1;
    count += 3;
    if (count > FLUSH_AFTER_VERTICES) FlushExecuteBuffer(n);
}

void EmitQuad(const host::TLVertex* a, const host::TLVertex* b, const host::TLVertex* c,
              const host::TLVertex* d) {
    const uint32_t n = CurrentTexturePage;
    const int32_t at = CopyVertices(n, {a, b, c, d});
    if (at < 0) return;
    uint32_t& count = *ExecuteBuffer.VertexCount[n];
    const auto first = static_cast<uint16_t>(at);
    host::TriangleRecord* t = ExecuteBuffer.TriangleWrite[n];
    // Both triangles share the diagonal a-c: with first = 8 the records index 8, 9, 10 and 8, 10,
    // 11.
    t[0] = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
            host::TRIFLAG_EDGEENABLETRIANGLE};
    t[1] = {first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3),
            host::TRIFLAG_EDGEENABLETRIANGLE};
    ExecuteBuffer.TriangleWrite[n] = t + 2;
    *ExecuteBuffer.TriangleCount[n] += 2;
    count += 4;
    if (count > FLUSH_AFTER_VERTICES && n != TexturePageCount + 1) FlushExecuteBuffer(n);
}

void EmitTriangleClipped(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c) {
    const uint8_t oa = Outcode(*a), ob = Outcode(*b), oc = Outcode(*c);
    // A bit common to the three codes puts the whole triangle beyond one edge: 8, 9 and 8 share
    // OUT_LEFT. Codes 8, 1 and 2 share nothing, so the clipper has to decide.
    if (oa & ob & oc) return;
    if ((oa | ob | oc) == 0) {
        EmitTriangle(a, b, c);
        return;
    }
    ClipTriangle2D(a, b, c);
}

void EmitQuadClipped(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c, host::TLVertex* d) {
    const uint8_t oa = Outcode(*a), ob = Outcode(*b), oc = Outcode(*c), od = Outcode(*d);
    if (oa & ob & oc & od) return;
    if ((oa | ob | oc | od) == 0) {
        EmitQuad(a, b, c, d);
        return;
    }
    // Split along the same diagonal as EmitQuad. On a page other than the untextured one both
    // halves take their colour from a, the first corner of each.
    ClipTriangle2D(a, b, c);
    ClipTriangle2D(a, c, d);
}

// The scaled coordinates are written back into the caller's vertices, so passing the same vertices
// again scales them twice.
void DrawQuadScaled(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c, host::TLVertex* d) {
    for (host::TLVertex* v : {a, b, c, d}) {
        v->sx *= ViewportScaleX;
        v->sy *= ViewportScaleY;
    }
    EmitQuadClipped(a, b, c, d);
}

void DrawTriangleScaled(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c) {
    for (host::TLVertex* v : {a, b, c}) {
        v->sx *= ViewportScaleX;
        v->sy *= ViewportScaleY;
    }
    EmitTriangleClipped(a, b, c);
}

void InterpolateClipVertex(const host::TLVertex* from, const host::TLVertex* to,
                           host::TLVertex* out, float t) {
    out->sz = from->sz + (to->sz - from->sz) * t;
    out->rhw = from->rhw + (to->rhw - from->rhw) * t;
    out->tu = from->tu + (to->tu - from->tu) * t;
    out->tv = from->tv + (to->tv - from->tv) * t;
    // Only the untextured page blends the colour. Elsewhere the new corner takes FlatColour, which
    // ClipTriangle2D must have set beforehand; sx and sy are left to Crossing.
    if (CurrentTexturePage == TexturePageCount) {
        out->colour =
            LerpByte(from->colour, to->colour, 0, t) | LerpByte(from->colour, to->colour, 8, t) |
            LerpByte(from->colour, to->colour, 16, t) | LerpByte(from->colour, to->colour, 24, t);
        out->specular = from->specular;
    } else {
        out->colour = FlatColour.colour;
        out->specular = FlatColour.specular;
    }
}

// Clips against one edge after another, each pass taking the polygon the last one left. The
// corners are pointers to the caller's vertices or to crossings in work, so no vertex is copied
// until EmitTriangle.
void ClipTriangle2D(host::TLVertex* a, host::TLVertex* b, host::TLVertex* c) {
    for (host::TLVertex* v : {a, b, c}) v->rhw = std::clamp(v->rhw, 0.1f, 0.9f);
    const bool untextured = CurrentTexturePage == TexturePageCount;
    if (!untextured) {
        b->colour = c->colour = a->colour;
        b->specular = c->specular = a->specular;
        FlatColour = {a->colour, a->specular};
    }

    host::TLVertex work[CLIP_WORK];
    int used = 0;
    host::TLVertex* corners[CLIP_CORNERS] = {a, b, c};
    int count = 3;
    for (ClipEdge edge : {ClipEdge::Top, ClipEdge::Bottom, ClipEdge::Left, ClipEdge::Right}) {
        host::TLVertex* next[CLIP_CORNERS];
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            host::TLVertex* cur = corners[i];
            host::TLVertex* following = corners[(i + 1) % count];
            const bool curIn = Inside(edge, *cur), nextIn = Inside(edge, *following);
            if (curIn) {
                if (kept == CLIP_CORNERS) return;
                next[kept++] = cur;
            }
            // A side leaving the rectangle adds its start and the crossing, one entering adds the
            // crossing alone. With one corner of a triangle outside, 3 corners become 4.
            if (curIn != nextIn) {
                if (kept == CLIP_CORNERS || used == CLIP_WORK) return;
                host::TLVertex* crossing = &work[used++];
                Crossing(edge, *cur, *following, *crossing);
                next[kept++] = crossing;
            }
        }
        std::copy(next, next + kept, corners);
        count = kept;
        if (count < 3) return;
    }
    // A fan around corner 0: 5 corners give the triangles 0-1-2, 0-2-3 and 0-3-4.
    for (int i = 1; i + 1 < count; ++i) {
        if (!untextured) corners[0]->colour = FlatColour.colour;
        EmitTriangle(corners[0], corners[i], corners[i + 1]);
    }
}

void SelectTexturePage(uint32_t page) {
    CurrentTexturePage = page < TexturePageCount + 2 ? page : TexturePageCount;
}

// There is one saved page, so a second white or solid selection before RestoreTexturePage
// overwrites the first one's.
void SelectWhitePage() {
    SavedTexturePage = CurrentTexturePage;
    CurrentTexturePage = TexturePageCount;
}

void SelectSolidPage() {
    SavedTexturePage = CurrentTexturePage;
    CurrentTexturePage = TexturePageCount + 1;
}

void RestoreTexturePage() {
    CurrentTexturePage = SavedTexturePage;
}

void SetClipRectF(float x0, float y0, float x1, float y1) {
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    x1 = std::max(std::min(x1, 640.0f), 0.0f);
    y1 = std::max(std::min(y1, 480.0f), 0.0f);
    ClipRect = {x0, y0, x1, y1};
}

void SetClipRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    SetClipRectF(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
                 static_cast<float>(y1));
}

void SetViewportSize(int32_t width, int32_t height) {
    // 0.0015625 is 1 / 640, so coordinates laid out for 640 x 480 fit the given size: 320 x 240
    // gives 0.5 for both factors and a clip rectangle of 0, 0, 320, 240.
    ViewportScaleX = static_cast<float>(width) * 0.0015625f;
    ViewportScaleY = static_cast<float>(height) / 480.0f;
    SetClipRect(0, 0, width, height);
    ProjectionHooks.FitToScreen(static_cast<float>(width + 1), static_cast<float>(height + 1));
    ViewportWidth = width;
    ViewportHeight = height;
}
