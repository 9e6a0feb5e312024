// The circuit data files: line regions, the grid, pit lines, tunnels, crowd points, and a circuit
// whose resource set lacks a file.
#include "race/circuit_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/resource_set.h"
#include "race/circuit_table.h"
#include "tests/support/data_root_pool.h"
#include "tools/circuit_files_writer.h"
#include "tools/resource_set_writer.h"

namespace {

using tools::GroundLine;

// A segment of length 100 gives a box 100 units deep on each side, with its edges and end points
// included: z = 100 is inside and z = 101 is outside. The side is the sign of dx * (z - z0) - dz *
// (x - x0): (50, 10) gives 100 * 10, so 1, and (50, -10) gives -1. A point exactly on the line
// gives zero and counts as -1, so 0 is left to mean outside the box.
TEST(SplitRegion, SegmentAlongXSpansItsLengthOnEachSide) {
    SplitRegion r;
    SetupRegionQuad(r, 0, 0, 100, 0);
    EXPECT_EQ(r.MinX, 0);
    EXPECT_EQ(r.MaxX, 100);
    EXPECT_EQ(r.MinZ, -100);
    EXPECT_EQ(r.MaxZ, 100);
    // The negated square of the length, -(100 * 100).
    EXPECT_EQ(r.NegLengthSq, -10000);
    const struct {
        int32_t x, z;
        int8_t side;
    } cases[] = {{50, 10, 1},  {50, -10, -1}, {50, 0, -1}, {50, 101, 0},  {50, 100, 1},
                 {50, -101, 0}, {50, -100, -1}, {-1, 10, 0}, {101, 10, 0},  {0, 50, 1},
                 {100, -50, -1}};
    for (const auto& c : cases) EXPECT_EQ(PointInRegion(c.x, c.z, r), c.side) << c.x << ", " << c.z;
}

// The origin is the telling point here. Bounds are inclusive, so a box running from 0 to 0 would
// still contain it, and a line that was never built would then report a side.
TEST(SplitRegion, AClearedRegionHoldsNoPoint) {
    SplitRegion r;
    ClearRegion(r);
    for (int32_t x : {-1, 0, 1}) EXPECT_EQ(PointInRegion(x, 0, r), 0);
}

// The midpoint of the line is (500, 0). The side offset of 64 runs along the line, added for an
// even slot and subtracted for an odd one, which gives 564 and 436. The forward offset runs along
// n, so -256 against a normal towards -z ends at z = +256. The midpoint of -3 and 0 is -1 by
// division, where a shift down would give -2.
TEST(GridSlot, MidpointOffsetForwardAndStaggeredAlongTheLine) {
    // A line along +x: n = (0, -length) points towards -z.
    const GridSlot even = GridSlotFromLine(0, 0, 0, 1000, 0, 64, -256);
    EXPECT_EQ(even.X, 500 + 64);
    EXPECT_EQ(even.Z, 256);
    const GridSlot odd = GridSlotFromLine(1, 0, 0, 1000, 0, 64, -256);
    EXPECT_EQ(odd.X, 500 - 64);
    EXPECT_EQ(odd.Z, 256);
    // The heading is the line's own angle plus a quarter turn of 1024, so it faces across the
    // line. As the sum is not wrapped, values up to 5120 are valid and a user of it must expect
    // more than 4095.
    EXPECT_EQ(even.Heading, FixedAtan2(1000, 0) + 1024);
    // Zero length: the midpoint, no offsets; the heading is not reduced to one turn.
    const GridSlot point = GridSlotFromLine(2, 7, -9, 7, -9, 64, -256);
    EXPECT_EQ(point.X, 7);
    EXPECT_EQ(point.Z, -9);
    const GridSlot back = GridSlotFromLine(0, 0, 0, 0, -10, 0, 0);
    EXPECT_GE(back.Heading, 1024);
    EXPECT_LE(back.Heading, 5120);
    EXPECT_EQ(back.Heading, FixedAtan2(0, -10) + 1024);
    // Halves truncate toward zero.
    EXPECT_EQ(GridSlotFromLine(0, -3, 0, 0, 0, 0, 0).X, -1);
}

// A splits file is four lines of 16 bytes: start, split 1, split 2 and finish. Only the first
// coordinate of the finish decides whether it is used: {0, 7, 8, 9} is discarded although its
// other three values are set. A real finish line that begins at x = 0 would therefore be replaced
// by the start line too.
TEST(Splits, FinishLineCopiesTheStartLineWhenItsFirstCoordinateIsZero) {
    const GroundLine start{10, 0, 10, 500}, s1{2000, 0, 2000, 500}, s2{4000, 0, 4000, 500};
    const GroundLine finish{3000, 0, 3000, 500};
    auto threeLines = tools::BuildSplitsFile(start, s1, s2, finish);
    // 48 bytes hold exactly three lines, so the file ends where the finish line would begin. That
    // has to lead to the same copy as a zero first coordinate.
    threeLines.resize(48);
    const std::vector<std::vector<uint8_t>> files = {
        tools::BuildSplitsFile(start, s1, s2, GroundLine{0, 7, 8, 9}),
        threeLines,
    };
    for (const auto& file : files) {
        ReadSplits(file.data(), static_cast<uint32_t>(file.size()));
        // (5, 250) lies 5 units from the start line at x = 10, well inside its box, so the two
        // regions are compared where a side is reported and not only where both say 0.
        EXPECT_EQ(PointInRegion(5, 250, FinishLine), PointInRegion(5, 250, StartLine));
        EXPECT_EQ(FinishLine.CornerAX, StartLine.CornerAX);
        EXPECT_EQ(FinishLine.NegLengthSq, StartLine.NegLengthSq);
    }
    const auto full = tools::BuildSplitsFile(start, s1, s2, finish);
    ReadSplits(full.data(), static_cast<uint32_t>(full.size()));
    // These lines run towards +z, so the lower x is side 1 and the higher x is side -1. The finish
    // at x = 3000 changes sign between 2995 and 3005, which shows that the file's own line was
    // built and not the copy.
    EXPECT_EQ(PointInRegion(3005, 250, FinishLine), -1);
    EXPECT_EQ(PointInRegion(2995, 250, FinishLine), 1);
    EXPECT_EQ(PointInRegion(1995, 250, Split1Line), 1);
}

// With both grid offsets at zero each slot lands on the midpoint of its line, and line n lies at x
// = 100 * n. The X of a slot therefore tells which line of the file it was read from.
class GridFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = CurrentCircuit;
        CurrentCircuit.GridSide = 0;
        CurrentCircuit.GridForward = 0;
        for (int32_t slot = 0; slot < 32; ++slot) lines_[slot] = {slot * 100, 0, slot * 100, 40};
    }
    // CurrentCircuit is a global that the grid reader takes its offsets from, so the changed
    // values must not remain for later tests.
    void TearDown() override { CurrentCircuit = saved_; }
    CircuitRecord saved_;
    std::array<GroundLine, 32> lines_;
};

