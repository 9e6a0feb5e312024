// Locating points on built track sections: the cell walk, heights, surface codes, the section
// search on overlapping sections and the whole-grid test.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "race/section_groups.h"
#include "race/track_sections.h"
#include "tests/support/track.h"
#include "tools/track_writer.h"

namespace {

// Holds a built block while its sections are installed, their bounds built.
struct Track : testing_support::InstalledTrack {
    explicit Track(const tools::TrackDataBuilder& builder) : InstalledTrack(builder) {
        BuildSectionBounds();
    }
};

// The world point at a fraction (4.12) across cell (column, row) of section i, from its corner A
// along A-B and A-D (exact on the rectangular cells of a straight along z).
LongVector PointInCell(int i, int32_t column, int32_t row, int32_t fu, int32_t fv, int32_t y) {
    const TrackSection& s = TrackSections.Sections[i];
    const GridVertex* g = SectionGrid(s);
    const GridVertex& a = g[row * s.Columns + column];
    const GridVertex& b = g[row * s.Columns + column + 1];
    const GridVertex& d = g[(row + 1) * s.Columns + column];
    return {s.X + a.X + ((b.X - a.X) * fu + (d.X - a.X) * fv) / 4096,
            s.Z + a.Z + ((b.Z - a.Z) * fu + (d.Z - a.Z) * fv) / 4096, y};
}

// The centre of a cell: the mean of its four corners.
LongVector CellCentre(int i, int32_t column, int32_t row) {
    const TrackSection& s = TrackSections.Sections[i];
    const GridVertex* g = SectionGrid(s);
    const int32_t k[4] = {row * s.Columns + column, row * s.Columns + column + 1,
                          (row + 1) * s.Columns + column + 1, (row + 1) * s.Columns + column};
    int32_t x = 0, z = 0, y = 0;
    for (int32_t v : k) {
        x += g[v].X;
        z += g[v].Z;
        y += g[v].Y;
    }
    return {s.X + x / 4, s.Z + z / 4, y / 4};
}

// Whether a border vertex lies level with the point, on its +x side.
bool RayMeetsBorderVertex(const TrackSection& s, int32_t px, int32_t pz) {
    const GridVertex* g = SectionGrid(s);
    for (int32_t r = 0; r < s.Rows; ++r)
        for (int32_t c = 0; c < s.Columns; ++c) {
            const bool border = r == 0 || c == 0 || r == s.Rows - 1 || c == s.Columns - 1;
            const GridVertex& v = g[r * s.Columns + c];
            if (border && v.Z == pz && v.X > px) return true;
        }
    return false;
}

SurfaceLocator At(int section, int32_t column = 0, int32_t row = 0) {
    return {&TrackSections.Sections[section], column, row, 0, 0};
}

// A straight along +z from (0, 0): 4 cells of 256 across x, 4 cells of 512 along z.
tools::TrackDataBuilder Straight(int32_t rise = 0, uint16_t info = 0) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    tools::PieceOptions options;
    options.info = info;
    EXPECT_EQ(builder.AddStraight(cursor, 2048, rise, options), 0);
    return builder;
}

TEST(CellWalk, FindsTheCellAndItsCoordinates) {
    Track track(Straight());
    struct Case {
        const char* what;
        int32_t startColumn, startRow, column, row, fu, fv;
        int32_t wantColumn, wantRow, wantU, wantV;
    };
    // Edges that run towards smaller x borrow from their z difference in Cross2D, which moves
    // U and V a few units from the exact fractions. For the first case, in relative units
    // A = (0, -512), B = (256, -512), C = (256, 0), P = (64, -384): s0 = 256 * 127 = 32512,
    // s1 = 98304, t = Cross2D(C, A, P) = 64 >= 0, so sum = 130880, n = 2045,
    // U = (32576 << 6) / 2045 = 1019 and V = (32512 << 6) / 2045 = 1017.
    const Case cases[] = {
        {"near the diagonal: triangle A-B-C", 0, 0, 2, 1, 1024, 1024, 2, 1, 1019, 1017},
        {"below the diagonal", 0, 0, 2, 1, 3072, 1024, 2, 1, 3071, 1016},
        {"above the diagonal", 3, 3, 2, 1, 1024, 3072, 2, 1, 1024, 3070},
        {"shared edge, walked from the left", 0, 0, 2, 1, 0, 2048, 1, 1, 4096, 2044},
        {"shared edge, starting on the right", 2, 1, 2, 1, 0, 2048, 2, 1, 0, 2048},
        {"a vertex of four cells: the first tested", 3, 3, 2, 2, 0, 0, 2, 1, 0, 4096},
    };
    for (const Case& c : cases) {
        SurfaceLocator loc = At(0, c.startColumn, c.startRow);
        ASSERT_EQ(LocateInCell(loc, PointInCell(0, c.column, c.row, c.fu, c.fv, 0)), 0) << c.what;
        EXPECT_EQ(loc.Column, c.wantColumn) << c.what;
        EXPECT_EQ(loc.Row, c.wantRow) << c.what;
        EXPECT_EQ(loc.U, c.wantU) << c.what;
        EXPECT_EQ(loc.V, c.wantV) << c.what;
    }
}

