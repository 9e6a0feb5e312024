// Engine, tyre and ambient sounds of the race.
#include "sound/engine_sound.h"

#include <algorithm>
#include <cstdlib>

#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/rosters.h"
#include "sound/commentary_events.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"

// Drives the race's engine, tyre, surface, crowd and opponent voices, frame by frame.
// ResetEngineSound and SetupCrowdSources set the starting state; after that ComputeSoundGear
// yields a gear, ComputeEngineRevs turns a gear into revs, and UpdateEngineSound turns revs into
// the levels and pitches of three engine layers. UpdateOpponentSounds gives its voices to the
// nearest cars and places each by distance, direction and relative speed. EngineSound carries the
// layer levels from one call to the next, so changes are gradual. The falloff and pan width in
// SoundState are shared, so each user sets them just before placing its sounds.
EngineSoundState EngineSound{};
CarEngineSound CarEngineSounds[MAX_CARS];
SoundView RaceSoundView{};
SoundSource CrowdSources[CROWD_SOURCE_COUNT];
// One value for whichever car ComputeSoundGear is asked about, not one per car.
int32_t SoundGear = 1;
uint16_t OpponentVoiceCount = OPPONENT_VOICE_LIMIT;
int32_t GridBlipIndex = 0;

namespace {

// Multiplied by BandScale before use. With the 12 set by ResetEngineSound the limits become 600,
// 2040, 3360, 5400, 22200 and 22200 revs.
constexpr int32_t BAND_LIMITS[ENGINE_BAND_COUNT] = {50, 170, 280, 450, 1850, 1850};
// The speeds (x 216,000 / FrameStep) above which the sound gear goes up.
constexpr int32_t GEAR_SPEED_LIMITS[5] = {15360000, 20480000, 24320000, 28544000, 31360000};
constexpr int32_t GEAR_SPANS[6] = {155, 143, 143, 131, 119, 380};
// One chance in this many, by start stage, on each call that places a car, so the blips become
// more frequent as the start approaches.
constexpr int32_t BLIP_CHANCE[4] = {384, 192, 96, 48};
constexpr int32_t GRID_PITCH[4] = {60, 62, 64, 70};
// Compared with RaceClock itself, whereas START_HOLD_MS is compared with the time since
// GameVars.StartTime.
constexpr uint32_t SILENT_START_MS = 1000;
constexpr uint32_t START_HOLD_MS = 2000;
// How far the surface under the car moves the commentary's excitement either way.
constexpr int32_t SURFACE_EXCITEMENT = 496;

// The seed is fixed and ResetEngineSound leaves it alone, so the sequence runs on from one session
// to the next.
uint32_t gRandomSeed = 0x2545F491u;

Voice* RaceVoice(int32_t number) {
    return BankVoice(number);
}

void VoiceVolume(int32_t number, int32_t volume) {
    if (Voice* v = RaceVoice(number)) SetVoiceVolume(*v, std::clamp(volume, 0, 255));
}

void VoicePitch(int32_t number, int32_t pitch) {
    if (Voice* v = RaceVoice(number)) SetVoicePitch(*v, pitch);
}

void StartIfIdle(Voice& v) {
    if (v.Playing == 0) PlayVoice(v);
}

// A value moved toward a target by at most `step`.
int32_t StepToward(int32_t value, int32_t target, int32_t step) {
    // Lands exactly on a target closer than one step: from 100 toward 103 with a step of 8 gives
    // 103, so the value does not swing around it.
    if (target > value + step) return value + step;
    if (target < value - step) return value - step;
    return target;
}

int32_t SurfaceCode(uint16_t surfaces, int32_t wheel) {
    // Each wheel has four bits, of which the low three hold its surface code. In 0x0020 wheel 1
    // has code 2 and the others 0. The mask 0x7777 in AnyWheelOff covers the same bits of all four
    // wheels.
    return (surfaces >> (4 * wheel)) & 7;
}

bool AnyWheelOn(uint16_t surfaces, int32_t code) {
    for (int32_t w = 0; w < 4; ++w)
        if (SurfaceCode(surfaces, w) == code) return true;
    return false;
}

bool AnyWheelOff(uint16_t surfaces) {
    return (surfaces & 0x7777u) != 0;
}

bool Released(const Car& car) {
    return PlayerRaceRecords[car.PlayerSlot == 1 ? 1 : 0].Racing != 0;
}

bool FieldReleased() {
    return PlayerRaceRecords[0].Racing != 0;
}

int32_t StartStage() {
    // Clamped to 0..3 because it indexes the four-entry tables BLIP_CHANCE and GRID_PITCH.
    return std::clamp<int32_t>(GameVars.StartStage, 0, 3);
}

int32_t EngineValue(const Car& car) {
    // A car without a valid driver gets 0. ComputeEngineRevs then has only its speed-based floor
    // left to raise the revs.
    if (car.Driver < 0 || car.Driver >= DRIVER_COUNT) return 0;
    const int32_t team = DriverRoster[car.Driver].Team;
    return team < TEAM_COUNT ? TeamRoster[team].EngineValue : 0;
}

const CarHandling& HandlingOf(const Car& car) {
    return car.Body.Handling != nullptr ? *car.Body.Handling : car.Handling;
}

int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The distance in units of 128 across the ground from the listener to a position, and the
// differences it came from; false when the listener stands on it.
struct GroundOffset {
    int32_t dx, dz, distance;
};

GroundOffset OffsetTo(const SoundListener& listener, const LongVector& position) {
    GroundOffset o{};
    // In world positions y is the ground's second axis and z the height, so height plays no part
    // here. The squares are summed in 64 bits and capped at INT32_MAX before the root, since
    // far-apart points would overflow 32 bits.
    o.dx = WrapSub(position.x, listener.Position.x) >> 7;
    o.dz = WrapSub(position.y, listener.Position.y) >> 7;
    const int64_t sq = int64_t{o.dx} * o.dx + int64_t{o.dz} * o.dz;
    o.distance = IntSqrt(static_cast<int32_t>(std::min<int64_t>(sq, INT32_MAX)));
    return o;
}

int64_t ClosingDot(const GroundOffset& o, const SoundListener& listener,
                   const SoundSource& source) {
    // Offset and velocity are both source minus listener, so the result is positive while the two
    // move apart and negative while they approach.
    const int32_t vx = WrapSub(source.Velocity.x, listener.Velocity.x) >> 7;
    const int32_t vz = WrapSub(source.Velocity.y, listener.Velocity.y) >> 7;
    return int64_t{o.dx} * vx + int64_t{o.dz} * vz;
}

// The left and right levels of a source at the offset, for the pan width W (not 0).
void PanLevels(const SoundListener& listener, const GroundOffset& o, int32_t width, int32_t& left,
               int32_t& right) {
    // Levels run from 0 to 30, with 15 in the middle. At width 4096, c = 2048 gives left 15 + 7 =
    // 22, and s = 2048 gives right 15 - 7 = 8. Values beyond the width are cut off before the
    // division, which also keeps the products small.
    const int32_t angle = FixedAtan2(o.dz, o.dx) - listener.Heading;
    const int32_t c = Clamp32((int64_t{FixedCos(angle)} * o.distance) >> 8);
    const int32_t s = Clamp32((int64_t{FixedSin(angle)} * o.distance) >> 8);
    left = c < -width ? 0 : c > width ? 30 : 15 + 15 * c / width;
    right = s < -width ? 30 : s > width ? 0 : 15 - 15 * s / width;
}

int32_t FalloffTarget(int32_t level, int32_t distance, int32_t falloff) {
    if (distance > falloff) return 0;
    // Level 160 with a falloff of 512 gives 160 * 312 / 255 = 195 at distance 200. Close to the
    // source the product passes 255 and is capped, so the sound stays at full volume over a
    // stretch before it fades.
    return std::min(level * (falloff - distance) / 255, 255);
}

}  // namespace

