// The car physics step. Everything is 32-bit integer arithmetic with the wrap-around of the
// game's integer unit (products that can leave the range wrap the same way on every build), so
// two machines and a replay step a car to the same bits.
#include "race/car_physics.h"

#include <algorithm>
#include <cstring>

#include "race/track_vectors.h"

// Advances one car by a step in fixed point, where 4096 stands for 1. CarPhysicsStep turns axle
// slips into forces, forces into velocity and yaw, moves the body, lets ProbeWalls answer a wall
// hit, then sets the car on the ground and rebuilds its rotation. Engine and brake slips, sliding
// flags, grip levels and Skid are left in the body for the next step, so the order of the stages
// matters. WallScratch carries the details of a hit from the wall test to the response.
int32_t SoftGripMode = 0;
int32_t SoftGripSlope = 128;
// PhysicsInitRace clears this to 0 and InitCarHandling sets it to 1024, so the latter has to run
// afterwards for 1024 to hold.
int32_t SlopeLimit = 0;
int32_t ProbeFromStart = 0;
ContactValues Contact{};

namespace {

inline int32_t Mul(int32_t a, int32_t b) {
    return WrapMul(a, b);
}
inline int32_t Add(int32_t a, int32_t b) {
    return WrapAdd(a, b);
}
inline int32_t Sub(int32_t a, int32_t b) {
    return WrapSub(a, b);
}
// a x b >> 12.
inline int32_t Mul12(int32_t a, int32_t b) {
    return WrapMul(a, b) >> 12;
}

// The columns of a body's rotation are its lateral, up and forward axes in world space. In the
// world vectors here z is the height, while x and y lie in the ground plane.
LongVector Column(const FixedRotation& m, int c) {
    return {m[0][c], m[1][c], m[2][c]};
}

// The rotation times a local (lateral, up, forward) vector, >> 12.
LongVector ToWorld(const FixedRotation& m, int32_t lateral, int32_t up, int32_t forward) {
    LongVector out;
    int32_t* o = &out.x;
    for (int r = 0; r < 3; ++r)
        o[r] = Add(Add(Mul(m[r][0], lateral), Mul(m[r][1], up)), Mul(m[r][2], forward)) >> 12;
    return out;
}

// Sets clamped but never clears it, so several calls can share one flag that tells whether any of
// them cut a value.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi, bool& clamped) {
    if (v < lo) {
        clamped = true;
        return lo;
    }
    if (v > hi) {
        clamped = true;
        return hi;
    }
    return v;
}

// One axle's grip level after a step: down by the loss rate while it slides (not below 2800),
// else back up by 1400 (not above 4096).
uint16_t NextGripLevel(uint16_t level, bool sliding, int32_t lossRate) {
    // At a loss rate of 100 a full level reaches 2800 in 13 steps, while one step without sliding
    // brings it back to 4096. The 2000 left by a wall hit rises to 2800 even if the axle still
    // slides.
    const int32_t next = sliding ? std::max(level - lossRate, 2800) : std::min(level + 1400, 4096);
    return static_cast<uint16_t>(next);
}

// The friction circle of one axle (working limit L): scales the force pair back onto the circle.
void LimitByCircle(int32_t& lateral, int32_t& forward, int32_t limit, uint16_t& level,
                   uint32_t& flags, uint32_t bit) {
    const int32_t squares = Add(Mul(lateral, lateral), Mul(forward, forward)) >> 8;
    // k is the squared ratio of force to limit. A force of twice the limit gives about 16384, for
    // which the hard curve of GripSaturation returns about 2048, halving both parts and so keeping
    // the force's direction. The added 1 avoids a division by zero when the limit is 0.
    const int32_t k = DivTrunc(Mul(squares, 4096), Add(Mul(limit, limit) >> 8, 1));
    const int32_t factor = GripSaturation(k);
    if (factor != 4096) {
        lateral = Mul12(lateral, factor);
        forward = Mul12(forward, factor);
        flags |= bit;
    } else {
        level = 4096;
        flags &= ~bit;
    }
}

