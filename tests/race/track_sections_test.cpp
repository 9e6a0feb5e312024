// Taking a TRACKDAT block in: what is accepted, what is refused, and the section bounds.
#include "race/track_sections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/support.h"
#include "tools/track_writer.h"

namespace {

using testing_support::DebugCapture;

// Writes v in host byte order through memcpy, since the offset need not be aligned for a uint32_t.
// The caller must leave four bytes from offset inside the vector, as nothing here checks it.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v) {
    std::memcpy(&bytes[offset], &v, sizeof v);
}

// A straight and a curve after it.
tools::TrackDataBuilder TwoSections() {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    tools::PieceOptions straight;
    straight.columns = 5;
    straight.rows = 4;
    EXPECT_EQ(builder.AddStraight(cursor, 1536, -300, straight), 0);
    tools::PieceOptions curve;
    curve.columns = 3;
    curve.rows = 6;
    // The cursor carries the straight's end into the curve, so the order of the two calls matters.
    // The grids differ in shape, 5 x 4 and 3 x 6, so a mix-up of sections or of columns and rows
    // shows.
    EXPECT_EQ(builder.AddCurve(cursor, 3000, 512, 0, curve), 1);
    return builder;
}

TEST(TrackSections, InstallsABuiltBlockAndClearsItsLoadFields) {
    tools::TrackDataBuilder builder = TwoSections();
    std::vector<uint8_t> bytes = builder.Build();
    // Records are 48 bytes long, so 48 + 0x1C is that field in the second one. The junk makes the
    // later zero checks prove that installing clears the fields, not that the builder left them
    // zero.
    std::memset(&bytes[48 + 0x1C], 0xAB, 16);  // load scratch and level group of section 1
    ASSERT_EQ(InstallTrackSections(bytes.data(), static_cast<uint32_t>(bytes.size())), 2);
    ASSERT_EQ(TrackSections.Count, 2);
    const TrackSection& s = TrackSections.Sections[1];
    EXPECT_EQ(s.Columns, 3);
    EXPECT_EQ(s.Rows, 6);
    EXPECT_EQ(s.X, builder.Section(1).x);
    EXPECT_EQ(s.LevelGroup, 0u);
    for (uint8_t b : s.LoadScratch) EXPECT_EQ(b, 0);
    const GridVertex* grid = SectionGrid(s);
    // 3 columns x 6 rows = 18 vertices.
    for (int k = 0; k < 18; ++k) {
        EXPECT_EQ(grid[k].X, builder.Section(1).grid[static_cast<size_t>(k)].X);
        EXPECT_EQ(grid[k].Y, builder.Section(1).grid[static_cast<size_t>(k)].Y);
    }
    // The table refers to the block handed in, so it is emptied while bytes is still alive.
    ClearTrackSections();
    EXPECT_EQ(TrackSections.Count, 0);
}

