// Racing lines: loading and refusing .AI files, the lane and pit-lane links, the attitudes and
// the position queries.
#include "race/racing_lines.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory_pool.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "tests/support/data_root_pool.h"
#include "tests/support/line_fixture.h"

namespace {

using testing_support::LoadLines;
using testing_support::RingLines;
using testing_support::RingPoint;

constexpr int32_t SECTIONS = 40;
constexpr int32_t RADIUS = 20000;
constexpr int32_t GAP = 500;

// Where a ring file of SECTIONS sections keeps its pit-lane block (count, lane, entry, exit),
// its 14 boxes and its pit-lane nodes, 56 bytes a record.
constexpr uint32_t PIT_AT = 4 + 168 * SECTIONS;
constexpr uint32_t BOXES_AT = PIT_AT + 16;
constexpr uint32_t PIT_NODES_AT = BOXES_AT + 14 * 56;
void put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

class RacingLinesTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        StartPool(1024);
        FlattenStartLanes = 0;
    }
    void TearDown() override {
        ClearComputerLines();
        FlattenStartLanes = 0;
        StopPool();
    }
    static int32_t LaneOf(const LineNode* node) {
        for (int32_t s = 0; s < FileSectionCount; ++s)
            for (int32_t lane = 0; lane < LINE_LANES; ++lane)
                if (node == &LineSections[s].Lanes[lane]) return lane;
        return -1;
    }
    static int32_t SectionOf(const LineNode* node) {
        for (int32_t s = 0; s < FileSectionCount; ++s)
            for (int32_t lane = 0; lane < LINE_LANES; ++lane)
                if (node == &LineSections[s].Lanes[lane]) return s;
        return -1;
    }
};

TEST_F(RacingLinesTest, LoadSetsTheTuningForTheStepRateAndScalesRacingSpeedsOnly) {
    const auto spec = RingLines(SECTIONS, RADIUS, GAP, 301);
    ASSERT_TRUE(LoadLines(spec, 110));
    EXPECT_EQ(FileSectionCount, SECTIONS);
    EXPECT_EQ(SectionCount, SECTIONS);
    EXPECT_EQ(AiStepRate, 30);
    EXPECT_EQ(AiLaneCount, 3);
    EXPECT_EQ(AiBehindWidth, 384);
    EXPECT_EQ(AiBehindRange, 1280);
    EXPECT_EQ(AiPressureRange, 2560);
    EXPECT_EQ(AiSlowSpeed, 2048000 / (30 * 3600));
    EXPECT_EQ(AiCurveBase, 0);
    EXPECT_EQ(AiAccel, 327680 / 900);
    EXPECT_EQ(AiBrake, 491520 / 900);
    EXPECT_EQ(AiLookAhead, 16640);
    EXPECT_EQ(AiTurnDivisor, 50000 / 30);
    for (int32_t s = 0; s < SECTIONS; ++s)
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            EXPECT_EQ(LineSections[s].Lanes[lane].Speed, 301 * 100 / 110);
            EXPECT_EQ(LineSections[s].Lanes[lane].Lane, lane);
        }
    EXPECT_EQ(PitLaneNodes[0].Speed, 40) << "pit-lane speeds are never scaled";
    for (const LineNode& box : PitBoxes) EXPECT_EQ(box.Speed, 5120000 / (30 * 3600));
}

TEST_F(RacingLinesTest, ALastSectionOnTheFirstIsNotDrivenButPositionsStillWrapAtTheFileCount) {
    for (const int32_t gap : {1279, 1280}) {
        SCOPED_TRACE(gap);
        auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
        auto last = spec.sections[0];
        for (LineNode& node : last) node.X += gap;
        spec.sections.push_back(last);
        ASSERT_TRUE(LoadLines(spec));
        EXPECT_EQ(FileSectionCount, SECTIONS + 1);
        EXPECT_EQ(SectionCount, gap < 1280 ? SECTIONS : SECTIONS + 1);
        // The drivers' lanes wrap at SectionCount.
        const LineNode* wrap = NextNode(&LineSections[SectionCount - 1].Lanes[1]);
        EXPECT_EQ(wrap, &LineSections[0].Lanes[1]);
    }
}

TEST_F(RacingLinesTest, DamagedFilesAreRefused) {
    const auto good = tools::BuildLineFile(RingLines(SECTIONS, RADIUS, GAP, 300));
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"no count", [](auto& b) { b.resize(3); }},
        {"two sections", [&](auto& b) { put32(b, 0, 2); }},
        {"sections past the file", [&](auto& b) { put32(b, 0, 100000000); }},
        {"pit nodes past the file", [&](auto& b) { put32(b, PIT_AT, 17); }},
        {"no pit nodes",
         [&](auto& b) {
             put32(b, PIT_AT, 0);
             b.resize(PIT_NODES_AT);
         }},
        {"pit lane 3", [&](auto& b) { put32(b, PIT_AT + 4, 3); }},
        {"pit entry 0", [&](auto& b) { put32(b, PIT_AT + 8, 0); }},
        {"pit exit past the sections", [&](auto& b) { put32(b, PIT_AT + 12, SECTIONS); }},
        {"box beside a section past the table",
         [&](auto& b) { b[BOXES_AT + 5 * 56 + 52] = SECTIONS; }},
        {"box beside pit node 0", [&](auto& b) { b[BOXES_AT + 2 * 56 + 53] = 0; }},
        {"box beside a pit node past the table", [&](auto& b) { b[BOXES_AT + 53] = 17; }},
        {"pit node beside a section past the table", [&](auto& b) { b[PIT_NODES_AT + 52] = 200; }},
        {"pit node beside box 14", [&](auto& b) { b[PIT_NODES_AT + 3 * 56 + 53] = 14; }},
        {"a section without a racing lane", [&](auto& b) { b[4 + 168 * 7 + 56 + 53] = 2; }},
        // The next section's first lane is not this section's.
        {"a section without a racing lane before one racing on lane 0",
         [&](auto& b) {
             b[4 + 168 * 7 + 56 + 53] = 2;
             b[4 + 168 * 8 + 53] = 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.damage(bytes);
        messages.clear();
        EXPECT_NE(CheckComputerLines(bytes.data(), static_cast<uint32_t>(bytes.size())), nullptr);
        EXPECT_FALSE(LoadComputerLines(bytes.data(), static_cast<uint32_t>(bytes.size()), 100, 30));
        EXPECT_EQ(LineSections, nullptr);
        EXPECT_EQ(FileSectionCount, 0);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().rfind("Racing lines refused: ", 0), 0u);
    }
    EXPECT_EQ(CheckComputerLines(good.data(), static_cast<uint32_t>(good.size())), nullptr);
}

