// A test driver for human cars: the racing line turned into the pad buttons a player would press.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/racing_lines.h"

namespace testing_support {

// The racing-line node of a section (the lane with cost 0), any section number taken round the
// lap.
const LineNode& RacingNode(int32_t section);
// The heading of a car body on the scale and with the sign of CarAI.Heading.
int32_t BodyHeading(const CarBody& body);
// The angle (4096 a turn, positive to the right) from a car's heading to the point of the racing
// line it aims at: a distance ahead that grows with the speed.
int32_t RacingLineTurn(const CarBody& body, int32_t section);
// The buttons (bit set while pressed) that drive a car in `section` along the racing line: aim at
// the line a distance ahead that grows with the speed, lift in the turns (power narrows the
// lock), brake above `pace` percent (eight tenths unless given) of the line's speed over the next
// ten sections.
uint16_t RacingLineButtons(const CarBody& body, int32_t section, int32_t pace = 80);

}  // namespace testing_support