TEST(CellWalk, LeavesTheLocatorAloneWhenThePointIsOffTheSection) {
    Track track(Straight());
    const LongVector beyond[] = {{600, 1000, 0}, {-600, 1000, 0}, {0, -10, 0}, {0, 2100, 0}};
    for (const LongVector& p : beyond) {
        SurfaceLocator loc = At(0, 1, 2);
        loc.U = 123;
        EXPECT_EQ(LocateInCell(loc, p), -1);
        EXPECT_EQ(loc.Column, 1);
        EXPECT_EQ(loc.Row, 2);
        EXPECT_EQ(loc.U, 123);
    }
    SurfaceLocator none{nullptr, 0, 0, 0, 0};
    EXPECT_EQ(LocateInCell(none, {0, 100, 0}), -1);
}

TEST(CellWalk, EveryCellCentreOfEveryShapeLocatesBackToItsCell) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{5000, -3000, 0, 300};
    tools::PieceOptions options;
    options.columns = 6;
    options.rows = 9;
    builder.AddStraight(cursor, 3000, 0, options);
    builder.AddStraight(cursor, 3000, -600, options);    // a slope
    builder.AddCurve(cursor, 2500, 1024, 0, options);    // a quarter turn one way
    builder.AddCurve(cursor, 1800, -700, 200, options);  // and back, falling
    options.columns = 17;
    options.rows = 17;
    builder.AddCurve(cursor, 4000, 900, 0, options);
    ASSERT_EQ(builder.Count(), 5);
    Track track(builder);
    for (int i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        for (int32_t row = 0; row < s.Rows - 1; ++row)
            for (int32_t column = 0; column < s.Columns - 1; ++column) {
                SurfaceLocator loc = At(i);
                const LongVector p = CellCentre(i, column, row);
                ASSERT_EQ(LocateOnSurface(loc, p), 0) << i << " " << column << "," << row;
                EXPECT_EQ(loc.Section, &TrackSections.Sections[i]);
                EXPECT_EQ(loc.Column, column) << i;
                EXPECT_EQ(loc.Row, row) << i;
                EXPECT_NEAR(loc.U, 2048, 300) << i << " " << column << "," << row;
                EXPECT_NEAR(loc.V, 2048, 300) << i << " " << column << "," << row;
                EXPECT_NEAR(GroundHeight(loc), p.z, 2);
                // The whole-grid test finds the same cell, except where its ray towards +x runs
                // through a border vertex, which both of that vertex's edges count.
                const int16_t px = static_cast<int16_t>(p.x - s.X);
                const int16_t pz = static_cast<int16_t>(p.y - s.Z);
                const uint32_t packed =
                    PointInSectionGrid(SectionGrid(s), s.Columns, s.Rows, px, pz);
                if (packed == 0) {
                    EXPECT_TRUE(RayMeetsBorderVertex(s, px, pz))
                        << i << " " << column << "," << row;
                    continue;
                }
                EXPECT_EQ(packed & 15u, static_cast<uint32_t>(column)) << i;
                EXPECT_EQ((packed >> 4) & 15u, static_cast<uint32_t>(row)) << i;
            }
    }
}

TEST(GroundHeight, InterpolatesOnTheCellsTwoTriangles) {
    // One cell with its corner B raised by 100 (smaller y is higher).
    tools::TrackDataBuilder builder;
    tools::SectionSpec spec;
    spec.columns = 2;
    spec.rows = 2;
    spec.grid = {{0, 0, 0, 0}, {256, 0, -100, 0}, {0, 256, 0, 0}, {256, 256, 0, 0}};
    builder.AddSection(spec);
    Track track(builder);
    struct Case {
        int32_t u, v, height;
    };
    const Case cases[] = {
        {3072, 1024, -50},  // triangle A-B-C, where U > V
        {4096, 0, -100},    // corner B
        {5000, -30, -100},  // clamped to corner B
        {1, 0, -1},         // the shift by 12 rounds towards minus infinity
        {1024, 3072, 0},    // triangle A-C-D is flat
        {2048, 2048, 0},    // on the diagonal U = V takes A-C-D
    };
    for (const Case& c : cases) {
        SurfaceLocator loc = At(0);
        loc.U = c.u;
        loc.V = c.v;
        EXPECT_EQ(GroundHeight(loc), c.height) << c.u << "," << c.v;
    }
}

TEST(GroundHeight, FollowsASlope) {
    Track track(Straight(-512));  // rows at y 0, -128, -256, -384, -512
    struct Case {
        int32_t row, fv, height;
    };
    const Case cases[] = {{0, 100, -3}, {1, 2048, -192}, {1, 1024, -160}, {3, 3072, -480}};
    for (const Case& c : cases) {
        SurfaceLocator loc = At(0);
        ASSERT_EQ(LocateOnSurface(loc, PointInCell(0, 1, c.row, 2048, c.fv, 0)), 0);
        EXPECT_EQ(GroundHeight(loc), c.height) << c.row << " " << c.fv;
    }
}

