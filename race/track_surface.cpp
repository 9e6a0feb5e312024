// Locating points on the track surface: the cell walk, the section search and scan, the
// whole-grid test, the ground height and the surface code.
#include <initializer_list>

#include "race/track_sections.h"

namespace {

// Finds the grid cell under a point and reads position, height and surface from it.
// LocateOnSurface first walks from the cell stored in the locator, then tries the other nearby
// sections, and last scans their cells one by one. The work is done on 16-bit offsets from a
// section's origin, with the sign of Cross2D telling on which side of a cell edge the point lies.
// The locator is both the starting hint and the result, so it must be filled by a locate call
// before the height, surface and world-position functions are asked.
PackedPoint VertexPoint(const GridVertex& v) {
    return PackPoint(v.X, v.Z);
}

// The four edge tests of cell (column, row): A-B, B-C, C-D, D-A against the point.
struct CellTests {
    // In the cell walk a negative value means the point is beyond that edge, and 0 means it lies
    // on it.
    int32_t s0, s1, s2, s3;
};

CellTests TestCell(const GridVertex* grid, int32_t columns, int32_t column, int32_t row,
                   PackedPoint p, PackedPoint* cornerA = nullptr, PackedPoint* cornerC = nullptr) {
    // Reads the next column and the next row too, so the cell must satisfy CellInRange. With 5
    // columns, cell (2, 1) has A at 7, B at 8, C at 13 and D at 12.
    const PackedPoint a = VertexPoint(grid[row * columns + column]);
    const PackedPoint b = VertexPoint(grid[row * columns + column + 1]);
    const PackedPoint c = VertexPoint(grid[(row + 1) * columns + column + 1]);
    const PackedPoint d = VertexPoint(grid[(row + 1) * columns + column]);
    if (cornerA) *cornerA = a;
    if (cornerC) *cornerC = c;
    return {Cross2D(a, b, p), Cross2D(b, c, p), Cross2D(c, d, p), Cross2D(d, a, p)};
}

// x / (sum >> 12), or the given value when the divisor is 0.
int32_t EdgeRatio(int32_t x, int32_t sum, int32_t ifZero) {
    // Shrinking the sum, rather than multiplying x by 4096, avoids overflow at the cost of
    // precision: x = 300000 and sum = 1000000 give 300000 / 244 = 1229, about 0.3 in 4.12. A sum
    // from 0 to 4095 gives `ifZero`.
    const int32_t divisor = sum >> 12;
    return divisor == 0 ? ifZero : DivTrunc(x, divisor);
}

// Column and row get four bits each, enough because 17 vertices make cells 0 to 15. Column 3, row
// 2, u 0x800 and v 0x400 pack to 0x40080023.
uint32_t PackCell(int32_t column, int32_t row, int32_t u, int32_t v) {
    return static_cast<uint32_t>(column) | (static_cast<uint32_t>(row) << 4) |
           (static_cast<uint32_t>(u) << 8) | (static_cast<uint32_t>(v) << 20);
}

// A line of n vertices has n - 1 cells, so the last valid index is n - 2; beyond it, corners B, C
// or D would be read outside the grid.
bool CellInRange(const TrackSection& s, int32_t column, int32_t row) {
    return column >= 0 && column <= s.Columns - 2 && row >= 0 && row <= s.Rows - 2;
}

// The point's .y is the world z. Only the low 16 bits of each offset are kept, so the two section
// searches test WithinSearchRange first, which holds offsets to 13824.
PackedPoint RelativePoint(const TrackSection& s, const LongVector& point) {
    return PackPoint(Low16(WrapSub(point.x, s.X)), Low16(WrapSub(point.y, s.Z)));
}

// Group 0 on either side matches everything. A search from a bridge (1) therefore takes ordinary
// sections (0) but skips the road beneath it (2).
bool GroupAllows(const TrackSection& s, int32_t searchGroup) {
    const int32_t own = static_cast<int32_t>((s.LevelGroup >> 8) & 0xFFu);
    return own == 0 || searchGroup == 0 || own == searchGroup;
}

// Still needed after the index lookup: a bucket also lists sections whose box covers only part of
// it, and without an index every section is a candidate.
bool WithinSearchRange(const TrackSection& s, const LongVector& point) {
    return WrapAbs(WrapSub(point.x, s.X)) <= SECTION_SEARCH_RANGE &&
           WrapAbs(WrapSub(point.y, s.Z)) <= SECTION_SEARCH_RANGE;
}

// The crossing test of a point against the grid's outline, with a ray towards +x.
bool InsideOutline(const GridVertex* grid, int32_t columns, int32_t rows, int32_t px, int32_t pz) {
    // Each crossing flips the flag, so an odd number of crossings means inside, whatever order the
    // edges are taken in.
    bool inside = false;
    auto edge = [&](const GridVertex& v1, const GridVertex& v2) {
        const int32_t x1 = v1.X, z1 = v1.Z, x2 = v2.X, z2 = v2.Z;
        if ((z1 > pz && z2 > pz) || (z1 < pz && z2 < pz)) return;
        if (px > x1 && px > x2) return;
        if (px < x1 && px < x2) {
            inside = !inside;
            return;
        }
        const int32_t dz = z2 - z1 == 0 ? 1 : z2 - z1;
        // For an edge from (0, 0) to (10, 20) and a point at (4, 10), the edge is crossed at x =
        // 10 * 10 / 20 = 5, to the right of 4, so it counts.
        if (px < WrapAdd(x1, DivTrunc(WrapMul(pz - z1, x2 - x1), dz))) inside = !inside;
    };
    for (int32_t r : {0, rows - 1})
        for (int32_t k = 0; k <= columns - 2; ++k)
            edge(grid[r * columns + k], grid[r * columns + k + 1]);
    for (int32_t c : {0, columns - 1})
        for (int32_t k = 0; k <= rows - 2; ++k)
            edge(grid[k * columns + c], grid[(k + 1) * columns + c]);
    return inside;
}

}  // namespace

