// The car drawing: shadow, body levels, arms, wheels and helmet, and the scaled billboard.
#include "engine3d/car_drawing.h"

#include <utility>

#include "engine3d/car_wheels.h"
#include "engine3d/light_table.h"
#include "engine3d/model_drawers.h"
#include "engine3d/pipeline.h"
#include "platform/polygon_backend.h"
#include "platform/textures.h"

// Draws one car at a level of detail picked by its camera depth, and the screen squares used for
// markers and lamps. DrawCar wraps DrawCarBody, which finds the car's offset from the eye, rejects
// a car out of range or view, and then draws shadow, body, arms, wheels and helmet. The parts
// share one current matrix, so each step has to set the rotation and translation it needs before
// it draws. The squares go through Billboard, which projects a point with that same matrix and
// fills the caller's prim.
const int16_t CarShadowQuad[4][4] = {
    {-168, 0, -296, 0}, {-168, 0, 340, 0}, {168, 0, -296, 0}, {168, 0, 350, 0}};

namespace {

constexpr float CAR_DEPTH_BIAS = -0.009f;
constexpr uint32_t SHADOW_LIGHTS = 0xA0A0A0A0;  // code 160 on every corner
constexpr int32_t HELMET_FACING_LIMIT = 3500;  // R[2][2] at or above: the car points away

bool InRange(int32_t v) {
    return v >= -CAR_DRAW_RANGE && v <= CAR_DRAW_RANGE;
}

// The camera's rotation made current with no translation, and the car's offset from the eye;
// false when the car lies out of range along any axis.
bool CameraOffset(const CarDrawPose& body, const FixedMatrix& camera, LongVector& d) {
    FixedMatrix view{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) view.M[i][k] = camera.M[i][k];
    SetMatrix(view);
    SubVector(body.Position, camera.T, d);
    return InRange(d.x) && InRange(d.y) && InRange(d.z);
}

int32_t BodyLevel(int32_t depth) {
    if (depth < CAR_FAR_DEPTH) return 0;
    if (depth < CAR_MINIMAL_DEPTH) return 1;
    return 2;
}

// Counts the limits reached, so depth 899 gives 0, 900 gives 1, 1200 gives 2 and 2500 or more
// gives 3.
int32_t WheelLevel(int32_t depth) {
    int32_t level = 0;
    while (level < 3 && depth >= WHEEL_LEVEL_DEPTHS[level]) ++level;
    return level;
}

// R v >> 12 for a rotation alone.
LongVector Rotate(const FixedRotation& r, int32_t x, int32_t y, int32_t z) {
    FixedMatrix m{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) m.M[i][k] = r[i][k];
    LongVector out;
    TransformByMatrix(out, m, {x, y, z});
    return out;
}

void StoreColumn16(const LongVector& v, FixedRotation& m, int column) {
    m[0][column] = Low16(v.x);
    m[1][column] = Low16(v.y);
    m[2][column] = Low16(v.z);
}

void DrawShadow(const LongVector& s, int32_t sprite) {
    const float kept = LightTable[255];
    LightTable[255] = 255.0f;
    SetTranslationXYZ(s.x, s.y, s.z);
    SetTexturedTriangles();
    DrawSpriteModel(CarShadowQuad, sprite, SHADOW_LIGHTS);
    LightTable[255] = kept;
}

void DrawWheelAt(const LongVector& p, int32_t spin, int32_t level) {
    if (p.z < 0 || p.z > 32767) return;
    SetTranslationXYZ(p.x, p.y, p.z);
    DrawWheel(spin, level);
}

CarDrawn DrawCarBody(const CarModelData& data, const CarDrawPose& body, const FixedMatrix& camera,
                     uint32_t models, uint32_t hidden) {
    CarDrawn drawn;
    LongVector d;
    if (!CameraOffset(body, camera, d)) return drawn;

    LongVector t, s;
    // Both points are transformed while the camera's rotation alone is current, because d is in
    // world axes; after SetRotation(r) below, the same calls would turn it by the car's attitude
    // as well.
    TransformXYZ(d.x, d.y, d.z, t);
    TransformXYZ(WrapAdd(d.x, 8), WrapSub(d.y, 8), WrapSub(d.z, WrapAdd(5, body.Bump)), s);

    FixedRotation r;
    MultiplyMatrix(camera.M, body.Rotation, r);
    SetRotation(r);
    if (!InsideViewWedge(t.x, t.z, 256) || t.z > Projection.FarWhole) return drawn;

    FixedRotation w;
    SteeredWheelRotation(r, body.SteerCos, body.SteerSin, w);

    drawn.ShadowSprite = CarSpriteBase;
    // The sum picks one of the four shadows InitializeModels loads in a row: hidden 0 gives the
    // base, 1 gives base + 2, 2 gives base + 1 and 3 gives base + 3.
    if (hidden & 1) drawn.ShadowSprite += 2;
    if (hidden & 2) drawn.ShadowSprite += 1;
    DrawShadow(s, drawn.ShadowSprite);

    drawn.BodyLevel = BodyLevel(t.z);
    const int32_t wheelLevel = WheelLevel(t.z);
    SetTranslationXYZ(t.x, t.y, t.z);
    switch (drawn.BodyLevel) {
        case 0:
            DrawModelChainMasked(ModelTable.Models[models & 0xFF], static_cast<int32_t>(hidden));
            break;
        case 1:
            // The far model's front wing is part 2, so bit 1 moves up to bit 2: hidden 3 becomes
            // mask 5. The higher bits are dropped.
            DrawModelChainMasked(ModelTable.Models[models >> 8 & 0xFF],
                                 static_cast<int32_t>((hidden & 1) | (hidden & 2) << 1));
            break;
        default:
            DrawModelChainMasked(ModelTable.Models[models >> 16 & 0xFF], 0);
            return drawn;
    }

    if (drawn.BodyLevel == 0) {
        drawn.Arms = true;
        for (uint32_t k = 0; k < data.ArmPairCount && k < CAR_ARM_PAIRS; ++k) {
            CarPoint pair[2] = {data.ArmPoints[2 * k], data.ArmPoints[2 * k + 1]};
            DrawSuspensionArm(pair);
            for (CarPoint& end : pair) end.Lateral = static_cast<int16_t>(-end.Lateral);
            DrawSuspensionArm(pair);
        }
    }

    // Each wheel's centre is placed from the car's matrix before any wheel moves it.
    drawn.WheelLevel = wheelLevel;
    SetRotation(r);
    SetTranslationXYZ(t.x, t.y, t.z);
    LongVector centre[4];
    for (int wheel = 0; wheel < 4; ++wheel) {
        const ShortVector& c = data.WheelPos[wheel];
        TransformXYZ(c.x, c.y, c.z, centre[wheel]);
    }
    // The spin wraps after 1024 units of wheel angle: 1023 gives 4092 and 1024 gives 0. The rear
    // pair goes first while r is still current; the front pair needs the steered w.
    DrawWheelAt(centre[2], (body.RearWheelAngle * 4) & 4095, wheelLevel);
    DrawWheelAt(centre[3], (body.RearWheelAngle * 4) & 4095, wheelLevel);
    SetRotation(w);
    DrawWheelAt(centre[0], (body.FrontWheelAngle * 4) & 4095, wheelLevel);
    DrawWheelAt(centre[1], (body.FrontWheelAngle * 4) & 4095, wheelLevel);

    // 3500 of 4096 is the cosine of about 31 degrees, so the helmet is left out when the car's
    // heading is within that angle of the view direction.
    if (t.z < CAR_FAR_DEPTH && HelmetModel != 0 && r[2][2] < HELMET_FACING_LIMIT) {
        drawn.Helmet = true;
        SetRotation(r);
        SetTranslationXYZ(t.x, t.y, t.z);
        LongVector h;
        // Up is negated to undo the sign LoadCarModel stores. The point goes through r before the
        // lean is set, so the head turns about its own position and does not swing around the car.
        TransformXYZ(data.HelmetPos.Lateral, -data.HelmetPos.Up, data.HelmetPos.Forward, h);
        FixedRotation lean, head;
        HelmetRotation(body.YawRate, lean);
        MultiplyMatrix(r, lean, head);
        SetRotation(head);
        SetTranslationXYZ(h.x, h.y, h.z);
        DrawModelChainLit(ModelTable.Models[HelmetModel]);
    }
    return drawn;
}

}  // namespace

