// Search groups of crossing track sections and the outline test behind them.
#include "race/section_groups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/track.h"
#include "tools/track_writer.h"

namespace {

using testing_support::Grid;

// The built block, installed; the sections' groups are what the test looks at.
struct Track : testing_support::InstalledTrack {
    using InstalledTrack::InstalledTrack;
    uint32_t Group(int i) const { return TrackSections.Sections[i].LevelGroup; }
};

TEST(PointInSectionOutline, RowEdgesIncludeTheirEndsColumnEdgesDoNot) {
    tools::TrackDataBuilder builder;
    builder.AddRectangle(0, 0, 0, 0, 512, 512, 0, Grid(3, 3));  // vertices every 256
    const tools::SectionSpec& spec = builder.Section(0);
    TrackSection section{};
    section.Columns = 3;
    section.Rows = 3;
    struct Case {
        int16_t x, z;
        int32_t inside;
    };
    const Case cases[] = {
        {100, 100, 1},
        {600, 100, 0},
        {-10, 100, 0},
        {100, -1, 0},
        {100, 513, 0},
        {100, 257, 1},
        {100, 256, 0},  // level with the middle vertex of both
                        // columns: no column edge counts
        {100, 0, 1},    // on the first row
        {100, 512, 1},  // on the last row
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInSectionOutline(c.x, c.z, section, spec.grid.data()), c.inside)
            << c.x << "," << c.z;
}

TEST(GroupMeshBounds, MarksTheRoadBelowAndTheBridgeAbove) {
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, -2048, 0, 0};
    builder.AddStraight(cursor, 4096, 0, Grid(5, 5));
    builder.AddBridge(0, 3072, 800, Grid(5, 5));
    builder.AddRectangle(20000, 0, 0, 0, 512, 512, 0, Grid(2, 2));  // far away
    Track track(builder);
    TrackSections.Sections[2].LevelGroup = 0x1234;  // cleared by the pass
    GroupMeshBounds(TrackSections.Sections, TrackSections.Count);
    EXPECT_EQ(track.Group(0), 524u);
    EXPECT_EQ(track.Group(1), 256u);
    EXPECT_EQ(track.Group(2), 0u);
}

TEST(GroupMeshBounds, PairsOnlySectionsApartInHeightAndNearEnough) {
    struct Case {
        const char* what;
        int32_t bridgeOriginX;
        int32_t bridgeTop, bridgeRise;  // the bridge's height at its ends
        bool grouped;
    };
    const Case cases[] = {
        {"apart in height", 9000, -800, 0, true},
        {"origins 9216 apart", 9216, -800, 0, true},
        {"origins 9217 apart", 9217, -800, 0, false},
        {"heights touching", 9000, -800, 800, false},  // the bridge comes down to the road's y
        {"heights overlapping", 9000, -800, 801, false},
    };
    for (const Case& c : cases) {
        tools::TrackDataBuilder builder;
        builder.AddRectangle(0, 0, -100, -1000, 100, 1000, 0, Grid(3, 3));
        // A bridge whose origin lies far off but whose grid crosses the road at x -300..300.
        tools::SectionSpec bridge;
        bridge.x = c.bridgeOriginX;
        bridge.z = 0;
        bridge.columns = 2;
        bridge.rows = 2;
        const int16_t left = static_cast<int16_t>(-300 - c.bridgeOriginX);
        const int16_t right = static_cast<int16_t>(300 - c.bridgeOriginX);
        const int16_t top = static_cast<int16_t>(c.bridgeTop);
        const int16_t end = static_cast<int16_t>(c.bridgeTop + c.bridgeRise);
        bridge.grid = {
            {left, -100, top, 0}, {right, -100, top, 0}, {left, 100, end, 0}, {right, 100, end, 0}};
        ASSERT_EQ(builder.AddSection(bridge), 1);
        Track track(builder);
        GroupMeshBounds(TrackSections.Sections, TrackSections.Count);
        EXPECT_EQ(track.Group(0), c.grouped ? 524u : 0u) << c.what;
        EXPECT_EQ(track.Group(1), c.grouped ? 256u : 0u) << c.what;
    }
}

