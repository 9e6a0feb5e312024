// Small sums the computer drivers share: headings, distances and the passed test of a node.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"
#include "race/computer_drivers.h"

namespace drivers {

// A heading difference wrapped into -2048..2047.
inline int32_t WrapHeading(int32_t d) {
    return ((d + 2048) & 4095) - 2048;
}

// The square root of a 64-bit value: IntSqrt where that fits, the same rounding above it.
inline int32_t Root64(int64_t n) {
    if (n <= INT32_MAX) return IntSqrt(static_cast<int32_t>(n));
    int64_t x = n / 2, previous;
    if (x > 3037000499) x = 3037000499;  // below the root of 2^63
    do {
        previous = x;
        x = (x + n / x) / 2;
    } while (x < previous);
    return previous > INT32_MAX ? INT32_MAX : static_cast<int32_t>(previous);
}

// The length of (dx, dz).
inline int32_t Length(int32_t dx, int32_t dz) {
    return Root64(int64_t{dx} * dx + int64_t{dz} * dz);
}

// The driver's heading of the direction (dx, dz): 1024 - atan2(-dz, dx), 4096 to the turn. Long
// vectors are shortened first so that the arctangent's table stays in range.
inline int32_t HeadingOf(int32_t dx, int32_t dz) {
    int64_t x = dx, z = dz;
    while (x > (1 << 22) || x < -(1 << 22) || z > (1 << 22) || z < -(1 << 22)) {
        x /= 2;
        z /= 2;
    }
    return (1024 - FixedAtan2(static_cast<int32_t>(-z), static_cast<int32_t>(x))) & 0xFFF;
}

// Whether the car at (x, z) has passed the node: (next - node) . (node - car) <= 0. A node with
// no successor (the last pit box) is never passed.
inline bool NodePassed(const LineNode* node, int32_t x, int32_t z) {
    const LineNode* next = NextNode(node);
    if (next == nullptr) return false;
    const int64_t ax = int64_t{next->X} - node->X, az = int64_t{next->Z} - node->Z;
    const int64_t bx = int64_t{node->X} - x, bz = int64_t{node->Z} - z;
    return ax * bx + az * bz <= 0;
}

// Squared distance of two points on coordinates divided by `scale`.
inline int64_t ScaledSquare(int32_t ax, int32_t az, int32_t bx, int32_t bz, int32_t scale) {
    const int64_t dx = ax / scale - bx / scale, dz = az / scale - bz / scale;
    return dx * dx + dz * dz;
}

// A difference along the lap wrapped into -LapLength/2..LapLength/2.
inline int32_t WrapLap(int32_t d) {
    if (LapLength <= 0) return d;
    const int32_t half = LapLength / 2;
    while (d > half) d -= LapLength;
    while (d < -half) d += LapLength;
    return d;
}

// The section after and before s among the driven sections.
inline int16_t NextSection(int32_t s) {
    return static_cast<int16_t>(s + 1 >= SectionCount ? 0 : s + 1);
}
inline int16_t PrevSection(int32_t s) {
    return static_cast<int16_t>(s <= 0 ? SectionCount - 1 : s - 1);
}

inline void ReleaseNode(CarAI& ai) {
    if (ai.Node != nullptr) ai.Node->Occupied = 0;
}

// The vector and heading to the node (and its length when `withDistance`).
inline void MeasureToNode(CarAI& ai, bool withDistance) {
    if (ai.Node == nullptr) return;
    ai.ToNodeX = WrapSub(ai.Node->X, ai.X);
    ai.ToNodeZ = WrapSub(ai.Node->Z, ai.Z);
    if (withDistance) ai.ToNodeDist = Length(ai.ToNodeX, ai.ToNodeZ);
    ai.HeadingToNode = static_cast<int16_t>(HeadingOf(ai.ToNodeX, ai.ToNodeZ));
}

}  // namespace drivers
