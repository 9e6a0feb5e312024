// The polygon pipeline: transform and projection, acceptance and rejection on the clip codes, the
// near clipper in camera space and the far-and-screen clipper in screen space.
//
// All of it is single precision with round-to-nearest, which is the only mode the program ever
// runs in, so a batch has no floating-point mode to set.
#include "engine3d/pipeline.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "engine3d/uv_table.h"

ScreenVertex VertexBuffer[VERTEX_BUFFER_SIZE];
UVRecord CurrentUVRecord;

namespace {

// Room of the screen clipper: a triangle clipped by five planes needs 10 new vertices and a list
// of 8 corners; the rest is margin for corners whose codes disagree with their positions.
constexpr uint32_t SCRATCH_VERTICES = 48;
constexpr uint32_t LIST_CORNERS = 32;
// The near clipper: at most four new corners from a quad, eight corners in all.
constexpr uint32_t NEAR_CORNERS = 8;

// Rounds a screen coordinate to 1/16 pixel: adding 2^19 leaves four fraction bits.
float SnapToSixteenth(float v) {
    return (v + Projection.Snap) - Projection.Snap;
}

// Left excluding right, above excluding below.
uint32_t ScreenEdgeCode(float x, float y) {
    const ProjectionValues& p = Projection;
    uint32_t code = 0;
    if (x < p.ClipLeft) {
        code |= CLIP_LEFT;
    } else if (x > p.ClipRight) {
        code |= CLIP_RIGHT;
    }
    if (y < p.ClipTop) {
        code |= CLIP_ABOVE;
    } else if (y > p.ClipBottom) {
        code |= CLIP_BELOW;
    }
    return code;
}

// The code of a projected vertex from its screen position and its scale.
uint32_t RecomputedCode(const ScreenVertex& v) {
    const ProjectionValues& p = Projection;
    uint32_t code = 0;
    if (v.X < p.ClipLeft) code |= CLIP_LEFT;
    if (v.Y < p.ClipTop) code |= CLIP_ABOVE;
    if (v.X > p.ClipRight) code |= CLIP_RIGHT;
    if (v.Y > p.ClipBottom) code |= CLIP_BELOW;
    if (v.Scale < p.FarScale) {
        code |= CLIP_FAR;
        if (v.Scale < p.FarWholeScale) code |= CLIP_FAR_WHOLE;
    }
    return code;
}

// The vertex where the edge from the inside corner to the outside one meets a plane.
void CrossPlane(const ScreenVertex& in, const ScreenVertex& out, uint32_t plane, ScreenVertex& w) {
    const ProjectionValues& p = Projection;
    float t = 0.0f;
    switch (plane) {
        case CLIP_FAR:
            t = (p.FarScale - in.Scale) / (out.Scale - in.Scale);
            break;
        case CLIP_ABOVE:
            t = (p.ClipTop - in.Y) / (out.Y - in.Y);
            break;
        case CLIP_BELOW:
            t = (p.ClipBottom - in.Y) / (out.Y - in.Y);
            break;
        case CLIP_LEFT:
            t = (p.ClipLeft - in.X) / (out.X - in.X);
            break;
        default:
            t = (p.ClipRight - in.X) / (out.X - in.X);
            break;
    }
    w = ScreenVertex{};
    w.X = SnapToSixteenth(in.X + (out.X - in.X) * t);
    w.Y = SnapToSixteenth(in.Y + (out.Y - in.Y) * t);
    w.Light = in.Light + (out.Light - in.Light) * t;
    w.U = in.U + (out.U - in.U) * t;
    w.V = in.V + (out.V - in.V) * t;
    w.Scale = in.Scale + (out.Scale - in.Scale) * t;
    w.ClipScale = w.Scale;
    w.Depth = w.Scale;
    w.Code = ScreenEdgeCode(w.X, w.Y);
}

// The corner made on the near plane between a projected corner and a near one.
ScreenVertex NearPlaneCorner(const ScreenVertex& projected, const ScreenVertex& near) {
    const ProjectionValues& p = Projection;
    const float zv = p.DistanceF / projected.Scale;
    const float xv = (projected.X - p.CentreX) / projected.Scale;
    const float yv = (projected.Y - p.CentreY) / projected.Scale;
    const float t = (p.Near - near.Depth) / (zv - near.Depth);
    const float x = near.X + (xv - near.X) * t;
    const float y = near.Y + (yv - near.Y) * t;
    ScreenVertex w{};
    w.Scale = w.ClipScale = p.NearScale;
    w.Depth = p.Near;
    w.X = (x * p.NearScale + p.SnapCentreX) - p.Snap;
    w.Y = (y * p.NearScale + p.SnapCentreY) - p.Snap;
    w.Light = near.Light + (projected.Light - near.Light) * t;
    w.U = near.U + (projected.U - near.U) * t;
    w.V = near.V + (projected.V - near.V) * t;
    w.Code = RecomputedCode(w);
    return w;
}

template <bool OFFSET>
void Transform(const void* first, uint32_t dest, uint32_t count, uint32_t stride) {
    if (dest >= VERTEX_BUFFER_SIZE) return;
    count = std::min(count, VERTEX_BUFFER_SIZE - dest);
    const float(&m)[4][4] = CurrentFloatMatrix.m;
    const auto* source = static_cast<const uint8_t*>(first);
    for (uint32_t i = 0; i < count; ++i, source += stride) {
        int16_t xyz[3];
        std::memcpy(xyz, source, sizeof xyz);
        float x = xyz[0], y = xyz[1], z = xyz[2];
        ScreenVertex& v = VertexBuffer[dest + i];
        float depth;
        if constexpr (OFFSET) {
            x += m[3][0];
            y += m[3][1];
            z += m[3][2];
            v.X = m[0][0] * x + m[0][1] * y + m[0][2] * z;
            v.Y = m[1][0] * x + m[1][1] * y + m[1][2] * z;
            depth = m[2][0] * x + m[2][1] * y + m[2][2] * z;
        } else {
            v.X = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[3][0];
            v.Y = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[3][1];
            depth = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[3][2];
        }
        v.Code = DepthCode(depth);
        ProjectVertex(v);
    }
}

}  // namespace

