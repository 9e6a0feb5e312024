// The cars' effects: a ring of tyre-track segments laid behind the wheels and drawn as
// translucent strips on the ground, and a pool of spray particles thrown up by the wheels.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

// One segment end: the two edge points of the strip across a wheel's centre. Coordinates are
// stored as world positions are (ground plane first, then the height); a stamp holds the frame
// the record was laid in, or TRACK_EMPTY.
struct TyreTrack {
    LongVector Left;
    int32_t Stamp;
    LongVector Right;
    int32_t Stamp2;
};

constexpr int32_t TYRE_TRACK_COUNT = 128;
constexpr int32_t TRACK_EMPTY = -2;
// The second wheel's records lie this far round the ring from the first wheel's.
constexpr int32_t TRACK_SECOND_WHEEL = 32;

extern TyreTrack TyreTracks[TYRE_TRACK_COUNT];
extern int32_t TrackHead;   // the record the first wheel writes next
extern int32_t TrackFrame;  // the frame the stamps count

struct SprayParticle {
    LongVector Position;
    LongVector Velocity;
    int32_t Life;         // steps left; 0 is a free slot
    LongVector Previous;  // where the particle was a step earlier, for the streak
};

constexpr int32_t SPRAY_COUNT = 64;
extern SprayParticle Spray[SPRAY_COUNT];
extern int32_t SpraySeed;

// At each race reset: every record empty, head and frame 0.
void ClearTyreTracks();
// Lays the record (TrackHead + slotOffset) mod 128 at a wheel: the wheel offset turned through
// CurrentMatrix's rotation (the car's, with a zero translation) and added to the car position.
// The strip is 40 units wide across the direction from the previous record.
void AddTyreTrack(const LongVector& carPosition, const ShortVector& wheelOffset,
                  int32_t slotOffset);
// Counts the frame on and draws every record laid one frame after the record before it as a
// strip from that record, seen from the camera (rotation and eye); then moves the head on.
// Returns the number of strips drawn.
int32_t DrawTyreTracks(const FixedMatrix& camera);
// Moves the head on without drawing.
void AdvanceTrackHead();

// The spray's own random source: a value from about -n/2 to n/2, for n up to 2^21.
int32_t SprayRandom(int32_t n);
// Every slot free.
void ClearSpray();
// Throws up to `count` particles from a wheel's contact point (a world position) at a car
// speed (world units per step along the ground, x and ground z), into free slots.
void SpawnSpray(const LongVector& at, int32_t speedX, int32_t speedZ, int32_t count);
// One step of every live particle: falling (the height grows), moving and ageing.
void UpdateSpray();
// Draws the live particles as small quads of a sprite, seen from the camera; returns how many.
int32_t DrawSpray(const FixedMatrix& camera, int32_t sprite);
