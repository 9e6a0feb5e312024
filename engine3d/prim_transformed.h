// A Prim whose corners are points in the current matrix's space, projected onto the screen.
#pragma once

#include "engine3d/geometry.h"
#include "platform/prim_buffers.h"

// points: four ShortVectors laid 8 bytes apart. Each corner takes the projected screen point and
// Z = 4 x the returned quarter depth; a point too near the eye keeps the corner's X and Y. Then
// the quad is drawn.
void DrawPrimTransformed(const ShortVector* points, Prim* prim);
