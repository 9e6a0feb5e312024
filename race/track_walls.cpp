// Walls of the track sections: the border edges whose wall bits are set, tested against a
// car's rectangle, with the push-out that takes the car back inside.
#include <algorithm>

#include "race/track_sections.h"

namespace {

int32_t PointX(PackedPoint p) {
    return static_cast<int16_t>(p & 0xFFFFu);
}
int32_t PointZ(PackedPoint p) {
    return static_cast<int16_t>(p >> 16);
}

}  // namespace

CarFrame2D CarFrameOf(const FixedRotation& rotation) {
    return {rotation[0][0], rotation[0][2], rotation[1][0], rotation[1][2]};
}

int32_t EdgeVsCarBox(PackedPoint a, PackedPoint b, PackedPoint probe, int32_t halfWidth,
                     int32_t halfLength, const CarFrame2D& frame) {
    const int32_t px = PointX(probe), pz = PointZ(probe);
    auto lateral = [&](PackedPoint q) {
        return WrapAdd(WrapMul(frame.M00, PointX(q) - px), WrapMul(frame.M10, PointZ(q) - pz)) >>
               12;
    };
    auto forward = [&](PackedPoint q) {
        return WrapAdd(WrapMul(frame.M02, PointX(q) - px), WrapMul(frame.M12, PointZ(q) - pz)) >>
               12;
    };
    const int32_t la = lateral(a), lb = lateral(b), fa = forward(a), fb = forward(b);
    if (std::max(la, lb) < -halfWidth || std::min(la, lb) > halfWidth) return 0;
    if (std::max(fa, fb) < -halfLength || std::min(fa, fb) > halfLength) return 0;
    // Walls act only on cars coming from the inside.
    if (Cross2D(a, b, probe) < 0) return 0;
    const int32_t corners[4][2] = {{-halfWidth, -halfLength},
                                   {-halfWidth, halfLength},
                                   {halfWidth, -halfLength},
                                   {halfWidth, halfLength}};
    for (const auto& corner : corners) {
        const int16_t cx = Low16(
            px + (WrapAdd(WrapMul(frame.M00, corner[0]), WrapMul(frame.M02, corner[1])) >> 12));
        const int16_t cz = Low16(
            pz + (WrapAdd(WrapMul(frame.M10, corner[0]), WrapMul(frame.M12, corner[1])) >> 12));
        if (Cross2D(a, b, PackPoint(cx, cz)) >= 0) continue;
        const int32_t ax = PointX(a), az = PointZ(a);
        LongVector normal{az - PointZ(b), PointX(b) - ax, 0};
        NormalizeVector(normal, normal);
        const LongVector offset{cx - ax, cz - az, 0};
        const int32_t depth = Dot12(normal, offset);
        WallScratch.PushX = Low16(WallScratch.PushX - (WrapMul(normal.x, depth) >> 12));
        WallScratch.PushZ = Low16(WallScratch.PushZ - (WrapMul(normal.y, depth) >> 12));
        WallScratch.Normal = normal;
        WallScratch.CornerX = cx;
        WallScratch.CornerZ = cz;
        return -1;
    }
    return 0;
}

namespace {

// The walled edges of a section's border, in the order WallCollide tests them.
int32_t CollectWallEdges(const GridVertex* grid, int32_t columns, int32_t rows, uint32_t sideWalls,
                         uint32_t endWalls, PackedPoint (*edges)[2]) {
    int32_t n = 0;
    auto add = [&](bool wall, int32_t from, int32_t to) {
        if (!wall) return;
        edges[n][0] = PackPoint(grid[from].X, grid[from].Z);
        edges[n][1] = PackPoint(grid[to].X, grid[to].Z);
        ++n;
    };
    auto bit = [](uint32_t mask, int32_t k) { return ((mask >> k) & 1u) != 0; };
    const int32_t last = (rows - 1) * columns;
    for (int32_t k = 0; k <= columns - 2; ++k)  // first row
        add(bit(endWalls, columns - 2 - k), k, k + 1);
    for (int32_t k = 0; k <= columns - 2; ++k)  // last row, walked backwards
        add(bit(endWalls, 31 - k), last + k + 1, last + k);
    for (int32_t k = 0; k <= rows - 2; ++k)  // first column, walked backwards
        add(bit(sideWalls, 31 - k), (k + 1) * columns, k * columns);
    for (int32_t k = 0; k <= rows - 2; ++k)  // last column
        add(bit(sideWalls, rows - 2 - k), k * columns + columns - 1,
            (k + 1) * columns + columns - 1);
    return n;
}

constexpr int32_t MAX_WALL_EDGES = 4 * (MAX_GRID_SIZE - 1);

}  // namespace

