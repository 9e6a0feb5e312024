// The polygon back end: culling, device vertices from screen vertices, the frame present and the
// screen-surface locks.
#include "platform/polygon_backend.h"

#include <algorithm>
#include <initializer_list>

#include "platform/debug.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/projection_hooks.h"
#include "platform/triangle_emit.h"

// Turns projected screen polygons into device vertices and triangle records in per-page execute
// buffers, and ends frames by running those buffers and flipping. A draw makes room on its page
// with Ready, fills vertices with Place and commits them with Append; untextured polygons go to
// the page numbered TexturePageCount, one past the texture pages. Shading, colour, depth bias and
// the current page are globals read at draw time, so they must be set before the draws they are
// meant for. The present routines close the open scene, flip and open the next one.
uint32_t UntexturedTriangles = 0;
uint32_t GouraudShading = 1;
uint32_t UseLightTable = 0;
uint32_t TriangleColour = 0;
float DepthBias = 0.0f;
// Set only by a successful lock and kept after the unlock, which is what lets a later call ask for
// the surface locked last.
host::Surface* LockedSurface = nullptr;
void* LockedPointer = nullptr;

namespace {

constexpr float SNAP = 524288.0f;  // adding and taking away 2^19 rounds to 1/16

// With y running down, a positive result means a, b, c go clockwise on the screen: (0,0), (10,0),
// (0,10) give 100. A zero area passes too, while a NaN coordinate fails the comparison.
bool FacesViewer(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X) >= 0.0f;
}

uint32_t GreyFromLevel(int32_t level) {
    // The clamp keeps a level from spilling into the neighbouring colour byte; 128 gives
    // 0xFF808080.
    const auto l = static_cast<uint32_t>(std::clamp(level, 0, 255));
    return 0xFF000000u | l << 16 | l << 8 | l;
}

// A light value truncated to a whole grey level.
int32_t LightLevel(float light) {
    // Written as a negated test so that NaN also gives 0 and never reaches the integer cast.
    if (!(light > 0.0f)) return 0;
    return light < 255.0f ? static_cast<int32_t>(light) : 255;
}

// Makes room on page n as the back end does: executes a batch that holds more than 540
// vertices. False when the page cannot take vertices.
bool Ready(uint32_t n) {
    if (n >= EXECUTE_BUFFER_COUNT || !ExecuteBuffer.VertexWrite[n]) return false;
    // The count is tested before the polygon is added, so a batch may pass the limit by one
    // polygon: at 540 a quad still goes in, making 544, and the next call flushes.
    if (*ExecuteBuffer.VertexCount[n] > FLUSH_BEFORE_VERTICES) FlushExecuteBuffer(n);
    // The flush can change the write pointer, so it is tested again here, and callers fetch it
    // only after Ready returns.
    return ExecuteBuffer.VertexWrite[n] != nullptr;
}

// Position, depth and reciprocal w of a device vertex.
void Place(const ScreenVertex& s, float nearRatio, host::TLVertex& v) {
    v.sx = s.X;
    v.sy = s.Y;
    // Depth is the complement of the reciprocal w: a product of 1 lies at z 0, and 0.25 lies at z
    // 0.75. The bias below goes into z alone, so perspective in the texture is unaffected.
    v.rhw = s.Scale * nearRatio;
    v.sz = 1.0f - v.rhw;
    if (DepthBias != 0.0f) v.sz += DepthBias;
    v.specular = 0;
}

// Appends triangle records over the vertices just written and counts them.
void Append(uint32_t n, uint32_t vertices, std::initializer_list<uint16_t> corners) {
    uint32_t& count = *ExecuteBuffer.VertexCount[n];
    // Corner numbers count from this polygon's first vertex, so the count before the addition
    // turns them into buffer indices: with 8 vertices present, 0, 1, 3 become 8, 9, 11. That is
    // why the count is raised last.
    const auto first = static_cast<uint16_t>(count);
    const uint16_t* c = corners.begin();
    const size_t triangles = corners.size() / 3;
    for (size_t i = 0; i < triangles; ++i, c += 3) {
        *ExecuteBuffer.TriangleWrite[n]++ = {
            static_cast<uint16_t>(first + c[0]), static_cast<uint16_t>(first + c[1]),
            static_cast<uint16_t>(first + c[2]), host::TRIFLAG_EDGEENABLETRIANGLE};
    }
    *ExecuteBuffer.TriangleCount[n] =
        static_cast<uint16_t>(*ExecuteBuffer.TriangleCount[n] + triangles);
    // The caller has already filled these vertices through its own copy of the pointer; moving the
    // shared one is what keeps the next polygon from overwriting them.
    ExecuteBuffer.VertexWrite[n] += vertices;
    count += vertices;
}

