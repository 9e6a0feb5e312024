// Human car control.
#include "race/player_control.h"

#include <algorithm>
#include <cstdlib>

#include "engine3d/geometry.h"
#include "race/game_vars_block.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/racing_lines.h"
#include "race/surface_grip.h"
#include "race/track_sections.h"

namespace {

// Drives a player's car for one step. ControlPlayerCar counts wrong-way driving, puts the car's
// buttons in MenuPads[0], wears the tyres and then calls the pad or the joystick control. Either
// one turns input and driving aids into steering, throttle and brake, scales the grip values for
// this step, runs StepCarWithFuel, changes gear and puts the grip back. Surface grip and wall
// damage follow. The buttons must be in place before the controls run, and SteerAssist must run
// before AidsOn is asked, since it sets AidMode. AnalogueCalibrate prepares the raw stick and
// pedal values.
constexpr uint16_t FACE_BUTTONS = PAD_FACE_UP | PAD_FACE_RIGHT | PAD_FACE_DOWN | PAD_FACE_LEFT;
constexpr int32_t GRID_REV_LIMIT = 21;
constexpr int32_t ACCEL_HOLD_LIMIT = 120;
constexpr int32_t LAUNCH_WINDOW_MS = 2000;

PlayerRaceRecord& RecordOf(const Car& car) {
    return PlayerRaceRecords[car.PlayerSlot == 1 ? 1 : 0];
}

int32_t SlotOf(const Car& car) {
    return car.PlayerSlot == 1 ? 1 : 0;
}

// Race-clock milliseconds since the start (negative before it).
int32_t SinceStart() {
    return static_cast<int32_t>(RaceClock - GameVars.StartTime);
}

bool AidsOn(const PlayerRaceRecord& r) {
    // WrongWayCount reaching 10 turns the aids off, so they do not fight a player who drives back
    // along the track. AidMode 2 is the pit side of the road, where they would pull the car away
    // from the pits.
    return r.WrongWayCount < 10 && r.AidMode != 2;
}

// The four handling grip values, kept as the 16-bit copies the control puts back.
struct SavedGrip {
    int16_t FrontLow, FrontHigh, RearLow, RearHigh;
    explicit SavedGrip(const CarHandling& h)
        : FrontLow(static_cast<int16_t>(h.FrontGripLow)),
          FrontHigh(static_cast<int16_t>(h.FrontGripHigh)),
          RearLow(static_cast<int16_t>(h.RearGripLow)),
          RearHigh(static_cast<int16_t>(h.RearGripHigh)) {}
    // The controls scale the car's own handling data in place; without this the scaling would pile
    // up from step to step.
    void Restore(CarHandling& h) const {
        h.FrontGripLow = FrontLow;
        h.FrontGripHigh = FrontHigh;
        h.RearGripLow = RearLow;
        h.RearGripHigh = RearHigh;
    }
};

// The factor is in twelfths of a power of two, so 4096 leaves the grip as it is and 2048 halves
// it.
void ScaleRearGrip(CarHandling& h, int32_t f) {
    h.RearGripLow = (h.RearGripLow * f) >> 12;
    h.RearGripHigh = (h.RearGripHigh * f) >> 12;
}

void ScaleFrontGrip(CarHandling& h, int32_t f) {
    h.FrontGripLow = (h.FrontGripLow * f) >> 12;
    h.FrontGripHigh = (h.FrontGripHigh * f) >> 12;
}

// The rear wheels spinning: the rear grip pair lowered by the spin bias.
void ApplyRearSpin(const CarBody& body, CarHandling& h) {
    // Spin is a negative bias: -25600 gives -1024 + 4096 = 3072, three quarters of the grip. A
    // positive bias is clamped to 4096 and changes nothing.
    const int32_t f = std::clamp(body.RearSlipBias / 25 + 4096, 0, 4096);
    ScaleRearGrip(h, f);
}

// Whether the car goes faster than the braking aid lets it toward its line node.
bool OverNodeSpeed(const CarBody& body, const CarAI& ai) {
    // Allows about 22 percent over the node's speed: for 400 the limit is 2000000 >> 12 = 488.
    return ai.Node != nullptr && body.Speed > (ai.Node->Speed * 5000) >> 12;
}

// A car standing before the start (or after its race): held on its grid place on the ground.
void HoldOnGrid(CarBody& body) {
    body.FrontSlipBias = body.RearSlipBias = 0;
    TrackSection* first = TrackSections.Count > 0 ? &TrackSections.Sections[0] : nullptr;
    // A car still on the first section may not have been placed yet, so the whole track is
    // searched once for the nearest section. Cars found elsewhere skip the search.
    if (first != nullptr && body.BodyLocator.Section == first) {
        int64_t best = INT64_MAX;
        TrackSection* nearest = first;
        for (int32_t i = 0; i < TrackSections.Count; ++i) {
            TrackSection& section = TrackSections.Sections[i];
            // The shift keeps the squares within 64 bits even for the widest difference of two
            // 32-bit positions.
            const int64_t dx = (int64_t{body.Position.x} - section.X) >> 8;
            const int64_t dz = (int64_t{body.Position.y} - section.Z) >> 8;
            const int64_t d = dx * dx + dz * dz;
            if (d < best) {
                best = d;
                nearest = &section;
            }
        }
        body.BodyLocator.Section = nearest;
        for (SurfaceLocator& wheel : body.WheelLocators) wheel.Section = nearest;
    }
    // The locators must be brought up to date first, because GroundHeight reads the body's.
    LocateOnSurface(body.BodyLocator, body.Position);
    for (SurfaceLocator& wheel : body.WheelLocators) LocateOnSurface(wheel, body.Position);
    body.Position.z = GroundHeight(body.BodyLocator);
}

// Not racing: the arcade fade's delay or an empty tank only cut the throttle; otherwise the car
// waits on the grid. Returns true when it was held.
bool NotRacing(const Car& car, int32_t& throttle) {
    if ((GameVars.ArcadeMode == 1 && FadeDelay != 0) || car.Fuel == 0) {
        throttle = 0;
        return false;
    }
    return true;
}

void Roll(CarBody& body) {
    // Half the sum of the differences between wheels 0 and 1 and wheels 2 and 3: clearances of 10,
    // 0, 10, 0 lower Roll by 10.
    const int32_t* c = body.WheelClearance;
    body.Roll -= (c[0] - c[1] + c[2] - c[3]) / 2;
}

void SetPedalState(Car& car, int32_t throttle, int32_t brake) {
    // Throttle wins over brake, and reverse throttle does not count as throttle.
    car.PedalState = throttle > 0 ? 1 : brake != 0 ? 2 : 0;
}

// What the pad and the joystick control of a player's car read and set.
struct ControlledCar {
    // References, so what the controls write goes straight into the car and the player's record.
    Car& car;
    CarBody& body;
    CarHandling& h;
    int32_t slot;
    PlayerRaceRecord& r;
    const CarAI& ai;
};

ControlledCar ControlledCarOf(int32_t index) {
    Car& car = Cars[index];
    return {car, car.Body, *car.Body.Handling, SlotOf(car), RecordOf(car), CarAIs[index]};
}

// The correction toward the line node for a heading error and a sideways offset.
int32_t LineCorrection(int32_t heading, const LineNode& node, int64_t offset, int32_t k1,
                       int32_t k2) {
    // Brings the error into -2048 to 2047, the shorter way round: heading 4090 against 10 gives
    // -16, not 4080.
    const int32_t h = ModNonNeg(heading - node.Heading + 2048, 4096) - 2048;
    const int32_t p = std::clamp((h * k1) >> 12, -1000, 1000);
    int64_t o = offset;
    // Offsets from -99 to 0 give no correction and lower ones count from -100, so -150 acts as
    // -50. Positive offsets count in full.
    if (o <= 0) o = o > -100 ? 0 : o + 100;
    const int64_t q = std::clamp<int64_t>((-o * k2) >> 12, -1000, 1000);
    return p + static_cast<int32_t>(q);
}

}  // namespace

