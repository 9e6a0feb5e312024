// Builder of track sections and their vertex grids, written as the world file's TRACKDAT block:
// straights, slopes, curves, bridges over other sections, or any grid given vertex by vertex.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "race/track_sections.h"

namespace tools {

// Where the next piece starts: a point on the centre line of the road, its height (smaller is
// higher) and the direction of travel, 4096 per turn, moving along (sin h, cos h) in x and z.
struct TrackCursor {
    int32_t x, z, y;
    int32_t heading;
};

// The borders of a section's grid, as the wall bits name them.
enum class Border { FirstRow, LastRow, FirstColumn, LastColumn };

// One section under construction: its record's fields and its grid, row after row, with x and z
// relative to the origin and y absolute.
struct SectionSpec {
    int32_t x = 0, z = 0;
    int32_t columns = 2, rows = 2;
    uint32_t endWalls = 0, sideWalls = 0;
    int32_t reserved = 0;
    std::vector<GridVertex> grid;
    int32_t heading = 0;  // direction from the first row to the last (for bridges over it)

    GridVertex& At(int32_t row, int32_t column) { return grid[row * columns + column]; }
    const GridVertex& At(int32_t row, int32_t column) const { return grid[row * columns + column]; }
};

// How a piece of road is laid out across and what it carries.
struct PieceOptions {
    int32_t width = 1024;  // across the road, first column to last
    int32_t columns = 5;   // vertices across
    int32_t rows = 5;      // vertices along
    uint16_t info = 0;     // Info of every vertex: surface code << 12 | texture record
    bool wallFirstColumn = false, wallLastColumn = false;
    bool wallFirstRow = false, wallLastRow = false;
};

// The wall bit of edge k of a border, edges numbered by increasing column (rows) or row
// (columns): which mask it lives in and the bit.
struct WallBit {
    bool sideWalls;  // false: EndWalls
    uint32_t bit;
};
WallBit WallBitOf(Border border, int32_t columns, int32_t rows, int32_t k);

class TrackDataBuilder {
public:
    // Adds a section with an explicit grid; returns its index, or -1 (see Error()).
    int AddSection(const SectionSpec& spec);

    // A flat section at the given origin whose grid spans minX..maxX (columns) and minZ..maxZ
    // (rows) relative to it, at height y. Returns its index, or -1.
    int AddRectangle(int32_t originX, int32_t originZ, int32_t minX, int32_t minZ, int32_t maxX,
                     int32_t maxZ, int32_t y, const PieceOptions& options);

    // A straight of the given length from the cursor along its heading; its height changes by
    // `rise` from the first row to the last (a negative rise climbs), so a non-zero rise makes a
    // slope. The cursor moves to the end. Returns the section index, or -1.
    int AddStraight(TrackCursor& cursor, int32_t length, int32_t rise, const PieceOptions& options);

    // A curve of the given centre-line radius turning the heading by `turn` (positive bends
    // towards the last column), with the height changing by `rise`. The cursor moves to the end.
    int AddCurve(TrackCursor& cursor, int32_t radius, int32_t turn, int32_t rise,
                 const PieceOptions& options);

    // A straight of the given length crossing the middle of section `lower` at right angles,
    // `clearance` units above its highest vertex. Returns the bridge's index, or -1; `end`, when
    // given, receives the cursor at the bridge's far end for the road that goes on from it.
    int AddBridge(int lower, int32_t length, int32_t clearance, const PieceOptions& options,
                  TrackCursor* end = nullptr);

    // Marks edge k of a border of a section as a wall, or every edge of it (k < 0).
    void SetWall(int section, Border border, int32_t k = -1);

    SectionSpec& Section(int index) { return sections_[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(sections_.size()); }
    const std::string& Error() const { return error_; }

    // The TRACKDAT block: the 48-byte records, then each grid, little-endian.
    std::vector<uint8_t> Build() const;

    // Appends the block to a world file in the form the loader searches: padding to a multiple of
    // 4, the world texture names in 8-byte slots read backwards from the tag (a zero slot ends
    // them), 8 bytes that are not a name, the tag "TRACKDAT", then the block. Returns the tag's
    // offset, or -1 when a name is empty or longer than 8 characters.
    int64_t AppendTo(std::vector<uint8_t>& worldFile,
                     const std::vector<std::string>& textureNames) const;

    // Writes the block alone to a file; false (see Error()) when it cannot be written.
    bool WriteFile(const std::string& path);

private:
    int Fail(const std::string& message);
    int AddFromPoints(const std::vector<int32_t>& xs, const std::vector<int32_t>& zs,
                      const std::vector<int32_t>& ys, int32_t heading, const PieceOptions& options);
    int AddFromSpec(SectionSpec& spec, const PieceOptions& options);

    std::vector<SectionSpec> sections_;
    std::string error_;
};

}  // namespace tools
