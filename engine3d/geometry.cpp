// Fixed-point geometry: the current matrix, matrix and vector operations, trigonometry, roots,
// the projection and the view tests. Every result has fixed rounding so that linked machines
// and replays compute the same bits.
#include "engine3d/geometry.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "engine3d/light_table.h"
#include "platform/debug.h"

// Holds the transform and projection state that the engine's drawing shares, and the fixed-point
// maths that works on it. Rotation entries and unit vectors use 4096 for 1, angles use 4096 for a
// full turn, and translations are whole units. CurrentMatrix has a float copy, which the setters
// rebuild but some functions deliberately or necessarily leave different, so check both when
// changing one. SetProjection must run before the view tests and TransformPointPersp, and
// InitMathTables before the lookup tables are read.
FixedMatrix CurrentMatrix;
FloatMatrix CurrentFloatMatrix;
MatrixStackState MatrixStack;
ProjectionValues Projection;
LongVector LastViewOffset;

// The three tables are null until InitMathTables allocates them, and FreeMathTables releases them.
int8_t (*ProductTable)[1024] = nullptr;
int8_t (*SignedProductTable)[256] = nullptr;
uint16_t* ReciprocalTable = nullptr;

namespace {

// Sum of three 32-bit products, wrapping, then the arithmetic shift by 12.
int32_t Dot3Shift(int32_t a0, int32_t b0, int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
    // Shifting the sum rather than each product keeps the fractions: three products of 4095 give
    // 2, not 0. Negative sums round down, so -1 gives -1.
    return WrapAdd(WrapAdd(WrapMul(a0, b0), WrapMul(a1, b1)), WrapMul(a2, b2)) >> 12;
}

void RebuildFloatRotation() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            CurrentFloatMatrix.m[r][c] = static_cast<float>(CurrentMatrix.M[r][c]) / 4096.0f;
}

void RebuildFloatTranslation() {
    CurrentFloatMatrix.m[3][0] = static_cast<float>(CurrentMatrix.T.x);
    CurrentFloatMatrix.m[3][1] = static_cast<float>(CurrentMatrix.T.y);
    CurrentFloatMatrix.m[3][2] = static_cast<float>(CurrentMatrix.T.z);
}

void CopyRotation(const FixedRotation& from, FixedRotation& to) {
    std::memcpy(to, from, sizeof(FixedRotation));
}

// out = a b with 32-bit entries for a (the rotations about one axis hold 4096 on the diagonal).
void MultiplyWide(const int32_t a[3][3], const FixedRotation& b, FixedRotation& out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = Low16(Dot3Shift(a[r][0], b[0][c], a[r][1], b[1][c], a[r][2], b[2][c]));
}

void ApplyRotation(const int32_t rot[3][3], FixedRotation& m) {
    // MultiplyWide reads its input while writing the result, so the old matrix is copied first.
    FixedRotation copy;
    CopyRotation(m, copy);
    MultiplyWide(rot, copy, m);
}

void TransformWith(const FixedMatrix& m, int32_t x, int32_t y, int32_t z, LongVector& out) {
    // Collected in a local so that out may be the matrix's own translation. T is added after the
    // shift because it is in whole units.
    LongVector r;
    r.x = WrapAdd(Dot3Shift(m.M[0][0], x, m.M[0][1], y, m.M[0][2], z), m.T.x);
    r.y = WrapAdd(Dot3Shift(m.M[1][0], x, m.M[1][1], y, m.M[1][2], z), m.T.y);
    r.z = WrapAdd(Dot3Shift(m.M[2][0], x, m.M[2][1], y, m.M[2][2], z), m.T.z);
    out = r;
}