void SteeredWheelRotation(const FixedRotation& r, int32_t steerCos, int32_t steerSin,
                          FixedRotation& w) {
    LongVector axle = Rotate(r, steerCos, 0, WrapNeg(steerSin));
    // A component of 4096 becomes 37 * 4096 * 4096 / 45 = 13794599, and the shift leaves 3367.
    for (int32_t* v : {&axle.x, &axle.y, &axle.z}) *v = DivTrunc(WrapMul(37 * *v, 4096), 45) >> 12;
    StoreColumn16(axle, w, 0);
    StoreColumn16(Rotate(r, 0, 4096, 0), w, 1);
    StoreColumn16(Rotate(r, steerSin, 0, steerCos), w, 2);
}

void HelmetRotation(int32_t yawRate, FixedRotation& h) {
    const int32_t a = yawRate >> 6;
    const int32_t c = FixedCos(a), s = FixedSin(a);
    // The product of a turn about the up axis and a roll about the forward axis, both by angle a.
    // Yaw rate 0 gives the identity, as c is then 4096 and s is 0.
    const int32_t rows[3][3] = {{(c * c) >> 12, (c * s) >> 12, -s},
                                {-s, c, 0},
                                {(c * s) >> 12, (s * s) >> 12, c}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) h[i][k] = static_cast<int16_t>(rows[i][k]);
}

