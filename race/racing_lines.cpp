// Racing lines: loading the .AI file, linking lanes and pit lane, and the tuning constants.
#include "race/racing_lines.h"

#include <bit>
#include <cstring>
#include <initializer_list>

#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/track_fit.h"

// Nodes and sections are copied from the file as whole records, without swapping any bytes.
static_assert(std::endian::native == std::endian::little, "the line records are little-endian");

LineSection* LineSections = nullptr;
// The sections that are driven: one fewer than FileSectionCount when the last section repeats the
// first. Link numbers are based on FileSectionCount, not on this.
int32_t SectionCount = 0;
int32_t FileSectionCount = 0;
LineNode* PitLaneNodes = nullptr;
int32_t PitNodeCount = 0;
LineNode PitBoxes[PIT_BOX_COUNT];
LineNode* PitEntryNode = nullptr;
LineNode* PitExitNode = nullptr;
uint32_t PitLane = 0;
// Counted from 1 in the file; LinkPitLane takes 1 off, and from then on it is an index into
// LineSections.
uint32_t PitEntrySection = 0;
uint32_t PitExitSection = 0;
int32_t LapLength = 0;
// When not 0, ComputeLineAttitudes gives the lanes around the start line the height of lane 0.
// ClearComputerLines leaves it as it is.
uint32_t FlattenStartLanes = 0;

// The tuning values stay 0 until LoadComputerLines works them out for its step rate.
int32_t AiStepRate = 0;
int32_t AiLaneCount = 0;
int32_t AiBehindWidth = 0;
int32_t AiBehindRange = 0;
int32_t AiPressureRange = 0;
int32_t AiSlowSpeed = 0;
int32_t AiCurveBase = 0;
int32_t AiAccel = 0;
int32_t AiBrake = 0;
int32_t AiLookAhead = 0;
int32_t AiTurnDivisor = 0;

