// Fixed-point geometry: 4.12 matrices and vectors, the current transform, trigonometry, roots,
// the projection constants and the view tests shared by the simulation and every drawer.
#pragma once

#include <cstdint>

// 4.12 fixed point: 4096 is 1.0 for matrix entries, unit vectors, sines and cosines. Angles are
// 4096 units per turn and are never reduced before use. World positions are stored x, z, y (the
// ground plane first, then the height, which grows towards the ground), so in a vector that
// holds a world position the field named y carries the ground z and the field named z the height.

struct ShortVector {
    int16_t x, y, z;
};

struct LongVector {
    int32_t x, y, z;
};

// A 2-D point in one word: x in the low 16 bits, z in the high 16 bits, both signed.
using PackedPoint = uint32_t;

// A bare rotation: 3 x 3 signed 4.12 entries, row by row.
using FixedRotation = int16_t[3][3];

struct FixedMatrix {
    FixedRotation M;
    LongVector T;
};

// Rows 0 to 2, columns 0 to 2: the rotation divided by 4096; row 3, columns 0 to 2: the
// translation. Column 3 is not used here.
struct FloatMatrix {
    float m[4][4];
};

// The screen and depth constants of the view.
struct ProjectionValues {
    int32_t ScreenW, ScreenH;
    int32_t Distance;
    float DistanceF;
    float HalfDistance;
    float CentreX, CentreY;
    float SnapCentreX, SnapCentreY;
    float Snap;
    float Far;
    int32_t FarWhole;
    float FarWholeF;
    float FarScale;
    float FarWholeScale;
    float Near;
    float NearScale;
    float NearRatio;
    float ClipLeft, ClipTop, ClipRight, ClipBottom;
    float SideCosX, SideSinX;
    float SideCosY, SideSinY;
};

constexpr int32_t MATRIX_STACK_SIZE = 20;

struct MatrixStackState {
    FixedMatrix Entries[MATRIX_STACK_SIZE];
    int32_t Depth;
};

extern FixedMatrix CurrentMatrix;
extern FloatMatrix CurrentFloatMatrix;
extern MatrixStackState MatrixStack;
extern ProjectionValues Projection;
// The world offset that the last successful SphereVisible accepted.
extern LongVector LastViewOffset;

// The quarter wave of the sine: entry a = trunc(4096 sin(2 pi a / 4096)), a = 0 to 1024.
extern const int16_t SineQuarterTable[1025];
// Entry k = floor(atan(k / 256) 2048 / pi), k = 0 to 256.
extern const int32_t AtanTable[257];

// --- 32-bit arithmetic with the wrap-around of the game's integer unit ---------------------

inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
inline int32_t WrapShl(int32_t a, int n) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
}
// Division rounding toward zero. INT32_MIN / -1, which would trap, wraps to INT32_MIN. The
// divisor must not be 0.
inline int32_t DivTrunc(int32_t a, int32_t b) {
    return b == -1 ? WrapNeg(a) : a / b;
}
// The non-negative remainder, for a "modulo" that can meet a negative value.
inline int32_t ModNonNeg(int32_t a, int32_t m) {
    int32_t r = a % m;
    return r < 0 ? r + m : r;
}
// Float to integer by truncation toward zero; values outside the 32-bit range (and NaN) give
// INT32_MIN, as the processor's conversion does.
inline int32_t TruncToInt(float f) {
    if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(f);
}
// Low 16 bits of a 32-bit value.
inline int16_t Low16(int32_t v) {
    return static_cast<int16_t>(v);
}
// Absolute value without overflow: |INT32_MIN| wraps to itself.
inline int32_t WrapAbs(int32_t v) {
    return v < 0 ? WrapNeg(v) : v;
}

// --- Projection -----------------------------------------------------------------------------

// Fills Projection for a view of the given size (width and height are one more than the last
// pixel), far limit, projection distance and near plane, and resets LightTable to the identity.
// Called at start-up, by the sequence runner and by the race set-up.
void SetProjection(float width, float height, float farZ, float distance, float nearZ);

// Re-fits the projection to a new screen size keeping the horizontal field of view; called when
// the display mode is set.
void SetProjectionFromScreen(float width, float height);

// --- The current matrix and its float copy --------------------------------------------------