int32_t SoundRandom(int32_t n) {
    // Returns without drawing for n of 1 or less, which also avoids a division by zero. The result
    // lies in 0..n-1 and comes from the upper half of the seed, as the low bits of such a
    // generator repeat quickly.
    if (n <= 1) return 0;
    gRandomSeed = gRandomSeed * 1103515245u + 12345u;
    return static_cast<int32_t>((gRandomSeed >> 16) % static_cast<uint32_t>(n));
}

int32_t GearFromSpeed(int32_t speed) {
    // With FrameStep 40, perStep is 5400 and the first two limits are 2844 and 3792, so a speed of
    // 3000 gives gear 2. The result lies in 1..6, and a FrameStep of 0 is treated as 1.
    const int32_t perStep = 216000 / std::max<int32_t>(FrameStep, 1);
    int32_t gear = 1;
    for (int32_t limit : GEAR_SPEED_LIMITS)
        if (speed > limit / perStep) ++gear;
    return gear;
}

void ResetEngineSound() {
    EngineSound = EngineSoundState{};
    std::copy(std::begin(BAND_LIMITS), std::end(BAND_LIMITS), EngineSound.BandLimits);
    EngineSound.BandScale = 12;
    EngineSound.LowTop = 315;
    EngineSound.MiddleTop = 320;
    EngineSound.HighBaseLow = 205;
    EngineSound.HighBase = 305;
    EngineSound.HighTop = 307;
    EngineSound.LevelDivisor = 7;
    EngineSound.P0 = EngineSound.P2 = EngineSound.P4 = 256;
    for (CarEngineSound& c : CarEngineSounds) c = CarEngineSound{32, 2};
    SoundGear = 1;
    GridBlipIndex = 0;
    const int32_t cars = GameVars.NumCars;
    // Two cars outside practice need one opponent voice and a lone car none; three or more cars,
    // or a practice session, get the full set.
    OpponentVoiceCount = static_cast<uint16_t>(cars >= 3 || GameVars.Session == SESSION_PRACTICE
                                                   ? OPPONENT_VOICE_LIMIT
                                                   : std::max(cars - 1, 0));
}