uint32_t DepthCode(float depth) {
    return std::bit_cast<uint32_t>(depth);
}

void TransformBatch(const void* first, uint32_t dest, uint32_t count, uint32_t stride) {
    Transform<false>(first, dest, count, stride);
}

void TransformBatchOffset(const void* first, uint32_t dest, uint32_t count, uint32_t stride) {
    Transform<true>(first, dest, count, stride);
}

void ProjectVertex(ScreenVertex& v) {
    const ProjectionValues& p = Projection;
    const float z = std::bit_cast<float>(v.Code);
    if (z < p.Near) {
        v.Code = CLIP_NEAR;
        v.Depth = z;
        return;
    }
    uint32_t code = 0;
    if (z > p.Far) {
        code = CLIP_FAR;
        if (z >= p.FarWholeF) code |= CLIP_FAR_WHOLE;
    }
    const float s = p.DistanceF / z;
    v.X = (v.X * s + p.SnapCentreX) - p.Snap;
    v.Y = (v.Y * s + p.SnapCentreY) - p.Snap;
    v.Scale = v.ClipScale = v.Depth = s;
    v.Code = code | ScreenEdgeCode(v.X, v.Y);
}

void DrawPolygon(const UVRecord& record, uint32_t polygon, uint32_t lights) {
    ScreenVertex* corner[4];
    for (int k = 0; k < 4; ++k) corner[k] = &VertexBuffer[WordByte(polygon, k)];
    ScreenVertex *a = corner[0], *b = corner[1], *c = corner[2], *d = corner[3];
    if ((a->Code & b->Code & c->Code & d->Code) != 0) return;
    for (int k = 0; k < 4; ++k) corner[k]->Light = LightTable[WordByte(lights, k)];
    const uint32_t any = a->Code | b->Code | c->Code | d->Code;
    if (any == 0) {
        DrawFoggedPolygon(a, b, c, d, record.UV, lights);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        corner[k]->U = record.UV[2 * k] * corner[k]->Scale * 256.0f;
        corner[k]->V = record.UV[2 * k + 1] * corner[k]->Scale * 256.0f;
    }
    if (GouraudShading == 0) b->Light = c->Light = d->Light = a->Light;
    if ((any & CLIP_NEAR) == 0) {
        DrawTriangleScreenClipped(a, b, c);
        DrawTriangleScreenClipped(c, b, d);
    } else {
        DrawTriangleClipped(a, b, c, d);
    }
}

void DrawPolygonList(const uint32_t* polygons, const uint16_t* textures, const uint32_t* lights) {
    if (UVTable == nullptr) return;
    uint32_t previousPage = 0;
    for (uint32_t k = 0; polygons[k] != 0; ++k) {
        const uint32_t index = textures[k] & UV_INDEX_MASK;
        const uint32_t page = UVTable[index].Page;
        if (k == 0 || page != previousPage) SetTexturePage(page & 0xFFF);
        previousPage = page;
        CurrentUVRecord = UVRecords[index];
        DrawPolygon(CurrentUVRecord, polygons[k], lights[k]);
    }
}