// The shared steps of the sphere tests; true when the sphere may be in view, with the offset
// from the eye and the centre's camera-space position.
bool SphereInView(int32_t x, int32_t y, int32_t z, const FixedMatrix& camera, int32_t radius,
                  LongVector& d, LongVector& view) {
    d.x = WrapSub(x, camera.T.x);
    d.y = WrapSub(y, camera.T.y);
    d.z = WrapSub(z, camera.T.z);
    const int32_t r = WrapAbs(radius);
    const int32_t limit = Projection.FarWhole;
    const int32_t negLimit = WrapNeg(limit);
    const int32_t negR = WrapNeg(r);
    // A cheap test on the world axes first: the sphere is dropped when it lies wholly beyond the
    // far distance along one of them.
    for (int32_t v : {d.x, d.y, d.z}) {
        if (WrapAdd(v, r) < negLimit || WrapSub(v, r) > limit) return false;
    }
    const auto& m = camera.M;
    const int32_t depth = Dot3Shift(m[2][0], d.x, m[2][1], d.y, m[2][2], d.z);
    if (depth < negR || depth > WrapAdd(limit, r)) return false;
    const int32_t xv = Dot3Shift(m[0][0], d.x, m[0][1], d.y, m[0][2], d.z);
    const int32_t yv = Dot3Shift(m[1][0], d.x, m[1][1], d.y, m[1][2], d.z);
    // Each side plane has a unit normal, so the sum is a distance that compares directly with the
    // radius. With sine 0.6 and cosine 0.8, a centre at depth 100 and x -200 lies 100 outside:
    // radius 100 passes, 99 does not.
    const float fd = static_cast<float>(depth);
    const float fx = static_cast<float>(xv);
    const float fy = static_cast<float>(yv);
    const float fr = static_cast<float>(negR);
    if (fd * Projection.SideSinX + fx * Projection.SideCosX < fr) return false;
    if (fd * Projection.SideSinX - fx * Projection.SideCosX < fr) return false;
    if (fd * Projection.SideSinY + fy * Projection.SideCosY < fr) return false;
    if (fd * Projection.SideSinY - fy * Projection.SideCosY < fr) return false;
    view = {xv, yv, depth};
    return true;
}

}  // namespace

// --- Projection -----------------------------------------------------------------------------

void SetProjection(float width, float height, float farZ, float distance, float nearZ) {
    // Distance, nearZ and the whole part of farZ must not be zero, as all three are divided by.
    ProjectionValues& p = Projection;
    // The last pixel index, not the size: a width of 640 gives 639 and a centre of 319.5.
    p.ScreenW = TruncToInt(width - 1.0f);
    p.ScreenH = TruncToInt(height - 1.0f);
    p.Distance = TruncToInt(distance);
    p.DistanceF = distance;
    p.HalfDistance = 0.5f * distance;
    p.CentreX = (width - 1.0f) * 0.5f;
    p.CentreY = (height - 1.0f) * 0.5f;
    // Floats around 2 to the 19th are spaced 1/16 apart, so adding Snap to a coordinate rounds it
    // to sixteenths of a pixel.
    p.Snap = 524288.0f;
    p.SnapCentreX = p.CentreX + p.Snap;
    p.SnapCentreY = p.CentreY + p.Snap;
    p.Far = farZ;
    p.FarWhole = TruncToInt(farZ);
    p.FarWholeF = static_cast<float>(p.FarWhole);
    p.FarScale = p.DistanceF / p.Far;
    p.FarWholeScale = p.DistanceF / p.FarWholeF;
    p.Near = nearZ;
    p.NearScale = p.DistanceF / p.Near;
    p.NearRatio = p.Near / static_cast<float>(p.Distance);
    p.ClipLeft = 0.0f;
    p.ClipTop = 0.0f;
    p.ClipRight = static_cast<float>(p.ScreenW);
    p.ClipBottom = static_cast<float>(p.ScreenH);
    // Sine and cosine of half the viewing angle, from the triangle of half the screen and the
    // distance; they are the side plane normals used by the view tests.
    const float lenX = std::sqrt(p.CentreX * p.CentreX + p.DistanceF * p.DistanceF);
    p.SideCosX = p.DistanceF / lenX;
    p.SideSinX = p.CentreX / lenX;
    const float lenY = std::sqrt(p.CentreY * p.CentreY + p.DistanceF * p.DistanceF);
    p.SideCosY = p.DistanceF / lenY;
    p.SideSinY = p.CentreY / lenY;
    InitLightTable();
}

