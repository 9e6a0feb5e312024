// The stepped car: a human car's physics step with the catch-up skill and the fuel's weight, fuel
// burnt by distance, running dry and the hold of a car at rest; the tyre-wear and pit-lane forms.
#pragma once

#include <cstdint>

#include "race/car.h"

// Set while the catch-up rule scales the human cars' movement by their skill.
extern uint32_t CatchUpFlag;

// One step of a human car.
void StepCarWithFuel(int32_t car, CarBody& body, int32_t steering, int32_t throttle,
                     int32_t brake);
// The same with the rear grip lowered for the step by tyre wear (16.16, 12.5 new) and type.
void StepCarWithTyreGrip(int32_t car, CarBody& body, int32_t steering, int32_t throttle,
                         int32_t brake, int32_t tyreCondition, int32_t tyreType);
// The pit-lane form: steered toward the pit lane (or pushed back across the pit entry when
// reversing against the pit exit); the driver record's node is kept.
void StepCarInPitLane(CarBody& body, int32_t steering, int32_t throttle, int32_t brake,
                      int32_t car);
// The fuel movement factor of a car (4.12): its skill under the catch-up rule, less the weight of
// its fuel when fuel counts.
int32_t MovementFactor(const Car& car, int32_t index);