// The untextured emitters behind a facing test already passed (and, for the quad, the page made
// ready).
void EmitUntexturedTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
void EmitUntexturedQuad(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c,
                        const ScreenVertex* d);

void RestoreIfLost(host::Surface* surface) {
    // Restore brings back a lost surface's memory but not its pixels. A null surface is skipped.
    if (surface && surface->IsLost() == host::DDERR_SURFACELOST) surface->Restore();
}

void RestoreScreenSurfaces() {
    RestoreIfLost(PrimarySurface);
    RestoreIfLost(BackSurface);
    RestoreIfLost(ZBufferSurface);
}

void EndSceneAndFlip(uint32_t flipFlags) {
    host::DisplayResult result = D3DDevice->EndScene();
    if (result != host::DD_OK) DeviceErrorBox(result, "exebuffs end scene");
    result = PrimarySurface->Flip(nullptr, flipFlags);
    // A failed flip only leaves a debug text. Without the wait flag it can fail merely because the
    // previous flip is still pending.
    if (result != host::DD_OK) DebugPrint("Flip failed: %s", DDErrorText(result));
}

// Direct3D takes drawing only between BeginScene and EndScene, so the present routines leave a
// scene open for the next frame.
void BeginNextScene() {
    const host::DisplayResult result = D3DDevice->BeginScene();
    if (result != host::DD_OK) DeviceErrorBox(result, "execute buffs begin scene");
}

void* LockScreen(host::Surface* surface, uint32_t flags, const char* caption) {
    if (!surface) return nullptr;
    host::SurfaceDesc desc;
    const host::DisplayResult result = surface->Lock(&desc, flags);
    // On failure the two lock globals keep their former values.
    if (result != host::DD_OK) {
        DeviceErrorBox(result, caption);
        return nullptr;
    }
    LockedSurface = surface;
    LockedPointer = desc.surface;
    return desc.surface;
}

host::Surface* ScreenSurface(int32_t which) {
    if (which == 0) return PrimarySurface;
    if (which == 1) return BackSurface;
    // Null until a first lock has succeeded; LockScreen then returns null.
    return LockedSurface;
}

}  // namespace

void SetUntexturedTriangles() {
    UntexturedTriangles = 1;
}
void SetTexturedTriangles() {
    UntexturedTriangles = 0;
}
void SetDepthBias(float bias) {
    DepthBias = bias;
}

void SetTexturePage(uint32_t page) {
    // A number out of range leaves the former page selected, so the untextured page cannot be
    // chosen here.
    if (page < TexturePageCount) CurrentTexturePage = page;
}

void DrawTriangle2D(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
    if (!FacesViewer(*a, *b, *c)) return;
    if (UntexturedTriangles == 1) {
        EmitUntexturedTriangle(a, b, c);
    } else {
        DrawTexturedTriangle(a, b, c);
    }
}

void DrawTriangleOnScreen(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
    for (const ScreenVertex* v : {a, b, c}) {
        // One corner outside drops the whole triangle; nothing is clipped. The limits are
        // inclusive, so X 639.0 passes and 639.5 does not, and the negated test drops NaN as well.
        if (!(v->X >= 0.0f && v->X <= 639.0f && v->Y >= 0.0f && v->Y <= 479.0f)) return;
    }
    if (!FacesViewer(*a, *b, *c)) return;
    DrawTexturedTriangle(a, b, c);
}

void DrawUntexturedTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
    if (FacesViewer(*a, *b, *c)) EmitUntexturedTriangle(a, b, c);
}

