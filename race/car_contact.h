// Car-to-car contact and the computer cars' pit-stop requests and wing debris, as the race step
// calls them.
#pragma once

#include <cstdint>

#include "race/car.h"

// The computer-car pass over the first n cars of the track order, after the line speed caps.
int32_t ContactComputerCars(int32_t n);
// Tests one body against count bodies laid out stride bytes apart from the first one, calling
// callback for each other body it touches.
void CollideCarWithCars(CarBody& body, CarBody* first, int32_t count, int32_t stride,
                        void (*callback)());
// The response to a human car's contact (the car is CurrentCar).
void CarContactCallback();
// Per step for every computer car, after its lap lines.
void UpdateComputerPitStops(int32_t car);
// A wing comes off.
void SpawnFrontWingDebris(int32_t car);
void SpawnRearWingDebris(int32_t car);