// Steps 25 and 26: probes the walls of every section that holds the car and answers a hit.
int32_t ProbeWalls(CarBody& body, const LongVector& old) {
    const CarHandling& h = *body.Handling;
    bool hit = false;
    // The probes' offsets along the move, the same for every section.
    const int32_t mx = Sub(body.Position.x, old.x), mz = Sub(body.Position.y, old.y);
    // Probe k lies k / 8 of the move from the old position: 0 is the start, 8 the new position and
    // 31 almost four moves ahead. Without ProbeFromStart only the farthest one is tested.
    const int32_t first = ProbeFromStart ? 0 : 31;
    int32_t alongX[32], alongZ[32];
    for (int32_t k = first; k <= 31; ++k) {
        alongX[k - first] = DivTrunc(Mul(mx, k), 8);
        alongZ[k - first] = DivTrunc(Mul(mz, k), 8);
    }
    // Only the sections whose bounds may hold the car are looked at, in section order.
    const SectionCandidates near(SectionsAroundPoint, body.Position.x, body.Position.y);
    PushMatrix();
    for (int32_t c = 0; c < near.Count() && !hit; ++c) {
        const int32_t i = near[c];
        const TrackSection& s = TrackSections.Sections[i];
        if ((s.SideWalls | s.EndWalls) == 0) continue;  // nothing to hit
        const SectionBounds& b = SectionBoundsTable[i];
        const int32_t dx = Sub(body.Position.x, s.X), dz = Sub(body.Position.y, s.Z);
        // The bounds are tested against the moved position, not against each probe, with 384 units
        // of slack in height. The first section that reports a hit ends the search, so section
        // order decides between neighbours.
        if (dx < -b.MaxAbsX || dx > b.MaxAbsX || dz < -b.MaxAbsZ || dz > b.MaxAbsZ) continue;
        if (body.Position.z < b.MinY - 384 || body.Position.z > b.MaxY + 384) continue;
        const GridVertex* grid = SectionGrid(s);
        const int32_t ox = Sub(old.x, s.X), oz = Sub(old.y, s.Z);
        int16_t xs[32], zs[32];
        for (int32_t k = 0; k <= 31 - first; ++k) {
            // Probes are taken relative to the section's origin so that they fit the 16-bit
            // arrays; the origin is added back when a hit is turned into a position.
            xs[k] = Low16(Add(ox, alongX[k]));
            zs[k] = Low16(Add(oz, alongZ[k]));
        }
        const int32_t at =
            WallCollideAlong(body.Rotation, xs, zs, 32 - first, h.HalfWidth, h.HalfLength, grid,
                             s.Columns, s.Rows, s.SideWalls, s.EndWalls);
        if (at < 0) continue;
        body.Position.x = Add(s.X, xs[at]);
        body.Position.y = Add(s.Z, zs[at]);
        hit = true;
    }
    PopMatrix();
    if (!hit) return 0;

    body.Position.x = Add(Add(body.Position.x, WallScratch.PushX), WallScratch.Normal.x >> 10);
    body.Position.y = Add(Add(body.Position.y, WallScratch.PushZ), WallScratch.Normal.y >> 10);
    body.FrontGripLevel = body.RearGripLevel = 2000;
    body.ContactFlags = 7;
    FixedMatrix yaw;
    // Turns the car back by its current yaw rate. The later turn in CarPhysicsStep applies that
    // rate again together with the kick, so the two cancel and about twice the kick remains as the
    // net turn.
    YawMatrix(yaw, (-body.YawRate()) >> 6);
    FixedRotation turned;
    MultiplyMatrix(body.Rotation, yaw.M, turned);
    std::memcpy(body.Rotation, turned, sizeof(FixedRotation));
    LongVector n;
    NormalizeVector(WallScratch.Normal, n);
    const LongVector lateral = Column(body.Rotation, 0), forward = Column(body.Rotation, 2);
    const int32_t c = Dot12(lateral, n);
    ReflectOffWall(body.Velocity, WallScratch.Normal);
    // About the fourth power of 0.952 c: a head-on car stops, a side-on one keeps 3365/4096.
    const int32_t g = Mul12(c, 3900);
    const int32_t g2 = Mul12(g, g);
    const int32_t f = Mul12(g2, g2);
    // A wall normal halfway off the lateral axis, c = 2048, leaves only 210/4096 of the speed. The
    // sign of c does not matter, as the first squaring removes it.
    body.Velocity.x = Mul12(body.Velocity.x, f);
    body.Velocity.y = Mul12(body.Velocity.y, f);
    body.Velocity.z = Mul12(body.Velocity.z, f);
    body.Speed = Mul12(body.Speed, f);
    // The kick grows with how squarely the nose or tail meets the wall, and its sign follows the
    // side the wall is on, so it turns the car towards lying along the wall. A forward part of
    // -1024 along the normal gives a kick of 64 in size.
    int32_t kick = Add(Mul(forward.x, n.x), Mul(forward.y, n.y)) >> 12;
    if (Add(Mul(lateral.x, n.x), Mul(lateral.y, n.y)) >> 12 < 0) kick = WrapNeg(kick);
    kick = std::clamp(kick >> 4, -256, 256);
    // The kick goes into the yaw rate, which is 64 times finer than the turn angle, and is also
    // returned to be added to this step's turn.
    body.YawRate() = Add(body.YawRate(), kick * 64);
    return kick;
}

}  // namespace

