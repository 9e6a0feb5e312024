// The builder of track sections: the block layout, the shapes, the tagged form and the file.
#include "tools/track_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/support/track.h"

namespace {

// Builds track pieces and checks them both as specs and as bytes. The block tests decode fields at
// fixed offsets with U32At and I16At, and the wall test pins which bit stands for which edge. The
// cursor tests chain a straight into curves and check position, height, heading and winding.
// Further tests cover refused pieces, the tagged form appended to another file, and the block
// written to disk.
uint32_t U32At(const std::vector<uint8_t>& b, size_t offset) {
    return static_cast<uint32_t>(b[offset]) | (static_cast<uint32_t>(b[offset + 1]) << 8) |
           (static_cast<uint32_t>(b[offset + 2]) << 16) |
           (static_cast<uint32_t>(b[offset + 3]) << 24);
}
int16_t I16At(const std::vector<uint8_t>& b, size_t offset) {
    // The cast brings back the sign: the bytes D8 FF become 0xFFD8, which is -40.
    return static_cast<int16_t>(b[offset] | (b[offset + 1] << 8));
}

using testing_support::Grid;

TEST(TrackWriter, BlockIsRecordsThenGridsLittleEndian) {
    tools::TrackDataBuilder builder;
    tools::PieceOptions options = Grid(3, 2);
    options.info = 0x5123;
    options.wallLastColumn = true;
    ASSERT_EQ(builder.AddRectangle(-70000, 300, 0, 0, 512, 256, -40, options), 0);
    ASSERT_EQ(builder.AddRectangle(1000, 2000, -10, -20, 10, 20, 7, Grid(2, 4)), 1);
    const std::vector<uint8_t> b = builder.Build();
    // Two records of 48 bytes, then 3 * 2 and 2 * 4 vertices of 8 bytes each, 208 in all.
    ASSERT_EQ(b.size(), 2 * 48 + (6 + 8) * 8u);
    EXPECT_EQ(static_cast<int32_t>(U32At(b, 0x00)), -70000);
    EXPECT_EQ(U32At(b, 0x04), 300u);
    EXPECT_EQ(U32At(b, 0x10), 1u);  // last column, one edge: bit 0 of SideWalls
    EXPECT_EQ(U32At(b, 0x14), 3u);
    EXPECT_EQ(U32At(b, 0x18), 2u);
    for (size_t k = 0x1C; k < 0x2C; ++k) EXPECT_EQ(b[k], 0) << k;
    EXPECT_EQ(U32At(b, 0x2C), 96u);            // the first grid follows the array
    EXPECT_EQ(U32At(b, 48 + 0x2C), 96u + 48);  // then the second
    EXPECT_EQ(I16At(b, 96 + 8 * 2), 512);      // vertex (0, 2): x, z, y, info
    EXPECT_EQ(I16At(b, 96 + 8 * 2 + 2), 0);
    EXPECT_EQ(I16At(b, 96 + 8 * 2 + 4), -40);
    EXPECT_EQ(static_cast<uint16_t>(I16At(b, 96 + 8 * 2 + 6)), 0x5123);
    EXPECT_EQ(I16At(b, 144 + 8 * 7 + 2), 20);  // the second grid's last vertex
}

TEST(TrackWriter, WallBitsOfEachBorder) {
    struct Case {
        tools::Border border;
        int32_t columns, rows, k;
        bool sideWalls;
        uint32_t bit;
    };
    // First row and last column count down, from bit columns - 2 or rows - 2 at k 0, so 5 columns
    // give bit 3. Last row and first column go down from bit 31, so k 2 gives bit 29. With 17
    // vertices the 16 edges fill exactly half the word, and the two borders sharing it do not
    // overlap.
    const Case cases[] = {
        {tools::Border::FirstRow, 5, 4, 0, false, 1u << 3},
        {tools::Border::FirstRow, 17, 4, 0, false, 1u << 15},
        {tools::Border::FirstRow, 5, 4, 3, false, 1u << 0},
        {tools::Border::LastRow, 5, 4, 0, false, 1u << 31},
        {tools::Border::LastRow, 17, 4, 15, false, 1u << 16},
        {tools::Border::FirstColumn, 5, 4, 2, true, 1u << 29},
        {tools::Border::LastColumn, 5, 4, 0, true, 1u << 2},
        {tools::Border::LastColumn, 5, 17, 15, true, 1u << 0},
    };
    for (const Case& c : cases) {
        const tools::WallBit w = tools::WallBitOf(c.border, c.columns, c.rows, c.k);
        EXPECT_EQ(w.sideWalls, c.sideWalls);
        EXPECT_EQ(w.bit, c.bit) << static_cast<int>(c.border) << " k " << c.k;
    }
    tools::TrackDataBuilder builder;
    tools::PieceOptions options = Grid(5, 4);
    options.wallFirstRow = options.wallLastRow = options.wallFirstColumn = true;
    builder.AddRectangle(0, 0, 0, 0, 100, 100, 0, options);
    // Five columns make 4 edges, the low four bits for the first row and the top four for the
    // last. Four rows make 3 edges, the top three bits for the first column.
    EXPECT_EQ(builder.Section(0).endWalls, 0xF000000Fu);
    EXPECT_EQ(builder.Section(0).sideWalls, 0xE0000000u);
}

// Every cell of a built piece winds the way the game's edge tests expect.
void ExpectCellsWound(const tools::SectionSpec& s) {
    for (int32_t r = 0; r < s.rows - 1; ++r)
        for (int32_t c = 0; c < s.columns - 1; ++c) {
            // The cell is split along the diagonal from a to cc, and both triangles must have a
            // positive cross product. A cell folded flat gives 0 and fails as well.
            const PackedPoint a = PackPoint(s.At(r, c).X, s.At(r, c).Z);
            const PackedPoint b = PackPoint(s.At(r, c + 1).X, s.At(r, c + 1).Z);
            const PackedPoint cc = PackPoint(s.At(r + 1, c + 1).X, s.At(r + 1, c + 1).Z);
            const PackedPoint d = PackPoint(s.At(r + 1, c).X, s.At(r + 1, c).Z);
            EXPECT_GT(Cross2D(a, b, cc), 0) << r << "," << c;
            EXPECT_GT(Cross2D(cc, d, a), 0) << r << "," << c;
        }
}

TEST(TrackWriter, StraightsSlopesAndCurvesChainFromTheCursor) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{1000, 2000, 50, 1024};  // heading a quarter turn: along +x
    ASSERT_EQ(builder.AddStraight(cursor, 2000, -300, Grid(5, 5)), 0);
    EXPECT_EQ(cursor.x, 3000);
    EXPECT_EQ(cursor.z, 2000);
    EXPECT_EQ(cursor.y, -250);
    const tools::SectionSpec& straight = builder.Section(0);
    // The first row's middle vertex is the start, the last row's the end; columns run across.
    EXPECT_EQ(straight.x + straight.At(0, 2).X, 1000);
    EXPECT_EQ(straight.z + straight.At(4, 2).Z, 2000);
    EXPECT_EQ(straight.x + straight.At(4, 2).X, 3000);
    // The road is 1024 wide, and heading along +x its first column lies on the side of higher z.
    EXPECT_EQ(straight.At(0, 0).Z - straight.At(0, 4).Z, 1024);
    EXPECT_EQ(straight.At(0, 0).Y, 50);
    // Row 2 is halfway along the 4 steps, so half of the fall of 300 has been taken: 50 - 150 =
    // -100.
    EXPECT_EQ(straight.At(2, 3).Y, -100);
    ExpectCellsWound(straight);

