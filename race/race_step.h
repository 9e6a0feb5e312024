// The race step: every car of the race moved by one logic step, the per-step skill with its
// catch-up handicap, the player-arrow car, the replay's car samples, and the small moves of a car
// body to where its computer driver has put it.
#pragma once

#include <cstdint>

#include "race/car.h"

struct CarAI;

constexpr uint32_t CAR_SAMPLE_LIMIT = 93600;
constexpr uint16_t NO_ARROW_CAR = 0xFFFF;
constexpr uint32_t PIT_STOP_MARKER = 0x20;

#pragma pack(push, 1)
// One car's place in the replay, little-endian.
struct CarSample {
    uint16_t XLow;    // low 16 bits of X
    uint16_t ZLow;    // low 16 bits of Z
    uint8_t XHigh;    // bits 16..23 of X
    uint8_t ZHigh;    // bits 16..23 of Z
    int16_t Heading;  // CarAI.Heading
    uint32_t Frame;   // ReplayFrame when recorded
    uint8_t Car;
    uint8_t Speed;   // CarAI.Speed >> 3
    int16_t Y;       // body Y >> 1
    uint16_t Flags;  // Car.EventFlags; human cars also the pit-stop marker and PitState << 6
};
#pragma pack(pop)
static_assert(sizeof(CarSample) == 18);

// A car's position and wheels at the start of a playback step.
struct PlaybackRow {
    int32_t X, Z;
    int32_t HeadingFine;
    uint16_t FrontWheelAngle, RearWheelAngle;
};

// The car being processed: 0 at the start of a step, a human car's index while it is driven and
// while its contacts are tested (the contact callback reads it).
extern uint32_t CurrentCar;
// PIT_STOP_MARKER once a car has begun a stop in its box, else 0; recorded with human cars.
extern uint32_t PitStopMarker;
// Cleared before each car; FitCarToTrack writes it.
extern uint16_t TrackFitValue;
// 1 while the local player drives; 0 from the moment the player's car begins a stop in its box.
extern uint16_t RaceControlActive;
extern PlaybackRow PlaybackSnapshot[MAX_CARS];
// The car marked by the player arrow, NO_ARROW_CAR none.
extern uint16_t ArrowCar;
// The duration in ms of each car's last pit stop.
extern uint32_t PitStopTimes[MAX_CARS];

// The replay's car samples: the buffer (room for CAR_SAMPLE_LIMIT, from the pool; none: nothing
// is written), the write and read index, the samples counted (they go on counting past the
// buffer) and the steps of the session.
extern CarSample* CarSamples;
extern uint32_t SampleIndex;
extern uint32_t SampleCount;
extern uint32_t ReplayFrame;

// What the race step calls of the race program and the sound, where they are installed: the
// listener car's engine sound, the pit-stop menu of a human car in its box, and the replay's
// readers (a car's next recorded sample, a computer car placed between its samples), which give
// the sample's flags.
extern void (*RaceSoundHook)(int32_t car, int32_t pedal);
extern void (*PitMenuHook)(int32_t car);
extern uint16_t (*ReadCarSampleHook)(CarBody& body, int32_t car, uint32_t frame);
extern uint16_t (*InterpolateReplayCarHook)(CarBody& body, int32_t car);

// Records one sample at SampleIndex and advances it; a sample past the buffer is dropped (the
// index and the count still advance).
void RecordCarSample(const CarBody& body, int32_t car, int16_t heading, int32_t speed,
                     uint16_t flags);

// One race step for all cars; the race's logic tick calls it once per input slot.
void UpdateRaceCars();
// The per-step skill reset and, while CatchUpFlag is set, the catch-up handicap.
void ApplyCatchUp();
// At each session start: the other player's car gets the arrow (when the option is on), or none.
void SetPlayerArrowCar();
void ClearPlayerArrowCar();
// Move a body to the place its computer driver has decided, on the line or in the pit lane.
void FollowComputerLine(CarAI& ai, CarBody& body);
void FollowPitDriver(CarAI& ai, CarBody& body);
// A body's position, speed and heading into its driver record.
void SyncCarAIFromBody(const CarBody& body, CarAI& ai);
// The 26 cars' positions, fine headings and wheel angles into rows; then, a step later, each
// body's velocity from the move its driver record made since (fine velocity 64 times it), the
// speed as its length into the body and the driver record, and the wheels turned by the speed.
void TakeMotionSnapshot(PlaybackRow* rows);
void RebuildMotionFrom(const PlaybackRow* rows);
// One kinematic physics step by (dx, dz) that leaves the body's velocities as they were.
void MoveBodyKinematic(CarBody& body, int32_t dx, int32_t dz);
