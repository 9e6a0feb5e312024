// Drawing one car of the race: its shadow, the body at one of three levels of detail and, close
// to the camera, the suspension arms, the four wheels and the driver's helmet; and the scaled
// billboard the race puts over a car as its position marker.
#pragma once

#include <cstdint>

#include "engine3d/car_models.h"
#include "engine3d/geometry.h"
#include "platform/prim_buffers.h"

// What the car drawing reads of a car's body: its attitude and position (world order x, z, y),
// the suspension bump, the steered wheels' cosine and sine, the wheels' spin angles and the yaw
// rate the driver's head leans with.
struct CarDrawPose {
    FixedRotation Rotation;
    LongVector Position;
    int32_t Bump;
    int32_t SteerCos, SteerSin;
    uint16_t FrontWheelAngle, RearWheelAngle;
    int32_t YawRate;
};

// The pose of any body record with the fields of the race's car body.
template <typename Body>
CarDrawPose CarPoseOf(const Body& body) {
    CarDrawPose pose{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) pose.Rotation[r][c] = body.Rotation[r][c];
    pose.Position = body.Position;
    pose.Bump = body.Bump;
    pose.SteerCos = body.SteerCos;
    pose.SteerSin = body.SteerSin;
    pose.FrontWheelAngle = body.FrontWheelAngle;
    pose.RearWheelAngle = body.RearWheelAngle;
    pose.YawRate = body.YawRate();
    return pose;
}

// The shadow's four car-local corners (lateral, up, forward, unused): 8 bytes each, as the
// sprite-model drawer reads them.
extern const int16_t CarShadowQuad[4][4];

// The body levels change at these camera depths, the wheel levels at the three after them.
constexpr int32_t CAR_FAR_DEPTH = 2000;
constexpr int32_t CAR_MINIMAL_DEPTH = 5000;
constexpr int32_t WHEEL_LEVEL_DEPTHS[3] = {900, 1200, 2500};
// A car further than this from the camera along any world axis is not drawn.
constexpr int32_t CAR_DRAW_RANGE = 32000;

// The three model indices of a car packed for DrawCar: near, far and minimal in bytes 0 to 2.
constexpr uint32_t PackCarModels(uint32_t nearModel, uint32_t farModel, uint32_t minimalModel) {
    return (nearModel & 0xFF) | (farModel & 0xFF) << 8 | (minimalModel & 0xFF) << 16;
}

// What one DrawCar call drew: the body level (-1 nothing at all), the wheel level (-1 no wheels),
// whether the arms and the helmet were drawn, and the shadow sprite.
struct CarDrawn {
    int32_t BodyLevel = -1;
    int32_t WheelLevel = -1;
    bool Arms = false;
    bool Helmet = false;
    int32_t ShadowSprite = -1;
};

// Draws one car seen by the camera (rotation world to camera, translation the eye). `data` null
// draws with DefaultCarModelData; `models` packs the model indices (PackCarModels); bit k of
// `hidden` hides part k of the near model, and bits 0 and 1 (the lost rear and front wings) also
// pick the shadow sprite and hide the far model's parts 0 and 2. Leaves the depth bias at 0, the
// triangle path textured and LightTable as it found it; the current matrix is changed.
CarDrawn DrawCar(const CarModelData* data, const CarDrawPose& body, const FixedMatrix& camera,
                 uint32_t models, uint32_t hidden);

// The front wheels' rotation for a car drawn with rotation r (camera x body): turned by the
// steering (the body's steer cosine and sine) and narrowed to 37/45 across the axle.
void SteeredWheelRotation(const FixedRotation& r, int32_t steerCos, int32_t steerSin,
                          FixedRotation& w);
// The driver's head leaning with the car's yaw rate (radians x 4096 x 64 per step).
void HelmetRotation(int32_t yawRate, FixedRotation& h);

// One suspension arm between the two points of a pair (outer end, inner end), through the
// current matrix: two dark strips, each drawn from both sides.
void DrawSuspensionArm(const CarPoint pair[2]);

// A sprite as a screen square at a camera-relative point (through the current rotation), its half
// width 4 x `size` world units seen at the point's depth; a negative size draws it translucent. The prim is
// the caller's. Returns 1 when drawn, 0 when the point is too near (camera depth below 90), too
// far (above 28000) or projects to the packed screen position 0.
int32_t DrawBillboardScaled(const ShortVector& point, int32_t size, Prim* prim, int32_t sprite);

// The same square tinted `colour` (0xRRGGBB) and always translucent: the glow of a lamp (the
// start lights' lamps, a car's rain light). Returns 1 when drawn, as DrawBillboardScaled.
int32_t DrawGlowBillboard(const ShortVector& point, int32_t size, uint32_t colour, Prim* prim,
                          int32_t sprite);

// Where a car's rain light sits on the car (lateral, up, forward): low on the back of the
// gearbox.
constexpr int16_t CAR_RAIN_LIGHT[3] = {0, -34, -300};
constexpr uint32_t RAIN_LIGHT_COLOUR = 0xFF2414;
constexpr int32_t RAIN_LIGHT_SIZE = 12;
// A car's rain light seen by the camera: the glow sprite tinted red at CAR_RAIN_LIGHT. Changes
// the current matrix. Returns 1 when drawn; 0 for a car out of range (as DrawCar) or a light
// the billboard does not draw.
int32_t DrawCarGlow(const CarDrawPose& body, const FixedMatrix& camera, Prim* prim,
                    int32_t sprite);

// The colour (0xRRGGBB) of what wheel `wheel` (0 to 3) throws up from the surface code under it
// (the nibbles of a body's wheel surfaces, wheel 0 at the top): spray off the tarmac (0), the
// kerbs (1) and the aprons (2), grass (3), gravel dust (4); the codes above are tarmac.
uint32_t WheelSurfaceColour(uint16_t wheelSurfaces, int32_t wheel);
