// The polygon pipeline: a part's vertices transformed through the current float matrix into the
// shared vertex buffer and projected, each polygon accepted, rejected or clipped (near plane in
// camera space, far limit and screen edges in screen space) and handed to the back end.
#pragma once

#include <cstdint>

#include "platform/polygon_backend.h"

// Clip-code bits of a ScreenVertex. A vertex nearer than the near limit has the code CLIP_NEAR
// and nothing else; CLIP_FAR_WHOLE comes only together with CLIP_FAR.
enum : uint32_t {
    CLIP_ABOVE = 0x01,
    CLIP_RIGHT = 0x02,
    CLIP_BELOW = 0x04,
    CLIP_LEFT = 0x08,
    CLIP_NEAR = 0x10,
    CLIP_FAR = 0x20,
    CLIP_FAR_WHOLE = 0x40,
};

// Every drawer transforms into this buffer from index 0 and addresses it with byte indices.
constexpr uint32_t VERTEX_BUFFER_SIZE = 256;
extern ScreenVertex VertexBuffer[VERTEX_BUFFER_SIZE];

// Texture coordinates of corners A, B, C and D as fractions of the 256 x 256 page: UV[2k] is u and
// UV[2k + 1] is v of corner k.
struct UVRecord {
    float UV[8];
};
static_assert(sizeof(UVRecord) == 32);

// The record of the polygon being drawn; every caller of DrawPolygon sets it to the record it
// passes (the near clipper takes its corners' coordinates from here).
extern UVRecord CurrentUVRecord;

// A polygon word holds four vertex indices, byte 0 to byte 3 naming corners A, B, C and D; the
// quad's edge runs A, B, D, C and a triangle repeats its third corner (D = C). A light word
// holds the four corners' light codes in the same byte order.
constexpr uint32_t PolygonWord(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (a & 0xFF) | (b & 0xFF) << 8 | (c & 0xFF) << 16 | (d & 0xFF) << 24;
}
constexpr uint32_t WordByte(uint32_t word, int k) {
    return word >> (8 * k) & 0xFF;
}

// Transforms `count` vertices (three i16 x, y, z at the start of every `stride` bytes from
// `first`) into VertexBuffer[dest] onwards: rotate then translate through CurrentFloatMatrix,
// then ProjectVertex. The transform leaves Light, U and V of the entries alone.
void TransformBatch(const void* first, uint32_t dest, uint32_t count, uint32_t stride);
// The same with translate then rotate, c = R (v + T): the transform after SphereVisible, which
// leaves the object's unrotated offset from the eye as the translation.
void TransformBatchOffset(const void* first, uint32_t dest, uint32_t count, uint32_t stride);

// Projects a vertex holding camera x and y in X and Y and its camera depth (the float's bits) in
// Code: screen position snapped to 1/16 pixel, perspective scale and clip code. A vertex nearer
// than Near keeps its camera x and y, gets Depth = its depth and the code CLIP_NEAR only.
void ProjectVertex(ScreenVertex& vertex);
// The code's bits as a camera depth, the form ProjectVertex reads.
uint32_t DepthCode(float depth);

// One polygon of VertexBuffer: rejected when all corners lie outside one plane, sent whole to the
// back end when no clip bit touches it, otherwise clipped. Sets the corners' lights from
// LightTable.
void DrawPolygon(const UVRecord& record, uint32_t polygon, uint32_t lights);

// The polygons of a world part: a list of polygon words ending with 0, one 16-bit texture word
// and one light word per polygon. The texture word's low 12 bits select the UV table entry (its
// page) and the UV record.
void DrawPolygonList(const uint32_t* polygons, const uint16_t* textures, const uint32_t* lights);

// A screen triangle clipped against the far limit and the four screen edges and drawn as a fan.
void DrawTriangleScreenClipped(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
// A quad or triangle (D = C) whose corners may be nearer than the near limit; draws nothing for
// a polygon without a near corner that crosses the far limit.
void DrawTriangleClipped(ScreenVertex* a, ScreenVertex* b, ScreenVertex* c, ScreenVertex* d);
// Clips a closed polygon of `count` corners (at most 4) against the near plane and draws it.
void ClipNearAndDraw(const ScreenVertex* const* corners, uint32_t count);
