// The 2-D primitives: Prim quads, the PrimNode ring of sprites and text, the scaled 2-D triangle.
#include "platform/prim_buffers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "platform/triangle_emit.h"

// Keeps a ring of PrimNodes taken from the memory pool, and draws caller-owned Prim quads and
// scaled triangles. InitPrimBuffers must come before any claim: it allocates the array and links
// it, after which ClaimPrimNodes takes runs from the front of the free stretch and ReturnPrimNodes
// moves them back. Prims are separate from the ring: setters fill their corners, texels and
// colours, and DrawPrim turns them into four device vertices.
PrimNode* PrimNodes = nullptr;
int16_t PrimNodeCount = PRIM_NODES_FRONT_END;
PrimNode* PrimFree = nullptr;
int16_t PrimInUse = 0;
PrimNode* PrimNodesBase = nullptr;
int16_t PrimNodesAllocated = 0;

float ScaleX = 1.0f, ScaleY = 1.0f;

namespace {

constexpr float FAR_DEPTH = 27000.0f;
constexpr float ROUNDING_BIAS = 524288.0f;

// A colour byte from a float, truncated toward zero and kept to 0..255.
uint32_t ColourByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint32_t>(value);
}

// Rounds to a multiple of 1/16 the way the card's set-up expects: through 2^19 in single precision.
float RoundToSixteenth(float value) {
    // The volatile store forces the sum into single precision; if extra bits were kept or the two
    // steps folded together, the rounding would vanish.
    volatile float biased = value + ROUNDING_BIAS;
    return biased - ROUNDING_BIAS;
}

}  // namespace

uint8_t* AllocAlignedMemory(uint32_t bytes) {
    // Relies on AllocMemory(0) giving the next address without taking anything. With an alignment
    // of 8, an address 4 past a boundary takes 4 bytes of padding first.
    if (reinterpret_cast<uintptr_t>(AllocMemory(0)) % alignof(std::max_align_t) != 0) {
        AllocMemory(alignof(std::max_align_t) -
                    reinterpret_cast<uintptr_t>(AllocMemory(0)) % alignof(std::max_align_t));
    }
    return AllocMemory(bytes);
}

void InitPrimBuffers() {
    const int16_t count = std::max<int16_t>(PrimNodeCount, 1);
    PrimNodes = reinterpret_cast<PrimNode*>(
        AllocAlignedMemory(static_cast<uint32_t>(count * sizeof(PrimNode))));
    PrimNodesBase = PrimNodes;
    PrimNodesAllocated = count;
    InitTextureTable();
    ResetPrimBuffers();
}

void ResetPrimBuffers() {
    // Cleared before the early return, so that claims are refused while there is no array.
    PrimFree = nullptr;
    PrimInUse = 0;
    if (PrimNodes == nullptr || PrimNodesAllocated <= 0) return;
    const int32_t count = PrimNodesAllocated;
    std::memset(static_cast<void*>(PrimNodes), 0, count * sizeof(PrimNode));
    for (int32_t i = 0; i < count; ++i) {
        // The remainder closes the ring: with 400 nodes, node 399 leads on to node 0, and node 0
        // back to 399.
        PrimNodes[i].Next = &PrimNodes[(i + 1) % count];
        PrimNodes[i].Prev = &PrimNodes[(i + count - 1) % count];
    }
    PrimFree = &PrimNodes[0];
}

void FreePrimBuffers() {
    FreeTextureTable();
}

PrimNode* ClaimPrimNodes(int32_t n, PrimNode** last) {
    *last = nullptr;
    if (n <= 0 || PrimFree == nullptr) return nullptr;
    // With 400 nodes and 390 in use, 9 are granted and 10 refused. Handing out the last free node
    // would leave PrimFree on an owned node, and ReturnPrimNodes needs a free one to link behind.
    if (PrimInUse + n >= PrimNodesAllocated) {
        DebugPrint("Not Enough PRIMS!");
        return nullptr;
    }
    PrimNode* first = PrimFree;
    PrimNode* node = first;
    for (int32_t i = 1; i < n; ++i) node = node->Next;
    *last = node;
    // The claimed run stays linked in the ring; only the start of the free stretch moves past it.
    // The fields of its nodes are not cleared.
    PrimFree = node->Next;
    PrimInUse = static_cast<int16_t>(PrimInUse + n);
    return first;
}

void ReturnPrimNodes(PrimNode* first, PrimNode* last, int32_t n) {
    if (first == nullptr || last == nullptr || n <= 0 || PrimFree == nullptr) return;
    // Unlink the run, then put it back between PrimFree and its Next.
    first->Prev->Next = last->Next;
    last->Next->Prev = first->Prev;
    // Read after the unlinking, because with one node free PrimFree's Next can be the run's own
    // first node, and the run would then be linked to itself.
    PrimNode* after = PrimFree->Next;
    PrimFree->Next = first;
    first->Prev = PrimFree;
    last->Next = after;
    after->Prev = last;
    // The run is not counted, so n must be its true length or later claims are judged wrongly.
    PrimInUse = static_cast<int16_t>(PrimInUse - n);
}

