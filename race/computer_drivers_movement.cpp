// The computer cars' movement: aiming at the node, passing from node to node, integrating speed,
// heading and position, the manoeuvre into and out of a pit box, the rejoin and the placing.
#include <cstdlib>

#include "race/computer_drivers.h"
#include "race/computer_drivers_maths.h"

using namespace drivers;

namespace {

constexpr int32_t REJOIN_RANGE = 30;  // sections either side a rejoining car looks at
constexpr int32_t NODE_TOO_CLOSE = 512;

// Relies on the three box states having consecutive values, 3 to 5. While it holds, StepAtBox
// alone sets position and heading, and AdvanceLineNode does not aim the car.
bool AtBox(const CarAI& ai) {
    return ai.PitState >= PIT_TURNING_IN && ai.PitState <= PIT_LEAVING;
}

// The turn rate held to the 16 bits of the record.
int16_t TurnRate16(int64_t rate) {
    // Very short distances make large rates: 2047 * 640 at distance 1 is 1310080, which a plain
    // cast would wrap to an unrelated turn. Here it becomes 32767.
    return static_cast<int16_t>(rate > INT16_MAX ? INT16_MAX : rate < INT16_MIN ? INT16_MIN : rate);
}

// No range check: the caller must have the sections loaded and pass a valid section and lane.
LineNode& LaneNode(int32_t section, int32_t lane) {
    return LineSections[section].Lanes[lane];
}

int64_t SquareTo(const CarAI& ai, const LineNode& node) {
    return ScaledSquare(node.X, node.Z, ai.X, ai.Z, 128);
}

// The heading the car's lane runs in at its section: from this section's node of the lane to the
// next one's. Nodes outside the three lanes (pit lane, boxes) run along their own heading.
int32_t LaneHeading(const CarAI& ai) {
    const LineNode* node = ai.Node;
    if (node->Lane >= LINE_LANES || ai.Section < 0 || ai.Section >= SectionCount)
        return node->Heading & 0xFFF;
    // Section must already be that of ai.Node. SwitchToNode therefore advances it before calling
    // AimAtNode, which asks for this heading.
    const LineNode& here = LaneNode(ai.Section, node->Lane);
    const LineNode& ahead = LaneNode(NextSection(ai.Section), node->Lane);
    return HeadingOf(WrapSub(ahead.X, here.X), WrapSub(ahead.Z, here.Z));
}

// The sign of a heading difference as a turn rate of `rate`.
int16_t TurnTowards(int32_t difference, int32_t rate) {
    return static_cast<int16_t>(difference > 0 ? rate : difference < 0 ? -rate : 0);
}

// Moves a free car onto the lane of its section nearest across to it.
void TakeNearestLane(CarAI& ai) {
    if (ai.Section < 0 || ai.Section >= FileSectionCount) return;
    // Must come before Node is replaced, or the old node would stay marked occupied.
    ReleaseNode(ai);
    int32_t best = 0;
    int64_t bestGap = INT64_MAX;
    for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
        // Compares offsets across the track, not true distance. With Lateral 100 and lanes at
        // -300, 0 and 250 the gaps are 400, 100 and 150, so lane 1 wins; a tie keeps the lower
        // lane.
        const int64_t gap = std::abs(int64_t{ai.Lateral} - LaneNode(ai.Section, lane).TrackT);
        if (gap < bestGap) {
            bestGap = gap;
            best = lane;
        }
    }
    ai.Node = &LaneNode(ai.Section, best);
    ai.Node->Occupied = 1;
}