namespace {

constexpr uint32_t NODE_BYTES = sizeof(LineNode);
constexpr uint32_t SECTION_BYTES = sizeof(LineSection);
constexpr uint32_t BOXES_BYTES = PIT_BOX_COUNT * NODE_BYTES;
// Lanes 1 of the first and the last section closer than this: the last repeats the first.
constexpr int64_t REPEAT_DISTANCE = 1280;
// A car further than this outside its lane's limits is put back in them.
constexpr int32_t LANE_CLAMP_MARGIN = 128;
// The pit lane's nearest-section search starts from this distance (in 128ths).
constexpr int32_t PIT_SIDE_LIMIT = 1000;

// Where the pit-lane header lies for N sections.
uint64_t PitHeaderOffset(uint64_t sections) {
    // The sum is made in 64 bits, so a huge section count in a file cannot wrap round to a small
    // offset and pass the size check.
    return LINE_HEADER_BYTES + SECTION_BYTES * sections;
}

LineNode& Node(int32_t section, int32_t lane) {
    return LineSections[section].Lanes[lane];
}

// The highest lane of a section with cost 0 (the racing line), or -1.
int32_t HighestRacingLane(const LineSection& s) {
    for (int32_t lane = LINE_LANES - 1; lane >= 0; --lane)
        if (s.Lanes[lane].Cost == 0) return lane;
    return -1;
}

// The lowest lane of a section with cost 0, or -1.
int32_t LowestRacingLane(const LineSection& s) {
    for (int32_t lane = 0; lane < LINE_LANES; ++lane)
        if (s.Lanes[lane].Cost == 0) return lane;
    return -1;
}

// Where two lanes have cost 0 this takes the higher one, which is also the one BuildLineLanes
// leaves in the next section's Prev links. PreferredNextLane aims at the lowest instead.
LineNode* RacingNode(int32_t section) {
    const int32_t lane = HighestRacingLane(LineSections[section]);
    return lane < 0 ? nullptr : &Node(section, lane);
}

// Of two lanes of a section, the one of lower cost; `onTie` when their costs are equal.
int32_t LowerCost(const LineSection& s, int32_t a, int32_t b, int32_t onTie) {
    if (s.Lanes[a].Cost == s.Lanes[b].Cost) return onTie;
    return s.Lanes[a].Cost < s.Lanes[b].Cost ? a : b;
}

int32_t Other(int32_t lane, int32_t a, int32_t b) {
    return lane == a ? b : a;
}

// The lane a node of `lane` in section `here` prefers in section `next`.
int32_t PreferredNextLane(const LineSection& here, const LineSection& next, int32_t lane) {
    if (here.Lanes[lane].Cost == 0) return LowestRacingLane(next);
    // When the costs do not change from one section to the next, a car off the racing line has no
    // reason to change lane.
    bool sameCosts = true;
    for (int32_t k = 0; k < LINE_LANES; ++k)
        sameCosts = sameCosts && here.Lanes[k].Cost == next.Lanes[k].Cost;
    if (sameCosts) return lane;
    const int32_t a = LowestRacingLane(here);
    const int32_t b = LowestRacingLane(next);
    // The racing line is on the lower side, so the node keeps to the higher side unless the line
    // itself goes to lane 2. With costs 0, 5, 9 here and 0, 3, 4 ahead, lane 2 prefers lane 1, the
    // cheaper of the two lanes off the line.
    if (a < lane) {
        if (next.Lanes[2].Cost == 0) return 2;
        if (b < 1) return LowerCost(next, 1, 2, 2);
        return 2;
    }
    // The mirror case, with the racing line on the higher side. Lane 0 is kept unless the line
    // ahead is in lane 2, which leaves lanes 0 and 1 to choose from by cost.
    if (next.Lanes[0].Cost == 0) return 0;
    if (b < 2) return 0;
    return LowerCost(next, 0, 1, 1);
}

// dx² + dz² held at INT32_MAX. Node coordinates differ by up to 33 bits, whose squares would
// pass 64 bits: a difference whose square alone is past the hold is not squared at all.
int32_t HeldSquaredDistance(int64_t dx, int64_t dz) {
    constexpr int64_t ROOT = 46341;  // the least value whose square is past INT32_MAX
    if (dx >= ROOT || dx <= -ROOT || dz >= ROOT || dz <= -ROOT) return INT32_MAX;
    // Each part is at most 46340 here, but the sum of two such squares can still pass INT32_MAX,
    // hence the second hold.
    const int64_t squared = dx * dx + dz * dz;
    return squared > INT32_MAX ? INT32_MAX : static_cast<int32_t>(squared);
}

// Squared distance of two nodes' coordinates divided by 128, for the pit-lane searches.
int32_t ScaledDistance(const LineNode& a, const LineNode& b) {
    const int64_t dx = a.X / 128 - b.X / 128, dz = a.Z / 128 - b.Z / 128;
    const int64_t squared = dx * dx + dz * dz;
    return IntSqrt(squared > INT32_MAX ? INT32_MAX : static_cast<int32_t>(squared));
}

// Whether a section's TrackS lies strictly inside the pit lane's span (wrapping past the start
// line when the exit's value is not above the entry's).
bool InsidePitSpan(int32_t trackS, int32_t entry, int32_t exit) {
    // With entry 500 and exit 9000, 4000 is inside. With entry 9000 and exit 500, the span runs
    // over the start line: 9500 and 200 are inside, 4000 is not.
    if (exit > entry) return trackS > entry && trackS < exit;
    return trackS > entry || trackS < exit;
}

// The cost-0 node of sections 0..SectionCount - 2 inside the pit span nearest to `node`, starting
// from `best` (and the node `found`).
LineNode* NearestSideNode(const LineNode& node, int32_t best, LineNode* found) {
    // LinkPitLane must have set both pit nodes before the first search.
    const int32_t entry = PitEntryNode->TrackS, exit = PitExitNode->TrackS;
    for (int32_t s = 0; s <= SectionCount - 2; ++s) {
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            LineNode& candidate = Node(s, lane);
            if (candidate.Cost != 0 || !InsidePitSpan(candidate.TrackS, entry, exit)) continue;
            const int32_t d = ScaledDistance(node, candidate);
            // Only a strictly nearer node replaces the current one, so the first of equals wins,
            // and `found` comes back unchanged when nothing lies within the starting distance.
            if (d < best) {
                best = d;
                found = &candidate;
            }
        }
    }
    return found;
}

// A byte for an angle: 127 + (-angle / 2) held within 0..254.
uint8_t AttitudeByte(int32_t angle) {
    // Angles are 4096 to the turn, and those past half a turn count as negative: 3996 becomes -100
    // and gives 127 + 50 = 177. Level is 127.
    if (angle > 2048) angle -= 4096;
    int32_t half = -angle / 2;
    if (half < -127) half = -127;
    if (half > 127) half = 127;
    return static_cast<uint8_t>(127 + half);
}

// Wide enough for the product of two coordinate differences (33 bits each) and for a gate side
// moved up by the 12 bits of a fraction.
__extension__ typedef __int128 WideInt;

// The signed side of (x, z) to the gate of a section (lane 0 to lane 2). The products are worked
// out in 128 bits, as any coordinates a file holds may make them need 65; the side itself, a
// 66-bit difference shifted down by 7, always fits 64.
int64_t GateSide(int32_t section, int32_t x, int32_t z) {
    const LineNode& a = Node(section, 0);
    const LineNode& b = Node(section, 2);
    const WideInt c = WideInt{int64_t{b.Z} - a.Z} * (int64_t{x} - a.X) -
                      WideInt{int64_t{b.X} - a.X} * (int64_t{z} - a.Z);
    // The shift rounds down, so a point behind the gate by the smallest amount still gives -1,
    // while one in front needs a product of 128 to reach 1. FindTrackPosition tests for exactly
    // these values.
    return static_cast<int64_t>(c >> 7);
}

}  // namespace

