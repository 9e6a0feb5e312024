// The box collision of two car bodies and the physics debug view.
#include "race/box_collision.h"

#include <cstdlib>

#include "engine3d/geometry.h"
#include "race/car_physics.h"

// Resolves the contact of two cars, taken as rectangles on the ground, and turns world points into
// lines of a debug picture. CollideCarPair gates the pair by distance, tests each car's corners in
// the other's frame, exchanges velocity, adds yaw and brings the values derived from velocity up
// to date. World vectors have the ground in x and y and the height in z, while a body's frame has
// lateral x, up y and forward z; rotations are fixed point with 4096 as one. Debug vectors and
// circles share DebugView, which needs a nonzero scale.
PhysicsDebugView DebugView;

namespace {

// Limits the world offsets x and y, the two ground directions; GATE_Y limits z, the height.
constexpr int32_t GATE_XZ = 384;
constexpr int32_t GATE_Y = 128;
constexpr int32_t VIEW_CENTRE_X = 160, VIEW_CENTRE_Y = 120;
constexpr int32_t WALL_VIEW_CENTRE_Y = 100;
constexpr int32_t LOOK_AT_FOCUS = 160;
constexpr int32_t LOOK_AT_NEAREST = 120;

// The products are summed in 64 bits and shifted once, removing the 4096 scale: 2048 x 200 >> 12 =
// 100.
int32_t Dot(int64_t a0, int64_t b0, int64_t a1, int64_t b1, int64_t a2, int64_t b2) {
    return static_cast<int32_t>((a0 * b0 + a1 * b1 + a2 * b2) >> 12);
}

// A world offset into the body's frame (lateral, up, forward).
LongVector IntoFrame(const FixedRotation& r, const LongVector& v) {
    // Multiplies by the columns of r, OutOfFrame by its rows. For a rotation the transpose is the
    // inverse, so the two undo each other apart from rounding.
    return {Dot(r[0][0], v.x, r[1][0], v.y, r[2][0], v.z),
            Dot(r[0][1], v.x, r[1][1], v.y, r[2][1], v.z),
            Dot(r[0][2], v.x, r[1][2], v.y, r[2][2], v.z)};
}

// A point of the body's frame into a world offset.
LongVector OutOfFrame(const FixedRotation& r, const LongVector& p) {
    return {Dot(r[0][0], p.x, r[0][1], p.y, r[0][2], p.z),
            Dot(r[1][0], p.x, r[1][1], p.y, r[1][2], p.z),
            Dot(r[2][0], p.x, r[2][1], p.y, r[2][2], p.z)};
}

// A point on the boundary is inside, and p.y is ignored: with HalfWidth 40, x = 40 sets no bit and
// 41 sets BOX_RIGHT.
uint32_t OutsideCode(const LongVector& p, const CarRectangle& r) {
    uint32_t code = 0;
    if (p.x > r.HalfWidth) code |= BOX_RIGHT;
    if (p.x < -r.HalfWidth) code |= BOX_LEFT;
    if (p.z > r.Front) code |= BOX_AHEAD;
    if (p.z < r.Rear) code |= BOX_BEHIND;
    return code;
}

LongVector Difference(const LongVector& a, const LongVector& b) {
    return {WrapSub(a.x, b.x), WrapSub(a.y, b.y), WrapSub(a.z, b.z)};
}

}  // namespace

CarRectangle CarRectangleOf(const CarHandling& handling) {
    return {handling.HalfWidth, handling.LengthOffset + handling.HalfLength,
            handling.LengthOffset - handling.HalfLength};
}