void SetProjectionFromScreen(float width, float height) {
    // Derived from the projection in force, so SetProjection must have run before. Do not call
    // this between ScaleWorldUp and ScaleWorldDown, or the enlarged far and near values become
    // permanent.
    const float distance =
        static_cast<float>(WrapMul(Projection.Distance, Projection.ScreenW)) / width;
    SetProjection(width, height, Projection.FarWholeF, distance, Projection.Near);
}

// --- The current matrix ---------------------------------------------------------------------

void SetMatrix(const FixedMatrix& m) {
    CurrentMatrix = m;
    RebuildFloatRotation();
    RebuildFloatTranslation();
}

void SetMatrixFloat(const FixedMatrix& m) {
    SetMatrix(m);
}

void SetRotation(const FixedRotation& r) {
    // The translation of both matrices stays as it was.
    CopyRotation(r, CurrentMatrix.M);
    RebuildFloatRotation();
}

void SetRotationTransposed(const FixedRotation& r) {
    // The transpose of a pure rotation is its inverse. Going through a local lets r be the current
    // rotation itself.
    FixedRotation t;
    TransposeMatrix3(r, t);
    CopyRotation(t, CurrentMatrix.M);
    CurrentMatrix.T = {0, 0, 0};
    RebuildFloatRotation();
    RebuildFloatTranslation();
}

void SetTranslation(const FixedMatrix& m) {
    SetTranslationXYZ(m.T.x, m.T.y, m.T.z);
}

void SetTranslationXYZ(int32_t x, int32_t y, int32_t z) {
    CurrentMatrix.T = {x, y, z};
    RebuildFloatTranslation();
}

void GetMatrix(FixedMatrix& out) {
    out = CurrentMatrix;
}

void PushMatrix() {
    // Push and pop come in pairs; one too many would write past the stack, so it is dropped.
    if (MatrixStack.Depth < 0 || MatrixStack.Depth >= MATRIX_STACK_SIZE) {
        DebugPrint("matrix stack full (depth %d)", MatrixStack.Depth);
        return;
    }
    MatrixStack.Entries[MatrixStack.Depth++] = CurrentMatrix;
}

void PopMatrix() {
    if (MatrixStack.Depth <= 0 || MatrixStack.Depth > MATRIX_STACK_SIZE) {
        DebugPrint("matrix stack empty (depth %d)", MatrixStack.Depth);
        return;
    }
    // Only the fixed matrix is on the stack; the float copy keeps its last values until a setter
    // rebuilds it.
    CurrentMatrix = MatrixStack.Entries[--MatrixStack.Depth];
}

void InitGeometry() {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            CurrentMatrix.M[r][c] = static_cast<int16_t>(r == c ? 4096 : 0);
            CurrentFloatMatrix.m[r][c] = r == c ? 1.0f : 0.0f;
        }
    CurrentMatrix.T = {0, 0, 0};
}

void SetMatrixFromFloat(const FloatMatrix& m) {
    // Truncated toward zero, so 0.7071 becomes 2896, while the float copy keeps the exact value.
    // Entries of 8 or more do not fit 16 bits and wrap.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) CurrentMatrix.M[r][c] = Low16(TruncToInt(m.m[r][c] * 4096.0f));
    CurrentMatrix.T = {TruncToInt(m.m[3][0]), TruncToInt(m.m[3][1]), TruncToInt(m.m[3][2])};
    CurrentFloatMatrix = m;
}

void SetFloatMatrixOnly(const FixedMatrix& m) {
    // The fixed translation changes too, because RebuildFloatTranslation reads it; only the fixed
    // rotation keeps its old value.
    CurrentMatrix.T = m.T;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            CurrentFloatMatrix.m[r][c] = static_cast<float>(m.M[r][c]) / 4096.0f;
    RebuildFloatTranslation();
}

// --- Operations on given matrices -----------------------------------------------------------

void RotateMatrixX(int32_t angle, FixedRotation& m) {
    // The turn is multiplied on the left of m, so it acts after whatever m already does; the Y and
    // Z versions work the same way.
    const int32_t c = FixedCos(angle), s = FixedSin(angle);
    const int32_t rot[3][3] = {{4096, 0, 0}, {0, c, WrapNeg(s)}, {0, s, c}};
    ApplyRotation(rot, m);
}

