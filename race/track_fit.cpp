// Fit to track.
#include "race/track_fit.h"

#include <cstdlib>

#include "engine3d/geometry.h"
#include "race/racing_lines.h"

namespace {

// a + (b - a) w / 4096, the division rounding toward zero.
int32_t Interpolate(int32_t a, int32_t b, int32_t w) {
    return static_cast<int32_t>(a + (int64_t{b} - a) * w / 4096);
}

void SetRows(FixedRotation& m, const int32_t rows[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) m[r][k] = static_cast<int16_t>(rows[r][k]);
}

// The heading rotation of a driver's heading: rows (c, 0, s), (s, 0, -c), (0, 4096, 0).
void HeadingRotation(int32_t heading, FixedRotation& m) {
    const int32_t c = FixedCos(heading), s = FixedSin(heading);
    const int32_t rows[3][3] = {{c, 0, s}, {s, 0, -c}, {0, 4096, 0}};
    SetRows(m, rows);
}

// The front wheels' angle for a turn rate (4096 per turn).
void SetWheelAngle(CarBody& body, int32_t turnRate) {
    // The division truncates: a rate of 500 gives an angle of 2, and rates below 250 in size leave
    // the wheels straight.
    const int32_t a = turnRate * 8 / 2000;
    body.SteerCos = FixedCos(a);
    body.SteerSin = FixedSin(a);
}

// Velocity along the driver's heading (x and ground z); the height component is left alone.
void SetVelocityAlong(CarBody& body, int32_t c, int32_t s, int32_t speed) {
    body.Velocity.x = (s * speed) >> 12;
    body.Velocity.y = (-(c * speed)) >> 12;
    // Velocity64 holds the same velocity in 64ths and has to be set along with Velocity, or the
    // two would disagree.
    body.Velocity64.x = body.Velocity.x * 64;
    body.Velocity64.y = body.Velocity.y * 64;
}

// The distance in x and z from (x, z) to a node, plus 1.
int32_t DistancePlusOne(int32_t x, int32_t z, const LineNode& node) {
    const int64_t dx = int64_t{node.X} - x, dz = int64_t{node.Z} - z;
    const int64_t squared = dx * dx + dz * dz;
    // The square is capped to fit 32 bits, so far nodes give about 46341 instead of wrapping. The
    // added 1 keeps the sum of two distances, a divisor in FitCarToTrack, above zero.
    return SquareRoot(squared > INT32_MAX ? INT32_MAX : static_cast<int32_t>(squared)) + 1;
}

}  // namespace

// Turns the body by heading alone, without the slope and bank that FitCarToTrack adds, and leaves
// position and velocity as they are.
void CarMatrixFromAngles(const CarAI& ai, CarBody& body) {
    HeadingRotation(ai.Heading, body.Rotation);
    SetWheelAngle(body, ai.TurnRate);
}

