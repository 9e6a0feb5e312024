// The car states two linked machines exchange: machine 1 sends the position, attitude and
// heading of all 26 cars after each frame's steps; machine 0, after each of its steps, takes the
// message of two steps before and compares it with its own cars at that step. The simulation is
// the same on both machines, so the states agree; a state that differs is counted as a desync,
// written to the debug output and applied. A late message is predicted from the last three for
// at most three steps (the prediction is kept for the next ones but never moves a car).
#pragma once

#include <cstddef>
#include <cstdint>

#include "race/car.h"
#include "race/race_step.h"  // PlaybackRow

#pragma pack(push, 1)
// One car, 12 bytes little-endian.
struct CarStateEntry {
    uint16_t XLow;    // bits 0..15 of x
    uint16_t ZLow;    // bits 0..15 of z
    int16_t HalfY;    // y >> 1
    uint8_t XHigh;    // bits 16..23 of x
    uint8_t ZHigh;    // bits 16..23 of z
    int8_t TiltX;     // the up axis's x term >> 2, -126..126
    int8_t TiltZ;     // the up axis's z term >> 2, -126..126
    uint16_t Heading; // of the forward axis, 0..4095
};

// A class 51 message of the link, 328 bytes.
struct CarStatePacket {
    uint32_t Class;  // 51
    uint32_t Key;    // the sender's StepCount
    CarStateEntry Entries[MAX_CARS];
    uint8_t Reserved[8];
};
#pragma pack(pop)
static_assert(sizeof(CarStateEntry) == 12);
static_assert(sizeof(CarStatePacket) == 328);
static_assert(offsetof(CarStatePacket, Entries) == 8);

constexpr int32_t CAR_STATE_SLOTS = 4;
constexpr uint32_t CAR_STATE_LAG = 2;
constexpr uint32_t CAR_STATE_FIRST_STEP = 10;     // nothing is exchanged before
constexpr uint32_t CAR_STATE_PREDICT_FROM = 15;   // and nothing predicted before
constexpr uint32_t CAR_STATE_MAX_PREDICTED = 3;   // steps in a row
constexpr int32_t OWN_STATE_STEPS = 8;            // machine 0's own states kept for comparing

// The buffer the message is built in and taken into.
extern uint8_t CarStates[2048];
extern CarStateEntry CarStateHistory[CAR_STATE_SLOTS][MAX_CARS];
extern uint32_t CarStateSlot;     // the newest slot of the history
extern uint32_t CarStatesRead;    // messages taken since the last give-up
extern uint32_t CarStatesMissed;  // steps in a row without a message
extern uint32_t CarStateLag;      // how many steps old the state asked for is
extern uint32_t CarStateDesyncs;  // received car states that differed from machine 0's own

// Machine 0's own encoded states after each recent step, to compare the peer's with.
struct OwnCarStates {
    uint32_t Step = 0;
    bool Kept = false;
    CarStateEntry Entries[MAX_CARS];
};
extern OwnCarStates OwnStateHistory[OWN_STATE_STEPS];

// The codec of one car.
CarStateEntry EncodeCarState(const CarBody& body);
LongVector DecodeCarPosition(const CarStateEntry& entry);
// Puts a body where the entry says: position, and the attitude rebuilt from tilt and heading.
void ApplyCarState(const CarStateEntry& entry, CarBody& body);

// Machine 1, once per frame after the frame's steps: this step's states to the peer.
void SendRaceCarStates();
// Machine 0, after every step: the peer's states of two steps before.
void ReceiveRaceCarStates();
// Writes the prediction for the next step into the newest slot of the history.
void ExtrapolateCarStates();
// A snapshot of every car's motion (driver position and fine heading, wheel angles), and the
// velocities, speeds and wheels rebuilt from the moves made since it was taken.
extern PlaybackRow CarMotionSnapshot[MAX_CARS];
void SnapshotCarMotion();
void RebuildCarMotion();
// Back to the start values; the link's exchange then calls the two routines above.
void ResetCarStateExchange();
void InstallCarStateExchange();
