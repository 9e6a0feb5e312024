// Car-to-car contact: the computer cars' push-apart pass and the human cars' circle-tree test,
// with the effects of a blow and the response.
#include "race/car_contact.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine3d/geometry.h"
#include "race/game_vars_block.h"
#include "platform/game_record.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/race_messages.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/track_fit.h"
#include "race/wing_damage.h"

// Two separate paths settle contacts between cars. Computer cars are scanned in running order and
// pushed apart directly in their driver records, without a physics step. For a tested body, the
// circle tree of each car near it is placed relative to that body, overlaps of leaf circles are
// summed into the shared Contact record, and a callback turns that record into damage,
// displacement and a common velocity. Contact holds one pair at a time, so a callback must use it
// before the next pair is tested. Positions and velocities are stored as x, z, height, so .y is
// the second ground axis.
const ContactCircle CarCircleTree[CAR_CIRCLE_COUNT] = {
    {0, 0, 213, 4803},  {0, 0, -140, 5128}, {0, 0, 0, 0},
    {126, 0, 213, 1280}, {-126, 0, 213, 1280}, {0, 0, 250, 2240}, {0, 0, 64, 2560},
    {0, 0, 140, 2560},  {0, 0, 0, 0},
    {126, 0, -185, 1280}, {-126, 0, -185, 1280}, {0, 0, -55, 2880}, {0, 0, -180, 2560},
    {0, 0, 0, 0},
};

// Counts blows, not time: after a sound the next eight calls of CrashEffects are silent and the
// ninth sounds again.
uint8_t CrashSoundPause = 0;
void (*CrashSoundHook)(int32_t car, int32_t pitch) = nullptr;

