// Fixed-point helpers of the track and car geometry beyond engine3d/geometry: small-angle
// series, rotations built from axes, matrix copies, vector sums, scalings and blends with 32- and
// 16-bit results, lengths and sign tests. Vectors are 4.12 where they are directions.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

struct CarBody;

// The cosine and sine of a small angle a (radians x 4096) by short series:
// 4096 - (a^2 >> 12) / 2 and ((4096 - (a^2 >> 12) / 6) a) >> 12.
int32_t SmallAngleCos(int32_t a);
int32_t SmallAngleSin(int32_t a);

// A rotation whose columns are lateral, up and forward: the forward axis made perpendicular to
// the up axis (4096 long) and normalised, lateral = (up x forward) >> 12.
void RotationFromAxes(const LongVector& up, const LongVector& forward, FixedRotation& out);

// The rotation copied into a matrix with zero translation.
void CopyToMatrix(const FixedRotation& in, FixedMatrix& out);
// The transpose of the rotation into a matrix with zero translation.
void TransposeToMatrix(const FixedRotation& in, FixedMatrix& out);

// out = (v k) >> 12.
void ScaleVector(const LongVector& v, int32_t k, LongVector& out);
// The low 16 bits of a + b, a - b, (v k) >> 12 and (a wa + b wb) >> 12.
void AddToShort(const LongVector& a, const LongVector& b, ShortVector& out);
void SubToShort(const LongVector& a, const LongVector& b, ShortVector& out);
void ScaleToShort(const LongVector& v, int32_t k, ShortVector& out);
void BlendToShort(const LongVector& a, const LongVector& b, int32_t wa, int32_t wb,
                  ShortVector& out);

// The low 16 bits of the position of a less that of b.
void BodyOffset16(const CarBody& a, const CarBody& b, ShortVector& out);

// x^2 + y^2 + z^2 (32-bit, wrapping).
int32_t LengthSquared(const LongVector& v);
// v scaled to length 4096 (single precision, as NormalizeVector); a zero vector is copied.
void NormalizeOrCopy(const LongVector& v, LongVector& out);
// v scaled to length 4096 when its squared length is at least 12: true; else false with out
// untouched.
bool NormalizeShort(const ShortVector& v, ShortVector& out);

// 1 when v >= 0, else 0.
int32_t IsNonNegative(int32_t v);
// ifNegative, ifZero or ifPositive by the sign of v.
int32_t ChooseBySign(int32_t v, int32_t ifNegative, int32_t ifZero, int32_t ifPositive);

// The angle of the vector (x, y), 0 to 4096 per turn (FixedAtan2).
int32_t ComputeAngle(int32_t y, int32_t x);
