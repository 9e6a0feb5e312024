// The track tests' shared grid options and installed block.
#include "tests/support/track.h"

#include <gtest/gtest.h>

#include "race/track_sections.h"

namespace testing_support {

// Sets a piece's grid size, and keeps a built track block installed for an object's lifetime,
// clearing the sections before its bytes are freed.
tools::PieceOptions Grid(int32_t columns, int32_t rows) {
    tools::PieceOptions options;
    options.columns = columns;
    options.rows = rows;
    return options;
}

InstalledTrack::InstalledTrack(const tools::TrackDataBuilder& builder) : bytes_(builder.Build()) {
    // EXPECT, because ASSERT's return cannot be used in a constructor.
    EXPECT_EQ(InstallTrackSections(bytes_.data(), static_cast<uint32_t>(bytes_.size())),
              builder.Count());
}

InstalledTrack::~InstalledTrack() {
    ClearTrackSections();
}

}  // namespace testing_support
