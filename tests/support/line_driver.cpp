// The racing-line test driver.
#include "tests/support/line_driver.h"

#include <algorithm>

#include "engine3d/geometry.h"
#include "platform/pad_packet.h"

namespace testing_support {

// Steers a car by aiming at a racing-line node ahead and turning the angle to it into pad buttons.
// Section numbers wrap round the lap, so callers may add to them freely.
const LineNode& RacingNode(int32_t section) {
    const LineSection& s = LineSections[ModNonNeg(section, FileSectionCount)];
    for (const LineNode& node : s.Lanes)
        if (node.Cost == 0) return node;
    return s.Lanes[1];
}

int32_t BodyHeading(const CarBody& body) {
    return ModNonNeg(1024 - FixedAtan2(-body.Rotation[1][2], body.Rotation[0][2]), 4096);
}

int32_t RacingLineTurn(const CarBody& body, int32_t section) {
    // Speed 100 looks 1600 units ahead, 48 or less looks 768. The squares below are taken in 64
    // bits.
    const int64_t reach = std::max(768, body.Speed * 16);
    int32_t ahead = 2;
    for (; ahead < 40; ++ahead) {
        const LineNode& n = RacingNode(section + ahead);
        const int64_t dx = n.X - body.Position.x, dz = n.Z - body.Position.y;
        if (dx * dx + dz * dz >= reach * reach) break;
    }
    const LineNode& aim = RacingNode(section + ahead);
    const int32_t heading = FixedAtan2(aim.X - body.Position.x, -(aim.Z - body.Position.y));
    // Wraps to -2048..2047: a difference of 4000 becomes -96, the short way round.
    return ModNonNeg(heading - BodyHeading(body) + 2048, 4096) - 2048;
}

uint16_t RacingLineButtons(const CarBody& body, int32_t section, int32_t pace) {
    const int32_t turn = RacingLineTurn(body, section);
    int32_t slowest = 32767;
    for (int32_t k = 1; k <= 10; ++k) slowest = std::min<int32_t>(slowest, RacingNode(section + k).Speed);
    const int32_t target = slowest * pace / 100;
    uint16_t pressed = 0;
    if (turn > 4) pressed |= PAD_RIGHT;
    if (turn < -4) pressed |= PAD_LEFT;
    // With slowest 200 and pace 80 the target is 160: it brakes above 164 and coasts from 160 to
    // 164. Below 60 it accelerates even in a sharp turn.
    if (body.Speed > target + 4)
        pressed |= PAD_FACE_LEFT;
    else if (body.Speed < target && ((turn > -48 && turn < 48) || body.Speed < 60))
        pressed |= PAD_FACE_DOWN;
    return pressed;
}

}  // namespace testing_support
