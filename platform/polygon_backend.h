// The polygon back end: the 3-D engine's screen polygons culled and turned into device vertices
// on the current or the untextured page, the frame present, direct access to the screen surfaces,
// and the console graphics library's entry points that do nothing here.
#pragma once

#include <cstdint>

#include "host/display.h"

// A projected vertex of the 3-D engine, fields in the engine's order. The back end reads X, Y,
// Light (0.0 to 255.0), Scale (the perspective scale) and U, V (texels, multiplied by Scale).
struct ScreenVertex {
    float X, Y;
    uint32_t Code;
    float ColourA, ColourB, ColourC;
    float Depth;
    float Light;
    float Scale;
    float U, V;
    float ClipScale;
};

extern uint32_t UntexturedTriangles;  // 1: DrawTriangle2D and DrawFoggedPolygon go untextured
extern uint32_t GouraudShading;       // 1: each vertex of a textured polygon has its own light
extern uint32_t UseLightTable;        // 1: DrawFoggedPolygon looks its lights up in LightTable
extern uint32_t TriangleColour;       // 0, or 0xBBGGRR for every vertex of textured triangles
extern float DepthBias;               // added to the z of every vertex the back end builds
extern host::Surface* LockedSurface;
extern void* LockedPointer;

void SetUntexturedTriangles();
void SetTexturedTriangles();
void SetDepthBias(float bias);
// Selects a texture page for the 3-D drawers: only page numbers below TexturePageCount.
void SetTexturePage(uint32_t page);

// A triangle drawn when it faces the viewer ((b - a) x (c - a) >= 0 on the screen), textured or
// untextured as UntexturedTriangles says.
void DrawTriangle2D(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
// A triangle drawn textured only when all three vertices lie on the screen (0..639, 0..479) and
// it faces the viewer.
void DrawTriangleOnScreen(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
// A whole quad whose corners go around in the order a, b, d, c; uv holds the final texture
// coordinates of a, b, c, d; lights holds their light bytes, a's lowest.
void DrawFoggedPolygon(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c,
                       const ScreenVertex* d, const float* uv, uint32_t lights);
void DrawUntexturedTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
void DrawTexturedTriangle(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c);
void DrawUntexturedQuad(const ScreenVertex* a, const ScreenVertex* b, const ScreenVertex* c,
                        const ScreenVertex* d);

// Frame-present modes: 1 normal; 666 shows the back buffer unchanged (no execute, no clear);
// 0 flips without waiting; 555 skips the clear.
enum : int32_t {
    PRESENT_NO_WAIT = 0,
    PRESENT_NORMAL = 1,
    PRESENT_NO_CLEAR = 555,
    PRESENT_UNCHANGED = 666,
};
// Ends the frame: executes what is left, shows the back buffer, clears the next one.
void PresentFrame(int32_t mode);
// PresentFrame with the normal mode.
void FlushDrawing();
// Restores lost surfaces, executes all buffers, flips and opens the next scene, with no clear.
void PresentWithoutClear();
// Restores whichever screen, swap or page surface is lost.
void RestoreAllSurfaces();

// Locks the primary surface (0), the back buffer (1) or the surface locked last (other values)
// for writing and returns its memory (rows ScreenPitch bytes apart), or null.
void* LockSurfaceForWrite(int32_t which);
void* LockSurfaceForRead(int32_t which);
void UnlockSurface();

// A device vertex from integer screen position, colour bytes and texel bytes.
void MakeScreenVertex(host::TLVertex* vertex, int32_t x, int32_t y, uint32_t red, uint32_t green,
                      uint32_t blue, uint32_t u, uint32_t v);
// The screen vertex where a -> b crosses one screen edge (outcode bit 8 left, 1 top, 2 right,
// 4 bottom), with its outcode against the screen.
void SplitScreenEdge(const ScreenVertex* a, const ScreenVertex* b, ScreenVertex* out,
                     uint32_t edge);

// The console graphics library's operations: they return at once.
void GpuStubA(uintptr_t);
void GpuStubB(uintptr_t);
void GpuStubC(uintptr_t);
void GpuStubD(uintptr_t);
void GpuStubDraw1(uintptr_t);
void GpuStubDraw2(uintptr_t, uintptr_t);
void GpuStubClear(uintptr_t, uintptr_t, uintptr_t);
void GpuStubState4(uintptr_t, uintptr_t, uintptr_t, uintptr_t);
void GpuStubState5(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
void GpuStubDraw6(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
void GpuStubE(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
void GpuStubF(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
              uintptr_t);
void GpuStubSync();
void SetColourMode(uint32_t colour);
void SetColourModeRGB(uint32_t colour);
// Drawing is always complete: 1.
int32_t NoOpDrawHook();
int32_t GpuStubTrue();
int32_t GpuStubTrue6(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);

// InitGraphics and CloseGraphics under their console names.
void StartGraphics();
void StopGraphics();
