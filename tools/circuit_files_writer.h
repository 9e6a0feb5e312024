// Writers of a circuit's files: the racing-line file (.AI), the five circuit data files
// (SPLITS.DAT, GRIDPOS.DAT, PITS.DAT, TUNNELS.DAT, CROWD.DAT) and the world file (world.wpc) with
// its scenery grid, UV table, world texture names and TRACKDAT block.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "race/racing_lines.h"
#include "tools/track_writer.h"

namespace tools {

// A segment on the ground, (x1, z1) -> (x2, z2). Lines are given so that n = (dz, -dx), the
// segment turned a quarter turn, points the way a car crosses them driving the right way.
struct GroundLine {
    int32_t x1 = 0, z1 = 0, x2 = 0, z2 = 0;
};

struct GroundPoint {
    int32_t x = 0, z = 0;
};

// What the .AI file holds. Link slots, Occupied, Bank and Pitch are written as given (the loader
// builds or sets them).
struct LineFileSpec {
    std::vector<std::array<LineNode, LINE_LANES>> sections;
    uint32_t pitLane = 0;
    uint32_t pitEntrySection = 1;  // one past the section whose pit-lane node leads in
    uint32_t pitExitSection = 0;
    std::array<LineNode, PIT_BOX_COUNT> boxes{};
    std::vector<LineNode> pitNodes;
};

std::vector<uint8_t> BuildLineFile(const LineFileSpec& spec);

// SPLITS.DAT: start line, split 1, split 2 and the race finish line (x1 = 0 copies the start).
std::vector<uint8_t> BuildSplitsFile(const GroundLine& start, const GroundLine& split1,
                                     const GroundLine& split2, const GroundLine& finish);

// GRIDPOS.DAT: the slot mask, then the line of every slot 0..25 and 30..31 whose bit is set, in
// slot order (`lines` holds one entry per slot 0..31; the others are not written).
std::vector<uint8_t> BuildGridFile(uint32_t mask, const std::array<GroundLine, 32>& lines);

// PITS.DAT: the count 2, then the entry line and the exit line as two points (x, y, z) each.
std::vector<uint8_t> BuildPitsFile(const GroundLine& entry, const GroundLine& exit, int32_t y = 0);

// TUNNELS.DAT: the count, then per tunnel its entry line and its exit line. `count` may differ
// from the lines given (for files that claim more tunnels than they hold).
std::vector<uint8_t> BuildTunnelsFile(const std::vector<std::array<GroundLine, 2>>& tunnels,
                                      int32_t count);

// CROWD.DAT: the count, then (x, z) per point; `count` may differ from the points given.
std::vector<uint8_t> BuildCrowdFile(const std::vector<GroundPoint>& points, int32_t count);

// One entry of the UV table: three corners (u, v at twice the texel scale) and the texture
// number (1 = the first world texture).
struct UVEntry {
    uint8_t u0 = 0, v0 = 0, u1 = 0, v1 = 0, u2 = 0, v2 = 0;
    uint16_t texture = 1;
};

// The world file: the scenery grid header (columns x rows empty cells), the tagged UV table with
// its closing zero entry, then the texture names and the TRACKDAT block as TrackDataBuilder lays
// them out. Empty when a texture name is empty or longer than 8 characters.
std::vector<uint8_t> BuildWorldFile(uint8_t columns, uint8_t rows,
                                    const std::vector<UVEntry>& uvEntries,
                                    const std::vector<std::string>& textureNames,
                                    const TrackDataBuilder& track);

}  // namespace tools