void RotateMatrixY(int32_t angle, FixedRotation& m) {
    const int32_t c = FixedCos(angle), s = FixedSin(angle);
    const int32_t rot[3][3] = {{c, 0, WrapNeg(s)}, {0, 4096, 0}, {s, 0, c}};
    ApplyRotation(rot, m);
}

void RotateMatrixZ(int32_t angle, FixedRotation& m) {
    const int32_t c = FixedCos(angle), s = FixedSin(angle);
    const int32_t rot[3][3] = {{c, WrapNeg(s), 0}, {s, c, 0}, {0, 0, 4096}};
    ApplyRotation(rot, m);
}

FixedRotation& MatrixFromAngles(const int16_t angles[3], FixedRotation& out) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = static_cast<int16_t>(r == c ? 4096 : 0);
    // The result is X times Y times Z, so a vector is turned about Z first and X last. Another
    // order gives another orientation.
    RotateMatrixZ(angles[2], out);
    RotateMatrixY(angles[1], out);
    RotateMatrixX(angles[0], out);
    return out;
}

FixedRotation& MultiplyMatrix(const FixedRotation& a, const FixedRotation& b, FixedRotation& out) {
    // Entries are written while a and b are still being read, so out must be neither of them;
    // MultiplyRotationInto makes the copy for the in-place case.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = Low16(Dot3Shift(a[r][0], b[0][c], a[r][1], b[1][c], a[r][2], b[2][c]));
    return out;
}

void MultiplyRotationInto(const FixedRotation& a, FixedRotation& b) {
    FixedRotation copy;
    CopyRotation(b, copy);
    MultiplyMatrix(a, copy, b);
}

void TransposeMatrix3(const FixedRotation& in, FixedRotation& out) {
    // In and out must differ, or the second half would read entries already overwritten.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r][c] = in[c][r];
}

void LookAtMatrix(FixedRotation& out, LongVector& forward, const LongVector& up) {
    auto outside = [](int32_t v) { return v < -8192 || v > 8192; };
    // Halves the caller's own vector until its squares sum safely within 32 bits: (20000, 100,
    // -9000) ends as (5000, 25, -2250).
    while (outside(forward.x) || outside(forward.y) || outside(forward.z)) {
        forward.x /= 2;
        forward.y /= 2;
        forward.z /= 2;
    }
    // f and u start at zero because NormalizeVector leaves its output untouched for a zero input.
    LongVector f{0, 0, 0}, t, u{0, 0, 0}, s;
    NormalizeVector(forward, f);
    // Takes the part along f out of up, so the rows are at right angles. If up is parallel to
    // forward, nothing remains and the side and up rows are zero.
    const int32_t d = Dot12(up, f);
    AddScaled(up, f, WrapNeg(d), t);
    NormalizeVector(t, u);
    // Up (0, 4096, 0) and forward (0, 0, 4096) give the side (4096, 0, 0).
    CrossProduct12(u, f, s);
    const LongVector rows[3] = {s, u, f};
    for (int r = 0; r < 3; ++r) {
        out[r][0] = Low16(rows[r].x);
        out[r][1] = Low16(rows[r].y);
        out[r][2] = Low16(rows[r].z);
    }
}

void StoreColumn(const LongVector& v, FixedRotation& m, int column) {
    m[0][column] = Low16(v.x);
    m[1][column] = Low16(v.y);
    m[2][column] = Low16(v.z);
}

void TransformToShort(FixedRotation& m, const int16_t p[3], const LongVector& v, LongVector& out) {
    // Two separate jobs: p goes through CurrentMatrix into out, and v becomes column 1 of m. The
    // transform comes first, so it still sees the old column if m is the current rotation.
    TransformXYZ(p[0], p[1], p[2], out);
    StoreColumn(v, m, 1);
}

void CrossToShort(FixedRotation& m, const LongVector& a, const LongVector& b) {
    // Fills column 2 with b and column 0 with a x b. Column 1 is left alone; TransformToShort is
    // the function that stores it.
    StoreColumn(b, m, 2);
    LongVector cross;
    CrossProduct12(a, b, cross);
    StoreColumn(cross, m, 0);
}