namespace {

// The cell walk from the locator's cell (at most 64 moves): true with the cell holding the point
// in column and row, its edge tests in t and its corners A and C; false when the walk leaves the
// section or runs out of moves.
bool WalkToCell(const SurfaceLocator& locator, PackedPoint p, int32_t& column, int32_t& row,
                CellTests& t, PackedPoint& a, PackedPoint& c) {
    if (!locator.Section) return false;
    const TrackSection& s = *locator.Section;
    // A stored cell outside the grid ends the walk at once, since TestCell would read beyond the
    // vertices.
    if (!CellInRange(s, locator.Column, locator.Row)) return false;
    const GridVertex* grid = SectionGrid(s);
    column = locator.Column;
    row = locator.Row;
    for (int32_t moves = 0;;) {
        // One step per round, across the first edge in the order A-B, B-C, C-D, D-A that has the
        // point beyond it. A diagonal neighbour therefore takes two moves.
        t = TestCell(grid, s.Columns, column, row, p, &a, &c);
        if (t.s0 < 0)
            --row;
        else if (t.s1 < 0)
            ++column;
        else if (t.s2 < 0)
            ++row;
        else if (t.s3 < 0)
            --column;
        else
            return true;
        // The range is checked before the next TestCell reads the new cell. The move limit ends
        // walks that misshapen cells would send back and forth for ever.
        if (!CellInRange(s, column, row) || ++moves > 64) return false;
    }
}

// Cell coordinates from the ratios of opposite edge tests: U = s3 / (s1 + s3) and V = s0 / (s0 +
// s2) in 4.12, each 2048 when its divisor is 0.
void EdgeRatioCoordinates(const CellTests& t, int32_t& u, int32_t& v) {
    // The factor 4096 is split into two shifts of 6, which keeps more precision than EdgeRatio.
    // With s3 = 300000 and s1 = 700000 the sum becomes 15625 and u = 19200000 / 15625 = 1228.
    const int32_t uSum = WrapAdd(t.s1, t.s3) >> 6;
    const int32_t vSum = WrapAdd(t.s0, t.s2) >> 6;
    u = uSum == 0 ? 2048 : DivTrunc(WrapShl(t.s3, 6), uSum);
    v = vSum == 0 ? 2048 : DivTrunc(WrapShl(t.s0, 6), vSum);
}

// Leaves a cell that GroundHeight can read and the next walk can start from. U and V are not
// touched.
void ClampCellIntoSection(SurfaceLocator& locator) {
    if (!locator.Section) return;
    const TrackSection& s = *locator.Section;
    if (locator.Column < 0) locator.Column = 0;
    if (locator.Column > s.Columns - 2) locator.Column = s.Columns - 2;
    if (locator.Row < 0) locator.Row = 0;
    if (locator.Row > s.Rows - 2) locator.Row = s.Rows - 2;
}

// Where both cell locators start: the point relative to the locator's section, and the cell the
// walk finds for it with its edge tests and corners A and C.
struct CellWalk {
    // The locators unpack this struct by position as [p, column, row, t, a, c], so the member
    // order must match those bindings.
    PackedPoint p;
    int32_t column = 0, row = 0;
    CellTests t;
    PackedPoint a, c;
};

// False when the locator has no section or the walk does not find the point's cell.
bool WalkLocator(const SurfaceLocator& locator, const LongVector& point, CellWalk& walk) {
    if (!locator.Section) return false;
    walk.p = RelativePoint(*locator.Section, point);
    return WalkToCell(locator, walk.p, walk.column, walk.row, walk.t, walk.a, walk.c);
}

// A point its section's cells do not hold: looked for in the other sections of its level group,
// else the locator's cell clamped into its section (-1).
int32_t SearchOtherSections(SurfaceLocator& locator, const LongVector& point) {
    // Read before the search, which may move the locator to another section. Without a section,
    // group 0 lets the search look everywhere.
    const uint32_t group = locator.Section ? locator.Section->LevelGroup : 0;
    if (FindSectionBySearch(locator, point, group) == 0) return 0;
    // Works on whichever section the locator names by now, which may be one the search tried.
    ClampCellIntoSection(locator);
    return -1;
}

}  // namespace