// Expects SteerComputerCar to have released the old node and put Section in range, since Section
// indexes the lanes at once.
void RejoinOnLine(CarAI& ai) {
    // 1. The nearest section within the range either side.
    int64_t best = SquareTo(ai, LaneNode(ai.Section, 1));
    int32_t from = ai.Section - REJOIN_RANGE;
    // The remainder of a negative k would be negative and index before the array, so the search
    // starts at section 0 at the earliest. The upper end wraps: with 200 sections, k = 205 is
    // section 5.
    if (from < 0) from = 0;
    int32_t section = ai.Section;
    for (int32_t k = from; k <= ai.Section + REJOIN_RANGE; ++k) {
        const int32_t s = k % SectionCount;
        const int64_t d = SquareTo(ai, LaneNode(s, 1));
        if (d > 0 && d < best) {
            best = d;
            section = s;
        }
    }
    // 2. Not a node behind the car, nor one too close ahead to turn for.
    const LineNode* node = &LaneNode(section, 1);
    if (NodePassed(node, ai.X, ai.Z)) {
        ai.PrevNode = const_cast<LineNode*>(node);
        section = NextSection(section);
        node = &LaneNode(section, 1);
    }
    // WrapLap makes this work across the lap line: with a lap of 100000, a node at 200 and a car
    // at 99900 differ by -99700, which wraps to 300. That is under 512, so the next section is
    // taken.
    if (WrapLap(node->TrackS - ai.Distance) < NODE_TOO_CLOSE) section = NextSection(section);
    ai.Section = static_cast<int16_t>(section);
    // 3. The lane whose node lies nearest the car's heading.
    int32_t chosen = 0, chosenTurn = 0;
    for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
        const LineNode& n = LaneNode(section, lane);
        const int32_t turn =
            WrapHeading(HeadingOf(WrapSub(n.X, ai.X), WrapSub(n.Z, ai.Z)) - ai.Heading);
        // Lane 0 is taken unconditionally so that chosenTurn starts from a real angle; later lanes
        // must need a strictly smaller turn.
        if (lane == 0 || std::abs(turn) < std::abs(chosenTurn)) {
            chosen = lane;
            chosenTurn = turn;
        }
    }
    ai.Node = &LaneNode(section, chosen);
    MeasureToNode(ai, true);
    ai.Accel = 0;
    // In AI_TURNING this is added to HeadingFine unscaled, so 512 turns the car 512 / 64 = 8
    // heading units a step, whatever its speed.
    ai.TurnRate = TurnTowards(chosenTurn, 512);
}

void RejoinInPitLane(CarAI& ai) {
    // NodePassed is false for a node without a successor, so the walk cannot step onto null. The
    // count of pit nodes bounds it if the nodes form a ring.
    for (int32_t moves = 0;
         moves + 1 < PitNodeCount && ai.Node != nullptr && NodePassed(ai.Node, ai.X, ai.Z);
         ++moves) {
        LineNode* next = NextNode(ai.Node);
        ai.PrevNode = ai.Node;
        ai.Node = next;
    }
    if (ai.Node != nullptr && WrapLap(ai.Node->TrackS - ai.Distance) < NODE_TOO_CLOSE)
        if (LineNode* next = NextNode(ai.Node)) {
            ai.PrevNode = ai.Node;
            ai.Node = next;
        }
    // Past the box: the pit-lane node beside it lies behind the car.
    const LineNode* beside = Alt1Node(&PitBoxes[ai.PitBox % PIT_BOX_COUNT]);
    // A car already beyond its box is moved on to the state after the stop, since the box now lies
    // behind it.
    if (ai.PitState == PIT_LANE_IN && beside != nullptr && NodePassed(beside, ai.X, ai.Z))
        ai.PitState = PIT_LANE_OUT;
    if (ai.Node == nullptr) return;
    MeasureToNode(ai, true);
    ai.Accel = 0;
    ai.TurnRate = TurnTowards(WrapHeading(ai.HeadingToNode - ai.Heading), 256);
}