void IdentityRotation4095(FixedRotation& m) {
    // With 4095 a transform shrinks slightly and rounds down: 100 becomes 99, while -100 stays
    // -100.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = static_cast<int16_t>(r == c ? 4095 : 0);
}

// --- Transforms -----------------------------------------------------------------------------

void TransformPoint(const ShortVector& in, LongVector& out) {
    TransformWith(CurrentMatrix, in.x, in.y, in.z, out);
}

void TransformXYZ(int32_t x, int32_t y, int32_t z, LongVector& out) {
    TransformWith(CurrentMatrix, x, y, z, out);
}

void TransformByMatrix(LongVector& out, const FixedMatrix& m, const LongVector& in) {
    TransformWith(m, in.x, in.y, in.z, out);
}

void TransformByTranspose(const FixedMatrix& m, const LongVector& in, LongVector& out) {
    // Undoes the rotation only; to invert a whole transform, subtract m.T from the vector first.
    // The local lets out be the input.
    LongVector r;
    r.x = Dot3Shift(m.M[0][0], in.x, m.M[1][0], in.y, m.M[2][0], in.z);
    r.y = Dot3Shift(m.M[0][1], in.x, m.M[1][1], in.y, m.M[2][1], in.z);
    r.z = Dot3Shift(m.M[0][2], in.x, m.M[1][2], in.y, m.M[2][2], in.z);
    out = r;
}

int32_t TransformPointPersp(const ShortVector& in, int16_t out[2]) {
    LongVector v;
    TransformPoint(in, v);
    // Too near to divide by: out is not written. Accepted points have a depth of at least 17 and
    // so return at least 4, which keeps 0 unambiguous.
    if (v.z <= 16) return 0;
    out[0] =
        Low16(WrapAdd(DivTrunc(WrapMul(Projection.Distance, v.x), v.z), Projection.ScreenW / 2));
    out[1] =
        Low16(WrapAdd(DivTrunc(WrapMul(Projection.Distance, v.y), v.z), Projection.ScreenH / 2));
    return v.z / 4;
}

// --- Vector operations ----------------------------------------------------------------------

void AddVector(const LongVector& a, const LongVector& b, LongVector& out) {
    out = {WrapAdd(a.x, b.x), WrapAdd(a.y, b.y), WrapAdd(a.z, b.z)};
}

void SubVector(const LongVector& a, const LongVector& b, LongVector& out) {
    out = {WrapSub(a.x, b.x), WrapSub(a.y, b.y), WrapSub(a.z, b.z)};
}

void CrossProduct12(const LongVector& a, const LongVector& b, LongVector& out) {
    // Stored component by component, so out must be neither a nor b, unlike in CrossProduct.
    out.x = WrapSub(WrapMul(a.y, b.z), WrapMul(a.z, b.y)) >> 12;
    out.y = WrapSub(WrapMul(a.z, b.x), WrapMul(a.x, b.z)) >> 12;
    out.z = WrapSub(WrapMul(a.x, b.y), WrapMul(a.y, b.x)) >> 12;
}

void CrossProduct(const LongVector& a, const LongVector& b, LongVector& out) {
    // Unshifted products: components within -32767..32767 cannot overflow, larger ones may wrap.
    const LongVector r{WrapSub(WrapMul(a.y, b.z), WrapMul(a.z, b.y)),
                       WrapSub(WrapMul(a.z, b.x), WrapMul(a.x, b.z)),
                       WrapSub(WrapMul(a.x, b.y), WrapMul(a.y, b.x))};
    out = r;
}

int32_t Dot12(const LongVector& a, const LongVector& b) {
    return Dot3Shift(a.x, b.x, a.y, b.y, a.z, b.z);
}

void AddScaled(const LongVector& a, const LongVector& b, int32_t k, LongVector& out) {
    // k is a factor with 4096 for 1. Only the scaled part is rounded, so a keeps its full value.
    out = {WrapAdd(a.x, WrapMul(b.x, k) >> 12), WrapAdd(a.y, WrapMul(b.y, k) >> 12),
           WrapAdd(a.z, WrapMul(b.z, k) >> 12)};
}

