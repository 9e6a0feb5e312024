// Walls of the track sections: the border edges whose wall bits are set, tested against a
// car's rectangle, with the push-out that takes the car back inside.
#include <algorithm>
#include <climits>
#include <cstdlib>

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

namespace {

// The car's four corners relative to its centre, in world terms.
struct CarCorners {
    int32_t X[4], Z[4];
};

CarCorners CornersOf(int32_t halfWidth, int32_t halfLength, const CarFrame2D& frame) {
    const int32_t corners[4][2] = {{-halfWidth, -halfLength},
                                   {-halfWidth, halfLength},
                                   {halfWidth, -halfLength},
                                   {halfWidth, halfLength}};
    CarCorners c;
    for (int i = 0; i < 4; ++i) {
        c.X[i] = WrapAdd(WrapMul(frame.M00, corners[i][0]), WrapMul(frame.M02, corners[i][1])) >> 12;
        c.Z[i] = WrapAdd(WrapMul(frame.M10, corners[i][0]), WrapMul(frame.M12, corners[i][1])) >> 12;
    }
    return c;
}

// The part of EdgeVsCarBox after the box test: a car coming from the inside with a corner beyond
// the edge is pushed back.
int32_t CornerBeyondEdge(PackedPoint a, PackedPoint b, PackedPoint probe, const CarCorners& c) {
    // Walls act only on cars coming from the inside.
    if (Cross2D(a, b, probe) < 0) return 0;
    const int32_t px = PointX(probe), pz = PointZ(probe);
    for (int i = 0; i < 4; ++i) {
        const int16_t cx = Low16(px + c.X[i]);
        const int16_t cz = Low16(pz + c.Z[i]);
        if (PushPointOutOfEdge(a, b, PackPoint(cx, cz)) == 0) continue;
        WallScratch.CornerX = cx;
        WallScratch.CornerZ = cz;
        return -1;
    }
    return 0;
}

}  // namespace

