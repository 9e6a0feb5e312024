// Wing damage, wing debris and the computer cars' pit-stop requests.
#include "race/wing_damage.h"

#include <cstring>

#include "engine3d/model.h"
#include "engine3d/model_drawers.h"
#include "race/game_vars_block.h"
#include "race/scene_camera.h"
#include "race/race_tasks.h"
#include "platform/draw_modes.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_random.h"
#include "race/race_step.h"
#include "race/rosters.h"

// Turns blows to a car's wings into lost skill and a tumbling piece of wing, and decides when a
// car asks for a pit stop. Damage adds up per wing until a hard blow takes the wing off, which
// sets a bit in EventFlags. That bit blocks a second loss, prompts a pit request and is cleared
// when the stop completes, together with the damage and the skill penalty. The loose piece lives
// as a task that moves, bounces and draws itself until its life runs out. Smoke bursts are filled
// in here too.
uint32_t CurrentCameraPreset = 0;

namespace {

constexpr int32_t BLOW_TO_LOSE = 32;  // a blow must be harder than this to take a wing off
// In sixtieths of a second, so the range is 5 to 15 seconds.
constexpr int16_t PIT_LENGTH_MIN = 300, PIT_LENGTH_MAX = 900;

bool DamageApplies() {
    return GameVars.Circuit != BONUS_CIRCUIT && GameVars.Damage != 0;
}

// The kept share is in 4096ths: 3072 turns a skill of 1000 into 750, and RegainSkill with the same
// share brings back 1000. The product is taken in 64 bits so that it can't overflow before the
// division.
void LoseSkill(Car& car, int32_t kept) {
    if (car.Controller == -1) car.BaseSkill = static_cast<int32_t>(
        (static_cast<int64_t>(car.BaseSkill) * kept) / 4096);
}

void RegainSkill(Car& car, int32_t kept) {
    car.BaseSkill = static_cast<int32_t>((static_cast<int64_t>(car.BaseSkill) * 4096) / kept);
}

void SpawnWingDebris(int32_t index, uint8_t flag, int16_t part, int32_t kept) {
    if (index < 0 || index >= MAX_CARS) return;
    Car& car = Cars[index];
    // A wing already lost neither spawns a second piece nor costs skill again.
    if (car.EventFlags & flag) return;
    // The flag is the simulation's: both linked machines set it, whatever their camera shows.
    car.EventFlags = static_cast<uint8_t>(car.EventFlags | flag);
    void* data = nullptr;
    // Without a piece to show, the flag above and the skill loss below still take effect, so the
    // race runs the same with or without debris.
    if (CurrentCameraPreset != 0 && SpawnTaskService != nullptr) {
        data = SpawnTaskService(DebrisTaskHandler);
    }
    if (data != nullptr) {
        auto& d = *static_cast<Debris*>(data);
        const CarBody& body = car.Body;
        std::memcpy(d.Attitude.M, body.Rotation, sizeof d.Attitude.M);
        d.Attitude.T = body.Position;
        d.X = body.Position.x;
        d.Z = body.Position.y;
        // Debris names its axes differently from the body: Y is the body's z, the vertical, and
        // grows downwards, which is why the floor lies at z + 32.
        d.Y = body.Position.z;
        d.Life = DEBRIS_LIFE;
        d.FloorY = body.Position.z + 32;
        d.Gravity = 20;
        d.VX = static_cast<int16_t>(WrapShl(body.Velocity.x, 4));
        d.VZ = static_cast<int16_t>(WrapShl(body.Velocity.y, 4));
        // Debris speeds are in sixteenths of a unit per step. Taking off 12 throws the piece
        // upwards.
        d.VY = static_cast<int16_t>(WrapShl(body.Velocity.z - 12, 4));
        d.Model = car.Models[0];
        d.Drag = 4000;
        d.SpinX = 20;
        d.SpinY = 0;
        d.SpinZ = 0;
        d.ExtentX = 32;
        d.ExtentY = 16;
        d.ExtentZ = 16;
        // The number of parts DrawDebris steps past in the model: 1 for the front wing, 0 for the
        // rear.
        d.Part = part;
        d.Bounce = 3400;
        const FixedRotation& m = d.Attitude.M;
        const int32_t o[3] = {d.OffsetX, d.OffsetY, d.OffsetZ};
        d.X += (m[0][0] * o[0] + m[0][1] * o[1] + m[0][2] * o[2]) >> 12;
        d.Z += (m[1][0] * o[0] + m[1][1] * o[1] + m[1][2] * o[2]) >> 12;
        d.Y += (m[2][0] * o[0] + m[2][1] * o[1] + m[2][2] * o[2]) >> 12;
    }
    LoseSkill(car, kept);
}

// The first other driver of the car's team among the cars of the race, or -1.
int32_t TeamMate(int32_t index) {
    const int32_t driver = Cars[index].Driver;
    if (driver < 0 || driver >= DRIVER_COUNT) return -1;
    const uint8_t team = DriverRoster[driver].Team;
    const int32_t cars = GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
    for (int32_t k = 0; k < cars; ++k) {
        const int32_t other = Cars[k].Driver;
        if (other < 0 || other >= DRIVER_COUNT || other == driver) continue;
        // Returns the place in Cars, not the driver number, so the caller can index CarAIs with
        // it.
        if (DriverRoster[other].Team == team) return k;
    }
    return -1;
}

int32_t PitLength() {
    return GameRandomBetween(PIT_LENGTH_MIN, PIT_LENGTH_MAX);
}

}  // namespace

