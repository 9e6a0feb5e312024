// The grip of the surface under the rear wheels, for the next physics step of a human car: the
// Grand Prix rules (weather, tyres, wings, pad type) and the Arcade rules.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/wing_damage.h"  // AddFrontDamage, AddRearDamage

// One wheel's term of the Grand Prix table (two rear wheels on the racing surface sum to 4096);
// may lower the body's grip model and slow it. `car` is the car whose wing a kerb can damage.
int32_t SimSurfaceTerm(int32_t car, CarBody& body, int32_t code);
// The same from the Arcade table; the wheel index is not used.
int32_t ArcadeSurfaceTerm(CarBody& body, int32_t wheel, int32_t code);

// Grip and grip model for the car's next step, and the shaking on rough ground.
void SimSurfaceGrip(int32_t car);
void ArcadeSurfaceGrip(int32_t car);


// A random integer 0..n inclusive from the shared game generator. Every draw that feeds the
// simulation takes this form, so the two machines and a replay draw alike.
int32_t GameRandomUpTo(int32_t n);