// A link is a node's number plus 1, with 0 for none, counted through the sections, then the pit
// lane, then the boxes. With 100 sections and 40 pit-lane nodes, link 5 is lane 1 of section 1,
// link 301 the first pit-lane node and link 341 the first box.
LineNode* LineNodeAt(LineLink link) {
    if (link == 0 || LineSections == nullptr) return nullptr;
    uint64_t id = link - 1;
    const uint64_t sectionNodes = uint64_t{LINE_LANES} * static_cast<uint64_t>(FileSectionCount);
    if (id < sectionNodes) return &LineSections[id / LINE_LANES].Lanes[id % LINE_LANES];
    id -= sectionNodes;
    if (id < static_cast<uint64_t>(PitNodeCount)) return &PitLaneNodes[id];
    id -= static_cast<uint64_t>(PitNodeCount);
    if (id < PIT_BOX_COUNT) return &PitBoxes[id];
    return nullptr;
}

// The reverse of LineNodeAt, worked out from the node's address, so a copy of a node has no link.
// Both counts must be final before a link is stored, as a later change would make the same number
// mean another node.
LineLink LinkOf(const LineNode* node) {
    if (node == nullptr || LineSections == nullptr) return 0;
    const uint64_t sectionNodes = uint64_t{LINE_LANES} * static_cast<uint64_t>(FileSectionCount);
    const auto* first = &LineSections[0].Lanes[0];
    if (node >= first && node < first + sectionNodes)
        return static_cast<LineLink>(node - first + 1);
    if (PitLaneNodes != nullptr && node >= PitLaneNodes && node < PitLaneNodes + PitNodeCount)
        return static_cast<LineLink>(sectionNodes + static_cast<uint64_t>(node - PitLaneNodes) + 1);
    if (node >= PitBoxes && node < PitBoxes + PIT_BOX_COUNT)
        return static_cast<LineLink>(sectionNodes + static_cast<uint64_t>(PitNodeCount) +
                                     static_cast<uint64_t>(node - PitBoxes) + 1);
    return 0;
}

// Forgets the tables without giving their pool memory back. With LineSections null, LineNodeAt and
// LinkOf answer null and 0 for everything.
void ClearComputerLines() {
    LineSections = nullptr;
    SectionCount = FileSectionCount = 0;
    PitLaneNodes = nullptr;
    PitNodeCount = 0;
    std::memset(PitBoxes, 0, sizeof PitBoxes);
    PitEntryNode = PitExitNode = nullptr;
    PitLane = PitEntrySection = PitExitSection = 0;
    LapLength = 0;
    AiStepRate = AiLaneCount = AiBehindWidth = AiBehindRange = AiPressureRange = 0;
    AiSlowSpeed = AiCurveBase = AiAccel = AiBrake = AiLookAhead = AiTurnDivisor = 0;
}

// Tests every index from the file that loading and linking use without a test of their own, and
// returns the reason for a refusal or null. Each size is shown to fit before the data behind it is
// read.
const char* CheckComputerLines(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size < LINE_HEADER_BYTES) return "too short for its section count";
    const uint32_t n = GetLE32(data);
    if (n < 3) return "fewer than 3 sections";
    const uint64_t pitHeader = PitHeaderOffset(n);
    if (pitHeader + PIT_HEADER_BYTES + BOXES_BYTES > size) return "too short for its sections";
    const uint8_t* pit = data + pitHeader;
    const uint32_t m = GetLE32(pit);
    const uint64_t needed = pitHeader + PIT_HEADER_BYTES + BOXES_BYTES + uint64_t{NODE_BYTES} * m;
    if (needed > size) return "too short for its pit-lane nodes";
    if (m == 0) return "no pit-lane nodes";
    const uint32_t lane = GetLE32(pit + 4), entry = GetLE32(pit + 8), exit = GetLE32(pit + 12);
    if (lane >= LINE_LANES) return "pit lane outside lanes 0 to 2";
    // The entry counts from 1 and the exit from 0, so n is allowed for the first but not for the
    // second.
    if (entry < 1 || entry > n || exit >= n) return "pit entry or exit past the sections";

    const auto* sections = data + LINE_HEADER_BYTES;
    for (uint32_t s = 0; s < n; ++s) {
        bool racing = false;
        for (uint32_t k = 0; k < LINE_LANES; ++k) {
            LineNode node;
            // The node is copied out because the file's bytes need not be aligned for a LineNode.
            std::memcpy(&node, sections + uint64_t{s} * SECTION_BYTES + k * NODE_BYTES, NODE_BYTES);
            racing = racing || node.Cost == 0;
        }
        if (!racing) return "a section without a racing-line lane";
    }
    const uint8_t* boxes = pit + PIT_HEADER_BYTES;
    for (uint32_t k = 0; k < PIT_BOX_COUNT; ++k) {
        LineNode box;
        std::memcpy(&box, boxes + k * NODE_BYTES, NODE_BYTES);
        // In the file, a box's Lane holds the section beside it and its Cost the pit-lane node
        // beside it, counted from 1.
        if (box.Lane >= n) return "a pit box beside a section past the table";
        if (box.Cost < 1 || box.Cost > m) return "a pit box beside a pit-lane node past the table";
    }
    const uint8_t* nodes = boxes + BOXES_BYTES;
    for (uint32_t k = 0; k < m; ++k) {
        LineNode node;
        std::memcpy(&node, nodes + uint64_t{k} * NODE_BYTES, NODE_BYTES);
        // A pit-lane node's Lane also holds a section, but its Cost is the index of a box, counted
        // from 0, or NO_PIT_BOX.
        if (node.Lane >= n) return "a pit-lane node beside a section past the table";
        if (node.Cost >= PIT_BOX_COUNT && node.Cost != NO_PIT_BOX)
            return "a pit-lane node beside a box past the table";
    }
    return nullptr;
}