namespace {

constexpr int32_t END_REACH = 128;        // centre to either end point of a computer car
constexpr int32_t END_TOUCH = 256;        // end points closer than this touch
constexpr int32_t SCAN_DISTANCE = 512;    // along the lap
constexpr int32_t SCAN_LATERAL = 256;     // across it
constexpr int32_t TEST_BOX = 500;         // x and z gate of the human test
constexpr int32_t TEST_HEIGHT = 256;      // and its y gate
constexpr int32_t SEPARATE_FROM = 10;     // contact counters summed beyond this push apart
constexpr int32_t HELD_JOLT_SQ = 1000;    // squared relative speed that jolts a held car
constexpr uint8_t CRASH_PAUSE = 8;
constexpr int32_t REPEL_ALONG = 512;    // the older pass: pairs this close along the lap
constexpr int32_t REPEL_ACROSS = 256;   // and across it
constexpr int64_t REPEL_NEAREST = 100;  // squared distance / 256 below which the push is full
constexpr int64_t REPEL_STRENGTH = 2682880;
constexpr uint8_t AI_HELD_BY_REPEL = AI_RACING;

// Scratch lists of the tested car and the other car of the current pair.
ContactCircle gListA[CAR_CIRCLE_COUNT];
// Both lists are shared by the whole test, so a contact callback must not start another
// CollideCarWithCars: it would overwrite the tested car's circles while the outer loop still uses
// them.
ContactCircle gListB[CAR_CIRCLE_COUNT];

// The low five bits of W are the distance in entries to the first child, 0 for a leaf; the bits
// above are the radius. 4803 is 150 x 32 + 3: radius 150, children three entries further on.
bool HasChildren(const ContactCircle& c) {
    return (c.W & 31u) != 0;
}

// The offset counts from c itself, so a tree must be copied whole and in order. Entry 1 of the
// car's tree has offset 8: its children start at entry 9 and run to the zero W at entry 13.
const ContactCircle* Children(const ContactCircle* c) {
    return c + (c->W & 31u);
}

// Adding before the shift is exact while the two child offsets sum to less than 32: 4803 and 5128
// give 9931 >> 5 = 310, the radii 150 and 160.
int32_t PairRadius(const ContactCircle& p, const ContactCircle& q) {
    return (static_cast<int32_t>(p.W) + static_cast<int32_t>(q.W)) >> 5;
}

bool IsHeld(const CarAI& ai) {
    return ai.Mode != AI_FREE;
}

bool HeldAndRacing(const CarAI& ai) {
    return ai.Mode != AI_FREE && ai.Retired == 0;
}

int64_t Square(int64_t v) {
    return v * v;
}

// Only the upper end is limited, so the argument must not be negative; a sum of squares meets
// that.
int32_t ClampToInt(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// The squared horizontal speed of b relative to a.
int64_t RelativeSpeedSq(const CarBody& a, const CarBody& b) {
    return Square(static_cast<int64_t>(a.Velocity.x) - b.Velocity.x) +
           Square(static_cast<int64_t>(a.Velocity.y) - b.Velocity.y);
}

// The bearing of the other body seen from this one: 0 straight ahead, 2048 behind.
int32_t BearingInFrame(const CarBody& self, const CarBody& other) {
    const int32_t dx = WrapSub(other.Position.x, self.Position.x);
    const int32_t dz = WrapSub(other.Position.y, self.Position.y);
    const FixedRotation& r = self.Rotation;
    // Columns 0 and 2 of the rotation are the lateral and forward axes; projecting the offset on
    // them turns it from world terms into the car's own.
    const auto lateral = static_cast<int32_t>(
        (static_cast<int64_t>(r[0][0]) * dx + static_cast<int64_t>(r[1][0]) * dz) >> 12);
    const auto forward = static_cast<int32_t>(
        (static_cast<int64_t>(r[0][2]) * dx + static_cast<int64_t>(r[1][2]) * dz) >> 12);
    return FixedAtan2(lateral >> 2, forward >> 2);
}

// Moves a body by (dx, dz) through the ground and wall handling, keeping its velocities.
void MoveBody(CarBody& body, int32_t dx, int32_t dz) {
    // The displacement is passed off as one step's velocity, so the car follows ground and walls
    // instead of jumping. Only the horizontal velocities are put back; other changes the step
    // makes to the body stay.
    const int32_t vx = body.Velocity.x, vz = body.Velocity.y;
    const int32_t fx = body.Velocity64.x, fz = body.Velocity64.y;
    body.Velocity.x = dx;
    body.Velocity.y = dz;
    // Velocity64 is the value the physics integrates, so it has to carry the same displacement as
    // Velocity, times 64.
    body.Velocity64.x = WrapShl(dx, 6);
    body.Velocity64.y = WrapShl(dz, 6);
    CarPhysicsStep(body, 0, -1, 0);
    body.Velocity.x = vx;
    body.Velocity.y = vz;
    body.Velocity64.x = fx;
    body.Velocity64.y = fz;
}

// The copy runs from the body to the driver record; BodyToDriver goes the other way. Height is
// left alone in both.
void DriverToBody(CarAI& ai, const CarBody& body) {
    ai.X = body.Position.x;
    ai.Z = body.Position.y;
}

void BodyToDriver(CarBody& body, const CarAI& ai) {
    body.Position.x = ai.X;
    body.Position.y = ai.Z;
}

// Held cars: the driver puts the car back on its line, with its pit-box stand kept.
void RefitHeldCar(int32_t car, int32_t yA, int32_t yB, CarBody& bodyA, CarBody& bodyB) {
    CarAI& ai = CarAIs[car];
    if (!IsHeld(ai)) return;
    // A car pushed backwards stops, its fine speed too: the 16-bit copy of a negative speed would
    // read as a huge speed at the driver's next step and throw the car far along its line.
    if (ai.Speed < 0) {
        ai.Speed = 0;
        ai.SpeedFine = 0;
    }
    Car& record = Cars[car];
    // The track position must be found first, because the fit places the body from it; the old
    // value is passed in with the driver's new position.
    record.TrackPosition = FindTrackPosition(ai.X, ai.Z, ai.Section, record.TrackPosition);
    FitCarToTrack(ai, record.Body, record.TrackPosition);
    if (ai.PitState == PIT_STANDING) {
        ai.Speed = 0;
        ai.SpeedFine = 0;
        // The fit may change the height, so a car standing in its box gets back the one read
        // before the response moved anything. Both bodies are restored, whichever of the two is
        // standing.
        bodyA.Position.z = yA;
        bodyB.Position.z = yB;
    }
}

void CrashEffects(int32_t b) {
    const CarAI& other = CarAIs[b];
    if (other.Retired != 0 && other.Mode == AI_FREE) {
        RaceCommentary(7, b, 0);
    } else {
        if ((GameRandom() & 15u) == 0) RaceCommentary(17, b, 1);
        if (GameRandom() % 5u == 0) {
            RaceCommentary(0, b, 16);
        } else {
            RaceCommentary(40, b, 0);
        }
    }
    if (CrashSoundPause != 0) {
        --CrashSoundPause;
        return;
    }
    // The pitch lies between 207 and 302. It is drawn and the pause restarted even when no hook is
    // set.
    const int32_t pitch = 207 + static_cast<int32_t>(GameRandom() % 96u);
    CrashSoundPause = CRASH_PAUSE;
    if (CrashSoundHook != nullptr) CrashSoundHook(b, pitch);
}

}  // namespace

int32_t ContactComputerCars(int32_t n) {
    if (n > RunningOrderCount) n = RunningOrderCount;
    if (n > MAX_CARS) n = MAX_CARS;
    for (int32_t i = 1; i <= n; ++i) {
        CarAI* a = TrackOrder[i];
        if (a == nullptr || Cars[a->CarIndex].Controller != -1) continue;
        // Walks the order as a ring from the car after i, going from n back to 1, until it returns
        // to i. With n = 1 it starts at i and does nothing; with n = 2 the pair is met once from
        // each side.
        for (int32_t j = i == n ? 1 : i + 1; j != i; j = j == n ? 1 : j + 1) {
            CarAI* b = TrackOrder[j];
            if (a->PitState > PIT_WANTED) continue;
            if (b == nullptr || Cars[b->CarIndex].Controller != -1) continue;
            const int32_t d = b->Distance - a->Distance;
            // Neighbours in the order are expected to be neighbours in distance, so the first car
            // out of reach ends the scan. A car too far to the side, or not computer driven, is
            // only skipped.
            if (d > SCAN_DISTANCE || d < -SCAN_DISTANCE) break;
            const int32_t lateral = b->Lateral - a->Lateral;
            if (lateral > SCAN_LATERAL || lateral < -SCAN_LATERAL) continue;
            PushApartComputerCars(*a, *b);
        }
    }
    return 0;
}

// Heading 0 points towards -z here, so out[0] is then at Z - length and out[1] at Z + length.
void CarEndPoints(const CarAI& ai, LongVector out[2], int32_t length) {
    const int32_t s = (FixedSin(ai.Heading) * length) >> 12;
    const int32_t c = (-(FixedCos(ai.Heading) * length)) >> 12;
    out[0] = {ai.X + s, ai.Z + c, 0};
    out[1] = {ai.X - s, ai.Z - c, 0};
}

int32_t AccumulateEndPush(const LongVector& p, const LongVector& q, int32_t r, EndPushSum& sum) {
    if (r <= 0) return 0;
    const int32_t dx = q.x - p.x, dz = q.y - p.y;
    // The box check rejects most pairs before any multiplication.
    if (dx < -r || dx > r || dz < -r || dz > r) return 0;
    const int64_t r2 = int64_t{r} * r;
    const int64_t d2 = int64_t{dx} * dx + int64_t{dz} * dz;
    if (d2 >= r2) return 0;
    // The weight falls from just under 1.0 (4096) at no distance to 0 at r. With r = 256 and dx =
    // 128: 49152 / 256 = 192, 192 x 4096 / 257 = 3060, and 128 x 3060 >> 12 adds 95 to the sum.
    // Coincident points add no push but still count.
    const auto k = static_cast<int32_t>((r2 - d2) / r * 4096 / (r + 1));
    sum.X = static_cast<int16_t>(sum.X + static_cast<int32_t>((int64_t{dx} * k) >> 12));
    sum.Z = static_cast<int16_t>(sum.Z + static_cast<int32_t>((int64_t{dz} * k) >> 12));
    ++sum.Count;
    return 1;
}

int32_t PushApartComputerCars(CarAI& a, CarAI& b) {
    LongVector ea[2], eb[2];
    CarEndPoints(a, ea, END_REACH);
    CarEndPoints(b, eb, END_REACH);
    EndPushSum sum;
    AccumulateEndPush(ea[0], eb[0], END_TOUCH, sum);
    AccumulateEndPush(ea[0], eb[1], END_TOUCH, sum);
    AccumulateEndPush(ea[1], eb[0], END_TOUCH, sum);
    AccumulateEndPush(ea[1], eb[1], END_TOUCH, sum);
    if (sum.Count == 0) return 0;
    // Half the average push, as each car takes one share. Two parallel cars 128 apart side by side
    // touch at two end pairs, 95 each: 190 / 4 = 47 per car.
    const int32_t px = sum.X / (2 * sum.Count);
    const int32_t pz = sum.Z / (2 * sum.Count);
    if (HeldAndRacing(a) && HeldAndRacing(b)) {
        a.X -= px;
        a.Z -= pz;
        b.X += px;
        b.Z += pz;
    } else if (IsHeld(a)) {
        // When the push is not shared, one car takes both shares so that the gap opens as far as
        // before. A held a moves; otherwise b does.
        a.X -= 2 * px;
        a.Z -= 2 * pz;
    } else {
        b.X += 2 * px;
        b.Z += 2 * pz;
    }
    // Only b is slowed, down to a's speed; when a is the faster one, both speeds stay. SpeedFine
    // goes with Speed so the two agree.
    if (b.Speed > a.Speed) {
        b.Speed = a.Speed;
        b.SpeedFine = a.SpeedFine;
        b.Accel = 0;
    }
    return 0;
}

// Uses the matrix last given to SetMatrix, so that call must come first. Source circles are
// lateral, up, forward; the results are world x and z in X and Y. Z is not written, and W is
// copied so radii and child offsets still hold.
void TransformCircles(const ContactCircle* source, ContactCircle* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        LongVector out;
        TransformXYZ(source[i].X, source[i].Y, source[i].Z, out);
        destination[i].X = Low16(out.x);
        destination[i].Y = Low16(out.y);
        destination[i].W = source[i].W;
    }
}