int32_t LocateInCell(SurfaceLocator& locator, const LongVector& point) {
    CellWalk walk;
    if (!WalkLocator(locator, point, walk)) return -1;
    const auto& [p, column, row, t, a, c] = walk;
    // The sign of the diagonal test picks the triangle; a point exactly on A-C counts as A-B-C.
    const int32_t diagonal = Cross2D(c, a, p);
    int32_t u = 0, v = 0;
    if (diagonal >= 0) {  // triangle A-B-C
        // With s0 = 1000, s1 = 3000 and diagonal = 2400 the sum is 6400 and n is 100, so u = 3400
        // * 64 / 100 = 2176 and v = 1000 * 64 / 100 = 640. In this triangle u is never meant to
        // fall below v, which is how GroundHeight recognises it.
        const int32_t sum = WrapAdd(WrapAdd(t.s0, t.s1), diagonal);
        const int32_t n = sum >> 6;
        // A sum from 0 to 63 shifts to 0; u and v then stay 0, which is corner A.
        if (n != 0) {
            u = DivTrunc(WrapShl(WrapSub(sum, t.s1), 6), n);
            v = DivTrunc(WrapShl(t.s0, 6), n);
        }
    } else {  // triangle A-C-D
        // The diagonal test is negative here, so subtracting it adds its size. With s3 = 1000, s2
        // = 3000 and diagonal = -2400, u becomes 640 and v 2176.
        const int32_t sum = WrapSub(WrapAdd(t.s3, t.s2), diagonal);
        const int32_t n = sum >> 6;
        if (n != 0) {
            u = DivTrunc(WrapShl(t.s3, 6), n);
            v = DivTrunc(WrapShl(WrapSub(sum, t.s2), 6), n);
        }
    }
    // Stored only after the walk has succeeded, so a failed call leaves the caller's locator as it
    // was.
    locator.Column = column;
    locator.Row = row;
    locator.U = u;
    locator.V = v;
    return 0;
}

int32_t LocateInCellByEdges(SurfaceLocator& locator, const LongVector& point) {
    CellWalk walk;
    if (!WalkLocator(locator, point, walk)) return -1;
    const auto& [p, column, row, t, a, c] = walk;
    locator.Column = column;
    locator.Row = row;
    // These ratios ignore the diagonal, so they can differ from LocateInCell's U and V for the
    // same point in a cell that is not a parallelogram.
    EdgeRatioCoordinates(t, locator.U, locator.V);
    return 0;
}