// Files whose pit entry, exit, boxes and pit-lane nodes name the last entries of their tables
// are whole files and load.
TEST_F(RacingLinesTest, FilesNamingTheLastEntriesOfTheirTablesLoad) {
    const auto good = tools::BuildLineFile(RingLines(SECTIONS, RADIUS, GAP, 300));
    const struct {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
    } cases[] = {
        {"pit entry one past the last section", [&](auto& b) { put32(b, PIT_AT + 8, SECTIONS); }},
        {"pit exit at the last section", [&](auto& b) { put32(b, PIT_AT + 12, SECTIONS - 1); }},
        {"pit entry 1", [&](auto& b) { put32(b, PIT_AT + 8, 1); }},
        {"pit lane 2", [&](auto& b) { put32(b, PIT_AT + 4, 2); }},
        {"box beside the last section", [&](auto& b) { b[BOXES_AT + 5 * 56 + 52] = SECTIONS - 1; }},
        {"box beside the last pit node", [&](auto& b) { b[BOXES_AT + 13 * 56 + 53] = 16; }},
        {"box beside pit node 1", [&](auto& b) { b[BOXES_AT + 53] = 1; }},
        {"pit node beside the last section", [&](auto& b) { b[PIT_NODES_AT + 52] = SECTIONS - 1; }},
        {"pit node beside box 13", [&](auto& b) { b[PIT_NODES_AT + 3 * 56 + 53] = 13; }},
        {"racing on lane 0 only", [&](auto& b) {
             b[4 + 168 * 7 + 53] = 0;
             b[4 + 168 * 7 + 56 + 53] = 2;
         }},
        {"racing on lane 2 only", [&](auto& b) {
             b[4 + 168 * 7 + 56 + 53] = 2;
             b[4 + 168 * 7 + 112 + 53] = 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.edit(bytes);
        EXPECT_EQ(CheckComputerLines(bytes.data(), static_cast<uint32_t>(bytes.size())), nullptr);
        EXPECT_TRUE(LoadComputerLines(bytes.data(), static_cast<uint32_t>(bytes.size()), 100, 30));
        ClearComputerLines();
    }
}

// Costs of the three lanes of a section, lanes 0 to 2.
struct Costs {
    uint8_t c0, c1, c2;
};

// The links, the run-time byte, the unread byte and the attitudes are the game's to build: a file
// may hold anything there (and in a line node's lane byte) and still loads to the same lines.
TEST_F(RacingLinesTest, BytesTheLoaderBuildsMayHoldAnythingInTheFile) {
    const auto clean = tools::BuildLineFile(RingLines(SECTIONS, RADIUS, GAP, 300));
    auto junk = clean;
    const uint32_t boxes = 4 + 168 * SECTIONS + 16;
    auto lineNode = [](uint32_t k) { return k < SECTIONS * LINE_LANES; };
    auto recordAt = [&](uint32_t k) {
        return lineNode(k) ? 4 + 56 * k : boxes + 56 * (k - SECTIONS * LINE_LANES);
    };
    const uint32_t records = SECTIONS * LINE_LANES + PIT_BOX_COUNT + 16;
    for (uint32_t k = 0; k < records; ++k) {
        for (uint32_t at : {22u, 23u, 54u, 55u}) junk[recordAt(k) + at] = 0xA5;
        for (uint32_t at = 32; at < 52; ++at) junk[recordAt(k) + at] = 0xA5;
        if (lineNode(k)) junk[recordAt(k) + 52] = 0xA5;
    }

    // What the race reads once the lines are loaded and reset: every line node, and the pit
    // nodes and boxes but for the byte not read, the second alternative and the bank.
    auto load = [&](const std::vector<uint8_t>& file) {
        std::vector<uint8_t> seen;
        EXPECT_TRUE(LoadComputerLines(file.data(), static_cast<uint32_t>(file.size()), 100, 30));
        if (LineSections == nullptr) return seen;
        PrepPitLane();
        ResetLineNodes();
        ComputeLineAttitudes();
        auto keep = [&](const LineNode& node, bool line) {
            const auto* b = reinterpret_cast<const uint8_t*>(&node);
            for (uint32_t at = 0; at < sizeof(LineNode); ++at)
                if (at != 23 && (line || ((at < 36 || at >= 40) && at != 54)))
                    seen.push_back(b[at]);
        };
        for (int32_t s = 0; s < FileSectionCount; ++s)
            for (const LineNode& node : LineSections[s].Lanes) keep(node, true);
        for (const LineNode& box : PitBoxes) keep(box, false);
        for (int32_t k = 0; k < PitNodeCount; ++k) keep(PitLaneNodes[k], false);
        return seen;
    };
    const auto fromClean = load(clean);
    const auto fromJunk = load(junk);
    ASSERT_FALSE(fromClean.empty());
    EXPECT_TRUE(fromJunk == fromClean);
}

TEST_F(RacingLinesTest, LanesLinkToTheirPreferredSuccessorAndTwoAlternatives) {
    const struct {
        Costs here, next;
        int32_t next0[3], next1[3], next2[3];  // Next, Alt1, Alt2 lanes of lanes 0, 1 and 2
    } cases[] = {
        // The same costs: racing line to the racing line, the others keep their lane.
        {{1, 0, 1}, {1, 0, 1}, {0, 1, 2}, {1, 2, 0}, {2, 1, 0}},
        // The line moves from lane 1 to lane 0: lane 2 closes up to lane 1.
        {{1, 0, 1}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {1, 2, 0}},
        // The line moves from lane 1 to lane 2: lane 0 closes up to lane 1.
        {{1, 0, 1}, {2, 1, 0}, {1, 0, 2}, {2, 1, 0}, {2, 1, 0}},
        // The line moves from lane 0 to lane 2: lane 1 goes to lane 2, lane 2 stays.
        {{0, 1, 2}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}, {2, 1, 0}},
        // The line moves from lane 2 to lane 0: lane 1 follows it.
        {{2, 1, 0}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
        // Ties: lane 1 going to lane 0 takes lane 2 before lane 1 as its first alternative.
        {{1, 1, 0}, {0, 1, 1}, {0, 1, 2}, {0, 2, 1}, {0, 1, 2}},
        // Lane 1 going to lane 2 takes lane 0 before lane 1; lane 0 prefers lane 1 to itself.
        {{1, 0, 1}, {1, 1, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}},
        // Lane 1 behind the line prefers lane 2 to lane 1.
        {{0, 1, 1}, {0, 2, 2}, {0, 1, 2}, {2, 0, 1}, {2, 1, 0}},
        // The line moves from lane 0 to lane 1 with lane 2 off it: lanes 1 and 2 still go to
        // lane 2, not to the line.
        {{0, 1, 2}, {2, 0, 1}, {1, 0, 2}, {2, 1, 0}, {2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.here.c0) << int(c.here.c1) << int(c.here.c2) << " -> "
                     << int(c.next.c0) << int(c.next.c1) << int(c.next.c2));
        auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
        for (int32_t s = 0; s < SECTIONS; ++s) {
            const Costs& k = s == 10 ? c.here : c.next;
            spec.sections[s][0].Cost = k.c0;
            spec.sections[s][1].Cost = k.c1;
            spec.sections[s][2].Cost = k.c2;
        }
        ASSERT_TRUE(LoadLines(spec));
        const int32_t* expected[3] = {c.next0, c.next1, c.next2};
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            SCOPED_TRACE(lane);
            const LineNode* node = &LineSections[10].Lanes[lane];
            EXPECT_EQ(SectionOf(NextNode(node)), 11);
            EXPECT_EQ(LaneOf(NextNode(node)), expected[lane][0]);
            EXPECT_EQ(LaneOf(Alt1Node(node)), expected[lane][1]);
            EXPECT_EQ(LaneOf(Alt2Node(node)), expected[lane][2]);
            EXPECT_EQ(PrevLaneNode(node), &LineSections[9].Lanes[lane]);
        }
        // Prev is the racing-line node of the previous section (the highest cost-0 lane).
        const Costs& h = c.here;
        const int32_t racing = h.c2 == 0 ? 2 : h.c1 == 0 ? 1 : 0;
        for (int32_t lane = 0; lane < LINE_LANES; ++lane)
            EXPECT_EQ(PrevNode(&LineSections[11].Lanes[lane]), &LineSections[10].Lanes[racing]);
    }
}

// Two sections of the same costs keep every lane's line into the second, whatever the costs of
// the section after them.
TEST_F(RacingLinesTest, TheSameCostsKeepTheLanesWhateverComesAfter) {
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    for (int32_t s = 0; s < SECTIONS; ++s) {
        const bool same = s == 10 || s == 11;
        spec.sections[s][0].Cost = same ? 0 : 1;
        spec.sections[s][1].Cost = same ? 1 : 0;
        spec.sections[s][2].Cost = same ? 2 : 1;
    }
    ASSERT_TRUE(LoadLines(spec));
    for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
        const LineNode* next = NextNode(&LineSections[10].Lanes[lane]);
        EXPECT_EQ(SectionOf(next), 11) << lane;
        EXPECT_EQ(LaneOf(next), lane) << lane;
    }
}

