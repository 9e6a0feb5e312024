// The console graphics library's draw-mode presets and gauge lines: two presets choose the
// textured or untextured triangle path; everything else draws nothing.
#pragma once

// 3-D triangles go to the textured path (the preset for 3-D drawing).
void SetDrawMode3D();
// 3-D triangles go to the untextured path.
void SetDrawModeH();
// The presets without effect here; SetDrawMode2D is the one for 2-D overlays.
void SetDrawMode2D();
void SetDrawModeA();
void SetDrawModeB();
void SetDrawModeC();
void SetDrawModeD();
void SetDrawModeE();
void SetDrawModeF();
void SetDrawModeG();
void SetDrawModeI();
void SetDrawModeJ();

// Gauge lines: nothing is drawn, whatever the record holds.
void BeginLines();
void EndLines();
void DrawScreenLine(const void* line);

// Two triangles of light 255 covering x0, y0 to x1, y1 through DrawTriangle2D.
void DrawRectangle2D(float x0, float y0, float x1, float y1);