// Bounds that only touch still overlap. A road x -100..100, z -1000..1000 and a bridge above it
// whose grid ends on the road's edge; one of the bridge's corners lies inside the road's outline
// (on its left side, or on its first or last row), none of the road's inside the bridge's.
TEST(GroupMeshBounds, BoundsTouchingAtAnEdgeOverlap) {
    struct Case {
        const char* what;
        int16_t minX, minZ, maxX, maxZ;  // the bridge's grid, a 2 x 2 rectangle at y -800
        bool grouped;
    };
    const Case cases[] = {
        {"ending on the road's left side", -300, -100, -100, 100, true},
        {"one short of the left side", -300, -100, -101, 100, false},
        {"ending on the road's first row", -100, -1200, 300, -1000, true},
        {"one short of the first row", -100, -1200, 300, -1001, false},
        {"starting on the road's last row", -100, 1000, 300, 1200, true},
        {"one beyond the last row", -100, 1001, 300, 1200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools::TrackDataBuilder builder;
        builder.AddRectangle(0, 0, -100, -1000, 100, 1000, 0, Grid(3, 3));
        tools::SectionSpec bridge;
        bridge.x = 0;
        bridge.z = 0;
        bridge.columns = 2;
        bridge.rows = 2;
        bridge.grid = {{c.minX, c.minZ, -800, 0},
                       {c.maxX, c.minZ, -800, 0},
                       {c.minX, c.maxZ, -800, 0},
                       {c.maxX, c.maxZ, -800, 0}};
        ASSERT_EQ(builder.AddSection(bridge), 1);
        Track track(builder);
        GroupMeshBounds(TrackSections.Sections, TrackSections.Count);
        EXPECT_EQ(track.Group(0), c.grouped ? 524u : 0u);
        EXPECT_EQ(track.Group(1), c.grouped ? 256u : 0u);
    }
}

// A point on the right of an outline is never inside it, so bounds touching on the road's right
// side can only pair when a vertex of the bridge, cut to 16 bits in the road's frame, comes
// round inside the road. The road runs x -30000..100; the bridge, 9216 to the right, starts on
// the road's right side (its least x is 100) and reaches x 41983, which in the road's frame is
// -23553. None of the road's vertices lies inside the bridge's outline.
TEST(GroupMeshBounds, BoundsTouchingOnTheRoadsRightSidePairThroughTheCutCoordinates) {
    for (const int16_t near : {int16_t{-9116}, int16_t{-9115}}) {
        SCOPED_TRACE(near);
        tools::TrackDataBuilder builder;
        builder.AddRectangle(0, 0, -30000, -1000, 100, 1000, 0, Grid(3, 3));
        tools::SectionSpec bridge;
        bridge.x = 9216;
        bridge.z = 0;
        bridge.columns = 2;
        bridge.rows = 2;
        bridge.grid = {{near, 100, -800, 0},
                       {32767, 100, -800, 0},
                       {near, 150, -800, 0},
                       {32767, 150, -800, 0}};
        ASSERT_EQ(builder.AddSection(bridge), 1);
        Track track(builder);
        GroupMeshBounds(TrackSections.Sections, TrackSections.Count);
        // One unit further right the bounds are apart.
        const bool touching = near == -9116;
        EXPECT_EQ(track.Group(0), touching ? 524u : 0u);
        EXPECT_EQ(track.Group(1), touching ? 256u : 0u);
    }
}

TEST(GroupMeshBounds, AloneASectionIsNeverPairedAndLaterPairsOverwrite) {
    {
        tools::TrackDataBuilder builder;
        tools::TrackCursor cursor{0, 0, 0, 0};
        builder.AddStraight(cursor, 2048, -500, Grid(5, 5));
        Track track(builder);
        GroupMeshBounds(TrackSections.Sections, TrackSections.Count);
        EXPECT_EQ(track.Group(0), 0u);
    }
    // Three levels stacked at one crossing: the middle one is the bridge of the first pair and
    // the road of the later ones, which win.
    tools::TrackDataBuilder builder;
    tools::TrackCursor cursor{0, -2048, 0, 0};
    builder.AddStraight(cursor, 4096, 0, Grid(5, 5));
    builder.AddBridge(0, 3072, 800, Grid(5, 5));
    tools::TrackCursor top{-1024, -1024, -1600, 512};
    builder.AddStraight(top, 2896, 0, Grid(5, 5));
    Track track(builder);
    GroupMeshBounds(TrackSections.Sections, TrackSections.Count);
    EXPECT_EQ(track.Group(0), 524u);
    EXPECT_EQ(track.Group(1), 524u);
    EXPECT_EQ(track.Group(2), 256u);
}

}  // namespace