TEST_F(RacingLinesTest, LapLengthRunsOnFromTheLastRacingNodeToTheFirst) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    EXPECT_NEAR(LapLength, 2 * 3.14159265 * RADIUS, 20);
}

TEST_F(RacingLinesTest, PitLaneChainsFromItsEntryPastTheBoxesToItsExit) {
    const auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    ASSERT_TRUE(LoadLines(spec));
    EXPECT_EQ(PitEntrySection, uint32_t{SECTIONS - 4});
    EXPECT_EQ(PitEntryNode, &LineSections[SECTIONS - 4].Lanes[0]);
    EXPECT_EQ(PitExitNode, &LineSections[3].Lanes[0]);
    EXPECT_EQ(Alt2Node(PitEntryNode), &PitLaneNodes[0]);
    EXPECT_EQ(PrevLaneNode(&PitLaneNodes[0]), PitEntryNode);
    EXPECT_EQ(NextNode(&PitLaneNodes[PitNodeCount - 1]), PitExitNode);
    for (int32_t k = 0; k < PitNodeCount; ++k) {
        const LineNode& node = PitLaneNodes[k];
        EXPECT_EQ(node.Lane, PIT_LANE_MARK);
        EXPECT_EQ(node.Cost, PIT_LANE_MARK);
        if (k + 1 < PitNodeCount) {
            EXPECT_EQ(NextNode(&node), &PitLaneNodes[k + 1]);
        }
        if (k > 0) {
            EXPECT_EQ(PrevLaneNode(&node), &PitLaneNodes[k - 1]);
        }
        // Beside a box, or back to the first pit-lane node.
        const bool boxed = k >= 1 && k <= PIT_BOX_COUNT;
        EXPECT_EQ(Alt1Node(&node), boxed ? &PitBoxes[k - 1] : &PitLaneNodes[0]);
        // The racing-line node beside it lies within the span, which crosses the start line.
        const int32_t side = SectionOf(PrevNode(&node));
        EXPECT_TRUE(side >= SECTIONS - 3 || side <= 2) << k << ": " << side;
        EXPECT_EQ(LaneOf(PrevNode(&node)), 1);
    }
    for (int32_t k = 0; k < PIT_BOX_COUNT; ++k) {
        const LineNode& box = PitBoxes[k];
        EXPECT_EQ(Alt1Node(&box), &PitLaneNodes[k + 1]);
        EXPECT_EQ(NextNode(&box), k < PIT_BOX_COUNT - 1 ? &PitBoxes[k + 1] : nullptr);
        EXPECT_EQ(PrevLaneNode(&box), k >= 1 ? &PitBoxes[k - 1] : &PitLaneNodes[1]);
        EXPECT_NE(PrevNode(&box), nullptr);
    }
    // The first pit-lane node lies just past the entry section, nearest the section after it.
    EXPECT_EQ(SectionOf(PrevNode(&PitLaneNodes[0])), SECTIONS - 3);
}

