// Walls of the track sections against a car's rectangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "race/track_sections.h"
#include "tests/support/car.h"
#include "tests/support/track.h"
#include "tools/track_writer.h"

namespace {

// The level rotation of a car with the given heading: rows (-c, 0, s), (s, 0, c), (0, 4096, 0).
void LevelRotation(int32_t heading, FixedRotation& m) {
    const int32_t c = FixedCos(heading), s = FixedSin(heading);
    const int32_t rows[3][3] = {{-c, 0, s}, {s, 0, c}, {0, 4096, 0}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[r][k] = static_cast<int16_t>(rows[r][k]);
}

constexpr int32_t HALF_WIDTH = 113, HALF_LENGTH = 200;

// A flat section at the origin: 4 cells of 256 across x (-512..512) and 4 of 512 along z
// (0..2048).
tools::SectionSpec Road(int32_t columns = 5) {
    tools::TrackDataBuilder builder;
    tools::PieceOptions options;
    options.columns = columns;
    builder.AddRectangle(0, 0, -512, 0, 512, 2048, 0, options);
    return builder.Section(0);
}

struct Walls {
    uint32_t side, end;
};

Walls WallsOf(tools::SectionSpec spec, std::initializer_list<tools::Border> borders) {
    tools::TrackDataBuilder builder;
    builder.AddSection(spec);
    for (tools::Border b : borders) builder.SetWall(0, b);
    return {builder.Section(0).sideWalls, builder.Section(0).endWalls};
}

TEST(WallCollide, PushesACarBackFromTheWallsItCrosses) {
    const tools::SectionSpec road = Road();
    const Walls all = WallsOf(road, {tools::Border::FirstRow, tools::Border::LastRow,
                                     tools::Border::FirstColumn, tools::Border::LastColumn});
    struct Case {
        const char* what;
        int32_t heading;
        int16_t x, z;
        Walls walls;
        int32_t hit, pushX, pushZ, normalX, normalZ;
    };
    const Case cases[] = {
        {"in the middle", 0, 0, 1024, all, 0, 0, 0, 0, 0},
        // The right side reaches x = 563: 51 beyond, on two edges of the last column.
        {"across the last column", 0, 450, 1024, all, 1, -102, 0, -4096, 0},
        {"across the first column", 0, -450, 1024, all, 1, 102, 0, 4096, 0},
        // The rear reaches z = -50 across two edges of the first row.
        {"across the first row", 0, 0, 150, all, 1, 0, 100, 0, 4096},
        {"across the last row", 0, 0, 1900, all, 1, 0, -104, 0, -4096},
        // Facing +x the car is 400 long across x: its front reaches 600, on two edges.
        {"sideways against the last column", 1024, 400, 1024, all, 1, -176, 0, -4096, 0},
        {"centre already beyond the wall", 0, 530, 1024, all, 0, 0, 0, 0, 0},
        {"no wall bits", 0, 450, 1024, {0, 0}, 0, 0, 0, 0, 0},
        {"only the other side walled", 0, 450, 1024, WallsOf(road, {tools::Border::FirstColumn}), 0,
         0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FixedRotation m;
        LevelRotation(c.heading, m);
        WallScratch = {};
        const int32_t result = WallCollide(m, c.x, c.z, HALF_WIDTH, HALF_LENGTH, road.grid.data(),
                                           road.columns, road.rows, c.walls.side, c.walls.end);
        EXPECT_EQ(result, c.hit) << c.what;
        EXPECT_EQ(WallScratch.PushX, c.pushX) << c.what;
        EXPECT_EQ(WallScratch.PushZ, c.pushZ) << c.what;
        EXPECT_EQ(WallScratch.Normal.x, c.normalX) << c.what;
        EXPECT_EQ(WallScratch.Normal.y, c.normalZ) << c.what;
    }
}

TEST(WallCollide, TheFirstCornerBeyondTheEdgeIsTheOneTaken) {
    FixedRotation m;
    LevelRotation(0, m);
    // One edge of the last column, x = 512 from z = 0 to 512; the car's centre at (450, 256).
    const PackedPoint a = PackPoint(512, 0), b = PackPoint(512, 512), probe = PackPoint(450, 256);
    WallScratch = {};
    EXPECT_EQ(EdgeVsCarBox(a, b, probe, HALF_WIDTH, HALF_LENGTH, CarFrameOf(m)), -1);
    // Corner (-w, -l) of a car facing +z lies at (450 + 113, 256 - 200).
    EXPECT_EQ(WallScratch.CornerX, 563);
    EXPECT_EQ(WallScratch.CornerZ, 56);
    EXPECT_EQ(WallScratch.PushX, -51);
    // An edge that the rectangle does not reach along the car.
    EXPECT_EQ(EdgeVsCarBox(PackPoint(512, 1000), PackPoint(512, 1512), probe, HALF_WIDTH,
                           HALF_LENGTH, CarFrameOf(m)),
              0);
    // The push-out accumulates across edges and WallCollide clears it first.
    EXPECT_EQ(EdgeVsCarBox(a, b, probe, HALF_WIDTH, HALF_LENGTH, CarFrameOf(m)), -1);
    EXPECT_EQ(WallScratch.PushX, -102);
}

TEST(WallCollide, SeventeenColumnsUseBitFifteenForTheFirstEdgeOfTheFirstRow) {
    const tools::SectionSpec wide = Road(17);  // cells of 64 across x
    tools::TrackDataBuilder builder;
    builder.AddSection(wide);
    builder.SetWall(0, tools::Border::FirstRow, 0);
    EXPECT_EQ(builder.Section(0).endWalls, 1u << 15);
    FixedRotation m;
    LevelRotation(0, m);
    // A car near the first row at the left end reaches edge 0 (x -512..-448).
    const int16_t x = -470, z = 150;
    // Bit 0 is the first row's last edge, at the far end from the car.
    for (uint32_t endWalls : {1u << 15, 1u << 0}) {
        WallScratch = {};
        const int32_t hit = WallCollide(m, x, z, HALF_WIDTH, HALF_LENGTH, wide.grid.data(), 17,
                                        wide.rows, 0, endWalls);
        EXPECT_EQ(hit, endWalls == (1u << 15) ? 1 : 0) << endWalls;
    }
}

// One cell 1024 wide and 512 long whose first column (left) or last column leans in by 100 at
// its far end.
tools::SectionSpec LeaningCell(bool left) {
    tools::SectionSpec cell;
    if (left) {
        cell.grid = {{-512, 0, 0, 0}, {512, 0, 0, 0}, {-412, 512, 0, 0}, {512, 512, 0, 0}};
    } else {
        cell.grid = {{-512, 0, 0, 0}, {512, 0, 0, 0}, {-512, 512, 0, 0}, {412, 512, 0, 0}};
    }
    return cell;
}

// One cell whose first column leans in from A (-512, 0) to D (-412, 512), or whose last column
// leans in from B (512, 0) to C (412, 512), walled. Each car reaches the edge's near end at
// exactly its half width or half length, with a corner beyond the edge's line: the edge is
// tested and the corner taken; one unit further off the edge lies beyond the car's rectangle.
TEST(WallCollide, AnEdgeEndingAtTheCarsSideOrEndIsTested) {
    const tools::SectionSpec leftLean = LeaningCell(true), rightLean = LeaningCell(false);
    struct Case {
        const char* what;
        const tools::SectionSpec& cell;
        tools::Border wall;
        int32_t heading;
        std::vector<int16_t> x;
        int16_t z;
        int32_t hit;
        int16_t cornerX, cornerZ;
    };
    const Case cases[] = {
        {"left side", leftLean, tools::Border::FirstColumn, 0, {-299}, 400, 0, -412, 600},
        {"left side, a unit off", leftLean, tools::Border::FirstColumn, 0, {-298}, 400, -1, 0, 0},
        {"left side, second probe", leftLean, tools::Border::FirstColumn, 0, {-199, -299}, 400, 1,
         -412, 600},
        {"left side, third probe", leftLean, tools::Border::FirstColumn, 0, {-199, -298, -299},
         400, 2, -412, 600},
        {"left side, far off", leftLean, tools::Border::FirstColumn, 0, {-199}, 400, -1, 0, 0},
        {"right side", rightLean, tools::Border::LastColumn, 0, {299}, 400, 0, 412, 600},
        {"right side, a unit off", rightLean, tools::Border::LastColumn, 0, {298}, 400, -1, 0, 0},
        {"rear, facing +x", leftLean, tools::Border::FirstColumn, 1024, {-212}, 450, 0, -412, 563},
        {"rear, a unit off", leftLean, tools::Border::FirstColumn, 1024, {-211}, 450, -1, 0, 0},
        {"front, facing -x", leftLean, tools::Border::FirstColumn, 3072, {-212}, 450, 0, -412,
         563},
        {"front, a unit off", leftLean, tools::Border::FirstColumn, 3072, {-211}, 450, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const Walls wall = WallsOf(c.cell, {c.wall});
        FixedRotation m;
        LevelRotation(c.heading, m);
        const std::vector<int16_t> z(c.x.size(), c.z);
        WallScratch = {};
        EXPECT_EQ(WallCollideAlong(m, c.x.data(), z.data(), static_cast<int32_t>(c.x.size()),
                                   HALF_WIDTH, HALF_LENGTH, c.cell.grid.data(), 2, 2, wall.side,
                                   wall.end),
                  c.hit)
            << c.what;
        const int16_t last = c.x[c.hit < 0 ? c.x.size() - 1 : static_cast<size_t>(c.hit)];
        WallScratch = {};
        EXPECT_EQ(WallCollide(m, last, c.z, HALF_WIDTH, HALF_LENGTH, c.cell.grid.data(), 2, 2,
                              wall.side, wall.end),
                  c.hit < 0 ? 0 : 1)
            << c.what;
        if (c.hit < 0) continue;
        EXPECT_EQ(WallScratch.CornerX, c.cornerX) << c.what;
        EXPECT_EQ(WallScratch.CornerZ, c.cornerZ) << c.what;
    }
}

// The same edges against a car frame two and a half times a rotation's (entries of 10240): the
// products put the near end at the car's half width or half length (115 and 200 here) from the
// probe, and the corners lie two and a half times as far out.
TEST(WallCollide, AnOversizeFrameTestsAnEdgeEndingAtItsRectangle) {
    const tools::SectionSpec leftLean = LeaningCell(true), rightLean = LeaningCell(false);
    struct Case {
        const char* what;
        const tools::SectionSpec& cell;
        tools::Border wall;
        int32_t heading;
        int16_t x, z;
        int32_t hit;
        int16_t cornerX, cornerZ;
    };
    const Case cases[] = {
        {"left side", leftLean, tools::Border::FirstColumn, 0, -366, 400, 0, -654, -100},
        {"left side, a unit off", leftLean, tools::Border::FirstColumn, 0, -365, 400, -1, 0, 0},
        {"right side", rightLean, tools::Border::LastColumn, 0, 366, 400, 0, 653, -100},
        {"right side, a unit off", rightLean, tools::Border::LastColumn, 0, 365, 400, -1, 0, 0},
        {"rear, facing +x", leftLean, tools::Border::FirstColumn, 1024, -332, 450, 0, -832, 162},
        {"rear, a unit off", leftLean, tools::Border::FirstColumn, 1024, -331, 450, -1, 0, 0},
        {"front, facing -x", leftLean, tools::Border::FirstColumn, 3072, -332, 450, 0, -832, 737},
        {"front, a unit off", leftLean, tools::Border::FirstColumn, 3072, -331, 450, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const Walls wall = WallsOf(c.cell, {c.wall});
        FixedRotation m;
        LevelRotation(c.heading, m);
        for (int r : {0, 1})
            for (int k : {0, 2}) m[r][k] = static_cast<int16_t>(m[r][k] * 5 / 2);
        WallScratch = {};
        EXPECT_EQ(WallCollideAlong(m, &c.x, &c.z, 1, 115, HALF_LENGTH, c.cell.grid.data(), 2, 2,
                                   wall.side, wall.end),
                  c.hit)
            << c.what;
        if (c.hit == 0) {
            EXPECT_EQ(WallScratch.CornerX, c.cornerX) << c.what;
            EXPECT_EQ(WallScratch.CornerZ, c.cornerZ) << c.what;
        }
        WallScratch = {};
        EXPECT_EQ(WallCollide(m, c.x, c.z, 115, HALF_LENGTH, c.cell.grid.data(), 2, 2, wall.side,
                              wall.end),
                  c.hit + 1)
            << c.what;
    }
}

// The physics step probes a row of points with WallCollide each, stopping at the first hit; the
// probing of a whole row at once must give the same probe and leave the same wall values, for
// cars at any heading (also with frames larger than a rotation's), near walls on all four sides.
TEST(WallCollide, ARowOfProbesFindsWhatEachProbeFinds) {
    tools::SectionSpec cell;
    cell.columns = 3;
    cell.rows = 3;
    cell.grid = {{-512, 0, 0, 0},   {0, -40, 0, 0},   {512, 0, 0, 0},
                 {-412, 512, 0, 0}, {0, 512, 0, 0},   {470, 512, 0, 0},
                 {-512, 1024, 0, 0}, {0, 1100, 0, 0}, {512, 1024, 0, 0}};
    const Walls all = WallsOf(cell, {tools::Border::FirstRow, tools::Border::LastRow,
                                     tools::Border::FirstColumn, tools::Border::LastColumn});
    struct Frame {
        int32_t heading, scale;  // scale in halves
    };
    const Frame frames[] = {{0, 2}, {300, 2}, {1024, 2}, {1900, 2}, {2048, 2},
                            {3072, 2}, {3600, 2}, {0, 5}, {700, 5}, {2500, 5}};
    int32_t hits = 0;
    for (const Frame& f : frames) {
        FixedRotation m;
        LevelRotation(f.heading, m);
        for (int r : {0, 1})
            for (int k : {0, 2}) m[r][k] = static_cast<int16_t>(m[r][k] * f.scale / 2);
        for (int32_t x0 = -700; x0 <= 700; x0 += 47)
            for (int32_t z0 = -300; z0 <= 1300; z0 += 53) {
                int16_t xs[4], zs[4];
                for (int k = 0; k < 4; ++k) {
                    xs[k] = static_cast<int16_t>(x0 + 29 * k);
                    zs[k] = static_cast<int16_t>(z0 - 17 * k);
                }
                int32_t expected = -1;
                WallScratchValues expectedValues{};
                for (int k = 0; k < 4 && expected < 0; ++k) {
                    WallScratch = {};
                    if (WallCollide(m, xs[k], zs[k], HALF_WIDTH, HALF_LENGTH, cell.grid.data(), 3,
                                    3, all.side, all.end) != 0) {
                        expected = k;
                        expectedValues = WallScratch;
                    }
                }
                WallScratch = {};
                const int32_t got = WallCollideAlong(m, xs, zs, 4, HALF_WIDTH, HALF_LENGTH,
                                                     cell.grid.data(), 3, 3, all.side, all.end);
                ASSERT_EQ(got, expected) << f.heading << " x" << f.scale << "/2 at " << x0 << ", "
                                         << z0;
                EXPECT_EQ(WallScratch.PushX, expectedValues.PushX) << x0 << ", " << z0;
                EXPECT_EQ(WallScratch.PushZ, expectedValues.PushZ) << x0 << ", " << z0;
                if (got < 0) continue;
                ++hits;
                EXPECT_EQ(WallScratch.CornerX, expectedValues.CornerX) << x0 << ", " << z0;
                EXPECT_EQ(WallScratch.CornerZ, expectedValues.CornerZ) << x0 << ", " << z0;
                EXPECT_EQ(WallScratch.Normal.x, expectedValues.Normal.x) << x0 << ", " << z0;
                EXPECT_EQ(WallScratch.Normal.y, expectedValues.Normal.y) << x0 << ", " << z0;
            }
    }
    EXPECT_GT(hits, 200);
}

}  // namespace

TEST(SinglePointPush, APointBeyondAnEdgeIsPushedBackOntoItAndOneInsideIsLeftAlone) {
    // The edge from (0, 0) to (0, 100): its inside lies towards -x.
    const PackedPoint a = PackPoint(0, 0), b = PackPoint(0, 100);
    const struct {
        int16_t X, Z;
        int32_t Result;
        int16_t PushX;
    } cases[] = {{30, 50, -1, -30}, {1, 50, -1, -1}, {0, 50, 0, 0}, {-30, 50, 0, 0}};
    for (const auto& c : cases) {
        WallScratch = WallScratchValues{};
        EXPECT_EQ(PushPointOutOfEdge(a, b, PackPoint(c.X, c.Z)), c.Result) << c.X;
        EXPECT_EQ(WallScratch.PushX, c.PushX) << c.X;
        EXPECT_EQ(WallScratch.PushZ, 0) << c.X;
        if (c.Result != 0) {
            EXPECT_EQ(WallScratch.Normal.x, -4096);
        }
    }
}

TEST(SectionSquare, ASquareFindsAVertexWithinItAndFarPointsAreRefusedAtOnce) {
    const testing_support::InstalledTrack track{testing_support::FlatRoad(true)};
    const TrackSection& section = TrackSections.Sections[0];
    // The road's vertices lie every 512 in x from -1024 and every 1024 in z from 0.
    EXPECT_TRUE(SectionNearSquare(section, section.X + 512, section.Z + 1024, 0));
    EXPECT_TRUE(SectionNearSquare(section, section.X + 600, section.Z + 1100, 100));
    EXPECT_FALSE(SectionNearSquare(section, section.X + 600, section.Z + 1100, 50));
    EXPECT_FALSE(SectionNearSquare(section, section.X + 2305 + 2000, section.Z, 2000));
    ClearWallMasks();
    EXPECT_EQ(TrackSections.Sections[0].EndWalls, 0u);
    EXPECT_EQ(TrackSections.Sections[0].SideWalls, 0u);
}