void AddFrontDamage(int32_t index, int32_t amount) {
    if (index < 0 || index >= MAX_CARS) return;
    Car& car = Cars[index];
    if (!DamageApplies() || car.FrontWingDamage >= FRONT_WING_LIMIT) return;
    car.FrontWingDamage = static_cast<int16_t>(car.FrontWingDamage + amount);
    // The total alone isn't enough: the blow that crosses the limit must itself be harder than
    // BLOW_TO_LOSE. A front total exactly at the limit keeps the wing, where the rear one goes.
    if (car.FrontWingDamage > FRONT_WING_LIMIT && amount > BLOW_TO_LOSE) {
        SpawnFrontWingDebris(index);
        // Held at the limit, the total makes the entry test ignore later blows until a pit stop
        // resets it.
        car.FrontWingDamage = FRONT_WING_LIMIT;
        if (index == GameVars.ViewedCar) RaceCommentary(10, index, 0);
    }
}

void AddRearDamage(int32_t index, int32_t amount) {
    if (index < 0 || index >= MAX_CARS) return;
    Car& car = Cars[index];
    if (!DamageApplies() || car.RearWingDamage >= REAR_WING_LIMIT) return;
    car.RearWingDamage = static_cast<int16_t>(car.RearWingDamage + amount);
    if (car.RearWingDamage >= REAR_WING_LIMIT && amount > BLOW_TO_LOSE) {
        SpawnRearWingDebris(index);
        car.RearWingDamage = REAR_WING_LIMIT;
    }
}

void SpawnFrontWingDebris(int32_t car) {
    SpawnWingDebris(car, CAR_FRONT_WING_LOST, 1, FRONT_WING_SKILL);
}

void SpawnRearWingDebris(int32_t car) {
    SpawnWingDebris(car, CAR_REAR_WING_LOST, 0, REAR_WING_SKILL);
}

int32_t DebrisTaskHandler(void* data, int32_t message) {
    switch (message) {
        case TASK_SIZE:
            return static_cast<int32_t>(sizeof(Debris));
        case TASK_UPDATE:
            return data != nullptr ? UpdateDebris(*static_cast<Debris*>(data)) : 0;
        case TASK_DRAW:
            if (data != nullptr) DrawDebris(*static_cast<const Debris*>(data));
            return 0;
        default:
            return 0;
    }
}