// The ring's pit lane turned 14 sections on, so that it leaves from section 10 and rejoins at
// section 17 without crossing the start line.
tools::LineFileSpec PitLaneOffTheStart() {
    constexpr int32_t TURN = 14;
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    spec.pitEntrySection += TURN - SECTIONS;
    spec.pitExitSection += TURN;
    auto move = [](LineNode& node, int32_t lane, double along) {
        const double turned = along + TURN;
        const int32_t section = static_cast<int32_t>(turned);
        RingPoint(SECTIONS, RADIUS, GAP, lane, section,
                  static_cast<int32_t>((turned - section) * 4096), node.X, node.Z);
        node.Lane = static_cast<uint8_t>((node.Lane + TURN) % SECTIONS);
    };
    const int32_t nodes = static_cast<int32_t>(spec.pitNodes.size());
    for (int32_t k = 0; k < nodes; ++k)
        move(spec.pitNodes[k], -1, SECTIONS - 4 + (k + 1) * 7.0 / (nodes + 1));
    for (int32_t k = 0; k < PIT_BOX_COUNT; ++k)
        move(spec.boxes[k], -2, SECTIONS - 4 + (k + 2) * 7.0 / (nodes + 1));
    return spec;
}

TEST_F(RacingLinesTest, TheSectionsBesideThePitLaneLieStrictlyBetweenItsEntryAndExit) {
    // Leaving from the racing line itself, the entry and exit nodes are cost-0 nodes nearest
    // the first and last pit-lane nodes, but they lie on the span's edges, not inside it.
    for (const int32_t pitLane : {0, 1}) {
        auto spec = PitLaneOffTheStart();
        spec.pitLane = static_cast<uint32_t>(pitLane);
        ASSERT_TRUE(LoadLines(spec));
        ASSERT_EQ(PitEntryNode, &LineSections[10].Lanes[pitLane]);
        ASSERT_EQ(PitExitNode, &LineSections[17].Lanes[pitLane]);
        EXPECT_EQ(SectionOf(PrevNode(&PitLaneNodes[0])), 11) << pitLane;
        EXPECT_EQ(SectionOf(PrevNode(&PitLaneNodes[PitNodeCount - 1])), 16) << pitLane;
        for (int32_t k = 0; k < PitNodeCount; ++k) {
            const int32_t side = SectionOf(PrevNode(&PitLaneNodes[k]));
            EXPECT_TRUE(side > 10 && side < 17) << pitLane << ", " << k << ": " << side;
        }
        ClearComputerLines();
    }
}

// Beside the pit lane the nearest section wins only when strictly nearer: a pit-lane node and a
// box just as far from the racing-line nodes of sections 0 and 1 keep section 0, which the search
// meets first (and which the boxes' search starts from).
TEST_F(RacingLinesTest, ASidePitNodeJustAsFarFromTwoSectionsKeepsTheFirst) {
    constexpr int32_t NODE = 9;
    auto round = [](double v) { return static_cast<int32_t>(std::lround(v / 128)) * 128; };
    for (const bool halfway : {true, false}) {
        SCOPED_TRACE(halfway ? "half-way" : "nearer section 1");
        auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
        LineNode& a = spec.sections[0][1];
        LineNode& b = spec.sections[1][1];
        // The two racing-line nodes put at P - v and P + v, in whole steps of 128.
        const int32_t px = round((a.X + b.X) / 2.0), pz = round((a.Z + b.Z) / 2.0);
        const int32_t vx = round((b.X - a.X) / 2.0), vz = round((b.Z - a.Z) / 2.0);
        a.X = px - vx;
        a.Z = pz - vz;
        b.X = px + vx;
        b.Z = pz + vz;
        const int32_t x = halfway ? px : px + round(vx / 2.0);
        const int32_t z = halfway ? pz : pz + round(vz / 2.0);
        spec.pitNodes[NODE].X = spec.boxes[NODE].X = x;
        spec.pitNodes[NODE].Z = spec.boxes[NODE].Z = z;
        ASSERT_TRUE(LoadLines(spec));
        EXPECT_EQ(SectionOf(PrevNode(&PitLaneNodes[NODE])), halfway ? 0 : 1);
        EXPECT_EQ(SectionOf(PrevNode(&PitBoxes[NODE])), halfway ? 0 : 1);
        ClearComputerLines();
    }
}

TEST_F(RacingLinesTest, APitNodeFarFromEverySectionTakesTheSectionOfTheNodeBefore) {
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    spec.pitNodes[5].X += 300000;
    ASSERT_TRUE(LoadLines(spec));
    EXPECT_EQ(PrevNode(&PitLaneNodes[5]), PrevNode(&PitLaneNodes[4]));
}

