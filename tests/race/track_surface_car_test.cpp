// The track surface as a moving car meets it: the wall frame of a tilted body, a push-out left by
// an earlier test, a point exactly on a cell's diagonal, a walk that runs out of moves, and the
// pose setters.
#include <gtest/gtest.h>

#include <cstdint>

#include "race/car.h"
#include "race/track_sections.h"
#include "tests/support/track.h"
#include "tools/track_writer.h"

namespace {

constexpr int32_t HALF_WIDTH = 113, HALF_LENGTH = 200;

// A flat section at the origin, x -512..512 in 4 cells, z 0..2048 in 4 cells, walls on the last
// column (x = 512).
tools::TrackDataBuilder WalledRoad() {
    tools::TrackDataBuilder builder;
    builder.AddRectangle(0, 0, -512, 0, 512, 2048, 0, tools::PieceOptions{});
    builder.SetWall(0, tools::Border::LastColumn);
    return builder;
}

// A car facing +x. Level, its rows are (0, 0, 4096), (4096, 0, 0), (0, 4096, 0); pitched nose up
// by 60 degrees its forward axis is (2048, 0, -3547) in (x, z, y) and its up axis (3547, 0, 2048),
// so the horizontal part of the forward axis is half as long, and the rotation is not symmetric.
void FacingPlusX(bool pitched, FixedRotation& m) {
    if (!pitched) {
        LevelRotation(1024, m);
        return;
    }
    const int16_t rows[3][3] = {{0, 3547, 2048}, {4096, 0, 0}, {0, 2048, -3547}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[r][k] = rows[r][k];
}

TEST(WallFrame, ATiltedCarsRectangleLiesAlongItsOwnAxes) {
    testing_support::InstalledTrack track(WalledRoad());
    const TrackSection& s = TrackSections.Sections[0];
    const GridVertex* grid = SectionGrid(s);
    struct Case {
        const char* what;
        bool pitched;
        int16_t x;
        int32_t hit, pushX;
    };
    // Level, the nose reaches 200 ahead; pitched, 100. A frame taken the wrong way round would
    // put the pitched nose at 200 ahead too (its lateral axis, (0, 4096), would stand in for the
    // forward one's x part).
    const Case cases[] = {
        {"level, nose 50 beyond the wall", false, 362, 1, -100},
        {"pitched, nose 50 short of it", true, 362, 0, 0},
        {"pitched, nose 50 beyond it", true, 462, 1, -100},
    };
    for (const Case& c : cases) {
        FixedRotation m;
        FacingPlusX(c.pitched, m);
        WallScratch = {};
        EXPECT_EQ(WallCollide(m, c.x, 1024, HALF_WIDTH, HALF_LENGTH, grid, s.Columns, s.Rows,
                              s.SideWalls, s.EndWalls),
                  c.hit)
            << c.what;
        // Two edges of the last column meet the nose, each pushing it back by 50.
        EXPECT_EQ(WallScratch.PushX, c.pushX) << c.what;
        EXPECT_EQ(WallScratch.PushZ, 0) << c.what;
    }
}

TEST(WallFrame, WallCollideStartsFromNoPushOut) {
    testing_support::InstalledTrack track(WalledRoad());
    const TrackSection& s = TrackSections.Sections[0];
    CarBody body{};
    LevelRotation(1024, body.Rotation);
    struct Case {
        const char* what;
        int16_t x;
        int32_t hit, pushX;
    };
    for (const Case& c : {Case{"clear of the wall", 0, 0, 0}, Case{"nose beyond it", 362, 1, -100}}) {
        WallScratch.PushX = 777;  // left by an earlier probe
        WallScratch.PushZ = -5;
        EXPECT_EQ(WallCollide(body, c.x, 1024, HALF_WIDTH, HALF_LENGTH, SectionGrid(s), s.Columns,
                              s.Rows, s.SideWalls, s.EndWalls),
                  c.hit)
            << c.what;
        EXPECT_EQ(WallScratch.PushX, c.pushX) << c.what;
        EXPECT_EQ(WallScratch.PushZ, 0) << c.what;
    }
}

TEST(CellWalk, APointExactlyOnTheDiagonalTakesTriangleABC) {
    // A straight along +z whose cell (1, 1) runs x -256..0 and z -512..0 from the section origin:
    // its diagonal A-C has no borrow in the packed edge test, so its midpoint (-128, -256) gives
    // Cross2D(C, A, P) = 0 exactly. Triangle A-B-C gives U = V = 2045 there; A-C-D would give
    // 2048.
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, 0, 0, 0};
    builder.AddStraight(cursor, 2048, 0, tools::PieceOptions{});
    testing_support::InstalledTrack track(builder);
    TrackSection& s = TrackSections.Sections[0];
    const GridVertex* g = SectionGrid(s);
    const GridVertex& a = g[1 * s.Columns + 1];
    const GridVertex& c = g[2 * s.Columns + 2];
    ASSERT_EQ(a.X, -256);
    ASSERT_EQ(c.X, 0);
    const PackedPoint p = PackPoint(static_cast<int16_t>((a.X + c.X) / 2),
                                    static_cast<int16_t>((a.Z + c.Z) / 2));
    ASSERT_EQ(Cross2D(PackPoint(c.X, c.Z), PackPoint(a.X, a.Z), p), 0);
    SurfaceLocator loc{&s, 1, 1, 0, 0};
    const LongVector point{s.X + (a.X + c.X) / 2, s.Z + (a.Z + c.Z) / 2, 0};
    ASSERT_EQ(LocateInCell(loc, point), 0);
    EXPECT_EQ(loc.Column, 1);
    EXPECT_EQ(loc.Row, 1);
    EXPECT_EQ(loc.U, 2045);
    EXPECT_EQ(loc.V, 2045);
}

TEST(CarPose, ACarPutInACellStandsAtRestOnItsCentre) {
    testing_support::InstalledTrack track(WalledRoad());
    TrackSection& s = TrackSections.Sections[0];
    CarHandling handling{};
    handling.Mass = 4096;
    handling.FrontDistance = 180;
    handling.RearDistance = 215;
    CarBody body{};
    body.Velocity = {5, 6, 7};
    body.YawRate() = 99;
    body.Speed = 40;
    // Column 9 is clamped to the last cell column, 2 of 0..3 stays.
    SetCarBodyPoseFull(body, handling, &s, 9, 2, 1024);
    const GridVertex* g = SectionGrid(s);
    EXPECT_EQ(body.BodyLocator.Column, 3);
    EXPECT_EQ(body.WheelLocators[3].Row, 2);
    EXPECT_EQ(body.Position.x, s.X + (g[2 * s.Columns + 3].X + g[3 * s.Columns + 4].X) / 2);
    EXPECT_EQ(body.Position.y, s.Z + (g[2 * s.Columns + 3].Z + g[3 * s.Columns + 4].Z) / 2);
    EXPECT_EQ(body.Gear, 1);
    EXPECT_EQ(body.Speed, 0);
    EXPECT_EQ(body.YawRate(), 0);
    EXPECT_EQ(body.Velocity.x, 0);
    EXPECT_EQ(body.Mass, 4096);
    // k = ((395 x 31) / 16) / 2 = 382.
    EXPECT_EQ(body.RearLoad, 4096 * 180 / 382);
    EXPECT_EQ(body.FrontLoad, 4096 * 215 / 382);
    EXPECT_EQ(body.Rotation[1][0], 4096);  // the level rotation for +x
    EXPECT_EQ(body.Handling, &handling);

    SetCarBodyPose(body, 100, 1500, 0);
    EXPECT_EQ(body.BodyLocator.Section, &s);
    EXPECT_EQ(body.BodyLocator.Row, 2);
    EXPECT_EQ(body.Rotation[0][0], -4096);
    EXPECT_EQ(body.Rotation[1][2], 4096);
    EXPECT_EQ(body.Heading, 0);
}

TEST(CellWalk, AWalkCaughtInAFoldGivesUpAfter64MovesAndTheScanFindsThePoint) {
    // A 2 x 2 cell grid whose middle vertex is pulled to (76, 307): the point (15, 315) sends the
    // walk back and forth between cells it never lies in, so the walk gives up on its 65th move
    // and leaves the locator alone; the locate chain's last-resort scan, which takes a cell of
    // either winding, finds it in cell (0, 1).
    tools::SectionSpec spec;
    spec.columns = spec.rows = 3;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            spec.grid.push_back(GridVertex{static_cast<int16_t>(c * 256),
                                           static_cast<int16_t>(r * 256), 0, 0});
    spec.At(1, 1).X = 76;
    spec.At(1, 1).Z = 307;
    tools::TrackDataBuilder builder;
    ASSERT_EQ(builder.AddSection(spec), 0) << builder.Error();
    testing_support::InstalledTrack track(builder);
    BuildSectionBounds();
    TrackSection& s = TrackSections.Sections[0];
    const LongVector point{15, 315, 0};
    for (const int32_t startRow : {0, 1}) {
        SurfaceLocator loc{&s, 1, startRow, 11, 22};
        EXPECT_EQ(LocateInCell(loc, point), -1) << startRow;
        EXPECT_EQ(loc.Column, 1);
        EXPECT_EQ(loc.Row, startRow);
        EXPECT_EQ(loc.U, 11);
        ASSERT_EQ(LocateOnSurface(loc, point), 0) << startRow;
        EXPECT_EQ(loc.Section, &s);
        EXPECT_EQ(loc.Column, 0);
        EXPECT_EQ(loc.Row, 1);
    }
}

}  // namespace
