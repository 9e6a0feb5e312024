// The computer drivers' records, running order and per-step decisions.
#include "race/computer_drivers.h"

#include <algorithm>
#include <cstdlib>

#include "race/computer_drivers_maths.h"

using namespace drivers;

// The records stay in place; the two lists below hold pointers into the field and are what gets
// sorted. The code here uses list entries 1 to n and leaves entry 0 alone, hence the extra element
// in each list.
CarAI CarAIs[MAX_CARS];
// Sorted by distance round the lap alone, farthest first, so neighbours in the list are neighbours
// on the road whatever lap they are on. The index i passed around below is a place in this list,
// not a CarIndex or a Position.
CarAI* TrackOrder[MAX_CARS + 1];
// Sorted by laps first and distance second; a car's place in it becomes its Position.
CarAI* RaceOrder[MAX_CARS + 1];
int32_t RunningOrderCount = 0;
uint32_t AiBonusCircuit = 0;

// Breakpoints of a piecewise linear curve: speeds in the first table, which must rise, and the
// values at those speeds in the second. The last speed, 32767, makes the final segment cover the
// high speeds.
const int16_t DefaultCurveSpeeds[CURVE_POINTS] = {0, 178, 220, 251, 283, 304, 366, 32767};
const int16_t DefaultCurveValues[CURVE_POINTS] = {48, 69, 89, 67, 49, 40, 17, 0};