TEST_F(RacingLinesTest, PrepPitLaneSetsPitchesAndTheBoxesHeights) {
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    for (int32_t k = 0; k < static_cast<int32_t>(spec.pitNodes.size()); ++k)
        spec.pitNodes[k].Y = static_cast<int16_t>(-50 * k);  // climbing
    spec.boxes[3].Y = 77;
    ASSERT_TRUE(LoadLines(spec));
    PrepPitLane();
    for (int32_t k = 0; k + 1 < PitNodeCount; ++k) {
        const LineNode& a = PitLaneNodes[k];
        const LineNode& b = PitLaneNodes[k + 1];
        const int32_t run = IntSqrt((b.X - a.X) * (b.X - a.X) + (b.Z - a.Z) * (b.Z - a.Z));
        EXPECT_EQ(a.Pitch, static_cast<uint8_t>((FixedAtan2(50, run) + 256) / 2));
        EXPECT_GT(a.Pitch, 128);
    }
    EXPECT_EQ(PitLaneNodes[PitNodeCount - 1].Pitch, PitLaneNodes[PitNodeCount - 2].Pitch);
    for (int32_t k = 0; k < PIT_BOX_COUNT; ++k) {
        EXPECT_EQ(PitBoxes[k].Pitch, 129);
        EXPECT_EQ(PitBoxes[k].Y, k == 3 ? 77 : PitLaneNodes[k + 1].Y);
    }
    // Each box then takes the height of the pit-lane node nearest to it.
    PitLaneNodes[4].Y = 999;
    AlignPitBoxes();
    EXPECT_EQ(PitBoxes[3].Y, 999);
}

// Nodes at the two ends of the coordinate range are as far apart as an i32 allows: their squared
// distances are held, not overflowed, and such a run is level for any height the nodes have.
TEST_F(RacingLinesTest, NodesAtTheEndsOfTheCoordinateRangeLoadAndPrepareWithoutOverflow) {
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    for (size_t k = 0; k < spec.pitNodes.size(); ++k) {
        const int32_t end = k % 2 == 0 ? INT32_MIN + 1 : INT32_MAX;
        spec.pitNodes[k].X = spec.pitNodes[k].Z = end;
        spec.pitNodes[k].Y = static_cast<int16_t>(-100 * static_cast<int32_t>(k));
    }
    auto last = spec.sections[0];
    for (LineNode& node : last) node.X = node.Z = INT32_MIN + 1;
    spec.sections.push_back(last);
    ASSERT_TRUE(LoadLines(spec));
    EXPECT_EQ(SectionCount, FileSectionCount) << "a far last section is driven";
    PrepPitLane();
    for (int32_t k = 0; k < PitNodeCount; ++k) EXPECT_EQ(PitLaneNodes[k].Pitch, 128) << k;
}

// The nearest pit-lane node is found by the coordinates' differences shifted by 6, not by the
// differences of the shifted coordinates.
TEST_F(RacingLinesTest, EachBoxTakesTheHeightOfTheNodeNearestByTheShiftedDifference) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    for (int32_t k = 0; k < PitNodeCount; ++k) {
        PitLaneNodes[k].X = PitLaneNodes[k].Z = 100000;
        PitLaneNodes[k].Y = static_cast<int16_t>(k);
    }
    PitLaneNodes[2].X = 1;  // 63 short of the box: 0 when shifted, 1 by shifted coordinates
    PitLaneNodes[2].Z = 0;
    PitLaneNodes[5].X = 127;  // 63 past it: -1 when shifted, 0 by shifted coordinates
    PitLaneNodes[5].Z = 0;
    PitLaneNodes[7].X = 64;  // as near as node 2, but later: the first node wins a tie
    PitLaneNodes[7].Z = 0;
    PitBoxes[0].X = 64;
    PitBoxes[0].Z = 0;
    // Boxes 1 (in x) and 2 (in z): an earlier node lies 200 short (3 when shifted), a later one
    // 130 short (2 when shifted): the later node is nearer and gives the height.
    PitLaneNodes[3].X = -200;
    PitLaneNodes[4].X = -130;
    PitLaneNodes[3].Z = PitLaneNodes[4].Z = 20000;
    PitBoxes[1].X = 0;
    PitBoxes[1].Z = 20000;
    PitLaneNodes[0].X = PitLaneNodes[1].X = 0;
    PitLaneNodes[0].Z = 39800;
    PitLaneNodes[1].Z = 39870;
    PitBoxes[2].X = 0;
    PitBoxes[2].Z = 40000;
    AlignPitBoxes();
    EXPECT_EQ(PitBoxes[0].Y, 2);
    EXPECT_EQ(PitBoxes[1].Y, 4);
    EXPECT_EQ(PitBoxes[2].Y, 1);
}

// Only the pit lane's own nodes can give a box its height: a record lying in the pool right after
// the last of them, even one on the box itself, is not one of them.
TEST_F(RacingLinesTest, BoxesTakeTheirHeightFromThePitLaneNodesOnly) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    auto* after = reinterpret_cast<LineNode*>(AllocMemory(sizeof(LineNode)));
    ASSERT_EQ(after, PitLaneNodes + PitNodeCount) << "the fixture needs the record next to them";
    for (int32_t k = 0; k < PitNodeCount; ++k) PitLaneNodes[k].Y = static_cast<int16_t>(10 + k);
    *after = PitBoxes[6];
    after->Y = 999;
    AlignPitBoxes();
    for (int32_t k = 0; k < PIT_BOX_COUNT; ++k) {
        EXPECT_NE(PitBoxes[k].Y, 999) << k;
        EXPECT_GE(PitBoxes[k].Y, 10) << k;
        EXPECT_LT(PitBoxes[k].Y, 10 + PitNodeCount) << k;
    }
}

