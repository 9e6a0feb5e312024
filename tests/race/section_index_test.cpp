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

namespace {

class SectionIndexTest : public testing_support::DefaultCircuitTest,
                         public testing::WithParamInterface<int32_t> {};

// The sections a full pass keeps, and those the index lists that pass the same test.
template <typename Holds, typename Listed>
void Compare(int32_t x, int32_t z, Holds holds, Listed listed) {
    std::vector<int32_t> expected, got;
    for (int32_t i = 0; i < TrackSections.Count; ++i)
        if (holds(i, x, z)) expected.push_back(i);
    const uint16_t* list = nullptr;
    const int32_t n = listed(x, z, &list);
    ASSERT_GE(n, 0) << "no index";
    for (int32_t k = 0; k < n; ++k) {
        if (k > 0) {
            ASSERT_LT(list[k - 1], list[k]) << "out of order at " << x << ", " << z;
        }
        if (holds(list[k], x, z)) got.push_back(list[k]);
    }
    EXPECT_EQ(got, expected) << "at " << x << ", " << z;
}

TEST_P(SectionIndexTest, ListsEverySectionAPointCanConcernInOrder) {
    std::string error;
    ASSERT_TRUE(LoadDefaultCircuit(GetParam(), error)) << error;
    BuildSectionBounds();
    auto inBounds = [](int32_t i, int32_t x, int32_t z) {
        const TrackSection& s = TrackSections.Sections[i];
        const SectionBounds& b = SectionBoundsTable[i];
        return std::abs(x - s.X) <= b.MaxAbsX && std::abs(z - s.Z) <= b.MaxAbsZ;
    };
    auto inSearch = [](int32_t i, int32_t x, int32_t z) {
        const TrackSection& s = TrackSections.Sections[i];
        return std::abs(x - s.X) <= SECTION_SEARCH_RANGE &&
               std::abs(z - s.Z) <= SECTION_SEARCH_RANGE;
    };
    // Points round every section's corners and edges, and a coarse sweep well beyond the track.
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        const SectionBounds& b = SectionBoundsTable[i];
        for (int32_t dx : {-b.MaxAbsX - 1, -b.MaxAbsX, 0, b.MaxAbsX, b.MaxAbsX + 1})
            for (int32_t dz : {-b.MaxAbsZ - 1, -b.MaxAbsZ, 0, b.MaxAbsZ, b.MaxAbsZ + 1}) {
                Compare(s.X + dx, s.Z + dz, inBounds, SectionsAroundPoint);
                Compare(s.X + dx, s.Z + dz, inSearch, SectionsInSearchRange);
            }
        for (int32_t d : {-SECTION_SEARCH_RANGE - 1, SECTION_SEARCH_RANGE, SECTION_SEARCH_RANGE + 1})
            Compare(s.X + d, s.Z - d, inSearch, SectionsInSearchRange);
    }
    for (int32_t x = -400000; x <= 400000; x += 9973)
        for (int32_t z = -400000; z <= 400000; z += 9973) {
            Compare(x, z, inBounds, SectionsAroundPoint);
            Compare(x, z, inSearch, SectionsInSearchRange);
        }
}

INSTANTIATE_TEST_SUITE_P(DefaultCircuits, SectionIndexTest, testing::Values(0, 15));

TEST(SectionIndex, AnotherTrackInstalledAfterTheIndexIsNotListed) {
    ClearTrackSections();
    const uint16_t* list = nullptr;
    EXPECT_EQ(SectionsAroundPoint(0, 0, &list), -1);
    EXPECT_EQ(SectionsInSearchRange(0, 0, &list), -1);
}

}  // namespace