bool LoadComputerLines(const uint8_t* data, uint32_t size, int32_t percent, int32_t rate) {
    // Clearing comes first, so a refused file leaves no lines at all rather than those of the
    // track before.
    ClearComputerLines();
    if (const char* fault = CheckComputerLines(data, size)) {
        DebugPrint("Racing lines refused: %s", fault);
        return false;
    }
    if (percent <= 0) percent = 100;
    if (rate <= 0) rate = 1;
    const uint32_t n = GetLE32(data);
    const uint8_t* pit = data + PitHeaderOffset(n);
    const uint32_t m = GetLE32(pit);
    const uint64_t sectionBytes = uint64_t{SECTION_BYTES} * n + 256;
    const uint64_t pitBytes = uint64_t{NODE_BYTES} * m;
    const uint64_t room = Pool.TrashFloor != nullptr && Pool.TrashFloor >= Pool.PoolTop
                              ? static_cast<uint64_t>(Pool.TrashFloor - Pool.PoolTop)
                              : 0;
    // Both blocks are measured against the free space between PoolTop and TrashFloor before either
    // is taken, so a refusal uses up no pool memory.
    if (sectionBytes + pitBytes + 8 > room) {
        DebugPrint("Racing lines refused: no room for %u sections", n);
        return false;
    }

    // 1. The sections and the tuning for the step rate.
    FileSectionCount = static_cast<int32_t>(n);
    LineSections = reinterpret_cast<LineSection*>(AllocMemory(static_cast<uint32_t>(sectionBytes)));
    ReadBytes(LineSections, data + LINE_HEADER_BYTES, uint64_t{SECTION_BYTES} * n);
    AiStepRate = rate;
    AiLaneCount = LINE_LANES;
    AiBehindWidth = 384;
    AiBehindRange = 1280;
    AiPressureRange = 2560;
    // Speeds are per step and divide by the rate; accelerations divide by its square. At 30 steps
    // a second this is 2048000 / 108000 = 18, AiAccel is 327680 / 900 = 364 and AiBrake 546.
    AiSlowSpeed = 2048000 / (rate * 3600);
    AiCurveBase = 0;
    AiAccel = 327680 / (rate * rate);
    AiBrake = 491520 / (rate * rate);
    AiLookAhead = 16640;
    AiTurnDivisor = 50000 / rate;

    // 2. The pit lane and its boxes.
    PitNodeCount = static_cast<int32_t>(m);
    PitLaneNodes = reinterpret_cast<LineNode*>(AllocMemory(static_cast<uint32_t>(pitBytes)));
    PitLane = GetLE32(pit + 4);
    PitEntrySection = GetLE32(pit + 8);
    PitExitSection = GetLE32(pit + 12);
    const uint8_t* pitNodes = ReadBytes(PitBoxes, pit + PIT_HEADER_BYTES, BOXES_BYTES);
    const int16_t boxSpeed = static_cast<int16_t>(5120000 / (rate * 3600));
    // The same speed for all boxes, whatever the file holds: 5120000 / 108000 = 47 at a rate of
    // 30.
    for (LineNode& box : PitBoxes) box.Speed = boxSpeed;
    ReadBytes(PitLaneNodes, pitNodes, pitBytes);

    // 3. Every line node free, in its lane, at the speed of the difficulty.
    for (int32_t s = 0; s < FileSectionCount; ++s) {
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            LineNode& node = Node(s, lane);
            node.Occupied = 0;
            node.Lane = static_cast<uint8_t>(lane);
            // A higher percentage makes slower cars: a speed of 1000 becomes 1250 at 80 percent
            // and 800 at 125.
            node.Speed = static_cast<int16_t>(node.Speed * 100 / percent);
        }
    }

    // 4. A last section that lies on the first one is not driven.
    const LineNode& first = Node(0, 1);
    const LineNode& last = Node(FileSectionCount - 1, 1);
    const int32_t apart = HeldSquaredDistance(int64_t{first.X} - last.X, int64_t{first.Z} - last.Z);
    // SectionCount has to be settled before the links are made, because BuildLineLanes closes the
    // lap at SectionCount - 1.
    SectionCount =
        apart < REPEAT_DISTANCE * REPEAT_DISTANCE ? FileSectionCount - 1 : FileSectionCount;

    // 5. The links.
    BuildLineLanes();
    // This must follow BuildLineLanes, which writes all three forward links of the pit entry node
    // and would wipe out the way into the pit lane.
    LinkPitLane();
    return true;
}

