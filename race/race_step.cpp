// The race step: every car moved by one logic step, the skill and catch-up handicap, the player
// arrow, the replay's car samples and the moves of a body to its computer driver's place.
#include "race/race_step.h"

#include "game/game_vars_service.h"
#include "race/rosters.h"

uint32_t CurrentCar = 0;
uint32_t PitStopMarker = 0;
uint16_t TrackFitValue = 0;
PlaybackRow PlaybackSnapshot[MAX_CARS];
uint16_t ArrowCar = NO_ARROW_CAR;
uint32_t PitStopTimes[MAX_CARS];

CarSample CarSampleBuffer[CAR_SAMPLE_LIMIT];
uint32_t SampleIndex = 0;
uint32_t SampleCount = 0;
uint32_t ReplayFrame = 0;

void RecordCarSample(const CarBody& body, int32_t car, int16_t heading, int32_t speed,
                     uint16_t flags) {
    const uint32_t index = SampleIndex;
    ++SampleIndex;
    SampleCount = SampleIndex;
    if (SampleIndex >= CAR_SAMPLE_LIMIT) return;
    CarSample& sample = CarSampleBuffer[index];
    const auto x = static_cast<uint32_t>(body.Position.x);
    const auto z = static_cast<uint32_t>(body.Position.z);
    sample.XLow = static_cast<uint16_t>(x);
    sample.ZLow = static_cast<uint16_t>(z);
    sample.XHigh = static_cast<uint8_t>(x >> 16);
    sample.ZHigh = static_cast<uint8_t>(z >> 16);
    sample.Heading = heading;
    sample.Frame = ReplayFrame;
    sample.Car = static_cast<uint8_t>(car);
    sample.Speed = static_cast<uint8_t>(speed >> 3);
    sample.Y = static_cast<int16_t>(body.Position.y >> 1);
    sample.Flags = flags;
}

void SetPlayerArrowCar() {
    ArrowCar = NO_ARROW_CAR;
    if (!GameVars.PlayerArrow || GameVars.PlayerDriver[1] == -1) return;
    const int32_t other = GameVars.PlayerDriver[1 - (GameVars.LocalPlayer & 1)];
    if (other < 0 || other >= DRIVER_COUNT) return;
    ArrowCar = DriverRoster[other].CarIndex;
}

void ClearPlayerArrowCar() {
    ArrowCar = NO_ARROW_CAR;
}