int32_t ScrapeAngle = 0;

uint16_t PlayerCarButtons(const Car& car) {
    const int32_t row = car.Controller == 1 ? 1 : 0;
    // A pressed button is a 0 bit in the packet, so the word is inverted.
    uint16_t pressed = static_cast<uint16_t>(~CurrentPads[row].Buttons);
    // While select is held the face buttons are hidden, so they neither accelerate nor brake.
    if (pressed & PAD_SELECT) pressed = static_cast<uint16_t>(pressed & ~FACE_BUTTONS);
    return pressed;
}

int32_t SteerAssist(int32_t index) {
    const Car& car = Cars[index];
    PlayerRaceRecord& r = RecordOf(car);
    const CarAI& ai = CarAIs[index];
    r.AidMode = 0;
    if (ai.Node == nullptr) return 0;
    const int32_t offset = ai.Lateral - ai.Node->TrackT;
    if (PitEntryNode != nullptr && PitExitNode != nullptr) {
        const int32_t entry = PitEntryNode->TrackS, exit = PitExitNode->TrackS;
        const int32_t d = ai.Distance;
        // The pit stretch may run over the point where the distance starts again. With entry 9000
        // and exit 500, both 9500 and 200 are inside and 5000 is not.
        const bool inside = entry <= exit ? d > entry && d < exit : d > entry || d < exit;
        if (inside) {
            r.AidMode = 1;
            // The sign of the entry node's TrackT tells on which side the pits lie. More than 512
            // off the line that way gives AidMode 2, which also stops the wrong-way count from
            // rising.
            const bool pitSide = PitEntryNode->TrackT > 0 ? offset > 512 : offset < -512;
            if (pitSide) {
                r.AidMode = 2;
                return 0;
            }
        }
    }
    // The help weakens with difficulty: 2096, 1496 and 896 for the heading, 200, 140 and 80 for
    // the offset. Levels above 2 count as 2.
    const int32_t difficulty = std::min<int32_t>(GameVars.Difficulty, 2);
    return LineCorrection(ai.Heading, *ai.Node, offset, 2096 - 600 * difficulty,
                          200 - 60 * difficulty);
}

