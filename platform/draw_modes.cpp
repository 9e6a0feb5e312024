// The draw-mode presets and gauge lines.
#include "platform/draw_modes.h"

#include <cstdint>

#include "platform/polygon_backend.h"

// Chooses the textured or untextured path for later 3-D triangles; the empty presets leave that
// choice as it was. Rectangles and line records go straight on to the polygon backend, with
// nothing stored here.
void SetDrawMode3D() {
    SetTexturedTriangles();
}
void SetDrawModeH() {
    SetUntexturedTriangles();
}
void SetDrawMode2D() {}
void SetDrawModeA() {}
void SetDrawModeB() {}
void SetDrawModeC() {}
void SetDrawModeD() {}
void SetDrawModeE() {}
void SetDrawModeF() {}
void SetDrawModeG() {}
void SetDrawModeI() {}
void SetDrawModeJ() {}

void BeginLines() {}
void EndLines() {}
void DrawScreenLine(const void* line) {
    GpuStubDraw1(reinterpret_cast<uintptr_t>(line));
}

void DrawRectangle2D(float x0, float y0, float x1, float y1) {
    auto corner = [](float x, float y) {
        ScreenVertex v{};
        v.X = x;
        v.Y = y;
        v.Light = 255.0f;
        v.Scale = 0.0f;
        return v;
    };
    const ScreenVertex topLeft = corner(x0, y0), topRight = corner(x1, y0);
    const ScreenVertex bottomLeft = corner(x0, y1), bottomRight = corner(x1, y1);
    // The two triangles share the diagonal from topRight to bottomLeft and list their corners in
    // the same turning direction, so both face the same way.
    DrawTriangle2D(&topLeft, &topRight, &bottomLeft);
    DrawTriangle2D(&bottomLeft, &topRight, &bottomRight);
}