void SetupCrowdSources(int32_t session) {
    // The crowd is silent in practice, at half level in qualifying and at full level otherwise.
    const int32_t level = session == SESSION_PRACTICE ? 0 : session == SESSION_QUALIFY ? 80 : 160;
    const int32_t count = std::clamp(CrowdCount, 0, CROWD_LIMIT);
    for (int32_t i = 0; i < CROWD_SOURCE_COUNT; ++i) {
        SoundSource& s = CrowdSources[i];
        s = SoundSource{};
        s.Pitch = 255;
        // A circuit with fewer crowd points repeats its last one; one without any has no crowd.
        if (count == 0) continue;
        const CrowdNull& point = CrowdNulls[std::min(i, count - 1)];
        s.Position = {point.X, point.Z, 0};
        s.Level = level;
    }
}

int32_t CarSoundDistance(const LongVector& eye, const Car& car) {
    const LongVector& p = car.Body.Position;
    const int64_t dx = WrapSub(p.x, eye.x) >> 5;
    const int64_t dz = WrapSub(p.y, eye.y) >> 5;
    const int64_t dy = WrapSub(p.z, eye.z) >> 5;
    const int64_t sq = dx * dx + dz * dz + dy * dy;
    // Cars at 512 or beyond share that distance, and returning here keeps the sum within 32 bits
    // for the root. Unlike OffsetTo this counts height, and in units of 32.
    if (sq >= 512 * 512) return 512;
    return IntSqrt(static_cast<int32_t>(sq));
}

int32_t ComputeSoundGear(int32_t index) {
    Car& car = Cars[index];
    // A released player's car has a real gearbox, so its gear is taken as it is and GearChange is
    // left alone. For the rest the gear is derived from speed, and a change is recorded in the
    // coding that the commentary's GearChangeOf undoes.
    if (car.Controller >= 0 && Released(car)) {
        SoundGear = car.Body.Gear;
        return SoundGear;
    }
    const int32_t gear = GearFromSpeed(car.Body.Speed);
    if (gear > SoundGear)
        car.GearChange = static_cast<int16_t>(gear - 1);
    else if (gear < SoundGear)
        car.GearChange = static_cast<int16_t>(-(gear + 1));
    SoundGear = gear;
    return gear;
}