// Slopes and banks steeper than a byte can hold stop at its two ends, 0 and 254.
TEST_F(RacingLinesTest, SteepSlopesAndBanksStopAtTheEndsOfTheirByte) {
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    for (auto& section : spec.sections) {
        section[0].Cost = 1;
        section[1].Cost = 1;
        section[2].Cost = 0;  // racing on lane 2: lane 1, 500 across, gives the bank
    }
    // Sections lie about 3,142 apart along lane 0, so a pitch spans about 6,284.
    spec.sections[11][0].Y = 7000;   // section 10 rises more than 45 degrees
    spec.sections[31][0].Y = -7000;  // section 30 falls more than 45 degrees
    spec.sections[5][1].Y = 700;     // banked more than 45 degrees one way
    spec.sections[25][1].Y = -700;   // and the other
    ASSERT_TRUE(LoadLines(spec));
    ComputeLineAttitudes();
    const struct {
        int32_t section;
        uint8_t pitch, bank;
    } cases[] = {{10, 0, 127}, {30, 254, 127}, {5, 127, 0}, {25, 127, 254}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        for (const LineNode& node : LineSections[c.section].Lanes) {
            EXPECT_EQ(node.Pitch, c.pitch);
            EXPECT_EQ(node.Bank, c.bank);
        }
    }
}

TEST_F(RacingLinesTest, AttitudesAreLevelOnAFlatRingAndFlattenedStartLanesTakeLaneZerosHeight) {
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    for (auto& section : spec.sections) {
        section[0].Cost = 1;
        section[1].Cost = 1;
        section[2].Cost = 0;  // racing on lane 2: lane 1 gives the bank
    }
    spec.sections[20][0].Y = -100;  // a crest on lane 0 at section 20
    spec.sections[20][1].Y = 40;
    spec.sections[SECTIONS - 2][2].Y = 60;
    ASSERT_TRUE(LoadLines(spec));
    ComputeLineAttitudes();
    EXPECT_EQ(LineSections[5].Lanes[0].Bank, 127);
    EXPECT_EQ(LineSections[5].Lanes[2].Pitch, 127);
    EXPECT_GT(LineSections[19].Lanes[0].Pitch, 127) << "climbing towards the crest";
    EXPECT_LT(LineSections[21].Lanes[0].Pitch, 127) << "falling away from it";
    EXPECT_LT(LineSections[20].Lanes[2].Bank, 127);

    FlattenStartLanes = 1;
    ComputeLineAttitudes();
    for (int32_t s : {0, SECTIONS - 5, SECTIONS - 2, SECTIONS - 1}) {
        EXPECT_EQ(LineSections[s].Lanes[1].Y, LineSections[s].Lanes[0].Y) << s;
        EXPECT_EQ(LineSections[s].Lanes[2].Y, LineSections[s].Lanes[0].Y) << s;
    }
    EXPECT_EQ(LineSections[20].Lanes[1].Y, 40);
}

TEST_F(RacingLinesTest, TheShortestCircuitOfThreeSectionsIsBankedToo) {
    auto spec = RingLines(3, RADIUS, GAP, 300);
    spec.pitEntrySection = 1;
    spec.pitExitSection = 2;
    for (LineNode& node : spec.pitNodes) node.Lane = 0;  // beside section 0
    for (LineNode& box : spec.boxes) box.Lane = 0;
    for (auto& section : spec.sections) {
        section[1].Cost = 1;
        section[2].Cost = 0;  // racing on lane 2: lane 1 beside it on the level
    }
    ASSERT_TRUE(LoadLines(spec)) << (messages.empty() ? "" : messages.back());
    ComputeLineAttitudes();
    for (int32_t s = 0; s < 3; ++s)
        for (const LineNode& node : LineSections[s].Lanes) EXPECT_EQ(node.Bank, 127) << s;
}

TEST_F(RacingLinesTest, TrackPositionGivesTheSectionAndFractionBetweenGates) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    int32_t x = LineSections[7].Lanes[0].X, z = LineSections[7].Lanes[0].Z;
    // On gate 7, coming from section 6 or starting on section 7: fraction 0 of section 7.
    EXPECT_EQ(FindTrackPosition(x, z, 7, 6u << 12), 7u << 12);
    EXPECT_EQ(FindTrackPosition(x, z, 7, 7u << 12), 7u << 12);
    // Half-way along section 12, on any lane.
    for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
        RingPoint(SECTIONS, RADIUS, GAP, lane, 12, 2048, x, z);
        const uint32_t p = FindTrackPosition(x, z, 12, 11u << 12);
        EXPECT_EQ(p >> 12, 12u);
        EXPECT_NEAR(static_cast<int32_t>(p & 0xFFF), 2048, 40) << lane;
    }
    // Beyond the last gate: section 0 again.
    RingPoint(SECTIONS, RADIUS, GAP, 1, SECTIONS - 1, 4096 + 300, x, z);
    EXPECT_EQ(FindTrackPosition(x, z, SECTIONS - 1, (SECTIONS - 1) << 12) >> 12, 0u);
    // A point far from the previous section starts from the car's section instead.
    RingPoint(SECTIONS, RADIUS, GAP, 1, 30, 1000, x, z);
    EXPECT_EQ(FindTrackPosition(x, z, 29, 2u << 12) >> 12, 30u);
}

// The walk wraps from the last section to section 0 and back: the gate after the last section's
// is section 0's, and the position past it is in section 0 with its own fraction.
TEST_F(RacingLinesTest, TrackPositionWalksOverTheLapsEndBothWays) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    struct Case {
        const char* what;
        int32_t previous;        // section of the previous result
        int32_t section, along;  // where the point is: a section and a 4.12 fraction of it
        uint32_t expected;       // section << 12 | fraction
    };
    const Case cases[] = {
        {"on in the last section", SECTIONS - 1, SECTIONS - 1, 2048, (SECTIONS - 1) << 12 | 2048},
        {"over the lap's end", SECTIONS - 1, 0, 1024, 1024},
        {"two gates on from the last section", SECTIONS - 1, 1, 1024, 1u << 12 | 1024},
        {"back over the lap's end", 0, SECTIONS - 1, 3072, (SECTIONS - 1) << 12 | 3072},
        {"two gates back from section 0", 0, SECTIONS - 2, 2048, (SECTIONS - 2) << 12 | 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t x, z;
        RingPoint(SECTIONS, RADIUS, GAP, 1, c.section, c.along, x, z);
        const uint32_t p = FindTrackPosition(x, z, c.previous, uint32_t(c.previous) << 12);
        EXPECT_EQ(p >> 12, c.expected >> 12);
        EXPECT_NEAR(static_cast<int32_t>(p & 0xFFF), static_cast<int32_t>(c.expected & 0xFFF), 40);
    }
}

