// The stepped car: the physics step, then the movement scaled by catch-up skill and fuel weight,
// the fuel burnt, the session ended for a player who runs dry, and a stopped car held still.
#include "race/car_fuel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "race/car_physics.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "race/race_messages.h"

// Wraps CarPhysicsStep for the human cars. StepCarWithFuel is the core: it keeps the old pose,
// lets the physics move the car, shortens that move by MovementFactor, burns fuel, which may call
// RunDry, and last of all undoes the step for a car at rest. The tyre and pit-lane forms first
// alter the shared handling block or the driver record, then go through StepCarWithFuel and put
// back what they borrowed.
uint32_t CatchUpFlag = 0;

namespace {

// With one player the session ends at once; otherwise it ends only when the other player's record
// is already finished. A slot outside 0 and 1 marks no record as finished.
void RunDry(int32_t index) {
    Car& car = Cars[index];
    car.Fuel = 0;
    car.FinishPosition = 255;
    const int32_t slot = car.PlayerSlot;
    if (slot == 0 || slot == 1) {
        PlayerRaceRecords[slot].Racing = 0;
        PlayerRaceRecords[slot].Finished = 1;
    }
    const int32_t other = slot == 1 ? 0 : 1;
    if (GameVars.Players == 1 || PlayerRaceRecords[other].Finished == 1) {
        FadeOut(16);
        GameVars.SoundFade = 1;
        FadeDelay = 240;
        GameVars.RaceExit = GameVars.Session == SESSION_RACE ? 7 : 5;
    }
    if (car.Controller == static_cast<int16_t>(GameVars.LocalPlayer)) {
        GameVars.OutOfFuelTimer = 4000;
        if (GameVars.ArcadeMode == 1) ShowHudMessage("OUT OF FUEL", HUD_UNTIL_REPLACED);
    }
}

}  // namespace

// Skill replaces the 4096 base, and the fuel weight then multiplies it. With a base of 4096 and a
// full tank the result is 4096 - 122 = 3974, so a move of 1000 units becomes 970.
int32_t MovementFactor(const Car& car, int32_t index) {
    int32_t f = 4096;
    if (CatchUpFlag) f = CarAIs[index].Skill;
    if (GameVars.FuelLoad) {
        // A full tank (50.0 in 16.16) takes off 122 parts in 4096; the product is taken in 64
        // bits, since Fuel x 122 leaves the 32-bit range from about 268.0.
        const int32_t weight = static_cast<int32_t>(int64_t{car.Fuel} * 122 / 3276800);
        f = WrapMul(f, 4096 - weight) / 4096;
    }
    return f;
}

void StepCarWithFuel(int32_t index, CarBody& body, int32_t steering, int32_t throttle,
                     int32_t brake) {
    Car& car = Cars[index];
    FixedRotation keptRotation;
    std::memcpy(keptRotation, body.Rotation, sizeof(FixedRotation));
    const LongVector kept = body.Position;
    const int32_t keptBump = body.Bump;

    CarPhysicsStep(body, steering, throttle, brake);
    // Taken from the velocity, which the scaling below leaves alone, so neither skill nor fuel
    // weight decides whether the car counts as at rest.
    const int32_t moved =
        std::abs(body.Velocity.x) + std::abs(body.Velocity.y) + std::abs(body.Velocity.z);

    const int32_t f = MovementFactor(car, index);
    auto scale = [f](int32_t from, int32_t to) {
        return WrapAdd(from, DivTrunc(WrapMul(WrapSub(to, from), f), 4096));
    };
    body.Position = {scale(kept.x, body.Position.x), scale(kept.y, body.Position.y),
                     scale(kept.z, body.Position.z)};

    // Reversing burns nothing, and the test for 0 keeps RunDry from repeating once it has emptied
    // the tank. Outside a race the divisor is four times the distance, so the same movement burns
    // a quarter as much.
    if (body.Speed > 0 && car.Fuel != 0 && GameVars.FuelLoad) {
        const int32_t used = WrapMul(std::abs(WrapMul(body.Speed, f) >> 12), 24320);
        // A race distance of 0 would divide by zero: nothing is burnt then.
        const int64_t distance = GameVars.Session == SESSION_RACE
                                     ? int64_t{GameVars.RaceDistance}
                                     : 4 * int64_t{GameVars.RaceDistance};
        if (distance > 0) car.Fuel -= static_cast<int32_t>(used / distance);
        if (car.Fuel <= 0) RunDry(index);
    }

    // This comes last because it must override both the physics and the scaled move; otherwise a
    // car at rest could creep. Fuel already burnt is not given back.
    if (moved < 15 && throttle == 0) {
        body.Velocity64 = {};
        body.Velocity = {};
        body.Speed = 0;
        std::memcpy(body.Rotation, keptRotation, sizeof(FixedRotation));
        body.Position = kept;
        body.Bump = keptBump;
    }
}