int32_t LocateOnSurfaceByEdges(SurfaceLocator& locator, const LongVector& point) {
    if (LocateInCellByEdges(locator, point) == 0) return 0;
    return SearchOtherSections(locator, point);
}

// Passing the previous result back in keeps the walk short for a point that has moved little; the
// costlier search runs only when the walk fails.
int32_t LocateOnSurface(SurfaceLocator& locator, const LongVector& point) {
    if (LocateInCell(locator, point) == 0) return 0;
    return SearchOtherSections(locator, point);
}

int32_t FindSectionBySearch(SurfaceLocator& locator, const LongVector& point, uint32_t group) {
    const int32_t searchGroup = static_cast<int32_t>((group >> 8) & 0xFFu);
    // Shrinks to the gap of each accepted section, so later ones must be at least as close in
    // height. With a limit of 10000 and gaps of 300, 900 and 300, the first is taken, the second
    // skipped, and the third replaces the first.
    int32_t gapLimit = MaxSectionHeightGap;
    bool success = false;
    // Only the sections whose search range holds the point, in section order.
    const SectionCandidates near(SectionsInSearchRange, point.x, point.y);
    for (int32_t c = 0; c < near.Count(); ++c) {
        TrackSection* s = &TrackSections.Sections[near[c]];
        // At first this skips the section the caller came from; after a hit, locator.Section is
        // the section accepted last.
        if (!GroupAllows(*s, searchGroup) || s == locator.Section) continue;
        if (!WithinSearchRange(*s, point)) continue;
        const GridVertex* grid = SectionGrid(*s);
        const PackedPoint p = RelativePoint(*s, point);
        const uint32_t hit =
            PointInSectionGrid(grid, s->Columns, s->Rows, static_cast<int16_t>(p & 0xFFFFu),
                               static_cast<int16_t>(p >> 16));
        if (hit == 0) continue;
        // Measured against the section's first vertex, not the ground under the point, so on a
        // sloping section the gap is only approximate.
        const int32_t gap = WrapAbs(WrapSub(point.z, grid[0].Y));
        if (gap > gapLimit) continue;
        gapLimit = gap;
        locator.Section = s;
        locator.Column = static_cast<int32_t>(hit & 15u);
        locator.Row = static_cast<int32_t>((hit >> 4) & 15u);
        locator.U = static_cast<int32_t>((hit >> 8) & 0xFFFu);
        locator.V = static_cast<int32_t>(hit >> 20);
        // The packed hit serves as the starting cell; the walk replaces its U and V with the
        // triangle coordinates. The flag reflects the last accepted section only.
        success = LocateInCell(locator, point) == 0;
    }
    if (success) return 0;
    return ScanSectionsForPoint(locator, point, group);
}

int32_t ScanSectionsForPoint(SurfaceLocator& locator, const LongVector& point, uint32_t group) {
    const int32_t searchGroup = static_cast<int32_t>((group >> 8) & 0xFFu);
    const SectionCandidates near(SectionsInSearchRange, point.x, point.y);
    // Unlike FindSectionBySearch, this ignores height and does not skip the locator's own section:
    // the first matching cell in section order wins.
    for (int32_t c = 0; c < near.Count(); ++c) {
        TrackSection* s = &TrackSections.Sections[near[c]];
        if (!GroupAllows(*s, searchGroup) || !WithinSearchRange(*s, point)) continue;
        const GridVertex* grid = SectionGrid(*s);
        const PackedPoint p = RelativePoint(*s, point);
        for (int32_t row = 0; row <= s->Rows - 2; ++row) {
            for (int32_t column = 0; column <= s->Columns - 2; ++column) {
                const CellTests t = TestCell(grid, s->Columns, column, row, p);
                // Either winding holds the point.
                const bool clockwise = t.s0 > -1 && t.s1 > -1 && t.s2 > -1 && t.s3 > -1;
                const bool counter = t.s0 < 1 && t.s1 < 1 && t.s2 < 1 && t.s3 < 1;
                if (!clockwise && !counter) continue;
                // When two opposite tests are both 0 their ratio has no meaning, as in a cell
                // collapsed to a line, so such a cell is passed over.
                if ((t.s0 == 0 && t.s2 == 0) || (t.s1 == 0 && t.s3 == 0)) continue;
                locator.Section = s;
                locator.Column = column;
                locator.Row = row;
                EdgeRatioCoordinates(t, locator.U, locator.V);
                return 0;
            }
        }
    }
    return -1;
}