void RemoveComponent12(const LongVector& a, const LongVector& b, LongVector& out) {
    // Correct only when b has length 4096, as NormalizeVector produces.
    AddScaled(a, b, WrapNeg(Dot12(a, b)), out);
}

void BlendVectors(const LongVector& a, const LongVector& b, int32_t wa, int32_t wb,
                  LongVector& out) {
    // Weights adding up to 4096 give a true blend: 100 at 1024 and 200 at 3072 make 175.
    out = {WrapAdd(WrapMul(a.x, wa), WrapMul(b.x, wb)) >> 12,
           WrapAdd(WrapMul(a.y, wa), WrapMul(b.y, wb)) >> 12,
           WrapAdd(WrapMul(a.z, wa), WrapMul(b.z, wb)) >> 12};
}

void SquareVector12(const LongVector& in, LongVector& out) {
    out = {WrapMul(in.x, in.x) >> 12, WrapMul(in.y, in.y) >> 12, WrapMul(in.z, in.z) >> 12};
}

void NormalizeVector(const LongVector& in, LongVector& out) {
    // Read as unsigned, so the sum of squares may reach almost 2 to the 32nd before the length
    // goes wrong.
    const uint32_t q = static_cast<uint32_t>(
        WrapAdd(WrapAdd(WrapMul(in.x, in.x), WrapMul(in.y, in.y)), WrapMul(in.z, in.z)));
    // Out keeps its old contents for a zero vector, so callers must preset it if that can happen.
    if (q == 0) return;
    // (300, 400, 0) has length 500 and factor 8.192, giving (2457, 3276, 0) after truncation.
    const float f = 4096.0f / std::sqrt(static_cast<float>(q));
    out = {TruncToInt(static_cast<float>(in.x) * f), TruncToInt(static_cast<float>(in.y) * f),
           TruncToInt(static_cast<float>(in.z) * f)};
}

void ToShortVector(const LongVector& in, ShortVector& out) {
    out = {Low16(in.x), Low16(in.y), Low16(in.z)};
}

void BlendShort12(const ShortVector& a, const ShortVector& b, int32_t wa, int32_t wb,
                  ShortVector& out) {
    out = {Low16(WrapAdd(WrapMul(a.x, wa), WrapMul(b.x, wb)) >> 12),
           Low16(WrapAdd(WrapMul(a.y, wa), WrapMul(b.y, wb)) >> 12),
           Low16(WrapAdd(WrapMul(a.z, wa), WrapMul(b.z, wb)) >> 12)};
}

void BlendShortRaw(const ShortVector& a, const ShortVector& b, int32_t wa, int32_t wb,
                   ShortVector& out) {
    // No shift here: the weights are whole factors, so 1 and -1 give the difference, and results
    // beyond 16 bits wrap.
    out = {Low16(WrapAdd(WrapMul(a.x, wa), WrapMul(b.x, wb))),
           Low16(WrapAdd(WrapMul(a.y, wa), WrapMul(b.y, wb))),
           Low16(WrapAdd(WrapMul(a.z, wa), WrapMul(b.z, wb)))};
}

// --- Scalar functions -----------------------------------------------------------------------

int32_t FixedSin(int32_t angle) {
    // The mask accepts any angle, including negative ones: -1 becomes 4095. One quarter is stored
    // with both ends, 0 to 1024, and the others mirror or negate it, so 1500 reads entry 548 and
    // 3000 the negative of entry 952.
    const uint32_t a = static_cast<uint32_t>(angle) & 4095u;
    if (a <= 1024) return SineQuarterTable[a];
    if (a <= 2048) return SineQuarterTable[2048 - a];
    if (a <= 3072) return -SineQuarterTable[a - 2048];
    return -SineQuarterTable[4096 - a];
}

int32_t FixedCos(int32_t angle) {
    return FixedSin(WrapAdd(angle, 1024));
}

