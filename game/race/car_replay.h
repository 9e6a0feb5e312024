// The car-sample replay of a race: the buffer of every car's place per step, recorded by the
// race step and read back in playback, where the human cars take their recorded poses step by
// step and the computer cars move along curves between their sparser samples.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/race_step.h"

// Playback ends at this sample (or at the samples recorded, whichever comes first), and a
// computer car's interpolation at this replay frame.
constexpr uint32_t REPLAY_LAST_SAMPLE = 93480;
// Fewer samples than this recorded: the samples move no car.
constexpr uint32_t REPLAY_POSE_MIN_SAMPLES = 104;
// A human car's sample is looked for from 32 samples after the read index down to 31 before.
constexpr uint32_t REPLAY_WINDOW_AFTER = 32;
constexpr uint32_t REPLAY_WINDOW_BEFORE = 31;

// One car's playback: the cubic curve between its last two key samples (P0 absolute, the other
// control points relative to it), their frames, headings and flags, and where its search in the
// buffer stands.
struct ReplayCarState {
    int32_t PrevFrame, LatestFrame;
    int32_t BaseX, BaseZ;  // P0
    float P1X, P1Z;        // P1 - P0
    float P2X, P2Z;        // P2 - P0
    float P3X, P3Z;        // P3 - P0
    uint8_t Started;
    uint32_t ReadIndex;
    int32_t PrevHeading, LatestHeading;
    uint16_t PrevFlags, LatestFlags;
};

extern ReplayCarState ReplayCars[MAX_CARS];

// After each circuit load: the sample buffer from the pool (none, and a debug line, when the
// pool has no room: nothing is recorded then), and the race step's playback readers installed.
void AllocCarSamples();
// At every session start: the replay frame, the index and every car's playback state back to 0.
// A recording starts an empty buffer; a playback keeps the count of what was recorded.
void ResetCarReplay();

// Playback of a human car, once a step: the recorded sample of this car and frame near the read
// index gives the car its pose; returns the sample's flags. At the end of the recording (or at
// REPLAY_LAST_SAMPLE) sets ReplayEnded and returns 0. While paused only the flags of the sample
// at the index are returned.
uint16_t ReadCarSample(CarBody& body, int32_t car, uint32_t frame);
// Playback of a computer car, once a step: its place on the curve between its key samples at
// the replay frame; returns the earlier key's flags.
uint16_t InterpolateReplayCar(CarBody& body, int32_t car);
// Takes a computer car's next sample as the end of its curve.
void AddReplayKey(int32_t car, const CarSample& sample);
// The pose both playbacks give a car: forward along the heading, kept square to the car's up
// axis, at (x, z); the height 2 x halfHeight unless that is 0. Nothing while fewer than
// REPLAY_POSE_MIN_SAMPLES samples have been recorded.
void SetCarPoseFromSample(CarBody& body, int32_t x, int32_t z, int32_t heading, int32_t halfHeight);

// A sample's coordinates, signed 24-bit values.
int32_t SampleX(const CarSample& sample);
int32_t SampleZ(const CarSample& sample);
