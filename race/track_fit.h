// Fit to track: a computer driver's state (on its racing line) turned into a car body the rest of
// the race treats like any other: the attitude for a kinematic step, and the exact fit of
// position, ground height, bank, pitch, velocity, yaw rate and wheel angle to the line.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/race_step.h"  // TrackFitValue

// The level rotation for the driver's heading and the front wheels' angle for its turn rate.
void CarMatrixFromAngles(const CarAI& ai, CarBody& body);

// Places the body exactly where the driver is on its line, and sets TrackFitValue to the car's
// fraction across the track from lane 0 (0) to lane 2 (4096), 0 in the pit lane.
// `trackPosition` is the racing-line section << 12 plus a 12-bit fraction along it
// (Car.TrackPosition).
void FitCarToTrack(const CarAI& ai, CarBody& body, uint32_t trackPosition);

// A level pose at (x, z) for a heading (driver convention), a speed and a turn rate.
void SetCarPoseFromDriver(CarBody& body, int32_t x, int32_t z, int32_t heading, int32_t speed,
                          int32_t turnRate);
