// Fixed-point helpers of the track and car geometry.
#include "race/track_vectors.h"

#include <cmath>

#include "race/car.h"

// Does fixed-point arithmetic on vectors and rotations in which 4096 stands for 1, so a product is
// shifted right by 12 to return to scale. The functions share no state and hand results back by
// value or through out. The ToShort forms finish the sum or product in 32 bits before keeping the
// low 16. Normalising, cross products and angles rest on the engine's geometry helpers.
int32_t SmallAngleCos(int32_t a) {
    const int32_t a2 = WrapMul(a, a) >> 12;
    return 4096 - a2 / 2;
}

int32_t SmallAngleSin(int32_t a) {
    const int32_t a2 = WrapMul(a, a) >> 12;
    // For a = 1024, a quarter radian, a2 is 256, 256 / 6 is 42, and 4054 x 1024 >> 12 gives 1013.
    return WrapMul(4096 - a2 / 6, a) >> 12;
}

void RotationFromAxes(const LongVector& up, const LongVector& forward, FixedRotation& out) {
    LongVector f, lateral;
    RemoveComponent12(forward, up, f);
    NormalizeVector(f, f);
    // Up and f are now perpendicular and both 4096 long, so their cross product needs no
    // normalising of its own.
    CrossProduct12(up, f, lateral);
    StoreColumn(lateral, out, 0);
    StoreColumn(up, out, 1);
    StoreColumn(f, out, 2);
}

void CopyToMatrix(const FixedRotation& in, FixedMatrix& out) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out.M[r][k] = in[r][k];
    out.T = {0, 0, 0};
}

void TransposeToMatrix(const FixedRotation& in, FixedMatrix& out) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out.M[r][k] = in[k][r];
    out.T = {0, 0, 0};
}

void ScaleVector(const LongVector& v, int32_t k, LongVector& out) {
    // The shift rounds down, not towards zero: with k = 2048 a component of 1 gives 0 but -1 gives
    // -1.
    out = {WrapMul(v.x, k) >> 12, WrapMul(v.y, k) >> 12, WrapMul(v.z, k) >> 12};
}

void AddToShort(const LongVector& a, const LongVector& b, ShortVector& out) {
    out = {Low16(WrapAdd(a.x, b.x)), Low16(WrapAdd(a.y, b.y)), Low16(WrapAdd(a.z, b.z))};
}

void SubToShort(const LongVector& a, const LongVector& b, ShortVector& out) {
    out = {Low16(WrapSub(a.x, b.x)), Low16(WrapSub(a.y, b.y)), Low16(WrapSub(a.z, b.z))};
}

void ScaleToShort(const LongVector& v, int32_t k, ShortVector& out) {
    LongVector scaled;
    ScaleVector(v, k, scaled);
    ToShortVector(scaled, out);
}

void BlendToShort(const LongVector& a, const LongVector& b, int32_t wa, int32_t wb,
                  ShortVector& out) {
    LongVector blend;
    BlendVectors(a, b, wa, wb, blend);
    ToShortVector(blend, out);
}

void BodyOffset16(const CarBody& a, const CarBody& b, ShortVector& out) {
    // Holds only while the bodies are within 16-bit reach on each axis: 40000 apart reads as
    // -25536.
    SubToShort(a.Position, b.Position, out);
}

int32_t LengthSquared(const LongVector& v) {
    return WrapAdd(WrapAdd(WrapMul(v.x, v.x), WrapMul(v.y, v.y)), WrapMul(v.z, v.z));
}

void NormalizeOrCopy(const LongVector& v, LongVector& out) {
    if (LengthSquared(v) == 0) {
        out = v;
        return;
    }
    NormalizeVector(v, out);
}

bool NormalizeShort(const ShortVector& v, ShortVector& out) {
    // At most 3 x 2^30: the sum fits unsigned.
    const uint32_t uq = static_cast<uint32_t>(v.x * v.x) + static_cast<uint32_t>(v.y * v.y) +
                        static_cast<uint32_t>(v.z * v.z);
    // Very short vectors are refused: (2, 2, 1) gives 9 and fails, while (2, 2, 2) gives 12 and
    // becomes 2364 on each axis.
    if (uq < 12) return false;
    const float f = 4096.0f / std::sqrt(static_cast<float>(uq));
    out = {Low16(TruncToInt(static_cast<float>(v.x) * f)),
           Low16(TruncToInt(static_cast<float>(v.y) * f)),
           Low16(TruncToInt(static_cast<float>(v.z) * f))};
    return true;
}

int32_t IsNonNegative(int32_t v) {
    return v >= 0 ? 1 : 0;
}

int32_t ChooseBySign(int32_t v, int32_t ifNegative, int32_t ifZero, int32_t ifPositive) {
    return v < 0 ? ifNegative : (v == 0 ? ifZero : ifPositive);
}

int32_t ComputeAngle(int32_t y, int32_t x) {
    return FixedAtan2(y, x);
}
