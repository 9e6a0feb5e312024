// The same bits in every build: a hash over a fixed set of geometry and track-surface results,
// compared with the value every build (Release, sanitizers) must give.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine3d/geometry.h"
#include "race/section_groups.h"
#include "race/track_sections.h"
#include "tests/support/state_hash.h"
#include "tools/track_writer.h"

namespace {

using testing_support::Hash;
using testing_support::Inputs;

// Each value drawn from in feeds the next step, so adding, removing or reordering a Next call
// shifts all later inputs and changes the expected constant, even if no geometry routine changed.
uint64_t GeometryHash() {
    Hash h;
    Inputs in;
    // The angles run past a full turn of 4096 on both sides of zero, so negative angles and
    // wrapping are hashed too.
    for (int a = -5000; a < 5000; a += 3) {
        h.Add(FixedSin(a));
        h.Add(FixedCos(a));
    }
    for (int i = 0; i < 2000; ++i) {
        // The two draws are separate statements because C++ leaves the evaluation order of call
        // arguments open, and compilers could swap them. The braced lists below are safe to draw
        // in, since their elements are evaluated left to right.
        const int32_t atanY = in.Next(-4000000, 4000000);
        const int32_t atanX = in.Next(-4000000, 4000000);
        h.Add(FixedAtan2(atanY, atanX));
        h.Add(ArcSin(in.Next(-4096, 4096)));
        const int32_t n = in.Next(-10, 2000000000);
        h.Add(IntSqrt(n));
        h.Add(SquareRoot(n));
        h.Add(SquareRoot12(in.Next(0, 500000)));
        LongVector v{in.Next(-20000, 20000), in.Next(-20000, 20000), in.Next(-20000, 20000)}, out{};
        NormalizeVector(v, out);
        h.Add(out);
        const int16_t angles[3] = {static_cast<int16_t>(in.Next(-4096, 4096)),
                                   static_cast<int16_t>(in.Next(-4096, 4096)),
                                   static_cast<int16_t>(in.Next(-4096, 4096))};
        FixedMatrix m;
        MatrixFromAngles(angles, m.M);
        m.T = {in.Next(-100000, 100000), in.Next(-100000, 100000), in.Next(-100000, 100000)};
        h.Add(m.M);
        // TransformPoint takes no matrix argument, so the matrix has to be installed here before
        // the call.
        SetMatrix(m);
        LongVector t;
        TransformPoint({static_cast<int16_t>(in.Next(-30000, 30000)),
                        static_cast<int16_t>(in.Next(-30000, 30000)),
                        static_cast<int16_t>(in.Next(-30000, 30000))},
                       t);
        h.Add(t);
        LongVector forward{in.Next(-90000, 90000), in.Next(-90000, 90000), in.Next(-90000, 90000)};
        FixedRotation look;
        LookAtMatrix(look, forward, {0, 4096, 0});
        h.Add(look);
        const PackedPoint corners[3] = {static_cast<PackedPoint>(in.Next(0, INT32_MAX)),
                                        static_cast<PackedPoint>(in.Next(0, INT32_MAX)),
                                        static_cast<PackedPoint>(in.Next(0, INT32_MAX))};
        h.Add(Cross2D(corners[0], corners[1], corners[2]));
    }
    // Projection is global state, so it is set to fixed values before the visibility loop.
    SetProjection(641, 481, 20000, 320, 50);
    h.AddFloat(Projection.SideCosX);
    h.AddFloat(Projection.SideSinY);
    FixedMatrix camera;
    const int16_t view[3] = {100, 900, -30};
    MatrixFromAngles(view, camera.M);
    camera.T = {1000, -200, 5000};
    for (int i = 0; i < 2000; ++i) {
        const LongVector centre{in.Next(-30000, 30000), in.Next(-30000, 30000),
                                in.Next(-30000, 30000)};
        const int32_t radius = in.Next(0, 3000);
        h.Add(SphereVisible(centre.x, centre.y, centre.z, camera, radius));
        // Hashing the global translation after each call also catches a change in what
        // SphereVisible leaves behind when its result stays the same.
        h.Add(CurrentMatrix.T);
    }
    return h.Value();
}

uint64_t SurfaceHash() {
    tools::TrackDataBuilder builder;
    tools::PieceOptions options;
    options.columns = 7;
    options.rows = 9;
    options.info = 0x2000;
    options.wallFirstColumn = options.wallLastColumn = true;
    // The straights and curves share this cursor, so their order shapes the circuit; the bridge is
    // placed by its own coordinates.
    tools::TrackCursor cursor{0, -4000, 0, 0};
    builder.AddStraight(cursor, 4000, 0, options);
    builder.AddStraight(cursor, 3000, -700, options);
    builder.AddCurve(cursor, 3000, 1024, 0, options);
    builder.AddCurve(cursor, 2200, -900, 300, options);
    builder.AddBridge(0, 3000, 900, options);
    std::vector<uint8_t> bytes = builder.Build();
    // Two straights, two curves and a bridge make 5. This is EXPECT rather than ASSERT because a
    // fatal assertion cannot be used in a function that returns a value.
    EXPECT_EQ(InstallTrackSections(bytes.data(), static_cast<uint32_t>(bytes.size())), 5);
    BuildSectionBounds();
    GroupMeshBounds(TrackSections.Sections, TrackSections.Count);

    Hash h;
    Inputs in;
    MaxSectionHeightGap = 10000;
    // The locator is carried from one point to the next, so a lookup can depend on where the last
    // one ended and the order of points is part of the result.
    SurfaceLocator loc{&TrackSections.Sections[0], 0, 0, 0, 0};
    FixedRotation body;
    for (int i = 0; i < 4000; ++i) {
        // Mostly points near a vertex of some section (on, beside and between the sections),
        // some anywhere in the circuit's box.
        LongVector p{in.Next(-3000, 9000), in.Next(-5000, 6000), in.Next(-1500, 200)};
        // Three points in four replace the p drawn above, whose three draws are still used up.
        if (i % 4 != 0) {
            const TrackSection& near = TrackSections.Sections[in.Next(0, TrackSections.Count - 1)];
            const GridVertex& v = SectionGrid(near)[in.Next(0, near.Columns * near.Rows - 1)];
            // Vertices are relative to their section's origin in X and Z. The point's y holds the
            // ground Z and its z holds the height, taken from the vertex's Y.
            p = {near.X + v.X + in.Next(-300, 300), near.Z + v.Z + in.Next(-300, 300),
                 v.Y + in.Next(-100, 100)};
        }
        h.Add(LocateOnSurface(loc, p));
        // The section is hashed as an index, since its address can differ between runs.
        h.Add(static_cast<int32_t>(loc.Section - TrackSections.Sections));
        h.Add(loc.Column);
        h.Add(loc.Row);
        h.Add(loc.U);
        h.Add(loc.V);
        h.Add(GroundHeight(loc));
        h.Add(SurfaceCode(loc));
        const int32_t heading = in.Next(0, 4095);
        const int32_t c = FixedCos(heading), s = FixedSin(heading);
        // The third column is the forward axis (s, c, 0): heading 0 gives (0, 4096, 0) and heading
        // 1024 gives (4096, 0, 0).
        const int32_t rows[3][3] = {{-c, 0, s}, {s, 0, c}, {0, 4096, 0}};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) body[r][k] = static_cast<int16_t>(rows[r][k]);
        const TrackSection& sec = *loc.Section;
        // Cleared for each point, so a call that writes no push or normal cannot hash the previous
        // point's values.
        WallScratch = {};
        h.Add(WallCollide(body, static_cast<int16_t>(p.x - sec.X),
                          static_cast<int16_t>(p.y - sec.Z), 113, 200, SectionGrid(sec),
                          sec.Columns, sec.Rows, sec.SideWalls, sec.EndWalls));
        h.Add(WallScratch.PushX);
        h.Add(WallScratch.PushZ);
        h.Add(WallScratch.Normal);
    }
    // This global and the installed sections outlive the function, so both are reset before
    // returning; an early return added above would leak them into later tests.
    MaxSectionHeightGap = 0;
    for (int i = 0; i < TrackSections.Count; ++i)
        h.Add(static_cast<int32_t>(TrackSections.Sections[i].LevelGroup));
    ClearTrackSections();
    return h.Value();
}

TEST(MathsHash, GeometryGivesTheSameBitsInEveryBuild) {
    EXPECT_EQ(GeometryHash(), 0xfd29368c72bf028eull) << std::hex << GeometryHash();
}

// The streamed call runs only on a mismatch and rebuilds the whole track to print the actual hash
// in hex, which relies on the first run having cleaned up.
TEST(MathsHash, TrackSurfaceGivesTheSameBitsInEveryBuild) {
    EXPECT_EQ(SurfaceHash(), 0xfabc693d7c79a07eull) << std::hex << SurfaceHash();
}

}  // namespace
