// What the track tests share: piece options of a grid size and a built block installed.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/track_writer.h"

namespace testing_support {

// Piece options for a grid of columns x rows cells, the rest at their defaults.
tools::PieceOptions Grid(int32_t columns, int32_t rows);

// Holds a built block while its sections are installed as the game's track; the sections are
// cleared again by the destructor.
class InstalledTrack {
public:
    explicit InstalledTrack(const tools::TrackDataBuilder& builder);
    ~InstalledTrack();
    InstalledTrack(const InstalledTrack&) = delete;
    InstalledTrack& operator=(const InstalledTrack&) = delete;

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace testing_support