// One step of the manoeuvre into or out of the box: an S from where it began (S) through the box
// (B, progress 4096) to the pit lane again (progress 8192).
void StepAtBox(CarAI& ai) {
    const LineNode& box = PitBoxes[ai.PitBox % PIT_BOX_COUNT];
    const int32_t bx = WrapSub(box.X, ai.StartX), bz = WrapSub(box.Z, ai.StartZ);
    int32_t l = Length(bx, bz);
    if (l < 1) l = 1;  // a car that began on its box
    // Splits the way to the box into a part across the starting heading (a) and a part along it
    // (b). With TurnAngle 512, an eighth of a turn, and l = 1000, both are about 707.
    const int32_t a = FixedSin(ai.TurnAngle) * l >> 12;
    const int32_t b = FixedCos(ai.TurnAngle) * l >> 12;

    // Scaled so that travelling l units adds 4096. At speed 50 and l = 1000 each step adds 204, so
    // the box is reached on the 21st step.
    ai.Progress += (ai.Speed << 12) / l;
    if (ai.PitState == PIT_TURNING_IN && ai.Progress >= BOX_ARRIVED) {
        ai.Speed = 0;
        ai.SpeedFine = 0;
        ai.Accel = 0;
        ai.PitState = PIT_STANDING;
        // Cuts off the overshoot, so the formulas below put the car exactly on the box, apart from
        // rounding.
        ai.Progress = BOX_ARRIVED;
    }
    if (ai.PitState == PIT_LEAVING && ai.Progress >= BOX_LEFT) {
        ai.PitState = PIT_LANE_OUT;
        ai.Progress = BOX_LEFT;
    }

    const int32_t p = ai.Progress;
    const int32_t s = FixedSin(ai.StartHeading), c = FixedCos(ai.StartHeading);
    // u runs along the starting heading and v across it, both from the midpoint of start and box.
    // Progress 0 gives -b/2, -a/2, the start; 4096 gives b/2, a/2, the box; 8192 gives 3b/2, -a/2,
    // which is 2b straight ahead of the start and back in line with it.
    const int32_t u = (p - 2048) * b / 4096;
    const int32_t v = FixedSin((p - 2048) / 2) * a / 8192;
    const int32_t mx = static_cast<int32_t>((int64_t{box.X} + ai.StartX) / 2);
    const int32_t mz = static_cast<int32_t>((int64_t{box.Z} + ai.StartZ) / 2);
    ai.X = mx + static_cast<int32_t>((int64_t{u} * s + int64_t{v} * c) / 4096);
    ai.Z = mz + static_cast<int32_t>((-int64_t{u} * c + int64_t{v} * s) / 4096);

    // The cosine is 0 at progress 0, 4096 and 8192, so the car points along StartHeading at the
    // start, in the box and at the end. Halfway in, at 2048, it is 1 and the heading swings by the
    // full bearing of (a, b).
    const int32_t path = ai.StartHeading + FixedAtan2(FixedCos((p - 2048) / 2) * a >> 12, b);
    // Closes half the remaining difference each step, the short way round, so the body eases into
    // the path instead of snapping to it.
    ai.Heading = static_cast<int16_t>((ai.Heading + WrapHeading(path - ai.Heading) / 2) & 0xFFF);
    ai.TurnRate = 0;
    // Normal steering continues from HeadingFine, so without this the car would jump back to its
    // old heading on leaving the box.
    ai.HeadingFine = static_cast<uint32_t>(ai.Heading) << 6;

    // Reached once per stop, because PitState is now PIT_LANE_OUT and AtBox no longer holds. A
    // node closer than 768 is skipped as too near to steer for.
    if (p == BOX_LEFT) {
        if (ai.ToNodeDist < 768 && ai.Node != nullptr && NextNode(ai.Node) != nullptr)
            ai.Node = NextNode(ai.Node);
        AimAtNode(ai);
    }
}

}  // namespace

// The node must belong to the section after ai.Section, which is advanced here. LaneChange is set
// before aiming because AimAtNode reads it to limit the turn.
void SwitchToNode(CarAI& ai, LineNode* node) {
    ReleaseNode(ai);
    ai.PrevNode = ai.Node;
    ai.Node = node;
    ai.Section = NextSection(ai.Section);
    ai.LaneChange = 1;
    AimAtNode(ai);
}

void AimAtNode(CarAI& ai) {
    LineNode* node = ai.Node;
    if (node == nullptr) return;
    const bool intoPits = ai.PitState == PIT_WANTED && node == PitEntryNode;
    // Any node that is not the successor of PrevNode counts as a lane change, as does a missing
    // PrevNode; heading for the pit entry does not.
    const bool laneChange =
        !(intoPits || (ai.PrevNode != nullptr && NextNode(ai.PrevNode) == node));
    MeasureToNode(ai, true);

    int32_t target = node->Heading;
    if (intoPits && PitLaneNodes != nullptr)
        target =
            HeadingOf(WrapSub(PitLaneNodes[0].X, node->X), WrapSub(PitLaneNodes[0].Z, node->Z));
    AiTurnDivisor = 10;
    const int32_t heading = ai.Heading;
    const int64_t d1 = WrapHeading(target - heading);
    const int64_t d2 = WrapHeading(ai.HeadingToNode - heading);
    const int64_t dist = ai.ToNodeDist > 0 ? ai.ToNodeDist : 1;  // a car standing on its node
    // Averages the turn towards the node with the turn to the heading wanted there. The 640 is 64
    // fine units times the divisor 10: IntegrateComputerCars turns by Speed * rate / 10, so over
    // dist units a rate of d * 640 / dist adds up to d. With d2 = 100, d1 = 40 and dist = 320 the
    // rate is (200 + 80) / 2 = 140.
    int64_t rate = (d2 * 640 / dist + d1 * 640 / dist) / 2;

    if (laneChange) {
        if (rate > 1024) rate = 1024;
        if (rate < -1024) rate = -1024;
        const int32_t lane = LaneHeading(ai);
        int64_t limit = 0;
        // Keeps a lane change from turning more than 64 heading units past the lane's direction.
        // With car and lane both at heading 0 and dist 640, the limit is 64, so a rate of 200 is
        // cut to 64. A limit of 0 leaves the rate alone.
        if (d2 > 0) limit = WrapHeading(((lane + 64) & 0xFFF) - heading) * 640 / dist;
        if (d2 < 0) limit = WrapHeading(((lane - 64) & 0xFFF) - heading) * 640 / dist;
        if (ai.LaneChange && ((limit < 0 && rate < limit) || (limit > 0 && rate > limit)))
            rate = limit;
    }
    ai.TurnRate = TurnRate16(rate);
    node->Occupied = 1;
}