int32_t CirclesOverlap(const ContactCircle& p, const ContactCircle& q, int32_t r) {
    const int32_t dx = q.X - p.X, dz = q.Y - p.Y;
    return dx * dx + dz * dz <= r * r ? 1 : 0;
}

// Adds to push a vector from c towards b, at most a quarter of their offset. For radius sum 80 and
// dx = 40, e = 1600 - 6400 = -4800, k = -768, and push.x grows by 8. Circles that just touch count
// with no push; a zero radius sum is turned away before the division.
int32_t CirclePush(const ContactCircle& c, const ContactCircle& b, int32_t r, LongVector& push) {
    const int32_t dx = b.X - c.X, dz = b.Y - c.Y;
    const int32_t r2 = r * r;
    const int32_t e = dx * dx + dz * dz - r2;
    if (e > 0 || r2 == 0) return 0;
    const int32_t k = static_cast<int32_t>((static_cast<int64_t>(e) * 1024) / r2);
    push.x -= (dx * k) >> 12;
    push.y -= (dz * k) >> 12;
    return 1;
}

// Goes down the tree to the leaves, and only they add to the push, so a parent circle merely saves
// work. The list must end with a zero W.
void CollideListWithCircle(const ContactCircle* list, const ContactCircle* circle) {
    for (const ContactCircle* c = list; c->W != 0; ++c) {
        const int32_t r = PairRadius(*c, *circle);
        if (HasChildren(*c)) {
            if (CirclesOverlap(*c, *circle, r)) CollideListWithCircle(Children(c), circle);
        } else if (CirclePush(*c, *circle, r, Contact.Push)) {
            ++Contact.Count;
        }
    }
}