    for (int32_t turn : {1024, -1024}) {
        // Working on a copy makes both curves start from the end of the straight, at 3000, 2000.
        tools::TrackCursor start = cursor;
        const int index = builder.AddCurve(start, 3000, turn, 0, Grid(7, 9));
        ASSERT_GE(index, 0);
        const tools::SectionSpec& curve = builder.Section(index);
        ExpectCellsWound(curve);
        EXPECT_EQ(start.heading, 1024 + turn);
        // A quarter turn of radius 3000 heading +x ends 3000 along and 3000 to the side.
        EXPECT_EQ(start.x, 6000);
        // A positive turn leads towards lower z and ends at -1000, a negative one towards higher z
        // and ends at 5000.
        EXPECT_EQ(start.z, turn > 0 ? 2000 - 3000 : 2000 + 3000);
        EXPECT_EQ(curve.x + curve.At(8, 3).X, start.x);
        EXPECT_EQ(curve.z + curve.At(8, 3).Z, start.z);
    }
}

TEST(TrackWriter, RefusesWhatTheGameCouldNotHold) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    // 18 columns would need 17 wall bits where a border has 16. A single row, in the next line,
    // encloses no cell.
    EXPECT_EQ(builder.AddStraight(cursor, 2000, 0, Grid(18, 5)), -1);
    EXPECT_EQ(builder.AddStraight(cursor, 2000, 0, Grid(5, 1)), -1);
    EXPECT_EQ(cursor.z, 0);  // a refused piece leaves the cursor
    EXPECT_EQ(builder.AddStraight(cursor, 70000, 0, Grid(5, 5)), -1);
    EXPECT_NE(builder.Error().find("16-bit"), std::string::npos);
    // With the 1024-wide road of the straight test, half the width is 512. At radius 400 the inner
    // edge would lie beyond the centre of the turn and the cells there would fold over.
    EXPECT_EQ(builder.AddCurve(cursor, 400, 512, 0, Grid(5, 5)), -1);  // tighter than the road
    tools::SectionSpec spec;
    spec.columns = 3;
    spec.rows = 3;
    // A 3 by 3 grid needs 9 vertices, so this one is a vertex short.
    spec.grid.resize(8);
    EXPECT_EQ(builder.AddSection(spec), -1);
    EXPECT_EQ(builder.AddBridge(0, 1000, 100, Grid(5, 5)), -1);
    EXPECT_EQ(builder.Count(), 0);
}