int32_t ComputeEngineRevs(int32_t index, int32_t gear) {
    Car& car = Cars[index];
    CarEngineSound& state = CarEngineSounds[index];
    const CarBody& body = car.Body;
    int32_t revs = car.EngineRevs;
    const int32_t sinceStart = static_cast<int32_t>(RaceClock - GameVars.StartTime);
    const bool human = car.Controller >= 0;

    if (sinceStart < static_cast<int32_t>(START_HOLD_MS) && human && !Released(car)) {
        // The grid: the revs follow the throttle held (Car.AccelHold).
        const int32_t start = car.AccelHold;
        const PadPacket& pad = CurrentPads[car.Controller == 1 ? 1 : 0];
        // The two kinds of pad use AccelHold differently. For an analogue pad it is the revs to
        // reach, closing an eighth of the gap when rising and a thirty-second when falling. For
        // others it is in thousands: at AccelHold 8, revs of 7600 go to 8100 and then settle on
        // 8000.
        if (PadType(pad) == PAD_TYPE_ANALOGUE) {
            revs += start > revs ? (start - revs) / 8 : (start - revs) / 32;
        } else if (revs < 1000 * start) {
            revs += 500;
        } else {
            revs = 1000 * start;
        }
        // Holding the divisor at 32 makes the revs sluggish at the moment of release. It then
        // drops by one per call to 2, so the response sharpens over the first 30 calls.
        state.RevsDivisor = 32;
        car.EngineRevs = static_cast<uint16_t>(std::clamp(revs, 0, 65535));
        return car.EngineRevs;
    }

    if (state.RevsDivisor > 2) --state.RevsDivisor;
    const int32_t g = std::clamp(gear, 1, 6);
    const int64_t engine = EngineValue(car);
    const int64_t span = GEAR_SPANS[g - 1];
    const int64_t base = HandlingOf(car).RevLimitSpeed[g];
    const int64_t speed = body.Speed;
    // Reaches the full engine value at the gear's limit speed and 0 one span below it. In gear 2
    // (span 143), 71 below the limit with an engine value of 10000 gives 10000 * 72 / 143 = 5034.
    int64_t target = engine * (speed - base + span) / span;
    if (target < 0) target = 0;
    // A floor of about 19 revs per unit of speed keeps the engine from falling silent at speeds
    // far below the gear's range; a speed of 300 gives at least 5757.
    target = std::max(target, speed * 9596 / 500);
    if (state.RevsCounter < 48) ++state.RevsCounter;
    // The driven wheels spinning (the rear slip bias negative) rev the engine beyond the speed.
    if (body.RearSlipBias < 0) {
        target = engine * (speed - base + span - (body.RearSlipBias >> 6)) / span;
        state.RevsCounter = 2;
    }
    const int32_t t = Clamp32(target);
    const int32_t divisor = std::max<int32_t>(state.RevsDivisor, 1);
    const int32_t counter = std::max<int32_t>(state.RevsCounter, 1);

    const CarAI& ai = CarAIs[index];
    if (!human || ai.Mode != AI_FREE) {
        // Under power the revs close in on the target by the divisor. Braking heads for half the
        // target at a fixed 1/28, and coasting does so by RevsCounter: from 9000 toward 5000 the
        // first step is 83 at a counter of 48, but 2000 at 2. The pad buttons in the other branch
        // follow the same scheme, except that first gear coasts down four times as fast.
        if (ai.Pedal == 1)
            revs += (t - revs) / divisor;
        else if (ai.Pedal == -1)
            revs += (t / 2 - revs) / 28;
        else
            revs += (t / 2 - revs) / counter;
    } else {
        const uint16_t pad = MenuPads[0];
        if (pad & PAD_FACE_DOWN)
            revs += (t - revs) / divisor;
        else if (pad & PAD_FACE_LEFT)
            revs += (t / 2 - revs) / 28;
        else if (pad & PAD_FACE_RIGHT)
            revs = Clamp32(speed * 100);
        else if (g == 1)
            revs += (t / 2 - revs) * 4 / counter;
        else
            revs += (t / 2 - revs) / counter;
    }
    // During a shift the smoothing is bypassed, so the pitch jumps to the new gear's revs instead
    // of sliding there.
    if (car.GearChange != 0) revs = t;
    car.EngineRevs = static_cast<uint16_t>(std::clamp(revs, 0, 65535));
    return car.EngineRevs;
}

void EngineLayers(int32_t r) {
    EngineSoundState& e = EngineSound;
    int32_t b[ENGINE_BAND_COUNT];
    for (int32_t k = 0; k < ENGINE_BAND_COUNT; ++k) b[k] = e.BandLimits[k] * e.BandScale;
    // Stays at ENGINE_BAND_COUNT when the revs exceed the last limit, which selects HighTop below.
    int32_t band = ENGINE_BAND_COUNT;
    for (int32_t k = 0; k < ENGINE_BAND_COUNT; ++k) {
        if (r <= b[k]) {
            band = k;
            break;
        }
    }
    const int32_t midSpan = std::max(b[3] - b[1], 1);
    // The middle layer's pitch passes 255 at the fourth limit: with the reset values it is 190 at
    // 2040 revs, 255 at 5400 and 320 at 8760. The low layer climbs from 255 at 0 to 315 at 2040.
    const int32_t pMid = 255 + (e.MiddleTop - 255) * (r - b[3]) / midSpan;
    const int32_t pLow = 255 + (e.LowTop - 255) * r / std::max(b[1], 1);
    Voice* low = RaceVoice(ENGINE_LOW_VOICE);
    if (band <= 1) {
        // The low layer takes what the middle one left over on the previous call, so it trails the
        // cross-fade by one call. At 1320 revs the middle level is 720 * 255 / 1440 = 127. Read
        // this before L2 is overwritten.
        const int32_t previousMiddle = e.L2;
        e.L2 = band == 0 ? 0 : (r - b[0]) * 255 / std::max(b[1] - b[0], 1);
        e.L0 = band == 0 ? 255 : 255 - previousMiddle;
        e.L4 = 0;
        e.P0 = pLow;
        e.P2 = band == 0 ? 256 : pMid;
        const int32_t over = (band == 0 ? pLow : pMid) - 255;
        e.P4 = e.HighBaseLow + over * e.HighBaseLow / 255;
        if (low != nullptr) StartIfIdle(*low);
        return;
    }
    e.L0 = 0;
    e.L2 = 255;
    // The high layer joins above the third limit, 3360 revs with the reset values; below it the
    // middle layer plays alone.
    e.L4 = band == 2 ? 0 : 255;
    e.P0 = 256;
    e.P2 = pMid;
    const int32_t high = band == ENGINE_BAND_COUNT ? e.HighTop : e.HighBase;
    e.P4 = high + (pMid - 255) * high / 255;
    // Of the three layers, the low one is stopped here outright once it is not needed, and started
    // again when the revs return to the two lowest bands.
    if (low != nullptr) StopVoice(*low);
}

