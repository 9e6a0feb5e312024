// Surface grip: the terms of the surface codes under the two rear wheels, summed into the body's
// grip factor, with the slow-downs and the shaking of the rough surfaces.
#include "race/surface_grip.h"

#include <algorithm>
#include <cstdlib>

#include "race/game_vars_block.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "race/car_physics.h"

namespace {

// The x and z components of Velocity64 times k >> 12.
void SlowDown(CarBody& body, int32_t k) {
    // 4096 stands for one, so a k of 4020 keeps about 98 percent of the velocity at each call.
    body.Velocity64.x = WrapMul(body.Velocity64.x, k) >> 12;
    body.Velocity64.y = WrapMul(body.Velocity64.y, k) >> 12;
}

int32_t RearCode(const CarBody& body, int wheel) {
    // Each wheel has four bits, wheel 0 in the highest, and the mask drops the top bit of the
    // four: 0x1234 gives 3 for wheel 2 and 4 for wheel 3.
    return (body.WheelSurfaces >> (12 - 4 * wheel)) & 7;
}

}  // namespace

int32_t GameRandomUpTo(int32_t n) {
    // The n + 1 makes n itself a possible result; an n of -1 would divide by zero.
    return static_cast<int32_t>(GameRandom() % static_cast<uint32_t>(n + 1));
}

// Codes 6 and 7 have no term of their own in either table: they take that of code 0, the
// ordinary racing surface.
int32_t SimSurfaceTerm(int32_t car, CarBody& body, int32_t code) {
    switch (code) {
        case 1:
        case 2:
            body.GripModel = 0;
            return 2044;
        case 3:
            body.GripModel = 0;
            return 1048;
        case 4:
            body.GripModel = 0;
            SlowDown(body, 4020);
            // Below a speed of 100 the draw cannot pass 100, so no damage follows, though a number
            // is still drawn. At 199 the draw is 0 to 200 and causes damage about half the time.
            if (GameRandomUpTo(std::abs(body.Speed) + 1) > 100) AddFrontDamage(car, 1);
            return 1648;
        case 5:
            body.GripModel = 0;
            SlowDown(body, 4070);
            return 1648;
        default:
            return 2048;
    }
}

int32_t ArcadeSurfaceTerm(CarBody& body, int32_t, int32_t code) {
    struct Term {
        int32_t term, slowDown;  // slowDown 0: none
        bool loose;              // lowers the grip model to the circle
    };
    static constexpr Term TERMS[8] = {{2048, 0, false},   {1648, 4092, true}, {2044, 0, true},
                                      {1048, 4070, true}, {1648, 4050, true}, {1648, 4080, true},
                                      {2048, 0, false},   {2048, 0, false}};
    const Term& t = TERMS[code & 7];
    if (t.loose) body.GripModel = 0;
    if (t.slowDown != 0) SlowDown(body, t.slowDown);
    return t.term;
}

void SimSurfaceGrip(int32_t index) {
    Car& car = Cars[index];
    CarBody& body = car.Body;
    // Set before the terms are fetched, because they and the checks below may lower it to 0; set
    // later, it would undo them.
    body.GripModel = 2;
    int32_t g = SimSurfaceTerm(index, body, RearCode(body, 3));
    g += SimSurfaceTerm(index, body, RearCode(body, 2));
    if (GameVars.Weather != 0) {
        if (car.TyreType == 1) body.GripModel = 0;
    } else if (car.TyreType == 2) {
        body.GripModel = 0;
        SoftGripMode = 1;
    }
    if (car.EventFlags & CAR_REAR_WING_LOST) {
        g -= 50;
        body.GripModel = 0;
    }
    if (car.EventFlags & CAR_FRONT_WING_LOST) {
        g -= 250;
        body.GripModel = 0;
    }
    if (car.PlayerSlot == 0 || car.PlayerSlot == 1) {
        // Halves the loss of grip, wing losses included: a g of 3296 becomes 3696.
        if (PadType(CurrentPads[car.PlayerSlot]) == PAD_TYPE_ANALOGUE) g = (g + 4096) / 2;
    }
    body.Grip = static_cast<int16_t>(g);

    const int32_t speed = std::abs(body.Speed);
    // A bump still under way blocks a new one, so the shaking does not pile up from step to step.
    if (body.Bump != 0 || (body.WheelSurfaces & 0x7777) == 0 || speed <= 16) return;
    if (body.WheelSurfaces == 0x4444 && speed > 5) {
        body.Bump = -5;
        // The rate is held at -480 or above: from 0, a speed of 100 gives -400, while 200 stops at
        // -480.
        body.BumpRate = std::max(body.BumpRate - 4 * speed, -480);
        // Two draws, roll first.
        body.Roll -= GameRandomUpTo(100);
        body.Pitch += GameRandomUpTo(100);
    }
    for (int i = 0; i < 4; ++i) {
        const int32_t clearance = body.WheelClearance[i];
        if (clearance <= 10) continue;
        // Opposite wheels push in opposite directions, so four wheels that are all clear of the
        // ground leave roll and pitch unchanged and move just the bump.
        body.Roll += (i == 0 || i == 2) ? -80 : 80;
        body.Pitch += (i < 2) ? 80 : -80;
        body.BumpRate -= 3 * clearance;
        body.Bump -= clearance;
        body.BumpRate -= 80;
    }
}

void ArcadeSurfaceGrip(int32_t index) {
    CarBody& body = Cars[index].Body;
    body.GripModel = 2;
    int32_t s = ArcadeSurfaceTerm(body, 3, RearCode(body, 3));
    s += ArcadeSurfaceTerm(body, 2, RearCode(body, 2));
    // The scaling lifts nearly every pair of terms to the cap. Two wheels on code 3 sum to 2096
    // and give 4093, the one pair that stays below 4096.
    int32_t g = std::min((s * 8000) >> 12, 4096);
    // Applied after the cap, so wet grip is at most 3796.
    if (GameVars.Weather != 0) g = (g * 3796) >> 12;
    body.Grip = static_cast<int16_t>(g);

    if (body.Bump != 0 || (body.WheelSurfaces & 0x7777) == 0) return;
    for (int i = 0; i < 4; ++i) {
        const int32_t clearance = body.WheelClearance[i];
        if (clearance <= 10) continue;
        body.Roll += (i == 0 || i == 2) ? -20 : 20;
        body.Pitch += (i < 2) ? 20 : -20;
        body.BumpRate -= clearance;
        body.Bump -= clearance;
        body.BumpRate -= 5;
    }
}