int32_t GuessSectionCell(const GridVertex* grid, int32_t columns, int32_t rows, int16_t x,
                         int16_t z) {
    const PackedPoint p = PackPoint(x, z);
    // The grid's four outer corners are treated as one large cell, and the point's fractions
    // across it are scaled to the number of cells.
    const PackedPoint a = VertexPoint(grid[0]);
    const PackedPoint b = VertexPoint(grid[columns - 1]);
    const PackedPoint c = VertexPoint(grid[(rows - 1) * columns + columns - 1]);
    const PackedPoint d = VertexPoint(grid[(rows - 1) * columns]);
    const int32_t e0 = Cross2D(a, b, p), e1 = Cross2D(b, c, p);
    const int32_t e2 = Cross2D(c, d, p), e3 = Cross2D(d, a, p);
    const int32_t columnFraction = EdgeRatio(e3, WrapAdd(e1, e3), -1);
    const int32_t rowFraction = EdgeRatio(e0, WrapAdd(e0, e2), -1);
    // With 9 columns a fraction of 2048 gives 8 * 2048 >> 12 = 4. The -1 used for a zero divisor
    // ends up negative and is clamped to 0 below.
    int32_t column = WrapMul(columns - 1, columnFraction) >> 12;
    int32_t row = WrapMul(rows - 1, rowFraction) >> 12;
    if (column < 0) column = 0;
    if (column >= columns - 1) column = columns - 2;
    if (row < 0) row = 0;
    if (row >= rows - 1) row = rows - 2;
    // The clamps make this a valid cell even for a point outside the grid, so callers can test it
    // or walk from it without a range check.
    return (row << 8) | column;
}

uint32_t PointInSectionGrid(const GridVertex* grid, int32_t columns, int32_t rows, int16_t x,
                            int16_t z) {
    const PackedPoint p = PackPoint(x, z);
    const int32_t guess = GuessSectionCell(grid, columns, rows, x, z);
    const int32_t guessColumn = guess & 0xFF, guessRow = guess >> 8;
    const CellTests g = TestCell(grid, columns, guessColumn, guessRow, p);
    // On evenly spaced grids the guess is usually right and saves the full scan. Four zeros are
    // refused because a cell collapsed to a point would give them for any point.
    if (g.s0 >= 0 && g.s1 >= 0 && g.s2 >= 0 && g.s3 >= 0 &&
        !(g.s0 == 0 && g.s1 == 0 && g.s2 == 0 && g.s3 == 0)) {
        const int32_t u = EdgeRatio(g.s3, WrapAdd(g.s1, g.s3), 2048);
        const int32_t v = EdgeRatio(g.s0, WrapAdd(g.s0, g.s2), 2028);
        return PackCell(guessColumn, guessRow, u, v);
    }
    // Refuses a point outside the border before the loop below tests up to 256 cells.
    if (!InsideOutline(grid, columns, rows, x, z)) return 0;
    for (int32_t row = 0; row <= rows - 2; ++row) {
        for (int32_t column = 0; column <= columns - 2; ++column) {
            const CellTests t = TestCell(grid, columns, column, row, p);
            if (t.s0 < 0 || t.s1 < 0 || t.s2 < 0 || t.s3 < 0) continue;
            if ((t.s0 == 0 && t.s2 == 0) || (t.s1 == 0 && t.s3 == 0)) continue;
            const int32_t u = EdgeRatio(t.s3, WrapAdd(t.s1, t.s3), 2048);
            const int32_t v = EdgeRatio(t.s0, WrapAdd(t.s0, t.s2), 2048);
            return PackCell(column, row, u, v);
        }
    }
    return 0;
}

