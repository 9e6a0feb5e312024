// The circuit data files and the line regions built from their segments.
#include "race/circuit_data.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine3d/geometry.h"
#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/resource_set.h"
#include "race/circuit_table.h"

// Turns a circuit's data files into timing, pit and tunnel line regions, grid slots and crowd
// points. Each loader fetches its file through LoadDataFile and passes the bytes to a reader,
// which fills the globals here and gets a null pointer when the file is missing. Files too short
// for their contents are reported through RefuseDataFile. Line segments become quads in
// SetupRegionQuad, and PointInRegion later tells whether a point is in one and on which side of
// the line.
SplitRegion StartLine, Split1Line, Split2Line, FinishLine;
SplitRegion PitEntryLine, PitExitLine;
SplitRegion TunnelLinesA[TUNNEL_LIMIT], TunnelLinesB[TUNNEL_LIMIT];
int32_t TunnelCount = 0;
GridSlot GridSlots[GRID_SLOT_COUNT];
CrowdNull CrowdNulls[CROWD_LIMIT];
int32_t CrowdCount = 0;

namespace {

constexpr const char* RESOURCE_SET = "RESOURCE";
constexpr uint32_t LINE_BYTES = 16;  // x1, z1, x2, z2
constexpr uint32_t TUNNEL_BYTES = 2 * LINE_BYTES;
constexpr uint32_t CROWD_POINT_BYTES = 8;  // x, z
// The start line and the two splits: a file without the finish line is still whole.
constexpr uint32_t SPLITS_LEAST_BYTES = 3 * LINE_BYTES;

// Says that one of the set's files cannot be used as it stands; its reader then goes on as it
// always does (with the lines it has, or none).
__attribute__((format(printf, 2, 3))) void RefuseDataFile(const char* name, const char* format,
                                                          ...) {
    char why[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    // The 32 extra bytes hold the file name, " in " and the set name: 11 + 4 + 8 characters for
    // GRIDPOS.DAT.
    char file[sizeof ResourceDir + 32];
    std::snprintf(file, sizeof file, "%s in %s%s", name, ResourceDir, RESOURCE_SET);
    // The finished text goes through "%s" so that a percent sign in it is not taken as a format.
    ReportRefusedFile(file, "%s", why);
}

// A file shorter than its count says.
void RefuseShortForCount(const char* name, uint64_t count, const char* what, uint64_t bytes,
                         uint32_t size) {
    RefuseDataFile(name, "its count of %llu %s needs %llu bytes and it holds %u",
                   static_cast<unsigned long long>(count), what,
                   static_cast<unsigned long long>(bytes), size);
}

// A segment of four i32 at p: (x1, z1) -> (x2, z2).
void RegionFromLine(SplitRegion& region, const uint8_t* p, bool reversed) {
    const int32_t x1 = GetLEI32(p), z1 = GetLEI32(p + 4), x2 = GetLEI32(p + 8),
                  z2 = GetLEI32(p + 12);
    // Swapping the ends keeps the same quad but exchanges its two halves, so PointInRegion gives
    // the opposite sign.
    if (reversed)
        SetupRegionQuad(region, x2, z2, x1, z1);
    else
        SetupRegionQuad(region, x1, z1, x2, z2);
}

int32_t Min4(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t ab = a < b ? a : b, cd = c < d ? c : d;
    return ab < cd ? ab : cd;
}
int32_t Max4(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t ab = a > b ? a : b, cd = c > d ? c : d;
    return ab > cd ? ab : cd;
}

// Reads one file of the set into scratch memory and hands it to its reader; a missing file is
// handed over as nullptr, with a message naming what stays empty.
void LoadDataFile(const char* name, const char* empties, void (*read)(const uint8_t*, uint32_t)) {
    const uint8_t* data = LoadResource(RESOURCE_SET, name, RES_SCRATCH);
    if (data == nullptr) DebugPrint("%s is missing: %s", name, empties);
    // The reader runs even without data, so that it can empty what the previous circuit left.
    // ResSize belongs to the latest load and is read only when that succeeded.
    read(data, data != nullptr ? ResSize : 0);
}

}  // namespace

// The quad reaches one segment length to either side of the segment, using the perpendicular n =
// (dz, -dx). For (0,0) to (10,0), n is (0,-10), corner A is (0,-10), corner B is (0,10) and the
// box spans x 0..10, z -10..10. The across edge runs from A to B, here (0,20); the along edge is
// the segment itself, (10,0). NegLengthSq is -100.
void SetupRegionQuad(SplitRegion& region, int32_t x1, int32_t z1, int32_t x2, int32_t z2) {
    const int32_t dx = WrapSub(x2, x1), dz = WrapSub(z2, z1);
    const int32_t nx = dz, nz = WrapNeg(dx);
    const int32_t ax = WrapAdd(x1, nx), az = WrapAdd(z1, nz);  // P + n
    const int32_t bx = WrapSub(x1, nx), bz = WrapSub(z1, nz);  // P - n
    const int32_t cx = WrapAdd(x2, nx), cz = WrapAdd(z2, nz);  // Q + n
    const int32_t ex = WrapSub(x2, nx), ez = WrapSub(z2, nz);  // Q - n
    region.MinX = Min4(ax, bx, cx, ex);
    region.MaxX = Max4(ax, bx, cx, ex);
    region.MinZ = Min4(az, bz, cz, ez);
    region.MaxZ = Max4(az, bz, cz, ez);
    region.NegLengthSq = WrapNeg(WrapAdd(WrapMul(dx, dx), WrapMul(dz, dz)));
    region.EdgeAcrossX = WrapMul(-2, dz);
    region.EdgeAcrossZ = WrapMul(2, dx);
    region.EdgeAlongX = dx;
    region.EdgeAlongZ = dz;
    region.CornerAX = ax;
    region.CornerAZ = az;
    region.CornerBX = bx;
    region.CornerBZ = bz;
}

// A region of zeros alone would not be empty: PointInRegion would still find the point (0, 0) in
// it and return -1.
void ClearRegion(SplitRegion& region) {
    region = SplitRegion{};
    region.MinX = 1;  // above MaxX: no x lies in the box
}

// Returns 0 outside, 1 in the half towards corner B and -1 in the half towards corner A, the line
// itself included. The cheap box test comes first; the products then check the edges, which
// matters for slanted lines whose box is larger than the quad.
int8_t PointInRegion(int32_t x, int32_t z, const SplitRegion& r) {
    if (x < r.MinX || x > r.MaxX || z < r.MinZ || z > r.MaxZ) return 0;
    const int32_t ax = WrapSub(r.CornerAX, x), az = WrapSub(r.CornerAZ, z);
    // Falls from 0 at corner A's edge to -4 times the squared length at corner B's edge.
    const int32_t a = WrapAdd(WrapMul(ax, r.EdgeAcrossX), WrapMul(az, r.EdgeAcrossZ));
    if (a > 0) return 0;
    const int32_t bx = WrapSub(r.CornerBX, x), bz = WrapSub(r.CornerBZ, z);
    const int32_t b =
        WrapAdd(WrapMul(bx, WrapNeg(r.EdgeAcrossX)), WrapMul(bz, WrapNeg(r.EdgeAcrossZ)));
    if (b > 0) return 0;
    // Measures along the segment, from 0 at its first end to NegLengthSq at its second.
    const int32_t c = WrapAdd(WrapMul(bx, r.EdgeAlongX), WrapMul(bz, r.EdgeAlongZ));
    if (c > 0 || c < r.NegLengthSq) return 0;
    // The line lies halfway, at twice NegLengthSq. For the segment (0,0) to (10,0), the point
    // (5,5) gives a = -300, below -200, so 1; the point (5,-5) gives -100, so -1.
    return a < WrapMul(2, r.NegLengthSq) ? 1 : -1;
}

// Starts at the line's midpoint, moves forward along (dz, -dx) and then sideways along the line,
// even slots one way and odd slots the other. For (0,0) to (100,0) with side 20 and forward 30,
// slot 0 lands on (70,-30) and slot 1 on (30,-30).
GridSlot GridSlotFromLine(int32_t slot, int32_t x1, int32_t z1, int32_t x2, int32_t z2,
                          int32_t side, int32_t forward) {
    const int32_t dx = WrapSub(x2, x1), dz = WrapSub(z2, z1);
    const int32_t length = IntSqrt(WrapAdd(WrapMul(dx, dx), WrapMul(dz, dz)));
    int32_t offsetX = 0, offsetZ = 0;
    // A line of no length has no direction to divide by, so its slot stays on the midpoint.
    if (length != 0) {
        const int32_t sideX = DivTrunc(WrapMul(side, dx), length);
        const int32_t sideZ = DivTrunc(WrapMul(side, dz), length);
        offsetX = DivTrunc(WrapMul(forward, dz), length);
        offsetZ = WrapNeg(DivTrunc(WrapMul(forward, dx), length));
        if (slot % 2 == 0) {
            offsetX = WrapAdd(offsetX, sideX);
            offsetZ = WrapAdd(offsetZ, sideZ);
        } else {
            offsetX = WrapSub(offsetX, sideX);
            offsetZ = WrapSub(offsetZ, sideZ);
        }
    }
    GridSlot g;
    // The sum is made in 64 bits because two large coordinates could overflow 32.
    g.X = WrapAdd(static_cast<int32_t>((int64_t{x1} + x2) / 2), offsetX);
    g.Z = WrapAdd(static_cast<int32_t>((int64_t{z1} + z2) / 2), offsetZ);
    g.Heading = FixedAtan2(dx, dz) + 1024;
    return g;
}

void ReadSplits(const uint8_t* data, uint32_t size) {
    // Lines the file does not hold read as zero: a missing finish line copies the start line.
    uint8_t lines[SPLITS_BYTES] = {};
    if (data != nullptr) std::memcpy(lines, data, size < SPLITS_BYTES ? size : SPLITS_BYTES);
    if (data != nullptr && size < SPLITS_LEAST_BYTES)
        RefuseDataFile("SPLITS.DAT", "it holds %u bytes, too few for its start and split lines",
                       size);
    // With no file the regions are cleared rather than built from zeros, since a quad of zero
    // length still holds its one point.
    if (data == nullptr) {
        ClearRegion(StartLine);
        ClearRegion(Split1Line);
        ClearRegion(Split2Line);
        ClearRegion(FinishLine);
        return;
    }
    RegionFromLine(StartLine, lines, false);
    RegionFromLine(Split1Line, lines + LINE_BYTES, false);
    RegionFromLine(Split2Line, lines + 2 * LINE_BYTES, false);
    // An x1 of zero stands for no finish line. StartLine must already be built at this point, as
    // it is copied.
    if (GetLEI32(lines + 3 * LINE_BYTES) == 0)
        FinishLine = StartLine;
    else
        RegionFromLine(FinishLine, lines + 3 * LINE_BYTES, false);
}

void ReadGridPositions(const uint8_t* data, uint32_t size) {
    if (data == nullptr) {
        std::memset(GridSlots, 0, sizeof GridSlots);
        return;
    }
    if (size < 4) {
        DebugPrint("GRIDPOS.DAT holds no slot mask");
        RefuseDataFile("GRIDPOS.DAT", "it holds %u bytes, too few for its slot mask", size);
        return;
    }
    // Bit n of the mask says that slot n has a line in the file.
    const uint32_t mask = static_cast<uint32_t>(GetLEI32(data));
    // Slots 26 to 29 never take a line.
    const uint32_t lines = static_cast<uint32_t>(__builtin_popcount(mask & ~0x3C000000u));
    // Only reports the shortage; the loop below still fills the slots whose lines are present. A
    // mask of 0x03FFFFFF asks for 26 lines, or 4 + 416 = 420 bytes.
    if (size < 4 + uint64_t{lines} * LINE_BYTES)
        RefuseDataFile("GRIDPOS.DAT",
                       "its slot mask 0x%08X asks for %u lines and it holds %u bytes", mask, lines,
                       size);
    uint32_t at = 4;
    for (int32_t slot = 0; slot < GRID_SLOT_COUNT; ++slot) {
        if (slot >= 26 && slot <= 29) continue;
        // Lines are stored without gaps, so an absent slot does not move the read position: with
        // mask 0x5, slot 2 takes the second line, at byte 20.
        if ((mask & (1u << slot)) == 0) {
            DebugPrint("\nMissing Grid Position %d\n", slot);
            continue;
        }
        // The subtraction cannot go below zero, because the position only advances past a line
        // that was found to fit.
        if (size - at < LINE_BYTES) {
            DebugPrint("GRIDPOS.DAT ends before grid position %d", slot);
            return;
        }
        const uint8_t* p = data + at;
        GridSlots[slot] =
            GridSlotFromLine(slot, GetLEI32(p), GetLEI32(p + 4), GetLEI32(p + 8), GetLEI32(p + 12),
                             CurrentCircuit.GridSide, CurrentCircuit.GridForward);
        at += LINE_BYTES;
    }
}

void ReadPitLines(const uint8_t* data, uint32_t size) {
    // Both regions are emptied first, so each early return below leaves no pit lines from another
    // circuit.
    ClearRegion(PitEntryLine);
    ClearRegion(PitExitLine);
    if (data == nullptr) return;
    // The size is tested first so that the count is not read from a file shorter than four bytes.
    if (size < 4 || GetLEI32(data) != 2) {
        DebugPrint("\nMissing Pit Splines");
        if (size < 4)
            RefuseDataFile("PITS.DAT", "it holds %u bytes, too few for its count", size);
        else
            RefuseDataFile("PITS.DAT", "its count is %d, not 2", GetLEI32(data));
        return;
    }
    if (size < PIT_LINES_BYTES) {
        DebugPrint("PITS.DAT ends before its two lines");
        RefuseDataFile("PITS.DAT", "it holds %u bytes, fewer than the %u of its two lines", size,
                       PIT_LINES_BYTES);
        return;
    }
    // Two lines of two points (x, y, z); y is not read.
    const uint8_t* p = data + 4;
    SetupRegionQuad(PitEntryLine, GetLEI32(p), GetLEI32(p + 8), GetLEI32(p + 12), GetLEI32(p + 20));
    p += 24;
    // The exit line's ends are passed in reverse order, unlike the entry line's, which exchanges
    // the quad's 1 and -1 halves.
    SetupRegionQuad(PitExitLine, GetLEI32(p + 12), GetLEI32(p + 20), GetLEI32(p), GetLEI32(p + 8));
}

void ReadTunnels(const uint8_t* data, uint32_t size) {
    TunnelCount = 0;
    if (data == nullptr) return;
    if (size < 4) {
        DebugPrint("TUNNELS.DAT holds no count");
        RefuseDataFile("TUNNELS.DAT", "it holds %u bytes, too few for its count", size);
        return;
    }
    // Only the low 16 bits count, and they are signed: 0xFFFF becomes -1 and the loop reads
    // nothing.
    int32_t count = static_cast<int16_t>(GetLEI32(data) & 0xFFFF);
    // Checked before the count is cut to TUNNEL_LIMIT, so the report gives the number the file
    // declares.
    if (count > 0 && size < 4 + uint64_t{TUNNEL_BYTES} * static_cast<uint32_t>(count))
        RefuseShortForCount("TUNNELS.DAT", static_cast<uint32_t>(count), "tunnels",
                            4 + uint64_t{TUNNEL_BYTES} * static_cast<uint32_t>(count), size);
    if (count > TUNNEL_LIMIT) {
        DebugPrint("Too Many Tunnel Splits");
        count = TUNNEL_LIMIT;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = 4 + static_cast<uint32_t>(i) * TUNNEL_BYTES;
        if (size < at + TUNNEL_BYTES) {
            DebugPrint("TUNNELS.DAT ends before tunnel %d", i);
            return;
        }
        RegionFromLine(TunnelLinesA[i], data + at, false);
        // The second line is reversed, so its halves have the opposite signs to those of a first
        // line running the same way.
        RegionFromLine(TunnelLinesB[i], data + at + LINE_BYTES, true);
        // Raised only once both lines are built, so a file that ends early leaves a count of
        // complete tunnels.
        TunnelCount = i + 1;
    }
}

void ReadCrowdNulls(const uint8_t* data, uint32_t size) {
    CrowdCount = 0;
    if (data == nullptr) return;
    if (size < 4) {
        DebugPrint("CROWD.DAT holds no count");
        RefuseDataFile("CROWD.DAT", "it holds %u bytes, too few for its count", size);
        return;
    }
    int32_t count = GetLEI32(data);
    // Read as unsigned, a negative count becomes at least 2147483648 points, which no 32-bit size
    // can hold. It is therefore reported, while the signed count keeps the loop from running.
    const uint32_t declared = static_cast<uint32_t>(count);
    if (size < 4 + uint64_t{CROWD_POINT_BYTES} * declared)
        RefuseShortForCount("CROWD.DAT", declared, "points",
                            4 + uint64_t{CROWD_POINT_BYTES} * declared, size);
    if (count > CROWD_LIMIT) {
        DebugPrint("\nToo Many Crowd Nulls");
        count = CROWD_LIMIT;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = 4 + static_cast<uint32_t>(i) * CROWD_POINT_BYTES;
        if (size < at + CROWD_POINT_BYTES) {
            DebugPrint("CROWD.DAT ends before point %d", i);
            return;
        }
        // The file gives x and z only; the middle value is set to 0.
        CrowdNulls[i] = CrowdNull{GetLEI32(data + at), 0, GetLEI32(data + at + 4)};
        CrowdCount = i + 1;
    }
}

void LoadSplits() {
    LoadDataFile("SPLITS.DAT", "no timing lines", ReadSplits);
}

// CurrentCircuit must be set before this call, as its GridSide and GridForward shift every slot
// that is read.
void LoadGridPositions() {
    LoadDataFile("GRIDPOS.DAT", "no grid", ReadGridPositions);
}

void LoadPitLines() {
    LoadDataFile("PITS.DAT", "no pit lines", ReadPitLines);
}

void LoadTunnels() {
    LoadDataFile("TUNNELS.DAT", "no tunnels", ReadTunnels);
}

// A missing file leaves CrowdCount at 0; the old points stay in the array, so readers must go by
// the count.
void LoadCrowdNulls() {
    LoadDataFile("CROWD.DAT", "no crowd points", ReadCrowdNulls);
}
