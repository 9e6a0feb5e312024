// Track sections: the drivable surface as small vertex grids, and the operations that find where
// a point lies on it (cell, cell coordinates, ground height, surface code) and where its walls are.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

// All positions are world units stored x, z, y (y grows towards the ground); a point passed as a
// LongVector holds the world x in .x, the world z in .y and the height in .z. Cell coordinates
// U (from corner A towards B) and V (from A towards D) are 4.12.

#pragma pack(push, 1)
// One record of the world file's TRACKDAT array, little-endian.
struct TrackSection {
    int32_t X;  // origin of the section
    int32_t Z;
    int32_t Reserved;
    uint32_t EndWalls;   // wall bits of the first row (low half) and the last row (high half)
    uint32_t SideWalls;  // wall bits of the first column (high half) and the last column (low)
    int32_t Columns;     // vertices per row, 2 to 17
    int32_t Rows;        // rows of vertices, 2 to 17
    uint8_t LoadScratch[12];
    // Bits 8 to 15: the section's search group (1 on a bridge, 2 on the road under it, else 0).
    uint32_t LevelGroup;
    // Byte offset of the section's vertex grid from the start of the section array.
    uint32_t Grid;
};
static_assert(sizeof(TrackSection) == 48);

// One vertex of a section's grid, Rows x Columns of them, row after row.
struct GridVertex {
    int16_t X;  // relative to the section origin
    int16_t Z;
    int16_t Y;  // absolute ground height (larger is lower)
    // Bits 0 to 11: texture-coordinate record; bits 12 to 15: the shade value, whose bits 12 to
    // 14 are the surface code.
    uint16_t Info;
};
static_assert(sizeof(GridVertex) == 8);
#pragma pack(pop)

constexpr int32_t MAX_TRACK_SECTIONS = 512;
constexpr int32_t MIN_GRID_SIZE = 2;
constexpr int32_t MAX_GRID_SIZE = 17;

// The circuit's sections: the TRACKDAT array in the world file's memory, and its length.
struct TrackSectionArray {
    TrackSection* Sections;
    int32_t Count;
    uint32_t Bytes;  // size of the block the array and its grids lie in
};
extern TrackSectionArray TrackSections;

// Where a point lies on the surface: a section (null when none), a cell and the cell coordinates.
struct SurfaceLocator {
    TrackSection* Section;
    int32_t Column;
    int32_t Row;
    int32_t U;
    int32_t V;
};

// Extent of a section's vertices, built at load.
struct SectionBounds {
    int32_t MaxAbsX, MaxAbsZ;  // largest |x| and |z| relative to the origin
    int32_t MinY, MaxY;        // least and greatest vertex y
};
extern SectionBounds SectionBoundsTable[MAX_TRACK_SECTIONS];

// The sections whose bounds may hold the point (x, z) (the origin +- MaxAbsX and MaxAbsZ, ends
// included), in section order, from a coarse grid over the circuit built with the bounds: the
// count, with *list pointing at the section numbers; -1 when there is no index for the sections
// installed now (every section is then a candidate).
int32_t SectionsAroundPoint(int32_t x, int32_t z, const uint16_t** list);

// How far from a section's origin (in x and in z) the section search looks for a point.
constexpr int32_t SECTION_SEARCH_RANGE = 13824;
// The same for the boxes origin +- SECTION_SEARCH_RANGE that the section search looks in.
int32_t SectionsInSearchRange(int32_t x, int32_t z, const uint16_t** list);

// The candidates one of the two lookups above gives for a point, to walk in section order:
// every section of TrackSections when there is no index.
class SectionCandidates {
public:
    SectionCandidates(int32_t (*lookup)(int32_t, int32_t, const uint16_t**), int32_t x, int32_t z) {
        const int32_t found = lookup(x, z, &list_);
        indexed_ = found >= 0;
        count_ = indexed_ ? found : TrackSections.Count;
    }
    int32_t Count() const { return count_; }
    // The section number of candidate c.
    int32_t operator[](int32_t c) const { return indexed_ ? list_[c] : c; }

private:
    const uint16_t* list_ = nullptr;
    bool indexed_ = false;
    int32_t count_ = 0;
};