// The other car's tree is descended first, with the tested circle kept whole; at a leaf of it the
// tested circle's children are taken. Leaf pairs are thus tested in the order that makes the push
// point from the tested car to the other.
void CollideCircleTrees(const ContactCircle* circle, const ContactCircle* list) {
    for (const ContactCircle* b = list; b->W != 0; ++b) {
        if (!CirclesOverlap(*circle, *b, PairRadius(*circle, *b))) continue;
        if (HasChildren(*b)) {
            CollideCircleTrees(circle, Children(b));
            continue;
        }
        const ContactCircle* from = HasChildren(*circle) ? Children(circle) : circle;
        CollideListWithCircle(from, b);
    }
}

// The push is a sum over all overlapping leaf pairs, not an average, so it is cleared here for
// each pair of cars.
void CollideCircleLists(const ContactCircle* a, const ContactCircle* b) {
    Contact.Push = {0, 0, 0};
    Contact.Count = 0;
    for (const ContactCircle* circle = a; circle->W != 0; ++circle) CollideCircleTrees(circle, b);
}

// The factor is 4.12, so 4096 changes nothing. Only centres are scaled; radii and child offsets in
// W stay.
void ScaleCircleList(ContactCircle* list, int32_t count, int32_t factor) {
    for (int32_t i = 0; i < count; ++i) {
        list[i].X = Low16((list[i].X * factor) >> 12);
        list[i].Y = Low16((list[i].Y * factor) >> 12);
        list[i].Z = Low16((list[i].Z * factor) >> 12);
    }
}