uint32_t BoxCornersInBox(CarBody& a, CarBody& b, const CarRectangle& ra, const CarRectangle& rb,
                         const LongVector& velocity, LongVector& corner, LongVector& moved) {
    const LongVector offset = Difference(b.Position, a.Position);
    // ANDed over the corners, so it ends nonzero only when the four share a side they are beyond.
    // Zero does not prove that a corner lies inside; the corner output is written only when one
    // does, and the last such corner wins.
    uint32_t result = 0xFFFF;
    for (int32_t c = 0; c < 4; ++c) {
        const LongVector local = {(c & 1) ? -rb.HalfWidth : rb.HalfWidth, 0,
                                  (c & 2) ? rb.Rear : rb.Front};
        const LongVector world = OutOfFrame(b.Rotation, local);
        const LongVector p = IntoFrame(
            a.Rotation, {WrapAdd(world.x, offset.x), WrapAdd(world.y, offset.y),
                         WrapAdd(world.z, offset.z)});
        const uint32_t code = OutsideCode(p, ra);
        result &= code;
        if (code != 0) continue;
        corner = p;
        moved = {WrapAdd(p.x, velocity.x), WrapAdd(p.y, velocity.y), WrapAdd(p.z, velocity.z)};
        // If the corner would still be inside after one step of the relative velocity, each car is
        // pushed 1/32 of the ground offset away from the other: an x offset of 320 moves each by
        // 10. This happens per corner, with the offset taken at the start.
        if (OutsideCode(moved, ra) == 0) {
            const int32_t dx = offset.x >> 5, dz = offset.y >> 5;
            b.Position.x = WrapAdd(b.Position.x, dx);
            b.Position.y = WrapAdd(b.Position.y, dz);
            a.Position.x = WrapSub(a.Position.x, dx);
            a.Position.y = WrapSub(a.Position.y, dz);
        }
    }
    return result;
}

int32_t CollideCarPair(CarBody& a, CarBody& b) {
    const LongVector offset = Difference(b.Position, a.Position);
    if (std::abs(offset.x) > GATE_XZ || std::abs(offset.y) > GATE_XZ ||
        std::abs(offset.z) > GATE_Y) {
        return 0;
    }
    if (a.Handling == nullptr || b.Handling == nullptr) return 0;
    const LongVector startA = a.Position, startB = b.Position;
    const CarRectangle ra = CarRectangleOf(*a.Handling);
    const CarRectangle rb = CarRectangleOf(*b.Handling);
    // The corners stay zero when none lies inside, and a zero point gives no moment in YawImpulse.
    LongVector cornerA{}, cornerB{}, moved{};
    if (BoxCornersInBox(a, b, ra, rb, IntoFrame(a.Rotation, Difference(b.Velocity, a.Velocity)),
                        cornerA, moved) != 0) {
        return 0;
    }
    if (BoxCornersInBox(b, a, rb, ra, IntoFrame(b.Rotation, Difference(a.Velocity, b.Velocity)),
                        cornerB, moved) != 0) {
        return 0;
    }
    // An exchange softened towards the mean: with x velocities 100 and 20 the swap gives 20 and
    // 100, mx is 60, and the results are 40 and 80. The sum stays 120. z is swapped without the
    // blend.
    const LongVector va = a.Velocity;
    a.Velocity = b.Velocity;
    b.Velocity = va;
    const int32_t mx = WrapAdd(a.Velocity.x, b.Velocity.x) >> 1;
    const int32_t mz = WrapAdd(a.Velocity.y, b.Velocity.y) >> 1;
    a.Velocity.x = WrapAdd(a.Velocity.x, mx) >> 1;
    a.Velocity.y = WrapAdd(a.Velocity.y, mz) >> 1;
    b.Velocity.x = WrapAdd(b.Velocity.x, mx) >> 1;
    b.Velocity.y = WrapAdd(b.Velocity.y, mz) >> 1;
    LongVector impulse;
    ToLocal16(a, Difference(b.Velocity, a.Velocity), impulse);
    YawImpulse(a, impulse, cornerA);
    ToLocal16(b, Difference(a.Velocity, b.Velocity), impulse);
    YawImpulse(b, impulse, cornerB);
    // Comes last because it adds the push to the velocity, which both impulses above must see
    // unchanged.
    ResyncAfterPush(a, startA);
    ResyncAfterPush(b, startB);
    return 1;
}