// The loader takes any coordinates, so gates 4,000,000,000 wide and as far apart are a file it
// accepts: the gate sides and the fraction between two gates are worked out without overflow.
// Gates 1 and 2 run straight across x from -2e9 to 2e9, at z 0 and -2e9; gate 0 at z 2e9.
TEST_F(RacingLinesTest, TrackPositionHoldsForGatesBillionsApart) {
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    constexpr int32_t EDGE = 2000000000;
    for (int32_t s = 0; s < 3; ++s) {
        const int32_t z = EDGE - s * EDGE;
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            spec.sections[s][lane].X = (lane - 1) * EDGE;
            spec.sections[s][lane].Z = z;
        }
    }
    ASSERT_TRUE(LoadLines(spec)) << "the loader accepts the file";
    struct Case {
        int32_t x, z;
        int32_t section;  // the car's section, and the previous result's
        uint32_t fraction;
    };
    const Case cases[] = {
        {0, -EDGE / 4, 1, 1024},
        {0, -EDGE / 2, 1, 2048},
        {0, -EDGE / 4 * 3, 1, 3072},
        {EDGE - 1, -EDGE / 2, 1, 2048},
        {-EDGE + 1, -EDGE / 4 * 3, 0, 3072},
        {0, -EDGE / 2, 0, 2048},
    };
    for (const Case& c : cases) {
        const uint32_t p = FindTrackPosition(c.x, c.z, c.section, uint32_t(c.section) << 12);
        EXPECT_EQ(p >> 12, 1u) << c.x << ", " << c.z << " from section " << c.section;
        EXPECT_NEAR(static_cast<int32_t>(p & 0xFFF), static_cast<int32_t>(c.fraction), 1)
            << c.x << ", " << c.z << " from section " << c.section;
    }
}

TEST_F(RacingLinesTest, TrackPositionRisesRoundAWholeLapAndNeverWalksPastALap) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    uint32_t previous = 0;
    int32_t wraps = 0;
    for (int32_t step = 1; step < SECTIONS * 8; ++step) {
        int32_t x, z;
        RingPoint(SECTIONS, RADIUS, GAP, 1, step / 8, (step % 8) * 512, x, z);
        const uint32_t p = FindTrackPosition(x, z, step / 8, previous);
        if (p < previous) ++wraps;
        previous = p;
    }
    EXPECT_EQ(wraps, 0);
}

TEST_F(RacingLinesTest, WithEveryGateOnOneLineTheWalkStopsAfterALapOfMoves) {
    auto spec = RingLines(SECTIONS, RADIUS, GAP, 300);
    for (auto& section : spec.sections) section = spec.sections[0];
    ASSERT_TRUE(LoadLines(spec));
    // Behind every gate: each move steps back, and a lap of moves ends where it began.
    const LineNode& a = LineSections[0].Lanes[1];
    const int32_t x = a.X - a.DirX / 4, z = a.Z - a.DirZ / 4;
    EXPECT_EQ(FindTrackPosition(x, z, 5, 5u << 12) >> 12, 5u);
}

TEST_F(RacingLinesTest, NearestNodeWalksFromTheStartOrTheFallback) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    int32_t x, z;
    RingPoint(SECTIONS, RADIUS, GAP, 1, 9, 300, x, z);
    const LineNode* from = &LineSections[5].Lanes[1];
    EXPECT_EQ(FindNearestLineNode(x, z, from, nullptr), &LineSections[9].Lanes[1]);
    // Too far from the start: the walk begins at the fallback.
    RingPoint(SECTIONS, RADIUS, GAP, 1, 30, 0, x, z);
    EXPECT_EQ(FindNearestLineNode(x, z, from, &LineSections[29].Lanes[1]),
              &LineSections[30].Lanes[1]);
    // From the first section's lane 0 a point half a lap away is out of reach of 16 moves.
    RingPoint(SECTIONS, RADIUS, GAP, 1, 21, 0, x, z);
    EXPECT_EQ(FindNearestLineNode(x, z, from, nullptr), &LineSections[SECTIONS - 16].Lanes[1]);
}

// The start counts while the point lies within the square root of 54,757 (in units of 128) of
// it: a point 234 and 1 units off still walks from the start, one 234 and 2 off from the
// fallback, which sixteen moves do not bring back round to the start's side of the ring.
TEST_F(RacingLinesTest, TheNearestNodeSearchStartsFromTheStartWithinItsRange) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    const LineNode* start = &LineSections[0].Lanes[1];
    const LineNode* fallback = &LineSections[20].Lanes[1];
    ASSERT_GE(start->X, 0);
    ASSERT_GE(start->Z, 0);
    struct Case {
        int32_t dz;
        int32_t section;
    } cases[] = {{1, 0}, {2, 36}};  // from section 20 sixteen moves on
    for (const Case& c : cases) {
        const LineNode* found =
            FindNearestLineNode(start->X + 234 * 128, start->Z + c.dz * 128, start, fallback);
        EXPECT_EQ(SectionOf(found), c.section) << c.dz;
        EXPECT_EQ(LaneOf(found), 1) << c.dz;
    }
}

TEST(LinePoints, LerpAndBilerpBlendXAndZ) {
    const LongVector a{0, 0, 5}, b{4096, -4096, 6}, c{0, 8192, 7}, d{4096, 4096, 8};
    LongVector out{1, 2, 3};
    LerpPoint(out, a, b, 1024);
    EXPECT_EQ(out.x, 1024);
    EXPECT_EQ(out.y, -1024);
    EXPECT_EQ(out.z, 3);
    BilerpPoint(out, a, b, c, d, 2048, 2048);
    EXPECT_EQ(out.x, 2048);
    EXPECT_EQ(out.y, (-2048 + 6144) / 2);
}

