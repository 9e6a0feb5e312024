// Racing lines: the circuit's sections of three lanes of line nodes, the pit lane past its 14
// boxes, the links between them, the computer drivers' tuning for the step rate, and the
// position queries on the lines.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

struct CarAI;
struct CarBody;

constexpr int32_t LINE_LANES = 3;
constexpr int32_t PIT_BOX_COUNT = 14;
constexpr uint8_t PIT_LANE_MARK = 3;  // Lane (and Cost) of a linked pit-lane node
constexpr uint8_t NO_PIT_BOX = 30;    // a pit-lane node's box byte when no box is beside it
constexpr uint32_t LINE_HEADER_BYTES = 4;
constexpr uint32_t PIT_HEADER_BYTES = 16;

// A link between nodes: 0 for none, else 1 + the node's number, counting the section nodes
// (section x 3 + lane), then the pit-lane nodes, then the boxes. Links are built after loading;
// whatever the file holds in their slots is overwritten.
using LineLink = uint32_t;

#pragma pack(push, 1)
// A racing-line node, a pit-lane node or a pit box: the 56-byte record of the .AI file.
struct LineNode {
    int32_t X, Z;
    int16_t Y;        // height (smaller is higher)
    int16_t Heading;  // 4096 per turn, moving along (sin h, -cos h) like a driver's heading
    int32_t TrackS;   // distance along the track
    int32_t TrackT;   // across the track; lane 0 lies at the greater value, lane 2 at the smaller
    int16_t Speed;    // target speed, world units per step (scaled at load)
    uint8_t Occupied;
    uint8_t Spare;
    int16_t DirX, DirZ;  // unit direction of the line, 4.12
    int32_t LapDistance;
    LineLink Alt1, Alt2, Next, Prev, PrevLane;
    uint8_t Lane;   // 0 to 2; 3 once a pit-lane node is linked (the file's section beside it)
    uint8_t Cost;   // 0 on the racing line (the file's box beside a pit-lane node)
    uint8_t Bank;   // 127 - angle / 2
    uint8_t Pitch;  // 127 - angle / 2 (line), (angle + 256) / 2 (pit lane), 129 (boxes)
};
static_assert(sizeof(LineNode) == 56);

// One section of the racing lines: lanes 0, 1 and 2.
struct LineSection {
    LineNode Lanes[LINE_LANES];
};
static_assert(sizeof(LineSection) == 168);
#pragma pack(pop)

extern LineSection* LineSections;  // FileSectionCount sections, from the pool
extern int32_t SectionCount;       // sections the drivers use: N, or N - 1 when the last repeats
extern int32_t FileSectionCount;   // the file's N, at which the position functions wrap
extern LineNode* PitLaneNodes;     // PitNodeCount nodes in driving order, from the pool
extern int32_t PitNodeCount;
extern LineNode PitBoxes[PIT_BOX_COUNT];
extern LineNode* PitEntryNode;  // the PitLane node of section PitEntrySection (after linking)
extern LineNode* PitExitNode;   // the PitLane node of section PitExitSection
extern uint32_t PitLane;
extern uint32_t PitEntrySection;  // in the file one past the entry section; the entry once linked
extern uint32_t PitExitSection;
extern int32_t LapLength;
extern uint32_t FlattenStartLanes;  // 1 on the circuit with the flattened start lanes

// The computer drivers' tuning, set by the loader for the step rate r.
extern int32_t AiStepRate;       // r
extern int32_t AiLaneCount;      // 3
extern int32_t AiBehindWidth;    // 384
extern int32_t AiBehindRange;    // 1280 at load; the race's track loader sets 2048
extern int32_t AiPressureRange;  // 2560
extern int32_t AiSlowSpeed;      // 2,048,000 / (r x 3600)
extern int32_t AiCurveBase;      // 0
extern int32_t AiAccel;          // 327,680 / r^2
extern int32_t AiBrake;          // 491,520 / r^2
extern int32_t AiLookAhead;      // 16,640
extern int32_t AiTurnDivisor;    // 50,000 / r