// Copies a whole matrix into CurrentMatrix; rebuilds all of the float copy.
void SetMatrix(const FixedMatrix& m);
// The same as SetMatrix (the whole record is copied either way).
void SetMatrixFloat(const FixedMatrix& m);
// Copies a rotation and keeps the translation; rebuilds rows 0 to 2 of the float copy.
void SetRotation(const FixedRotation& r);
// Copies the transpose of a rotation and clears the translation; rebuilds the float copy.
void SetRotationTransposed(const FixedRotation& r);
// Copies the translation of a matrix; rebuilds row 3 of the float copy.
void SetTranslation(const FixedMatrix& m);
// Sets the translation; rebuilds row 3 of the float copy.
void SetTranslationXYZ(int32_t x, int32_t y, int32_t z);
// Copies CurrentMatrix out.
void GetMatrix(FixedMatrix& out);
// Saves CurrentMatrix (not the float copy) on the 20-entry stack.
void PushMatrix();
// Restores CurrentMatrix from the stack; the float copy still holds the matrix before the pop
// until a setter is called.
void PopMatrix();
// Identity rotation and zero translation; rows 0 to 2 of the float copy become the identity and
// row 3 is kept. Called by the race at the start of every simulation step.
void InitGeometry();
// CurrentMatrix from a float matrix (entries times 4096 and the translation, truncated); the
// float copy takes all 16 floats.
void SetMatrixFromFloat(const FloatMatrix& m);
// Rebuilds the float copy from a matrix and takes only its translation into CurrentMatrix.
void SetFloatMatrixOnly(const FixedMatrix& m);

// --- Operations on given matrices (CurrentMatrix untouched) ---------------------------------

void RotateMatrixX(int32_t angle, FixedRotation& m);  // m := Rx m
void RotateMatrixY(int32_t angle, FixedRotation& m);  // m := Ry m
void RotateMatrixZ(int32_t angle, FixedRotation& m);  // m := Rz m
// out = Rx Ry Rz for the angles (x, y, z); returns out.
FixedRotation& MatrixFromAngles(const int16_t angles[3], FixedRotation& out);
// out = a b; out must be neither a nor b. Returns out.
FixedRotation& MultiplyMatrix(const FixedRotation& a, const FixedRotation& b, FixedRotation& out);
// b := a b.
void MultiplyRotationInto(const FixedRotation& a, FixedRotation& b);
// out = transpose of in; out must not be in.
void TransposeMatrix3(const FixedRotation& in, FixedRotation& out);
// A view rotation whose rows are side, up and forward. Halves forward in place until every
// component lies within -8192..8192.
void LookAtMatrix(FixedRotation& out, LongVector& forward, const LongVector& up);
// The low 16 bits of v down the given column (0 to 2) of m.
void StoreColumn(const LongVector& v, FixedRotation& m, int column);
// out = TransformXYZ(p) through CurrentMatrix; column 1 of m = v.
void TransformToShort(FixedRotation& m, const int16_t p[3], const LongVector& v, LongVector& out);
// Column 2 of m = b; column 0 of m = CrossProduct12(a, b).
void CrossToShort(FixedRotation& m, const LongVector& a, const LongVector& b);
// Clears a rotation and puts 4095 on its diagonal.
void IdentityRotation4095(FixedRotation& m);

// --- Transforms -----------------------------------------------------------------------------

// out = ((M in) >> 12) + T through CurrentMatrix.
void TransformPoint(const ShortVector& in, LongVector& out);
// The same from three integers.
void TransformXYZ(int32_t x, int32_t y, int32_t z, LongVector& out);
// The same through a given matrix.
void TransformByMatrix(LongVector& out, const FixedMatrix& m, const LongVector& in);
// out = (transpose(M) in) >> 12, no translation.
void TransformByTranspose(const FixedMatrix& m, const LongVector& in, LongVector& out);
// Projects one point through CurrentMatrix onto the screen (out = screen x, y); returns the
// depth / 4, or 0 (out untouched) when the point is 16 units or less in front of the eye.
int32_t TransformPointPersp(const ShortVector& in, int16_t out[2]);

// --- Vector operations (out may be a or b unless stated) ------------------------------------

// Component sums and differences.
void AddVector(const LongVector& a, const LongVector& b, LongVector& out);
void SubVector(const LongVector& a, const LongVector& b, LongVector& out);
// (a x b) >> 12; out must be neither a nor b.
void CrossProduct12(const LongVector& a, const LongVector& b, LongVector& out);
// a x b without the shift.
void CrossProduct(const LongVector& a, const LongVector& b, LongVector& out);
// (a . b) >> 12.
int32_t Dot12(const LongVector& a, const LongVector& b);
// out = a + ((b k) >> 12).
void AddScaled(const LongVector& a, const LongVector& b, int32_t k, LongVector& out);
// out = a - b Dot12(a, b) (AddScaled with -Dot12).
void RemoveComponent12(const LongVector& a, const LongVector& b, LongVector& out);
// out = (a wa + b wb) >> 12.
void BlendVectors(const LongVector& a, const LongVector& b, int32_t wa, int32_t wb,
                  LongVector& out);