void CollideCarWithCars(CarBody& body, CarBody* first, int32_t count, int32_t stride,
                        void (*callback)()) {
    Contact.BodyA = &body;
    Contact.Index = 0;
    bool ownCircles = false;
    auto* base = reinterpret_cast<unsigned char*>(first);
    for (int32_t j = 0; j < count; ++j) {
        // The stride is in bytes because the bodies may sit inside larger records.
        auto* other = reinterpret_cast<CarBody*>(base + static_cast<ptrdiff_t>(j) * stride);
        Contact.Index = j;
        if (other == &body) continue;
        // Read afresh for each car, so a move of the tested body by an earlier callback counts for
        // the next one.
        const int32_t dx = WrapSub(other->Position.x, body.Position.x);
        const int32_t dz = WrapSub(other->Position.y, body.Position.y);
        const int32_t dy = WrapSub(other->Position.z, body.Position.z);
        if (dx < -TEST_BOX || dx > TEST_BOX || dz < -TEST_BOX || dz > TEST_BOX) continue;
        if (dy < -TEST_HEIGHT || dy > TEST_HEIGHT) continue;
        FixedMatrix m{};
        std::copy(&other->Rotation[0][0], &other->Rotation[0][0] + 9, &m.M[0][0]);
        // The other car is placed relative to the tested one, which sits at the origin; the gate
        // above keeps these offsets small enough for the 16-bit circle coordinates.
        m.T = {dx, dz, dy};
        SetMatrix(m);
        TransformCircles(CarCircleTree, gListB, CAR_CIRCLE_COUNT);
        // The tested car's circles are built only once a car is near, and then reused for the rest
        // of the loop.
        if (!ownCircles) {
            std::copy(&body.Rotation[0][0], &body.Rotation[0][0] + 9, &m.M[0][0]);
            m.T = {0, 0, 0};
            SetMatrix(m);
            TransformCircles(CarCircleTree, gListA, CAR_CIRCLE_COUNT);
            ownCircles = true;
        }
        CollideCircleLists(gListA, gListB);
        if (Contact.Count != 0) {
            Contact.BodyB = other;
            if (callback != nullptr) callback();
        }
    }
}

// Front and rear each span 400 either side of 0 and 2048, with 4096 to the turn; the rest is side.
// Exactly 3696, which is -400, gives no zone and so no damage.
ContactZone TestedCarZone(int32_t bearing) {
    if (bearing == 3696) return ZONE_NONE;
    if (bearing < 400 || bearing > 3696) return ZONE_FRONT;
    if (bearing >= 1648 && bearing < 2448) return ZONE_REAR;
    return ZONE_SIDE;
}

// Split in halves at 1024 and 3072, with no side zone: a car hit from the side still takes front
// or rear damage.
ContactZone OtherCarZone(int32_t bearing) {
    if (bearing == 3696) return ZONE_NONE;
    if (bearing >= 1024 && bearing < 3072) return ZONE_REAR;
    return ZONE_FRONT;
}

void SeparateCars(int32_t strength) {
    CarBody& a = *Contact.BodyA;
    CarBody& b = *Contact.BodyB;
    const LongVector u = {WrapSub(b.Position.x, a.Position.x), WrapSub(b.Position.y, a.Position.y),
                          0};
    // Cars at the same point give no direction to part in, so they are left where they are.
    if (u.x == 0 && u.y == 0) return;
    LongVector n = {0, 0, 0};
    NormalizeVector(u, n);
    // The normal is 4.12, so each car moves by strength world units and the gap opens by twice
    // that.
    const int32_t mx = WrapMul(n.x, strength) >> 12;
    const int32_t mz = WrapMul(n.y, strength) >> 12;
    b.Position.x = WrapAdd(b.Position.x, mx);
    b.Position.y = WrapAdd(b.Position.y, mz);
    a.Position.x = WrapSub(a.Position.x, mx);
    a.Position.y = WrapSub(a.Position.y, mz);
}

