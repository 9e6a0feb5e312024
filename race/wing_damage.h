// Wing damage, the wing debris that flies off a car and the computer cars' pit-stop requests,
// with the repair at the end of a stop.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

constexpr int16_t FRONT_WING_LIMIT = 10000;
constexpr int16_t REAR_WING_LIMIT = 4000;
constexpr int32_t FRONT_WING_SKILL = 3500;  // a computer car's skill kept without its front wing
constexpr int32_t REAR_WING_SKILL = 3250;   // and without its rear wing
constexpr int16_t DEBRIS_LIFE = 100;

// The data of one debris task: a wing tumbling along the ground.
struct Debris {
    FixedMatrix Attitude;  // rotation turned every step; the translation is not used
    int32_t X, Z, Y;       // y grows towards the ground
    int16_t Life;          // steps left
    int16_t Gravity;       // added to VY every step
    int32_t FloorY;        // the largest y the part reaches
    int16_t VX, VZ, VY;    // 1/16 world units per step
    int16_t SpinX, SpinY, SpinZ;
    int16_t ExtentX, ExtentY, ExtentZ;  // half sizes of the part's box
    int32_t Spare;
    int32_t Model;   // the car's first model
    int16_t Drag;    // velocity kept per step, 4.12
    int16_t Part;    // 1 front wing, 0 rear wing
    int16_t OffsetX, OffsetY, OffsetZ;
    int16_t Bounce;  // velocity kept at a bounce, 4.12
};

// A burst of grey smoke: four puffs that start at one place.
constexpr int32_t SMOKE_PUFFS = 4;
constexpr uint32_t SMOKE_GREY = 0x808080u;
struct SmokePuff {
    int32_t X, Z, Y;
    int16_t VX, VZ, VY;  // 1/16 world units per step
    int16_t Angle;       // 4096 per turn
    int16_t Size;        // even, 4 to 18
    uint32_t Colour;     // 0xRRGGBB
};
struct SmokeBurst {
    SmokePuff Puffs[SMOKE_PUFFS];
};

// The view camera preset; debris objects are made only while it is not 0.
extern uint32_t CurrentCameraPreset;

// A blow to a wing (nothing with damage off or on the bonus circuit); a hard enough blow past the
// limit takes the wing off.
void AddFrontDamage(int32_t car, int32_t amount);
void AddRearDamage(int32_t car, int32_t amount);
// The wing comes off: the lost-wing flag, a computer car's skill and, when the camera preset and
// a free task allow it, a debris object.
void SpawnFrontWingDebris(int32_t car);
void SpawnRearWingDebris(int32_t car);

// The debris task: size (TASK_SIZE), update, draw; every other message answers 0.
int32_t DebrisTaskHandler(void* data, int32_t message);
// 1 while the object lives, 0 once its life has run out.
int32_t UpdateDebris(Debris& debris);
// Turns the attitude by the spin and tests the eight corners of the part's box against the floor
// `clearance` below the part; returns the deepest penetration.
int32_t BounceDebrisCorners(Debris& debris, const int16_t spin[3], const int16_t extent[3],
                            int32_t clearance);
// Draws the wing: the part `Part` along the chain of model `Model`, turned by the attitude and
// seen from SceneCamera. Nothing for a model or part the table does not hold.
void DrawDebris(const Debris& debris);

// Per step for every computer car, after its lap lines: planned and forced stops, and the repair
// at the end of a stop.
void UpdateComputerPitStops(int32_t car);
// Asks for a stop of duration sixtieths of a second; refused on the bonus circuit, while a stop
// is under way, on the last lap, once the leader has finished and while the team-mate stops.
// Returns 1 when granted.
int32_t RequestPitStop(int32_t car, int32_t duration);

// Fills a burst at `base`: each puff with the velocity x 16 plus a spread of -32 to 31 in each
// component, an angle and an even size from 4 to 18, drawn from the shared game generator in that
// order, puff after puff. The race does not call it.
void InitSmokeBurst(SmokeBurst& burst, const LongVector& velocity, const LongVector& base);