TEST(SurfaceCode, ComesFromCornerAsThreeBits) {
    tools::TrackDataBuilder builder = Straight(0, 0xD123);  // shade value 13: code 5
    builder.Section(0).At(2, 1).Info = 0x3000;
    Track track(builder);
    SurfaceLocator loc = At(0);
    ASSERT_EQ(LocateInCell(loc, PointInCell(0, 2, 2, 100, 100, 0)), 0);
    EXPECT_EQ(SurfaceCode(loc), 5);
    ASSERT_EQ(LocateInCell(loc, PointInCell(0, 1, 2, 100, 100, 0)), 0);
    EXPECT_EQ(SurfaceCode(loc), 3);
}

TEST(LocateChain, MovesOnToTheNextSection) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    tools::PieceOptions options;
    builder.AddStraight(cursor, 2048, 0, options);
    builder.AddStraight(cursor, 2048, 0, options);
    Track track(builder);
    const LongVector onNext = PointInCell(1, 2, 1, 1024, 1024, -50);
    for (int32_t gap : {10000, 0}) {  // the search accepts it, or the last-resort scan finds it
        MaxSectionHeightGap = gap;
        SurfaceLocator loc = At(0, 3, 3);
        EXPECT_EQ(LocateOnSurface(loc, onNext), 0) << gap;
        EXPECT_EQ(loc.Section, &TrackSections.Sections[1]) << gap;
        EXPECT_EQ(loc.Column, 2) << gap;
        EXPECT_EQ(loc.Row, 1) << gap;
    }
    MaxSectionHeightGap = 0;
}

TEST(LocateChain, OffTheTrackKeepsTheSectionAndClampsTheCell) {
    Track track(Straight());
    SurfaceLocator loc = At(0, 9, -2);
    EXPECT_EQ(LocateOnSurface(loc, {4000, 1000, 0}), -1);
    EXPECT_EQ(loc.Section, &TrackSections.Sections[0]);
    EXPECT_EQ(loc.Column, 3);
    EXPECT_EQ(loc.Row, 0);
    EXPECT_EQ(ScanSectionsForPoint(loc, {4000, 1000, 0}, 0), -1);
    EXPECT_EQ(FindSectionBySearch(loc, {0, 100000, 0}, 0), -1);  // beyond the search range
}

// The last-resort scan tries every cell of the grid, the last row's and the last column's too.
TEST(LocateChain, TheScanFindsEveryCellToTheGridsLastRowAndColumn) {
    Track track(Straight());
    const struct { int32_t column, row; } cases[] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}, {2, 1}};
    for (const auto& c : cases) {
        SurfaceLocator loc = At(0);
        ASSERT_EQ(ScanSectionsForPoint(loc, CellCentre(0, c.column, c.row), 0), 0) << c.column;
        EXPECT_EQ(loc.Column, c.column) << c.row;
        EXPECT_EQ(loc.Row, c.row) << c.column;
    }
}

// A point on the edge two cells share belongs to the first of them in row order: in the cell on
// its left the point lies on edge B-C, so U = (s3 << 6) / (s3 >> 6) = 4096, V about half.
TEST(LocateChain, TheScanGivesAPointOnASharedEdgeToTheFirstCell) {
    tools::TrackDataBuilder builder;
    builder.AddRectangle(0, 0, -512, -1024, 512, 1024, 0, testing_support::Grid(5, 5));
    Track track(builder);  // cells of 256 x 512
    SurfaceLocator loc = At(0);
    ASSERT_EQ(ScanSectionsForPoint(loc, {0, -256, 0}, 0), 0);
    EXPECT_EQ(loc.Column, 1);
    EXPECT_EQ(loc.Row, 1);
    EXPECT_EQ(loc.U, 4096);
    EXPECT_NEAR(loc.V, 2048, 8);  // the packed differences borrow across x and z
}

// A road along z at y 0, a bridge across its middle at y -800 and the road that goes on from
// the bridge's far end.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        tools::TrackCursor cursor{0, -2048, 0, 0};
        tools::PieceOptions options;
        ASSERT_EQ(builder.AddStraight(cursor, 4096, 0, options), ROAD);
        tools::TrackCursor end;
        ASSERT_EQ(builder.AddBridge(ROAD, 3072, 800, options, &end), BRIDGE);
        ASSERT_EQ(builder.AddStraight(end, 2048, 0, options), APPROACH);
        track = std::make_unique<Track>(builder);
        MaxSectionHeightGap = 10000;
    }
    void TearDown() override { MaxSectionHeightGap = 0; }
    TrackSection* Section(int i) { return &TrackSections.Sections[i]; }

    static constexpr int ROAD = 0, BRIDGE = 1, APPROACH = 2;
    tools::TrackDataBuilder builder;
    std::unique_ptr<Track> track;
};