void AdvanceLineNode() {
    const int32_t n = RunningOrderCount < MAX_CARS ? RunningOrderCount : MAX_CARS;
    for (int32_t i = 1; i <= n; ++i) {
        CarAI& ai = *TrackOrder[i];
        LineNode* node = ai.Node;
        if (node == nullptr) continue;
        MeasureToNode(ai, false);
        const bool free = ai.Mode == AI_FREE;
        const bool passed = NodePassed(node, ai.X, ai.Z);
        bool fellBehind = false;
        if (free && !passed) {
            if (const LineNode* back = PrevLaneNode(node)) {
                const int64_t ax = int64_t{back->X} - node->X, az = int64_t{back->Z} - node->Z;
                const int64_t bx = int64_t{back->X} - ai.X, bz = int64_t{back->Z} - ai.Z;
                // Both vectors start from the back node, so the product is zero or negative once
                // the car is level with that node or behind it.
                fellBehind = ax * bx + az * bz <= 0;
            }
        }
        if (passed) {
            ai.LaneChange = 0;
            ReleaseNode(ai);
            ai.PrevNode = node;
            ai.Section = NextSection(ai.Section);
            LineNode* next = NextNode(node);
            // Tested first because the pit lane has its own chain of nodes and AdvancePitLane
            // replaces the Section just advanced.
            if (ai.PitState >= PIT_LANE_IN) {
                AdvancePitLane(ai);
            } else if (ai.PitState == PIT_WANTED && node == PitEntryNode) {
                ai.Node = Alt2Node(node);
                ai.PitState = PIT_LANE_IN;
            } else if (!free && node->Cost == 0 && node->Lane == 1 && next != nullptr &&
                       next->Lane != 1) {
                LineNode* alt1 = Alt1Node(node);
                // The alternative node is taken only if KeepToLine does not hold the car and
                // EdgeClear allows it. KeepToLine takes an index into TrackOrder, so this loop
                // must run over that order.
                ai.Node = alt1 != nullptr && !KeepToLine(i) && EdgeClear(ai, alt1) ? alt1 : next;
            } else {
                ai.Node = next;
            }
            // At the end of a chain the car keeps the node it had, so Node does not become null
            // here.
            if (ai.Node == nullptr) ai.Node = node;
            if (!AtBox(ai)) AimAtNode(ai);
        } else if (fellBehind) {
            ReleaseNode(ai);
            ai.PrevNode = node;
            ai.Node = PrevLaneNode(node);
            ai.Section = PrevSection(ai.Section);
        }
        // Overrides the node picked above for a free car; the change of Section stands and decides
        // which lanes are compared.
        if (free) TakeNearestLane(ai);
    }
}

void AdvancePitLane(CarAI& ai) {
    ai.Section = static_cast<int16_t>(PitExitSection);
    // Tested before Node moves on: passing the exit node ends the stop, and Section becomes the
    // one after the exit to match the node that follows.
    if (ai.PitState == PIT_LANE_OUT && ai.Node == PitExitNode) {
        ai.PitState = PIT_NONE;
        ai.Section = NextSection(static_cast<int32_t>(PitExitSection));
    }
    if (ai.Node != nullptr) ai.Node = NextNode(ai.Node);
}

