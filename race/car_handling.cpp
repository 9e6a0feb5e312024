// The handling block: the car's size, mass and axle geometry, its grip for the downforce level,
// the team and the weather, and the per-gear engine tables.
#include <algorithm>

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/rosters.h"

Car Cars[MAX_CARS];

namespace {

// The tables before conversion: km/h for the speeds of gears 1 to 6.
constexpr int16_t GEAR_TOP_SPEED[GEAR_TABLE_SIZE] = {16384, 130, 174, 199, 239, 256, 350, 4096};
constexpr int16_t PEAK_SPEED[GEAR_TABLE_SIZE] = {0, 121, 160, 191, 223, 245, 309, 4096};
constexpr int16_t PEAK_TORQUE[GEAR_TABLE_SIZE] = {0, 84, 69, 50, 42, 20, 19, 4096};
constexpr int16_t TORQUE_AT_REST[GEAR_TABLE_SIZE] = {128, 251, 134, 97, 44, -8, -28, 32};
constexpr int16_t REV_LIMIT_SPEED[GEAR_TABLE_SIZE] = {0, 121, 160, 191, 223, 245, 350, 4096};
constexpr int16_t TORQUE_FLOOR = -4096;

// By downforce level, 0 the most: the rear grip's divisor at top speed, and the torque and speed
// factors of the highest gear.
constexpr int32_t GRIP_DIVISOR[5] = {39, 45, 52, 60, 68};
constexpr int32_t TORQUE_FACTOR[5] = {2500, 2900, 3300, 3700, 4096};
constexpr int32_t SPEED_FACTOR[5] = {3770, 3850, 3930, 4010, 4096};

bool HiddenMode(int bit) {
    return Record != nullptr && ((Record->CheatMode >> bit) & 1u) != 0;
}

int32_t DownforceLevel(const Car& car) {
    const int32_t slot = car.Controller != -1 ? car.PlayerSlot : 0;
    const int32_t level = GameVars.Downforce[slot == 1 ? 1 : 0];
    return std::clamp(level, 0, 4);
}

int16_t Scale(int16_t entry, int32_t factor) {
    return static_cast<int16_t>(entry * factor / 4096);
}

}  // namespace

int32_t CarTeamRating(const Car& car) {
    if (car.Driver < 0 || car.Driver >= DRIVER_COUNT) return 0;
    const int32_t team = DriverRoster[car.Driver].Team;
    if (team >= TEAM_COUNT) return 0;
    return TeamRoster[team].Rating;
}

void SetGearTables(int32_t index) {
    CarHandling& h = Cars[index].Handling;
    for (int32_t g = 0; g < GEAR_TABLE_SIZE; ++g) {
        h.GearTopSpeed[g] = GEAR_TOP_SPEED[g];
        h.PeakSpeed[g] = PEAK_SPEED[g];
        h.PeakTorque[g] = PEAK_TORQUE[g];
        h.TorqueAtRest[g] = TORQUE_AT_REST[g];
        h.RevLimitSpeed[g] = REV_LIMIT_SPEED[g];
        h.TorqueFloor[g] = TORQUE_FLOOR;
    }
    // km/h to world units per step: 128 units to the metre, FrameStep sixtieths per step.
    const int32_t perStep = 216000 / std::max<int32_t>(FrameStep, 1);
    auto convert = [perStep](int16_t v) { return static_cast<int16_t>(v * 128000 / perStep); };
    for (int32_t g = 1; g <= 6; ++g) {
        h.PeakSpeed[g] = convert(h.PeakSpeed[g]);
        h.GearTopSpeed[g] = convert(h.GearTopSpeed[g]);
        h.RevLimitSpeed[g] = convert(h.RevLimitSpeed[g]);
    }
}

