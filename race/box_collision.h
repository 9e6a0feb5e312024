// The physics module's box collision: two car bodies as oriented rectangles with a velocity
// exchange as the response, the helpers of that response, and the physics debug view, whose
// lines go to the gauge-line drawing (which draws nothing on this platform). The race resolves
// contacts with the circle trees instead.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/debug_lines.h"

// A car's rectangle in its own lateral and forward axes.
struct CarRectangle {
    int32_t HalfWidth;
    int32_t Front;  // LengthOffset + HalfLength
    int32_t Rear;   // LengthOffset - HalfLength
};

// Outside codes of a corner against a rectangle.
constexpr uint32_t BOX_RIGHT = 1u, BOX_LEFT = 2u, BOX_AHEAD = 4u, BOX_BEHIND = 8u;

CarRectangle CarRectangleOf(const CarHandling& handling);

// 1 after a collision response, 0 when the bodies do not touch.
int32_t CollideCarPair(CarBody& a, CarBody& b);
// Tests b's corners against a's rectangle; the result is the AND of the corners' outside codes
// (0 when they are not all outside on one side). A corner inside is written to `corner` (in a's
// frame) and to `moved` (the same moved by `velocity`, b's velocity relative to a's in a's frame);
// a corner inside at both pushes the bodies apart by 1/32 of the difference of their positions.
uint32_t BoxCornersInBox(CarBody& a, CarBody& b, const CarRectangle& ra, const CarRectangle& rb,
                         const LongVector& velocity, LongVector& corner, LongVector& moved);
// Adds the position change since `old` to the velocity and brings speed, wheel spin and the fine
// velocity in line with it.
void ResyncAfterPush(CarBody& body, const LongVector& old);
// Turns the body's yaw rate by an impulse (its lateral and forward terms in the body's frame) at
// a contact point in the body's frame.
void YawImpulse(CarBody& body, const LongVector& impulse, const LongVector& point);
// How strongly the body answers a yaw impulse at its speed: 800 at rest.
int32_t YawResponse(const CarBody& body);
// Body b seen from body a: b's rotation times a's, and a's rotation applied to the offset.
void RelativeFrame(const CarBody& a, const CarBody& b, FixedRotation& rotation, LongVector& offset);

// The debug view: an origin and a scale (world units per pixel) about the screen centre
// (160, 120).
struct PhysicsDebugView {
    int32_t OriginX = 0, OriginZ = 0;
    int32_t Scale = 0;
};
extern PhysicsDebugView DebugView;
void SetDebugView(int32_t originX, int32_t originZ, int32_t scale);
// A world point in the view; false with no scale.
bool DebugViewPoint(int32_t x, int32_t z, int32_t& sx, int32_t& sy);
// A point through a look-at camera (rows lateral, up, forward, from DebugLookAtRotation) at eye:
// perspective 160 / depth about the view centre; false for a depth below 120.
bool DebugViewPointLookAt(const FixedRotation& camera, const LongVector& eye,
                          const LongVector& point, int32_t& sx, int32_t& sy);
// The camera rotation at eye looking at target, the world's up kept up.
void DebugLookAtRotation(const LongVector& eye, const LongVector& target, FixedRotation& out);

constexpr int32_t DEBUG_CIRCLE_SEGMENTS = 16;
// The lines of the drawers below: a vector from a point (the vector / 64) in red, false when the
// view has no scale; a wall edge seen from above at (x / 64 + 160, -z / 64 + 100); a circle of 16
// segments in the view, false when the view has no scale.
bool DebugVectorLine(const LongVector& point, const LongVector& vector, ScreenLineRecord& out);
ScreenLineRecord DebugWallEdgeLine(const LongVector& a, const LongVector& b, uint32_t colour);
bool DebugCircleLines(const LongVector& centre, int32_t radius,
                      ScreenLineRecord out[DEBUG_CIRCLE_SEGMENTS]);
void DebugDrawVector(const LongVector& point, const LongVector& vector);
void DebugDrawWallEdge(const LongVector& a, const LongVector& b, uint32_t colour);
void DebugDrawCircle(const LongVector& centre, int32_t radius);

// Matrix helpers of the module: v less its component along a unit normal n; a rotation whose
// columns are three vectors (16-bit); the identity with no translation.
void RemoveNormalComponent(const LongVector& v, const LongVector& n, LongVector& out);
void RotationFromVectors(const LongVector& c0, const LongVector& c1, const LongVector& c2,
                         FixedRotation& out);
void IdentityMatrix(FixedMatrix& out);