TEST_F(Bridge, TheSearchKeepsTheSectionNearestInHeight) {
    struct Case {
        int32_t height;
        int section;
    };
    const Case cases[] = {{-800, BRIDGE}, {0, ROAD}, {-500, BRIDGE}, {-300, ROAD}, {-400, BRIDGE}};
    for (const Case& c : cases) {
        SurfaceLocator loc = At(APPROACH);
        EXPECT_EQ(FindSectionBySearch(loc, {100, 100, c.height}, 0), 0) << c.height;
        EXPECT_EQ(loc.Section, Section(c.section)) << c.height << " (the later one on a tie)";
    }
    // The last-resort scan has no height test: the first section in the array wins.
    SurfaceLocator loc = At(APPROACH);
    EXPECT_EQ(ScanSectionsForPoint(loc, {100, 100, -800}, 0), 0);
    EXPECT_EQ(loc.Section, Section(ROAD));
}

TEST_F(Bridge, GroupsKeepACarOnItsOwnLevel) {
    const LongVector besideTheBridge{0, 800, -800};  // on the road only
    SurfaceLocator loc = At(BRIDGE, 3, 3);
    EXPECT_EQ(LocateOnSurface(loc, besideTheBridge), 0);  // without groups it drops to the road
    EXPECT_EQ(loc.Section, Section(ROAD));

    GroupMeshBounds(TrackSections.Sections, TrackSections.Count);
    ASSERT_EQ(Section(ROAD)->LevelGroup, 524u);
    ASSERT_EQ(Section(BRIDGE)->LevelGroup, 256u);
    ASSERT_EQ(Section(APPROACH)->LevelGroup, 0u);
    loc = At(BRIDGE, 3, 3);
    EXPECT_EQ(LocateOnSurface(loc, besideTheBridge), -1);
    EXPECT_EQ(loc.Section, Section(BRIDGE));
    // At the crossing, at road height, the walk keeps the car on the bridge's cell.
    EXPECT_EQ(LocateOnSurface(loc, {0, 0, 0}), 0);
    EXPECT_EQ(loc.Section, Section(BRIDGE));
    // The road's locator does not climb onto the bridge either...
    SurfaceLocator low = At(ROAD, 1, 1);
    EXPECT_EQ(LocateOnSurface(low, {1200, 0, -800}), -1);
    EXPECT_EQ(low.Section, Section(ROAD));
    // ...but either may move to a section of group 0.
    const LongVector onApproach = PointInCell(APPROACH, 1, 1, 2048, 2048, -800);
    EXPECT_EQ(LocateOnSurface(loc, onApproach), 0);
    EXPECT_EQ(loc.Section, Section(APPROACH));
    EXPECT_EQ(LocateOnSurface(loc, besideTheBridge), 0);  // and from group 0 down to the road
    EXPECT_EQ(loc.Section, Section(ROAD));
}

TEST(WholeGridTest, TinyCellsGiveTheFixedCoordinates) {
    tools::TrackDataBuilder builder;
    tools::PieceOptions options;
    options.columns = 3;
    options.rows = 3;
    builder.AddRectangle(0, 0, 0, 0, 64, 64, 0, options);  // cells of 32 x 32
    Track track(builder);
    const GridVertex* grid = SectionGrid(TrackSections.Sections[0]);
    const uint32_t packed = PointInSectionGrid(grid, 3, 3, 40, 10);
    EXPECT_EQ(packed & 15u, 1u);
    EXPECT_EQ((packed >> 4) & 15u, 0u);
    EXPECT_EQ((packed >> 8) & 0xFFFu, 2048u);
    EXPECT_EQ(packed >> 20, 2028u);  // not 2048: the guessed cell's own value
    EXPECT_EQ(PointInSectionGrid(grid, 3, 3, 70, 10), 0u);
    EXPECT_EQ(PointInSectionGrid(grid, 3, 3, -1, 10), 0u);
}

// A narrow first column (x 0 to 8 of 64) misleads the guess from the outer corners: x = 20 is
// guessed in it and found by the search in the second, whose tiny cell gives 2048 for U and V.
TEST(WholeGridTest, TinyCellsFoundBeyondTheGuessGive2048) {
    tools::TrackDataBuilder builder;
    tools::SectionSpec spec;
    spec.columns = 3;
    spec.rows = 2;
    spec.grid = {{0, 0, 0, 0},  {8, 0, 0, 0},  {64, 0, 0, 0},
                 {0, 32, 0, 0}, {8, 32, 0, 0}, {64, 32, 0, 0}};
    ASSERT_EQ(builder.AddSection(spec), 0);
    Track track(builder);
    const GridVertex* grid = SectionGrid(TrackSections.Sections[0]);
    ASSERT_EQ(GuessSectionCell(grid, 3, 2, 20, 10), 0);
    const uint32_t packed = PointInSectionGrid(grid, 3, 2, 20, 10);
    EXPECT_EQ(packed & 0xFFu, 1u);
    EXPECT_EQ((packed >> 8) & 0xFFFu, 2048u);
    EXPECT_EQ(packed >> 20, 2048u);
}