void EngineMix(int32_t r, int32_t pedal, int32_t halfDistance) {
    EngineSoundState& e = EngineSound;
    const int32_t k = std::max(e.LevelDivisor, 1);
    // Revs add to loudness most under power. At 700 revs and a divisor of 7, pedal 1 gives 227,
    // pedal 2 gives 152 and other values give 135.
    int32_t m = pedal == 1   ? 127 + r / k
                : pedal == 2 ? 127 + r / (2 * k) / 2
                             : 127 + r / (2 * k) / 6;
    m = std::min(m, 255);
    // Up to a half distance of 4 the factor is 191; it then loses 7 per unit and reaches its floor
    // of 31 at 27, so the engine does not fade out completely.
    const int32_t t = std::clamp(191 - 7 * (halfDistance - 4), 31, 191);
    e.Master = m * t / 255;

    // Kept before EngineLayers overwrites the levels, because the clamps at the end limit the
    // change per call to 64 up and 128 down. A layer coming in from 0 needs four calls to reach
    // 255, and one going out needs two.
    const int32_t old0 = e.L0, old2 = e.L2, old4 = e.L4;
    EngineLayers(r);
    if (halfDistance < 7) {
        // The camera at the car.
        if (RaceSoundView.Preset == 0) {
            e.L0 /= 2;
            e.L2 /= 2;
            e.L4 /= 2;
        } else {
            e.L4 = 0;
        }
    }
    e.L0 = std::clamp(e.L0, old0 - 128, old0 + 64);
    e.L2 = std::clamp(e.L2, old2 - 128, old2 + 64);
    e.L4 = std::clamp(e.L4, old4 - 128, old4 + 64);
}

void UpdateEngineSound(int32_t index, int32_t revs, int32_t gearChange, int32_t pedal,
                       int32_t halfDistance) {
    EngineSoundState& e = EngineSound;
    ++e.FrameCounter;
    EngineMix(std::abs(revs), pedal, halfDistance);
    // Applied after the clamps, so the cut at a shift is immediate, and stored in EngineSound, so
    // the recovery is gradual. After a change down a full layer climbs 16, 80, 144, 208, 255 on
    // successive calls; after a change up it goes 127, 191, 255.
    if (gearChange < 0) {
        e.L0 = e.L2 = e.L4 = 16;
    } else if (gearChange > 0) {
        e.L0 /= 2;
        e.L2 /= 2;
        e.L4 /= 2;
    }
    const bool silent = RaceClock < SILENT_START_MS;
    VoiceVolume(ENGINE_LOW_VOICE, silent ? 0 : e.L0 * e.Master / 255);
    VoiceVolume(ENGINE_MIDDLE_VOICE, silent ? 0 : e.L2 * e.Master / 255);
    VoiceVolume(ENGINE_HIGH_VOICE, silent ? 0 : e.L4 * e.Master / 255);
    // One draw is shared by the three layers, so they waver together instead of drifting out of
    // tune with each other.
    const int32_t wobble = SoundRandom(10);
    VoicePitch(ENGINE_LOW_VOICE, e.P0 - wobble);
    VoicePitch(ENGINE_MIDDLE_VOICE, e.P2 - wobble);
    VoicePitch(ENGINE_HIGH_VOICE, e.P4 - wobble);

    const Car& car = Cars[index];
    // Hears from the camera's eye but moves with the car, so a pitch shift depends on the car's
    // speed and not on camera cuts.
    SoundListener listener{RaceSoundView.Eye, car.Body.Velocity, RaceSoundView.Yaw - 1024};
    // Set again on each call, because UpdateOpponentSounds writes its own values to the same
    // fields. PlayCrashSound also reads the falloff.
    SoundState.FalloffDistance = 512;
    SoundState.PanWidth = 4096;
    if (silent)
        VoiceVolume(CROWD_VOICE, 0);
    else
        PlaceCrowdSound(CROWD_VOICE, listener, CrowdSources);

    const int32_t watched = GameVars.ViewedCar;
    if (watched < MAX_CARS && Cars[watched].Controller >= 0) {
        // The order matters: GravelSound marks the flag, and OffTrackSound stays silent when it
        // finds that mark, so the two surface sounds do not overlap.
        int32_t flag = SURFACE_ON_TRACK;
        GravelSound(car.Body, halfDistance, flag);
        OffTrackSound(car.Body, halfDistance, flag);
        ClearSurfaceFlag(car.Body, halfDistance, flag);
        if (CommentaryFrames % 16 == 0) {
            // Excitement gains 16 on the track and loses 8 off it. On the track at 496 or more the
            // second branch applies, so a higher value, raised by events, sinks back by 8 at a
            // time.
            if (flag == SURFACE_ON_TRACK && Excitement < SURFACE_EXCITEMENT)
                Excitement = static_cast<int16_t>(Excitement + 16);
            else if (Excitement > -SURFACE_EXCITEMENT)
                Excitement = static_cast<int16_t>(Excitement - 8);
        }
        if (index == watched && flag == SURFACE_OFF_TRACK) RaiseCommentaryEvent(2, index, 7);
    }
}