namespace {

void EmitUntexturedTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
    const uint32_t n = TexturePageCount;
    if (!Ready(n)) return;
    const float nearRatio = ProjectionNearRatio();
    host::TLVertex* v = ExecuteBuffer.VertexWrite[n];
    const ScreenVertex* corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        Place(*corners[k], nearRatio, v[k]);
        v[k].colour = GreyFromLevel(LightLevel(corners[k]->Light));
        v[k].tu = 0.0f;
        v[k].tv = 0.0f;
    }
    Append(n, 3, {0, 1, 2});
}

}  // namespace

// Makes no facing test of its own, so a caller that comes here directly has to cull first.
void DrawTexturedTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c) {
    const uint32_t n = CurrentTexturePage;
    if (!Ready(n)) return;
    const float nearRatio = ProjectionNearRatio();
    host::TLVertex* v = ExecuteBuffer.VertexWrite[n];
    const ScreenVertex* corners[3] = {a, b, c};
    const bool ownLights = GouraudShading == 1 || n == TexturePageCount;
    for (int k = 0; k < 3; ++k) {
        const ScreenVertex& s = *corners[k];
        Place(s, nearRatio, v[k]);
        // U and V arrive multiplied by Scale, and 256 texels make 1.0: U 64 with Scale 0.5 is
        // texel 128, so tu is 0.5. Scale must not be zero.
        v[k].tu = s.U / s.Scale / 256.0f;
        v[k].tv = s.V / s.Scale / 256.0f;
        // Flat triangles take a's light everywhere; the device reads only a's then.
        v[k].colour = GreyFromLevel(LightLevel((ownLights ? s : *a).Light));
    }
    Append(n, 3, {0, 1, 2});
    // TriangleColour has red in its low byte and the device colour has it in the third, so
    // 0x0000FF becomes 0xFFFF0000. The local v still points at this triangle, although Append has
    // moved the shared pointer on.
    if (TriangleColour != 0) {
        const uint32_t red = TriangleColour & 0xFF, green = (TriangleColour >> 8) & 0xFF;
        const uint32_t blue = (TriangleColour >> 16) & 0xFF;
        const uint32_t colour = 0xFF000000u | red << 16 | green << 8 | blue;
        for (int k = 0; k < 3; ++k) v[k].colour = colour;
    }
}

void DrawFoggedPolygon(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c,
                       const ScreenVertex* d, const float* uv, uint32_t lights) {
    int32_t level[4];
    // Lights 0x40302010 give 16, 32, 48 and 64 for a, b, c and d.
    for (int k = 0; k < 4; ++k) level[k] = static_cast<int32_t>((lights >> (8 * k)) & 0xFF);
    if (UseLightTable == 1) {
        // Indexed by a light byte, so the table must hold 256 floats and be in place before
        // UseLightTable is set to 1.
        const float* const table = ProjectionHooks.LightTable;
        if (GouraudShading == 1) {
            for (int32_t& l : level) l = LightLevel(table[l]);
        } else {
            // Flat shading averages the four table lights into level[0], the one level read below:
            // 10, 20, 30 and 41 sum to 101 and give 25. The cap keeps the cast in range, and
            // GreyFromLevel limits the average to 255. Without the table a flat quad takes a's
            // byte alone.
            const float sum = table[level[0]] + table[level[1]] + table[level[2]] + table[level[3]];
            const int32_t total =
                !(sum > 0.0f) ? 0 : (sum < 4096.0f ? static_cast<int32_t>(sum) : 4096);
            level[0] = total / 4;
        }
    }
    const uint32_t n = CurrentTexturePage;
    // Room is made before the facing test, so even a culled quad can flush this page, and the page
    // must accept vertices even when the quad goes untextured.
    if (!Ready(n)) return;
    if (!FacesViewer(*a, *b, *c)) return;
    if (UntexturedTriangles == 1) {
        // This path takes its greys from the Light fields of the vertices; the lights argument and
        // the table play no part.
        if (Ready(TexturePageCount)) EmitUntexturedQuad(a, b, c, d);
        return;
    }
    const float nearRatio = ProjectionNearRatio();
    host::TLVertex* v = ExecuteBuffer.VertexWrite[n];
    const ScreenVertex* corners[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
        Place(*corners[k], nearRatio, v[k]);
        v[k].tu = uv[2 * k];
        v[k].tv = uv[2 * k + 1];
        v[k].colour = GreyFromLevel(GouraudShading == 1 ? level[k] : level[0]);
    }
    // The corners go around as a, b, d, c, so the quad is split along a to d into a, b, d and a,
    // d, c, which keep the same winding. The facing test looked only at a, b, c.
    Append(n, 4, {0, 1, 3, 0, 3, 2});
}