void CarSetupApply(int32_t index) {
    Car& car = Cars[index];
    CarHandling& h = car.Handling;
    const int32_t r = CarTeamRating(car);
    const int32_t level = DownforceLevel(car);
    SetGearTables(index);
    h.FrontDistance = 180;
    h.RearDistance = 215;
    h.RearGripLow = 224;
    h.RearGripHigh = 416;
    // A rating of 500 or more would make the divisor 0 or negative; the roster keeps to 1..100,
    // and anything beyond is held at a divisor of 1.
    const int32_t d = std::max((1000 - 2 * r) * GRIP_DIVISOR[level] / 1000, 1);
    h.RearGripLow = (r + 900) * h.RearGripLow / 1000;
    h.RearGripHigh = (h.RearGripHigh * 32) / d;
    h.Retention = 4072;
    h.FrontGripLow = h.RearGripLow * h.RearDistance / h.FrontDistance;
    h.FrontGripHigh = h.RearGripHigh * h.RearDistance / h.FrontDistance;
    const int32_t weather = GameVars.Weather != 0 ? 5 : 6;
    h.RearGripLow = h.RearGripLow * weather / 4;
    h.RearGripHigh = h.RearGripHigh * weather / 4;
    // The higher the gear and the more downforce, the more speed and torque the gear loses.
    const int32_t b = 4096 - SPEED_FACTOR[level];
    const int32_t a = 4096 - 10 * (4 - level) - TORQUE_FACTOR[level];
    for (int32_t g = 1; g <= 6; ++g) {
        const int32_t speed = SPEED_FACTOR[level] + (7 - g) * b / 6;
        const int32_t torque = TORQUE_FACTOR[level] + (7 - g) * a / 6;
        h.PeakSpeed[g] = Scale(h.PeakSpeed[g], speed);
        h.GearTopSpeed[g] = Scale(h.GearTopSpeed[g], speed);
        h.RevLimitSpeed[g] = Scale(h.RevLimitSpeed[g], speed);
        h.PeakTorque[g] = Scale(h.PeakTorque[g], torque);
        h.TorqueAtRest[g] = Scale(h.TorqueAtRest[g], torque);
        h.TorqueFloor[g] = Scale(h.TorqueFloor[g], torque);
    }
    h.TopSpeed = h.GearTopSpeed[6];
}

void ScaleGearTablesForTeam(int32_t index) {
    CarHandling& h = Cars[index].Handling;
    const int32_t factor = CarTeamRating(Cars[index]) + 900;
    for (int32_t g = 1; g <= 6; ++g) {
        h.PeakSpeed[g] = static_cast<int16_t>(h.PeakSpeed[g] * factor / 1000);
        h.PeakTorque[g] = static_cast<int16_t>(h.PeakTorque[g] * factor / 1000);
    }
}

void InitCarHandling(int32_t index) {
    Car& car = Cars[index];
    CarHandling& h = car.Handling;
    CarBody& body = car.Body;
    SlopeLimit = 1024;
    body.GripModel = 2;
    body.Handling = &h;
    h.Mass = 4096;
    h.SlopeGravity = 1;
    h.HalfWidth = 113;
    h.HalfLength = 200;
    if (HiddenMode(0)) {
        h.HalfWidth = 56;
        h.HalfLength = 100;
    } else if (HiddenMode(1)) {
        h.HalfWidth = 18;
        h.HalfLength = 66;
    }
    h.LengthOffset = 0;
    h.Retention = 4063;
    const bool wet = GameVars.Weather != 0;
    body.SkidThreshold = wet ? 100 : 500;
    body.GripLossRate = wet ? 200 : 100;
    body.Grip = 4096;
    CarSetupApply(index);
    h.Inertia = (((h.Mass * h.FrontDistance) >> 12) * h.RearDistance >> 12) * 3 / 2;
    h.WheelRadius = 32;
    const int32_t base = h.FrontDistance + h.RearDistance;
    h.RearShare = h.FrontDistance * 4096 / base;
    h.FrontShare = h.RearDistance * 4096 / base;
    h.SteerStep = (17500 * 3) >> 4;
    h.SteerRate = h.SteerStep * 5 * 8;
    h.HandlingFlags = 49;
    const int32_t k = (base * 31) / 16;
    body.RearLoad = h.Mass * h.FrontDistance / k;
    body.FrontLoad = h.Mass * h.RearDistance / k;
}
