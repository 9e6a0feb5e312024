// Tyre tracks and spray behind the cars' wheels.
#include "engine3d/tyre_tracks.h"

#include <cstdlib>

#include "engine3d/car_models.h"
#include "platform/prim_buffers.h"
#include "platform/textures.h"

// Keeps tyre marks in a ring of edge pairs and spray in a fixed pool of particles, and draws both
// as textured quads relative to the eye. AddTyreTrack stamps records with TrackFrame;
// DrawTyreTracks raises that number, joins neighbouring records whose stamps are consecutive, then
// moves the ring's head, so it must run once per frame. Spray goes through SpawnSpray, UpdateSpray
// and DrawSpray, and a particle's slot is free once its Life reaches 0. Both draw functions leave
// the camera's rotation with a zero translation as the current matrix.
TyreTrack TyreTracks[TYRE_TRACK_COUNT];
int32_t TrackHead = 0;
int32_t TrackFrame = 0;

SprayParticle Spray[SPRAY_COUNT];
// SprayRandom rewrites this on every call, so a given seed and call order repeat the same spray.
int32_t SpraySeed = 0x2545F491;

namespace {

// Tracks and spray are drawn only this far along the ground from the eye.
constexpr int32_t EFFECT_VIEW_LIMIT = 8000;
constexpr int32_t TRACK_WIDTH = 40;

// The sum is taken in 64 bits because two large coordinates can overflow 32.
int32_t Mid(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t{a} + b) / 2);
}

// The wheel centre a record was laid at: its edge points lie evenly either side of it.
LongVector Centre(const TyreTrack& t) {
    return {Mid(t.Left.x, t.Right.x), Mid(t.Left.y, t.Right.y), Mid(t.Left.z, t.Right.z)};
}

// Tests a square on the ground, x and y only; height plays no part.
bool NearEye(const LongVector& p, const LongVector& eye) {
    const int32_t dx = WrapSub(p.x, eye.x);
    const int32_t dy = WrapSub(p.y, eye.y);
    return dx >= -EFFECT_VIEW_LIMIT && dx <= EFFECT_VIEW_LIMIT && dy >= -EFFECT_VIEW_LIMIT &&
           dy <= EFFECT_VIEW_LIMIT;
}

// Points should pass NearEye first: within 8000 units x and y fit the 16 bits kept here.
ShortVector FromEye(const LongVector& p, const LongVector& eye) {
    return {Low16(WrapSub(p.x, eye.x)), Low16(WrapSub(p.y, eye.y)), Low16(WrapSub(p.z, eye.z))};
}

// CurrentMatrix = the camera's rotation with a zero translation.
void LoadCameraRotation(const FixedMatrix& camera) {
    // The eye is already subtracted by FromEye, so a translation left in would count it twice.
    FixedMatrix rotation = camera;
    rotation.T = {0, 0, 0};
    SetMatrix(rotation);
}

}  // namespace

void ClearTyreTracks() {
    for (TyreTrack& t : TyreTracks) t = {{0, 0, 0}, TRACK_EMPTY, {0, 0, 0}, TRACK_EMPTY};
    TrackHead = 0;
    TrackFrame = 0;
}

void AddTyreTrack(const LongVector& carPosition, const ShortVector& wheelOffset,
                  int32_t slotOffset) {
    LongVector centre;
    // Uses the current matrix, so the car's rotation must be loaded before the call.
    TransformPoint(wheelOffset, centre);
    AddVector(centre, carPosition, centre);

    // A wheel keeps its slotOffset while the head moves on one per frame, so its successive marks
    // fall in neighbouring records, which is what lets DrawTyreTracks join them.
    const int32_t index = ModNonNeg(TrackHead + slotOffset, TYRE_TRACK_COUNT);
    TyreTrack& track = TyreTracks[index];
    TyreTrack& before = TyreTracks[(index + TYRE_TRACK_COUNT - 1) % TYRE_TRACK_COUNT];
    // With no earlier mark the previous centre equals this one, the length is 0 and the new record
    // shrinks to a point, from which the next strip widens.
    if (before.Stamp == TRACK_EMPTY) before.Left = before.Right = centre;

    const LongVector previous = Centre(before);
    // The two differences are taken in opposite directions so that (dy, dx) is perpendicular to
    // the movement. Moving 100 along x gives dx -100, dy 0 and half (0, -20), putting the edges 20
    // either side of the centre.
    const int32_t dx = WrapSub(previous.x, centre.x);
    const int32_t dy = WrapSub(centre.y, previous.y);
    const int32_t length = SquareRoot(WrapAdd(WrapMul(dx, dx), WrapMul(dy, dy)));
    LongVector half{0, 0, 0};
    // A wheel that has not moved has no direction, and dividing by its length would fail.
    if (length != 0) {
        half.x = WrapMul(TRACK_WIDTH, dy) / length / 2;
        half.y = WrapMul(TRACK_WIDTH, dx) / length / 2;
    }
    SubVector(centre, half, track.Left);
    AddVector(centre, half, track.Right);
    track.Stamp = track.Stamp2 = TrackFrame;
}