int32_t FixedAtan2(int32_t y, int32_t x) {
    if (x == 0 && y == 0) return 0;
    // Widened so that components beyond the stated range cannot index past the table.
    const uint64_t ax = static_cast<uint32_t>(WrapAbs(x));
    const uint64_t ay = static_cast<uint32_t>(WrapAbs(y));
    int32_t r;
    // Dividing the smaller by the larger keeps the index within 0..256; for the steeper half the
    // angle is measured back from a quarter turn. y = 100 and x = 200 read entry 128.
    if (ax >= ay)
        r = AtanTable[(ay * 256) / ax];
    else
        r = 1024 - AtanTable[(ax * 256) / ay];
    // Moves the first-quadrant angle into the right quadrant. The last case yields 4096 rather
    // than 0 when r is 0, which FixedSin's mask absorbs but a table index might not.
    if (y >= 0) return x >= 0 ? r : 2048 - r;
    return x < 0 ? 2048 + r : 4096 - r;
}

int32_t ArcSin(int32_t v) {
    // For v within -4096..4096 the angle lies between an eighth and a quarter of v, and the sine
    // rises throughout that span. The bracket is at most 512 wide, so ten halvings close it.
    int32_t lo = v >= 0 ? v >> 3 : v >> 2;
    int32_t hi = v >= 0 ? v >> 2 : v >> 3;
    int32_t mid = 0;
    for (int i = 0; i < 10; ++i) {
        mid = (lo + hi) / 2;
        const int32_t s = FixedSin(mid);
        if (v > s)
            lo = mid;
        else if (v < s)
            hi = mid;
        else
            break;
    }
    return mid;
}

int32_t IntSqrt(int32_t n) {
    // Negative input comes back unchanged, and the early return keeps x from starting at 0.
    if (n <= 1) return n;
    int32_t x = n / 2;
    int32_t previous;
    // Newton steps fall from n / 2 and stop when they no longer shrink; the last smaller value is
    // the rounded-down root. For 10 the steps are 5, 3, 3, which returns 3.
    do {
        const int32_t q = n / x;
        previous = x;
        x = (x + q) / 2;
    } while (x < previous);
    return previous;
}

int32_t SquareRoot(int32_t n) {
    // An input of 1 gives 0 here, whereas IntSqrt returns 1.
    if (n <= 1) return 0;
    return TruncToInt(std::sqrt(static_cast<float>(n)));
}

int32_t SquareRoot12(int32_t n) {
    if (n <= 1) return 0;
    // Input and result both use 4096 for 1: 1024, a quarter, gives 2048, a half.
    return TruncToInt(std::sqrt(static_cast<float>(n) * 4096.0f));
}

// --- View tests -----------------------------------------------------------------------------

int32_t SphereVisible(int32_t x, int32_t y, int32_t z, const FixedMatrix& camera, int32_t radius) {
    LongVector d, view;
    if (!SphereInView(x, y, z, camera, radius, d, view)) return 0;
    // The stored translation is the offset along the world axes, not yet rotated into camera
    // space; PlaceInView stores the rotated one. Neither changes anything when the sphere is
    // rejected.
    SetTranslationXYZ(d.x, d.y, d.z);
    LastViewOffset = d;
    return 1;
}

int32_t PlaceInView(int32_t x, int32_t y, int32_t z, const FixedMatrix& camera, int32_t radius) {
    LongVector d, view;
    if (!SphereInView(x, y, z, camera, radius, d, view)) return 0;
    SetTranslationXYZ(view.x, view.y, view.z);
    return 1;
}

int32_t InsideViewWedge(int32_t x, int32_t z, int32_t margin) {
    // Tests only the two side planes, not near or far. With sine 0.6 and cosine 0.8, z = 100 and x
    // = 700 give -500, which a margin of 512 still admits.
    const float fz = static_cast<float>(z) * Projection.SideSinX;
    const float fx = static_cast<float>(x) * Projection.SideCosX;
    const float limit = static_cast<float>(WrapNeg(margin));
    return (fz - fx >= limit && fz + fx >= limit) ? 1 : 0;
}

// --- Scaling switches -----------------------------------------------------------------------

namespace {
void ScaleFloatCopy(float k) {
    for (auto& row : CurrentFloatMatrix.m)
        for (float& v : row) v *= k;
}
}  // namespace