// The largest height difference between a point and a candidate section's first vertex that the
// section search accepts (0 at race start; the human car control sets 10000).
extern int32_t MaxSectionHeightGap;

// What the last wall test left for the physics step: the corner found beyond a wall, the push-out
// accumulated over the wall edges and the normal of the last wall hit (4096 long, x and z).
struct WallScratchValues {
    int16_t CornerX, CornerZ;
    int16_t PushX, PushZ;
    LongVector Normal;
};
extern WallScratchValues WallScratch;

// The vertex grid of a section of the given array.
GridVertex* SectionGrid(const TrackSection* array, const TrackSection& section);
// The vertex grid of a section of TrackSections.
GridVertex* SectionGrid(const TrackSection& section);

// Why a TRACKDAT block (the section array followed by the grids, `bytes` long) cannot be taken:
// a count past the 512 sections, a grid size outside 2 to 17 or a grid past the block. nullptr
// when it can.
const char* CheckTrackSections(const uint8_t* data, uint32_t bytes);

// Takes a TRACKDAT block (the section array followed by the grids, `bytes` long) as the circuit's
// sections and clears the records' load-time fields. Refuses a block whose count, grid sizes or
// grid offsets the tables cannot hold, with a debug message; then TrackSections is left empty.
// Returns the section count, or -1.
int32_t InstallTrackSections(uint8_t* data, uint32_t bytes);

// Forgets the circuit's sections (the count goes to 0).
void ClearTrackSections();

// Fills SectionBoundsTable for every section of TrackSections; run right after the install.
void BuildSectionBounds();

// Walks from the locator's cell to the cell of its section that holds the point (at most 64
// moves). 0 with the cell and U, V stored, or -1 with the locator unchanged.
int32_t LocateInCell(SurfaceLocator& locator, const LongVector& point);

// The whole locate chain: the cell walk, then the section search in the locator's group. 0, or
// -1 with the locator's cell clamped into its section.
int32_t LocateOnSurface(SurfaceLocator& locator, const LongVector& point);

// Searches every section for the point (bits 8 to 15 of `group` select a search group; 0 means
// any), preferring the section nearest in height. 0 with the locator set, else the result of
// ScanSectionsForPoint.
int32_t FindSectionBySearch(SurfaceLocator& locator, const LongVector& point, uint32_t group);

// The last-resort scan of every cell of every section. 0 with the locator set, or -1.
int32_t ScanSectionsForPoint(SurfaceLocator& locator, const LongVector& point, uint32_t group);

// Whether a point relative to a section's origin lies on its grid: column in bits 0 to 3, row in
// bits 4 to 7, U in bits 8 to 19 and V in bits 20 to 31, or 0 when it lies outside the outline.
uint32_t PointInSectionGrid(const GridVertex* grid, int32_t columns, int32_t rows, int16_t x,
                            int16_t z);

// A first guess of the cell holding a relative point, from the grid's four outer corners:
// row << 8 | column.
int32_t GuessSectionCell(const GridVertex* grid, int32_t columns, int32_t rows, int16_t x,
                         int16_t z);

// Ground height at the locator (U and V clamped to 0..4096 for the interpolation); 0 for a
// locator without a section.
int32_t GroundHeight(const SurfaceLocator& locator);

// Surface code 0 to 7 of the locator's cell (bits 12 to 14 of corner A's Info); 0 for a
// locator without a section.
int32_t SurfaceCode(const SurfaceLocator& locator);

// The horizontal frame of a car: rows (M00, M02) and (M10, M12) of its rotation, the world x and
// z parts of its lateral and forward axes. A world offset goes into (lateral, forward) by the
// axes' columns, (M00 dx + M10 dz, M02 dx + M12 dz); a car-frame corner (w, l) back to the world
// by the rows, (M00 w + M02 l, M10 w + M12 l). A level car's frame is symmetric, so only a tilted
// car tells the two apart.
struct CarFrame2D {
    int32_t M00, M02, M10, M12;
};
// The horizontal frame of a car's rotation.
CarFrame2D CarFrameOf(const FixedRotation& rotation);