int32_t GroundHeight(const SurfaceLocator& locator) {
    if (!locator.Section) return 0;
    const TrackSection& s = *locator.Section;
    if (!CellInRange(s, locator.Column, locator.Row)) return 0;
    const GridVertex* grid = SectionGrid(s);
    const int32_t base = locator.Row * s.Columns + locator.Column;
    const int32_t ya = grid[base].Y, yb = grid[base + 1].Y;
    const int32_t yc = grid[base + s.Columns + 1].Y, yd = grid[base + s.Columns].Y;
    // Clamping holds a point slightly off the cell to its edge height and keeps the products below
    // within 32 bits.
    const int32_t u = locator.U < 0 ? 0 : (locator.U > 4096 ? 4096 : locator.U);
    const int32_t v = locator.V < 0 ? 0 : (locator.V > 4096 ? 4096 : locator.V);
    // Goes from A along A-B by u, then along B-C by v. With heights 100, 140, 180 and 120 for A to
    // D, u = 3072 and v = 1024, this adds (40 * 3072 + 40 * 1024) >> 12 = 40 and gives 140. For u
    // equal to v both formulas reduce to the slope A-C, so the height has no step at the diagonal.
    if (u > v) return ya + (((yb - ya) * u + (yc - yb) * v) >> 12);
    return ya + (((yc - yd) * u + (yd - ya) * v) >> 12);
}

int32_t SurfaceCode(const SurfaceLocator& locator) {
    if (!locator.Section) return 0;
    const TrackSection& s = *locator.Section;
    if (!CellInRange(s, locator.Column, locator.Row)) return 0;
    // The mask drops bit 15: an Info of 0xD123 gives 13 & 7 = 5.
    return (SectionGrid(s)[locator.Row * s.Columns + locator.Column].Info >> 12) & 7;
}

LongVector FindBorderCrossing(SurfaceLocator& locator, const LongVector& inside,
                              const LongVector& outside) {
    // `in` stays the last point found on the section and `out` the nearest one off it. For x from
    // 0 to 320 with the border at 205, the midpoints 160, 240, 200, 220 and 210 leave `in` at 200,
    // within 1/32 of the segment.
    LongVector in = inside, out = outside;
    for (int32_t halving = 0; halving < 5; ++halving) {
        const LongVector mid{WrapAdd(in.x, WrapSub(out.x, in.x) >> 1),
                             WrapAdd(in.y, WrapSub(out.y, in.y) >> 1),
                             WrapAdd(in.z, WrapSub(out.z, in.z) >> 1)};
        // Tried on a copy, so a miss leaves the locator at the last point found, and the next walk
        // starts from there.
        SurfaceLocator probe = locator;
        if (LocateInCell(probe, mid) == 0) {
            locator = probe;
            in = mid;
        } else {
            out = mid;
        }
    }
    return in;
}

namespace {

// Corner a of the locator's cell (0 = A, 1 = B, 2 = C, 3 = D); the locator must hold a cell of
// its section.
const GridVertex& CellCorner(const SurfaceLocator& locator, int32_t corner) {
    const TrackSection& s = *locator.Section;
    const int32_t base = locator.Row * s.Columns + locator.Column;
    const int32_t offsets[4] = {0, 1, s.Columns + 1, s.Columns};
    return SectionGrid(s)[base + offsets[corner]];
}

// Has to pass before CellCorner is used, which follows the section pointer and indexes the grid
// unchecked.
bool HoldsCell(const SurfaceLocator& locator) {
    return locator.Section && CellInRange(*locator.Section, locator.Column, locator.Row);
}

// a + ((b - a) f >> 12), the 4.12 step from a towards b.
int32_t Lerp12(int32_t a, int32_t b, int32_t f) {
    // The shift rounds down, also for negative steps: from 10 to 9 at f = 2048 gives 10 + (-2048
    // >> 12) = 9.
    return WrapAdd(a, WrapMul(WrapSub(b, a), f) >> 12);
}

int32_t Clamp4096(int32_t v) {
    return v < 0 ? 0 : (v > 4096 ? 4096 : v);
}

}  // namespace