void DrawUntexturedQuad(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c,
                        const ScreenVertex* d) {
    if (!Ready(TexturePageCount)) return;
    if (FacesViewer(*a, *b, *c)) EmitUntexturedQuad(a, b, c, d);
}

namespace {

void EmitUntexturedQuad(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c,
                        const ScreenVertex* d) {
    const uint32_t n = TexturePageCount;
    const float nearRatio = ProjectionNearRatio();
    host::TLVertex* v = ExecuteBuffer.VertexWrite[n];
    const ScreenVertex* corners[4] = {a, b, c, d};
    for (int k = 0; k < 4; ++k) {
        Place(*corners[k], nearRatio, v[k]);
        v[k].colour = GreyFromLevel(LightLevel(corners[k]->Light));
        v[k].tu = 0.0f;
        v[k].tv = 0.0f;
    }
    Append(n, 4, {0, 1, 3, 0, 3, 2});
}

}  // namespace

void PresentFrame(int32_t mode) {
    if (!D3DDevice || !PrimarySurface) return;
    RestoreScreenSurfaces();
    // The batches must run while the scene is still open. In the unchanged mode they stay queued
    // for a later flush.
    if (mode != PRESENT_UNCHANGED) FlushAllExecuteBuffers();
    // Checked again because a surface can be lost while the buffers run.
    RestoreScreenSurfaces();
    EndSceneAndFlip(mode == PRESENT_NO_WAIT ? 0u : uint32_t{host::DDFLIP_WAIT});
    // The clear comes after the flip so that it wipes the new back buffer and not the picture just
    // shown.
    if (mode != PRESENT_UNCHANGED && mode != PRESENT_NO_CLEAR && D3DViewport) {
        const host::ClearRect all{0, 0, static_cast<int32_t>(DisplayWidth),
                                  static_cast<int32_t>(DisplayHeight)};
        const host::DisplayResult result =
            D3DViewport->Clear(1, &all, host::CLEAR_TARGET | host::CLEAR_ZBUFFER);
        if (result != host::DD_OK) DeviceErrorBox(result, "Clear View");
    }
    BeginNextScene();
}

void FlushDrawing() {
    PresentFrame(PRESENT_NORMAL);
}

// Takes the same steps as PresentFrame with PRESENT_NO_CLEAR, apart from the second check for lost
// surfaces.
void PresentWithoutClear() {
    if (!D3DDevice || !PrimarySurface) return;
    RestoreScreenSurfaces();
    FlushAllExecuteBuffers();
    EndSceneAndFlip(host::DDFLIP_WAIT);
    BeginNextScene();
}

void RestoreAllSurfaces() {
    RestoreScreenSurfaces();
    RestoreIfLost(SwapSurface);
    for (uint32_t page = 0; page < TexturePageCount && page < MAX_TEXTURE_PAGES; ++page) {
        RestoreIfLost(TexturePageSurface[page]);
    }
}

void* LockSurfaceForWrite(int32_t which) {
    // A lost surface refuses a lock, so restoring comes first; LockSurfaceForRead goes straight to
    // the lock.
    RestoreScreenSurfaces();
    return LockScreen(ScreenSurface(which), host::DDLOCK_WAIT | host::DDLOCK_WRITEONLY,
                      "Lock DD Surface for get write ptr");
}

void* LockSurfaceForRead(int32_t which) {
    return LockScreen(ScreenSurface(which), host::DDLOCK_WAIT | host::DDLOCK_READONLY,
                      "Lock DD Suface");
}