void StepCarWithTyreGrip(int32_t index, CarBody& body, int32_t steering, int32_t throttle,
                         int32_t brake, int32_t tyreCondition, int32_t tyreType) {
    // New tyres (819200) give 4096 and a condition of 0 gives 3072, three quarters of the grip. On
    // new tyres type 1 falls to 3096 in the wet, and the other types to 3900 in the dry.
    int32_t e = 3072 + WrapMul(tyreCondition, 1024) / 819200;
    if (GameVars.Weather != 0) {
        if (tyreType == 1) e = (e * 3096) >> 12;
    } else if (tyreType != 1) {
        e = (e * 3900) >> 12;
    }
    CarHandling& h = *body.Handling;
    const int32_t low = h.RearGripLow, high = h.RearGripHigh, bias = body.RearSlipBias;
    h.RearGripLow = (low * e) >> 12;
    h.RearGripHigh = (high * e) >> 12;
    StepCarWithFuel(index, body, steering, throttle, brake);
    // The handling block outlives the step, so without this the reduction would compound on every
    // call.
    h.RearGripLow = low;
    h.RearGripHigh = high;
    body.RearSlipBias = bias;
}

void StepCarInPitLane(CarBody& body, int32_t steering, int32_t throttle, int32_t brake,
                      int32_t index) {
    CarAI& ai = CarAIs[index];
    LineNode* const keptNode = ai.Node;
    const uint8_t keptMode = ai.Mode, keptPitState = ai.PitState;
    // Called for the node it leaves in the record, which stays in place through the steering
    // correction and the step; mode and pit state are put back at once.
    EnterPitLane(ai);
    ai.Mode = keptMode;
    ai.PitState = keptPitState;
    const int32_t along = (body.Rotation[0][2] * PitExitLine.EdgeAlongX +
                           body.Rotation[1][2] * PitExitLine.EdgeAlongZ) >>
                          12;
    const int32_t lengthSq = PitEntryLine.NegLengthSq >> 12;
    if (along < 0 && throttle < 0 && lengthSq != 0) {
        // Backing up against the pit exit: pushed back across the pit entry line.
        int32_t k = -1048576 / lengthSq;
        // A lengthSq of -256 gives k = 4096, and a position for which the region test returns -1
        // quadruples it.
        if (PointInRegion(body.Position.x, body.Position.y, PitEntryLine) == -1) k *= 4;
        body.Velocity64.x = WrapAdd(body.Velocity64.x, WrapMul(PitEntryLine.EdgeAcrossX, k) >> 12);
        body.Velocity64.y = WrapAdd(body.Velocity64.y, WrapMul(PitEntryLine.EdgeAcrossZ, k) >> 12);
        // Both velocities must agree, since the physics step may rebuild Velocity64 from Velocity.
        body.Velocity.x = body.Velocity64.x >> 6;
        body.Velocity.y = body.Velocity64.y >> 6;
        throttle = 0;
        brake = 0;
    } else {
        steering += 2 * LineSteerCorrection(index);
    }
    StepCarWithFuel(index, body, steering, throttle, brake);
    ai.Node = keptNode;
}