int32_t LineSteerCorrection(int32_t index) {
    const CarBody& body = Cars[index].Body;
    const CarAI& ai = CarAIs[index];
    if (ai.Node == nullptr) return 0;
    const LineNode& node = *ai.Node;
    // The sideways distance from the line through the node, as a cross product with its 12-bit
    // direction. Unlike SteerAssist this works from world positions, at full strength and without
    // regard to the pits.
    const int64_t offset = ((int64_t{body.Position.x} - node.X) * node.DirZ -
                            (int64_t{body.Position.y} - node.Z) * node.DirX) >>
                           12;
    return LineCorrection(ai.Heading, node, offset, 2096, 200);
}

void ChangeGear(int32_t index, int32_t throttle) {
    Car& car = Cars[index];
    CarBody& body = car.Body;
    const CarHandling& h = *body.Handling;
    car.PreviousGear = static_cast<uint16_t>(body.Gear);
    int32_t gear = body.Gear;
    if (GameVars.Gears[SlotOf(car)] == 1 && throttle != 0) {
        // The gap of 30 stops the box from hunting. With a first-gear limit of 100 it changes up
        // at 100 but comes back down only at 70 or less.
        if (gear > 1 && gear < GEAR_TABLE_SIZE && body.Speed <= h.RevLimitSpeed[gear - 1] - 30)
            --gear;
        if (gear >= 0 && gear < GEAR_TABLE_SIZE && body.Speed >= h.RevLimitSpeed[gear]) ++gear;
    }
    // The gear buttons act on the step they are first pressed. The car keeps what it held at
    // its last step itself, so only the logic steps (never a menu drawn per frame) move it.
    const uint16_t held = static_cast<uint16_t>(PlayerCarButtons(car) & (PAD_R2 | PAD_L2));
    const uint16_t pressed = static_cast<uint16_t>(held & ~car.GearButtons);
    car.GearButtons = held;
    if (pressed & PAD_R2) ++gear;
    if (pressed & PAD_L2) --gear;
    gear = std::clamp(gear, 1, 6);
    // Overrides both the automatic box and the buttons.
    if (body.ContactFlags & CONTACT_TAKE_VELOCITY) gear = 1;
    body.Gear = gear;
    // The old gear times the signed change: 3 to 4 stores 3, and 3 to 2 stores -3. Without a
    // change the last value stays.
    if (gear != car.PreviousGear)
        car.GearChange = static_cast<int16_t>(car.PreviousGear * (gear - car.PreviousGear));
}