void BuildLineLanes() {
    for (int32_t s = 0; s < SectionCount; ++s) {
        const int32_t next = s + 1 < SectionCount ? s + 1 : 0;
        const int32_t prev = s > 0 ? s - 1 : SectionCount - 1;
        const LineSection& here = LineSections[s];
        const LineSection& ahead = LineSections[next];
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            LineNode& node = Node(s, lane);
            node.Next = node.Alt1 = node.Alt2 = 0;
            // All three lanes of the next section point back to the racing node here, so following
            // Prev from any lane leads onto the racing line. PrevLane below stays in its own lane
            // instead.
            if (node.Cost == 0)
                for (int32_t k = 0; k < LINE_LANES; ++k) Node(next, k).Prev = LinkOf(&node);
            node.PrevLane = LinkOf(&Node(prev, lane));

            const int32_t to = PreferredNextLane(here, ahead, lane);
            int32_t alt1 = -1, alt2 = -1;
            // The first alternative is the better of the two lanes left over. In the middle lane
            // it is chosen by cost: with costs 4, 0, 4 ahead, the tie makes Alt1 lane 2 and Alt2
            // lane 0.
            if (lane == 1 && to == 1) {
                alt1 = LowerCost(ahead, 0, 2, 2);
                alt2 = Other(alt1, 0, 2);
            } else if (lane == 1 && to == 0) {
                alt1 = LowerCost(ahead, 1, 2, 2);
                alt2 = Other(alt1, 1, 2);
            } else if (lane == 1 && to == 2) {
                alt1 = LowerCost(ahead, 1, 0, 0);
                alt2 = Other(alt1, 1, 0);
            } else if (lane == 0 && to == 0) {
                alt1 = 1;
                alt2 = 2;
            } else if (lane == 0 && to == 1) {
                alt1 = 0;
                alt2 = 2;
            } else if (lane == 2 && to == 2) {
                alt1 = 1;
                alt2 = 0;
            } else if (lane == 2 && to == 1) {
                alt1 = 2;
                alt2 = 0;
            }
            // Whatever is still empty takes the first of lanes 1, 0, 2 not yet a successor.
            for (int32_t* slot : {&alt1, &alt2}) {
                // Only a move from lane 0 to 2 or from 2 to 0 gets here with empty slots. From 0
                // to 2 they become 1 and 0; the second slot sees what the first has taken.
                if (*slot >= 0) continue;
                for (int32_t k : {1, 0, 2}) {
                    if (k != to && k != alt1 && k != alt2) {
                        *slot = k;
                        break;
                    }
                }
            }
            // The three links name three different lanes, so every lane of the next section can be
            // reached in one step.
            node.Next = LinkOf(&Node(next, to));
            node.Alt1 = LinkOf(&Node(next, alt1));
            node.Alt2 = LinkOf(&Node(next, alt2));
        }
    }
    const LineNode* n1 = RacingNode(SectionCount - 1);
    const LineNode* n0 = RacingNode(0);
    if (n0 == nullptr || n1 == nullptr) {
        LapLength = 0;
        return;
    }
    // The gap from the last driven racing node to the first is measured along the last node's
    // direction, where 4096 is 1. With a LapDistance of 100000, DirX 4096, DirZ 0 and a gap of 512
    // in X, the lap is 100512 long.
    const int64_t along =
        ((int64_t{n0->X} - n1->X) * n1->DirX >> 12) + ((int64_t{n0->Z} - n1->Z) * n1->DirZ >> 12);
    LapLength = static_cast<int32_t>(n1->LapDistance + along);
}

