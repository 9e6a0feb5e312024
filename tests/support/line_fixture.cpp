// Racing-line fixtures built with the .AI writer.
#include "tests/support/line_fixture.h"

#include <cmath>

namespace testing_support {
namespace {

// Builds racing-line files in memory from one circle formula and loads them. RingNode places each
// node from a distance across and a position along the ring, counted in sections, and lanes, pit
// lane and boxes differ only in those two values.
constexpr double TURN = 6.283185307179586;

LineNode RingNode(int32_t sections, int32_t radius, double across, double along, int16_t speed) {
    const double angle = TURN * along / sections;
    // Positive across lies outside the circle, so lane 0 passes +laneGap and lane 2 -laneGap.
    const double r = radius + across;
    LineNode node{};
    node.X = static_cast<int32_t>(std::lround(r * std::cos(angle)));
    node.Z = static_cast<int32_t>(std::lround(r * std::sin(angle)));
    // Moving along (-sin, cos); a driver's heading h moves along (sin h, -cos h).
    const double fx = -std::sin(angle), fz = std::cos(angle);
    node.DirX = static_cast<int16_t>(std::lround(fx * 4096));
    node.DirZ = static_cast<int16_t>(std::lround(fz * 4096));
    double heading = std::atan2(fx, -fz) / TURN * 4096;
    if (heading < 0) heading += 4096;
    // The mask turns a rounded 4096 into 0. At angle 0 the ring runs towards +z, which is heading
    // 2048.
    node.Heading = static_cast<int16_t>(std::lround(heading) & 4095);
    // Uses radius, not r, so nodes side by side in different lanes share one distance.
    node.TrackS = static_cast<int32_t>(std::lround(radius * angle));
    node.LapDistance = node.TrackS;
    node.TrackT = static_cast<int32_t>(std::lround(across));
    node.Speed = speed;
    return node;
}

}  // namespace

void RingPoint(int32_t sections, int32_t radius, int32_t laneGap, int32_t lane, int32_t section,
               int32_t fraction, int32_t& x, int32_t& z) {
    const LineNode node =
        RingNode(sections, radius, laneGap * (1 - lane), section + fraction / 4096.0, 0);
    x = node.X;
    z = node.Z;
}

tools::LineFileSpec RingLines(int32_t sections, int32_t radius, int32_t laneGap, int16_t speed) {
    tools::LineFileSpec spec;
    for (int32_t s = 0; s < sections; ++s) {
        std::array<LineNode, LINE_LANES> lanes{};
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            lanes[lane] = RingNode(sections, radius, laneGap * (1 - lane), s, speed);
            lanes[lane].Cost = lane == 1 ? 0 : 1;
            lanes[lane].Lane = static_cast<uint8_t>(lane);
        }
        spec.sections.push_back(lanes);
    }
    spec.pitLane = 0;
    // The ring needs more than four sections for these positions to make sense.
    spec.pitEntrySection = static_cast<uint32_t>(sections - 3);  // leaves from section n - 4
    spec.pitExitSection = 3;
    // 16 pit-lane nodes between section n - 4 and section 3, boxes beside the middle 14.
    constexpr int32_t NODES = PIT_BOX_COUNT + 2;
    for (int32_t k = 0; k < NODES; ++k) {
        // Spreads 16 nodes evenly inside seven sections. With 100 sections they run from 96.41 to
        // 102.59.
        const double along = sections - 4 + (k + 1) * 7.0 / (NODES + 1);
        LineNode node = RingNode(sections, radius, 2 * laneGap, along, 40);
        // Pit nodes keep their nearest section in Lane, wrapped past the start line: 102.59 rounds
        // to 103 and becomes 3. The byte limits this to rings of 256 sections.
        node.Lane = static_cast<uint8_t>(static_cast<int32_t>(std::lround(along)) % sections);
        // All nodes start without a box; the loop below replaces this for nodes 1 to 14, leaving
        // the first and last without one.
        node.Cost = NO_PIT_BOX;
        spec.pitNodes.push_back(node);
    }
    for (int32_t k = 0; k < PIT_BOX_COUNT; ++k) {
        const int32_t node = k + 1;
        const double along = sections - 4 + (node + 1) * 7.0 / (NODES + 1);
        LineNode box = RingNode(sections, radius, 3 * laneGap, along, 0);
        box.Lane = spec.pitNodes[node].Lane;
        // The pit node after the box's own: box 0 beside node 1 holds 2, box 13 holds 15.
        box.Cost = static_cast<uint8_t>(node + 1);
        spec.boxes[k] = box;
        spec.pitNodes[node].Cost = static_cast<uint8_t>(k);
    }
    return spec;
}

bool LoadLines(const tools::LineFileSpec& spec, int32_t percent) {
    const std::vector<uint8_t> bytes = tools::BuildLineFile(spec);
    return LoadComputerLines(bytes.data(), static_cast<uint32_t>(bytes.size()), percent, 30);
}

}  // namespace testing_support
