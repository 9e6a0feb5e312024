// Builder of track sections and their vertex grids, written as the TRACKDAT block.
#include "tools/track_writer.h"

#include <algorithm>
#include <cstdio>

#include "engine3d/geometry.h"
#include "platform/bytes.h"

namespace tools {
namespace {

// a * b / 4096 rounded to nearest, in 64 bits (b a 4.12 sine or cosine).
int32_t MulFixed(int64_t a, int64_t b) {
    // The shift rounds down, so adding half of 4096 first gives the nearest value. Exact halves go
    // up: -1.5 becomes -1.
    return static_cast<int32_t>((a * b + 2048) >> 12);
}

// a * num / den rounded to nearest (den > 0).
int32_t Fraction(int64_t a, int64_t num, int64_t den) {
    // Exact halves round away from zero on both sides, 2.5 to 3 and -2.5 to -3, so mirrored
    // offsets stay mirrored.
    const int64_t p = a * num;
    return static_cast<int32_t>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

// The piece builders ask this before dividing by rows - 1 and columns - 1, which a grid of one row
// or column would make zero.
bool GridSizeFits(const PieceOptions& o) {
    return o.columns >= MIN_GRID_SIZE && o.columns <= MAX_GRID_SIZE && o.rows >= MIN_GRID_SIZE &&
           o.rows <= MAX_GRID_SIZE;
}

bool FitsInt16(int64_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

}  // namespace

// Two opposite borders share one word, one filling it from the low end and the other from bit 31
// down. With 5 columns the four edges of the first row take bits 3 to 0 and those of the last row
// bits 31 to 28. At 17 columns each has 16 edges, so the halves meet without overlapping.
WallBit WallBitOf(Border border, int32_t columns, int32_t rows, int32_t k) {
    switch (border) {
        case Border::FirstRow:
            return {false, 1u << (columns - 2 - k)};
        case Border::LastRow:
            return {false, 1u << (31 - k)};
        case Border::FirstColumn:
            return {true, 1u << (31 - k)};
        case Border::LastColumn:
            return {true, 1u << (rows - 2 - k)};
    }
    return {false, 0};
}

// Returns -1 so that a builder can fail in one statement. Callers pass any negative index on and
// leave the message as it is.
int TrackDataBuilder::Fail(const std::string& message) {
    error_ = message;
    return -1;
}

int TrackDataBuilder::AddSection(const SectionSpec& spec) {
    if (spec.columns < MIN_GRID_SIZE || spec.columns > MAX_GRID_SIZE || spec.rows < MIN_GRID_SIZE ||
        spec.rows > MAX_GRID_SIZE)
        return Fail("a section grid has 2 to 17 columns and rows");
    // The product is taken only after both sizes have passed the range check, so it is small and
    // positive.
    if (spec.grid.size() != static_cast<size_t>(spec.columns * spec.rows))
        return Fail("the grid does not hold columns x rows vertices");
    sections_.push_back(spec);
    // The index is the section's position in sections_, which is also its place in the block that
    // Build writes.
    return Count() - 1;
}

// Takes absolute vertex positions, one entry per vertex in each list and row by row, and stores
// them relative to an origin of the section's own. The lists must not be empty, as their extremes
// are read before AddSection checks the count.
int TrackDataBuilder::AddFromPoints(const std::vector<int32_t>& xs, const std::vector<int32_t>& zs,
                                    const std::vector<int32_t>& ys, int32_t heading,
                                    const PieceOptions& options) {
    if (!GridSizeFits(options)) return Fail("a section grid has 2 to 17 columns and rows");
    // The origin sits in the middle of the piece, keeping the relative positions small.
    const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
    const auto [minZ, maxZ] = std::minmax_element(zs.begin(), zs.end());
    SectionSpec spec;
    // Summed in 64 bits, since two large coordinates can overflow 32. Points from 1000 to 41000
    // get the origin 21000 and lie within 20000 of it, which fits 16 bits where 41000 would not.
    spec.x = static_cast<int32_t>((static_cast<int64_t>(*minX) + *maxX) / 2);
    spec.z = static_cast<int32_t>((static_cast<int64_t>(*minZ) + *maxZ) / 2);
    spec.columns = options.columns;
    spec.rows = options.rows;
    spec.heading = heading;
    for (size_t i = 0; i < xs.size(); ++i) {
        const int64_t rx = static_cast<int64_t>(xs[i]) - spec.x;
        const int64_t rz = static_cast<int64_t>(zs[i]) - spec.z;
        // Heights have no origin to be taken from, so they must fit 16 bits as they are.
        if (!FitsInt16(rx) || !FitsInt16(rz) || !FitsInt16(ys[i]))
            return Fail("a vertex lies beyond the 16-bit range of its section");
        spec.grid.push_back({static_cast<int16_t>(rx), static_cast<int16_t>(rz),
                             static_cast<int16_t>(ys[i]), options.info});
    }
    return AddFromSpec(spec, options);
}

// Walls are set by index, so the section has to be accepted first. A rejected one returns before
// any wall is touched.
int TrackDataBuilder::AddFromSpec(SectionSpec& spec, const PieceOptions& options) {
    const int index = AddSection(spec);
    if (index < 0) return index;
    if (options.wallFirstColumn) SetWall(index, Border::FirstColumn);
    if (options.wallLastColumn) SetWall(index, Border::LastColumn);
    if (options.wallFirstRow) SetWall(index, Border::FirstRow);
    if (options.wallLastRow) SetWall(index, Border::LastRow);
    return index;
}

// The bounds are relative to the given origin, which is stored as it is and not moved to the
// middle. Columns run along x and rows along z, both ends included: -1000 to 1000 in 5 columns
// gives -1000, -500, 0, 500 and 1000.
int TrackDataBuilder::AddRectangle(int32_t originX, int32_t originZ, int32_t minX, int32_t minZ,
                                   int32_t maxX, int32_t maxZ, int32_t y,
                                   const PieceOptions& options) {
    if (!GridSizeFits(options)) return Fail("a section grid has 2 to 17 columns and rows");
    SectionSpec spec;
    spec.x = originX;
    spec.z = originZ;
    spec.columns = options.columns;
    spec.rows = options.rows;
    for (int32_t r = 0; r < options.rows; ++r) {
        const int64_t z = minZ + Fraction(maxZ - minZ, r, options.rows - 1);
        for (int32_t k = 0; k < options.columns; ++k) {
            const int64_t x = minX + Fraction(maxX - minX, k, options.columns - 1);
            if (!FitsInt16(x) || !FitsInt16(z) || !FitsInt16(y))
                return Fail("a vertex lies beyond the 16-bit range of its section");
            spec.grid.push_back({static_cast<int16_t>(x), static_cast<int16_t>(z),
                                 static_cast<int16_t>(y), options.info});
        }
    }
    return AddFromSpec(spec, options);
}

// Lays a piece from the cursor along its heading and moves the cursor to the far end, so that
// calls can be chained. With a sine of 0 and a cosine of 4096 the rows advance along +z and the
// columns along +x.
int TrackDataBuilder::AddStraight(TrackCursor& cursor, int32_t length, int32_t rise,
                                  const PieceOptions& options) {
    if (!GridSizeFits(options)) return Fail("a section grid has 2 to 17 columns and rows");
    const int32_t s = FixedSin(cursor.heading), c = FixedCos(cursor.heading);
    std::vector<int32_t> xs, zs, ys;
    for (int32_t r = 0; r < options.rows; ++r) {
        const int32_t along = Fraction(length, r, options.rows - 1);
        const int32_t y = cursor.y + Fraction(rise, r, options.rows - 1);
        for (int32_t k = 0; k < options.columns; ++k) {
            // Columns run along (cos h, -sin h), so the cells wind the way the game expects.
            const int32_t across =
                Fraction(options.width, k, options.columns - 1) - options.width / 2;
            // The forward step and the sideways step are rotated separately and added. A width of
            // 600 in 4 columns gives the sideways offsets -300, -100, 100 and 300.
            xs.push_back(cursor.x + MulFixed(along, s) + MulFixed(across, c));
            zs.push_back(cursor.z + MulFixed(along, c) - MulFixed(across, s));
            ys.push_back(y);
        }
    }
    const int index = AddFromPoints(xs, zs, ys, cursor.heading, options);
    // The cursor moves only after the section is accepted, so a failed call leaves it where it
    // was.
    if (index < 0) return index;
    // The same expression placed the last row, where along equals length. The next straight piece
    // with the same heading, width and columns therefore starts on exactly these vertices.
    cursor.x += MulFixed(length, s);
    cursor.z += MulFixed(length, c);
    cursor.y += rise;
    return index;
}

int TrackDataBuilder::AddCurve(TrackCursor& cursor, int32_t radius, int32_t turn, int32_t rise,
                               const PieceOptions& options) {
    if (!GridSizeFits(options)) return Fail("a section grid has 2 to 17 columns and rows");
    // Keeps the inner edge from passing the centre, where the cells would turn inside out.
    if (radius <= options.width / 2) return Fail("the curve's radius must exceed half its width");
    // The centre lies on the side the curve bends to; a positive turn bends towards +side.
    const int32_t sign = turn >= 0 ? 1 : -1;
    // The centre lies one radius to the side of the cursor along (cos h, -sin h). With heading 0,
    // radius 1000 and a positive turn it is at x + 1000 and the same z.
    const int64_t cx =
        cursor.x + MulFixed(static_cast<int64_t>(radius) * sign, FixedCos(cursor.heading));
    const int64_t cz =
        cursor.z - MulFixed(static_cast<int64_t>(radius) * sign, FixedSin(cursor.heading));
    std::vector<int32_t> xs, zs, ys;
    int32_t endX = cursor.x, endZ = cursor.z;
    for (int32_t r = 0; r < options.rows; ++r) {
        // Rows are spaced evenly in angle, from the cursor's heading to heading + turn, both
        // included.
        const int32_t h = cursor.heading + Fraction(turn, r, options.rows - 1);
        const int32_t s = FixedSin(h), c = FixedCos(h);
        const int32_t y = cursor.y + Fraction(rise, r, options.rows - 1);
        for (int32_t k = 0; k < options.columns; ++k) {
            const int32_t across =
                Fraction(options.width, k, options.columns - 1) - options.width / 2;
            // Distance from the centre: the radius less the offset towards the centre.
            const int64_t fromCentre =
                static_cast<int64_t>(radius) - static_cast<int64_t>(across) * sign;
            // Steps back from the centre by the column's own radius. With heading 0, radius 1000
            // and offset 300, a positive turn gives 700 from a centre at x + 1000 and a negative
            // one 1300 from a centre at x - 1000. Both land on x + 300, so the columns keep their
            // order whichever way the curve bends.
            xs.push_back(static_cast<int32_t>(cx - MulFixed(fromCentre * sign, c)));
            zs.push_back(static_cast<int32_t>(cz + MulFixed(fromCentre * sign, s)));
            ys.push_back(y);
        }
        // The middle of the road at this row, overwritten each time, so after the loop it holds
        // the end of the curve.
        endX = static_cast<int32_t>(cx - MulFixed(static_cast<int64_t>(radius) * sign, c));
        endZ = static_cast<int32_t>(cz + MulFixed(static_cast<int64_t>(radius) * sign, s));
    }
    // The section carries the heading at its start. The turn reaches only the cursor, for the next
    // piece.
    const int index = AddFromPoints(xs, zs, ys, cursor.heading, options);
    if (index < 0) return index;
    cursor.x = endX;
    cursor.z = endZ;
    cursor.y += rise;
    // The sum is not wrapped to one turn, so the heading keeps growing over successive curves in
    // the same direction.
    cursor.heading += turn;
    return index;
}

// Builds a level straight piece whose middle lies over the middle of section `lower`, on a heading
// 1024 units further round. Everything needed from the lower section is read before AddStraight
// appends to sections_.
int TrackDataBuilder::AddBridge(int lower, int32_t length, int32_t clearance,
                                const PieceOptions& options, TrackCursor* end) {
    if (lower < 0 || lower >= Count()) return Fail("no such section to bridge");
    const SectionSpec& under = sections_[static_cast<size_t>(lower)];
    const GridVertex& a = under.At(0, 0);
    const GridVertex& b = under.At(0, under.columns - 1);
    const GridVertex& c = under.At(under.rows - 1, under.columns - 1);
    const GridVertex& d = under.At(under.rows - 1, 0);
    // The mean of the four corners, which are relative to the section, moved to world coordinates
    // by its origin.
    const int32_t midX = under.x + (a.X + b.X + c.X + d.X) / 4;
    const int32_t midZ = under.z + (a.Z + b.Z + c.Z + d.Z) / 4;
    // Heights grow downwards, so the highest vertex has the smallest Y and the clearance is
    // subtracted: -40 with a clearance of 500 puts the bridge at -540.
    int32_t highest = INT32_MAX;
    for (const GridVertex& v : under.grid) highest = std::min<int32_t>(highest, v.Y);
    TrackCursor cursor{0, 0, highest - clearance, under.heading + 1024};
    // Starts half the length before the middle, so that the piece reaches equally far on both
    // sides.
    cursor.x = midX - MulFixed(length / 2, FixedSin(cursor.heading));
    cursor.z = midZ - MulFixed(length / 2, FixedCos(cursor.heading));
    const int index = AddStraight(cursor, length, 0, options);
    // AddStraight has moved the cursor to the far end by now. The caller's cursor is written only
    // on success, and a null `end` skips it.
    if (index >= 0 && end) *end = cursor;
    return index;
}

// A negative k walls the whole border, any other only edge k, which has to exist on that border.
// The section must be an index that an Add call returned. Bits are only added, so walls set
// earlier stay.
void TrackDataBuilder::SetWall(int section, Border border, int32_t k) {
    SectionSpec& s = sections_[static_cast<size_t>(section)];
    // A border has one edge fewer than it has vertices.
    const int32_t edges =
        (border == Border::FirstRow || border == Border::LastRow) ? s.columns - 1 : s.rows - 1;
    for (int32_t e = (k < 0 ? 0 : k); e < (k < 0 ? edges : k + 1); ++e) {
        const WallBit w = WallBitOf(border, s.columns, s.rows, e);
        (w.sideWalls ? s.sideWalls : s.endWalls) |= w.bit;
    }
}

std::vector<uint8_t> TrackDataBuilder::Build() const {
    std::vector<uint8_t> out;
    // Grid offsets count from the start of the block, and the grids follow all the section
    // records. Two sections with 2 x 2 grids have offsets 96 and 128: two records of 48 bytes,
    // then 32 bytes for the first grid. The fields written below must add up to
    // sizeof(TrackSection), or every offset is wrong.
    uint32_t gridOffset = static_cast<uint32_t>(sections_.size() * sizeof(TrackSection));
    for (const SectionSpec& s : sections_) {
        AppendLE32(out, s.x);
        AppendLE32(out, s.z);
        AppendLE32(out, s.reserved);
        AppendLE32(out, s.endWalls);
        AppendLE32(out, s.sideWalls);
        AppendLE32(out, s.columns);
        AppendLE32(out, s.rows);
        out.insert(out.end(), 12, 0);  // load scratch
        AppendLE32(out, 0);            // level group
        AppendLE32(out, gridOffset);
        gridOffset += static_cast<uint32_t>(s.grid.size() * sizeof(GridVertex));
    }
    // The grids must follow in the same order as the records above, because the offsets were added
    // up in that order.
    for (const SectionSpec& s : sections_) {
        for (const GridVertex& v : s.grid) {
            AppendLE16(out, v.X);
            AppendLE16(out, v.Z);
            AppendLE16(out, v.Y);
            AppendLE16(out, v.Info);
        }
    }
    return out;
}

int64_t TrackDataBuilder::AppendTo(std::vector<uint8_t>& worldFile,
                                   const std::vector<std::string>& textureNames) const {
    // All names are checked before the first byte is added, so a return of -1 leaves worldFile
    // unchanged.
    for (const std::string& name : textureNames)
        if (name.empty() || name.size() > 8) return -1;
    while (worldFile.size() % 4 != 0) worldFile.push_back(0);
    worldFile.insert(worldFile.end(), 8, 0);  // the zero slot that ends the names
    // Written backwards so that a reader stepping back from the tag meets the names in their given
    // order. For A and B the slots are zero, B, A, the unused one, then the tag.
    for (auto it = textureNames.rbegin(); it != textureNames.rend(); ++it) {
        std::string slot = *it;
        // Shorter names are filled up with zeros. A name of eight characters fills its slot and
        // has no terminator.
        slot.resize(8, '\0');
        worldFile.insert(worldFile.end(), slot.begin(), slot.end());
    }
    worldFile.insert(worldFile.end(), 8, 0);  // not a name
    // The returned offset is that of the tag, and the block starts 8 bytes later. What was added
    // since the padding is in slots of 8, so both stay on a multiple of 4.
    const int64_t tag = static_cast<int64_t>(worldFile.size());
    const char* name = "TRACKDAT";
    // Copies the eight letters without the string's terminator, which would shift the block by a
    // byte.
    worldFile.insert(worldFile.end(), name, name + 8);
    const std::vector<uint8_t> block = Build();
    worldFile.insert(worldFile.end(), block.begin(), block.end());
    return tag;
}

// Writes the bare block, without the names and the tag that AppendTo puts before it. With no
// sections the file is empty and the call still succeeds.
bool TrackDataBuilder::WriteFile(const std::string& path) {
    const std::vector<uint8_t> block = Build();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error_ = "cannot create " + path;
        return false;
    }
    // The result is kept rather than acted on, because the file has to be closed either way.
    const bool ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    // fclose comes first in the condition so that it runs even after a short write. It is checked
    // because buffered bytes may reach the disk only then. A file that failed part way is left in
    // place.
    if (std::fclose(f) != 0 || !ok) {
        error_ = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace tools