CarDrawn DrawCar(const CarModelData* data, const CarDrawPose& body, const FixedMatrix& camera,
                 uint32_t models, uint32_t hidden) {
    // The bias is set and cleared here and not in DrawCarBody, whose early returns would otherwise
    // each have to restore it.
    SetDepthBias(CAR_DEPTH_BIAS);
    const CarDrawn drawn =
        DrawCarBody(data != nullptr ? *data : DefaultCarModelData, body, camera, models, hidden);
    SetTexturedTriangles();
    SetDepthBias(0.0f);
    return drawn;
}

void DrawSuspensionArm(const CarPoint pair[2]) {
    const CarPoint& a = pair[0];
    const CarPoint& b = pair[1];
    const int16_t vertices[6][3] = {
        {static_cast<int16_t>(a.Lateral - 3), a.Up, a.Forward},
        {a.Lateral, static_cast<int16_t>(a.Up - 6), a.Forward},
        {static_cast<int16_t>(a.Lateral + 3), a.Up, a.Forward},
        {static_cast<int16_t>(b.Lateral - 3), b.Up, b.Forward},
        {b.Lateral, static_cast<int16_t>(b.Up - 6), b.Forward},
        {static_cast<int16_t>(b.Lateral + 3), b.Up, b.Forward},
    };
    TransformBatch(vertices, 0, 6, sizeof vertices[0]);
    SetUntexturedTriangles();
    struct Strip {
        int corner[4];
        int32_t light[4];
    };
    static constexpr Strip STRIPS[2] = {{{1, 4, 0, 3}, {1, 1, 1, 0}}, {{2, 1, 5, 4}, {5, 5, 5, 0}}};
    for (const Strip& strip : STRIPS) {
        ScreenVertex* c[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = &VertexBuffer[strip.corner[k]];
            const int32_t l = strip.light[k];
            // Set per strip, just before drawing, because the strips share vertices 1 and 4:
            // vertex 1 has light 1 in the first strip and 5 in the second. Wet shading lifts 0 to
            // 32 and 5 to 2 + 1 + 32 = 35.
            c[k]->Light = static_cast<float>(WetShading != 0 ? (l >> 1) + (l >> 2) + 32 : l);
        }
        DrawTriangleClipped(c[0], c[1], c[2], c[3]);
        DrawTriangleClipped(c[1], c[3], c[2], c[0]);
    }
    SetTexturedTriangles();
}