// Picks two nodes and a weight w between them, then derives height, bank and pitch from these.
// When there are no line sections or nodes to use, it returns with just the heading changed.
void FitCarToTrack(const CarAI& ai, CarBody& body, uint32_t trackPosition) {
    const int32_t c = FixedCos(ai.Heading), s = FixedSin(ai.Heading);
    body.Heading = static_cast<uint16_t>(ai.Heading);

    const LineNode* from = nullptr;
    const LineNode* to = nullptr;
    const LineNode* side2From = nullptr;
    const LineNode* side2To = nullptr;
    int32_t w = 0, f = 0, width = 0;
    if (ai.PitState < PIT_LANE_IN) {
        if (LineSections == nullptr || FileSectionCount <= 0) return;
        // The bits above the low 12 are the section and the low 12 the way through it: 0x5800 is
        // section 5 with w 2048, half way to section 6. Numbers past the last section wrap to the
        // start.
        int32_t k = static_cast<int32_t>(trackPosition >> 12);
        if (k >= FileSectionCount) k %= FileSectionCount;
        const int32_t next = k + 1 >= FileSectionCount ? 0 : k + 1;
        w = static_cast<int32_t>(trackPosition & 4095);
        const LineSection& a = LineSections[k];
        const LineSection& b = LineSections[next];
        const int32_t t0 = Interpolate(a.Lanes[0].TrackT, b.Lanes[0].TrackT, w);
        const int32_t t2 = Interpolate(a.Lanes[2].TrackT, b.Lanes[2].TrackT, w);
        // f is the car's place across this width in 4096ths: with t0 at -100, t2 at 300 and
        // Lateral 0, it is 100 * 4096 / 400 = 1024, a quarter of the way.
        width = t2 - t0;
        // Lanes 0 and 2 at the same place across the track leave no width to bank over: the car
        // is fitted to lane 0, level across.
        if (width != 0) f = static_cast<int32_t>((int64_t{ai.Lateral} - t0) * 4096 / width);
        from = &a.Lanes[0];
        to = &b.Lanes[0];
        side2From = &a.Lanes[2];
        side2To = &b.Lanes[2];
    } else {
        // A missing node is replaced by the other one, so from is null only when both are.
        from = ai.PrevNode != nullptr ? ai.PrevNode : ai.Node;
        to = ai.Node != nullptr ? ai.Node : ai.PrevNode;
        if (from == nullptr) return;
        const int32_t d1 = DistancePlusOne(ai.X, ai.Z, *to);
        const int32_t d2 = DistancePlusOne(ai.X, ai.Z, *from);
        // The weight grows with the distance from the first node: d2 of 1 and d1 of 100 give 4096
        // / 101 = 40, close to from.
        w = static_cast<int32_t>(int64_t{d2} * 4096 / (int64_t{d1} + d2));
    }
    TrackFitValue = static_cast<uint16_t>(f);

    FixedRotation heading;
    HeadingRotation(ai.Heading, heading);

    int32_t y = from->Y + (((to->Y - from->Y) * w) >> 12);
    int32_t sb = 0, cb = 4096;
    // An f of 0 covers both the pit path and a car exactly on lane 0; either is fitted level
    // across.
    if (f != 0) {
        const int32_t h2 = Interpolate(side2From->Y, side2To->Y, w);
        const int32_t dh = h2 - y;
        const int32_t b = FixedAtan2(dh, width);
        sb = -FixedSin(b);
        cb = -FixedCos(b);
        // Moves the height from lane 0 towards lane 2: a dh of 40 with f at 1024 adds 10.
        y += static_cast<int32_t>(int64_t{dh} * f / 4096);
    }

    // The weights sum to 4096 but the shift is 11, so the pitch comes out doubled. A Pitch of 128
    // at both nodes gives 256 - 256 = 0, which is level.
    const int32_t p = ((from->Pitch * (4096 - w) + to->Pitch * w) >> 11) - 256;
    const int32_t cp = FixedCos(p), sp = FixedSin(p);
    FixedRotation attitude;
    if (sb != 0) {
        const int32_t rows[3][3] = {{cb, sb, 0},
                                    {(-(sb * cp)) >> 12, (cp * cb) >> 12, -sp},
                                    {(-(sb * sp)) >> 12, (sp * cb) >> 12, cp}};
        SetRows(attitude, rows);
    } else {
        const int32_t rows[3][3] = {{4096, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
        SetRows(attitude, rows);
    }
    MultiplyMatrix(heading, attitude, body.Rotation);

    body.Position.x = ai.X;
    body.Position.y = ai.Z;
    body.Position.z = y;
    SetVelocityAlong(body, c, s, ai.Speed);

    // The turn rate's product is taken in 64 bits: in 32 it would wrap beyond a rate of 83.
    const int32_t r = static_cast<int32_t>(int64_t{ai.TurnRate} * 25739264 / 64 / 4096000);
    body.YawRate() = (3 * r - 200 * ai.TurnRate) / 4;
    SetWheelAngle(body, ai.TurnRate);

    body.Speed = ai.Speed;
    // Both wheel angles wrap at 65536. Each call adds the speed again, so a second call in one
    // step would turn the wheels twice.
    body.FrontWheelAngle = static_cast<uint16_t>(body.FrontWheelAngle + body.Speed);
    body.RearWheelAngle = static_cast<uint16_t>(body.RearWheelAngle + body.Speed);
}

// Sets a flat pose: the height, the wheels and body.Speed are left alone. The first matrix column
// has the opposite signs to HeadingRotation's, so the two rotations are not interchangeable.
void SetCarPoseFromDriver(CarBody& body, int32_t x, int32_t z, int32_t heading, int32_t speed,
                          int32_t turnRate) {
    const int32_t c = FixedCos(heading), s = FixedSin(heading);
    const int32_t rows[3][3] = {{-c, 0, s}, {-s, 0, -c}, {0, 4096, 0}};
    SetRows(body.Rotation, rows);
    // The factor comes to 6284 for each unit of turn rate, so a rate of 10 gives 62840.
    body.YawRate() = static_cast<int32_t>(int64_t{turnRate} * 25739264 / 4096);
    body.Position.x = x;
    body.Position.y = z;
    SetVelocityAlong(body, c, s, speed);
}