void UpdateTyreSounds(int32_t index, int32_t distance, bool touching) {
    // Shares its counter with UpdateEngineSound; GravelSound times its restarts by it.
    ++EngineSound.FrameCounter;
    const Car& car = Cars[index];
    TyreSqueal(car, distance, touching);
    BumpSound(index, distance, touching);
    int32_t flag = SURFACE_ON_TRACK;
    GravelSound(car.Body, distance, flag);
    OffTrackSound(car.Body, distance, flag);
    ClearSurfaceFlag(car.Body, distance, flag);
}

void TyreSqueal(const Car& car, int32_t distance, bool touching) {
    Voice* v = RaceVoice(SQUEAL_VOICE);
    if (v == nullptr) return;
    const CarBody& body = car.Body;
    const int32_t traction = std::min(body.FrontGripLevel, body.RearGripLevel);
    // With all wheels on surface 0, a slide starts the squeal at a volume set by distance and then
    // fades it by 2 per call. With a wheel off or the car stopped it fades by 16, and with grip
    // regained or on contact it stops.
    if ((traction < 4096 || body.RearSlipBias != 0) && !touching) {
        if (!AnyWheelOff(body.WheelSurfaces) && body.Speed > 0) {
            if (v->Playing == 0) {
                v->Volume = static_cast<uint8_t>(std::clamp(255 - distance / 2, 0, 255));
                PlayVoice(*v);
            } else {
                SetVoiceVolume(*v, std::max(v->Volume - 2, 0));
            }
        } else {
            SetVoiceVolume(*v, std::max(v->Volume - 16, 0));
        }
        return;
    }
    StopVoice(*v);
}

void BumpSound(int32_t index, int32_t distance, bool touching) {
    // Raised before the delay is looked at, so the commentary hears of each touching call even
    // while the sound is being held back.
    if (touching) RaiseCommentaryEvent(3, index, 0);
    if (SoundState.BumpSoundDelay != 0) {
        --SoundState.BumpSoundDelay;
        return;
    }
    Voice* v = RaceVoice(BUMP_VOICE);
    if (v == nullptr) return;
    if (touching) {
        SetVoicePitch(*v, 191 + SoundRandom(128));
        v->Volume = static_cast<uint8_t>(std::clamp(255 - distance / 2, 0, 255));
        PlayVoiceOnce(*v);
        // The next 8 calls return early, which keeps a lasting contact from restarting the bump
        // each frame. It also means that a bump is not cut off within those calls when contact
        // ends.
        SoundState.BumpSoundDelay = 8;
    } else if ((v->SampleId & HARDWARE_SOUND_BIT) == 0) {
        StopSampleChannels(static_cast<int32_t>(v->SampleId));
    }
}

void GravelSound(const CarBody& body, int32_t distance, int32_t& surfaceFlag) {
    Voice* v = RaceVoice(GRAVEL_VOICE);
    if (v == nullptr) return;
    if (!AnyWheelOn(body.WheelSurfaces, 2)) {
        StopVoice(*v);
        return;
    }
    // Full level up to distance 4, then 10 less per unit down to 31; distance 14 gives 155.
    const int32_t level = std::clamp(255 - 10 * (distance - 4), 31, 255);
    StartIfIdle(*v);
    const int32_t s = std::abs(body.Speed);
    // Restarting the sample at a new random pitch makes the crunching rhythm, quicker with speed:
    // every 6 frames at a crawl, every 5 at a speed of 64 and every 3 from 129 up. At 8 or below
    // it is not restarted.
    const uint32_t every = static_cast<uint32_t>(std::max(3, (384 - s) >> 6));
    if (EngineSound.FrameCounter > 8 && s > 8 && EngineSound.FrameCounter % every == 0) {
        StopVoice(*v);
        // Full level from a speed of 128; at 64 and a level of 155 it is 155 * 191 / 255 = 116.
        // Written straight to the voice, which has just been stopped.
        v->Volume = static_cast<uint8_t>(s + 127 >= 255 ? level : level * (s + 127) / 255);
        v->Left = v->Right = 15;
        SetVoicePitch(*v, 191 + SoundRandom(128));
        PlayVoice(*v);
    }
    surfaceFlag = SURFACE_GRAVEL;
}

