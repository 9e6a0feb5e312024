// Search groups of crossing track sections, from their bounds and outlines.
#include "race/section_groups.h"

#include <initializer_list>

namespace {

// Marks track sections that pass over or under one another with a group for their level. Each
// section is first reduced to a bounding box; then pairs go through tests from cheap to costly:
// distance of origins, overlap on the ground, a clear gap in height, and last a vertex of one
// inside the other's outline.
constexpr int32_t PAIR_RANGE = 9216;

struct Box {
    int32_t minX, maxX, minZ, maxZ, minY, maxY;
};

Box SectionBox(const TrackSection& s, const GridVertex* grid) {
    Box b{16777216, -16777216, 16777216, -16777216, 16777216, -16777216};
    for (int32_t k = 0; k < s.Columns * s.Rows; ++k) {
        const int32_t x = WrapAdd(s.X, grid[k].X), z = WrapAdd(s.Z, grid[k].Z), y = grid[k].Y;
        if (x < b.minX) b.minX = x;
        if (x > b.maxX) b.maxX = x;
        if (z < b.minZ) b.minZ = z;
        if (z > b.maxZ) b.maxZ = z;
        if (y < b.minY) b.minY = y;
        if (y > b.maxY) b.maxY = y;
    }
    return b;
}

// Some vertex of section i, taken into j's frame, inside j's outline.
bool TouchesOutline(const TrackSection& i, const GridVertex* gridI, const TrackSection& j,
                    const GridVertex* gridJ) {
    const int32_t dx = WrapSub(i.X, j.X), dz = WrapSub(i.Z, j.Z);
    for (int32_t k = 0; k < i.Columns * i.Rows; ++k) {
        // With i's origin at 5000 and j's at 3000, i's vertex at 100 becomes 2100 in j's frame.
        const int16_t x = Low16(WrapAdd(gridI[k].X, dx));
        const int16_t z = Low16(WrapAdd(gridI[k].Z, dz));
        if (PointInSectionOutline(x, z, j, gridJ)) return true;
    }
    return false;
}

}  // namespace

// Counts the outline edges met going from the point towards greater x; an odd count means inside.
int32_t PointInSectionOutline(int16_t x, int16_t z, const TrackSection& section,
                              const GridVertex* grid) {
    const int32_t columns = section.Columns, rows = section.Rows;
    const int32_t px = x, pz = z;
    bool odd = false;
    // Row edges count with both end points included, column edges only strictly between them.
    auto edge = [&](const GridVertex& a, const GridVertex& b, bool inclusive) {
        const int32_t lo = a.Z < b.Z ? a.Z : b.Z, hi = a.Z < b.Z ? b.Z : a.Z;
        // A corner where both kinds of edge meet is thus left to the row edge, not counted again
        // by the column edge.
        const bool counts = inclusive ? (pz >= lo && pz <= hi) : (pz > lo && pz < hi);
        if (!counts) return;
        if (px < a.X && px < b.X) {
            odd = !odd;
            return;
        }
        if (px > a.X && px > b.X) return;
        // On a level edge pz equals a.Z, so the product is 0 and the 1 only avoids dividing by
        // zero. From (0, 0) to (100, 200) at pz 50 the crossing is 25: px 20 flips, px 30 does
        // not.
        const int32_t dz = b.Z - a.Z == 0 ? 1 : b.Z - a.Z;
        const int32_t crossing = WrapAdd(a.X, DivTrunc(WrapMul(pz - a.Z, b.X - a.X), dz));
        if (px < crossing) odd = !odd;
    };
    for (int32_t r : {0, rows - 1})
        for (int32_t c = 0; c <= columns - 2; ++c)
            edge(grid[r * columns + c], grid[r * columns + c + 1], true);
    for (int32_t c : {0, columns - 1})
        for (int32_t r = 0; r <= rows - 2; ++r)
            edge(grid[r * columns + c], grid[(r + 1) * columns + c], false);
    return odd ? 1 : 0;
}

void GroupMeshBounds(TrackSection* sections, int32_t count) {
    // A circuit holds at most MAX_TRACK_SECTIONS sections (the install refuses more).
    static Box boxes[MAX_TRACK_SECTIONS];
    if (count > MAX_TRACK_SECTIONS) count = MAX_TRACK_SECTIONS;
    for (int32_t i = 0; i < count; ++i) {
        // Cleared for all sections before pairing, since a pair can mark either of its two.
        sections[i].LevelGroup = 0;
        boxes[i] = SectionBox(sections[i], SectionGrid(sections, sections[i]));
    }
    for (int32_t i = 0; i < count; ++i) {
        TrackSection& si = sections[i];
        const Box& bi = boxes[i];
        for (int32_t j = 0; j < count; ++j) {
            TrackSection& sj = sections[j];
            const Box& bj = boxes[j];
            if (WrapAbs(WrapSub(si.X, sj.X)) > PAIR_RANGE) continue;
            if (WrapAbs(WrapSub(si.Z, sj.Z)) > PAIR_RANGE) continue;
            if (bj.maxX < bi.minX || bj.maxZ < bi.minZ || bj.minX > bi.maxX || bj.minZ > bi.maxZ)
                continue;
            // Greater y is lower: i at 300 to 400 lies below j at 100 to 200. Ranges that touch
            // give neither.
            const bool iLower = bi.minY > bj.maxY;
            const bool jLower = bj.minY > bi.maxY;
            if (!iLower && !jLower) continue;
            // Only i's vertices are tested here; the turn with i and j swapped tests the other's.
            if (!TouchesOutline(si, SectionGrid(sections, si), sj, SectionGrid(sections, sj)))
                continue;
            (iLower ? si : sj).LevelGroup = 524;
            (iLower ? sj : si).LevelGroup = 256;
        }
    }
}