int32_t WallCollide(const FixedRotation& bodyRotation, int16_t probeX, int16_t probeZ,
                    int32_t halfWidth, int32_t halfLength, const GridVertex* grid, int32_t columns,
                    int32_t rows, uint32_t sideWalls, uint32_t endWalls) {
    const CarFrame2D frame = CarFrameOf(bodyRotation);
    const PackedPoint probe = PackPoint(probeX, probeZ);
    WallScratch.PushX = 0;
    WallScratch.PushZ = 0;
    PackedPoint edges[MAX_WALL_EDGES][2];
    const int32_t n = CollectWallEdges(grid, columns, rows, sideWalls, endWalls, edges);
    int32_t result = 0;
    for (int32_t e = 0; e < n; ++e)
        if (EdgeVsCarBox(edges[e][0], edges[e][1], probe, halfWidth, halfLength, frame) != 0)
            result |= 1;
    return result;
}

int32_t WallCollideAlong(const FixedRotation& bodyRotation, const int16_t* probeX,
                         const int16_t* probeZ, int32_t count, int32_t halfWidth,
                         int32_t halfLength, const GridVertex* grid, int32_t columns, int32_t rows,
                         uint32_t sideWalls, uint32_t endWalls) {
    const CarFrame2D f = CarFrameOf(bodyRotation);
    PackedPoint edges[MAX_WALL_EDGES][2];
    const int32_t n = CollectWallEdges(grid, columns, rows, sideWalls, endWalls, edges);
    // The car-frame products of the edge ends, once: (M00 x + M10 z) less the probe's own
    // product is, in the same wrapping arithmetic, exactly EdgeVsCarBox's M00 dx + M10 dz.
    int32_t lat[MAX_WALL_EDGES][2], fwd[MAX_WALL_EDGES][2];
    for (int32_t e = 0; e < n; ++e)
        for (int j = 0; j < 2; ++j) {
            const int32_t x = PointX(edges[e][j]), z = PointZ(edges[e][j]);
            lat[e][j] = WrapAdd(WrapMul(f.M00, x), WrapMul(f.M10, z));
            fwd[e][j] = WrapAdd(WrapMul(f.M02, x), WrapMul(f.M12, z));
        }
    for (int32_t k = 0; k < count; ++k) {
        WallScratch.PushX = 0;
        WallScratch.PushZ = 0;
        const int32_t px = probeX[k], pz = probeZ[k];
        const int32_t pl = WrapAdd(WrapMul(f.M00, px), WrapMul(f.M10, pz));
        const int32_t pf = WrapAdd(WrapMul(f.M02, px), WrapMul(f.M12, pz));
        const PackedPoint probe = PackPoint(probeX[k], probeZ[k]);
        bool hit = false;
        for (int32_t e = 0; e < n; ++e) {
            const int32_t la = WrapSub(lat[e][0], pl) >> 12, lb = WrapSub(lat[e][1], pl) >> 12;
            if (std::max(la, lb) < -halfWidth || std::min(la, lb) > halfWidth) continue;
            const int32_t fa = WrapSub(fwd[e][0], pf) >> 12, fb = WrapSub(fwd[e][1], pf) >> 12;
            if (std::max(fa, fb) < -halfLength || std::min(fa, fb) > halfLength) continue;
            if (EdgeVsCarBox(edges[e][0], edges[e][1], probe, halfWidth, halfLength, f) != 0)
                hit = true;
        }
        if (hit) return k;
    }
    return -1;
}