void OffTrackSound(const CarBody& body, int32_t distance, int32_t& surfaceFlag) {
    Voice* v = RaceVoice(OFF_TRACK_VOICE);
    if (v == nullptr) return;
    if (!AnyWheelOff(body.WheelSurfaces) || surfaceFlag == SURFACE_GRAVEL) {
        StopVoice(*v);
        return;
    }
    const int32_t level = std::clamp(255 - 13 * (distance - 8), 31, 255);
    const int32_t s = 2 * std::abs(body.Speed);
    // Started before the volume is set, because SetVoiceVolume leaves an idle voice at its old
    // level.
    StartIfIdle(*v);
    SetVoiceVolume(*v, s >= 255 ? level : level * s / 255);
    SetVoicePan(*v, 4 + distance / 2, 15);
    surfaceFlag = SURFACE_OFF_TRACK;
}

void ClearSurfaceFlag(const CarBody& body, int32_t, int32_t& surfaceFlag) {
    if (!AnyWheelOff(body.WheelSurfaces)) surfaceFlag = SURFACE_ON_TRACK;
}

int32_t DopplerPitch(int32_t sourcePitch, int32_t distance, int64_t dot, int32_t last) {
    // Dividing through by the distance leaves 1000 / (1000 + speed of separation). At distance
    // 100, a source of pitch 255 receding at 100 (dot 10000) drops to 231, and one approaching at
    // 100 rises to 283. An approach at 1000 or faster has no valid ratio, so the last pitch is
    // kept.
    const int64_t near = int64_t{1000} * distance;
    const int64_t denominator = dot + near;
    if (denominator <= 0) return last;
    return Clamp32(int64_t{sourcePitch} * near / denominator);
}

void PlaceCrowdSound(int32_t voice, const SoundListener& listener,
                     const SoundSource sources[CROWD_SOURCE_COUNT]) {
    Voice* v = RaceVoice(voice);
    if (v == nullptr) return;
    int32_t nearest = 0;
    int64_t best = INT64_MAX;
    // One voice stands for the whole crowd and follows the nearest source; on a tie the earlier
    // one wins.
    for (int32_t i = 0; i < CROWD_SOURCE_COUNT; ++i) {
        const int64_t dx = WrapSub(sources[i].Position.x, listener.Position.x) >> 7;
        const int64_t dz = WrapSub(sources[i].Position.y, listener.Position.y) >> 7;
        const int64_t sq = dx * dx + dz * dz;
        if (sq < best) {
            best = sq;
            nearest = i;
        }
    }
    const SoundSource& source = sources[nearest];
    const GroundOffset o = OffsetTo(listener, source.Position);
    // Standing exactly on the source gives no direction to pan by, so the voice is left as it was.
    if (o.dx == 0 && o.dz == 0) return;
    SetVoicePitch(
        *v, DopplerPitch(source.Pitch, o.distance, ClosingDot(o, listener, source), v->Pitch));
    const int32_t target = FalloffTarget(source.Level, o.distance, SoundState.FalloffDistance);
    // Small steps in volume and pan hide the jump when another source becomes the nearest.
    SetVoiceVolume(*v, StepToward(v->Volume, target, 2));
    const int32_t width = SoundState.PanWidth;
    if (width != 0) {
        int32_t left = 15, right = 15;
        PanLevels(listener, o, width, left, right);
        SetVoicePan(*v, StepToward(v->Left, left, 1), StepToward(v->Right, right, 1));
    }
}

void NearestCars(int32_t excludedCar, int32_t list[OPPONENT_VOICE_LIMIT],
                 const LongVector& position) {
    // Entries that stay unfilled, including those past OpponentVoiceCount, remain -1, which
    // UpdateOpponentSounds takes as silence.
    const int32_t slots = std::min<int32_t>(OpponentVoiceCount, OPPONENT_VOICE_LIMIT);
    int64_t distance[OPPONENT_VOICE_LIMIT];
    for (int32_t i = 0; i < OPPONENT_VOICE_LIMIT; ++i) {
        list[i] = -1;
        distance[i] = INT64_MAX;
    }
    const int32_t cars = std::min<int32_t>(GameVars.NumCars, MAX_CARS);
    const bool released = FieldReleased();
    for (int32_t c = 0; c < cars; ++c) {
        if (c == excludedCar) continue;
        const CarBody& body = Cars[c].Body;
        // After the start, cars that are nearly stopped do not use up a voice, except the viewed
        // one. On the grid the whole field stands still, so the test is left out there.
        if (released && c != GameVars.ViewedCar && body.Speed < 10) continue;
        const int64_t dx = WrapSub(body.Position.x, position.x) >> 7;
        const int64_t dz = WrapSub(body.Position.y, position.y) >> 7;
        const int64_t sq = dx * dx + dz * dz;
        // A car as near as one already listed goes behind it.
        for (int32_t i = 0; i < slots; ++i) {
            // Keeps the list sorted by distance. With three slots at 10, 20 and 30, a car at 15
            // moves the later ones down and leaves 10, 15 and 20; the car at 30 drops out.
            if (sq < distance[i]) {
                for (int32_t j = slots - 1; j > i; --j) {
                    list[j] = list[j - 1];
                    distance[j] = distance[j - 1];
                }
                list[i] = c;
                distance[i] = sq;
                break;
            }
        }
    }
}