void CarContactEffects(int32_t a, int32_t b) {
    Car& carA = Cars[a];
    Car& carB = Cars[b];
    CarBody& bodyA = carA.Body;
    CarBody& bodyB = carB.Body;
    // The blow lands where the other car was before the counters push the two apart.
    const int32_t thetaA = BearingInFrame(bodyA, bodyB);
    carA.Countdown = static_cast<uint16_t>(carA.Countdown + 2);
    carB.Countdown = static_cast<uint16_t>(carB.Countdown + 2);
    const int32_t s = carA.Countdown + carB.Countdown;
    if (s > SEPARATE_FROM) {
        Contact.BodyA = &bodyA;
        Contact.BodyB = &bodyB;
        // The shift delays the push: a sum of 11 to 17 gives strength 0, and 18 is the first to
        // move the cars, by one unit each.
        SeparateCars((s - SEPARATE_FROM) >> 3);
        // The driver records must follow, or BodyToDriver in the callback would put a held car
        // back where it was.
        DriverToBody(CarAIs[a], bodyA);
        DriverToBody(CarAIs[b], bodyB);
    }
    const int64_t relative = RelativeSpeedSq(bodyA, bodyB);
    const int32_t v = IntSqrt(ClampToInt(relative));
    const int32_t blow = WrapMul(8, v);
    switch (TestedCarZone(thetaA)) {
        case ZONE_FRONT:
            AddFrontDamage(a, blow);
            break;
        case ZONE_REAR:
            AddRearDamage(a, blow);
            break;
        case ZONE_SIDE:
            // A blow on the side wears the tyres by the plain relative speed, not the eightfold
            // blow.
            carA.TyreCondition = WrapSub(carA.TyreCondition, v);
            break;
        case ZONE_NONE:
            break;
    }
    if (carA.TyreCondition < 0) carA.TyreCondition = 0;
    const ContactZone zoneB = OtherCarZone(BearingInFrame(bodyB, bodyA));
    if (zoneB == ZONE_FRONT) AddFrontDamage(b, blow);
    if (zoneB == ZONE_REAR) AddRearDamage(b, blow);
    if (HeldAndRacing(CarAIs[b]) && relative > HELD_JOLT_SQ) {
        // The step is run for what it does to height and attitude, so the ground position is saved
        // and put back. It starts from the surface under the other car's body.
        const int32_t x = bodyB.Position.x, z = bodyB.Position.y;
        bodyB.BodyLocator = bodyA.BodyLocator;
        for (SurfaceLocator& wheel : bodyB.WheelLocators) wheel = bodyA.BodyLocator;
        CarPhysicsStep(bodyB, 0, 0, 0);
        bodyB.Position.x = x;
        bodyB.Position.y = z;
    }
    bodyB.GripModel = 0;
    CrashEffects(b);
}

void CarContactCallback() {
    const auto a = static_cast<int32_t>(CurrentCar);
    const int32_t b = Contact.Index;
    if (a < 0 || a >= MAX_CARS || b < 0 || b >= MAX_CARS || a == b) return;
    // Must come before the velocities are averaged below: afterwards the relative speed is zero
    // and no blow would be left to measure.
    CarContactEffects(a, b);
    CarBody& bodyA = Cars[a].Body;
    CarBody& bodyB = Cars[b].Body;
    CarAI& aiA = CarAIs[a];
    CarAI& aiB = CarAIs[b];
    const int32_t yA = bodyA.Position.z, yB = bodyB.Position.z;
    const LongVector push = Contact.Push;
    const bool heldA = IsHeld(aiA), heldB = IsHeld(aiB);
    // The push points from a to b. Two free cars take half each; beside a held car the free one
    // takes it all and the held body returns to its driver's position. Two held cars are not moved
    // by it and are only refitted below.
    if (!heldA && !heldB) {
        MoveBody(bodyA, -DivTrunc(push.x, 2), -DivTrunc(push.y, 2));
        MoveBody(bodyB, DivTrunc(push.x, 2), DivTrunc(push.y, 2));
        DriverToBody(aiA, bodyA);
        DriverToBody(aiB, bodyB);
    } else if (!heldB) {
        MoveBody(bodyB, push.x, push.y);
        DriverToBody(aiB, bodyB);
        BodyToDriver(bodyA, aiA);
    } else if (!heldA) {
        MoveBody(bodyA, WrapNeg(push.x), WrapNeg(push.y));
        DriverToBody(aiA, bodyA);
        BodyToDriver(bodyB, aiB);
    }
    const LongVector mean = {DivTrunc(WrapAdd(bodyA.Velocity.x, bodyB.Velocity.x), 2),
                             DivTrunc(WrapAdd(bodyA.Velocity.y, bodyB.Velocity.y), 2),
                             DivTrunc(WrapAdd(bodyA.Velocity.z, bodyB.Velocity.z), 2)};
    // Both leave with the same velocity. Velocity64 has to match or the next step would integrate
    // the old one, and Speed is the new velocity along each car's own forward axis.
    for (CarBody* body : {&bodyA, &bodyB}) {
        body->Velocity = mean;
        body->Velocity64 = {WrapShl(mean.x, 6), WrapShl(mean.y, 6), WrapShl(mean.z, 6)};
        body->Speed = static_cast<int32_t>((static_cast<int64_t>(mean.x) * body->Rotation[0][2] +
                                            static_cast<int64_t>(mean.y) * body->Rotation[1][2]) >>
                                           12);
    }
    for (CarAI* ai : {&aiB, &aiA}) {
        // Only a driver nearly at a stop takes over the body's speed; a faster one keeps its own.
        if (ai->Speed > -10 && ai->Speed < 10) {
            const CarBody& body = Cars[ai == &aiA ? a : b].Body;
            ai->Speed = static_cast<int16_t>(body.Speed);
            ai->SpeedFine = static_cast<uint16_t>(static_cast<uint32_t>(body.Speed) << 6);
        }
    }
    // Comes last, since the speed copied above may be negative and a held car has to be stopped
    // before its driver steps again.
    RefitHeldCar(b, yA, yB, bodyA, bodyB);
    RefitHeldCar(a, yA, yB, bodyA, bodyB);
}