int32_t UpdateDebris(Debris& d) {
    d.X += d.VX >> 4;
    d.Z += d.VZ >> 4;
    d.VY = static_cast<int16_t>(d.VY + d.Gravity);
    // A piece from a car at rest starts with VY = -192; gravity makes it -172, and the shift moves
    // it up 11 units in its first step.
    d.Y += d.VY >> 4;
    if (d.Y > d.FloorY) d.Y = d.FloorY;
    const int16_t spin[3] = {d.SpinX, d.SpinY, d.SpinZ};
    const int16_t extent[3] = {d.ExtentX, d.ExtentY, d.ExtentZ};
    // The clamp above keeps the clearance passed here from being negative.
    const int32_t depth = BounceDebrisCorners(d, spin, extent, d.FloorY - d.Y);
    if (depth != 0) {
        d.Y = d.FloorY - depth;
        d.VX = static_cast<int16_t>((d.VX * d.Bounce) >> 12);
        d.VZ = static_cast<int16_t>((d.VZ * d.Bounce) >> 12);
        // A bounce reverses the fall and keeps 3400 / 4096 of it: a VY of 160 becomes -133.
        d.VY = static_cast<int16_t>((-(d.VY * d.Bounce)) >> 12);
    }
    d.SpinX = static_cast<int16_t>((d.SpinX * 15) >> 4);
    d.SpinZ = static_cast<int16_t>((d.SpinZ * 15) >> 4);
    d.VX = static_cast<int16_t>((d.VX * d.Drag) >> 12);
    d.VZ = static_cast<int16_t>((d.VZ * d.Drag) >> 12);
    d.VY = static_cast<int16_t>(((d.VY * d.Drag) >> 12) + 10);
    --d.Life;
    // Life may reach 0 and the piece still goes on; the update that takes it below 0 ends the
    // task.
    return d.Life >= 0 ? 1 : 0;
}

int32_t BounceDebrisCorners(Debris& d, const int16_t spin[3], const int16_t extent[3],
                            int32_t clearance) {
    FixedRotation turn;
    MatrixFromAngles(spin, turn);
    FixedRotation turned;
    // The product goes to a separate matrix because the attitude is still being read as an
    // operand.
    MultiplyMatrix(d.Attitude.M, turn, turned);
    std::memcpy(d.Attitude.M, turned, sizeof turned);
    const FixedRotation& m = d.Attitude.M;
    int32_t deepest = 0;
    for (int32_t c = 0; c < 8; ++c) {
        // The low three bits of c pick the signs, so c = 5 with extents 32, 16, 16 is the corner
        // (-32, 16, -16).
        const int32_t px = (c & 1) ? -extent[0] : extent[0];
        const int32_t py = (c & 2) ? -extent[1] : extent[1];
        const int32_t pz = (c & 4) ? -extent[2] : extent[2];
        const int32_t vertical = (m[2][0] * px + m[2][1] * py + m[2][2] * pz) >> 12;
        if (vertical <= clearance) continue;
        // As pz is plus or minus the extent, each touching corner kicks the spin by 64 either way,
        // then a quarter is lost. From SpinZ 0, a corner at +x gives 48 and a following one at -x
        // gives -12, so corner order matters.
        if (d.ExtentZ != 0) d.SpinX = static_cast<int16_t>(d.SpinX + (pz * 64) / d.ExtentZ);
        if (d.ExtentX != 0) d.SpinZ = static_cast<int16_t>(d.SpinZ + (px * 64) / d.ExtentX);
        d.SpinX = static_cast<int16_t>((d.SpinX * 3) >> 2);
        d.SpinZ = static_cast<int16_t>((d.SpinZ * 3) >> 2);
        if (vertical - clearance > deepest) deepest = vertical - clearance;
    }
    return deepest;
}

void DrawDebris(const Debris& d) {
    if (d.Model < 0 || d.Model >= ModelTable.Count) return;
    const ModelHeader* part = ModelTable.Models[d.Model];
    for (int32_t k = 0; k < d.Part && part != nullptr; ++k) part = NextPart(part);
    if (part == nullptr) return;
    const FixedMatrix& camera = SceneCamera;
    FixedMatrix view{};
    std::memcpy(view.M, camera.M, sizeof view.M);
    // The camera's rotation alone must be current while TransformXYZ turns the camera-relative
    // position; only then is it replaced by the combined camera and piece matrix.
    SetMatrix(view);
    LongVector at;
    TransformXYZ(WrapSub(d.X, camera.T.x), WrapSub(d.Z, camera.T.y), WrapSub(d.Y, camera.T.z), at);
    MultiplyMatrix(camera.M, d.Attitude.M, view.M);
    view.T = at;
    SetMatrix(view);
    SetDrawMode3D();
    DrawModelPolysFlagged(part);
}