void ResyncAfterPush(CarBody& body, const LongVector& old) {
    const LongVector change = Difference(body.Position, old);
    body.Velocity.x = WrapAdd(body.Velocity.x, change.x);
    body.Velocity.y = WrapAdd(body.Velocity.y, change.y);
    body.Velocity.z = WrapAdd(body.Velocity.z, change.z);
    // Needs the corrected velocity, since the wheel spin is worked out from this speed: speed 100
    // and radius 50 give -(100 x 4096) / 50 = -8192.
    body.Speed = IntoFrame(body.Rotation, body.Velocity).z;
    const int32_t radius = body.Handling != nullptr ? body.Handling->WheelRadius : 0;
    const int32_t spin =
        radius != 0 ? static_cast<int32_t>(-(static_cast<int64_t>(body.Speed) * 4096) / radius)
                    : 0;
    body.WheelSpin[0] = spin;
    body.WheelSpin[1] = spin;
    body.Velocity64.x = WrapMul(body.Velocity.x, 64);
    body.Velocity64.y = WrapMul(body.Velocity.y, 64);
}

void YawImpulse(CarBody& body, const LongVector& impulse, const LongVector& point) {
    const int32_t front = body.Handling != nullptr ? body.Handling->FrontDistance : 0;
    if (front == 0) return;
    // The turning moment about the body's origin, in 64 bits. For z = 100, x = 0, impulse.x = 20
    // and front = 50 it is 2000, and the yaw rate gains 2000 / 50 x 4096 / 50 = 3276.
    const int64_t moment = static_cast<int64_t>(point.z) * impulse.x -
                           static_cast<int64_t>(point.x) * impulse.z;
    body.YawRate() = WrapAdd(body.YawRate(),
                             static_cast<int32_t>(((moment / front) * 4096) / front));
}

int32_t YawResponse(const CarBody& body) {
    if (body.Speed == 0 || body.Handling == nullptr) return 800;
    const CarHandling& h = *body.Handling;
    const int64_t reach = static_cast<int64_t>(body.Speed) * h.RearDistance;
    const int32_t shift = reach != 0 ? static_cast<int32_t>(12 / reach) : 0;
    if (h.Inertia == 0 || shift < 0 || shift > 16) return 800;
    const int64_t grip = static_cast<int64_t>(body.FrontGripLimit) *
                         (h.FrontDistance + h.RearDistance);
    return static_cast<int32_t>(((grip << shift) << 12) / h.Inertia);
}

void RelativeFrame(const CarBody& a, const CarBody& b, FixedRotation& rotation, LongVector& offset) {
    MultiplyMatrix(b.Rotation, a.Rotation, rotation);
    offset = OutOfFrame(a.Rotation, Difference(b.Position, a.Position));
}

void SetDebugView(int32_t originX, int32_t originZ, int32_t scale) {
    DebugView = {originX, originZ, scale};
}

bool DebugViewPoint(int32_t x, int32_t z, int32_t& sx, int32_t& sy) {
    // Scale divides, so 0 is refused and sx and sy stay untouched. With OriginX 1000 and Scale 64,
    // x = 1640 lands at 640 / 64 + 160 = 170.
    if (DebugView.Scale == 0) return false;
    sx = (x - DebugView.OriginX) / DebugView.Scale + VIEW_CENTRE_X;
    sy = (z - DebugView.OriginZ) / DebugView.Scale + VIEW_CENTRE_Y;
    return true;
}

bool DebugViewPointLookAt(const FixedRotation& camera, const LongVector& eye,
                          const LongVector& point, int32_t& sx, int32_t& sy) {
    // The camera's rows are its axes, so the rotation takes a world offset into the view.
    const LongVector v = OutOfFrame(camera, Difference(point, eye));
    // Also drops points behind the eye and keeps the divisor positive. For v.x = 50 and v.z = 200,
    // sx is 160 + 50 x 160 / 200 = 200.
    if (v.z < LOOK_AT_NEAREST) return false;
    sx = VIEW_CENTRE_X + static_cast<int32_t>(int64_t{v.x} * LOOK_AT_FOCUS / v.z);
    sy = VIEW_CENTRE_Y - static_cast<int32_t>(int64_t{v.y} * LOOK_AT_FOCUS / v.z);
    return true;
}