// Tests the car's rectangle (centre at the probe point, relative to the section origin) against
// every wall edge of the section's border. Bit 0 of the result is set when any edge cuts it;
// the push-out and the wall normal are left in WallScratch.
int32_t WallCollide(const FixedRotation& bodyRotation, int16_t probeX, int16_t probeZ,
                    int32_t halfWidth, int32_t halfLength, const GridVertex* grid, int32_t columns,
                    int32_t rows, uint32_t sideWalls, uint32_t endWalls);

constexpr int32_t MAX_WALL_PROBES = 64;

// WallCollide for a row of probe points of one car, in order: the index of the first that hits
// (WallScratch as WallCollide leaves it there), or -1 (the push-out cleared). The same results
// as one WallCollide per point, with the edges' car-frame products taken once and the edges
// beyond the reach of every probe left out. At most MAX_WALL_PROBES points are probed.
int32_t WallCollideAlong(const FixedRotation& bodyRotation, const int16_t* probeX,
                         const int16_t* probeZ, int32_t count, int32_t halfWidth,
                         int32_t halfLength, const GridVertex* grid, int32_t columns, int32_t rows,
                         uint32_t sideWalls, uint32_t endWalls);

// One wall edge a -> b (the inside is where Cross2D(a, b, P) >= 0) against the car's rectangle.
// -1 when a corner lies beyond the edge (push-out accumulated in WallScratch), else 0.
int32_t EdgeVsCarBox(PackedPoint a, PackedPoint b, PackedPoint probe, int32_t halfWidth,
                     int32_t halfLength, const CarFrame2D& frame);

// A point strictly beyond the wall edge a -> b is pushed back onto it: the push-out accumulated
// and the edge's inward normal left in WallScratch, -1. 0 for a point on the inside.
int32_t PushPointOutOfEdge(PackedPoint a, PackedPoint b, PackedPoint point);

// Operations the race does not call. Every section of TrackSections without walls.
void ClearWallMasks();
// Whether any vertex of a section lies within the square of half size `half` about (x, z); a
// point more than 2304 + half from the section's origin in x or z is refused at once.
bool SectionNearSquare(const TrackSection& section, int32_t x, int32_t z, int32_t half);

// The cell walk of LocateInCell giving edge-ratio coordinates instead, as the last-resort scan
// does: U = s3 / (s1 + s3) and V = s0 / (s0 + s2) of the cell's edge tests (4.12, 2048 for a zero
// divisor). 0 with the cell and U, V stored, or -1 with the locator unchanged.
int32_t LocateInCellByEdges(SurfaceLocator& locator, const LongVector& point);
// LocateOnSurface with LocateInCellByEdges as its first step.
int32_t LocateOnSurfaceByEdges(SurfaceLocator& locator, const LongVector& point);

// Where the segment from a point on the locator's section to a point off it leaves the section,
// by five halvings: the last midpoint found on the section (the inside point when none is), the
// locator moved to it. Only the locator's section is walked.
LongVector FindBorderCrossing(SurfaceLocator& locator, const LongVector& inside,
                              const LongVector& outside);

// The world x and z of a locator's cell coordinates, on the two triangles of the cell that the
// cell walk and the ground height use. -1 for a locator without a section or outside its grid.
int32_t LocatorToWorld(const SurfaceLocator& locator, int32_t& x, int32_t& z);
// The same by bilinear interpolation of the four corners: A + U (B - A) along the first row and
// D + U (C - D) along the second, V of the way between them.
int32_t LocatorToWorldBilinear(const SurfaceLocator& locator, int32_t& x, int32_t& z);

// Moves cell coordinates outside 0..4096 onto the nearest point of the cell's border: 1 when
// they were moved, 0 when they already lay in the cell.
int32_t NearestCellBorderPoint(SurfaceLocator& locator);

// The cell's edges A->B and A->D (x, z, y) and, as the result, the bilinear height of its four
// corners at U and V (clamped to 0..4096); 0 with the vectors untouched for a locator without a
// section or outside its grid.
int32_t CellEdgeVectors(const SurfaceLocator& locator, LongVector& alongU, LongVector& alongV);

// The cell of a section holding the point, walking from the grid's outline guess
// (GuessSectionCell): 0 with the locator set to the section, cell and U, V, or -1 with the
// locator unchanged.
int32_t FindCellFromGuess(SurfaceLocator& locator, TrackSection* section, const LongVector& point);