void UpdateComputerPitStops(int32_t index) {
    if (index < 0 || index >= MAX_CARS || ReplayMode.load() == REPLAY_PLAYBACK) return;
    Car& car = Cars[index];
    CarAI& ai = CarAIs[index];
    if (ai.PitState == PIT_NONE) {
        // A planned lap of 0 means no stop. Testing for at or past the lap, not equality, lets a
        // refused request be repeated on later calls.
        if (car.Laps != 0 && ((car.PitLap1 != 0 && car.PitLap1 <= car.Laps) ||
                              (car.PitLap2 != 0 && car.PitLap2 <= car.Laps))) {
            // PitLength draws its random number before the request is judged, so even a refused
            // request advances the random sequence.
            RequestPitStop(index, PitLength());
        }
        if (car.EventFlags & (CAR_FRONT_WING_LOST | CAR_REAR_WING_LOST)) {
            RequestPitStop(index, PitLength());
        }
        return;
    }
    if (ai.PitTimer != 1) return;
    PitStopTimes[index] = SteadyClock - car.PitStopStart;
    // Any completed stop uses up one planned lap, the first before the second. With laps 10 and 30
    // planned, a stop for a lost wing on lap 5 cancels the one on lap 10.
    if (car.PitLap1 != 0) {
        car.PitLap1 = 0;
    } else {
        car.PitLap2 = 0;
    }
    // Repairs depend on a lost wing: after a stop with both wings on, the damage gathered so far
    // stays.
    if (car.EventFlags & (CAR_FRONT_WING_LOST | CAR_REAR_WING_LOST)) {
        if (car.Controller == -1) {
            if (car.EventFlags & CAR_REAR_WING_LOST) RegainSkill(car, REAR_WING_SKILL);
            if (car.EventFlags & CAR_FRONT_WING_LOST) RegainSkill(car, FRONT_WING_SKILL);
        }
        car.EventFlags = static_cast<uint8_t>(car.EventFlags &
                                              ~(CAR_FRONT_WING_LOST | CAR_REAR_WING_LOST));
        car.FrontWingDamage = 0;
        car.RearWingDamage = 0;
    }
}

int32_t RequestPitStop(int32_t index, int32_t duration) {
    if (index < 0 || index >= MAX_CARS) return 0;
    Car& car = Cars[index];
    CarAI& ai = CarAIs[index];
    if (GameVars.Circuit == BONUS_CIRCUIT || ai.PitState != PIT_NONE ||
        car.Laps == GameVars.RaceLaps || GameVars.RaceWon != 0) {
        return 0;
    }
    const int32_t mate = TeamMate(index);
    // Only one car of a team may be stopping at a time; the other is refused and has to ask again.
    if (mate >= 0 && CarAIs[mate].PitState != PIT_NONE) return 0;
    // The duration is in sixtieths of a second, the timer in steps of FrameStep sixtieths.
    const int16_t frameStep = FrameStep > 0 ? FrameStep : int16_t{1};
    // With a FrameStep of 2, a duration of 600 becomes 300 timer steps.
    ai.PitTimer = static_cast<int16_t>(static_cast<int16_t>(duration) / frameStep);
    ai.PitState = PIT_WANTED;
    car.PitStopStart = 0;
    return 1;
}

void InitSmokeBurst(SmokeBurst& burst, const LongVector& velocity, const LongVector& base) {
    // Each draw in a statement of its own, so that every build takes them in the same order.
    auto spread = [] { return static_cast<int32_t>(GameRandom() & 63u) - 32; };
    for (SmokePuff& puff : burst.Puffs) {
        puff.X = base.x;
        puff.Z = base.y;
        puff.Y = base.z;
        const int32_t sx = spread();
        // Speed in sixteenths plus a spread of -32 to 31, about two units either way: a velocity
        // of 10 and a draw of 40 give 168.
        puff.VX = Low16(WrapMul(velocity.x, 16) + sx);
        const int32_t sz = spread();
        puff.VZ = Low16(WrapMul(velocity.y, 16) + sz);
        const int32_t sy = spread();
        puff.VY = Low16(WrapMul(velocity.z, 16) + sy);
        puff.Angle = static_cast<int16_t>(GameRandom() & 4095u);
        // Even sizes from 4 to 18.
        puff.Size = static_cast<int16_t>(4 + 2 * static_cast<int32_t>(GameRandom() % 8u));
        puff.Colour = SMOKE_GREY;
    }
}