TEST(TrackSections, RefusesWhatTheTablesCannotHold) {
    const std::vector<uint8_t> good = TwoSections().Build();
    const uint32_t size = static_cast<uint32_t>(good.size());
    struct Case {
        const char* what;
        size_t offset;  // where the patch goes, or SIZE_MAX for none
        uint32_t value;
        uint32_t bytes;  // length handed over
        const char* message;
    };
    // Offsets below 48 patch section 0, those from 48 on section 1. The grid offset at 0x2C of the
    // first record also gives the section count, as the grids follow the records: 513 * 48 reads
    // as 513 sections. That value lies beyond this small block too, so its message shows that the
    // limit of 512 is tested before the end of the block. At 0xFFFFFFF8, adding a grid's size in
    // 32 bits would wrap to a small number.
    const Case cases[] = {
        {"one column", 48 + 0x14, 1, size, "2 to 17"},
        {"eighteen columns", 48 + 0x14, 18, size, "2 to 17"},
        {"negative columns", 48 + 0x14, static_cast<uint32_t>(-3), size, "2 to 17"},
        {"one row", 0x18, 1, size, "2 to 17"},
        {"eighteen rows", 0x18, 18, size, "2 to 17"},
        {"grid past the end", 48 + 0x2C, size - 8, size, "runs past"},
        {"grid offset wraps", 48 + 0x2C, 0xFFFFFFF8u, size, "runs past"},
        {"count beyond 512", 0x2C, 513 * 48, size, "at most 512"},
        {"array past the end", 0x2C, size + 48, size, "run past"},
        {"block cut short", SIZE_MAX, 0, size - 1, "runs past"},
        {"no whole record", SIZE_MAX, 0, 47, "no section record"},
    };
    for (const Case& c : cases) {
        // Each case patches its own copy, because installing writes to the block.
        std::vector<uint8_t> bytes = good;
        if (c.offset != SIZE_MAX) PutU32(bytes, c.offset, c.value);
        // A good install first, so that a refusal is seen to empty the table.
        std::vector<uint8_t> before = good;
        ASSERT_EQ(InstallTrackSections(before.data(), size), 2);
        // Capturing starts after the good install, so the text searched comes from the refusal
        // alone.
        DebugCapture capture;
        EXPECT_EQ(InstallTrackSections(bytes.data(), c.bytes), -1) << c.what;
        EXPECT_EQ(TrackSections.Count, 0) << c.what;
        EXPECT_EQ(TrackSections.Sections, nullptr) << c.what;
        EXPECT_NE(capture.text.find(c.message), std::string::npos)
            << c.what << ": " << capture.text;
    }
}

TEST(TrackSections, FiveHundredAndTwelveSectionsFitOneMoreDoesNot) {
    // Grids of 2 x 2, the smallest accepted, keep the blocks small. The builder takes the 513th
    // section, so the limit seen here is the installer's.
    for (int count : {512, 513}) {
        tools::TrackDataBuilder builder;
        tools::PieceOptions options;
        options.columns = 2;
        options.rows = 2;
        for (int i = 0; i < count; ++i)
            ASSERT_GE(builder.AddRectangle(i * 512, 0, 0, 0, 256, 256, 0, options), 0);
        std::vector<uint8_t> bytes = builder.Build();
        DebugCapture capture;
        EXPECT_EQ(InstallTrackSections(bytes.data(), static_cast<uint32_t>(bytes.size())),
                  count == 512 ? 512 : -1);
        // Output is expected exactly when the block is refused.
        EXPECT_EQ(capture.text.empty(), count == 512) << capture.text;
    }
    ClearTrackSections();
}

TEST(TrackSections, BoundsOfEachSection) {
    tools::TrackDataBuilder builder;
    tools::PieceOptions options;
    options.columns = 3;
    options.rows = 3;
    // The rectangle spans x -700 to 300 and z 100 to 900 about its origin (5000, 5000). The bounds
    // are the largest distances from that origin, 700 and 900, without the world position.
    builder.AddRectangle(5000, 5000, -700, 100, 300, 900, -20, options);
    tools::TrackCursor cursor{0, 0, 0, 0};
    builder.AddStraight(cursor, 2048, -400, options);  // a slope climbing 400
    std::vector<uint8_t> bytes = builder.Build();
    ASSERT_EQ(InstallTrackSections(bytes.data(), static_cast<uint32_t>(bytes.size())), 2);
    // Needs the installed sections, so it runs after the install.
    BuildSectionBounds();
    const SectionBounds& flat = SectionBoundsTable[0];
    EXPECT_EQ(flat.MaxAbsX, 700);
    EXPECT_EQ(flat.MaxAbsZ, 900);
    EXPECT_EQ(flat.MinY, -20);
    EXPECT_EQ(flat.MaxY, -20);
    const SectionBounds& slope = SectionBoundsTable[1];
    EXPECT_EQ(slope.MaxAbsX, 512);
    EXPECT_EQ(slope.MaxAbsZ, 1024);
    // Smaller y is higher, so the top of the climb is MinY and its foot MaxY.
    EXPECT_EQ(slope.MinY, -400);
    EXPECT_EQ(slope.MaxY, 0);
    ClearTrackSections();
}

}  // namespace