void LinkPitLane() {
    // Taking 1 off here means this may run only once for each load.
    PitEntrySection -= 1;
    PitEntryNode = &Node(static_cast<int32_t>(PitEntrySection), static_cast<int32_t>(PitLane));
    PitExitNode = &Node(static_cast<int32_t>(PitExitSection), static_cast<int32_t>(PitLane));
    // The entry node gives up its third choice of lane for the way into the pit lane.
    PitEntryNode->Alt2 = LinkOf(&PitLaneNodes[0]);

    for (int32_t k = 0; k < PitNodeCount; ++k) {
        LineNode& node = PitLaneNodes[k];
        node.Prev = LinkOf(RacingNode(node.Lane));
        // A node with no box beside it points to the first pit-lane node.
        node.Alt1 =
            node.Cost == NO_PIT_BOX ? LinkOf(&PitLaneNodes[0]) : LinkOf(&PitBoxes[node.Cost]);
        if (node.Cost == 0) PitBoxes[0].PrevLane = LinkOf(&node);
        // The section and box numbers from the file are overwritten here, so everything that needs
        // them must be read before this.
        node.Lane = node.Cost = PIT_LANE_MARK;
    }
    for (LineNode& box : PitBoxes) {
        box.Prev = LinkOf(RacingNode(box.Lane));
        // The box's Cost counts from 1, hence the - 1. CheckComputerLines has made sure it names a
        // node.
        box.Alt1 = LinkOf(&PitLaneNodes[box.Cost - 1]);
    }
    for (int32_t k = 0; k + 1 < PitNodeCount; ++k) {
        PitLaneNodes[k].Next = LinkOf(&PitLaneNodes[k + 1]);
        PitLaneNodes[k + 1].PrevLane = LinkOf(&PitLaneNodes[k]);
    }
    for (int32_t k = 0; k < PIT_BOX_COUNT; ++k) {
        PitBoxes[k].Next = k + 1 < PIT_BOX_COUNT ? LinkOf(&PitBoxes[k + 1]) : 0;
        if (k >= 1) PitBoxes[k].PrevLane = LinkOf(&PitBoxes[k - 1]);
    }
    // The chain's two ends are tied to the track: back to the entry node, and forward to the exit
    // node.
    PitLaneNodes[0].PrevLane = LinkOf(PitEntryNode);
    PitLaneNodes[PitNodeCount - 1].Next = LinkOf(PitExitNode);

    // The racing-line node beside each pit-lane node and box, by distance.
    LineNode* found = RacingNode(0);
    for (int32_t k = 0; k < PitNodeCount; ++k) {
        // This replaces the Prev taken from the file's section number. `found` carries over, so a
        // node with nothing within 1000 units of 128 keeps the neighbour found for the node before
        // it.
        found = NearestSideNode(PitLaneNodes[k], PIT_SIDE_LIMIT, found);
        PitLaneNodes[k].Prev = LinkOf(found);
    }
    LineNode* sectionZero = RacingNode(0);
    if (sectionZero == nullptr) return;
    // Each box starts from the distance to section 0's racing node and keeps that node unless one
    // inside the pit span is strictly nearer.
    for (LineNode& box : PitBoxes)
        box.Prev = LinkOf(NearestSideNode(box, ScaledDistance(box, *sectionZero), sectionZero));
}

void PrepPitLane() {
    if (PitLaneNodes == nullptr) return;
    for (int32_t k = 0; k + 1 < PitNodeCount; ++k) {
        const LineNode& a = PitLaneNodes[k];
        const LineNode& b = PitLaneNodes[k + 1];
        const int32_t run = IntSqrt(HeldSquaredDistance(int64_t{b.X} - a.X, int64_t{b.Z} - a.Z));
        // Level is 128 here, not the 127 of AttitudeByte. An angle of -64 gives 96, and so does
        // the same angle written as 4032, because the cast keeps only the low 8 bits.
        PitLaneNodes[k].Pitch = static_cast<uint8_t>((FixedAtan2(a.Y - b.Y, run) + 256) / 2);
    }
    LineNode& last = PitLaneNodes[PitNodeCount - 1];
    // The last node has no next one to slope towards, so it repeats the pitch before it; a single
    // node counts as level.
    last.Pitch = PitNodeCount >= 2 ? PitLaneNodes[PitNodeCount - 2].Pitch : 128;
    for (LineNode& box : PitBoxes) {
        box.Pitch = 129;
        // A height of 0 is taken as not set and comes from the pit-lane node in Alt1, so
        // LinkPitLane must have run.
        if (box.Y == 0)
            if (const LineNode* beside = Alt1Node(&box)) box.Y = beside->Y;
    }
}

// Gives every box the height of the pit-lane node nearest to it, even a box that already has a
// height, where PrepPitLane fills in only those at 0.
void AlignPitBoxes() {
    if (PitLaneNodes == nullptr) return;
    for (LineNode& box : PitBoxes) {
        const LineNode* nearest = nullptr;
        int64_t best = INT64_MAX;
        for (int32_t k = 0; k < PitNodeCount; ++k) {
            // Dropping 6 bits from a 33-bit difference keeps the sum of the squares well inside 64
            // bits.
            const int64_t dx = (int64_t{box.X} - PitLaneNodes[k].X) >> 6;
            const int64_t dz = (int64_t{box.Z} - PitLaneNodes[k].Z) >> 6;
            const int64_t d = dx * dx + dz * dz;
            if (d < best) {
                best = d;
                nearest = &PitLaneNodes[k];
            }
        }
        if (nearest != nullptr) box.Y = nearest->Y;
    }
}

void ResetLineNodes() {
    for (int32_t s = 0; s < FileSectionCount; ++s) {
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            Node(s, lane).Occupied = 0;
            Node(s, lane).Lane = static_cast<uint8_t>(lane);
        }
    }
    // Only Occupied is reset here: the Lane of a pit-lane node holds PIT_LANE_MARK, and that of a
    // box its section.
    for (int32_t k = 0; k < PitNodeCount; ++k) PitLaneNodes[k].Occupied = 0;
    for (LineNode& box : PitBoxes) box.Occupied = 0;
}