void PadCarControl(int32_t index) {
    const auto [car, body, h, slot, r, ai] = ControlledCarOf(index);
    uint16_t pad = MenuPads[0];
    int32_t throttle = 0, brake = 0, spin = 0;
    // Starts from the last command, as the buttons move the steering by a little in each step.
    int32_t steer = body.SteerCommand;
    body.FrontSlipBias = 0;
    const SavedGrip saved(h);

    const int32_t assist = SteerAssist(index);

    if (pad & PAD_FACE_DOWN) {
        // The penalty for revving on the grid: each step with the button held uses up one count
        // without giving throttle, until the count is 0 or 2000 ms have passed since the start.
        if (SinceStart() < LAUNCH_WINDOW_MS && r.LaunchDelay != 0) {
            if (car.AccelHold > 0) --car.AccelHold;
            --r.LaunchDelay;
        } else {
            throttle = 4096;
            if (car.AccelHold < ACCEL_HOLD_LIMIT) ++car.AccelHold;
            if (car.AccelHold == ACCEL_HOLD_LIMIT) RaceCommentary(5, index, 0);
        }
    } else {
        if (car.AccelHold > 0) --car.AccelHold;
        // Braking from lifting off grows as the hold count runs down: 1 just after a full press of
        // 120 steps, 120 once the count is 0.
        if (body.Speed > 1) brake += ACCEL_HOLD_LIMIT - car.AccelHold;
    }

    // Taken before the aid adds the brake button, so commentary 6 answers only the player's own
    // braking.
    const bool ownBrake = (pad & PAD_FACE_LEFT) != 0;
    if (GameVars.Brakes[slot] && AidsOn(r) && OverNodeSpeed(body, ai))
        pad = static_cast<uint16_t>(pad | PAD_FACE_LEFT);

    if (pad & PAD_FACE_LEFT) {
        if (body.Speed > 0) {
            throttle = 0;
            // Counts steps of braking against a limit set by grip: 45 at a grip of 4096 and 22 at
            // 2048. The count falls only under forward throttle, so letting go of the brake does
            // not reset it.
            if (car.BrakeHold < (body.Grip * 45) >> 12) {
                ++car.BrakeHold;
                if (ownBrake) RaceCommentary(6, index, 0);
            } else {
                RaceCommentary(1, index, 0);
                car.BrakeHold = 45;
                spin += body.Speed * 64;
            }
            brake = GameVars.ArcadeMode == 1 ? 400 : 200;
        } else if (body.Speed < 0) {
            // While the car rolls backwards the brake button drives it forwards to stop it.
            throttle = 2000;
        }
    }
    if ((pad & PAD_FACE_RIGHT) && body.Speed <= 0) throttle = -3750;

    if (throttle > 0) {
        // Pulling away spins the wheels while the hold count is below a limit that falls with
        // speed: 120 at rest, 60 at 300, none from 600. At speed 300 a count of 40 gives -2560.
        if (car.AccelHold < ((600 - body.Speed) * 120) / 600) spin -= car.AccelHold * 64;
        if (car.BrakeHold > 0) --car.BrakeHold;
    }

    if (body.Speed == 0 && brake != 0) {
        throttle = 0;
    } else {
        int32_t e = std::abs(body.Speed);
        if (car.FrontWingDamage >= 10000) e = (e * 10) >> 5;
        if (((body.WheelSurfaces >> 12) & 0xF) == 3 || ((body.WheelSurfaces >> 8) & 0xF) == 3)
            e = (e * 15) >> 5;
        car.EffectiveSpeed = static_cast<int16_t>(e);
        // The floor of 2 avoids division by zero. Both the steering limit and its rate are divided
        // by this, so they shrink as speed rises.
        const int32_t d = std::max(e, 2);

        if (throttle == 0) {
            // Off the throttle the accumulator returns to SteerRate by an eighth of the
            // difference, or by the first larger share that is not 0: a difference of 5 moves it
            // by 1. A difference of 1 is left.
            const int32_t diff = car.ControlAccumulator - h.SteerRate;
            for (int32_t k = 8; k >= 2; --k)
                if (diff / k != 0) {
                    car.ControlAccumulator -= diff / k;
                    break;
                }
        } else {
            // Under throttle the accumulator decays, never below a quarter of SteerRate, so the
            // steering limit narrows while the car is driven.
            car.ControlAccumulator = std::max(car.ControlAccumulator * 125 / 128, h.SteerRate / 4);
            if (body.Grip < 4000) spin -= (4096 - body.Grip) * 8;
        }
        const int32_t limit = car.ControlAccumulator / d;
        const int32_t rate = h.SteerStep / d;

        if (pad & PAD_RIGHT) {
            // Steering the other way starts from the centre at once instead of unwinding first.
            // Right is negative.
            if (steer > 0) steer = 0;
            steer -= rate;
        } else if (pad & PAD_LEFT) {
            if (steer < 0) steer = 0;
            steer += rate;
        } else {
            // Returns by a third each step, 300 to 200 to 134. The snap below is needed because a
            // third of 2 is 0 and the value would never reach the centre.
            steer -= steer / 3;
            if (steer > -8 && steer < 8) steer = 0;
        }
        steer = std::clamp(steer, -limit, limit);
        steer = std::clamp(steer, -4000, 4000);
        throttle = std::clamp(throttle, -1024, 4096);
        body.SteerAux = 0;
        body.SteerCommand = steer;

        // Uses the bias left by the last step; the new one is worked out just below.
        if (body.RearSlipBias != 0) ApplyRearSpin(body, h);
        // Spin builds up by a sixteenth of the difference, so -2560 from rest gives -160. It needs
        // first or second gear or a nonzero wheel surface, and otherwise ends at once.
        if (spin != 0 && throttle > 0 && (body.Gear < 3 || body.WheelSurfaces != 0))
            body.RearSlipBias += (spin - body.RearSlipBias) / 16;
        else
            body.RearSlipBias = 0;

        if (car.Fuel == 0) throttle = 0;

        if (r.Racing == 0 && NotRacing(car, throttle)) {
            if (car.AccelHold > GRID_REV_LIMIT) {
                // Limits the count a car takes off the line, which feeds the spin above.
                car.AccelHold = GRID_REV_LIMIT;
                // Revving on the grid in the last moments before the start costs a late start.
                const int32_t since = SinceStart();
                if (since > -LAUNCH_WINDOW_MS && since < LAUNCH_WINDOW_MS)
                    r.LaunchDelay = static_cast<int16_t>(8 + 1 + GameRandomUpTo(11));
            }
            throttle = brake = 0;
            HoldOnGrid(body);
        }
    }

    // Added after SteerCommand was stored, so the aid acts on this step only and does not build up
    // in the player's steering.
    if (GameVars.Steering[slot] && AidsOn(r)) steer += assist;
    MaxSectionHeightGap = 10000;
    Roll(body);
    // PitEntrySide comes from UpdatePitLines. Near the entry line a car faster than 70 loses its
    // throttle and gets full brake, unless some brake is already set.
    if (car.PitEntrySide != 0 && body.Speed > 70) {
        throttle = 0;
        if (brake == 0) brake = 4096;
    }

    const int32_t rearLow = h.RearGripLow, rearHigh = h.RearGripHigh;
    // At the lowest condition, 409600, this gives 3072 + 512 = 3584, seven eighths of the grip.
    // Tyre type 1 with nonzero weather lowers that to 2709, and type 2 with weather 0 to 3412.
    int32_t t = 3072 + WrapMul(car.TyreCondition, 1024) / 819200;
    if (GameVars.Weather != 0 && car.TyreType == 1)
        t = (t * 3096) >> 12;
    else if (GameVars.Weather == 0 && car.TyreType == 2)
        t = (t * 3900) >> 12;
    ScaleRearGrip(h, t);

    // Kept across the step so that the gradual build-up goes on from this value next time.
    const int32_t rearBias = body.RearSlipBias;
    StepCarWithFuel(index, body, steer, throttle, brake);
    body.RearSlipBias = rearBias;
    h.RearGripLow = rearLow;
    h.RearGripHigh = rearHigh;
    ChangeGear(index, throttle);
    SetPedalState(car, throttle, brake);
    saved.Restore(h);
}

