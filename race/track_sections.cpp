// The circuit's track sections: taking the TRACKDAT block in and building the section bounds.
#include "race/track_sections.h"

#include <bit>
#include <cstdio>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/debug.h"

// Takes the track block in place: the sections and their grids stay in the caller's memory, and
// the shared TrackSections points into it, so that memory must outlive the sections.
// InstallTrackSections checks the block before anything is stored. BuildSectionBounds then
// measures each grid and sorts the sections into two coarse square indexes, one over their real
// extents and one over the fixed search range. The point lookups read those indexes and answer -1
// while they do not match the installed sections, which makes SectionCandidates walk the whole
// array instead.
static_assert(std::endian::native == std::endian::little, "the section records are little-endian");

namespace {
// How far from its origin a section's vertices can lie for the square test.
constexpr int32_t SECTION_NEAR_REACH = 2304;
}  // namespace

TrackSectionArray TrackSections;
// Indexed by section number; entries from TrackSections.Count on are not written by
// BuildSectionBounds.
SectionBounds SectionBoundsTable[MAX_TRACK_SECTIONS];
int32_t MaxSectionHeightGap;
WallScratchValues WallScratch;

GridVertex* SectionGrid(const TrackSection* array, const TrackSection& section) {
    // The records are byte-aligned, so the grid can sit at any offset of the block.
    auto* base = reinterpret_cast<uint8_t*>(const_cast<TrackSection*>(array));
    // The offset counts from the start of the array, not from the record, so `array` must be the
    // one the section belongs to.
    return reinterpret_cast<GridVertex*>(base + section.Grid);
}

GridVertex* SectionGrid(const TrackSection& section) {
    return SectionGrid(TrackSections.Sections, section);
}

void ClearTrackSections() {
    TrackSections = {nullptr, 0, 0};
}

// The reason sits in one static buffer, so the next refused block overwrites the text returned
// here.
const char* CheckTrackSections(const uint8_t* data, uint32_t bytes) {
    static char reason[96];
    if (!data || bytes < sizeof(TrackSection)) {
        std::snprintf(reason, sizeof reason, "%u bytes hold no section record", bytes);
        return reason;
    }
    auto* sections = reinterpret_cast<const TrackSection*>(data);
    // The first grid follows the array directly, so its offset gives the count (rounded up).
    const uint64_t firstGrid = sections[0].Grid;
    // With the first grid at byte 96 this gives (96 + 47) / 48 = 2 records; at byte 100 it gives
    // 147 / 48 = 3.
    const uint64_t count = (firstGrid + sizeof(TrackSection) - 1) / sizeof(TrackSection);
    if (count > static_cast<uint64_t>(MAX_TRACK_SECTIONS)) {
        std::snprintf(reason, sizeof reason, "%llu sections, at most %d fit",
                      static_cast<unsigned long long>(count), MAX_TRACK_SECTIONS);
        return reason;
    }
    // The whole array has to lie in the block before the loop below reads any record past the
    // first.
    if (count * sizeof(TrackSection) > bytes) {
        std::snprintf(reason, sizeof reason, "%llu sections run past the %u-byte block",
                      static_cast<unsigned long long>(count), bytes);
        return reason;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const TrackSection& s = sections[i];
        const int32_t columns = s.Columns, rows = s.Rows;
        // Checked before the grid's end is worked out: with both sizes at most 17 the product
        // columns * rows stays at 289 or less.
        if (columns < MIN_GRID_SIZE || columns > MAX_GRID_SIZE || rows < MIN_GRID_SIZE ||
            rows > MAX_GRID_SIZE) {
            std::snprintf(reason, sizeof reason, "section %d has a %d x %d grid, 2 to 17 allowed",
                          static_cast<int>(i), columns, rows);
            return reason;
        }
        // Summed in 64 bits, so a grid offset near the top of the 32-bit range cannot wrap round
        // to a small end and pass.
        const uint64_t end = static_cast<uint64_t>(s.Grid) +
                             static_cast<uint64_t>(columns * rows) * sizeof(GridVertex);
        if (end > bytes) {
            std::snprintf(reason, sizeof reason, "grid of section %d runs past the %u-byte block",
                          static_cast<int>(i), bytes);
            return reason;
        }
    }
    return nullptr;
}