void DebugLookAtRotation(const LongVector& eye, const LongVector& target, FixedRotation& out) {
    LongVector forward = Difference(target, eye);
    // Up is towards the smaller y, the third component of a world vector.
    const LongVector up = {0, 0, -4096};
    LookAtMatrix(out, forward, up);
}

bool DebugVectorLine(const LongVector& point, const LongVector& vector, ScreenLineRecord& out) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!DebugViewPoint(point.x, point.y, x0, y0)) return false;
    // The result needs no check: the call fails only for a zero scale, which the one above has
    // ruled out.
    DebugViewPoint(point.x + vector.x / 64, point.y + vector.y / 64, x1, y1);
    out = {x0, y0, x1, y1, DEBUG_LINE_RED};
    return true;
}

ScreenLineRecord DebugWallEdgeLine(const LongVector& a, const LongVector& b, uint32_t colour) {
    // Uses a fixed scale of 64 and not DebugView, with y turned upside down: the point (640, -320)
    // lands at (170, 105).
    return {a.x / 64 + VIEW_CENTRE_X, -a.y / 64 + WALL_VIEW_CENTRE_Y, b.x / 64 + VIEW_CENTRE_X,
            -b.y / 64 + WALL_VIEW_CENTRE_Y, colour};
}

bool DebugCircleLines(const LongVector& centre, int32_t radius,
                      ScreenLineRecord out[DEBUG_CIRCLE_SEGMENTS]) {
    int32_t px[DEBUG_CIRCLE_SEGMENTS], py[DEBUG_CIRCLE_SEGMENTS];
    for (int32_t k = 0; k < DEBUG_CIRCLE_SEGMENTS; ++k) {
        const int32_t angle = k * (4096 / DEBUG_CIRCLE_SEGMENTS);
        const int32_t x = centre.x + ((FixedSin(angle) * radius) >> 12);
        const int32_t z = centre.y + ((FixedCos(angle) * radius) >> 12);
        // The points are mapped before a line is written, so a failure leaves the output array
        // untouched.
        if (!DebugViewPoint(x, z, px[k], py[k])) return false;
    }
    for (int32_t k = 0; k < DEBUG_CIRCLE_SEGMENTS; ++k) {
        // Wraps to 0 on the last segment, which closes the circle.
        const int32_t next = (k + 1) % DEBUG_CIRCLE_SEGMENTS;
        out[k] = {px[k], py[k], px[next], py[next], DEBUG_LINE_WHITE};
    }
    return true;
}

void DebugDrawVector(const LongVector& point, const LongVector& vector) {
    ScreenLineRecord line{};
    if (DebugVectorLine(point, vector, line)) DrawDebugLines(&line, 1);
}

void DebugDrawWallEdge(const LongVector& a, const LongVector& b, uint32_t colour) {
    const ScreenLineRecord line = DebugWallEdgeLine(a, b, colour);
    DrawDebugLines(&line, 1);
}

void DebugDrawCircle(const LongVector& centre, int32_t radius) {
    ScreenLineRecord lines[DEBUG_CIRCLE_SEGMENTS];
    if (DebugCircleLines(centre, radius, lines)) DrawDebugLines(lines, DEBUG_CIRCLE_SEGMENTS);
}

void RemoveNormalComponent(const LongVector& v, const LongVector& n, LongVector& out) {
    RemoveComponent12(v, n, out);
}

void RotationFromVectors(const LongVector& c0, const LongVector& c1, const LongVector& c2,
                         FixedRotation& out) {
    StoreColumn(c0, out, 0);
    StoreColumn(c1, out, 1);
    StoreColumn(c2, out, 2);
}

void IdentityMatrix(FixedMatrix& out) {
    // Clears the whole structure first, so that only the diagonal of M is left nonzero, with 4096
    // as one.
    out = {};
    for (int32_t i = 0; i < 3; ++i) out.M[i][i] = 4096;
}