// A first row with a peak at (3072, 640): the point (2816, 640), level with it, is guessed in the
// third cell but lies in the second. Its ray meets the row twice, the edge leaving the peak
// downwards included, and the last column once: inside, so the cells are searched.
TEST(WholeGridTest, AnEdgeLeavingTheRayLevelDownwardsIsCrossed) {
    tools::TrackDataBuilder builder;
    tools::SectionSpec spec;
    spec.columns = 4;
    spec.rows = 2;
    spec.grid = {{0, 0, 0, 0},    {2560, 0, 0, 0},    {3072, 640, 0, 0},  {4096, 0, 0, 0},
                 {0, 2048, 0, 0}, {2560, 2048, 0, 0}, {3072, 2048, 0, 0}, {4096, 2048, 0, 0}};
    ASSERT_EQ(builder.AddSection(spec), 0);
    Track track(builder);
    const GridVertex* grid = SectionGrid(TrackSections.Sections[0]);
    ASSERT_EQ(GuessSectionCell(grid, 4, 2, 2816, 640), 2);
    EXPECT_EQ(PointInSectionGrid(grid, 4, 2, 2816, 640) & 0xFFu, 1u) << "column 1 of row 0";
}

TEST(WholeGridTest, GuessesTheCellFromTheOuterCorners) {
    Track track(Straight());  // 4 x 4 cells of 256 x 512, relative x -512..512, z -1024..1024
    const GridVertex* grid = SectionGrid(TrackSections.Sections[0]);
    struct Case {
        int16_t x, z;
        int32_t guess;
    };
    const Case cases[] = {
        {10, -300, (1 << 8) | 2},
        {-500, 1000, (3 << 8) | 0},
        {2000, 5000, (3 << 8) | 3},  // held inside the grid
        {-2000, -5000, 0},
        {512, 0, (2 << 8) | 3},  // on the last column's far edge: the last cell
        {600, 0, (2 << 8) | 3},
        {0, 1024, (3 << 8) | 2},  // on the last row's far edge
        {0, 1100, (3 << 8) | 2},
    };
    for (const Case& c : cases) EXPECT_EQ(GuessSectionCell(grid, 5, 5, c.x, c.z), c.guess) << c.x;
    const uint32_t packed = PointInSectionGrid(grid, 5, 5, 10, -300);
    EXPECT_EQ(packed & 0xFFu, (1u << 4) | 2u);
    // Edge ratios over divisors shifted down by 12: U = 5120 / (131072 >> 12) = 160 exactly;
    // V = 54016 / (130826 >> 12) = 1742, where 212 / 512 of the cell would be 1696.
    EXPECT_EQ((packed >> 8) & 0xFFFu, 160u);
    EXPECT_EQ(packed >> 20, 1742u);
}

// A point on a corner of the guessed cell other than A is still in that cell: corner B of the
// last column's cell (two tests zero) and corner D of the last row's cell.
TEST(WholeGridTest, ACornerOfTheGuessedCellIsInIt) {
    Track track(Straight());  // 4 x 4 cells of 256 x 512, relative x -512..512, z -1024..1024
    const GridVertex* grid = SectionGrid(TrackSections.Sections[0]);
    const struct {
        int16_t x, z;
        int32_t column, row;
    } cases[] = {{512, -512, 3, 1}, {-256, 1024, 1, 3}};
    for (const auto& c : cases) {
        ASSERT_EQ(GuessSectionCell(grid, 5, 5, c.x, c.z), (c.row << 8) | c.column) << c.x;
        const uint32_t packed = PointInSectionGrid(grid, 5, 5, c.x, c.z);
        EXPECT_EQ(packed & 0xFFu, static_cast<uint32_t>((c.row << 4) | c.column)) << c.x;
    }
}