void DrawPrim(Prim* prim) {
    SelectTexturePage(static_cast<uint32_t>(prim->Page));
    const int32_t uv[4][2] = {
        {prim->U0, prim->V0}, {prim->U1, prim->V1}, {prim->U2, prim->V2}, {prim->U3, prim->V3}};
    host::TLVertex corner[4];
    for (int i = 0; i < 4; ++i) {
        const PrimVertex& p = prim->Corner[i];
        // Z 13500 gives depth 0.5, and a reciprocal w of 1 spreads the texels without perspective.
        corner[i] = host::TLVertex{p.X,
                                   p.Y,
                                   p.Z / FAR_DEPTH,
                                   1.0f,
                                   ColourByte(p.Alpha) << 24 | ColourByte(p.R) << 16 |
                                       ColourByte(p.G) << 8 | ColourByte(p.B),
                                   0,
                                   static_cast<float>(uv[i][0]) / 256.0f,
                                   static_cast<float>(uv[i][1]) / 256.0f};
    }
    // The last two corners are swapped so that the order goes around the quad.
    DrawQuadScaled(&corner[0], &corner[1], &corner[3], &corner[2]);
}

void SetPrimRect(Prim* prim, float x, float y, float z, float w, float h) {
    // The position is the centre and w, h are half sizes: x 100 with w 20 spans 80 to 120.
    const float xs[4] = {x - w, x + w, x - w, x + w};
    const float ys[4] = {y - h, y - h, y + h, y + h};
    for (int i = 0; i < 4; ++i) {
        prim->Corner[i].X = xs[i];
        prim->Corner[i].Y = ys[i];
        prim->Corner[i].Z = z;
    }
}

void SetPrimSquare(uint32_t position, float z, float s, uint32_t colour, Prim* prim) {
    // Both halves are signed, so 0x000AFFF6 means x -10, y 10.
    const float x = static_cast<float>(static_cast<int16_t>(position & 0xFFFF));
    const float y = static_cast<float>(static_cast<int16_t>(position >> 16));
    SetPrimRect(prim, x, y, z, s, s);
    SetPrimRGB(prim, static_cast<float>(colour >> 16 & 255), static_cast<float>(colour >> 8 & 255),
               static_cast<float>(colour & 255));
}

void SetPrimUV(Prim* prim, int32_t u, int32_t v, int32_t width, int32_t height) {
    SetPrimUV4(prim, u, v, u + width, v + height);
}

void SetPrimUV4(Prim* prim, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    prim->U0 = left;
    prim->V0 = top;
    prim->U1 = right;
    prim->V1 = top;
    prim->U2 = left;
    prim->V2 = bottom;
    prim->U3 = right;
    prim->V3 = bottom;
}

void SetPrimUVFromFrame(const TextureRect* frame, Prim* prim) {
    prim->Page = frame->Page;
    const int32_t x = frame->X, y = frame->Y, w = frame->W, h = frame->H;
    prim->U0 = x;
    prim->V0 = y;
    // The top-right corner takes the frame's bottom-left texel, which makes the transposition.
    prim->U1 = x;
    prim->V1 = y + h;
    prim->U2 = x + w;
    prim->V2 = y;
    prim->U3 = x + w;
    prim->V3 = y + h;
}

void SetPrimAlpha(Prim* prim, int32_t mode) {
    for (PrimVertex& corner : prim->Corner) corner.Alpha = mode == 1 ? 128.0f : 255.0f;
}

void SetPrimRGB(Prim* prim, float r, float g, float b) {
    for (PrimVertex& corner : prim->Corner) {
        corner.R = r;
        corner.G = g;
        corner.B = b;
    }
}

void SetScreenScale(int32_t width, int32_t height) {
    ScaleX = static_cast<float>(width) / 640.0f;
    ScaleY = static_cast<float>(height) / 480.0f;
}

void DrawTriPrim(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
    ScreenVertex copy[3] = {*a, *b, *c};
    for (ScreenVertex& v : copy) {
        v.X = RoundToSixteenth(v.X * ScaleX);
        v.Y = RoundToSixteenth(v.Y * ScaleY);
    }
    DrawTriangleOnScreen(&copy[0], &copy[1], &copy[2]);
}

ScreenVertex FlatScreenVertex(int32_t x, int32_t y, int32_t u, int32_t v) {
    ScreenVertex s{};
    s.X = static_cast<float>(x);
    s.Y = static_cast<float>(y);
    s.Light = 255.0f;
    // DrawTexturedTriangle divides U and V by Scale, so 1 lets plain texels through, and the zero
    // from the initialiser could not stay.
    s.Scale = 1.0f;
    s.U = static_cast<float>(u);
    s.V = static_cast<float>(v);
    return s;
}

void ResetPrimList() {}
void NoOpAfterDraw() {}
void GpuStubSequence(const void*) {}
