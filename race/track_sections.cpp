// The circuit's track sections: taking the TRACKDAT block in and building the section bounds.
#include "race/track_sections.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/debug.h"

static_assert(std::endian::native == std::endian::little, "the section records are little-endian");

TrackSectionArray TrackSections;
SectionBounds SectionBoundsTable[MAX_TRACK_SECTIONS];
int32_t MaxSectionHeightGap;
WallScratchValues WallScratch;

GridVertex* SectionGrid(const TrackSection* array, const TrackSection& section) {
    // The records are byte-aligned, so the grid can sit at any offset of the block.
    auto* base = reinterpret_cast<uint8_t*>(const_cast<TrackSection*>(array));
    return reinterpret_cast<GridVertex*>(base + section.Grid);
}

GridVertex* SectionGrid(const TrackSection& section) {
    return SectionGrid(TrackSections.Sections, section);
}

void ClearTrackSections() {
    TrackSections = {nullptr, 0, 0};
}

const char* CheckTrackSections(const uint8_t* data, uint32_t bytes) {
    static char reason[96];
    if (!data || bytes < sizeof(TrackSection)) {
        std::snprintf(reason, sizeof reason, "%u bytes hold no section record", bytes);
        return reason;
    }
    auto* sections = reinterpret_cast<const TrackSection*>(data);
    // The first grid follows the array directly, so its offset gives the count (rounded up).
    const uint64_t firstGrid = sections[0].Grid;
    const uint64_t count = (firstGrid + sizeof(TrackSection) - 1) / sizeof(TrackSection);
    if (count > static_cast<uint64_t>(MAX_TRACK_SECTIONS)) {
        std::snprintf(reason, sizeof reason, "%llu sections, at most %d fit",
                      static_cast<unsigned long long>(count), MAX_TRACK_SECTIONS);
        return reason;
    }
    if (count * sizeof(TrackSection) > bytes) {
        std::snprintf(reason, sizeof reason, "%llu sections run past the %u-byte block",
                      static_cast<unsigned long long>(count), bytes);
        return reason;
    }
    for (uint64_t i = 0; i < count; ++i) {
        const TrackSection& s = sections[i];
        const int32_t columns = s.Columns, rows = s.Rows;
        if (columns < MIN_GRID_SIZE || columns > MAX_GRID_SIZE || rows < MIN_GRID_SIZE ||
            rows > MAX_GRID_SIZE) {
            std::snprintf(reason, sizeof reason, "section %d has a %d x %d grid, 2 to 17 allowed",
                          static_cast<int>(i), columns, rows);
            return reason;
        }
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
    ClearTrackSections();
    if (const char* fault = CheckTrackSections(data, bytes)) {
        DebugPrint("TRACKDAT: %s", fault);
        return -1;
    }
    auto* sections = reinterpret_cast<TrackSection*>(data);
    const uint64_t count =
        (uint64_t{sections[0].Grid} + sizeof(TrackSection) - 1) / sizeof(TrackSection);
    // Load-time fields: cleared here, filled by the world shading and the section grouping.
    for (uint64_t i = 0; i < count; ++i) {
        std::memset(sections[i].LoadScratch, 0, sizeof sections[i].LoadScratch);
        sections[i].LevelGroup = 0;
    }
    TrackSections = {sections, static_cast<int32_t>(count), bytes};
    return static_cast<int32_t>(count);
}

void BuildSectionBounds() {
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        const GridVertex* grid = SectionGrid(s);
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
}