namespace {

// A sprite square at a camera-relative point, scaled by depth and tinted.
int32_t Billboard(const ShortVector& point, int32_t size, uint32_t colour, bool translucent,
                  Prim* prim, int32_t sprite) {
    int16_t screen[2] = {0, 0};
    const int32_t d = TransformPointPersp(point, screen);
    const int32_t depth = 4 * d;
    const uint32_t position =
        static_cast<uint16_t>(screen[0]) | static_cast<uint32_t>(static_cast<uint16_t>(screen[1]))
                                               << 16;
    // The refusals come before the prim is touched. Depth is a multiple of 4, so the nearest one
    // drawn is 92, and the lower limit also keeps zero out of the division below.
    if (depth < 90 || depth > 28000 || position == 0) return 0;
    if (sprite < 0 || sprite >= SPRITE_TABLE_SIZE) return 0;
    SetPrimUVFromFrame(&SpriteTable[sprite], prim);
    SetPrimAlpha(prim, translucent ? 1 : 0);
    const int32_t half = DivTrunc(WrapMul(WrapMul(size, 4), Projection.Distance), depth);
    SetPrimSquare(position, static_cast<float>(depth), static_cast<float>(half), colour, prim);
    // The square's top and bottom rows change places.
    std::swap(prim->Corner[0].Y, prim->Corner[2].Y);
    std::swap(prim->Corner[1].Y, prim->Corner[3].Y);
    DrawPrim(prim);
    return 1;
}

}  // namespace

int32_t DrawBillboardScaled(const ShortVector& point, int32_t size, Prim* prim, int32_t sprite) {
    return Billboard(point, size, 0x808080, size < 0, prim, sprite);
}

int32_t DrawGlowBillboard(const ShortVector& point, int32_t size, uint32_t colour, Prim* prim,
                          int32_t sprite) {
    return Billboard(point, size, colour, true, prim, sprite);
}

int32_t DrawCarGlow(const CarDrawPose& body, const FixedMatrix& camera, Prim* prim,
                    int32_t sprite) {
    LongVector d;
    if (!CameraOffset(body, camera, d)) return 0;
    FixedMatrix car{};
    TransformXYZ(d.x, d.y, d.z, car.T);
    MultiplyMatrix(camera.M, body.Rotation, car.M);
    LongVector light;
    TransformByMatrix(light, car, {CAR_RAIN_LIGHT[0], CAR_RAIN_LIGHT[1], CAR_RAIN_LIGHT[2]});
    // The billboard takes 16-bit coordinates. An offset of 32000 along all three axes can turn
    // into a single component of about 55400, which would not fit.
    for (const int32_t v : {light.x, light.y, light.z})
        if (v < -32768 || v > 32767) return 0;
    FixedMatrix identity{};
    for (int i = 0; i < 3; ++i) identity.M[i][i] = 4096;
    // The light is already in camera space, so the billboard's own transform must leave it as it
    // is.
    SetMatrix(identity);
    return DrawGlowBillboard({Low16(light.x), Low16(light.y), Low16(light.z)}, RAIN_LIGHT_SIZE,
                             RAIN_LIGHT_COLOUR, prim, sprite);
}

uint32_t WheelSurfaceColour(uint16_t wheelSurfaces, int32_t wheel) {
    static constexpr uint32_t COLOURS[5] = {0xA8ACB4, 0xA8ACB4, 0x9C9C98, 0x4E7A3A, 0xB49A70};
    // Wheel 0 shifts by 12 and wheel 3 by 0, and the nibble's top bit is ignored: for surfaces
    // 0x0B00, wheel 1 reads 0xB & 7 = 3, grass.
    const int32_t code = wheelSurfaces >> (12 - 4 * (wheel & 3)) & 0x7;
    return code < 5 ? COLOURS[code] : COLOURS[0];
}
