// The coarse grids over the track sections: for any point they list every section that the wall
// probes and the section search would look at, in section order, so that using them changes no
// result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "race/track_sections.h"
#include "tests/support/default_circuit.h"
#include "tests/support/track.h"
#include "tools/track_writer.h"

namespace {

class SectionIndexTest : public testing_support::DefaultCircuitTest,
                         public testing::WithParamInterface<int32_t> {};

// The sections a full pass keeps, and those the index lists that pass the same test. An index
// that may be missing (its lookup says -1) leaves the callers to the full pass.
template <typename Holds, typename Listed>
void Compare(int32_t x, int32_t z, Holds holds, Listed listed, bool mayBeMissing = false) {
    std::vector<int32_t> expected, got;
    for (int32_t i = 0; i < TrackSections.Count; ++i)
        if (holds(i, x, z)) expected.push_back(i);
    const uint16_t* list = nullptr;
    const int32_t n = listed(x, z, &list);
    if (mayBeMissing && n == -1) return;
    ASSERT_GE(n, 0) << "no index";
    for (int32_t k = 0; k < n; ++k) {
        if (k > 0) {
            ASSERT_LT(list[k - 1], list[k]) << "out of order at " << x << ", " << z;
        }
        if (holds(list[k], x, z)) got.push_back(list[k]);
    }
    EXPECT_EQ(got, expected) << "at " << x << ", " << z;
}

// Every point round the installed sections' corners and edges, and a coarse sweep well beyond
// them, gets the sections the bounds and the search range hold.
void ExpectEveryPointListed(bool searchMayBeMissing = false, bool boundsMayBeMissing = false) {
    auto inBounds = [](int32_t i, int32_t x, int32_t z) {
        const TrackSection& s = TrackSections.Sections[i];
        const SectionBounds& b = SectionBoundsTable[i];
        return std::abs(int64_t{x} - s.X) <= b.MaxAbsX &&
               std::abs(int64_t{z} - s.Z) <= b.MaxAbsZ;
    };
    auto inSearch = [](int32_t i, int32_t x, int32_t z) {
        const TrackSection& s = TrackSections.Sections[i];
        return std::abs(int64_t{x} - s.X) <= SECTION_SEARCH_RANGE &&
               std::abs(int64_t{z} - s.Z) <= SECTION_SEARCH_RANGE;
    };
    // Points round every section's corners and edges, and a coarse sweep well beyond the track.
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        const SectionBounds& b = SectionBoundsTable[i];
        for (int32_t dx : {-b.MaxAbsX - 1, -b.MaxAbsX, 0, b.MaxAbsX, b.MaxAbsX + 1})
            for (int32_t dz : {-b.MaxAbsZ - 1, -b.MaxAbsZ, 0, b.MaxAbsZ, b.MaxAbsZ + 1}) {
                Compare(s.X + dx, s.Z + dz, inBounds, SectionsAroundPoint, boundsMayBeMissing);
                Compare(s.X + dx, s.Z + dz, inSearch, SectionsInSearchRange, searchMayBeMissing);
            }
        for (int32_t d : {-SECTION_SEARCH_RANGE - 1, SECTION_SEARCH_RANGE, SECTION_SEARCH_RANGE + 1})
            Compare(s.X + d, s.Z - d, inSearch, SectionsInSearchRange, searchMayBeMissing);
    }
    for (int32_t x = -400000; x <= 400000; x += 9973)
        for (int32_t z = -400000; z <= 400000; z += 9973) {
            Compare(x, z, inBounds, SectionsAroundPoint, boundsMayBeMissing);
            Compare(x, z, inSearch, SectionsInSearchRange, searchMayBeMissing);
        }
}

TEST_P(SectionIndexTest, ListsEverySectionAPointCanConcernInOrder) {
    std::string error;
    ASSERT_TRUE(LoadDefaultCircuit(GetParam(), error)) << error;
    BuildSectionBounds();
    ExpectEveryPointListed();
}

INSTANTIATE_TEST_SUITE_P(DefaultCircuits, SectionIndexTest, testing::Values(0, 15));

// Two square sections 13824 from their origins to their edges: set apart by 37888 along one
// axis, their bounds and search ranges span 65536 exactly that way, so the far edge lies on the
// last step of the grid; set apart by 36000 the other way, they reach its last row or column.
TEST(SectionIndex, ATrackSpanningAPowerOfTwoListsItsFarEdge) {
    const struct {
        int32_t x, z;
    } cases[] = {{37888, 36000}, {36000, 37888}};
    for (const auto& c : cases) {
        tools::TrackDataBuilder builder;
        const tools::PieceOptions options = testing_support::Grid(2, 2);
        ASSERT_EQ(builder.AddRectangle(0, 0, -13824, -13824, 13824, 13824, 0, options), 0);
        ASSERT_EQ(builder.AddRectangle(c.x, c.z, -13824, -13824, 13824, 13824, 0, options), 1);
        testing_support::InstalledTrack track(builder);
        BuildSectionBounds();
        ASSERT_EQ(SectionBoundsTable[1].MaxAbsX, SECTION_SEARCH_RANGE);
        SCOPED_TRACE(c.x);
        ExpectEveryPointListed();
    }
}

// Twenty-two small sections close together: their search ranges overlap on so many cells that
// they are too many to list, while their bounds are listed still.
TEST(SectionIndex, SearchRangesTooManyToListLeaveTheBoundsListed) {
    tools::TrackDataBuilder builder;
    const tools::PieceOptions options = testing_support::Grid(2, 2);
    for (int32_t k = 0; k < 22; ++k)
        ASSERT_EQ(builder.AddRectangle(40 * k, 40 * k, -64, -64, 64, 64, 0, options), k);
    testing_support::InstalledTrack track(builder);
    BuildSectionBounds();
    ExpectEveryPointListed(true);
}

// Sections far out, up to the ends of the coordinate range: every point still gets its sections,
// listed or by the full pass.
TEST(SectionIndex, ATrackReachingFarOutStillFindsItsSections) {
    const struct {
        int32_t low, high;  // the two origins along x
    } cases[] = {{-(1 << 30) + 13824, (1 << 30) - 13824}, {-2147469000, 2147469000}};
    for (const auto& c : cases) {
        tools::TrackDataBuilder builder;
        const tools::PieceOptions options = testing_support::Grid(2, 2);
        ASSERT_EQ(builder.AddRectangle(c.low, 0, -13824, -13824, 13824, 13824, 0, options), 0);
        ASSERT_EQ(builder.AddRectangle(c.high, 0, -13824, -13824, 13824, 13824, 0, options), 1);
        testing_support::InstalledTrack track(builder);
        BuildSectionBounds();
        SCOPED_TRACE(c.high);
        ExpectEveryPointListed(true, true);
    }
}

TEST(SectionIndex, AnotherTrackInstalledAfterTheIndexIsNotListed) {
    ClearTrackSections();
    const uint16_t* list = nullptr;
    EXPECT_EQ(SectionsAroundPoint(0, 0, &list), -1);
    EXPECT_EQ(SectionsInSearchRange(0, 0, &list), -1);
}

}  // namespace