void JoystickCarControl(int32_t index) {
    const auto [car, body, h, slot, r, ai] = ControlledCarOf(index);
    const PadPacket& packet = CurrentPads[car.Controller == 1 ? 1 : 0];
    const uint16_t pad = MenuPads[0];
    const SavedGrip saved(h);
    auto pedal = [](int32_t v) {
        v = std::clamp(v, 0, 255);
        // The top reading counts as 256, so a pedal fully down gives exactly 4096; 254 gives 4064.
        return (v == 255 ? 256 : v) * 16;
    };

    const int32_t assist = SteerAssist(index);
    int32_t throttle = pedal(packet.Analogue[ANALOGUE_ACCELERATE]);
    int32_t brake = pedal(packet.Analogue[ANALOGUE_BRAKE]);
    const int32_t steerValue = packet.Analogue[ANALOGUE_STEER];
    const int32_t v = std::clamp(steerValue, 0, 255);
    // Readings 127 and 128 both count as the centre, and either end gives 127.
    const int32_t m = v < 128 ? 127 - v : v - 128;
    // Squared, for fine control near the centre: half travel, 64, gives 640 and full travel 2522.
    int32_t steer = (2562 * m * m) / 16384;
    if (v >= 128) steer = -steer;

    if (GameVars.Brakes[slot] && r.WrongWayCount < 10 && OverNodeSpeed(body, ai)) brake = 3000;
    if (brake > 4000) body.RearSlipBias = body.Speed * 50;
    brake = std::min(brake, 4096);
    if (body.Speed < 1) brake = 0;
    throttle = std::min(throttle, 4096);
    // With the joystick this holds the throttle position and not a count of steps as with the pad.
    car.AccelHold = static_cast<uint16_t>(throttle);
    if ((pad & PAD_FACE_RIGHT) && body.Speed <= 0) throttle = -3750;
    throttle = std::clamp(throttle, -1024, 4096);

    // The change of speed, limited to 4 either way, is smoothed over many steps, with the newest
    // sample weighing 36 parts in 4096.
    const int32_t d = std::clamp(body.Speed - r.LastSpeed, -4, 4);
    r.LastSpeed = static_cast<int16_t>(body.Speed);
    r.AccelSample = static_cast<int16_t>(d * 512);
    r.SmoothedAccel = static_cast<int16_t>((4060 * r.SmoothedAccel + 36 * r.AccelSample) / 4096);
    // Imitates weight moving back under acceleration: a smoothed value of 400 scales the front
    // grip by 3696/4096 and the rear by 4496/4096. Slowing down does the reverse.
    ScaleFrontGrip(h, 4096 - r.SmoothedAccel);
    ScaleRearGrip(h, 4096 + r.SmoothedAccel);

    int32_t spin = 0;
    body.GripModel = 0;
    if ((body.ContactFlags & CONTACT_REAR_SLIDING) && throttle > 0) {
        ApplyRearSpin(body, h);
        // Three times the speed without its sign, plus 1, so the division is never by zero. Full
        // throttle gives a spin of 321 at speed 100 and 15 at 400, and none at 500.
        const int32_t q = body.Speed > 0 ? 3 * body.Speed + 1 : 1 - 3 * body.Speed;
        const int32_t x = (30 * throttle) / q - 87;
        if (x > 0) spin -= x;
    }
    body.FrontSlipBias = 0;
    if (throttle != 0 && body.Grip < 4000) spin -= (4096 - body.Grip) * 8;
    body.RearSlipBias = spin != 0 && throttle > 0 ? spin : 0;

    if (car.Fuel == 0) throttle = 0;
    if (r.Racing == 0 && NotRacing(car, throttle)) {
        // Scaled so that full throttle gives 20971, which fits the 16-bit field.
        car.AccelHold = static_cast<uint16_t>(throttle * throttle / 800);
        throttle = brake = steer = 0;
        HoldOnGrid(body);
    }

    if (GameVars.Steering[slot] && AidsOn(r)) steer += assist;
    MaxSectionHeightGap = 10000;
    Roll(body);
    body.RearSlipBias = std::clamp(body.RearSlipBias, -18000, 18000);
    body.FrontSlipBias = std::clamp(body.FrontSlipBias, -18000, 18000);

    StepCarWithFuel(index, body, steer, throttle, brake);
    ChangeGear(index, throttle);
    SetPedalState(car, throttle, brake);
    saved.Restore(h);
}

