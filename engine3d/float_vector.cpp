// Single-precision vector maths.
#include "engine3d/float_vector.h"

#include <cmath>

// Small float vector and matrix helpers without shared state. Matrices multiply a column vector
// row by row, with the translation kept in row 3 of the 4 x 4 form. FloatCross writes its result
// component by component while still reading its inputs, whereas the other vector functions finish
// their sums before storing and may work in place. FloatLookAt builds on the normalise and cross
// functions.
void FloatCross(const FloatVector& a, const FloatVector& b, FloatVector& out) {
    out.x = a.y * b.z - a.z * b.y;
    out.y = a.z * b.x - a.x * b.z;
    out.z = a.x * b.y - a.y * b.x;
}

float FloatDot(const FloatVector& a, const FloatVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void FloatNormalize(const FloatVector& in, FloatVector& out) {
    const float q = in.x * in.x + in.y * in.y + in.z * in.z;
    // A zero length gets scale 0 instead of a division by zero, which FloatLookAt relies on for
    // parallel inputs.
    const float scale = q == 0.0f ? 0.0f : 1.0f / std::sqrt(q);
    out = {in.x * scale, in.y * scale, in.z * scale};
}

void FloatAdd(const FloatVector& a, const FloatVector& b, FloatVector& out) {
    out = {a.x + b.x, a.y + b.y, a.z + b.z};
}

void FloatSub(const FloatVector& a, const FloatVector& b, FloatVector& out) {
    out = {a.x - b.x, a.y - b.y, a.z - b.z};
}

void FloatRemoveComponent(const FloatVector& a, const FloatVector& n, FloatVector& out) {
    // With n of length 2 too much is removed: a = (3, 0, 0) and n = (2, 0, 0) give -9 instead of
    // 0.
    const float d = FloatDot(a, n);
    out = {a.x - n.x * d, a.y - n.y * d, a.z - n.z * d};
}

namespace {
// The upper 3 x 3 of either matrix form applied to a vector; out may alias v.
template <class Matrix>
void RotateByUpper3x3(const Matrix& m, const FloatVector& v, FloatVector& out) {
    FloatVector r;
    r.x = m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z;
    r.y = m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z;
    r.z = m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z;
    out = r;
}
}  // namespace

void FloatRotate3(const FloatRotation& m, const FloatVector& v, FloatVector& out) {
    RotateByUpper3x3(m, v, out);
}

void FloatRotate4(const FloatMatrix& m, const FloatVector& v, FloatVector& out) {
    RotateByUpper3x3(m, v, out);
}

void FloatTransform(const FloatMatrix& m, const FloatVector& v, FloatVector& out) {
    FloatVector r;
    FloatRotate4(m, v, r);
    out = {r.x + m.m[3][0], r.y + m.m[3][1], r.z + m.m[3][2]};
}

void FloatLookAt(const FloatVector& forward, const FloatVector& up, FloatRotation& out) {
    FloatVector f, cross, side, upRow;
    FloatNormalize(forward, f);
    // For forward (0, 0, 1) and up (0, 1, 0) the side is (-1, 0, 0). If up is parallel to forward,
    // the side and up rows become zero.
    FloatCross(f, up, cross);
    FloatNormalize(cross, side);
    FloatCross(side, f, upRow);
    const FloatVector rows[3] = {side, upRow, f};
    for (int r = 0; r < 3; ++r) {
        out.m[r][0] = rows[r].x;
        out.m[r][1] = rows[r].y;
        out.m[r][2] = rows[r].z;
    }
}

int32_t FloatWithinBox(const FloatVector& a, const FloatVector& b, float h) {
    // Tests a cube, not a sphere: an offset of (h, h, h) still passes.
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    for (float v : d)
        if (v < -h || v > h) return 0;
    return 1;
}