TEST_F(RacingLinesTest, ResetFreesEveryNodeAndPutsItInItsLane) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    LineSections[3].Lanes[2].Occupied = 1;
    LineSections[3].Lanes[2].Lane = 9;
    PitLaneNodes[2].Occupied = 1;
    ResetComputerLines();
    EXPECT_EQ(LineSections[3].Lanes[2].Occupied, 0);
    EXPECT_EQ(LineSections[3].Lanes[2].Lane, 2);
    EXPECT_EQ(PitLaneNodes[2].Occupied, 0);
    EXPECT_EQ(PitLaneNodes[2].Lane, PIT_LANE_MARK);
}

TEST_F(RacingLinesTest, LinksNameNodesOfEveryTableAndNothingPastThem) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 300)));
    const LineNode* nodes[] = {&LineSections[0].Lanes[0],
                               &LineSections[SECTIONS - 1].Lanes[2],
                               &PitLaneNodes[0],
                               &PitLaneNodes[PitNodeCount - 1],
                               &PitBoxes[0],
                               &PitBoxes[PIT_BOX_COUNT - 1]};
    for (const LineNode* node : nodes) EXPECT_EQ(LineNodeAt(LinkOf(node)), node);
    EXPECT_EQ(LinkOf(nullptr), 0u);
    EXPECT_EQ(LineNodeAt(0), nullptr);
    EXPECT_EQ(LineNodeAt(3 * SECTIONS + PitNodeCount + PIT_BOX_COUNT + 1), nullptr);
}

}  // namespace

TEST(LineBytes, ReadBytesCopiesAndStepsOverWhatItRead) {
    const uint8_t source[6] = {1, 2, 3, 4, 5, 6};
    uint8_t out[4] = {};
    const uint8_t* next = ReadBytes(out, source, 4);
    EXPECT_EQ(next, source + 4);
    EXPECT_EQ(out[3], 4);
    EXPECT_EQ(ReadBytes(out, next, 0), next);
}

TEST_F(RacingLinesTest, OnlyANodesThreeSuccessorsAreNotNotSuccessors) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 301)));
    const LineNode* node = &LineSections[5].Lanes[1];
    for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
        EXPECT_EQ(IsNotSuccessor(&LineSections[6].Lanes[lane], node), 0) << lane;
        EXPECT_EQ(IsNotSuccessor(&LineSections[7].Lanes[lane], node), 1) << lane;
    }
    EXPECT_EQ(IsNotSuccessor(node, node), 1);
    EXPECT_EQ(IsNotSuccessor(nullptr, node), 1);
}

TEST(LaneClamp, ACarFarOutsideItsLaneGivesItsPositionUnlessInThePitLane) {
    struct Case {
        int32_t Position;
        uint8_t PitState;
        int32_t Copied;
    };
    // The lane runs from 100 to -100 (lane 0 lies at the greater value).
    const Case cases[] = {
        {0, PIT_NONE, 0},    {228, PIT_NONE, 0},    {229, PIT_NONE, 1},     {-228, PIT_NONE, 0},
        {-229, PIT_NONE, 1}, {-229, PIT_WANTED, 1}, {-229, PIT_LANE_IN, 0}, {999, PIT_LANE_OUT, 0},
    };
    for (const Case& c : cases) {
        CarAI ai{};
        ai.LaneLeft = 100;
        ai.LaneRight = -100;
        ai.X = 11;
        ai.Z = 22;
        ai.PitState = c.PitState;
        LongVector out = {5, 6, 7};
        EXPECT_EQ(ClampToLane(ai, out, c.Position), c.Copied) << c.Position;
        EXPECT_EQ(out.x, c.Copied ? 11 : 5);
        EXPECT_EQ(out.y, c.Copied ? 22 : 6);
        EXPECT_EQ(out.z, 7);
    }
}

TEST(LineFit, TheEarlyFitTakesTheHeightBetweenTheNodesByTrackDistance) {
    LineNode from{}, to{};
    ClearComputerLines();
    // Two nodes not in any table: the fit falls back on the driver's own node for the height.
    CarAI ai{};
    ai.X = 300;
    ai.Z = -700;
    ai.Heading = 1024;
    ai.Speed = 64;
    to.Y = -40;
    ai.Node = &to;
    ai.PrevNode = &from;
    CarBody body{};
    FitCarToLine(ai, body);
    EXPECT_EQ(body.Position.x, 300);
    EXPECT_EQ(body.Position.y, -700);
    EXPECT_EQ(body.Position.z, -40);
    EXPECT_EQ(body.Speed, 64);
    EXPECT_EQ(body.Heading, 1024);
    EXPECT_EQ(body.Velocity.x, 64);  // along +x
    EXPECT_EQ(body.Velocity.y, 0);
    EXPECT_EQ(body.Velocity64.x, 64 * 64);
}

TEST_F(RacingLinesTest, TheEarlyFitInterpolatesTheHeightAlongTheLine) {
    ASSERT_TRUE(LoadLines(RingLines(SECTIONS, RADIUS, GAP, 301)));
    LineNode& from = LineSections[3].Lanes[1];
    LineNode* to = NextNode(&from);
    ASSERT_NE(to, nullptr);
    from.Y = -100;
    to->Y = -300;
    CarAI ai{};
    ai.PrevNode = &from;
    ai.Node = to;
    CarBody body{};
    const int32_t cases[][2] = {{0, -100}, {2, -200}, {4, -300}, {6, -300}};  // quarters, height
    for (const auto& [quarter, height] : cases) {
        ai.Distance = from.TrackS + (to->TrackS - from.TrackS) * quarter / 4;
        FitCarToLine(ai, body);
        EXPECT_EQ(body.Position.z, height) << quarter;
    }
}