// Grids of 3 x 2 cells with a narrow first column, so that the guess from the outer corners
// misses: the cell search takes the first cell that holds the point, also when the point lies on
// one of its edges (a single edge test zero). On the rows at z 3200, a point one unit past the
// row lies on edge A-B of the cell below it, by the packed differences.
TEST(WholeGridTest, ThePointOnACellEdgeBeyondTheGuessIsInThatCell) {
    const struct {
        const char* what;
        int16_t secondX;  // the vertices lie at x 0, 800, secondX and 6400; z 0, 3200, 6400
        int16_t x, z;
        int32_t column, row;
    } cases[] = {
        {"on edge B-C", 1600, 1600, 1000, 1, 0},
        {"on edge A-B", 4000, 2000, 3201, 1, 1},
    };
    for (const auto& c : cases) {
        tools::TrackDataBuilder builder;
        tools::SectionSpec spec;
        spec.columns = 4;
        spec.rows = 3;
        for (int16_t z : {int16_t{0}, int16_t{3200}, int16_t{6400}})
            for (int16_t x : {int16_t{0}, int16_t{800}, c.secondX, int16_t{6400}})
                spec.grid.push_back({x, z, 0, 0});
        ASSERT_EQ(builder.AddSection(spec), 0);
        Track track(builder);
        const GridVertex* grid = SectionGrid(TrackSections.Sections[0]);
        ASSERT_EQ(GuessSectionCell(grid, 4, 3, c.x, c.z) & 0xFF, 0) << c.what;
        const uint32_t packed = PointInSectionGrid(grid, 4, 3, c.x, c.z);
        EXPECT_EQ(packed & 0xFFu, static_cast<uint32_t>((c.row << 4) | c.column)) << c.what;
    }
}

// One cell at (1000, 2000) whose last row is longer than its first: A (0, 0), B (256, 0),
// C (320, 256), D (0, 256), with the heights 100, 200, 600 and 300 at A, B, C and D.
tools::TrackDataBuilder Trapezoid() {
    tools::TrackDataBuilder builder;
    tools::SectionSpec spec;
    spec.x = 1000;
    spec.z = 2000;
    spec.columns = 2;
    spec.rows = 2;
    spec.grid = {{0, 0, 100, 0}, {256, 0, 200, 0}, {0, 256, 300, 0}, {320, 256, 600, 0}};
    EXPECT_EQ(builder.AddSection(spec), 0);
    return builder;
}

TEST(EdgeRatioWalk, GivesTheRatiosOfOppositeEdgeTests) {
    struct Case {
        const char* what;
        int32_t x, z;    // relative to the origin
        int32_t u, v;    // edge ratios: s3 / (s1 + s3), s0 / (s0 + s2)
        int32_t bu, bv;  // what the barycentric walk gives for the same point
    };
    // For (64, 192): s0 = 48896, s1 = 61376, s2 = 20544, s3 = 16384 (s0 and s1 lose a unit's
    // worth to the borrow of the x difference), so U = (16384 << 6) / (77760 >> 6) = 863 and
    // V = (48896 << 6) / (69440 >> 6) = 2884; the triangle A-C-D gives 819 and 3068.
    const Case cases[] = {
        {"upper triangle", 64, 192, 863, 2884, 819, 3068},
        {"lower triangle", 200, 64, 3014, 849, 2946, 1009},
        {"near the diagonal", 160, 128, 2277, 1809, 2048, 2037},
    };
    Track track(Trapezoid());
    for (const Case& c : cases) {
        const LongVector p{1000 + c.x, 2000 + c.z, 0};
        SurfaceLocator edges = At(0), barycentric = At(0);
        ASSERT_EQ(LocateInCellByEdges(edges, p), 0) << c.what;
        EXPECT_EQ(edges.U, c.u) << c.what;
        EXPECT_EQ(edges.V, c.v) << c.what;
        ASSERT_EQ(LocateInCell(barycentric, p), 0) << c.what;
        EXPECT_EQ(barycentric.U, c.bu) << c.what;
        EXPECT_EQ(barycentric.V, c.bv) << c.what;
    }
}

TEST(EdgeRatioWalk, WalksToTheCellAndKeepsTheLocatorWhenThePointIsOff) {
    Track track(Straight());
    // The first case of the barycentric walk: s0 = 32512, s1 = 98304, s2 = 98368, s3 = 32768,
    // so U = (32768 << 6) / 2048 = 1024 and V = (32512 << 6) / 2045 = 1017.
    SurfaceLocator loc = At(0, 0, 0);
    ASSERT_EQ(LocateInCellByEdges(loc, PointInCell(0, 2, 1, 1024, 1024, 0)), 0);
    EXPECT_EQ(loc.Column, 2);
    EXPECT_EQ(loc.Row, 1);
    EXPECT_EQ(loc.U, 1024);
    EXPECT_EQ(loc.V, 1017);

    SurfaceLocator off = At(0, 1, 2);
    off.U = 123;
    EXPECT_EQ(LocateInCellByEdges(off, {600, 1000, 0}), -1);
    EXPECT_EQ(off.Column, 1);
    EXPECT_EQ(off.Row, 2);
    EXPECT_EQ(off.U, 123);
    SurfaceLocator none{nullptr, 0, 0, 0, 0};
    EXPECT_EQ(LocateInCellByEdges(none, {0, 100, 0}), -1);
}