void YawMatrix(FixedMatrix& out, int32_t a) {
    const int32_t c = SmallAngleCos(a);
    const int32_t s = SmallAngleSin(a);
    const int32_t rows[3][3] = {{c, 0, -s}, {0, 4096, 0}, {s, 0, c}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) out.M[r][k] = static_cast<int16_t>(rows[r][k]);
    out.T = {0, 0, 0};
}

// The normal may have any length but must point away from the wall. With a normal along +x, a
// velocity of -100 gives d = -200 and becomes +100. A velocity already leaving the wall is kept,
// since mirroring it would send the car back in.
void ReflectOffWall(LongVector& v, const LongVector& normal) {
    LongVector n;
    NormalizeVector(normal, n);
    const int32_t d = 2 * Dot12(v, n);
    if (d >= 0) return;
    v.x = Sub(v.x, Mul12(n.x, d));
    v.y = Sub(v.y, Mul12(n.y, d));
    v.z = Sub(v.z, Mul12(n.z, d));
}

// Multiplies by the transposed rotation, which undoes it. Each component is cut to its low 16 bits
// first, so larger inputs wrap; the copy also lets in and out be the same vector.
void ToLocal16(const CarBody& body, const LongVector& in, LongVector& out) {
    const int32_t v[3] = {Low16(in.x), Low16(in.y), Low16(in.z)};
    int32_t* o = &out.x;
    for (int c = 0; c < 3; ++c)
        o[c] = Add(Add(Mul(body.Rotation[0][c], v[0]), Mul(body.Rotation[1][c], v[1])),
                   Mul(body.Rotation[2][c], v[2])) >>
               12;
}

// Takes the squared ratio of force to limit and returns the factor for the force. The hard mode
// leaves forces inside the limit alone. The soft mode follows m - m^3 / 3, which already cuts a
// force at the limit (k = 4096) to about 3489/4096, and falls off slowly past m = 4096.
int32_t GripSaturation(int32_t k) {
    if (SoftGripMode == 0) return k < 4096 ? 4096 : 16777216 / SquareRoot12(k);
    const int32_t m = 2 * SquareRoot12(k) / 3;
    int32_t d;
    if (m > 4096)
        d = 2731 - (m - 4096) / std::max(SoftGripSlope, 1);
    else
        d = std::min(m - (Mul12(Mul12(m, m), m) / 3), 2731);
    // Also catches k = 0, where m is 0 and the division below would fail.
    if (d <= 0) return 0;
    return Mul(d, 4096) / m;
}

int32_t TorqueCurve(int32_t atRest, int32_t peak, int32_t floor, int32_t peakSpeed,
                    int32_t topSpeed, int32_t speed) {
    int32_t c;
    if (speed < peakSpeed) {
        // A half cosine from the torque at rest up to the peak. Neutral's table has a peak speed
        // of 0, so only a reversing car gets here in neutral: it gets no torque rather than a
        // division by zero.
        c = peakSpeed == 0
                ? 0
                : (peak + atRest -
                   Mul12(FixedCos(DivTrunc(WrapShl(speed, 11), peakSpeed)), peak - atRest)) >>
                      1;
        // Below the peak speed a negative floor becomes a quarter of the peak torque, so a gear
        // with rest torque -8 and peak 20 still pulls with at least 5.
        if (floor < 0) floor = peak >> 2;
    } else {
        const int32_t span = topSpeed - peakSpeed;
        // From the peak speed on, torque falls as 1 - u^2: halfway to the top speed three quarters
        // of the peak remain, at the top speed nothing, and beyond it the value turns negative
        // until the floor stops it.
        const int32_t u = span == 0 ? 0 : DivTrunc(WrapShl(Sub(speed, peakSpeed), 12), span);
        c = Mul12(4096 - Mul12(u, u), peak);
    }
    return std::max(c, floor);
}

// A straight line through 0 at x = -r and y at x = 0, not capped above: with r = 100 and y = 4096,
// x = -50 gives 2048 and x = 100 gives 8192.
int32_t RampFactor(int32_t x, int32_t y, int32_t r) {
    if (r == 0 || x <= -r) return 0;
    return static_cast<int32_t>((int64_t{x} + r) * y / r);
}