TEST(TrackWriter, TaggedFormForTheWorldFile) {
    tools::TrackDataBuilder builder;
    builder.AddRectangle(0, 0, 0, 0, 256, 256, 0, Grid(2, 2));
    // Six bytes are already there, so the tag has to be padded to reach a multiple of 4.
    std::vector<uint8_t> file = {1, 2, 3, 4, 5, 6};
    const int64_t tag = builder.AppendTo(file, {"road1", "kerbs_01"});
    ASSERT_GT(tag, 0);
    EXPECT_EQ(tag % 4, 0);
    EXPECT_EQ(std::memcmp(&file[static_cast<size_t>(tag)], "TRACKDAT", 8), 0);
    // The names as the loader reads them: backwards from 16 bytes before the tag, until a slot
    // that starts with a zero byte.
    std::vector<std::string> names;
    // strnlen is bounded by the 8-byte slot because "kerbs_01" fills it and leaves no room for a
    // NUL.
    for (int64_t slot = tag - 16; slot >= 0 && file[static_cast<size_t>(slot)] != 0; slot -= 8)
        names.emplace_back(
            reinterpret_cast<const char*>(&file[static_cast<size_t>(slot)]),
            strnlen(reinterpret_cast<const char*>(&file[static_cast<size_t>(slot)]), 8));
    EXPECT_EQ(names, (std::vector<std::string>{"road1", "kerbs_01"}));
    const std::vector<uint8_t> block = builder.Build();
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + tag + 8, file.end()), block);

    std::vector<uint8_t> other;
    // A slot holds 8 characters and this name has 11. An empty name, tried next, would begin with
    // a zero byte and be read as the end of the list.
    EXPECT_EQ(builder.AppendTo(other, {"toolongname"}), -1);
    EXPECT_EQ(builder.AppendTo(other, {""}), -1);
    std::vector<uint8_t> bare;
    const int64_t noNames = builder.AppendTo(bare, {});
    EXPECT_EQ(bare[static_cast<size_t>(noNames - 16)], 0);  // no world texture
}

TEST(TrackWriter, WritesTheBlockToAFile) {
    testing_support::TempDir dir;
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 300};
    builder.AddCurve(cursor, 5000, 400, -200, Grid(9, 9));
    const std::string path = dir.File("trackdat.bin");
    ASSERT_TRUE(builder.WriteFile(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The block is one record of 48 bytes and 81 vertices of 8, 696 in all, so the buffer has room
    // to show surplus bytes too. The resize cuts it to what was read.
    std::vector<uint8_t> read(4096);
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    EXPECT_EQ(read, builder.Build());
    // WriteFile does not create missing directories, and it reports the failure through Error.
    EXPECT_FALSE(builder.WriteFile(dir.File("missing/dir/trackdat.bin")));
    EXPECT_NE(builder.Error().find("cannot create"), std::string::npos);
}

}  // namespace
