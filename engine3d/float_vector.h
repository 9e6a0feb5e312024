// Single-precision vector maths for lighting and shading set-up (never the simulation).
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

struct FloatVector {
    float x, y, z;
};

// 3 x 3 floats, row by row.
struct FloatRotation {
    float m[3][3];
};

// out = a x b; out must be neither a nor b.
void FloatCross(const FloatVector& a, const FloatVector& b, FloatVector& out);
float FloatDot(const FloatVector& a, const FloatVector& b);
// out = in / |in|; a zero vector gives (0, 0, 0).
void FloatNormalize(const FloatVector& in, FloatVector& out);
void FloatAdd(const FloatVector& a, const FloatVector& b, FloatVector& out);
void FloatSub(const FloatVector& a, const FloatVector& b, FloatVector& out);
// out = a - n (a . n), for a unit vector n.
void FloatRemoveComponent(const FloatVector& a, const FloatVector& n, FloatVector& out);
// out.r = row r of m . v.
void FloatRotate3(const FloatRotation& m, const FloatVector& v, FloatVector& out);
// out.r = row r of m's rotation . v (the translation is ignored).
void FloatRotate4(const FloatMatrix& m, const FloatVector& v, FloatVector& out);
// out.r = row r of m's rotation . v + m's translation r.
void FloatTransform(const FloatMatrix& m, const FloatVector& v, FloatVector& out);
// Rows: 0 side = normalised (forward x up), 1 up = side x forward, 2 the normalised forward.
// The side row is forward x up, the opposite order from LookAtMatrix: do not mix the two.
void FloatLookAt(const FloatVector& forward, const FloatVector& up, FloatRotation& out);
// 1 when every component of b - a lies within -h..h (inclusive), else 0.
int32_t FloatWithinBox(const FloatVector& a, const FloatVector& b, float h);
