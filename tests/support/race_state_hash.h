// The state hash of a race: every car, the clocks, the generators and the session, taken after a
// step. Two runs of the same race, a recording and its playback, or two linked machines that
// agree give the same hash at every step.
#pragma once

#include <cstdint>

namespace testing_support {

// Everything of the shared race after a step: a difference anywhere is a race gone its own way.
uint64_t RaceStateHash();

}  // namespace testing_support