void IntegrateComputerCars() {
    const int32_t n = RunningOrderCount < MAX_CARS ? RunningOrderCount : MAX_CARS;
    for (int32_t i = 1; i <= n; ++i) {
        CarAI& ai = *RaceOrder[i];
        if (ai.Mode == AI_FREE) continue;
        // 1. Speed.
        ai.Pedal = static_cast<int8_t>(ai.Accel > 0 ? 1 : ai.Accel < 0 ? -1 : 0);
        int32_t fine = ai.SpeedFine + ai.Accel;
        if (fine < 0) fine = 0;
        if (fine > UINT16_MAX) fine = UINT16_MAX;
        ai.SpeedFine = static_cast<uint16_t>(fine);
        ai.Speed = static_cast<int16_t>(ai.SpeedFine >> 6);
        // Used up each step, so the decisions must set it again before the next movement.
        ai.Accel = 0;

        if (AtBox(ai)) {
            StepAtBox(ai);
        } else {
            // 2. Heading: turned by speed, or on the spot while turning back onto the line.
            int64_t turn = ai.TurnRate;
            if (ai.Mode != AI_TURNING)
                turn = int64_t{ai.Speed} * ai.TurnRate / (AiTurnDivisor != 0 ? AiTurnDivisor : 1);
            // The remainder keeps the sign of the sum, so a left turn through zero needs a full
            // turn added: 100 - 300 = -200 becomes 261944.
            const int64_t fineHeading = (int64_t{ai.HeadingFine} + turn) % HEADING_FINE_TURN;
            ai.HeadingFine = static_cast<uint32_t>(fineHeading < 0 ? fineHeading + HEADING_FINE_TURN
                                                                   : fineHeading);
            ai.Heading = static_cast<int16_t>(ai.HeadingFine >> 6);
            if (ai.Mode == AI_TURNING && ai.Node != nullptr &&
                std::abs(WrapHeading(ai.HeadingToNode - ai.Heading)) < 128) {
                ai.Mode = AI_RACING;
                // Stepped back because SwitchToNode advances Section again, while the node stays
                // the same.
                ai.Section = PrevSection(ai.Section);
                SwitchToNode(ai, ai.Node);
            }
            ai.X = WrapAdd(ai.X, FixedSin(ai.Heading) * ai.Speed >> 12);
            ai.Z = WrapAdd(ai.Z, (-(FixedCos(ai.Heading) * ai.Speed)) >> 12);
        }
        // 4. The vector to the node again.
        MeasureToNode(ai, true);
    }
}

void SteerComputerCar(CarAI& ai) {
    if (LineSections == nullptr || SectionCount <= 0) return;
    ReleaseNode(ai);
    if (ai.Section < 0 || ai.Section >= SectionCount) ai.Section = 0;
    if (ai.PitState < PIT_LANE_IN)
        RejoinOnLine(ai);
    else
        RejoinInPitLane(ai);
    // Only a car in AI_REJOIN starts turning on the spot; others keep their mode and just get the
    // new node.
    if (ai.Mode == AI_REJOIN) {
        ai.Mode = AI_TURNING;
        ai.OnLine = 0;
    }
    ai.Hold = 0;
}

void PlaceCarOnTrack(CarAI& ai, int32_t x, int32_t z, int32_t heading) {
    ai.X = x;
    ai.Z = z;
    ai.Heading = static_cast<int16_t>(heading & 0xFFF);
    ai.HeadingFine = static_cast<uint32_t>(ai.Heading) << 6;
    if (LineSections == nullptr || SectionCount <= 0) return;
    int64_t best = SquareTo(ai, LaneNode(0, 1));
    int32_t section = 0;
    for (int32_t s = 0; s < SectionCount; ++s) {
        const int64_t d = SquareTo(ai, LaneNode(s, 1));
        if (d > 0 && d < best) {
            best = d;
            section = s;
        }
    }
    // Only the two outer lanes are compared, and a tie takes lane 0.
    const int32_t lane =
        SquareTo(ai, LaneNode(section, 2)) < SquareTo(ai, LaneNode(section, 0)) ? 2 : 0;
    LineNode& nearest = LaneNode(section, lane);
    ai.Node = NextNode(&nearest);
    // Left at the section of the nearest node, because SwitchToNode advances it to that of the
    // successor. Position and heading must be set by now, as the aiming reads them.
    ai.Section = static_cast<int16_t>(section);
    ai.PrevNode = PrevLaneNode(&nearest);
    SwitchToNode(ai, ai.Node);
}