void ScaleWorldUp() {
    // Only floats are scaled: CurrentMatrix and Projection.FarWhole keep their values. Each call
    // needs a matching ScaleWorldDown, or the projection stays enlarged.
    ScaleFloatCopy(16.0f);
    Projection.Far *= 16.0f;
    Projection.FarWholeF *= 16.0f;
    Projection.Near *= 16.0f;
    Projection.FarScale /= 16.0f;
    Projection.FarWholeScale /= 16.0f;
    Projection.NearScale /= 16.0f;
}

void ScaleWorldDown() {
    ScaleFloatCopy(1.0f / 16.0f);
    Projection.Far /= 16.0f;
    Projection.FarWholeF /= 16.0f;
    Projection.Near /= 16.0f;
    Projection.FarScale *= 16.0f;
    Projection.FarWholeScale *= 16.0f;
    Projection.NearScale *= 16.0f;
}

void ScaleMatrixUp() {
    // Scales by 127/16, just under 8, because 4096 times 8 would not fit 16 bits while 32512 does.
    // The float copy uses the same 7.9375 to stay in step; the projection takes the full 8.
    for (auto& row : CurrentMatrix.M)
        for (int16_t& v : row) v = Low16(WrapMul(v, 127) >> 4);
    CurrentMatrix.T.x = WrapMul(CurrentMatrix.T.x, 127) >> 4;
    CurrentMatrix.T.y = WrapMul(CurrentMatrix.T.y, 127) >> 4;
    CurrentMatrix.T.z = WrapMul(CurrentMatrix.T.z, 127) >> 4;
    ScaleFloatCopy(7.9375f);
    Projection.Far *= 8.0f;
    Projection.FarWholeF *= 8.0f;
    Projection.FarScale *= 0.125f;
    Projection.FarWholeScale *= 0.125f;
    Projection.FarWhole = WrapShl(Projection.FarWhole, 3);
}

void ScaleMatrixDown() {
    // Restores the projection only. Both matrices stay enlarged until they are set again.
    Projection.FarWhole /= 8;
    Projection.Far *= 0.125f;
    Projection.FarWholeF *= 0.125f;
    Projection.FarScale *= 8.0f;
    Projection.FarWholeScale *= 8.0f;
}

// --- Lookup tables --------------------------------------------------------------------------

bool InitMathTables() {
    // Each table is built only when missing, so repeated calls cost little, and a call after a
    // failed allocation goes on from the tables already there.
    if (!ProductTable) {
        ProductTable = new (std::nothrow) int8_t[512][1024];
        if (!ProductTable) return false;
        for (int i = 0; i < 512; ++i) {
            // The upper half of each index range stands for negative numbers: i = 100 with j =
            // 1000 means 100 times -24, and -2400 shifted by 10 gives -3.
            const int32_t si = i < 256 ? i : i - 512;
            for (int j = 0; j < 1024; ++j) {
                const int32_t sj = j < 512 ? j : j - 1024;
                ProductTable[i][j] = static_cast<int8_t>((sj * si) >> 10);
            }
        }
    }
    if (!SignedProductTable) {
        SignedProductTable = new (std::nothrow) int8_t[256][256];
        if (!SignedProductTable) return false;
        // Both indices are offset by 128 here: r = 192 and c = 64 mean 64 times -64, which gives
        // -32.
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c)
                SignedProductTable[r][c] = static_cast<int8_t>(((c - 128) * (r - 128)) >> 7);
    }
    if (!ReciprocalTable) {
        ReciprocalTable = new (std::nothrow) uint16_t[65536];
        if (!ReciprocalTable) return false;
        // Entry 0 is set by hand to avoid dividing by zero. The quotient fits 16 bits from n = 161
        // on, where it is 65128; smaller n keep only its low 16 bits.
        ReciprocalTable[0] = 0;
        for (int32_t n = 1; n < 65536; ++n)
            ReciprocalTable[n] = static_cast<uint16_t>(10485760 / n);
    }
    return true;
}

void FreeMathTables() {
    delete[] ProductTable;
    delete[] SignedProductTable;
    delete[] ReciprocalTable;
    // Clearing the pointers makes a second call harmless and lets InitMathTables build the tables
    // again.
    ProductTable = nullptr;
    SignedProductTable = nullptr;
    ReciprocalTable = nullptr;
}