void ControlPlayerCar(int32_t index) {
    Car& car = Cars[index];
    if (car.Controller < 0) {
        DebugPrint("\nControl AI CAR!");
        return;
    }
    CarBody& body = car.Body;
    PlayerRaceRecord& r = RecordOf(car);
    const CarAI& ai = CarAIs[index];

    // Counted for the car's own player, whichever car this machine looks at.
    const int64_t distance = ai.Distance;
    // AidMode here is still the one from the last step. The count rises only above speed 30 and
    // stops at 70; forward progress takes it down one at a time, to -1 at the lowest.
    if (int64_t{r.LastDistance} > distance) {
        if (r.WrongWayCount < 70 && body.Speed > 30 && r.AidMode != 2) ++r.WrongWayCount;
    } else if (int64_t{r.LastDistance} < distance) {
        if (r.WrongWayCount >= 0) --r.WrongWayCount;
    }
    r.LastDistance = static_cast<uint32_t>(ai.Distance);

    MenuPads[0] = PlayerCarButtons(car);

    if (GameVars.Tyres && body.Speed > 0) {
        // A race distance under 2 leaves no distance to wear the tyres over.
        const int64_t w = int64_t{GameVars.RaceDistance} * 95 / 100;
        if (w > 0) {
            const bool dryRace = GameVars.Weather == 0 && GameVars.Session == SESSION_RACE;
            // Wear grows with speed and shrinks with race distance; except in a dry race it is a
            // quarter. For a distance of 100000 at speed 400 it is 26 a step, or 6.
            const int64_t wear = int64_t{6400} * body.Speed / (dryRace ? w : 4 * w);
            car.TyreCondition =
                static_cast<int32_t>(std::max<int64_t>(car.TyreCondition - wear, 409600));  // 6.25
        }
    }

    SoftGripMode = 0;
    const int32_t speedBefore = body.Speed;
    // The car's own packet says how it is driven, so both machines and a replay agree.
    const PadPacket& packet = CurrentPads[car.Controller == 1 ? 1 : 0];
    if (PadType(packet) == PAD_TYPE_ANALOGUE)
        JoystickCarControl(index);
    else
        PadCarControl(index);
    if (GameVars.ArcadeMode == 1)
        ArcadeSurfaceGrip(index);
    else
        SimSurfaceGrip(index);

    if (body.ContactFlags & CONTACT_TAKE_VELOCITY) {
        // How directly the car faces the wall: its lengthwise axis against the wall's normal, with
        // 4096 for straight on. Past 2500, within about 52 degrees, the hit damages the front or
        // the rear; a more glancing one only sets ScrapeAngle.
        const int32_t a = (body.Rotation[0][2] * WallScratch.Normal.x +
                           body.Rotation[1][2] * WallScratch.Normal.y) >>
                          12;
        // The impact is taken at the speed the car hit the wall with: the wall's response has
        // already stopped a car that met it head-on, which would leave no impact to take.
        const int32_t impact = std::abs(a * speedBefore) >> 12;
        if (a < -2500)
            AddFrontDamage(index, impact);
        else if (a > 2500)
            AddRearDamage(index, impact);
        else
            ScrapeAngle = FixedAtan2(-WallScratch.PushZ, WallScratch.PushX);
    }
}