void PlaceMovingSound(int32_t voice, const SoundListener& listener, const SoundSource& source) {
    Voice* v = RaceVoice(voice);
    if (v == nullptr) return;
    const GroundOffset o = OffsetTo(listener, source.Position);
    if (o.dx == 0 && o.dz == 0) return;
    const int32_t pitch =
        DopplerPitch(source.Pitch, o.distance, ClosingDot(o, listener, source), v->Pitch);
    SetVoicePitch(*v, pitch - SoundRandom(10));
    const int32_t falloff = SoundState.FalloffDistance;
    // Moves by at most 8 per call, because a voice belongs to a rank in the list and may pass from
    // one car to another between frames.
    const int32_t volume =
        falloff == 0 ? 0
                     : StepToward(v->Volume, FalloffTarget(source.Level, o.distance, falloff), 8);
    SetVoiceVolume(*v, volume);
    int32_t left = 15, right = 15;
    if (SoundState.PanWidth != 0) PanLevels(listener, o, SoundState.PanWidth, left, right);
    SetVoicePan(*v, left, right);

    // What follows is for the grid: random throttle blips at the volume and pan just worked out
    // for this car.
    if (FieldReleased()) return;
    if (SoundRandom(BLIP_CHANCE[StartStage()]) != 0) return;
    // Blips take the voices of the ring in turn, so a new one does not cut off the one before. The
    // index advances even if the bank lacks that voice.
    Voice* blip = RaceVoice(GRID_BLIP_VOICE + GridBlipIndex);
    GridBlipIndex = (GridBlipIndex + 1) % GRID_BLIP_RING;
    if (blip == nullptr) return;
    blip->Volume = static_cast<uint8_t>(std::clamp(volume, 0, 255));
    blip->Left = static_cast<uint8_t>(std::clamp(left, 0, 30));
    blip->Right = static_cast<uint8_t>(std::clamp(right, 0, 30));
    SetVoicePitch(*blip, 287 - SoundRandom(64));
    PlayVoiceOnce(*blip);
}

void UpdateOpponentSounds(const CarBody* listenerBody, const LongVector& position,
                          int32_t excludedCar, int32_t falloff, int32_t panWidth) {
    SoundListener listener{position,
                           listenerBody != nullptr ? listenerBody->Velocity : LongVector{},
                           RaceSoundView.Yaw - 1024};
    int32_t list[OPPONENT_VOICE_LIMIT];
    NearestCars(excludedCar, list, position);
    const bool released = FieldReleased();
    const int32_t slots = std::min<int32_t>(OpponentVoiceCount, OPPONENT_VOICE_LIMIT);
    for (int32_t i = 0; i < slots; ++i) {
        const int32_t voice = OPPONENT_VOICE + i;
        const int32_t c = list[i];
        if (c < 0 || RaceClock < SILENT_START_MS) {
            VoiceVolume(voice, 0);
            continue;
        }
        const Car& car = Cars[c];
        SoundSource source{car.Body.Position, car.Body.Velocity, 127, 0};
        // Gives each car its own pitch, so that a pack does not sound like one engine: car 0 gets
        // 52 and car 10 gets 32.
        int32_t pitch = 2 * (26 - c);
        if (released) {
            // At the gear's limit speed run is 3000, which adds 375, so car 0 reaches 52 + 60 +
            // 375 = 487. A limit of 0 counts as no revs, and a negative speed sounds like the same
            // speed forward.
            const int32_t base = HandlingOf(car).RevLimitSpeed[GearFromSpeed(car.Body.Speed)];
            const int64_t run = base != 0 ? int64_t{car.Body.Speed} * 3000 / base : 0;
            pitch += 60 + Clamp32((run < 0 ? -run : run) / 8);
        } else {
            pitch += GRID_PITCH[StartStage()];
        }
        source.Pitch = std::clamp(pitch, 64, 640);
        // Has to precede the call below, which reads both values from SoundState instead of taking
        // them as arguments.
        SoundState.FalloffDistance = static_cast<uint16_t>(falloff);
        SoundState.PanWidth = static_cast<uint16_t>(panWidth);
        PlaceMovingSound(voice, listener, source);
    }
}