void WheelPoints(const CarBody& body, LongVector out[4]) {
    const CarHandling& h = *body.Handling;
    const int32_t hw = h.HalfWidth, hl = h.HalfLength, ho = h.LengthOffset;
    // The order is front pair, then rear pair, negative lateral side first. The clearance sums for
    // roll and pitch depend on it.
    const int32_t wheelLocal[4][2] = {{-hw, ho + hl}, {hw, ho + hl}, {-hw, ho - hl}, {hw, ho - hl}};
    for (int i = 0; i < 4; ++i) {
        const LongVector offset = ToWorld(body.Rotation, wheelLocal[i][0], 0, wheelLocal[i][1]);
        out[i] = {Add(body.Position.x, offset.x), Add(body.Position.y, offset.y),
                  Add(body.Position.z, offset.z)};
    }
}

// The nudge grows with the skid up to k at the limit and stops altogether beyond it. With k = 640
// and a limit of 100, a skid of 50 adds 320.
void NudgeYawBySkid(CarBody& body, int32_t k, int32_t limit) {
    if (limit <= 0 || body.Skid > limit || body.Skid < -limit) return;
    body.YawRate() = Add(body.YawRate(), body.Skid * k / limit);
}

// Moves the rate towards 0 without crossing it, so a rate of 60 with an amount of 100 ends at 0.
// The amount must not be negative.
void DecayYawRate(CarBody& body, int32_t amount) {
    int32_t& yaw = body.YawRate();
    if (yaw > 0) {
        yaw = yaw > amount ? yaw - amount : 0;
    } else if (yaw < 0) {
        yaw = yaw < -amount ? yaw + amount : 0;
    }
}