namespace {

constexpr int32_t AHEAD_RANGE = 15360;    // how far ahead a car can be in the way
constexpr int32_t CLOSE_GAP = 2560;       // a car this close ahead is followed whatever its speed
constexpr int32_t OVERTAKE_RANGE = 3840;  // nobody overtakes a car farther ahead than this
constexpr int32_t LANE_HALF = 385;        // a car this close across to a node is in its lane
constexpr int32_t BOX_AHEAD = 2560;       // pit-lane traffic that keeps a car in its box
constexpr int32_t BOX_BEHIND = 3840;
constexpr int32_t MOVING = 10;  // a driven car faster than this counts by its node

// Clamps the count to 0..MAX_CARS so that loops over entries 1..n stay inside the lists.
int32_t Count() {
    return RunningOrderCount < 0 ? 0 : RunningOrderCount > MAX_CARS ? MAX_CARS : RunningOrderCount;
}

// Entry i of the track order k places ahead (k > 0) or behind (k < 0), wrapping between 1 and n.
CarAI* TrackEntry(int32_t i, int32_t k) {
    // Smaller entries are farther ahead, so k is subtracted. With n = 20, i = 1 and k = 1 the
    // index is ModNonNeg(-1, 20) + 1 = 20: the car ahead of the first entry is the last one,
    // across the start of the lap. There must be at least one car, as n is the divisor.
    const int32_t n = Count();
    return TrackOrder[ModNonNeg(i - 1 - k, n) + 1];
}

// Needs both distances in 0..LapLength - 1, which UpdateDistanceAndLaps keeps. On a lap of 100000,
// from 99000 to a car at 500 the difference is -98500 and the gap 1500.
int32_t GapAhead(const CarAI& me, const CarAI& other) {
    int32_t gap = other.Distance - me.Distance;
    return gap < 0 ? gap + LapLength : gap;
}

int32_t GapBehind(const CarAI& me, const CarAI& other) {
    int32_t gap = me.Distance - other.Distance;
    return gap < 0 ? gap + LapLength : gap;
}

bool Driven(const CarAI& ai) {
    return ai.Mode != AI_FREE;
}

// Relies on the numeric order of the pit states, as do the comparisons with PIT_WANTED and
// PIT_LANE_IN elsewhere; a new state has to be placed with these ranges in mind.
bool AtBox(const CarAI& ai) {
    return ai.PitState >= PIT_TURNING_IN && ai.PitState <= PIT_LEAVING;
}

// A car well below its node's speed: stopped, spun or crawling back.
bool Crawls(const CarAI& ai) {
    return ai.Node != nullptr && ai.Speed < ai.Node->Speed / 4;
}

// Both tests are needed. A car on lap 5 at distance 1000 is not a lap ahead of one on lap 4 at
// 90000; it has merely crossed the line first.
bool LapAhead(const CarAI& other, const CarAI& me) {
    return other.Laps > me.Laps && other.Distance > me.Distance;
}

// A driven car on its way that is heading for one of the nodes.
bool HeadingFor(const CarAI& car, const LineNode* a, const LineNode* b) {
    return Driven(car) && car.Speed > MOVING && car.Node != nullptr &&
           (car.Node == a || (b != nullptr && car.Node == b));
}

// Whether a car lies in the lane of `node`: across within LANE_HALF, or heading for the node or
// for `also`.
bool InLane(const CarAI& car, const LineNode* node, const LineNode* also) {
    return std::abs(car.Lateral - node->TrackT) < LANE_HALF || HeadingFor(car, node, also);
}

// Whether `other` lies within the corridor of half-width w along my heading.
bool InCorridor(const CarAI& me, const CarAI& other, int32_t w) {
    // Turns the offset into my own axes, with (sin, -cos) as the forward direction: at heading 0
    // `along` is -dz and `side` is dx. The 64-bit products hold large offsets times the 4.12 sine
    // and cosine.
    const int64_t dx = WrapSub(other.X, me.X), dz = WrapSub(other.Z, me.Z);
    const int64_t s = FixedSin(me.Heading), c = FixedCos(me.Heading);
    const int64_t along = (s * dx - c * dz) >> 12;
    const int64_t side = (c * dx + s * dz) >> 12;
    return along >= -AHEAD_RANGE && along <= AHEAD_RANGE && side > -w && side < w;
}

// Walks the candidate's lane and mine forward in step while within `range` ahead of me: 1 when
// the two lanes meet (the gap I would go for closes).
bool LanesMeet(const CarAI& me, const LineNode* candidate, int32_t range) {
    // The two walks only find a meeting if they stay level, so mine starts one node on, level with
    // a candidate that lies in the next section. The step limit ends the walk on a closed lap
    // where the lanes never join.
    if (me.Node == nullptr) return false;
    const LineNode* a = candidate;
    const LineNode* b = NextNode(me.Node);
    for (int32_t steps = 0; a != nullptr && b != nullptr && steps < SectionCount; ++steps) {
        if (a == b) return true;
        int32_t ahead = a->LapDistance - me.Distance;
        if (ahead < 0) ahead += LapLength;
        if (ahead > range) break;
        a = NextNode(a);
        b = NextNode(b);
    }
    return false;
}

// Switches to the node when it is clear (and, with `edge`, the edge allows it).
bool TrySwitch(int32_t i, CarAI& ai, LineNode* node, bool edge) {
    // A missing alternative counts as a refusal, so callers can pass the result of Alt1Node or
    // Alt2Node unchecked.
    if (node == nullptr || !IsLaneClear(i, node)) return false;
    if (edge && !EdgeClear(ai, node)) return false;
    SwitchToNode(ai, node);
    return true;
}

// Tries the first alternative and, from the middle lane, the second.
bool TryAlternatives(int32_t i, CarAI& ai, bool edge) {
    // Needs a node in ai.Node; DecideComputerCars skips racing cars without one before it gets
    // here.
    if (TrySwitch(i, ai, Alt1Node(ai.Node), edge)) return true;
    return ai.Node->Lane == 1 && TrySwitch(i, ai, Alt2Node(ai.Node), edge);
}

// One car of the decisions while it follows the car ahead (`Near`).
void DecideFollowing(int32_t i, CarAI& ai) {
    const CarAI& near = *ai.Near;
    const int32_t dv = ai.Speed > near.Speed ? ai.Speed - near.Speed : 0;
    const int32_t gap = GapAhead(ai, near);
    // Going round a crawling car is allowed even on the start run or while yielding, but with the
    // edge test on. A car already changing lane, or one with no way round, brakes instead.
    if (Crawls(near)) {
        if (ai.LaneChange || !TryAlternatives(i, ai, true)) FollowBrake(ai, dv, gap);
        return;
    }
    // Nobody overtakes on the start run; only a crawling car is driven round.
    if (ai.LaneChange || ai.Yield || ai.SameNode || ai.StartRun) {
        FollowBrake(ai, dv, gap);
        return;
    }
    bool tryOvertake;
    // On a node of cost 0 the car must want to pass, have a straight ahead and find the other car
    // on a cost 0 node too. On a costlier node it has already left that line, so a straight ahead
    // is enough.
    if (ai.Node->Cost == 0)
        tryOvertake = WantsToOvertake(ai, dv, gap) && StraightAhead(ai, 50) &&
                      near.Node != nullptr && near.Node->Cost == 0;
    else
        tryOvertake = StraightAhead(ai, 50);
    if (!tryOvertake || !TryAlternatives(i, ai, false)) FollowBrake(ai, dv, gap);
}

// One car of the decisions with nobody in the way: make room for a faster car behind, or go back
// to the racing line.
void DecideFree(int32_t i, CarAI& ai) {
    const CarAI* near = ai.Near;
    // With Pressed set, Near is the car behind. It gets room if it is faster and either ahead in
    // the race order, so about to lap this car, or this car's Skill is below 3000.
    if (ai.Pressed && near != nullptr && Driven(*near) && near->Speed > ai.Speed &&
        (near->Position < ai.Position || ai.Skill < 3000) && ai.Node->Cost == 0 &&
        near->Node != nullptr && near->Node->Cost == 0 && !ai.StartRun) {
        // The car moves over only where the one behind has no straight to pass on. The return
        // below applies either way, so a pressed car does not drift back to a cheaper lane in
        // front of the faster one.
        if (!StraightAhead(*near, 50) && !ai.LaneChange && !near->LaneChange)
            TryAlternatives(i, ai, true);
        return;
    }
    // Returns to a cheaper lane only on a straight and through the same clearance test as an
    // overtake.
    LineNode* alt1 = Alt1Node(ai.Node);
    if (ai.Node->Cost != 0 && !ai.StartRun && !ai.LaneChange && StraightAhead(ai, 20) &&
        alt1 != nullptr && alt1->Cost < ai.Node->Cost && IsLaneClear(i, alt1))
        SwitchToNode(ai, alt1);
}

// The race order's comparison: whether entry a belongs behind entry b.
bool Behind(const CarAI& a, const CarAI& b, bool byLaps) {
    if (byLaps && a.Laps != b.Laps) return a.Laps < b.Laps;
    // Inside the pit lane, cars are ordered by the link they are on and then by the distance left
    // to their node; the one with more left to drive is behind.
    if (a.PitState == PIT_LANE_IN && b.PitState == PIT_LANE_IN && a.Node != nullptr &&
        b.Node != nullptr) {
        const LineLink la = LinkOf(a.Node), lb = LinkOf(b.Node);
        return la < lb || (la == lb && a.ToNodeDist > b.ToNodeDist);
    }
    return a.Distance < b.Distance;
}

// Adjacent swaps over entries 1..n until a whole pass swaps nothing. The pit-lane rule can make
// the comparison cyclic with three cars, so the passes are bounded.
void SortList(CarAI** list, bool byLaps) {
    const int32_t n = Count();
    for (int32_t pass = 0; pass <= n; ++pass) {
        bool swapped = false;
        for (int32_t k = 1; k < n; ++k) {
            // Only a strict "behind" swaps, so equal cars keep their order and do not change
            // places from step to step.
            if (Behind(*list[k], *list[k + 1], byLaps)) {
                CarAI* t = list[k];
                list[k] = list[k + 1];
                list[k + 1] = t;
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

}  // namespace

void InitComputerCars() {
    const int32_t n = Count();
    for (int32_t k = 0; k < MAX_CARS; ++k) {
        CarAI& ai = CarAIs[k];
        // The last record starts first: with 20 cars, record 0 gets position 20 and record 19
        // position 1.
        ai.Position = static_cast<uint8_t>(n - k);
        // Two cars can share a box: record 15 gets box 2, the same as record 2.
        ai.PitBox = static_cast<uint32_t>(k < 13 ? k : k - 13);
        ai.StartRun = ai.OnLine = ai.OnTrack = 1;
        ai.Mode = AI_RACING;
        ai.PitState = PIT_NONE;
        // The stop is counted in decision steps: DecideComputerCars takes one off in each step
        // that a computer car stands in its box.
        ai.PitTimer = static_cast<int16_t>(10 * AiStepRate);
        ai.Laps = 1;
        ai.CarIndex = static_cast<uint8_t>(k);
        ai.LaneWidth = 256;
        ai.Speed = 0;
        ai.SpeedFine = 0;
        ai.Accel = 0;
        ai.Retired = 0;
        ai.BehindSteps = 0;
        ai.TurnRate = 0;
        ai.LaneChange = ai.Yield = ai.Following = ai.Pressed = ai.Hold = ai.SameNode = 0;
        ai.Pedal = 0;
        ai.Spare1 = ai.Spare2 = ai.Spare3 = 0;
        ai.CurveSpeeds = DefaultCurveSpeeds;
        ai.CurveValues = DefaultCurveValues;
        // No car is its own follower when there are two or more, so the first FindCarAhead that
        // looks behind sees a change and starts BehindSteps from zero.
        ai.LastBehind = &ai;
        ai.Near = nullptr;
        // The node must have been chosen before this call. Without one the car keeps the heading
        // it had.
        if (ai.Node != nullptr) {
            MeasureToNode(ai, true);
            ai.Heading = ai.HeadingToNode;
            ai.Node->Occupied = 1;
        }
        // The placement sets it again from its own heading.
        ai.HeadingFine = static_cast<uint32_t>(ai.Heading & 0xFFF) << 6;
    }
}

void UpdateComputerDrivers() {
    // LapLength is a divisor and the wrap length of every gap, so nothing runs until the line data
    // is loaded.
    if (LineSections == nullptr || SectionCount <= 0 || LapLength <= 0) return;
    // The decisions use the Near, Following and Pressed that FindCarAhead left in the previous
    // step. They come before UpdateTargetSpeeds, which leaves an Accel that is already set alone,
    // so braking for a car wins over the speed target. The sort needs the new distances and laps.
    DecideComputerCars();
    AdvanceLineNode();
    FindCarAhead();
    UpdateTargetSpeeds();
    UpdateDistanceAndLaps();
    SortRunningOrder();
    IntegrateComputerCars();
}

void FindCarAhead() {
    const int32_t n = Count();
    for (int32_t i = 1; i <= n; ++i) {
        CarAI& me = *TrackOrder[i];
        // Near is not cleared here. It means something only together with Following (the car
        // ahead) or Pressed (the car behind), so test a flag before using it.
        me.Following = me.Pressed = me.SameNode = 0;
        if (AtBox(me)) continue;

        // A car changing lane points across the track, so it looks along its heading rather than
        // comparing lateral positions. It does not look behind at all until the change is over.
        if (me.LaneChange) {
            for (int32_t k = 1; k < n; ++k) {
                CarAI& other = *TrackEntry(i, k);
                if (GapAhead(me, other) >= AHEAD_RANGE) break;
                const bool slow = other.Speed < AiSlowSpeed;
                const int32_t w = Driven(other) ? (slow ? 256 : 384) : (slow ? 300 : 512);
                if (other.Retired == 0 && InCorridor(me, other, w)) {
                    me.Near = &other;
                    me.Following = 1;
                    break;
                }
            }
            continue;
        }

        bool lookBehind = true;
        for (int32_t k = 1; k < n; ++k) {
            CarAI& other = *TrackEntry(i, k);
            const int32_t gap = GapAhead(me, other);
            if (gap >= AHEAD_RANGE) break;
            const int32_t lat = std::abs(other.Lateral - me.Lateral);
            int32_t width = me.LaneWidth;
            // A free car, or one lapping me, gets a width that grows with its speed: 300 at rest,
            // 406 at half of AiSlowSpeed and 512 above it. The inner test keeps the division from
            // a zero divisor.
            if (!Driven(other) || LapAhead(other, me)) {
                width = other.Speed > AiSlowSpeed
                            ? 512
                            : 300 + other.Speed * 212 / (AiSlowSpeed > 0 ? AiSlowSpeed : 1);
            }
            // On the start run every car ahead is in the way, whichever lane it is in: nobody
            // overtakes before the first split.
            const bool inWay = ((lat < width || me.StartRun) && me.PitState < PIT_LANE_IN &&
                                other.PitState < PIT_LANE_IN) ||
                               (me.PitState > PIT_WANTED && other.PitState > PIT_WANTED &&
                                other.PitState != PIT_STANDING);
            // Cars on the track and cars in the pit lane do not block one another, although their
            // distances round the lap can match. A car standing in its box blocks nobody.
            if (inWay) {
                me.Near = &other;
                // A faster car 3000 ahead is noted in Near but not followed, so the search behind
                // still runs and may replace it. At 2560 or less it is followed whatever its
                // speed.
                if (other.Speed <= me.Speed || gap <= CLOSE_GAP || me.StartRun) {
                    me.Following = 1;
                    lookBehind = false;
                }
                break;
            }
            if (HeadingFor(other, me.Node, nullptr)) {
                me.Near = &other;
                me.Following = me.SameNode = 1;
                lookBehind = false;
                break;
            }
        }
        if (!lookBehind || me.PitState >= PIT_LANE_IN || n < 2) continue;

        CarAI* b = TrackEntry(i, -1);
        // Counts how many steps in a row the same car has sat close behind. KeepToLine compares
        // the count with YieldSteps to decide when to give way; a new car or a larger gap starts
        // it again.
        if (b == me.LastBehind && GapBehind(me, *b) <= AiPressureRange) {
            ++me.BehindSteps;
        } else {
            me.BehindSteps = 0;
            me.LastBehind = b;
            me.Yield = 0;
        }
        if (me.BehindSteps > 32000) me.BehindSteps = 0;
        for (int32_t k = 1; k < n; ++k) {
            CarAI& other = *TrackEntry(i, -k);
            if (GapBehind(me, other) >= AiBehindRange) break;
            // The first car behind that is near enough across becomes Near, replacing whatever the
            // search ahead left there.
            if (std::abs(other.Lateral - me.Lateral) < AiBehindWidth) {
                me.Near = &other;
                me.Pressed = 1;
                break;
            }
        }
    }
}

void UpdateDistanceAndLaps() {
    const int32_t n = Count();
    if (LapLength <= 0) return;
    for (int32_t i = 1; i <= n; ++i) {
        CarAI& ai = *TrackOrder[i];
        // Position is measured from the node behind the car, along that node's direction, a 4.12
        // unit vector. A car without such a node keeps its old distance and laps.
        const LineNode* p = ai.Node != nullptr ? PrevNode(ai.Node) : nullptr;
        if (p == nullptr) continue;
        const int64_t dx = WrapSub(ai.X, p->X), dz = WrapSub(ai.Z, p->Z);
        const int64_t along = p->LapDistance + ((p->DirX * dx) >> 12) + ((p->DirZ * dz) >> 12);
        const int32_t distance =
            static_cast<int32_t>(((along % LapLength) + LapLength) % LapLength);
        // The offset across the line, on the same scale as a node's TrackT. For a direction along
        // +Z, a car towards +X has a positive value.
        ai.Lateral = static_cast<int32_t>(((p->DirZ * dx) >> 12) - ((p->DirX * dz) >> 12));
        // A jump of more than half a lap means the start of the lap was crossed. On a lap of
        // 100000, going from 99900 to 50 adds a lap, and rolling back over it takes the lap off
        // again. Both tests need the old Distance, so it is stored after them.
        if (ai.Distance - distance > LapLength / 2) ++ai.Laps;
        if (distance - ai.Distance > LapLength / 2) --ai.Laps;
        ai.Distance = distance;
    }
}

void SortRunningOrder() {
    SortList(RaceOrder, true);
    const int32_t n = Count();
    for (int32_t k = 1; k <= n; ++k) RaceOrder[k]->Position = static_cast<uint8_t>(k);
    // This moves entries, so an index i into TrackOrder does not outlive the call.
    SortList(TrackOrder, false);
}

bool StraightAhead(const CarAI& ai, int32_t n) {
    if (ai.Section < 0 || ai.Section >= FileSectionCount) return false;
    const LineSection& section = LineSections[ai.Section];
    const LineNode* node = nullptr;
    for (const LineNode& lane : section.Lanes) {
        if (lane.Cost == 0) {
            node = &lane;
            break;
        }
    }
    if (node == nullptr) return false;
    // -1 stands for "no edge lane met yet". Once the line has touched lane 0 or 2, reaching the
    // opposite one means it swings across the track, which does not count as straight.
    int32_t side = node->Lane != 1 ? node->Lane : -1;
    // Headings are 4096 to a turn: the car may be about 2.6 degrees off the first node, and each
    // later bend may be about 6 degrees.
    if (std::abs(WrapHeading(node->Heading - ai.Heading)) > 30) return false;
    int32_t heading = ai.Heading, x = ai.X, z = ai.Z;
    for (int32_t k = 0; k < 5; ++k) {
        if (std::abs(WrapHeading(node->Heading - heading)) > 70) return false;
        // One long leg settles it: with n = 50 a leg of more than 6400 counts as a straight.
        // Otherwise five nodes without a bend are enough.
        if (Length(WrapSub(node->X, x), WrapSub(node->Z, z)) > n * 128) return true;
        heading = node->Heading;
        x = node->X;
        z = node->Z;
        node = NextNode(node);
        if (node == nullptr) return false;
        if (node->Lane == 0 || node->Lane == 2) {
            if (side < 0)
                side = node->Lane;
            else if (node->Lane != side)
                return false;
        }
    }
    return true;
}

bool EdgeClear(const CarAI& ai, const LineNode* node) {
    // When the car concerned is one nobody drives, the edge test is waived so that it can still be
    // passed.
    if (ai.Near != nullptr && !Driven(*ai.Near)) return true;
    if (node == nullptr || ai.Node == nullptr) return false;
    if (ai.Section < 0 || ai.Section >= SectionCount) return true;
    const LineSection& here = LineSections[ai.Section];
    const LineSection& before = LineSections[PrevSection(ai.Section)];
    int32_t lane = -1, sign = 1;
    if (node->Lane == 2 || ai.Node->Lane == 2) {
        lane = 2;
    } else if (node->Lane == 0 || ai.Node->Lane == 0) {
        lane = 0;
        sign = -1;
    }
    if (lane < 0) return true;
    const LineNode& a = before.Lanes[lane];
    const LineNode& b = here.Lanes[lane];
    // The sign tells on which side of the edge lane's last leg the node lies, positive on the side
    // of greater lateral values. From (0, 0) to (0, 10), a node at (3, 10) gives 30: refused for
    // lane 2, allowed for lane 0, whose sign is mirrored. Coordinate products need 64 bits.
    const int64_t cross = (int64_t{node->X} - a.X) * (int64_t{b.Z} - a.Z) -
                          (int64_t{node->Z} - a.Z) * (int64_t{b.X} - a.X);
    return cross * sign <= 0;
}

bool IsLaneClear(int32_t i, const LineNode* node) {
    const int32_t n = Count();
    if (node == nullptr || i < 1 || i > n) return false;
    const CarAI& me = *TrackOrder[i];
    const LineNode* after = NextNode(node);

    // 1. The first car ahead in the lane.
    int32_t k = 1, g = 0;
    const CarAI* f = nullptr;
    for (; k < n; ++k) {
        const CarAI& other = *TrackEntry(i, k);
        g = GapAhead(me, other);
        if (g > AiLookAhead) break;
        if (InLane(other, node, after)) {
            f = &other;
            break;
        }
    }

    // 2. What that car means for the gap.
    if (f != nullptr) {
        // Less than 512 to the first car in that lane leaves no room to move in, whatever the
        // speeds.
        if (g < 512) return false;
        const CarAI* near = me.Following ? me.Near : nullptr;
        const int32_t nearGap = near != nullptr ? GapAhead(me, *near) : 0;
        bool decided = false;
        if (near != nullptr && Crawls(*near)) {
            const LineNode* mine = me.Node != nullptr ? NextNode(me.Node) : nullptr;
            // If the crawling car also reaches into the candidate lane, changing pays only when
            // that lane passes it at least as widely as my own does.
            if (f == near && mine != nullptr &&
                std::abs(near->Lateral - mine->TrackT) > std::abs(f->Lateral - node->TrackT))
                return false;
            if (LanesMeet(me, node, nearGap)) return false;
            // Moving behind a second crawling car that is no farther away than the first gains
            // nothing.
            if (Crawls(*f) && nearGap >= g) return false;
            decided = true;
        } else if (near != nullptr && node->Cost != 0 && !me.StartRun) {
            // To leave for a costlier lane, the two lanes must stay apart until 3840 beyond the
            // car being passed; otherwise the gap would close during the move.
            if (LanesMeet(me, node, nearGap + OVERTAKE_RANGE)) return false;
            decided = true;
        }
        if (!decided) {
            if (Crawls(*f)) return false;
            const LineNode* myNode = me.Node;
            // Here Near is the car behind, and the move is to let it by. The lanes must stay apart
            // for 6400 plus its gap, so that it has the distance to get past.
            if (me.Pressed && me.Near != nullptr && myNode != nullptr &&
                node->Cost > myNode->Cost && !me.StartRun) {
                if (LanesMeet(me, node, 6400 + GapBehind(me, *me.Near))) return false;
            } else if (g < OVERTAKE_RANGE) {
                // Close behind the car in the new lane, the move is worth it only if that car is
                // at least 10 faster than me. At my speed of 200, one doing 209 refuses it and one
                // doing 210 allows it.
                if (me.Speed > f->Speed - MOVING) return false;
                if (near != nullptr && f->Speed <= near->Speed) return false;
            }
        }
        // 3. Nobody crawling farther along the lane.
        for (++k; k < n; ++k) {
            // k carries on from the car found in the first search, so cars already looked at are
            // not tested twice.
            const CarAI& other = *TrackEntry(i, k);
            if (GapAhead(me, other) > AiLookAhead) break;
            if (InLane(other, node, after) && Crawls(other)) return false;
        }
    }

    // 4. The first car behind in the lane.
    const LineNode* before = PrevLaneNode(node);
    for (int32_t b = 1; b < n; ++b) {
        const CarAI& other = *TrackEntry(i, -b);
        const int32_t gap = GapBehind(me, other);
        if (gap > 2560) break;
        if (!InLane(other, node, before)) continue;
        const CarAI* near = me.Following ? me.Near : nullptr;
        // Escaping a crawling car takes priority over a driven car behind, which is expected to
        // brake; a free car cannot do so and still needs 1024.
        if (near != nullptr && Crawls(*near) && (Driven(other) || gap >= 1024)) return true;
        if (gap < 1024) return false;
        if (gap >= 1792) return true;
        // Between 1024 and 1792 the race order decides. At a gap of 1500, position 5 may move in
        // front of position 8 but not in front of position 3.
        return me.Position <= other.Position;
    }
    return true;
}

bool WantsToOvertake(const CarAI& ai, int32_t dv, int32_t gap) {
    const CarAI* near = ai.Near;
    if (near == nullptr || near->Speed > ai.Speed || gap > OVERTAKE_RANGE) return false;
    if (dv < 0) dv = 0;
    const int32_t base = Driven(*near) ? ai.FollowGap : 1024;
    // The limit is FollowBrake's plus 256, so passing is considered before braking becomes
    // necessary. Behind a free car with dv = 30 it is 1024 + 256 + 1280 = 2560.
    return gap < base + 256 + dv * 128 / 3;
}

bool CanLeaveBox(int32_t i) {
    const int32_t n = Count();
    if (i < 1 || i > n) return false;
    const CarAI& me = *TrackOrder[i];
    for (int32_t k = 1; k <= n; ++k) {
        if (k == i) continue;
        const CarAI& other = *TrackOrder[k];
        // Cars standing in their own boxes are off the lane and do not hold this one back.
        if (other.PitState <= PIT_WANTED || other.PitState == PIT_STANDING) continue;
        if (GapAhead(me, other) <= BOX_AHEAD || GapBehind(me, other) <= BOX_BEHIND) return false;
    }
    return true;
}

// Not a pure test: it can also set me.Accel to slow the car behind the one ahead. True means hold
// the line, also when there is no target or the index is out of range.
bool KeepToLine(int32_t i) {
    const int32_t n = Count();
    if (i < 1 || i > n) return true;
    CarAI& me = *TrackOrder[i];
    const LineNode* target = me.Node != nullptr ? NextNode(me.Node) : nullptr;
    if (target == nullptr) return true;
    const int32_t mine = Length(WrapSub(target->X, me.X), WrapSub(target->Z, me.Z));
    // Whether a car counts for the target: across near it and driven (or free and nearer to it
    // than I am), or driven towards my node.
    auto counts = [&](const CarAI& car) {
        const bool across = std::abs(car.Lateral - target->TrackT) < 513;
        if (across && Driven(car)) return true;
        if (across && Length(WrapSub(target->X, car.X), WrapSub(target->Z, car.Z)) < mine)
            return true;
        return Driven(car) && car.Node == me.Node && car.Speed != 0;
    };

    for (int32_t b = 1; b < n; ++b) {
        const CarAI& other = *TrackEntry(i, -b);
        const int32_t gap = GapBehind(me, other);
        if (gap >= 1280) break;
        if (!counts(other)) continue;
        // On the start run the room asked for, 2560, is more than the 1280 searched, so any car
        // found here refuses the line.
        const int32_t room = me.StartRun ? 2560 : Driven(other) ? me.SideWidth : 2 * me.SideWidth;
        if (gap < room) return false;
        break;
    }
    if (me.Pressed && me.Near != nullptr && me.Near->Position < me.Position &&
        (me.Near->Node == me.Node || me.Near->Node == me.PrevNode) &&
        me.BehindSteps > me.YieldSteps)
        return false;
    for (int32_t k = 1; k < n; ++k) {
        const CarAI& other = *TrackEntry(i, k);
        const int32_t gap = GapAhead(me, other);
        if (gap >= AiLookAhead) break;
        if (!counts(other)) continue;
        const int32_t close = me.StartRun ? 2560 : Driven(other) ? 512 : 1024;
        if (gap < close) return false;
        const int32_t closing = me.Speed > other.Speed ? me.Speed - other.Speed : 0;
        const int32_t room = me.FollowGap + (LapAhead(other, me) ? 256 : 0) + closing * 128 / 3;
        if (gap >= room || me.StartRun) return true;
        // Too close but not yet forced off: keep the line and slow down, with AiBrake if the car
        // ahead is slowing or nobody drives it, otherwise with AiAccel.
        me.Accel = Driven(other) && other.Accel >= 0 ? -AiAccel : -AiBrake;
        return true;
    }
    return true;
}

void FollowBrake(CarAI& ai, int32_t dv, int32_t gap) {
    const CarAI* near = ai.Near;
    if (near == nullptr) return;
    const int32_t base = Driven(*near) ? ai.FollowGap : 1024;
    // The distance to keep grows with the closing speed: for a free car, dv = 30 gives 1024 + 1280
    // = 2304. Farther away than that, Accel stays as it was.
    if (gap < base + dv * 128 / 3) ai.Accel = near->Accel < 0 ? -AiBrake : -AiAccel;
}

void DecideComputerCars() {
    const int32_t n = Count();
    for (int32_t i = 1; i <= n; ++i) {
        CarAI& ai = *TrackOrder[i];
        // 1. Standing in the box: the stop counts down until the pit lane is clear.
        if (ai.PitState == PIT_STANDING) {
            if (ai.Computer) --ai.PitTimer;
            // The timer may run out while the lane is busy; the car then waits, testing again in
            // each step.
            if (ai.PitTimer <= 0 && CanLeaveBox(i)) {
                ai.PitState = PIT_LEAVING;
                ai.Node = Alt1Node(&PitBoxes[ai.PitBox % PIT_BOX_COUNT]);
                ai.Section = static_cast<int16_t>(PitExitSection);
            }
            continue;
        }
        // 2. Back from the pit lane: the car coasts from the exit.
        if (ai.Mode == AI_PIT_LANE && ai.PitState == PIT_NONE) {
            // The mode changes to AI_FREE, so the racing test further down skips this car in the
            // same step.
            ai.Mode = AI_FREE;
            ai.Node = PitExitNode;
            ai.PrevNode = PitExitNode != nullptr ? PrevLaneNode(PitExitNode) : nullptr;
        }
        // 3. The pit lane, the rejoin, and the cars nobody drives.
        if (ai.PitState > PIT_WANTED) {
            DriveInPitLane(ai);
            continue;
        }
        if (ai.PitState == PIT_WANTED && !ai.Computer) {
            EnterPitLane(ai);
            continue;
        }
        // The squared distance is taken in units of 128, so 2500 is 50 units, or 6400, from the
        // entry node.
        if (ai.PitState == PIT_WANTED && !ai.StartRun && PitEntryNode != nullptr &&
            ScaledSquare(ai.X, ai.Z, PitEntryNode->X, PitEntryNode->Z, 128) < 2500) {
            ApproachPitEntry(i);
            continue;
        }
        if (ai.Mode == AI_REJOIN) {
            SteerComputerCar(ai);
            continue;
        }
        if (ai.Mode != AI_RACING || ai.Node == nullptr) continue;
        // 4 and 5. Racing.
        if (ai.Following && ai.Near != nullptr)
            DecideFollowing(i, ai);
        else
            DecideFree(i, ai);
    }
}

void UpdateTargetSpeeds() {
    const int32_t n = Count();
    for (int32_t i = 1; i <= n; ++i) {
        CarAI& ai = *TrackOrder[i];
        LineNode* node = ai.Node;
        if (node == nullptr) continue;
        node->Occupied = 1;
        // Skill is a 4.12 fraction of the node's speed: 3072 at a node speed of 300 gives 225, and
        // the 95 % used off the line or during a lane change gives 213.
        const int32_t line = ai.Skill * node->Speed >> 12;
        int32_t target;
        if (ai.PitState >= PIT_LANE_IN)
            target = node->Speed;
        else if ((node->Cost == 0 && !ai.LaneChange) || ai.StartRun)
            target = line;
        else
            target = line * 95 / 100;
        if (ai.Mode == AI_RACING && !ai.OnLine && std::abs(ai.Lateral - node->TrackT) < 64 &&
            std::abs(WrapHeading(node->Heading - ai.Heading)) < 128)
            ai.OnLine = ai.OnTrack = 1;
        // An Accel set by the decisions stands. Without this test the car would speed up again
        // towards the car it is braking for.
        if (!Driven(ai) || ai.PitState == PIT_STANDING || ai.Accel != 0) continue;
        // A car turning back towards the line turns on the spot: it comes to rest first and
        // drives off once it faces its node.
        if (ai.Mode == AI_TURNING) {
            if (ai.Speed > 0) ai.Accel = -AiBrake;
            continue;
        }
        if (ai.Speed > target && (ai.Speed > 0 || ai.PitState >= PIT_LANE_IN)) {
            ai.Accel = -AiAccel;
        } else if (ai.Speed < node->Speed) {
            int32_t accel = CurveAtSpeed(ai);
            // Close behind the car it follows, less than 1536, a car accelerates 10 % harder: 50
            // becomes 55.
            if (ai.Following && ai.Near != nullptr && !ai.StartRun && GapAhead(ai, *ai.Near) < 1536)
                accel = accel * 110 / 100;
            ai.Accel = accel;
        }
    }
}

int32_t CurveAtSpeed(const CarAI& ai) {
    const int16_t* speeds = ai.CurveSpeeds != nullptr ? ai.CurveSpeeds : DefaultCurveSpeeds;
    const int16_t* values = ai.CurveValues != nullptr ? ai.CurveValues : DefaultCurveValues;
    const int32_t speed = ai.Speed;
    int32_t value = values[CURVE_POINTS - 1];
    for (int32_t k = 0; k + 1 < CURVE_POINTS; ++k) {
        if (speeds[k + 1] < speed) continue;
        const int32_t run = speeds[k + 1] - speeds[k];
        // Linear between two points: speed 199 lies halfway between 178 and 220, so the default
        // curve gives 69 + 20 * 21 / 42 = 79 before Skill scales it. The test on `run` avoids
        // dividing by zero where two points share a speed.
        value = run <= 0 ? values[k + 1]
                         : values[k] + (values[k + 1] - values[k]) * (speed - speeds[k]) / run;
        break;
    }
    return value * ai.Skill >> 12;
}

void EnterPitLane(CarAI& ai) {
    if (PitLaneNodes == nullptr || PitNodeCount <= 0) return;
    int32_t k = 0;
    while (k + 1 < PitNodeCount && WrapLap(PitLaneNodes[k].TrackS - ai.Distance) < 1280) ++k;
    ai.Mode = AI_PIT_LANE;
    ai.PitState = PIT_LANE_IN;
    // Comes before the new node is stored, while the car still refers to the one it is giving up.
    ReleaseNode(ai);
    ai.PrevNode = ai.Node;
    ai.Node = &PitLaneNodes[k];
    ai.Section = NextSection(ai.Section);
    ai.LaneChange = 1;
    AimAtNode(ai);
}

void ApproachPitEntry(int32_t i) {
    CarAI& ai = *TrackOrder[i];
    if (PitLaneNodes == nullptr || PitEntryNode == nullptr || ai.Node == nullptr) return;
    // Braking for the pit lane: the speed left on reaching its first node when braking from now
    // is the root of v^2 - 2 a d; below 0 the car would stop short of it, so it need not brake.
    const LineNode& first = PitLaneNodes[0];
    const int32_t d = Root64(ScaledSquare(first.X, first.Z, ai.X, ai.Z, 64));
    // Example with v = 300, a = 40 and d = 1000: 90000 - 80000 leaves 10000, a speed of 100 on
    // arrival, so the car slows if the first node allows less than 100.
    const int64_t left = int64_t{ai.Speed} * ai.Speed - 2 * int64_t{AiAccel} * d;
    if (left > 0 && first.Speed < Root64(left)) ai.Accel = -AiAccel;

    const int32_t ahead = WrapLap(PitEntryNode->TrackS - ai.Distance);
    // The switch is made only in a window before the entry. A car already in the pit's lane goes
    // at once; from the far side both the entry and the lane between must be clear.
    if (ahead >= 2560 && ahead <= 3840 && ai.Node != PitEntryNode) {
        bool go;
        if (ai.Node->Lane == 1)
            go = IsLaneClear(i, PitEntryNode);
        else if (ai.Node->Lane == PitLane)
            go = true;
        else
            go = IsLaneClear(i, PitEntryNode) && IsLaneClear(i, Alt1Node(ai.Node));
        if (go) {
            SwitchToNode(ai, PitEntryNode);
            // The entry can lie more than one section on.
            ai.Section = static_cast<int16_t>(PitEntrySection);
        }
    }
    if (ai.Following && ai.Near != nullptr) {
        const int32_t dv = ai.Speed > ai.Near->Speed ? ai.Speed - ai.Near->Speed : 0;
        FollowBrake(ai, dv, GapAhead(ai, *ai.Near));
    }
}

void DriveInPitLane(CarAI& ai) {
    if (ai.Following && ai.Near != nullptr) {
        const int32_t dv = ai.Speed > ai.Near->Speed ? ai.Speed - ai.Near->Speed : 0;
        // The pit lane uses the straight distance between the two cars instead of the gap round
        // the lap.
        FollowBrake(ai, dv, Length(WrapSub(ai.Near->X, ai.X), WrapSub(ai.Near->Z, ai.Z)));
    }
    if (ai.PitState != PIT_LANE_IN) return;
    const uint32_t k = ai.PitBox % PIT_BOX_COUNT;
    LineNode& box = PitBoxes[k];
    const int32_t distance = Root64(ScaledSquare(box.X, box.Z, ai.X, ai.Z, 128)) * 128;
    if (distance >= 2560) return;
    // With no stop time left to serve, the car passes its box and heads for the exit.
    if (ai.PitTimer == 0) {
        ai.PitState = PIT_LANE_OUT;
        return;
    }
    auto apart = [](const LineNode& a, const LineNode& b) {
        return Length(WrapSub(a.X, b.X), WrapSub(a.Z, b.Z));
    };
    // The turn into the box starts one box spacing before it, so the nearer neighbour sets the
    // distance. Box 0 borrows the spacing around box 1.
    int32_t spacing;
    if (AiBonusCircuit)
        spacing = apart(PitBoxes[3], PitBoxes[5]);
    else if (k >= 1 && k <= 12)
        spacing = std::min(apart(box, PitBoxes[k - 1]), apart(box, PitBoxes[k + 1]));
    else if (k == 0)
        spacing = std::min(apart(PitBoxes[1], PitBoxes[0]), apart(PitBoxes[1], PitBoxes[2]));
    else
        spacing = 1024;
    // The distance ahead along the heading: the cosine is a 4.12 fraction.
    const int32_t bearing = HeadingOf(WrapSub(box.X, ai.X), WrapSub(box.Z, ai.Z));
    // Only the part of the distance that lies ahead counts: 1280 at 60 degrees off the heading is
    // 1280 * 2048 >> 12 = 640.
    const int32_t along =
        static_cast<int32_t>(int64_t{distance} * FixedCos(bearing - ai.Heading) >> 12);
    if (along <= spacing) {
        ai.PitState = PIT_TURNING_IN;
        StartBoxManeuver(ai);
        ai.Node = &box;
    }
}

void StartBoxManeuver(CarAI& ai) {
    const LineNode& box = PitBoxes[ai.PitBox % PIT_BOX_COUNT];
    // Records the pose at the start of the turn, with Progress at zero and the angle to the box.
    // Wrapping takes the short way round: a bearing of 100 from a heading of 4000 is a turn of
    // 196, not -3900.
    ai.StartX = ai.X;
    ai.StartZ = ai.Z;
    ai.StartHeading = ai.Heading;
    ai.Progress = 0;
    ai.TurnAngle = static_cast<int16_t>(
        WrapHeading(HeadingOf(WrapSub(box.X, ai.X), WrapSub(box.Z, ai.Z)) - ai.Heading));
}
