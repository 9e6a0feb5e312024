// The car-sample replay's set-up.
#include "game/car_replay.h"

#include "race/race_step.h"

void AllocCarSamples() {
    SampleIndex = 0;
    SampleCount = 0;
}

void ResetCarReplay() {
    SampleIndex = 0;
    SampleCount = 0;
    // Unlike AllocCarSamples, this also takes the playback frame back to zero.
    ReplayFrame = 0;
}