TEST(EdgeRatioWalk, ATinyCellGivesTheFixedCoordinates) {
    // A 4 x 4 cell: s1 + s3 = 16 and s0 + s2 = 13 both shift down to 0, so U = V = 2048, where the
    // barycentric walk gives 0 and 0.
    tools::TrackDataBuilder builder;
    tools::SectionSpec spec;
    spec.columns = 2;
    spec.rows = 2;
    spec.grid = {{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 4, 0, 0}, {4, 4, 0, 0}};
    builder.AddSection(spec);
    Track track(builder);
    SurfaceLocator loc = At(0);
    ASSERT_EQ(LocateInCellByEdges(loc, {1, 2, 0}), 0);
    EXPECT_EQ(loc.U, 2048);
    EXPECT_EQ(loc.V, 2048);
    ASSERT_EQ(LocateInCell(loc, {1, 2, 0}), 0);
    EXPECT_EQ(loc.U, 0);
    EXPECT_EQ(loc.V, 0);
}

TEST(EdgeRatioLocate, MovesOnToTheNextSectionOrClampsTheCell) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    tools::PieceOptions options;
    builder.AddStraight(cursor, 2048, 0, options);
    builder.AddStraight(cursor, 2048, 0, options);
    Track track(builder);
    MaxSectionHeightGap = 10000;
    SurfaceLocator loc = At(0, 3, 3);
    EXPECT_EQ(LocateOnSurfaceByEdges(loc, PointInCell(1, 2, 1, 1024, 1024, -50)), 0);
    EXPECT_EQ(loc.Section, &TrackSections.Sections[1]);
    EXPECT_EQ(loc.Column, 2);
    EXPECT_EQ(loc.Row, 1);

    SurfaceLocator off = At(0, 9, -2);
    EXPECT_EQ(LocateOnSurfaceByEdges(off, {4000, 1000, 0}), -1);
    EXPECT_EQ(off.Section, &TrackSections.Sections[0]);
    EXPECT_EQ(off.Column, 3);
    EXPECT_EQ(off.Row, 0);
    MaxSectionHeightGap = 0;
}

TEST(BorderCrossing, FiveHalvingsEndOnTheLastMidpointInside) {
    // A flat square 0..1024 in x and z, cells of 256.
    tools::TrackDataBuilder builder;
    builder.AddRectangle(0, 0, 0, 0, 1024, 1024, 0, tools::PieceOptions{});
    Track track(builder);
    struct Case {
        const char* what;
        LongVector outside;
        LongVector crossing;
        int32_t column;
    };
    // Towards +x the midpoints are 1012 (in), 1262, 1137, 1074 and 1043 (out); towards -x 12 (in),
    // -238, -113, -51 and -20, each step an arithmetic halving of the difference.
    const Case cases[] = {
        {"towards +x", {1512, 600, 1000}, {1012, 600, 500}, 3},
        {"towards -x", {-488, 600, -1000}, {12, 600, -500}, 0},
        {"every midpoint outside", {512, 40600, 0}, {512, 600, 0}, 2},
        // 1036 (out), 774, 905, 970 and 1003 (in): a sixth halving would reach 1019.
        {"the last four inside", {1560, 600, 0}, {1003, 600, 0}, 3},
    };
    for (const Case& c : cases) {
        SurfaceLocator loc = At(0, 2, 2);
        ASSERT_EQ(LocateInCell(loc, {512, 600, 0}), 0);
        const LongVector crossing = FindBorderCrossing(loc, {512, 600, 0}, c.outside);
        EXPECT_EQ(crossing.x, c.crossing.x) << c.what;
        EXPECT_EQ(crossing.y, c.crossing.y) << c.what;
        EXPECT_EQ(crossing.z, c.crossing.z) << c.what;
        EXPECT_EQ(loc.Column, c.column) << c.what;
        EXPECT_EQ(loc.Row, 2) << c.what;
    }
}

TEST(LocatorToWorld, TrianglesAndBilinearFormsOnACell) {
    Track track(Trapezoid());
    struct Case {
        const char* what;
        int32_t u, v;
        int32_t x, z;                  // on the two triangles
        int32_t bilinearX, bilinearZ;  // from the four corners
    };
    // U > V: A + U (B - A) + V (C - B), x = (256 * 3072 + 64 * 1024) >> 12 = 208; bilinear:
    // 192 along the first row, 240 along the second, 192 + (48 * 1024 >> 12) = 204.
    const Case cases[] = {
        {"triangle A-B-C", 3072, 1024, 1208, 2064, 1204, 2064},
        {"triangle A-C-D", 1024, 3072, 1080, 2192, 1076, 2192},
        {"corner C", 4096, 4096, 1320, 2256, 1320, 2256},
        {"corner A", 0, 0, 1000, 2000, 1000, 2000},
        {"before A-D: extrapolated", -1024, 0, 920, 2000, 936, 2000},
    };
    for (const Case& c : cases) {
        SurfaceLocator loc = At(0);
        loc.U = c.u;
        loc.V = c.v;
        int32_t x = 0, z = 0;
        ASSERT_EQ(LocatorToWorld(loc, x, z), 0) << c.what;
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(z, c.z) << c.what;
        ASSERT_EQ(LocatorToWorldBilinear(loc, x, z), 0) << c.what;
        EXPECT_EQ(x, c.bilinearX) << c.what;
        EXPECT_EQ(z, c.bilinearZ) << c.what;
    }
    int32_t x = 7, z = 7;
    const SurfaceLocator none{nullptr, 0, 0, 0, 0};
    EXPECT_EQ(LocatorToWorld(none, x, z), -1);
    EXPECT_EQ(LocatorToWorldBilinear(At(0, 1, 0), x, z), -1);  // no cell in column 1
    EXPECT_EQ(x, 7);
}

