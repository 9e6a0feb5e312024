// Racing-line fixtures: a ring of sections with three lanes, a pit lane outside it and 14 boxes.
#pragma once

#include <cstdint>

#include "tools/circuit_files_writer.h"

namespace testing_support {

// A ring of `sections` sections around (0, 0), driven anticlockwise seen from +y (x towards z):
// section i's lane 1 lies at angle 2 pi i / sections on a circle of `radius`, lane 0 `laneGap`
// outside it and lane 2 `laneGap` inside; TrackS and LapDistance run along lane 1 from 0, every
// lane is at height 0 with speed `speed`, and lane 1 is the racing line (cost 0, the others 1).
// The pit lane (lane 0's side, laneGap outside lane 0) leaves from section sections - 4 and
// rejoins at section 3, crossing the start line: 16 pit-lane nodes, with the 14 boxes a further
// laneGap out beside the middle 14 of them. Box heights are 0.
tools::LineFileSpec RingLines(int32_t sections, int32_t radius, int32_t laneGap, int16_t speed);

// The position of section `section`'s node of `lane` in a ring of RingLines (fraction along the
// ring from that section: 0 to 4096).
void RingPoint(int32_t sections, int32_t radius, int32_t laneGap, int32_t lane, int32_t section,
               int32_t fraction, int32_t& x, int32_t& z);

// Loads a spec's file bytes with LoadComputerLines at percent 100 and 30 steps a second.
bool LoadLines(const tools::LineFileSpec& spec, int32_t percent = 100);

}  // namespace testing_support
