// The 2-D primitives: screen quads that callers fill and draw themselves (Prim), the ring of
// textured rectangles that sprites and text objects own (PrimNode), and the scaled 2-D triangle.
#pragma once

#include <cstdint>

#include "platform/polygon_backend.h"
#include "platform/textures.h"

// A corner of a Prim: the first fifteen floats of a screen vertex, with depth, colour and alpha
// where the 3-D engine keeps its code, colour terms and light.
struct PrimVertex {
    float X, Y;  // screen position in pixels
    float Z;     // depth: 27000 is the far plane
    float R, G, B;
    float Unused0;
    float Alpha;
    float Unused1[7];
};
static_assert(sizeof(PrimVertex) == 15 * sizeof(float));

// A screen quad: corners top-left, top-right, bottom-left, bottom-right.
struct Prim {
    PrimVertex Corner[4];
    int32_t Page;
    int32_t U0, V0, U1, V1, U2, V2, U3, V3;
};

// One textured screen rectangle of a sprite or a text object, in the ring of all of them.
struct PrimNode {
    int16_t SX, SY;  // screen position, written each time the node is drawn
    uint8_t U, V;    // texel column and row in the page
    uint8_t R, G, B;
    uint16_t W, H;  // size in texels
    uint16_t Page;
    uint8_t Alpha;   // 255 opaque, 128 half transparent
    int16_t DX, DY;  // offset from the owner's position; a glyph's DX is its advance
    PrimNode* Next;
    PrimNode* Prev;
};

// Ring sizes the programs use.
constexpr int16_t PRIM_NODES_FRONT_END = 1500;
constexpr int16_t PRIM_NODES_CREDITS = 1000;
constexpr int16_t PRIM_NODES_RACE = 400;

extern PrimNode* PrimNodes;
extern int16_t PrimNodeCount;  // set by each program before InitPrimBuffers
extern PrimNode* PrimFree;     // the first of the free nodes, a contiguous run of the ring
extern int16_t PrimInUse;
extern PrimNode* PrimNodesBase;  // the array and count of the last InitPrimBuffers
extern int16_t PrimNodesAllocated;

extern float ScaleX, ScaleY;  // DrawTriPrim's screen scale, 1.0 until SetScreenScale

// A pool block on an 8-byte boundary, for records that hold pointers (the pool itself keeps
// only 4).
uint8_t* AllocAlignedMemory(uint32_t bytes);

// At a program's start, after the pool reset: PrimNodeCount nodes from the pool, the texture
// table, and the ring reset.
void InitPrimBuffers();
// Zeroes the PrimNodesAllocated nodes at PrimNodes and links them in array order into one free
// ring; ClearRaceDisplay puts PrimNodesBase back into PrimNodes first.
void ResetPrimBuffers();
// When a program ends: gives the texture table back.
void FreePrimBuffers();

// Claims n nodes for an owner: the run starts at PrimFree and follows Next; *last is its last
// node (nullptr with n 0). The ring always keeps one node free, so a request for as many nodes
// as are free or more is refused: nullptr, with a debug text.
PrimNode* ClaimPrimNodes(int32_t n, PrimNode** last);
// Gives an owner's run of n nodes back: it is moved to right after PrimFree.
void ReturnPrimNodes(PrimNode* first, PrimNode* last, int32_t n);

// Draws the quad on its page.
void DrawPrim(Prim* prim);

// Setters; each writes all four corners.
void SetPrimRect(Prim* prim, float x, float y, float z, float w, float h);
void SetPrimSquare(uint32_t position, float z, float s, uint32_t colour, Prim* prim);
void SetPrimUV(Prim* prim, int32_t u, int32_t v, int32_t width, int32_t height);
void SetPrimUV4(Prim* prim, int32_t left, int32_t top, int32_t right, int32_t bottom);
// The frame's page and rectangle, laid on the quad transposed: the image's rows run down the
// quad's columns. The billboards and effects are drawn that way.
void SetPrimUVFromFrame(const TextureRect* frame, Prim* prim);
// Alpha 128 when mode is 1, else 255.
void SetPrimAlpha(Prim* prim, int32_t mode);
void SetPrimRGB(Prim* prim, float r, float g, float b);

// DrawTriPrim's factors: width / 640 and height / 480.
void SetScreenScale(int32_t width, int32_t height);
// A 2-D triangle: copies of the vertices scaled by ScaleX, ScaleY (to a 1/16 of a pixel), drawn
// through DrawTriangleOnScreen.
void DrawTriPrim(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);

// A vertex for DrawTriPrim at full light: screen position and texel.
ScreenVertex FlatScreenVertex(int32_t x, int32_t y, int32_t u, int32_t v);

// Called by the programs every frame; nothing to do here.
void ResetPrimList();
void NoOpAfterDraw();
void GpuStubSequence(const void* panel);