// body.Handling must be set. A throttle of exactly -1 skips the whole force stage: the car coasts
// on its present Velocity and yaw rate but still meets walls and ground. Any other negative
// throttle drives it backwards.
void CarPhysicsStep(CarBody& body, int32_t steering, int32_t throttle, int32_t brake) {
    const CarHandling& h = *body.Handling;
    SetTranslationXYZ(0, 0, 0);
    body.Steering = steering;
    body.Throttle = throttle;
    // Velocity64 is the finer velocity, 64 times Velocity, and normally the one carried between
    // steps. Code that changes only Velocity must set this flag, or the force stage overwrites its
    // change.
    if (body.ContactFlags & CONTACT_TAKE_VELOCITY) {
        body.Velocity64 = {WrapShl(body.Velocity.x, 6), WrapShl(body.Velocity.y, 6),
                           WrapShl(body.Velocity.z, 6)};
        body.ContactFlags &= CONTACT_FRONT_SLIDING | CONTACT_REAR_SLIDING;
    }
    // Steering is in units of 1/4096 radian. The bound of 4000 stays below one radian, where the
    // short sine series is close and the cosine remains well above 0.
    body.Steering = std::clamp(body.Steering, -4000, 4000);
    const LongVector old = body.Position;
    ProbeFromStart = 1;
    int32_t accLateral = 0, accForward = 0;

    if (throttle == -1) {
        if (body.Steering == 0) ProbeFromStart = 0;
    } else {
        // 3, 4: the grip limits for the speed.
        const int32_t sp = h.TopSpeed != 0 ? DivTrunc(Mul(body.Speed, 4096), h.TopSpeed) : 0;
        const int32_t sp2 = Mul12(sp, sp);
        const int32_t retention = h.Retention;
        body.RearGripLimit =
            Mul12(Add(h.RearGripLow, Mul12(h.RearGripHigh - h.RearGripLow, sp2)), h.RearShare);
        body.FrontGripLimit =
            Mul12(Add(h.FrontGripLow, Mul12(h.FrontGripHigh - h.FrontGripLow, sp2)), h.FrontShare);
        int32_t rearLimit = Mul12(body.RearGripLimit, body.Grip);
        int32_t frontLimit = Mul12(body.FrontGripLimit, body.Grip);

        // 5: the slope pulls the car, and the velocity seen from the car.
        const LongVector up = Column(body.Rotation, 1);
        const int32_t t = Mul12(up.z, h.SlopeGravity);
        // The pull enters only this copy, which feeds the slips and Speed; Velocity64 itself
        // changes later, through the forces.
        const LongVector v{Add(body.Velocity64.x, Mul12(up.x, t)),
                           Add(body.Velocity64.y, Mul12(up.y, t)), body.Velocity64.z};
        LongVector local;
        FixedMatrix frame{};
        std::memcpy(frame.M, body.Rotation, sizeof(FixedRotation));
        TransformByTranspose(frame, v, local);
        body.Speed = local.z >> 6;

        // 6: the steered wheels' sine by a short series, the cosine from it.
        const int32_t st = body.Steering;
        const int32_t q = Mul12(st, st);
        const int32_t p = 4096 - q / 6 + Mul12(q, q) / 120;
        body.SteerSin = WrapNeg(Mul(p, st)) >> 12;
        body.SteerCos = SquareRoot(Sub(16777216, Mul(body.SteerSin, body.SteerSin)));

        // 7-9: the axles' slips.
        const int32_t yaw = WrapNeg(body.YawRate());
        // The centre's sideways velocity plus or minus what the car's rotation adds at each axle,
        // so a spinning car has opposite slip at its two ends.
        const int32_t frontLateralV = Add(local.x, Mul(yaw, h.FrontDistance) >> 12);
        const int32_t rearLateral = Sub(local.x, Mul(yaw, h.RearDistance) >> 12);
        const int32_t frontForwardV = local.z;
        // This is the slip that engine and brakes left in the previous step. In neutral it is
        // dropped, so the rear axle then neither drives nor brakes.
        const int32_t rearForward = body.Gear != 0 ? Add(body.RearLongSlip, body.RearSlipBias) : 0;
        // The shift rounds a tiny backward velocity down to -1, which therefore counts as standing
        // still and leaves the wheels unturned.
        if (body.Speed != -1)
            body.RearWheelAngle =
                static_cast<uint16_t>(body.RearWheelAngle + 2 * Sub(body.Speed, rearForward >> 6));
        // Only motion along the steered wheel's own axle makes slip, as the wheel rolls freely the
        // other way. That part, and the brake slip along the wheel's rolling direction, are then
        // turned back into the car's axes.
        const int32_t across =
            Sub(Mul(frontLateralV, body.SteerCos), Mul(frontForwardV, body.SteerSin)) >> 12;
        int32_t frontLateral = Mul12(across, body.SteerCos);
        int32_t frontForward = WrapNeg(Mul(body.SteerSin, across)) >> 12;
        const int32_t w = Add(body.FrontLongSlip, body.FrontSlipBias);
        frontLateral = Add(frontLateral, Mul12(w, body.SteerSin));
        frontForward = Add(frontForward, Mul12(w, body.SteerCos));
        // Cleared once used, so that it holds only the brake added further down, which acts in the
        // next step.
        body.FrontLongSlip = 0;
        if (body.Speed != -1)
            body.FrontWheelAngle = static_cast<uint16_t>(
                body.FrontWheelAngle + 2 * Sub(body.Speed, body.FrontSlipBias >> 6));

        // 10: slips to forces.
        frontLateral = Mul12(frontLateral, -body.FrontLoad);
        frontForward = Mul12(frontForward, -body.FrontLoad);
        int32_t rearLateralF = Mul12(rearLateral, -body.RearLoad);
        int32_t rearForwardF = Mul12(rearForward, -body.RearLoad);

        // 11: the grip levels fall while an axle slides.
        uint32_t sliding = body.ContactFlags & (CONTACT_FRONT_SLIDING | CONTACT_REAR_SLIDING);
        // Flags and Skid both date from the previous step. A slide with too small a skid is
        // ignored here, and the grip levels recover.
        if (std::abs(static_cast<int32_t>(body.Skid)) < body.SkidThreshold) sliding = 0;
        body.FrontGripLevel = NextGripLevel(
            body.FrontGripLevel, (sliding & CONTACT_FRONT_SLIDING) != 0, body.GripLossRate);
        body.RearGripLevel = NextGripLevel(
            body.RearGripLevel, (sliding & CONTACT_REAR_SLIDING) != 0, body.GripLossRate);
        if (body.FrontGripLevel != 4096) frontLimit = Mul12(frontLimit, body.FrontGripLevel);
        if (body.RearGripLevel != 4096) rearLimit = Mul12(rearLimit, body.RearGripLevel);

        // 12, 13: the limits.
        if (body.GripModel == 2) {
            body.ContactFlags &= ~(CONTACT_FRONT_SLIDING | CONTACT_REAR_SLIDING);
            bool front = false, rear = false;
            frontLateral = Clamp(frontLateral, -frontLimit, frontLimit, front);
            frontForward = Clamp(frontForward, -frontLimit, frontLimit, front);
            rearLateralF = Clamp(rearLateralF, -rearLimit, rearLimit, rear);
            rearForwardF = Clamp(rearForwardF, -rearLimit, rearLimit, rear);
            if (front) body.ContactFlags |= CONTACT_FRONT_SLIDING;
            if (rear) body.ContactFlags |= CONTACT_REAR_SLIDING;
        } else {
            if (body.GripModel == 1) {
                bool unused = false;
                frontLateral = Clamp(frontLateral, -frontLimit, frontLimit, unused);
                rearLateralF = Clamp(rearLateralF, -rearLimit, rearLimit, unused);
            }
            LimitByCircle(frontLateral, frontForward, frontLimit, body.FrontGripLevel,
                          body.ContactFlags, CONTACT_FRONT_SLIDING);
            LimitByCircle(rearLateralF, rearForwardF, rearLimit, body.RearGripLevel,
                          body.ContactFlags, CONTACT_REAR_SLIDING);
        }

        // 15: yaw from the lateral forces; a turn that would reverse is damped instead.
        if (h.Inertia != 0) {
            const int32_t torque =
                Sub(Mul(frontLateral, h.FrontDistance), Mul(rearLateralF, h.RearDistance));
            int32_t dyaw = DivTrunc(WrapNeg(torque), h.Inertia);
            const int32_t yawRate = body.YawRate();
            const int32_t next = Add(yawRate, dyaw);
            // Where the torque would carry the yaw past zero, the rate is turned to minus half of
            // itself: 100 becomes -50. This keeps a strong correction from throwing the car into
            // an equally strong opposite turn.
            if ((yawRate > 0 && next < 0) || (yawRate < 0 && next > 0))
                dyaw = WrapNeg(Mul(3, yawRate)) >> 1;
            body.YawRate() = Add(yawRate, dyaw);
        }

        // 16, 17: the engine drives the rear axle next step; the brakes both.
        const int32_t g = std::clamp(body.Gear, 0, GEAR_TABLE_SIZE - 1);
        const int32_t torque = TorqueCurve(h.TorqueAtRest[g], h.PeakTorque[g], h.TorqueFloor[g],
                                           h.PeakSpeed[g], h.GearTopSpeed[g], body.Speed);
        // Makes up for the forward speed that the retention factor takes away: a retention of 4072
        // gives 24, or 24/4096 of the forward velocity.
        const int32_t makeUp = retention != 0 ? 16777216 / retention - 4096 : 0;
        // Divided by the rear load because the next step multiplies the slip by that load to get
        // the force. The negated slip then comes out as a forward push.
        const int32_t drive =
            body.RearLoad != 0
                ? DivTrunc(Mul(h.Mass, Add(Mul12(makeUp, local.z), torque)), body.RearLoad)
                : 0;
        body.RearLongSlip = WrapNeg(Mul12(drive, throttle));
        if (brake != 0) {
            body.FrontLongSlip = Add(body.FrontLongSlip, brake);
            body.RearLongSlip = Add(body.RearLongSlip, brake);
        }

        // 18: revs.
        if (body.Gear != 0) {
            if (h.RevLimitSpeed[g] != 0)
                body.Revs = DivTrunc(Mul(body.Speed, 4096), h.RevLimitSpeed[g]);
        } else {
            // In neutral the revs follow the throttle alone: at 4096 they climb from 0 to 960 and
            // then 1860, and without throttle they lose a sixteenth per step.
            body.Revs = std::clamp(Mul((throttle >> 2) + body.Revs, 15) >> 4, 0, 4096);
        }

        // 19-21: accelerate, keep the retained velocity.
        if (h.Mass != 0) {
            accLateral = Low16(DivTrunc(WrapShl(Add(frontLateral, rearLateralF), 12), h.Mass));
            accForward = Low16(DivTrunc(WrapShl(Add(frontForward, rearForwardF), 12), h.Mass));
        }
        const LongVector acc = ToWorld(body.Rotation, accLateral, 0, accForward);
        BlendVectors(body.Velocity64, acc, retention, 4096, body.Velocity64);
        // With a limit of 1024 this starts at a tilt of about 14 degrees along either ground axis.
        // An up.x of 1200 then takes 300 from Velocity64.x, less than 5 units of Velocity.
        if (std::abs(up.x) > SlopeLimit || std::abs(up.y) > SlopeLimit) {
            body.Velocity64.x = Sub(body.Velocity64.x, up.x >> 2);
            body.Velocity64.y = Sub(body.Velocity64.y, up.y >> 2);
        }
        body.Velocity = {body.Velocity64.x >> 6, body.Velocity64.y >> 6, body.Velocity64.z >> 6};

        // 22: parking.
        if (std::abs(body.Speed) < 20 && throttle == 0 && brake == 0 &&
            (body.ContactFlags & (CONTACT_FRONT_SLIDING | CONTACT_REAR_SLIDING)) == 0) {
            // Only the ground-plane velocity is cleared, in both forms, since the next step would
            // bring back whatever one of them still held.
            body.Velocity64.x = body.Velocity64.y = 0;
            body.Velocity.x = body.Velocity.y = 0;
        }
    }

    // 23: the move.
    FixedRotation savedRotation;
    std::memcpy(savedRotation, body.Rotation, sizeof(FixedRotation));
    const LongVector savedPosition = body.Position;
    // At most 1024 after the shift by 6, a quarter of a radian, which keeps the short series of
    // the turn accurate.
    body.YawRate() = std::clamp(body.YawRate(), -65536, 65536);
    // A small negative rate would still shift down to -1 and keep turning the car, while a small
    // positive one shifts to 0. The settling of a car at rest also needs a rate of exactly 0.
    if (body.Steering == 0 && body.YawRate() > -21 && body.YawRate() < 0) body.YawRate() = 0;
    body.Position = {Add(body.Position.x, body.Velocity.x), Add(body.Position.y, body.Velocity.y),
                     Add(body.Position.z, body.Velocity.z)};

    // 24-27: the surface and the walls.
    const bool offSurface = LocateOnSurface(body.BodyLocator, body.Position) != 0;
    const int32_t kick = ProbeWalls(body, old);

    // 28: the surface codes under the wheels (where they stood before this move).
    uint16_t surfaces = 0;
    // Has to run before the next loop moves the wheel locators. Wheel 0 takes the top four bits,
    // so codes 1, 2, 3 and 4 give 0x1234.
    for (int i = 0; i < 4; ++i)
        surfaces =
            static_cast<uint16_t>(surfaces | (SurfaceCode(body.WheelLocators[i]) << (12 - 4 * i)));
    body.WheelSurfaces = surfaces;

    // 29-31: the wheels on the ground.
    LongVector wheelPoints[4];
    WheelPoints(body, wheelPoints);
    const uint32_t group = body.BodyLocator.Section ? body.BodyLocator.Section->LevelGroup : 0;
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        const LongVector& point = wheelPoints[i];
        SurfaceLocator& wheel = body.WheelLocators[i];
        wheel.Section = body.BodyLocator.Section;
        wheel.Column = body.BodyLocator.Column;
        wheel.Row = body.BodyLocator.Row;
        if (offSurface) ScanSectionsForPoint(wheel, point, group);
        if (LocateOnSurface(wheel, point) != 0) {
            // A wheel that finds no surface borrows the body's place, so it still gets a usable
            // height. If the body was off the surface as well, the body is searched for again and
            // its own height stands in for the ground.
            wheel = body.BodyLocator;
            body.WheelClearance[i] = Sub(point.z, GroundHeight(wheel));
            if (offSurface) {
                ScanSectionsForPoint(body.BodyLocator, body.Position, group);
                body.WheelClearance[i] = Sub(point.z, body.Position.z);
            }
        } else {
            body.WheelClearance[i] = Sub(point.z, GroundHeight(wheel));
        }
        sum = Add(sum, body.WheelClearance[i]);
    }
    // The height from the move is discarded and the car is put on the ground. This waits until
    // after the loop, which may still measure against the old height.
    body.Position.z = GroundHeight(body.BodyLocator);
    // Taking off the mean leaves only the tilt: clearances of 10, 10, 2 and 2 become 4, 4, -4 and
    // -4.
    for (int32_t& c : body.WheelClearance) c = Sub(c, sum >> 2);

    // 32: the attitude from the clearances and the accelerations.
    const int32_t* c = body.WheelClearance;
    const int32_t d = (accLateral >> 6) - (6 * (c[0] - c[1] + c[2] - c[3])) / 4;
    // Roll settles at twice d over several steps instead of jumping there. Pitch does the same for
    // e, but without throttle or brake it settles at only four thirds of e.
    body.Roll = Add(6 * d, body.Roll) >> 2;
    const int32_t e = (6 * (c[0] + c[1] - c[2] - c[3])) / 4 + (accForward >> 5);
    body.Pitch = Add((throttle != 0 || brake != 0) ? 6 * e : 4 * e, body.Pitch) >> 2;
    const LongVector lateralAxis = Column(body.Rotation, 0);
    const LongVector forwardAxis = Column(body.Rotation, 2);
    const LongVector up = Column(body.Rotation, 1);
    LongVector upNew{
        Add(up.x, Add(Mul(lateralAxis.x, body.Roll), Mul(forwardAxis.x, body.Pitch)) >> 11),
        Add(up.y, Add(Mul(lateralAxis.y, body.Roll), Mul(forwardAxis.y, body.Pitch)) >> 11),
        Add(up.z, Add(Mul(lateralAxis.z, body.Roll), Mul(forwardAxis.z, body.Pitch)) >> 11)};
    // Past a lean of about 5.6 degrees the stored roll and pitch are bled off. This affects later
    // steps, as the new up axis is already computed.
    if (upNew.x < -400 || upNew.x > 400 || upNew.y < -400 || upNew.y > 400) {
        body.Roll = Mul(body.Roll, 15) / 16;
        body.Pitch = Mul(body.Pitch, 15) / 16;
    }
    NormalizeVector(upNew, upNew);

    // 33: the turn, by short series.
    const int32_t a = Add(body.YawRate() >> 6, kick);
    const int32_t a2 = Mul12(a, a);
    const int32_t s = WrapNeg(Mul(4096 - a2 / 6, a)) >> 12;
    const int32_t cs = 4096 - (a2 >> 1);
    // The middle term removes the part of the forward axis that lies along the new up axis, so the
    // two stay nearly at right angles before the cross product supplies the third axis.
    LongVector forward = ToWorld(body.Rotation, s, WrapNeg(Dot12(forwardAxis, upNew)), cs);
    NormalizeVector(forward, forward);
    LongVector lateral;
    CrossProduct12(upNew, forward, lateral);
    // Stored only now because the forward axis above was still computed from the old rotation.
    StoreColumn(lateral, body.Rotation, 0);
    StoreColumn(upNew, body.Rotation, 1);
    StoreColumn(forward, body.Rotation, 2);

    // 34: a car at rest settles back onto where it stood.
    if ((body.Speed == 0 || body.Speed == -1) && body.YawRate() == 0) {
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                body.Rotation[r][k] =
                    static_cast<int16_t>((15 * savedRotation[r][k] + body.Rotation[r][k]) >> 4);
        body.Position.x = Add(Mul(7, savedPosition.x), body.Position.x) >> 3;
        body.Position.y = Add(Mul(7, savedPosition.y), body.Position.y) >> 3;
    }

    // 35: the velocity loses its part along the up axis; the heading follows the travel.
    const int32_t along = Dot12(upNew, body.Velocity);
    // Only Velocity is flattened onto the surface; Velocity64 keeps its vertical part for the next
    // step. Heading then comes from the direction of travel, so it points away from the nose while
    // reversing.
    body.Velocity = {Sub(Mul(body.Velocity.x, 4096), Mul(upNew.x, along)) >> 12,
                     Sub(Mul(body.Velocity.y, 4096), Mul(upNew.y, along)) >> 12,
                     Sub(Mul(body.Velocity.z, 4096), Mul(upNew.z, along)) >> 12};
    body.Heading = static_cast<uint16_t>(FixedAtan2(body.Velocity.x, body.Velocity.y));

    // 36: the skid, while the rear slides.
    body.Skid = 0;
    const LongVector& v64 = body.Velocity64;
    // n below is the length of Velocity64 divided by 32, and sl carries the same division, so sl /
    // n is the sine of the slip angle times 4096. The bound test rejects results outside that
    // range.
    const int32_t m = Add(Add(Mul(v64.x, v64.x), Mul(v64.y, v64.y)), Mul(v64.z, v64.z)) >> 10;
    if ((h.HandlingFlags & 0x20) != 0 && m != 0 &&
        (body.ContactFlags & CONTACT_REAR_SLIDING) != 0) {
        const int32_t n = SquareRoot(m);
        const int32_t sl =
            Add(Add(Mul(lateral.x, v64.x), Mul(lateral.y, v64.y)), Mul(lateral.z, v64.z)) >> 5;
        const int32_t bound = Mul(n, 4096);
        if (n != 0 && -bound < sl && sl < bound) {
            // Skid fades in between speeds 65 and 155. At full effect a slip sine of 1024 gives v
            // = 1216 and sq = 45, so Skid is -1261, opposite in sign to the sideways motion.
            const int32_t r = std::clamp(std::abs(body.Speed) - 65, 0, 90);
            int32_t v = DivTrunc(Mul(sl, r), 90);
            v = DivTrunc(v, n);
            v = Mul(v, 19) >> 4;
            const int32_t sq = Mul(v, v) >> 15;
            body.Skid = Low16(v > 0 ? WrapNeg(v) - sq : sq - v);
        }
    }
}

void PhysicsResetRace() {
    ClearTrackSections();
}

void PhysicsInitRace() {
    SoftGripMode = 0;
    SoftGripSlope = 128;
    SlopeLimit = 0;
    ProbeFromStart = 0;
    MaxSectionHeightGap = 0;
    WallScratch = WallScratchValues{};
    Contact = ContactValues{};
    Contact.Separation = 128;
    // The square of Separation, to be changed together with it.
    Contact.SeparationSq = 16384;
    Contact.VelocityBlend = 0;
}

// Clears only the results of the last wall and car contacts. The separation and velocity blend set
// by PhysicsInitRace stay in force, so Contact must not be reset as a whole here.
void PhysicsFrameReset() {
    WallScratch = WallScratchValues{};
    Contact.Push = {};
    Contact.Count = 0;
    Contact.Index = 0;
    Contact.BodyA = nullptr;
    Contact.BodyB = nullptr;
}