void DrawTriangleScreenClipped(const ScreenVertex* a, const ScreenVertex* b,
                               const ScreenVertex* c) {
    static constexpr uint32_t PLANES[5] = {CLIP_FAR, CLIP_ABOVE, CLIP_RIGHT, CLIP_BELOW, CLIP_LEFT};
    ScreenVertex scratch[SCRATCH_VERTICES];
    uint32_t used = 0;
    // Only the corners a pass writes are read, so the lists are not cleared first: this runs for
    // every triangle that crosses the far plane or an edge of the screen.
    const ScreenVertex* lists[2][LIST_CORNERS];
    lists[0][0] = a;
    lists[0][1] = b;
    lists[0][2] = c;
    const ScreenVertex** in = lists[0];
    const ScreenVertex** out = lists[1];
    uint32_t n = 3;
    for (const uint32_t plane : PLANES) {
        uint32_t any = 0;
        for (uint32_t i = 0; i < n; ++i) any |= in[i]->Code;
        if ((any & plane) == 0) continue;
        uint32_t m = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const ScreenVertex* p = in[i];
            const ScreenVertex* q = in[i + 1 == n ? 0 : i + 1];
            const bool pInside = (p->Code & plane) == 0;
            const bool qInside = (q->Code & plane) == 0;
            if (m + 2 > LIST_CORNERS) return;
            if (pInside) out[m++] = p;
            if (pInside != qInside) {
                if (used == SCRATCH_VERTICES) return;
                ScreenVertex& w = scratch[used++];
                CrossPlane(pInside ? *p : *q, pInside ? *q : *p, plane, w);
                out[m++] = &w;
            }
        }
        n = m;
        if (n == 0) return;
        std::swap(in, out);
    }
    for (uint32_t i = 1; i + 1 < n; ++i) DrawTriangle2D(in[0], in[i], in[i + 1]);
}

void DrawTriangleClipped(ScreenVertex* a, ScreenVertex* b, ScreenVertex* c, ScreenVertex* d) {
    const uint32_t any = a->Code | b->Code | c->Code | d->Code;
    if (any == 0) {
        DrawTriangle2D(a, b, c);
        DrawTriangle2D(b, d, c);
        return;
    }
    if ((any & (CLIP_NEAR | CLIP_FAR | CLIP_FAR_WHOLE)) == 0) {
        DrawTriangleScreenClipped(a, b, c);
        DrawTriangleScreenClipped(b, d, c);
        return;
    }
    if ((a->Code & b->Code & c->Code & d->Code & CLIP_FAR_WHOLE) != 0) return;
    if ((any & CLIP_NEAR) == 0) return;
    ScreenVertex* corner[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
        corner[k]->U = CurrentUVRecord.UV[2 * k] * 256.0f;
        corner[k]->V = CurrentUVRecord.UV[2 * k + 1] * 256.0f;
    }
    // Edge order A, B, D, C; a corner that repeats its predecessor is dropped.
    const ScreenVertex* cycle[4] = {a, b, d, c};
    const ScreenVertex* list[4];
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) {
        if (cycle[k] != cycle[(k + 3) % 4]) list[n++] = cycle[k];
    }
    if (n < 3) return;
    ClipNearAndDraw(list, n);
}

void ClipNearAndDraw(const ScreenVertex* const* corners, uint32_t count) {
    if (count > NEAR_CORNERS / 2) return;
    ScreenVertex list[NEAR_CORNERS];
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ScreenVertex& p = *corners[i];
        const ScreenVertex& q = *corners[i + 1 == count ? 0 : i + 1];
        const bool pNear = (p.Code & CLIP_NEAR) != 0;
        const bool qNear = (q.Code & CLIP_NEAR) != 0;
        if (!pNear) {
            list[n] = p;
            list[n].Code = RecomputedCode(p);
            ++n;
        }
        if (pNear != qNear) list[n++] = pNear ? NearPlaneCorner(q, p) : NearPlaneCorner(p, q);
    }
    for (uint32_t i = 0; i < n; ++i) {
        ScreenVertex& v = list[i];
        v.Scale = v.ClipScale;
        v.U *= v.ClipScale;
        v.V *= v.ClipScale;
    }
    for (uint32_t i = 1; i + 1 < n; ++i)
        DrawTriangleScreenClipped(&list[0], &list[i], &list[i + 1]);
}