int32_t PushPointOutOfEdge(PackedPoint a, PackedPoint b, PackedPoint point) {
    if (Cross2D(a, b, point) >= 0) return 0;
    const int32_t ax = PointX(a), az = PointZ(a);
    LongVector normal{az - PointZ(b), PointX(b) - ax, 0};
    NormalizeVector(normal, normal);
    const LongVector offset{PointX(point) - ax, PointZ(point) - az, 0};
    const int32_t depth = Dot12(normal, offset);
    WallScratch.PushX = Low16(WallScratch.PushX - (WrapMul(normal.x, depth) >> 12));
    WallScratch.PushZ = Low16(WallScratch.PushZ - (WrapMul(normal.y, depth) >> 12));
    WallScratch.Normal = normal;
    return -1;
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
    return CornerBeyondEdge(a, b, probe, CornersOf(halfWidth, halfLength, frame));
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
    if (count <= 0) return -1;
    // Every probe starts from no push-out, also when nothing is near enough to be tested.
    WallScratch.PushX = 0;
    WallScratch.PushZ = 0;
    if (n == 0) return -1;
    if (count > MAX_WALL_PROBES) count = MAX_WALL_PROBES;
    // The probes' own car-frame products.
    int32_t pl[MAX_WALL_PROBES], pf[MAX_WALL_PROBES];
    int32_t plMin = INT32_MAX, plMax = INT32_MIN, pfMin = INT32_MAX, pfMax = INT32_MIN;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t px = probeX[k], pz = probeZ[k];
        pl[k] = WrapAdd(WrapMul(f.M00, px), WrapMul(f.M10, pz));
        pf[k] = WrapAdd(WrapMul(f.M02, px), WrapMul(f.M12, pz));
        plMin = std::min(plMin, pl[k]);
        plMax = std::max(plMax, pl[k]);
        pfMin = std::min(pfMin, pf[k]);
        pfMax = std::max(pfMax, pf[k]);
    }
    // With frame entries within +-8192 and 16-bit points no product or difference below wraps,
    // so an edge whose ends lie beyond the car's box for the outermost probes does so for every
    // probe between them, and is left out at once.
    const bool bounded = std::abs(f.M00) <= 8192 && std::abs(f.M10) <= 8192 &&
                         std::abs(f.M02) <= 8192 && std::abs(f.M12) <= 8192;
    // The car-frame products of the edge ends, once: (M00 x + M10 z) less the probe's own
    // product is, in the same wrapping arithmetic, exactly EdgeVsCarBox's M00 dx + M10 dz.
    int32_t lat[MAX_WALL_EDGES][2], fwd[MAX_WALL_EDGES][2];
    // Without wrapping, an edge's box test for a probe is a test of the probe's products against
    // an interval: lateral low - (half width + 1) x 4096 < product <= high + half width x 4096,
    // the same for the forward products.
    int32_t near[MAX_WALL_EDGES];
    int32_t latAbove[MAX_WALL_EDGES], latUpTo[MAX_WALL_EDGES];
    int32_t fwdAbove[MAX_WALL_EDGES], fwdUpTo[MAX_WALL_EDGES];
    int32_t kept = 0;
    for (int32_t e = 0; e < n; ++e) {
        for (int j = 0; j < 2; ++j) {
            const int32_t x = PointX(edges[e][j]), z = PointZ(edges[e][j]);
            lat[e][j] = WrapAdd(WrapMul(f.M00, x), WrapMul(f.M10, z));
            fwd[e][j] = WrapAdd(WrapMul(f.M02, x), WrapMul(f.M12, z));
        }
        if (bounded) {
            const int32_t latLow = std::min(lat[e][0], lat[e][1]);
            const int32_t latHigh = std::max(lat[e][0], lat[e][1]);
            const int32_t fwdLow = std::min(fwd[e][0], fwd[e][1]);
            const int32_t fwdHigh = std::max(fwd[e][0], fwd[e][1]);
            if ((latHigh - plMin) >> 12 < -halfWidth || (latLow - plMax) >> 12 > halfWidth ||
                (fwdHigh - pfMin) >> 12 < -halfLength || (fwdLow - pfMax) >> 12 > halfLength)
                continue;
            latAbove[kept] = latLow - (halfWidth + 1) * 4096;
            latUpTo[kept] = latHigh + halfWidth * 4096;
            fwdAbove[kept] = fwdLow - (halfLength + 1) * 4096;
            fwdUpTo[kept] = fwdHigh + halfLength * 4096;
        }
        near[kept++] = e;
    }
    if (kept == 0) return -1;
    const CarCorners corners = CornersOf(halfWidth, halfLength, f);
    for (int32_t k = 0; k < count; ++k) {
        WallScratch.PushX = 0;
        WallScratch.PushZ = 0;
        const PackedPoint probe = PackPoint(probeX[k], probeZ[k]);
        const int32_t l = pl[k], w = pf[k];
        bool hit = false;
        for (int32_t i = 0; i < kept; ++i) {
            const int32_t e = near[i];
            if (bounded) {
                if (l <= latAbove[i] || l > latUpTo[i] || w <= fwdAbove[i] || w > fwdUpTo[i])
                    continue;
            } else {
                const int32_t la = WrapSub(lat[e][0], l) >> 12, lb = WrapSub(lat[e][1], l) >> 12;
                if (std::max(la, lb) < -halfWidth || std::min(la, lb) > halfWidth) continue;
                const int32_t fa = WrapSub(fwd[e][0], w) >> 12, fb = WrapSub(fwd[e][1], w) >> 12;
                if (std::max(fa, fb) < -halfLength || std::min(fa, fb) > halfLength) continue;
            }
            if (CornerBeyondEdge(edges[e][0], edges[e][1], probe, corners) != 0) hit = true;
        }
        if (hit) return k;
    }
    return -1;
}