int32_t LocatorToWorld(const SurfaceLocator& locator, int32_t& x, int32_t& z) {
    if (!HoldsCell(locator)) return -1;
    const GridVertex &a = CellCorner(locator, 0), &b = CellCorner(locator, 1);
    const GridVertex &c = CellCorner(locator, 2), &d = CellCorner(locator, 3);
    const int32_t u = locator.U, v = locator.V;
    // The same two triangles the cell walk's coordinates and the ground height use.
    int32_t dx, dz;
    // U and V are not clamped, so values outside 0 to 4096 carry on along the chosen triangle's
    // plane beyond the cell.
    if (u > v) {
        dx = WrapAdd(WrapMul(b.X - a.X, u), WrapMul(c.X - b.X, v)) >> 12;
        dz = WrapAdd(WrapMul(b.Z - a.Z, u), WrapMul(c.Z - b.Z, v)) >> 12;
    } else {
        dx = WrapAdd(WrapMul(c.X - d.X, u), WrapMul(d.X - a.X, v)) >> 12;
        dz = WrapAdd(WrapMul(c.Z - d.Z, u), WrapMul(d.Z - a.Z, v)) >> 12;
    }
    x = WrapAdd(WrapAdd(locator.Section->X, a.X), dx);
    z = WrapAdd(WrapAdd(locator.Section->Z, a.Z), dz);
    return 0;
}

int32_t LocatorToWorldBilinear(const SurfaceLocator& locator, int32_t& x, int32_t& z) {
    if (!HoldsCell(locator)) return -1;
    const GridVertex &a = CellCorner(locator, 0), &b = CellCorner(locator, 1);
    const GridVertex &c = CellCorner(locator, 2), &d = CellCorner(locator, 3);
    const int32_t u = locator.U, v = locator.V;
    // Equal to LocatorToWorld, apart from rounding, only when the cell is a parallelogram. At U =
    // V = 2048 this gives the mean of the four corners, while the triangles give the midpoint of A
    // and C.
    const int32_t nearX = Lerp12(a.X, b.X, u), farX = Lerp12(d.X, c.X, u);
    const int32_t nearZ = Lerp12(a.Z, b.Z, u), farZ = Lerp12(d.Z, c.Z, u);
    x = WrapAdd(locator.Section->X, Lerp12(nearX, farX, v));
    z = WrapAdd(locator.Section->Z, Lerp12(nearZ, farZ, v));
    return 0;
}

int32_t NearestCellBorderPoint(SurfaceLocator& locator) {
    // Each coordinate is clamped on its own, so nearest is meant in U and V, not in world
    // distance. U = 5000 and V = -20 become 4096 and 0.
    const int32_t u = Clamp4096(locator.U), v = Clamp4096(locator.V);
    const int32_t moved = u != locator.U || v != locator.V ? 1 : 0;
    locator.U = u;
    locator.V = v;
    return moved;
}

int32_t CellEdgeVectors(const SurfaceLocator& locator, LongVector& alongU, LongVector& alongV) {
    // A height of 0 is also a possible result, so the return value alone does not tell a caller
    // that the locator held no cell.
    if (!HoldsCell(locator)) return 0;
    const GridVertex &a = CellCorner(locator, 0), &b = CellCorner(locator, 1);
    const GridVertex &c = CellCorner(locator, 2), &d = CellCorner(locator, 3);
    alongU = {b.X - a.X, b.Z - a.Z, b.Y - a.Y};
    alongV = {d.X - a.X, d.Z - a.Z, d.Y - a.Y};
    const int32_t u = Clamp4096(locator.U), v = Clamp4096(locator.V);
    // Can differ from GroundHeight, which uses two flat triangles: heights 100, 140, 180 and 120
    // at u = 3072 and v = 1024 give 138 here and 140 there.
    return Lerp12(Lerp12(a.Y, b.Y, u), Lerp12(d.Y, c.Y, u), v);
}

int32_t FindCellFromGuess(SurfaceLocator& locator, TrackSection* section, const LongVector& point) {
    if (!section) return -1;
    const PackedPoint p = RelativePoint(*section, point);
    const int32_t guess =
        GuessSectionCell(SectionGrid(*section), section->Columns, section->Rows,
                         static_cast<int16_t>(p & 0xFFFFu), static_cast<int16_t>(p >> 16));
    // Walks on a separate locator, so the caller's changes only on success. The zero U and V are
    // placeholders, which the walk overwrites without reading.
    SurfaceLocator walk{section, guess & 0xFF, guess >> 8, 0, 0};
    if (LocateInCell(walk, point) != 0) return -1;
    locator = walk;
    return 0;
}