void ResetComputerLines() {
    // The nodes are freed first, so InitComputerCars starts without any left occupied from before.
    ResetLineNodes();
    InitComputerCars();
}

// Works out one bank and one pitch for each section and gives them to all three lanes. LapLength
// must be known already, as the run over the start line is corrected by it.
void ComputeLineAttitudes() {
    const int32_t n = FileSectionCount;
    if (n < 3) return;
    int32_t racingLane = 1;
    for (int32_t s = 0; s < n; ++s) {
        LineSection& section = LineSections[s];
        // Section 0 and the last five: with 100 sections, 0 and 95 to 99. The heights are changed
        // for good, and before the bank is taken from them.
        if (FlattenStartLanes != 0 && (s == 0 || s >= n - 5)) {
            section.Lanes[1].Y = section.Lanes[0].Y;
            section.Lanes[2].Y = section.Lanes[0].Y;
        }
        int32_t sideLane = 1;
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            if (section.Lanes[lane].Cost != 0)
                sideLane = lane;
            else
                racingLane = lane;
        }
        const LineNode& a = section.Lanes[sideLane];
        const LineNode& b = section.Lanes[racingLane];
        const uint8_t bank = AttitudeByte(FixedAtan2(a.Y - b.Y, a.TrackT - b.TrackT));

        const LineNode& next = Node((s + 1) % n, 0);
        // Section 0 looks back to n - 2 because the last section may lie on top of it.
        const LineNode& prev = Node(s == 0 ? n - 2 : s - 1, 0);
        int32_t run = WrapSub(next.TrackS, prev.TrackS);
        // A run over the start line is off by one lap: from 99700 to 300 on a lap of 100000 is
        // -99400, corrected to 600. Without the test on `half`, a lap length of 0 would keep the
        // loops from ending.
        const int32_t half = LapLength / 2;
        if (half > 0) {
            while (run > half) run -= LapLength;
            while (run < -half) run += LapLength;
        }
        const uint8_t pitch = AttitudeByte(FixedAtan2(next.Y - prev.Y, run));
        for (LineNode& node : section.Lanes) {
            node.Bank = bank;
            node.Pitch = pitch;
        }
    }
}

// The result holds the section above 12 bits of fraction: halfway through section 5 is 5 * 4096 +
// 2048 = 22528. The search walks gate by gate from the previous result, which makes a car's next
// lookup short.
uint32_t FindTrackPosition(int32_t x, int32_t z, int32_t section, uint32_t previous) {
    const int32_t n = FileSectionCount;
    if (n <= 0) return 0;
    int32_t s = static_cast<int32_t>(previous >> 12);
    if (s >= n) s = 0;
    // A previous section whose lane 0 is more than 4096 units away in x or z is no use as a start,
    // so the caller's section is tried, or section 0 if that is out of range.
    const LineNode& start = Node(s, 0);
    if (WrapAbs(WrapSub(x, start.X)) > 4096 || WrapAbs(WrapSub(z, start.Z)) > 4096)
        s = section >= 0 && section < n ? section : 0;
    // Each move passes one gate; a lap's worth of them is as far as any point can be.
    for (int32_t moves = 0; moves < n; ++moves) {
        if (GateSide(s, x, z) < 0) {
            s = s > 0 ? s - 1 : n - 1;
        } else if (GateSide(s + 1 < n ? s + 1 : 0, x, z) >= 1) {
            s = s + 1 < n ? s + 1 : 0;
        } else {
            break;
        }
    }
    const int64_t here = GateSide(s, x, z);
    const int64_t ahead = GateSide(s + 1 < n ? s + 1 : 0, x, z);
    // Equal sides would make the divisor below 0.
    if (here == ahead) return static_cast<uint32_t>(s) << 12;
    // The point divides the section in the ratio of its distances to the two gates: 300 past this
    // one and 100 short of the next gives 300 * 4096 / 400 = 3072, three quarters.
    const WideInt fraction = WideInt{here} * 4096 / (WideInt{here} - ahead);
    // A point exactly on the next gate belongs to the next section, at its start.
    if (fraction >= 4096) return static_cast<uint32_t>(s + 1 < n ? s + 1 : 0) << 12;
    return static_cast<uint32_t>(s) << 12 | (static_cast<uint32_t>(fraction) & 0xFFF);
}