int32_t InstallTrackSections(uint8_t* data, uint32_t bytes) {
    // Cleared before the check, so a refused block leaves no sections rather than the previous
    // circuit's.
    ClearTrackSections();
    if (const char* fault = CheckTrackSections(data, bytes)) {
        DebugPrint("TRACKDAT: %s", fault);
        return -1;
    }
    auto* sections = reinterpret_cast<TrackSection*>(data);
    // The same rounding as in CheckTrackSections; the two must agree, since only that many records
    // were checked.
    const uint64_t count =
        (uint64_t{sections[0].Grid} + sizeof(TrackSection) - 1) / sizeof(TrackSection);
    // Load-time fields: cleared here, filled by the world shading and the section grouping.
    for (uint64_t i = 0; i < count; ++i) {
        std::memset(sections[i].LoadScratch, 0, sizeof sections[i].LoadScratch);
        // Group 0 passes every group test, so until the grouping fills this in, a search takes
        // sections of any level.
        sections[i].LevelGroup = 0;
    }
    TrackSections = {sections, static_cast<int32_t>(count), bytes};
    return static_cast<int32_t>(count);
}

namespace {

// A grid of BUCKETS x BUCKETS cells over boxes around the sections, each cell listing the
// sections whose box reaches into it, in order.
constexpr int32_t BUCKETS = 32;
// Start holds running totals up to this number and must fit its 16 bits.
constexpr int32_t BUCKET_ENTRIES = 16384;
// With both ends within 2^29 of zero, a difference of two box edges stays within 2^30 and fits in
// 32 bits.
constexpr int32_t INDEX_LIMIT = 1 << 29;  // sections beyond it are not indexed

// The sections of cell k are Entries[Start[k]] up to, but not including, Entries[Start[k + 1]].
// Sections and Count record which array the index was built for.
struct SectionIndex {
    const TrackSection* Sections;
    int32_t Count;
    int32_t LowX, LowZ, HighX, HighZ;
    int32_t Shift;
    uint16_t Start[BUCKETS * BUCKETS + 1];
    uint16_t Entries[BUCKET_ENTRIES];
};
SectionIndex BoundsIndex{};  // the sections' bounds
SectionIndex SearchIndex{};  // the section search's range around each origin

// Builds an index over the boxes origin +- (halfX(i), halfZ(i)); none when they lie too far out
// or need too many entries.
template <typename HalfX, typename HalfZ>
void BuildSectionIndex(SectionIndex& index, HalfX halfX, HalfZ halfZ) {
    // Stays null until the last step, so each early return leaves an index that the lookup
    // refuses, whatever its other fields hold.
    index.Sections = nullptr;
    const int32_t n = TrackSections.Count;
    if (n <= 0) return;
    int64_t lowX = INT64_MAX, lowZ = INT64_MAX, highX = INT64_MIN, highZ = INT64_MIN;
    for (int32_t i = 0; i < n; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        lowX = std::min(lowX, int64_t{s.X} - halfX(i));
        highX = std::max(highX, int64_t{s.X} + halfX(i));
        lowZ = std::min(lowZ, int64_t{s.Z} - halfZ(i));
        highZ = std::max(highZ, int64_t{s.Z} + halfZ(i));
    }
    if (lowX < -INDEX_LIMIT || lowZ < -INDEX_LIMIT || highX > INDEX_LIMIT || highZ > INDEX_LIMIT)
        return;
    // The smallest shift that fits both extents into 32 cells. An extent of 100000 gives 48 at
    // shift 11 and 24 at shift 12, so cells are 4096 units wide.
    int32_t shift = 0;
    while (((highX - lowX) >> shift) >= BUCKETS || ((highZ - lowZ) >> shift) >= BUCKETS) ++shift;
    index.LowX = static_cast<int32_t>(lowX);
    index.LowZ = static_cast<int32_t>(lowZ);
    index.HighX = static_cast<int32_t>(highX);
    index.HighZ = static_cast<int32_t>(highZ);
    index.Shift = shift;
    // Both ends are included, and the shift chosen above keeps them within 0 to 31.
    auto range = [&](int32_t i, int32_t& x0, int32_t& x1, int32_t& z0, int32_t& z1) {
        const TrackSection& s = TrackSections.Sections[i];
        x0 = (s.X - halfX(i) - index.LowX) >> shift;
        x1 = (s.X + halfX(i) - index.LowX) >> shift;
        z0 = (s.Z - halfZ(i) - index.LowZ) >> shift;
        z1 = (s.Z + halfZ(i) - index.LowZ) >> shift;
    };
    int32_t counts[BUCKETS * BUCKETS] = {};
    int32_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t x0, x1, z0, z1;
        range(i, x0, x1, z0, z1);
        total += (x1 - x0 + 1) * (z1 - z0 + 1);
        if (total > BUCKET_ENTRIES) return;  // too many to list: no index
        for (int32_t bz = z0; bz <= z1; ++bz)
            for (int32_t bx = x0; bx <= x1; ++bx) ++counts[bz * BUCKETS + bx];
    }
    // Running totals turn counts into list starts: counts 2, 0, 3 give starts 0, 2, 2, 5.
    index.Start[0] = 0;
    for (int32_t k = 0; k < BUCKETS * BUCKETS; ++k)
        index.Start[k + 1] = static_cast<uint16_t>(index.Start[k] + counts[k]);
    int32_t fill[BUCKETS * BUCKETS];
    for (int32_t k = 0; k < BUCKETS * BUCKETS; ++k) fill[k] = index.Start[k];
    // Going through the sections in rising order keeps every cell's list in section order, which
    // the searches rely on when they settle ties.
    for (int32_t i = 0; i < n; ++i) {
        int32_t x0, x1, z0, z1;
        range(i, x0, x1, z0, z1);
        for (int32_t bz = z0; bz <= z1; ++bz)
            for (int32_t bx = x0; bx <= x1; ++bx)
                index.Entries[fill[bz * BUCKETS + bx]++] = static_cast<uint16_t>(i);
    }
    index.Sections = TrackSections.Sections;
    index.Count = n;
}