TEST(LocatorToWorld, UndoesTheCellWalkOnEveryCellOfACurve) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{5000, -3000, 0, 300};
    builder.AddCurve(cursor, 2500, 1024, 0, tools::PieceOptions{});
    Track track(builder);
    const TrackSection& s = TrackSections.Sections[0];
    for (int32_t row = 0; row < s.Rows - 1; ++row)
        for (int32_t column = 0; column < s.Columns - 1; ++column) {
            const LongVector p = CellCentre(0, column, row);
            SurfaceLocator loc = At(0, column, row);
            ASSERT_EQ(LocateInCell(loc, p), 0);
            int32_t x, z;
            ASSERT_EQ(LocatorToWorld(loc, x, z), 0);
            // Only the 4.12 rounding of U and V and the borrow of Cross2D stand between them.
            EXPECT_NEAR(x, p.x, 2) << column << "," << row;
            EXPECT_NEAR(z, p.y, 2) << column << "," << row;
        }
}

TEST(NearestCellBorderPoint, HoldsCoordinatesToTheCell) {
    struct Case {
        int32_t u, v, wantU, wantV, moved;
    };
    const Case cases[] = {
        {5000, 2000, 4096, 2000, 1}, {-5, -7, 0, 0, 1}, {2048, 4097, 2048, 4096, 1},
        {100, 4096, 100, 4096, 0},   {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SurfaceLocator loc{nullptr, 0, 0, c.u, c.v};
        EXPECT_EQ(NearestCellBorderPoint(loc), c.moved) << c.u << "," << c.v;
        EXPECT_EQ(loc.U, c.wantU) << c.u << "," << c.v;
        EXPECT_EQ(loc.V, c.wantV) << c.u << "," << c.v;
    }
}

TEST(CellEdgeVectors, GivesTheEdgesFromAAndTheBilinearHeight) {
    Track track(Trapezoid());
    struct Case {
        int32_t u, v, height;
    };
    // At the centre: 150 along the first row, 450 along the second, 150 + (300 * 2048 >> 12) =
    // 300, where the triangles give 350.
    const Case cases[] = {
        {2048, 2048, 300}, {4096, 0, 200}, {0, 4096, 300}, {4096, 4096, 600},
        {6000, -10, 200},  {1024, 0, 125}, {0, 1, 100},    {1, 0, 100},
    };
    for (const Case& c : cases) {
        SurfaceLocator loc = At(0);
        loc.U = c.u;
        loc.V = c.v;
        LongVector alongU{}, alongV{};
        EXPECT_EQ(CellEdgeVectors(loc, alongU, alongV), c.height) << c.u << "," << c.v;
        EXPECT_EQ(alongU.x, 256);
        EXPECT_EQ(alongU.y, 0);
        EXPECT_EQ(alongU.z, 100);
        EXPECT_EQ(alongV.x, 0);
        EXPECT_EQ(alongV.y, 256);
        EXPECT_EQ(alongV.z, 200);
    }
    SurfaceLocator centre = At(0);
    centre.U = centre.V = 2048;
    EXPECT_EQ(GroundHeight(centre), 350);
}

TEST(CellFromGuess, FindsEveryCellOfACurveFromTheOutlineGuess) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{5000, -3000, 0, 300};
    tools::PieceOptions options;
    options.columns = 17;
    options.rows = 17;
    builder.AddCurve(cursor, 4000, 900, 0, options);
    builder.AddStraight(cursor, 2048, 0, tools::PieceOptions{});
    Track track(builder);
    TrackSection* curve = &TrackSections.Sections[0];
    for (int32_t row = 0; row < curve->Rows - 1; ++row)
        for (int32_t column = 0; column < curve->Columns - 1; ++column) {
            SurfaceLocator loc = At(1, 3, 3);  // on the other section
            ASSERT_EQ(FindCellFromGuess(loc, curve, CellCentre(0, column, row)), 0);
            EXPECT_EQ(loc.Section, curve);
            EXPECT_EQ(loc.Column, column);
            EXPECT_EQ(loc.Row, row);
        }
    SurfaceLocator loc = At(1, 3, 3);
    EXPECT_EQ(FindCellFromGuess(loc, curve, CellCentre(1, 1, 1)), -1);
    EXPECT_EQ(loc.Section, &TrackSections.Sections[1]);
    EXPECT_EQ(loc.Column, 3);
    EXPECT_EQ(FindCellFromGuess(loc, nullptr, CellCentre(0, 1, 1)), -1);
}

}  // namespace