void ElasticContactResponse() {
    CarBody& a = *Contact.BodyA;
    CarBody& b = *Contact.BodyB;
    const LongVector push = Contact.Push;
    // The shares are unequal: b moves by twice the push and a by once, so the gap changes by three
    // times the push.
    b.Position.x = WrapAdd(b.Position.x, WrapMul(push.x, 2));
    b.Position.y = WrapAdd(b.Position.y, WrapMul(push.y, 2));
    a.Position.x = WrapSub(a.Position.x, push.x);
    a.Position.y = WrapSub(a.Position.y, push.y);

    // Closer than the separation distance: both move out from their midpoint to it.
    const LongVector gap = {WrapSub(b.Position.x, a.Position.x),
                            WrapSub(b.Position.y, a.Position.y), 0};
    const int64_t gapSq = int64_t{gap.x} * gap.x + int64_t{gap.y} * gap.y;
    // SeparationSq must be the square of Separation, as one decides and the other places.
    // Coincident centres are left out because they have no direction.
    if (gapSq < Contact.SeparationSq && gapSq != 0) {
        LongVector u = {0, 0, 0};
        NormalizeVector(gap, u);
        const int32_t midX = a.Position.x + DivTrunc(gap.x, 2);
        const int32_t midZ = a.Position.y + DivTrunc(gap.y, 2);
        const int32_t half = Contact.Separation / 2;
        a.Position.x = midX - ((u.x * half) >> 12);
        a.Position.y = midZ - ((u.y * half) >> 12);
        b.Position.x = midX + ((u.x * half) >> 12);
        b.Position.y = midZ + ((u.y * half) >> 12);
    }

    // Horizontal velocities towards their mean, vertical ones towards rest.
    const int32_t blend = Contact.VelocityBlend;
    // Both means are taken before either body changes, so the two blend towards the same value.
    // The blend is 4.12: 0 keeps the velocities, 4096 makes them equal.
    const int32_t meanX = DivTrunc(WrapAdd(a.Velocity.x, b.Velocity.x), 2);
    const int32_t meanZ = DivTrunc(WrapAdd(a.Velocity.y, b.Velocity.y), 2);
    for (CarBody* body : {&a, &b}) {
        LongVector& v = body->Velocity;
        v.x += static_cast<int32_t>((int64_t{meanX} - v.x) * blend >> 12);
        v.y += static_cast<int32_t>((int64_t{meanZ} - v.y) * blend >> 12);
        v.z -= static_cast<int32_t>(int64_t{v.z} * blend >> 12);
    }

    // The part of the relative velocity that closes along the push is turned round.
    if (push.x != 0 || push.y != 0) {
        LongVector n = {0, 0, 0};
        NormalizeVector({push.x, push.y, 0}, n);
        const int64_t closing = ((int64_t{b.Velocity.x} - a.Velocity.x) * n.x +
                                 (int64_t{b.Velocity.y} - a.Velocity.y) * n.y) >>
                                12;
        // Negative means the cars approach along the push. Taking the closing part from one and
        // giving it to the other reverses it: with a at 100 towards a resting b, closing is -100,
        // and a ends at 0 and b at 100.
        if (closing < 0) {
            const auto dx = static_cast<int32_t>(closing * n.x >> 12);
            const auto dz = static_cast<int32_t>(closing * n.y >> 12);
            a.Velocity.x += dx;
            a.Velocity.y += dz;
            b.Velocity.x -= dx;
            b.Velocity.y -= dz;
        }
    }
    for (CarBody* body : {&a, &b}) {
        body->Velocity64 = {WrapShl(body->Velocity.x, 6), WrapShl(body->Velocity.y, 6),
                            WrapShl(body->Velocity.z, 6)};
    }
}