// The node a link names (nullptr for 0 or a link past the tables) and the link of a node.
LineNode* LineNodeAt(LineLink link);
LineLink LinkOf(const LineNode* node);
inline LineNode* NextNode(const LineNode* node) {
    return LineNodeAt(node->Next);
}
inline LineNode* PrevNode(const LineNode* node) {
    return LineNodeAt(node->Prev);
}
inline LineNode* Alt1Node(const LineNode* node) {
    return LineNodeAt(node->Alt1);
}
inline LineNode* Alt2Node(const LineNode* node) {
    return LineNodeAt(node->Alt2);
}
inline LineNode* PrevLaneNode(const LineNode* node) {
    return LineNodeAt(node->PrevLane);
}

// Forgets the circuit's lines: no sections, no pit lane, the tuning constants at 0.
void ClearComputerLines();

// Checks a loaded .AI file against what the loader relies on: its size for its counts, at least 3
// sections, a racing-line (cost 0) lane in every section, a pit lane in range, and section and box
// bytes inside their tables. Returns nullptr when it is sound, else the reason.
const char* CheckComputerLines(const uint8_t* data, uint32_t size);

// Takes a loaded .AI file: copies the sections, the pit lane and the boxes into the pool, sets the
// tuning for `rate` steps per second, scales the racing-line speeds by 100 / percent (110, 105 or
// 100 from easy to hard), and links the lanes and the pit lane. A file that CheckComputerLines
// refuses (or that the pool has no room for) leaves the lines cleared with a debug message;
// returns false then.
bool LoadComputerLines(const uint8_t* data, uint32_t size, int32_t percent, int32_t rate);

// Links the nodes of sections 0..SectionCount - 1 to their successors and computes LapLength.
void BuildLineLanes();

// Links the pit lane to the racing lanes and its boxes, and each pit-lane node and box to the
// racing-line node beside it.
void LinkPitLane();

// Pitch bytes of the pit lane and heights of the boxes; run after LoadComputerLines.
void PrepPitLane();

// Gives each box the height of its nearest pit-lane node (the race runs it on the bonus circuit).
void AlignPitBoxes();

// Every node free again and in its own lane; ResetComputerLines then starts the computer drivers.
void ResetLineNodes();
void ResetComputerLines();

// Bank and pitch bytes of every section; the race reset runs it after the cars are placed.
void ComputeLineAttitudes();

// The position of a point (x, z) along the track, section << 12 | 12-bit fraction, found by
// walking the sections' gates from the previous result (or from `section` when the point lies more
// than 4096 from the previous section in x or z). The walk takes at most FileSectionCount moves.
uint32_t FindTrackPosition(int32_t x, int32_t z, int32_t section, uint32_t previous);

// The line node nearest to the point (x, z), walking at most 16 moves from `start` (or from
// `fallback`, or the first section's lane 0, when the point lies far from start).
LineNode* FindNearestLineNode(int32_t x, int32_t z, const LineNode* start,
                              const LineNode* fallback);

// Points on the ground, x in .x and z in .y (the height in .z is left alone): out = a + (b - a) t
// with t in 4.12, and the blend of two such blends.
void LerpPoint(LongVector& out, const LongVector& a, const LongVector& b, int32_t t);
void BilerpPoint(LongVector& out, const LongVector& a, const LongVector& b, const LongVector& c,
                 const LongVector& d, int32_t s, int32_t t);

// The computer drivers' start for a session: their records reset onto the lines (empty until the
// computer drivers exist).
void InitComputerCars();

// The byte copy the loader takes each part of the file with: count bytes to destination; returns
// the source just past them.
const uint8_t* ReadBytes(void* destination, const uint8_t* source, uint64_t count);

// Routines the race does not call. 0 when a is one of b's three successors (Next, Alt1, Alt2),
// else 1.
int32_t IsNotSuccessor(const LineNode* a, const LineNode* b);
// Copies the driver's position into out (x in .x, z in .y) when `position`, its coordinate across
// the track, lies more than 128 outside the lane limits CarAI.LaneLeft and LaneRight and the car
// is not in the pit lane: 1 then, else 0 with out left alone.
int32_t ClampToLane(const CarAI& ai, LongVector& out, int32_t position);
// An earlier form of the fit to the track: the body at the driver's position, its height
// interpolated by TrackS between the driver's previous node and the node after it, level at the
// driver's heading and moving at its speed.
void FitCarToLine(const CarAI& ai, CarBody& body);
