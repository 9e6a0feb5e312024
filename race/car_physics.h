// The car physics step: a two-axle tyre model in 4.12 fixed point, with the engine's torque
// curve, the brakes, the move over the track surface, the walls and the attitude; and the
// module's resets.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"
#include "race/car.h"

// Module values, reset at race start by PhysicsInitRace.
extern int32_t SoftGripMode;   // 1: soft saturation of the friction circle
extern int32_t SoftGripSlope;  // its fall beyond the limit, 128
extern int32_t SlopeLimit;     // tilt beyond which a body is pushed down the slope
extern int32_t ProbeFromStart; // whether the wall probe walks the whole range

// The car-to-car contact's values that the physics module resets.
struct ContactValues {
    LongVector Push;
    int32_t Count;
    int32_t Index;
    CarBody* BodyA;
    CarBody* BodyB;
    int32_t Separation;    // 128
    int32_t SeparationSq;  // 16384
    int32_t VelocityBlend; // 0
};
extern ContactValues Contact;

// Advances a body by one step. A throttle of -1 is the kinematic step: the velocity was set by the
// caller and only the move, the surface, the walls and the attitude run.
void CarPhysicsStep(CarBody& body, int32_t steering, int32_t throttle, int32_t brake);

// Before a circuit loads: no track sections.
void PhysicsResetRace();
// The module values of a race start.
void PhysicsInitRace();
// Clears the wall scratch and the contact values; once per pass of the race loop.
void PhysicsFrameReset();

// The rotation about the up axis by a small angle a (radians x 4096), from short series.
void YawMatrix(FixedMatrix& out, int32_t a);
// Mirrors v off a wall whose normal is n (normalised here) when v runs into it.
void ReflectOffWall(LongVector& v, const LongVector& n);
// The body's transposed rotation applied to the low 16 bits of each component.
void ToLocal16(const CarBody& body, const LongVector& in, LongVector& out);
// The friction-circle factor for k = (force / limit)^2 in 4.12.
int32_t GripSaturation(int32_t k);
// The engine's torque at a speed from a gear's table entries.
int32_t TorqueCurve(int32_t atRest, int32_t peak, int32_t floor, int32_t peakSpeed,
                    int32_t topSpeed, int32_t speed);

// Operations of the module that the step does not call. (x + r) y / r when x > -r, else 0 (a
// ramp from 0 at -r to y at 0).
int32_t RampFactor(int32_t x, int32_t y, int32_t r);
// The four wheel points of a body in the world: front left, front right, rear left, rear right
// (the handling's half width and half length about its length offset, turned by the rotation).
void WheelPoints(const CarBody& body, LongVector out[4]);
// YawRate += Skid k / limit while |Skid| is at most limit.
void NudgeYawBySkid(CarBody& body, int32_t k, int32_t limit);
// YawRate moved towards 0 by amount, without crossing it.
void DecayYawRate(CarBody& body, int32_t amount);