int32_t DrawTyreTracks(const FixedMatrix& camera) {
    ++TrackFrame;
    LoadCameraRotation(camera);
    const TextureRect& sprite = SpriteTable[EffectSprites[EFFECT_TYRE_TRACK]];
    int32_t drawn = 0;
    for (int32_t i = 1; i < TYRE_TRACK_COUNT; ++i) {
        const TyreTrack& track = TyreTracks[i];
        const TyreTrack& before = TyreTracks[i - 1];
        // Stamps 7 and 8 make a strip; 7 and 9 do not. This keeps a wheel's separate skids apart,
        // and the newest record from the oldest one that follows it in the ring.
        if (track.Stamp == TRACK_EMPTY || before.Stamp + 1 != track.Stamp) continue;
        if (track.Left.x == 0 || before.Left.x == 0) continue;
        if (!NearEye(track.Left, camera.T)) continue;

        const ShortVector points[4] = {
            FromEye(before.Left, camera.T), FromEye(before.Right, camera.T),
            FromEye(track.Left, camera.T), FromEye(track.Right, camera.T)};
        Prim prim{};
        bool inFront = true;
        for (int k = 0; k < 4 && inFront; ++k) {
            int16_t screen[2];
            const int32_t quarter = TransformPointPersp(points[k], screen);
            // The projection returns a quarter of the depth, so the smallest value accepted is 3
            // (12 units). One corner nearer than that drops the whole strip, as its screen
            // position would be unusable.
            inFront = 4 * quarter >= 10;
            prim.Corner[k].X = screen[0];
            prim.Corner[k].Y = screen[1];
            prim.Corner[k].Z = static_cast<float>(4 * quarter);
        }
        if (!inFront) continue;
        SetPrimUVFromFrame(&sprite, &prim);
        SetPrimRGB(&prim, 128.0f, 128.0f, 128.0f);
        for (PrimVertex& corner : prim.Corner) corner.Alpha = 0.0f;
        DrawPrim(&prim);
        ++drawn;
    }
    AdvanceTrackHead();
    return drawn;
}

void AdvanceTrackHead() {
    TrackHead = (TrackHead + 1) % TYRE_TRACK_COUNT;
}

int32_t SprayRandom(int32_t n) {
    // Unsigned arithmetic lets the doubling and subtraction wrap without signed overflow.
    const auto seed = static_cast<uint32_t>(SpraySeed);
    const uint32_t next =
        (2u * seed - 0x60D6B38Eu) ^ static_cast<uint32_t>(SpraySeed >> 16) ^ 0x55555555u;
    SpraySeed = static_cast<int32_t>(next);
    // The top ten bits give -512 to 511, so the result is centred on zero: n = 48 yields -24 to
    // 23, n = 8 yields -4 to 3.
    return WrapMul(n, SpraySeed >> 22) >> 10;
}

void ClearSpray() {
    for (SprayParticle& p : Spray) p.Life = 0;
}

// Fills dead slots from the start of the pool; when none is left the rest of `count` is dropped.
// The values named Z go to y, the second ground axis, since z is the height here.
void SpawnSpray(const LongVector& at, int32_t speedX, int32_t speedZ, int32_t count) {
    for (SprayParticle& p : Spray) {
        if (count <= 0) break;
        if (p.Life > 0) continue;
        --count;
        // Separate statements: the draws' order is the spray's pattern.
        const int32_t offsetX = SprayRandom(48);
        const int32_t offsetZ = SprayRandom(48);
        p.Position = {WrapAdd(at.x, offsetX), WrapAdd(at.y, offsetZ), at.z};
        p.Previous = p.Position;
        const int32_t spreadX = SprayRandom(1024);
        const int32_t spreadZ = SprayRandom(1024);
        const int32_t rise = SprayRandom(1024);
        // Velocities are in 1/64 units: the spray trails at half the car's speed and rises.
        p.Velocity = {WrapAdd(WrapMul(speedX, 32), spreadX), WrapAdd(WrapMul(speedZ, 32), spreadZ),
                      -1280 + rise};
        // Lasts 8 to 15 updates.
        p.Life = 12 + SprayRandom(8);
    }
}

void UpdateSpray() {
    for (SprayParticle& p : Spray) {
        if (p.Life <= 0) continue;
        p.Previous = p.Position;
        // Negative z is up, so this is gravity. It acts before the move: a rise of -1280 becomes
        // -1152, or 18 units up in the first update, and is used up after ten.
        p.Velocity.z = WrapAdd(p.Velocity.z, 128);
        p.Position = {WrapAdd(p.Position.x, p.Velocity.x >> 6),
                      WrapAdd(p.Position.y, p.Velocity.y >> 6),
                      WrapAdd(p.Position.z, p.Velocity.z >> 6)};
        --p.Life;
    }
}

int32_t DrawSpray(const FixedMatrix& camera, int32_t sprite) {
    LoadCameraRotation(camera);
    const TextureRect& frame = SpriteTable[sprite];
    int32_t drawn = 0;
    for (const SprayParticle& p : Spray) {
        if (p.Life <= 0 || !NearEye(p.Position, camera.T)) continue;
        int16_t screen[2];
        const int32_t quarter = TransformPointPersp(FromEye(p.Position, camera.T), screen);
        // Must come before the division below, which a depth of 0 would break.
        if (4 * quarter < 10) continue;
        // A droplet about 12 units across, fading as it ages.
        const float half =
            static_cast<float>(Projection.Distance) * 6.0f / static_cast<float>(4 * quarter);
        Prim prim{};
        const float x = screen[0];
        const float y = screen[1];
        const float corners[4][2] = {
            {x - half, y - half}, {x + half, y - half}, {x - half, y + half}, {x + half, y + half}};
        for (int k = 0; k < 4; ++k) {
            prim.Corner[k].X = corners[k][0];
            prim.Corner[k].Y = corners[k][1];
            prim.Corner[k].Z = static_cast<float>(4 * quarter);
        }
        SetPrimUVFromFrame(&frame, &prim);
        // Falls from 216 at Life 15 to 104 at Life 1.
        const float shade = static_cast<float>(96 + 8 * p.Life);
        SetPrimRGB(&prim, shade, shade, shade);
        SetPrimAlpha(&prim, 1);
        DrawPrim(&prim);
        ++drawn;
    }
    return drawn;
}