void AnalogueCalibrate(PadPacket& packet, int32_t player) {
    const int32_t p = player == 1 ? 1 : 0;
    const int32_t maximum = GameVars.AnalogTwist[p], dead = GameVars.AnalogOrig[p];
    const int32_t steerValue = packet.Analogue[ANALOGUE_STEER];
    const int32_t v = std::clamp(steerValue, 0, 255);
    int32_t distance = std::abs(v - 128);
    // A maximum of 0 or less would break the division below, so the stick then reads as centred.
    if (distance < dead || maximum <= 0) {
        distance = 0;
    } else {
        // The dead zone is taken off first, so the steering starts from 0 at its edge: with a dead
        // zone of 8 and a maximum of 100, a distance of 50 gives 53.
        distance = (std::min(distance, maximum) - dead) * 128 / maximum;
    }
    packet.Analogue[ANALOGUE_STEER] = std::clamp(v < 128 ? 128 - distance : 128 + distance, 0, 255);
    const int32_t maxima[2] = {GameVars.AnalogAcc[p], GameVars.AnalogBrk[p]};
    for (int i = 0; i < 2; ++i) {
        // Relies on the brake's value standing directly after the accelerator's in the packet.
        const int32_t raw = packet.Analogue[ANALOGUE_ACCELERATE + i];
        int32_t value = std::clamp(raw, 0, 255);
        if (value < 15) value = 0;
        // The 10 taken off here comes off the maximum too, so full travel still reaches the top:
        // with a maximum of 210, a reading of 110 gives 128 and 210 gives 256, held to 255.
        value = std::max(std::min(value, maxima[i]) - 10, 0);
        // A pedal calibrated at 10 or less has no travel: it reads as released.
        value = maxima[i] > 10 ? std::min(value * 256 / (maxima[i] - 10), 255) : 0;
        packet.Analogue[ANALOGUE_ACCELERATE + i] = value;
    }
}
