// The circuit's five small data files: timing lines, grid, pit lines, tunnels and crowd points,
// and the line regions that tell on which side of a line a car is.
#pragma once

#include <cstdint>

constexpr int32_t GRID_SLOT_COUNT = 32;
constexpr int32_t TUNNEL_LIMIT = 13;
constexpr int32_t CROWD_LIMIT = 4;
constexpr uint32_t SPLITS_BYTES = 64;
constexpr uint32_t PIT_LINES_BYTES = 52;

// A rectangle around a segment P -> Q, split by it: the points P + s d + t n with d = Q - P,
// n = (dz, -dx), 0 <= s <= 1 and -1 <= t <= 1.
struct SplitRegion {
    int32_t MinX, MinZ, MaxX, MaxZ;
    int32_t NegLengthSq;
    int32_t EdgeAcrossX, EdgeAcrossZ;
    int32_t EdgeAlongX, EdgeAlongZ;
    int32_t CornerAX, CornerAZ;
    int32_t CornerBX, CornerBZ;
};

struct GridSlot {
    int32_t X;
    int32_t Heading;  // 4096 per turn, 1024 to 5120
    int32_t Z;
};

struct CrowdNull {
    int32_t X, Y, Z;  // Y is always 0
};

extern SplitRegion StartLine, Split1Line, Split2Line, FinishLine;
extern SplitRegion PitEntryLine, PitExitLine;
extern SplitRegion TunnelLinesA[TUNNEL_LIMIT], TunnelLinesB[TUNNEL_LIMIT];
extern int32_t TunnelCount;
extern GridSlot GridSlots[GRID_SLOT_COUNT];
extern CrowdNull CrowdNulls[CROWD_LIMIT];
extern int32_t CrowdCount;

// Fills a region from the segment (x1, z1) -> (x2, z2).
void SetupRegionQuad(SplitRegion& region, int32_t x1, int32_t z1, int32_t x2, int32_t z2);

// Makes a region that holds no point (the table of a file the circuit lacks).
void ClearRegion(SplitRegion& region);

// 0 outside the region; 1 inside on the -n side; -1 inside on the n side or on the segment. A car
// that goes from 1 to -1 has crossed the line in the direction of n.
int8_t PointInRegion(int32_t x, int32_t z, const SplitRegion& region);

// The grid slot of a line drawn across the track, offset forward by `forward` along n and
// sideways by `side` along the line (added on even slots, subtracted on odd ones).
GridSlot GridSlotFromLine(int32_t slot, int32_t x1, int32_t z1, int32_t x2, int32_t z2,
                          int32_t side, int32_t forward);

// Each reads its file from the set "RESOURCE" and fills its tables; a file the set lacks leaves
// its table empty, with a debug message, and a file that does not hold what its counts say is
// said as a file that cannot be used (the reader keeps what it could read). LoadWorld calls
// them in this order.
void LoadSplits();
void LoadGridPositions();
void LoadPitLines();
void LoadTunnels();
void LoadCrowdNulls();

// The same from file bytes already in memory (nullptr for a missing file).
void ReadSplits(const uint8_t* data, uint32_t size);
void ReadGridPositions(const uint8_t* data, uint32_t size);
void ReadPitLines(const uint8_t* data, uint32_t size);
void ReadTunnels(const uint8_t* data, uint32_t size);
void ReadCrowdNulls(const uint8_t* data, uint32_t size);