void UnlockSurface() {
    if (!LockedSurface) return;
    // Only the latest lock is on record, so a second lock taken before this call would replace the
    // surface and pointer of the first.
    const host::DisplayResult result = LockedSurface->Unlock(LockedPointer);
    if (result != host::DD_OK) DeviceErrorBox(result, "Unlock Surface");
}

void MakeScreenVertex(host::TLVertex* vertex, int32_t x, int32_t y, uint32_t red, uint32_t green,
                      uint32_t blue, uint32_t u, uint32_t v) {
    vertex->sx = static_cast<float>(x);
    vertex->sy = static_cast<float>(y);
    vertex->sz = 0.0f;
    vertex->rhw = 1.0f;
    vertex->colour = 0xFF000000u | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
    vertex->specular = 0;
    // Texel byte 255 maps to exactly 1.0 here, whereas DrawTexturedTriangle divides by 256.
    vertex->tu = static_cast<float>(u) / 255.0f;
    vertex->tv = static_cast<float>(v) / 255.0f;
}

void SplitScreenEdge(const ScreenVertex* a, const ScreenVertex* b, ScreenVertex* out,
                     uint32_t edge) {
    // The share of the way from a to b: for the left edge, X from -10 to 30 gives 10 / 40 = 0.25.
    // The ends must lie on different sides of the edge, or the divisor can be zero. The edge is a
    // single bit; another value leaves t at 0 and the result at a's position.
    float t = 0.0f;
    switch (edge) {
        case 8:
            t = (0.0f - a->X) / (b->X - a->X);
            break;
        case 1:
            t = (0.0f - a->Y) / (b->Y - a->Y);
            break;
        case 2:
            t = (ClipRect.x1 - a->X) / (b->X - a->X);
            break;
        case 4:
            t = (ClipRect.y1 - a->Y) / (b->Y - a->Y);
            break;
        default:
            break;
    }
    auto lerp = [t](float from, float to) { return from + (to - from) * t; };
    auto snap = [](float value) {
        // Floats from 2^19 up to 2^20 are 1/16 apart, so the sum loses the finer bits: 10.30
        // becomes 10.3125.
        const float shifted = value + SNAP;
        return shifted - SNAP;
    };
    *out = *a;
    // Fields not interpolated below keep a's values from the copy. That copy is written before b
    // is read here, so out must not be b.
    out->X = snap(lerp(a->X, b->X));
    out->Y = snap(lerp(a->Y, b->Y));
    out->Light = lerp(a->Light, b->Light);
    out->Scale = lerp(a->Scale, b->Scale);
    // U and V already carry the factor Scale, so a straight blend on the screen stays right in
    // perspective.
    out->U = lerp(a->U, b->U);
    out->V = lerp(a->V, b->V);
    // Taken from the snapped position, so it describes the vertex as stored. A point on the left
    // edge may still lie above the screen and carry bit 1 for another split.
    uint32_t code = 0;
    if (out->X < 0.0f) code |= 8;
    if (out->Y < 0.0f) code |= 1;
    if (out->X > 639.0f) code |= 2;
    if (out->Y > 479.0f) code |= 4;
    out->Code = code;
}

// The uintptr_t parameters can carry integers or converted pointers; nothing is read or kept.
void GpuStubA(uintptr_t) {}
void GpuStubB(uintptr_t) {}
void GpuStubC(uintptr_t) {}
void GpuStubD(uintptr_t) {}
void GpuStubDraw1(uintptr_t) {}
void GpuStubDraw2(uintptr_t, uintptr_t) {}
void GpuStubClear(uintptr_t, uintptr_t, uintptr_t) {}
void GpuStubState4(uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}
void GpuStubState5(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}
void GpuStubDraw6(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}
void GpuStubE(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {}
void GpuStubF(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t) {}
void GpuStubSync() {}
void SetColourMode(uint32_t) {}
void SetColourModeRGB(uint32_t) {}
int32_t NoOpDrawHook() {
    return 1;
}
int32_t GpuStubTrue() {
    return 1;
}
int32_t GpuStubTrue6(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
    return 1;
}

void StartGraphics() {
    InitGraphics();
}
void StopGraphics() {
    CloseGraphics();
}