// 0xC3FFFFFF has 28 bits set, so the file is a 4-byte mask and 28 lines of 16 bytes, 452 bytes in
// all. The lines are packed: the one after slot 25's belongs to slot 30.
TEST_F(GridFileTest, MaskOfAllOnesConsumesTwentyEightLines) {
    // Written with bits 26 to 29 clear, read with all ones: the same 28 lines.
    auto file = tools::BuildGridFile(0xC3FFFFFFu, lines_);
    ASSERT_EQ(file.size(), 4u + 28 * 16);
    // The mask is stored low byte first, so byte 3 holds bits 24 to 31 and this turns 0xC3 into
    // 0xFF. The file now claims slots 26 to 29 without holding lines for them.
    file[3] = 0xFF;
    file[0] = file[1] = file[2] = 0xFF;
    // A marker that must survive the read. If the reader obeyed bit 27, this slot would take one
    // of the lines meant for the last slots.
    GridSlots[27] = GridSlot{1, 2, 3};
    ReadGridPositions(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(GridSlots[25].X, 2500);
    // Had slots 26 to 29 consumed lines, the two that remain for slots 30 and 31 would have been
    // used up before the reader got there.
    EXPECT_EQ(GridSlots[30].X, 3000);
    EXPECT_EQ(GridSlots[31].X, 3100);
    EXPECT_EQ(GridSlots[27].X, 1) << "slots 26 to 29 are never read";
}

// Slot 3 has no line in the file, so the line after slot 2's is slot 4's. If the reader stepped
// over a line for the clear bit, slot 4 would get 500 in place of 400. The slot's former contents
// stay, and the gap is only told in the debug output.
TEST_F(GridFileTest, AClearBitKeepsTheSlotAndConsumesNothing) {
    testing_support::DebugCapture debug;
    GridSlots[3] = GridSlot{-5, 6, -7};
    const uint32_t mask = 0xFFFFFFFFu & ~(1u << 3);
    const auto file = tools::BuildGridFile(mask, lines_);
    ReadGridPositions(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(GridSlots[3].X, -5);
    EXPECT_EQ(GridSlots[4].X, 400);
    EXPECT_NE(debug.text.find("Missing Grid Position 3"), std::string::npos);
    // A file that ends early stops at the slot it cannot read.
    GridSlots[31] = GridSlot{};
    // Eight bytes fewer leaves half of slot 31's line. Half a line is not used, while slot 30,
    // read just before it, is still filled.
    ReadGridPositions(file.data(), static_cast<uint32_t>(file.size() - 8));
    EXPECT_EQ(GridSlots[31].X, 0);
    EXPECT_EQ(GridSlots[30].X, 3000);
}

// Both lines run along +x in the file, so z = 10 would be side 1 for both. Building the exit from
// its second point to its first reverses its direction and turns that into -1.
TEST(PitLines, ExitLineRunsFromItsSecondPointAndABadCountBuildsNeither) {
    const GroundLine entry{0, 0, 100, 0}, exit{1000, 0, 1100, 0};
    const auto file = tools::BuildPitsFile(entry, exit, 55);
    ASSERT_EQ(file.size(), PIT_LINES_BYTES);
    ReadPitLines(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(PointInRegion(50, 10, PitEntryLine), 1);
    EXPECT_EQ(PointInRegion(1050, 10, PitExitLine), -1) << "the exit line's halves are swapped";
    EXPECT_EQ(PointInRegion(1050, -10, PitExitLine), 1);

    testing_support::DebugCapture debug;
    auto bad = file;
    // The first byte is the low byte of the count, which must be 2. The valid read above has
    // filled both regions, so the zeros below show that a refused file clears them and does not
    // leave the former pit lines in force.
    bad[0] = 3;
    ReadPitLines(bad.data(), static_cast<uint32_t>(bad.size()));
    EXPECT_EQ(PointInRegion(50, 10, PitEntryLine), 0);
    EXPECT_EQ(PointInRegion(1050, 10, PitExitLine), 0);
    EXPECT_NE(debug.text.find("Missing Pit Splines"), std::string::npos);
    // 40 bytes are fewer than the 52 a pits file needs, so no line is built, not even the entry
    // line on its own.
    ReadPitLines(file.data(), 40);
    EXPECT_EQ(PointInRegion(50, 10, PitEntryLine), 0);
}

// The table holds 13 tunnels, so index 12 is the last one kept, spanning x = 12000 to 12100. Its
// lines lie at z = 0 and z = 500 and both run along +x in the file. A point 10 units beyond each
// gives 1 for the first and -1 for the second, because the second is built from its far end.
TEST(Tunnels, CountOfTwentyReadsThirteenAndSecondLinesAreReversed) {
    std::vector<std::array<GroundLine, 2>> tunnels;
    for (int32_t i = 0; i < 20; ++i)
        tunnels.push_back({GroundLine{i * 1000, 0, i * 1000 + 100, 0},
                           GroundLine{i * 1000, 500, i * 1000 + 100, 500}});
    testing_support::DebugCapture debug;
    const auto file = tools::BuildTunnelsFile(tunnels, 20);
    ReadTunnels(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(TunnelCount, 13);
    EXPECT_NE(debug.text.find("Too Many Tunnel Splits"), std::string::npos);
    EXPECT_EQ(PointInRegion(12050, 10, TunnelLinesA[12]), 1);
    EXPECT_EQ(PointInRegion(12050, 510, TunnelLinesB[12]), -1);
    // Only the low 16 bits count, as a signed number.
    for (int32_t count : {0x10002, 0xFFFF, 0}) {
        const auto f = tools::BuildTunnelsFile(tunnels, count);
        ReadTunnels(f.data(), static_cast<uint32_t>(f.size()));
        // 0x10002 keeps 2 from its low half. 0xFFFF becomes -1, and a negative count reads no
        // tunnel, just as 0 does.
        EXPECT_EQ(TunnelCount, count == 0x10002 ? 2 : 0) << count;
    }
    // The count asks for two tunnels, but the 36 bytes hold the count and one pair of lines.
    // TunnelCount must end as the number really read, since a user of the tables goes by it.
    const auto shortFile = tools::BuildTunnelsFile({tunnels[0]}, 2);
    ReadTunnels(shortFile.data(), static_cast<uint32_t>(shortFile.size()));
    EXPECT_EQ(TunnelCount, 1);
}

// The tables' own sizes are read whole and without a word; one more is cut to them and said.
TEST(Tunnels, ThirteenAreReadWholeAndFourteenAreCut) {
    const GroundLine line{0, 0, 100, 0};
    for (int32_t count : {13, 14}) {
        const std::vector<std::array<GroundLine, 2>> tunnels(static_cast<size_t>(count),
                                                             {line, line});
        testing_support::DebugCapture debug;
        const auto file = tools::BuildTunnelsFile(tunnels, count);
        ReadTunnels(file.data(), static_cast<uint32_t>(file.size()));
        EXPECT_EQ(TunnelCount, 13) << count;
        EXPECT_EQ(debug.text.find("Too Many Tunnel Splits") != std::string::npos, count == 14)
            << count;
    }
}

// The crowd table holds four points: four is the largest count that passes silently, and five is
// the first that is cut and reported.
TEST(Crowd, FourAreReadWholeAndFiveAreCut) {
    for (int32_t count : {4, 5}) {
        const std::vector<tools::GroundPoint> points(static_cast<size_t>(count), {5, 6});
        testing_support::DebugCapture debug;
        const auto file = tools::BuildCrowdFile(points, count);
        ReadCrowdNulls(file.data(), static_cast<uint32_t>(file.size()));
        EXPECT_EQ(CrowdCount, 4) << count;
        EXPECT_EQ(debug.text.find("Too Many Crowd Nulls") != std::string::npos, count == 5)
            << count;
    }
}

// A file holding more than its count says: the count is what is read.
TEST(Crowd, PointsBeyondTheCountAreNotRead) {
    // Cleared first, so that a 30 found here afterwards could only have come from the file's
    // second point.
    CrowdNulls[1] = CrowdNull{};
    const auto file = tools::BuildCrowdFile({{10, 20}, {30, 40}}, 1);
    ReadCrowdNulls(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(CrowdCount, 1);
    EXPECT_EQ(CrowdNulls[0].X, 10);
    EXPECT_EQ(CrowdNulls[1].X, 0);
}

// A point in the file is just x and z, so Y is set to 0. Point i is (10 * i, -i), which makes the
// last one kept (30, -3).
TEST(Crowd, CountOfSixKeepsTheFirstFour) {
    std::vector<tools::GroundPoint> points;
    for (int32_t i = 0; i < 6; ++i) points.push_back({i * 10, -i});
    testing_support::DebugCapture debug;
    const auto file = tools::BuildCrowdFile(points, 6);
    ReadCrowdNulls(file.data(), static_cast<uint32_t>(file.size()));
    EXPECT_EQ(CrowdCount, 4);
    EXPECT_EQ(CrowdNulls[3].X, 30);
    EXPECT_EQ(CrowdNulls[3].Y, 0);
    EXPECT_EQ(CrowdNulls[3].Z, -3);
    EXPECT_NE(debug.text.find("Too Many Crowd Nulls"), std::string::npos);
    // A count of 3 over two points ends as 2: the count is lowered to what the file holds as well
    // as to the size of the table.
    const auto claims = tools::BuildCrowdFile({points[0], points[1]}, 3);
    ReadCrowdNulls(claims.data(), static_cast<uint32_t>(claims.size()));
    EXPECT_EQ(CrowdCount, 2);
}

class CircuitDataFilesTest : public testing_support::DataRootPoolTest {
protected:
    // The resource directory set here is the one named in the refusal messages, so the expected
    // texts below depend on it.
    void SetUp() override {
        StartPool(1024);
        SetResourceDir("INGAME\\TEST");
    }
    void TearDown() override { StopPool(); }
};

// Each round leaves one of the five files out of the set, fills every table directly through the
// readers, and then runs the loaders. Only the table of the absent file may come out empty, which
// proves that a loader clears what an earlier circuit left and that one absent file does not stop
// the others. For the grid this differs from a clear mask bit, which keeps the slot.
TEST_F(CircuitDataFilesTest, AFileMissingFromTheSetLeavesItsTableEmpty) {
    const GroundLine line{0, 0, 100, 0};
    std::array<GroundLine, 32> grid{};
    // The midpoint of this line is x = 100, so a loaded slot 0 can be told from an emptied one by
    // its X.
    grid[0] = {0, 0, 200, 0};
    std::vector<tools::ResourceEntry> entries = {
        {"SPLITS.DAT", tools::BuildSplitsFile(line, line, line, line)},
        {"GRIDPOS.DAT", tools::BuildGridFile(1, grid)},
        {"PITS.DAT", tools::BuildPitsFile(line, line)},
        {"TUNNELS.DAT", tools::BuildTunnelsFile({{line, line}}, 1)},
        {"CROWD.DAT", tools::BuildCrowdFile({{5, 6}}, 1)},
    };
    for (size_t missing = 0; missing < entries.size(); ++missing) {
        SCOPED_TRACE(entries[missing].name);
        auto set = entries;
        set.erase(set.begin() + static_cast<long>(missing));
        std::string error;
        ASSERT_TRUE(tools::WriteResourceSet(dir.File("INGAME/TEST"), "RESOURCE", set, &error));
        // Full tables from an earlier circuit.
        ReadSplits(nullptr, 0);
        const auto all = entries;
        ReadSplits(all[0].bytes.data(), 64);
        ReadGridPositions(all[1].bytes.data(), static_cast<uint32_t>(all[1].bytes.size()));
        ReadPitLines(all[2].bytes.data(), PIT_LINES_BYTES);
        ReadTunnels(all[3].bytes.data(), static_cast<uint32_t>(all[3].bytes.size()));
        ReadCrowdNulls(all[4].bytes.data(), static_cast<uint32_t>(all[4].bytes.size()));
        // Dropped here so that the search below sees only what the loaders themselves report.
        messages.clear();
        OpenResourceSet("UNUSED");  // the set is read afresh
        LoadSplits();
        LoadGridPositions();
        LoadPitLines();
        LoadTunnels();
        LoadCrowdNulls();
        const bool splits = PointInRegion(50, 10, StartLine) != 0;
        const bool gridded = GridSlots[0].X != 0;
        const bool pits = PointInRegion(50, 10, PitEntryLine) != 0;
        EXPECT_EQ(splits, missing != 0);
        EXPECT_EQ(gridded, missing != 1);
        EXPECT_EQ(pits, missing != 2);
        EXPECT_EQ(TunnelCount, missing == 3 ? 0 : 1);
        EXPECT_EQ(CrowdCount, missing == 4 ? 0 : 1);
        bool told = false;
        for (const std::string& m : messages)
            told = told || m.rfind(entries[missing].name + " is missing", 0) == 0;
        EXPECT_TRUE(told);
    }
}

// Being refused and being read are separate matters: a reader may fill its table from the part
// that is there and still report the file. What decides is whether the bytes cover the count as
// written, before the table's limit cuts it.
TEST_F(CircuitDataFilesTest, AFileThatDoesNotHoldWhatItsCountsSayIsRefusedOnce) {
    // The readers keep what they can read, as before; the file is said once as one that cannot
    // be used, on standard error and in the debug output. Files the readers take whole, also
    // those whose counts the tables cut, are not said.
    const GroundLine line{0, 0, 100, 0};
    std::array<GroundLine, 32> grid{};
    const auto splits = tools::BuildSplitsFile(line, line, line, line);
    const auto pits = tools::BuildPitsFile(line, line);
    std::vector<std::array<GroundLine, 2>> twenty(20, {line, line});
    std::vector<tools::GroundPoint> six(6, {5, 6});
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // Replaces only the low byte of the count, which is enough for the small counts used here.
    auto withCount = [](std::vector<uint8_t> bytes, uint8_t count) {
        bytes[0] = count;
        return bytes;
    };
    // The sizes in the messages follow from the counts. 0x4141 is 16705 tunnels of 32 bytes, plus
    // 4 for the count: 534564. A crowd count of -2 is taken as unsigned, 4294967294 points of 8
    // bytes plus 4, or 34359738356, a sum that needs more than 32 bits. A tunnel count of -3 is
    // signed instead, asks for nothing, and passes.
    const struct {
        const char* what;
        void (*read)(const uint8_t*, uint32_t);
        std::vector<uint8_t> bytes;
        const char* refused;  // nullptr: nothing said
    } cases[] = {
        {"whole splits", ReadSplits, splits, nullptr},
        {"splits of three lines", ReadSplits, cut(splits, 48), nullptr},
        {"splits cut short", ReadSplits, cut(splits, 40),
         "SPLITS.DAT in INGAME\\TEST\\RESOURCE cannot be used: it holds 40 bytes, too few for its "
         "start and split lines"},
        {"a whole grid", ReadGridPositions, tools::BuildGridFile(0xC3FFFFFFu, grid), nullptr},
        // A mask of no slots: the count alone is the whole file.
        {"a grid of only its empty mask", ReadGridPositions, tools::BuildGridFile(0, grid), nullptr},
        {"a grid without its mask",
         ReadGridPositions,
         {1, 0},
         "GRIDPOS.DAT in INGAME\\TEST\\RESOURCE cannot be used: it holds 2 bytes, too few for its "
         "slot mask"},
        {"a grid cut short", ReadGridPositions, cut(tools::BuildGridFile(0xC3FFFFFFu, grid), 100),
         "GRIDPOS.DAT in INGAME\\TEST\\RESOURCE cannot be used: its slot mask 0xC3FFFFFF asks for "
         "28 lines and it holds 100 bytes"},
        {"whole pits", ReadPitLines, pits, nullptr},
        {"pits of a bad count", ReadPitLines, withCount(pits, 7),
         "PITS.DAT in INGAME\\TEST\\RESOURCE cannot be used: its count is 7, not 2"},
        {"pits of only their count", ReadPitLines, cut(pits, 4),
         "PITS.DAT in INGAME\\TEST\\RESOURCE cannot be used: it holds 4 bytes, fewer than the 52 "
         "of its two lines"},
        {"pits cut short", ReadPitLines, cut(pits, 40),
         "PITS.DAT in INGAME\\TEST\\RESOURCE cannot be used: it holds 40 bytes, fewer than the 52 "
         "of its two lines"},
        {"twenty tunnels", ReadTunnels, tools::BuildTunnelsFile(twenty, 20), nullptr},
        {"no tunnels, only their count", ReadTunnels, tools::BuildTunnelsFile({}, 0), nullptr},
        {"a count below zero and nothing more", ReadTunnels, tools::BuildTunnelsFile({}, -3),
         nullptr},
        {"tunnels without a count",
         ReadTunnels,
         {0, 0},
         "TUNNELS.DAT in INGAME\\TEST\\RESOURCE cannot be used: it holds 2 bytes, too few for its "
         "count"},
        {"fewer tunnels than counted", ReadTunnels, tools::BuildTunnelsFile({{line, line}}, 0x4141),
         "TUNNELS.DAT in INGAME\\TEST\\RESOURCE cannot be used: its count of 16705 tunnels needs "
         "534564 bytes and it holds 36"},
        {"six crowd points", ReadCrowdNulls, tools::BuildCrowdFile(six, 6), nullptr},
        {"no crowd points, only their count", ReadCrowdNulls, tools::BuildCrowdFile({}, 0),
         nullptr},
        {"crowd without a count",
         ReadCrowdNulls,
         {9},
         "CROWD.DAT in INGAME\\TEST\\RESOURCE cannot be used: it holds 1 bytes, too few for its "
         "count"},
        {"fewer crowd points than counted", ReadCrowdNulls, tools::BuildCrowdFile(six, -2),
         "CROWD.DAT in INGAME\\TEST\\RESOURCE cannot be used: its count of 4294967294 points "
         "needs 34359738356 bytes and it holds 52"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // The capture has to start before the reader runs and be collected in the same round, as
        // googletest allows only one capture of standard error at a time.
        testing::internal::CaptureStderr();
        c.read(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        const std::string said = testing::internal::GetCapturedStderr();
        // Compared whole, so a second message, or any output for an accepted file, fails the case.
        EXPECT_EQ(said, c.refused ? std::string("kestrel: ") + c.refused + "\n" : "");
        // The debug output carries the same text without the prefix and the line end, and it must
        // be there exactly once.
        EXPECT_EQ(std::count(messages.begin(), messages.end(), c.refused ? c.refused : ""),
                  c.refused ? 1 : 0);
    }
}

}  // namespace
