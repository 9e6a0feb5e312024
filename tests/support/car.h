// What the car tests share: a standard car of the field set up on an installed flat road.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "tests/support/track.h"
#include "tools/track_writer.h"

namespace testing_support {

// A flat road at the origin, x -1024..1024 in 4 cells of 512, z 0..4096 in 4 cells of 1024,
// optionally walled along its last row (z = 4096).
tools::TrackDataBuilder FlatRoad(bool wallAtTheEnd);

// Car `index` set up as player 0's car (team rating 100, downforce 2, dry) and put at rest in
// cell (column, row) of section 0 with the heading; the physics module reset for a race.
CarBody& PlaceTestCar(int32_t index, int32_t column, int32_t row, int32_t heading);

}  // namespace testing_support