int32_t SectionsFromIndex(const SectionIndex& index, int32_t x, int32_t z,
                          const uint16_t** list) {
    if (index.Sections == nullptr || index.Sections != TrackSections.Sections ||
        index.Count != TrackSections.Count)
        return -1;
    *list = index.Entries;
    // Outside the indexed area no box can hold the point. This also keeps the cell number below
    // inside the table.
    if (x < index.LowX || x > index.HighX || z < index.LowZ || z > index.HighZ) return 0;
    const int32_t k =
        ((z - index.LowZ) >> index.Shift) * BUCKETS + ((x - index.LowX) >> index.Shift);
    *list = index.Entries + index.Start[k];
    return index.Start[k + 1] - index.Start[k];
}

}  // namespace

void BuildSectionBounds() {
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        const GridVertex* grid = SectionGrid(s);
        // The starting heights lie beyond the 16-bit range of a vertex, so the first vertex
        // replaces both.
        SectionBounds b{0, 0, 1048576, -1048576};
        for (int32_t k = 0; k < s.Columns * s.Rows; ++k) {
            const int32_t ax = WrapAbs(grid[k].X), az = WrapAbs(grid[k].Z), y = grid[k].Y;
            if (ax > b.MaxAbsX) b.MaxAbsX = ax;
            if (az > b.MaxAbsZ) b.MaxAbsZ = az;
            if (y < b.MinY) b.MinY = y;
            if (y > b.MaxY) b.MaxY = y;
        }
        SectionBoundsTable[i] = b;
    }
    // Must follow the loop above, because the box sizes are read from SectionBoundsTable.
    BuildSectionIndex(
        BoundsIndex, [](int32_t i) { return SectionBoundsTable[i].MaxAbsX; },
        [](int32_t i) { return SectionBoundsTable[i].MaxAbsZ; });
    BuildSectionIndex(
        SearchIndex, [](int32_t) { return SECTION_SEARCH_RANGE; },
        [](int32_t) { return SECTION_SEARCH_RANGE; });
}

int32_t SectionsAroundPoint(int32_t x, int32_t z, const uint16_t** list) {
    return SectionsFromIndex(BoundsIndex, x, z, list);
}

int32_t SectionsInSearchRange(int32_t x, int32_t z, const uint16_t** list) {
    return SectionsFromIndex(SearchIndex, x, z, list);
}

// Writes into the installed block itself, so the walls return only with freshly loaded data.
void ClearWallMasks() {
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        TrackSections.Sections[i].EndWalls = 0;
        TrackSections.Sections[i].SideWalls = 0;
    }
}

bool SectionNearSquare(const TrackSection& section, int32_t x, int32_t z, int32_t half) {
    const int64_t reach = int64_t{SECTION_NEAR_REACH} + half;
    const int64_t dx = int64_t{x} - section.X, dz = int64_t{z} - section.Z;
    if (dx > reach || dx < -reach || dz > reach || dz < -reach) return false;
    const GridVertex* grid = SectionGrid(section);
    const int32_t vertices = section.Columns * section.Rows;
    // Only vertices count: a square lying wholly inside a cell, without reaching a corner, gives
    // false.
    for (int32_t i = 0; i < vertices; ++i) {
        const int64_t vx = dx - grid[i].X, vz = dz - grid[i].Z;
        if (vx >= -half && vx <= half && vz >= -half && vz <= half) return true;
    }
    return false;
}