// Walks along the Next and Prev links from a starting node to one with no nearer neighbour on
// either side. It is a local search, so the result depends on a start reasonably close to the
// point.
LineNode* FindNearestLineNode(int32_t x, int32_t z, const LineNode* start,
                              const LineNode* fallback) {
    if (LineSections == nullptr) return nullptr;
    auto distance = [x, z](const LineNode* node) {
        const int64_t dx = x / 128 - node->X / 128, dz = z / 128 - node->Z / 128;
        return dx * dx + dz * dz;
    };
    const LineNode* from = start;
    // 234 squared is 54756, so a start node more than 234 units of 128 away gives way to the
    // fallback.
    if (from == nullptr || distance(from) > 54757) from = fallback;
    if (from == nullptr) from = &Node(0, 0);
    // One step back and one forward moves a start in another lane onto the racing line, since Prev
    // leads to a racing node and its Next to another.
    const LineNode* prev = PrevNode(from);
    LineNode* node = prev != nullptr ? NextNode(prev) : nullptr;
    if (node == nullptr) node = const_cast<LineNode*>(from);
    // Each move must bring the node strictly nearer, so the walk cannot swing between two nodes;
    // 16 moves bound its cost.
    for (int32_t moves = 0; moves < 16; ++moves) {
        LineNode* next = NextNode(node);
        LineNode* back = PrevNode(node);
        if (next != nullptr && distance(next) < distance(node)) {
            node = next;
        } else if (back != nullptr && distance(back) < distance(node)) {
            node = back;
        } else {
            break;
        }
    }
    return node;
}

// t is a fraction with 4096 for the whole way, and the products are 64-bit so that far points do
// not overflow. The z of `out` is left alone.
void LerpPoint(LongVector& out, const LongVector& a, const LongVector& b, int32_t t) {
    out.x = static_cast<int32_t>(a.x + ((int64_t{b.x} - a.x) * t >> 12));
    out.y = static_cast<int32_t>(a.y + ((int64_t{b.y} - a.y) * t >> 12));
}

void BilerpPoint(LongVector& out, const LongVector& a, const LongVector& b, const LongVector& c,
                 const LongVector& d, int32_t s, int32_t t) {
    // p lies on the edge from a to b and q on the edge from c to d, both at s; t then goes from p
    // to q.
    LongVector p = a, q = c;
    LerpPoint(p, a, b, s);
    LerpPoint(q, c, d, s);
    LerpPoint(out, p, q, t);
}

const uint8_t* ReadBytes(void* destination, const uint8_t* source, uint64_t count) {
    // memcpy must not be given a null pointer even for 0 bytes, so an empty read skips it. The
    // returned pointer lets LoadComputerLines go on from the boxes to the pit-lane nodes.
    if (count != 0) std::memcpy(destination, source, count);
    return source + count;
}

int32_t IsNotSuccessor(const LineNode* a, const LineNode* b) {
    if (a == nullptr || b == nullptr) return 1;
    const LineLink link = LinkOf(a);
    // An unset link in b is also 0, so without this test a node outside the tables would pass as a
    // successor.
    if (link == 0) return 1;
    return link == b->Next || link == b->Alt1 || link == b->Alt2 ? 0 : 1;
}

int32_t ClampToLane(const CarAI& ai, LongVector& out, int32_t position) {
    if (ai.PitState >= PIT_LANE_IN) return 0;
    // The limits may be stored either way round, so they are sorted first. With limits of -300 and
    // 300, positions from -428 to 428 are left alone.
    const int32_t low = ai.LaneLeft < ai.LaneRight ? ai.LaneLeft : ai.LaneRight;
    const int32_t high = ai.LaneLeft < ai.LaneRight ? ai.LaneRight : ai.LaneLeft;
    if (position >= low - LANE_CLAMP_MARGIN && position <= high + LANE_CLAMP_MARGIN) return 0;
    // y holds the world Z here, and `out` is written only when the result is 1.
    out.x = ai.X;
    out.y = ai.Z;
    return 1;
}

void FitCarToLine(const CarAI& ai, CarBody& body) {
    body.Position.x = ai.X;
    body.Position.y = ai.Z;
    const LineNode* from = ai.PrevNode;
    const LineNode* to = from != nullptr ? NextNode(from) : nullptr;
    if (from != nullptr && to != nullptr) {
        int32_t span = to->TrackS - from->TrackS;
        int32_t along = ai.Distance - from->TrackS;
        // A span over the start line, and a car already past it, count on from the lap's end.
        if (span < 0) span += LapLength;
        if (along < 0) along += LapLength;
        int32_t w = span > 0 ? static_cast<int32_t>(int64_t{along} * 4096 / span) : 0;
        if (w > 4096) w = 4096;
        body.Position.z = from->Y + static_cast<int32_t>((int64_t{to->Y} - from->Y) * w >> 12);
    } else if (ai.Node != nullptr) {
        // Without a pair of nodes to work between, the height is that of the car's own node; with
        // no node either, the body keeps its height.
        body.Position.z = ai.Node->Y;
    }
    CarMatrixFromAngles(ai, body);
    body.Heading = static_cast<uint16_t>(ai.Heading & 0xFFF);
    body.Speed = ai.Speed;
    // Heading 0 points along negative Z, so a speed of 100 gives a velocity of (0, -100) and a
    // fine velocity of (0, -6400). Both are set together to keep them in step.
    body.Velocity.x = (FixedSin(ai.Heading) * ai.Speed) >> 12;
    body.Velocity.y = (-(FixedCos(ai.Heading) * ai.Speed)) >> 12;
    body.Velocity64.x = WrapShl(body.Velocity.x, 6);
    body.Velocity64.y = WrapShl(body.Velocity.y, 6);
}