// out.r = (in.r in.r) >> 12.
void SquareVector12(const LongVector& in, LongVector& out);
// Scales to length 4096 in single precision; a zero vector leaves out as it was.
void NormalizeVector(const LongVector& in, LongVector& out);
// The low 16 bits of each component.
void ToShortVector(const LongVector& in, ShortVector& out);
// (a wa + b wb) >> 12 on 16-bit vectors.
void BlendShort12(const ShortVector& a, const ShortVector& b, int32_t wa, int32_t wb,
                  ShortVector& out);
// a wa + b wb on 16-bit vectors, low 16 bits, no shift.
void BlendShortRaw(const ShortVector& a, const ShortVector& b, int32_t wa, int32_t wb,
                   ShortVector& out);
// The 2-D edge test on packed points: positive when c lies on one side of a->b, negative on
// the other, 0 on the line. The differences are formed on whole words, so the z part carries
// the borrow of the x part; the track code relies on this exact value.
inline int32_t Cross2D(PackedPoint a, PackedPoint b, PackedPoint c) {
    const uint32_t d1 = b - a;
    const uint32_t d2 = c - b;
    const int32_t d1x = static_cast<int16_t>(d1 & 0xFFFFu);
    const int32_t d1z = static_cast<int16_t>(d1 >> 16);
    const int32_t d2x = static_cast<int16_t>(d2 & 0xFFFFu);
    const int32_t d2z = static_cast<int16_t>(d2 >> 16);
    return WrapSub(WrapMul(d1x, d2z), WrapMul(d1z, d2x));
}
// Packs x and z into a point.
inline PackedPoint PackPoint(int16_t x, int16_t z) {
    return static_cast<uint32_t>(static_cast<uint16_t>(x)) |
           (static_cast<uint32_t>(static_cast<uint16_t>(z)) << 16);
}

// --- Scalar functions -----------------------------------------------------------------------

// trunc(4096 sin(2 pi angle / 4096)) and the cosine likewise, from the tables.
int32_t FixedSin(int32_t angle);
int32_t FixedCos(int32_t angle);
// The angle of the vector (x, y), 0 to 4096 (a small negative y with positive x gives 4096).
// Components must stay below 2^23 in magnitude.
int32_t FixedAtan2(int32_t y, int32_t x);
// The angle whose FixedSin is v (4.12), by bisection.
int32_t ArcSin(int32_t v);
// Integer square root by Newton's method; n <= 1 comes back unchanged.
int32_t IntSqrt(int32_t n);
// trunc(sqrt(n)) in single precision; 0 for n <= 1.
int32_t SquareRoot(int32_t n);
// trunc(sqrt(n 4096)) in single precision (a 4.12 root); 0 for n <= 1.
int32_t SquareRoot12(int32_t n);

// --- View tests -----------------------------------------------------------------------------

// Whether a sphere at a world point may be in view of the camera (rotation: world to camera
// directions; translation: the eye). On success the translation of CurrentMatrix (and row 3 of
// the float copy) becomes the unrotated offset from the eye, also kept as LastViewOffset.
int32_t SphereVisible(int32_t x, int32_t y, int32_t z, const FixedMatrix& camera, int32_t radius);
// The same tests; on success the translation becomes the centre's camera-space position.
int32_t PlaceInView(int32_t x, int32_t y, int32_t z, const FixedMatrix& camera, int32_t radius);
// Whether a camera-space point lies between the left and right side planes, with a margin.
int32_t InsideViewWedge(int32_t x, int32_t z, int32_t margin);

// --- Scaling switches -----------------------------------------------------------------------

// Draw geometry placed at 1/16 scale: float copy times 16, far and near limits times 16.
void ScaleWorldUp();
// Undoes ScaleWorldUp.
void ScaleWorldDown();
// Draw geometry at 127/16 scale (the sky dome); the Down call does not restore the matrix.
void ScaleMatrixUp();
// Puts the far limits back; the caller sets its matrix again.
void ScaleMatrixDown();

// --- Lookup tables for the race set-up and the front end ------------------------------------

// [i][j] = (sj si) >> 10 with sj = j (j < 512) or j - 1024 and si = i (i < 256) or i - 512.
extern int8_t (*ProductTable)[1024];
// [r][c] = ((c - 128) (r - 128)) >> 7.
extern int8_t (*SignedProductTable)[256];
// [n] = 10485760 / n (low 16 bits), n = 1 to 65535.
extern uint16_t* ReciprocalTable;

// Allocates (once) and fills the three lookup tables; false when memory is short.
bool InitMathTables();
// Releases the three tables.
void FreeMathTables();