void CircleDebugDiamond(const ContactCircle& circle, ScreenLineRecord out[4]) {
    // Draws at a quarter of world scale about (320, 240): a circle of radius 150 becomes a diamond
    // reaching 37 pixels from its centre.
    const int32_t cx = 320 + circle.X / 4;
    const int32_t cy = 240 + circle.Y / 4;
    const int32_t r = static_cast<int32_t>(circle.W >> 5) / 4;
    const int32_t px[4] = {cx, cx + r, cx, cx - r};
    const int32_t py[4] = {cy - r, cy, cy + r, cy};
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t j = (i + 1) & 3;
        out[i] = {px[i], py[i], px[j], py[j], DEBUG_LINE_WHITE};
    }
}

void DrawCircleDebug(const ContactCircle& circle) {
    ScreenLineRecord lines[4];
    CircleDebugDiamond(circle, lines);
    DrawDebugLines(lines, 4);
}

int32_t RepelComputerCars(int32_t n) {
    if (n > RunningOrderCount) n = RunningOrderCount;
    if (n > MAX_CARS) n = MAX_CARS;
    for (int32_t i = 1; i <= n; ++i) {
        CarAI* a = TrackOrder[i];
        if (a == nullptr || Cars[a->CarIndex].Controller != -1) continue;
        // Each pair is met once, and every later car is looked at, so this pass does not depend on
        // the order being sorted by distance.
        for (int32_t j = i + 1; j <= n; ++j) {
            CarAI* b = TrackOrder[j];
            if (b == nullptr || Cars[b->CarIndex].Controller != -1) continue;
            if (a->Speed == 0 && b->Speed == 0) continue;
            const int32_t along = b->Distance - a->Distance;
            const int32_t across = b->Lateral - a->Lateral;
            if (along < -REPEL_ALONG || along > REPEL_ALONG) continue;
            if (across < -REPEL_ACROSS || across > REPEL_ACROSS) continue;
            const int64_t dx = int64_t{b->X} - a->X, dz = int64_t{b->Z} - a->Z;
            // The push weakens with the squared distance. At dx = 256, near is 256, f is 10480 and
            // each car moves 10; at dx = 160 near reaches its floor of 100 and each moves 16.
            // Closer in, f stays fixed, so the move shrinks with the offset, and near can't be
            // zero in the division.
            const int64_t near = std::max<int64_t>(REPEL_NEAREST, (dx * dx + dz * dz) >> 8);
            const int64_t f = REPEL_STRENGTH / near;
            const auto px = static_cast<int32_t>(((dx * f) >> 12) / 64);
            const auto pz = static_cast<int32_t>(((dz * f) >> 12) / 64);
            a->X -= px;
            a->Z -= pz;
            b->X += px;
            b->Z += pz;
            // A free driver is switched to the held mode once it has been pushed.
            if (a->Mode == AI_FREE) a->Mode = AI_HELD_BY_REPEL;
            if (b->Mode == AI_FREE) b->Mode = AI_HELD_BY_REPEL;
        }
    }
    return 0;
}

// Aims at the point one step of Speed ahead of (x, z) on the old heading, seen from where the car
// is now. A car displaced sideways thus turns back towards that point, while a moving car still at
// (x, z) keeps its heading, apart from rounding.
void HeadingTowardsMove(CarAI& ai, int32_t x, int32_t z) {
    const int32_t tx = x + ((FixedSin(ai.Heading) * ai.Speed) >> 12);
    const int32_t tz = z + ((-(FixedCos(ai.Heading) * ai.Speed)) >> 12);
    const int32_t dx = tx - ai.X, dz = tz - ai.Z;
    // Heading 0 is towards -z and grows towards +x, whereas the arctangent counts from +x;
    // subtracting from a quarter turn, 1024, converts one to the other, and the mask keeps it
    // within 0 to 4095.
    ai.Heading = static_cast<int16_t>((1024 - FixedAtan2(-dz, dx)) & 0xFFF);
}
