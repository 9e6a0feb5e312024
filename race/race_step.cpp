// The race step: every car moved by one logic step, the skill and catch-up handicap, the player
// arrow, the replay's car samples and the moves of a body to its computer driver's place.
#include "race/race_step.h"

#include <cstddef>
#include <cstdint>

#include "engine3d/geometry.h"
#include "platform/input_queue.h"
#include "platform/replay.h"
#include "race/car_contact.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/track_fit.h"

// Moves the whole field one logic step at a time. UpdateRaceCars sets the handicap, lets the
// computer drivers choose their places, steps each car by the human or the computer path, and then
// resolves contacts, or in playback rebuilds the velocities from a snapshot. Every car has a
// driver's place in CarAI and a physics body in CarBody: SyncCarAIFromBody copies body to driver,
// while FollowComputerLine and FollowPitDriver bring the body to the driver. Recording and
// playback share SampleIndex and ReplayFrame, so both must advance them in the same pattern.
uint32_t CurrentCar = 0;
uint32_t PitStopMarker = 0;
uint16_t RaceControlActive = 1;
uint16_t TrackFitValue = 0;
PlaybackRow PlaybackSnapshot[MAX_CARS];
uint16_t ArrowCar = NO_ARROW_CAR;
uint32_t PitStopTimes[MAX_CARS];

CarSample* CarSamples = nullptr;
uint32_t SampleIndex = 0;
uint32_t SampleCount = 0;
uint32_t ReplayFrame = 0;

void (*RaceSoundHook)(int32_t car, int32_t pedal) = nullptr;
void (*PitMenuHook)(int32_t car) = nullptr;
uint16_t (*ReadCarSampleHook)(CarBody& body, int32_t car, uint32_t frame) = nullptr;
uint16_t (*InterpolateReplayCarHook)(CarBody& body, int32_t car) = nullptr;

namespace {

constexpr int16_t WALLED_CIRCUIT = 4;
constexpr uint32_t CONTACT_WALL = CONTACT_TAKE_VELOCITY;  // a wall hit sets all three bits
constexpr int32_t CATCH_UP_MARGIN = 1280;
constexpr int32_t CATCH_UP_LIMIT = 12800;
constexpr int32_t CATCH_UP_LIMIT_STEP = 5120;

int32_t CarsInRace() {
    return GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
}

// Each wheel has four bits of WheelSurfaces, and all four groups must be non-zero: 0x1111 counts
// as off, 0x1011 does not.
bool AllWheelsOff(const CarBody& body) {
    const uint16_t w = body.WheelSurfaces;
    return (w & 0xF000u) != 0 && (w & 0x0F00u) != 0 && (w & 0x00F0u) != 0 && (w & 0x000Fu) != 0;
}

// Velocity64 holds the velocity times 64. Code that sets Velocity by hand must call this, or
// SettleVelocity will later bring the old value back. The shift is done unsigned so that negative
// values are well defined.
void SetFineVelocity(CarBody& body) {
    body.Velocity64.x = static_cast<int32_t>(static_cast<uint32_t>(body.Velocity.x) << 6);
    body.Velocity64.y = static_cast<int32_t>(static_cast<uint32_t>(body.Velocity.y) << 6);
    body.Velocity64.z = static_cast<int32_t>(static_cast<uint32_t>(body.Velocity.z) << 6);
}

void ClearDriveWords(CarBody& body) {
    body.FrontLongSlip = 0;
    body.RearLongSlip = 0;
}

// A body's horizontal velocity taken from its fine copy, and no vertical velocity.
void SettleVelocity(CarBody& body) {
    body.Velocity.z = 0;
    body.Velocity64.z = 0;
    body.Velocity.x = body.Velocity64.x >> 6;
    body.Velocity.y = body.Velocity64.y >> 6;
}

// The velocities of a body, kept across a step that must not change them.
struct HeldVelocity {
    LongVector Velocity, Velocity64;
    explicit HeldVelocity(const CarBody& body)
        : Velocity(body.Velocity), Velocity64(body.Velocity64) {}
    void Restore(CarBody& body) const {
        body.Velocity = Velocity;
        body.Velocity64 = Velocity64;
    }
};

uint16_t PressedButtons(int32_t row) {
    // A pad bit is 0 while its button is down, so the word is inverted to give set bits for
    // pressed buttons.
    return static_cast<uint16_t>(~CurrentPads[row & 1].Buttons);
}

// The speed the racing line allows a car at its place between its node and the next.
void CapLineSpeed(const Car& car, CarAI& ai) {
    if (ai.Node == nullptr) return;
    const int32_t s0 = ai.Node->Speed;
    const LineNode* next = NextNode(ai.Node);
    const int32_t s1 = next != nullptr ? next->Speed : s0;
    // The low 12 bits of TrackPosition are the fraction of the way to the next node. Speeds 400
    // and 300 at fraction 1024 give 375, and a Skill of 2048, half of 4096, caps that at 187. A
    // slower car is left alone.
    const int32_t f = static_cast<int32_t>(car.TrackPosition & 0xFFFu);
    const int32_t along = s0 + f * (s1 - s0) / 4096;
    const int32_t cap = static_cast<int32_t>((static_cast<int64_t>(along) * ai.Skill) >> 12);
    if (ai.Speed > cap) {
        ai.Speed = static_cast<int16_t>(cap);
        ai.SpeedFine = static_cast<uint16_t>(static_cast<uint32_t>(cap) << 6);
    }
}

void StepHumanCar(int32_t i, bool playback, bool paused) {
    Car& car = Cars[i];
    CarAI& ai = CarAIs[i];
    CarBody& body = car.Body;
    ai.HeadingFine = static_cast<uint32_t>(static_cast<uint16_t>(ai.Heading)) << 6;
    if (i == GameVars.ListenerCar) {
        MenuPads[0] = PressedButtons(car.Controller);
        if (RaceSoundHook != nullptr) RaceSoundHook(i, car.PedalState);
    }
    // A car its computer driver holds (pit lane, box, past the flag) moves with the driver only:
    // its pad drives it again once the driver lets it go.
    const bool held = ai.Mode != AI_FREE;
    if (held) {
        // Standing in the box with time left on the pit timer. PitStopStart at 0 marks the first
        // step of the stop, so the opening work below is done once.
        if (car.InPitLane != 0 && ai.PitState == PIT_STANDING && ai.PitTimer != 0) {
            if (car.PitStopStart == 0) {
                car.PitStopStart = RaceClock;
                PitStopTimes[i] = 0;
                if (i == GameVars.ListenerCar) GameVars.ViewedCar = GameVars.ListenerCar;
                if (car.Controller == static_cast<int16_t>(GameVars.LocalPlayer)) {
                    RaceControlActive = 0;
                }
            }
            // Set again because the line above the pit code fills MenuPads only for the listener's
            // car, and this menu belongs to whichever car is standing.
            MenuPads[0] = PressedButtons(car.Controller);
            if (PitMenuHook != nullptr) PitMenuHook(i);
            car.PedalState = 1;
            CarPhysicsStep(body, 0, 0, 0);
            if (!playback && i == GameVars.ListenerCar) PitStopMarker = PIT_STOP_MARKER;
        }
        FollowPitDriver(ai, body);
        // The pit driver has placed the body, so vertical speed, slip and contact left from before
        // are wiped and full grip is restored. Nothing stale remains when the pad takes over
        // again.
        SettleVelocity(body);
        body.FrontGripLevel = body.RearGripLevel = 4096;
        body.ContactFlags = 0;
        ClearDriveWords(body);
    } else {
        if (!playback) PitStopMarker = 0;
        if (AllWheelsOff(body)) SteerComputerCar(ai);
        // Done after SteerComputerCar, so the driver's place, speed and heading end up as the body
        // has them.
        SyncCarAIFromBody(body, ai);
        body.Heading = static_cast<uint16_t>(ai.Heading);
        CurrentCar = static_cast<uint32_t>(i);
    }
    UpdateLapLines(i);
    if (!held) ControlPlayerCar(i);
    // Taken after ControlPlayerCar, so it holds the velocity the player's driving produced.
    // FollowComputerLine zeroes the velocities during playback, and the restore at the end undoes
    // that.
    const HeldVelocity kept(body);
    if (playback) {
        car.EventFlags = ReadCarSampleHook != nullptr
                             ? static_cast<uint8_t>(ReadCarSampleHook(body, i, ReplayFrame))
                             : car.EventFlags;
        // The pit marker has to be taken out before the mask below cuts EventFlags down to its two
        // lowest bits.
        PitStopMarker = car.EventFlags & PIT_STOP_MARKER;
        SyncCarAIFromBody(body, ai);
        FollowComputerLine(ai, body);
        car.EventFlags &= 3;
    } else if (!paused) {
        const uint32_t flags =
            PitStopMarker | car.EventFlags | (static_cast<uint32_t>(ai.PitState) << 6);
        RecordCarSample(body, i, ai.Heading, ai.Speed, static_cast<uint16_t>(flags));
    }
    kept.Restore(body);
}

void StepComputerCar(int32_t i, bool playback, bool paused) {
    Car& car = Cars[i];
    CarAI& ai = CarAIs[i];
    CarBody& body = car.Body;
    const uint32_t cars = static_cast<uint32_t>(CarsInRace());
    // Computer cars take turns: with 20 cars, car 5 is recorded at frames 5, 25, 45 and so on,
    // while a human car is recorded every step. Playback skips an entry at the same turns to stay
    // lined up with the samples.
    if (cars != 0 && ReplayFrame % cars == static_cast<uint32_t>(i)) {
        const HeldVelocity held(body);
        if (playback) {
            ++SampleIndex;
        } else if (!paused) {
            const int32_t x = body.Position.x;
            const int32_t z = body.Position.y;
            // RecordCarSample reads the body's position, but a computer car's place is the
            // driver's. It is lent to the body for the call and put back afterwards.
            body.Position.x = ai.X;
            body.Position.y = ai.Z;
            RecordCarSample(body, i, ai.Heading, ai.Speed, car.EventFlags);
            body.Position.x = x;
            body.Position.y = z;
        }
        held.Restore(body);
    }
    if (playback) {
        if (InterpolateReplayCarHook != nullptr) {
            car.EventFlags = static_cast<uint8_t>(InterpolateReplayCarHook(body, i));
        }
        SyncCarAIFromBody(body, ai);
        FollowComputerLine(ai, body);
        body.SteerCos = 4096;
        body.SteerSin = 0;
    }
    if (i == GameVars.ListenerCar && RaceSoundHook != nullptr) RaceSoundHook(i, car.PedalState);
    UpdateLapLines(i);
    UpdateComputerPitStops(i);
    if (ai.Mode != AI_FREE) {
        // A car off the line gets a full physics step. One on the line is only located and fitted
        // to the track, which needs no step; in playback even the fit is left out, as
        // FollowComputerLine has already run.
        if (ai.OnLine == 0) {
            FollowComputerLine(ai, body);
        } else {
            car.TrackPosition = FindTrackPosition(ai.X, ai.Z, ai.Section, car.TrackPosition);
            if (!playback) {
                FitCarToTrack(ai, body, car.TrackPosition);
                car.TrackFit = static_cast<uint16_t>(TrackFitValue);
            }
        }
        SettleVelocity(body);
        if (ai.PitState == PIT_STANDING || (playback && PitStopMarker != 0)) {
            if (car.PitStopStart == 0) car.PitStopStart = SteadyClock;
            if (!playback) PitStopMarker = PIT_STOP_MARKER;
        }
    } else {
        // A free car slides under physics alone, with the driver following the body. Once the skid
        // is over it rejoins, unless Retired is 2 or more, the value a wall hit sets in
        // FollowComputerLine.
        body.Grip = 1024;
        if (body.Velocity.x != 0 || body.Velocity.y != 0) CarPhysicsStep(body, 0, 0, 0);
        if (body.Skid == 0 && ai.Retired < 2) {
            ai.Mode = AI_REJOIN;
        } else {
            body.Steering = 0;
            body.Throttle = 0;
            body.RearLongSlip = 0;
        }
        SyncCarAIFromBody(body, ai);
        body.Heading = static_cast<uint16_t>(ai.Heading);
    }
}

// Finds the wing bits that are set now and were clear before the step. Each is taken off again
// before its spawn call, so that call finds the wing still marked as present.
void SpawnReplayDebris(int32_t i, uint8_t before) {
    Car& car = Cars[i];
    const uint8_t fresh = static_cast<uint8_t>(car.EventFlags & ~before);
    if (fresh & CAR_FRONT_WING_LOST) {
        car.EventFlags &= static_cast<uint8_t>(~CAR_FRONT_WING_LOST);
        SpawnFrontWingDebris(i);
    }
    if (fresh & CAR_REAR_WING_LOST) {
        car.EventFlags &= static_cast<uint8_t>(~CAR_REAR_WING_LOST);
        SpawnRearWingDebris(i);
    }
}

void PlaybackVelocities() {
    RebuildMotionFrom(PlaybackSnapshot);
    const int32_t cars = CarsInRace();
    for (int32_t i = 0; i < cars; ++i) {
        Cars[i].Body.SteerCos = 4096;
        Cars[i].Body.SteerSin = 0;
    }
}

}  // namespace

void RecordCarSample(const CarBody& body, int32_t car, int16_t heading, int32_t speed,
                     uint16_t flags) {
    // Index and count advance even when nothing is stored, because the limit is reached or there
    // is no buffer. SampleCount can therefore be larger than the number of entries written.
    const uint32_t index = SampleIndex;
    ++SampleIndex;
    SampleCount = SampleIndex;
    if (SampleIndex >= CAR_SAMPLE_LIMIT || CarSamples == nullptr) return;
    CarSample& sample = CarSamples[index];
    const auto x = static_cast<uint32_t>(body.Position.x);
    const auto z = static_cast<uint32_t>(body.Position.y);
    // Ground positions are kept in 24 bits, low 16 and high 8. A value of -5 is stored as 0xFFFB
    // and 0xFF, so a reader must extend the sign from bit 23.
    sample.XLow = static_cast<uint16_t>(x);
    sample.ZLow = static_cast<uint16_t>(z);
    sample.XHigh = static_cast<uint8_t>(x >> 16);
    sample.ZHigh = static_cast<uint8_t>(z >> 16);
    sample.Heading = heading;
    sample.Frame = ReplayFrame;
    sample.Car = static_cast<uint8_t>(car);
    // Speed is kept in steps of 8, so 1000 becomes 125, and 2048 or more no longer fits the byte.
    // The height below loses its lowest bit to double the range of 16 bits.
    sample.Speed = static_cast<uint8_t>(speed >> 3);
    sample.Y = static_cast<int16_t>(body.Position.z >> 1);
    sample.Flags = flags;
}

void UpdateRaceCars() {
    InitGeometry();
    // Comes before the drivers and CapLineSpeed, which reads the Skill set here.
    ApplyCatchUp();
    CurrentCar = 0;
    const bool playback = ReplayMode.load() == REPLAY_PLAYBACK;
    const bool paused = PauseState != 0;
    // Must be taken before any car moves, since PlaybackVelocities measures this step's movement
    // against it.
    if (playback) TakeMotionSnapshot(PlaybackSnapshot);
    ++ReplayFrame;
    const int32_t cars = CarsInRace();
    const bool started = RaceClock > GameVars.StartTime;
    if (started) {
        UpdateComputerDrivers();
        for (int32_t i = 0; i < cars; ++i) CapLineSpeed(Cars[i], CarAIs[i]);
        ContactComputerCars(cars);
    }
    for (int32_t i = 0; i < cars; ++i) {
        Car& car = Cars[i];
        TrackFitValue = 0;
        // StepHumanCar and StepComputerCar overwrite EventFlags from the samples in playback, so
        // the old value is saved for SpawnReplayDebris.
        const uint8_t flagsBefore = car.EventFlags;
        if (car.Countdown != 0) --car.Countdown;
        if (car.FinishPosition == 0 && car.LapLineState != 0) {
            car.Distance = static_cast<int32_t>(static_cast<uint32_t>(car.Distance) +
                                                static_cast<uint32_t>(car.Body.Speed));
        }
        // A car that is done slows gradually: ApplyCatchUp copies BaseSkill into Skill, which
        // lowers the speed cap. From 4096 it takes 274 steps to reach 3000.
        if (car.FinishPosition != 0 && car.BaseSkill > 3000) car.BaseSkill -= 4;
        if (car.Controller != -1) {
            StepHumanCar(i, playback, paused);
        } else {
            StepComputerCar(i, playback, paused);
        }
        if (playback && started) SpawnReplayDebris(i, flagsBefore);
    }
    if (!playback) {
        // A separate pass once every car has moved, so contacts are judged on the new places of
        // both cars. The stride is sizeof(Car) because the bodies lie inside the Car array.
        for (int32_t i = 0; i < cars; ++i) {
            if (Cars[i].Controller == -1) continue;
            CurrentCar = static_cast<uint32_t>(i);
            CollideCarWithCars(Cars[i].Body, &Cars[0].Body, cars, static_cast<int32_t>(sizeof(Car)),
                               CarContactCallback);
        }
    } else {
        PlaybackVelocities();
    }
}

void ApplyCatchUp() {
    const int32_t cars = CarsInRace();
    int32_t byPosition[MAX_CARS];
    for (int32_t& car : byPosition) car = -1;
    for (int32_t i = 0; i < cars; ++i) {
        // Skill starts from BaseSkill at every step, so the handicap never builds up, and each
        // early return below leaves the cars without one.
        CarAIs[i].Skill = static_cast<int16_t>(Cars[i].BaseSkill);
        const int32_t position = CarAIs[i].Position;
        if (position >= 1 && position <= MAX_CARS) byPosition[position - 1] = i;
    }
    if (CatchUpFlag == 0) return;
    int32_t player1 = -1;
    int32_t player2 = -1;
    for (int32_t i = 0; i < cars; ++i) {
        if (Cars[i].Controller == -1) continue;
        if (Cars[i].PlayerSlot == 0 && player1 < 0) player1 = i;
        if (Cars[i].PlayerSlot == 1 && player2 < 0) player2 = i;
    }
    if (player1 < 0 || CarAIs[player1].Laps > 4) return;
    const auto raceDistance = [](int32_t car) {
        return static_cast<int64_t>(CarAIs[car].Laps) * LapLength + CarAIs[car].Distance;
    };
    int64_t reference = raceDistance(player1);
    if (GameVars.Players == 2 && player2 >= 0) {
        const int64_t second = raceDistance(player2);
        // With two players the one further behind is the reference, so the leading player can be
        // slowed as well.
        if (second < reference) reference = second;
    }
    const int32_t percent = GameVars.Record != nullptr ? GameVars.Record->Laps : 100;
    // A percentage of 20 gives k = 1200, and 100 gives 0, which leaves the computer cars alone.
    // Without a record it counts as 100.
    int32_t k = (100 - percent) * 1500 / 100;
    int32_t limit = CATCH_UP_LIMIT;
    // Goes from the last place forward, so k is largest for the slowed cars nearest behind the
    // leaders' end of the field. With k 1200 and the gap at its limit, a BaseSkill of 4000 becomes
    // 4000 * 2896 / 4096 = 2828; the next slowed car has k 1100 and limit 17920.
    for (int32_t position = cars; position >= 1; --position) {
        const int32_t car = byPosition[position - 1];
        if (car < 0) continue;
        int64_t gap = raceDistance(car) - reference - CATCH_UP_MARGIN;
        if (gap < 0) gap = 0;
        if (gap > limit) gap = limit;
        if (gap == 0) continue;
        const int64_t factor = Cars[car].Controller == -1 ? k : 500;
        const int64_t r = factor * gap / limit;
        CarAIs[car].Skill =
            static_cast<int16_t>(static_cast<int64_t>(Cars[car].BaseSkill) * (4096 - r) / 4096);
        k = k > 100 ? k - 100 : 0;
        limit += CATCH_UP_LIMIT_STEP;
    }
}

void SetPlayerArrowCar() {
    ArrowCar = NO_ARROW_CAR;
    if (!GameVars.PlayerArrow || GameVars.PlayerDriver[1] == -1) return;
    // Picks the other player's driver: local player 0 looks at entry 1, and local player 1 at
    // entry 0.
    const int32_t other = GameVars.PlayerDriver[1 - (GameVars.LocalPlayer & 1)];
    if (other < 0 || other >= DRIVER_COUNT) return;
    ArrowCar = DriverRoster[other].CarIndex;
}

void ClearPlayerArrowCar() {
    ArrowCar = NO_ARROW_CAR;
}

void SyncCarAIFromBody(const CarBody& body, CarAI& ai) {
    ai.X = body.Position.x;
    ai.Z = body.Position.y;
    ai.Speed = static_cast<int16_t>(body.Speed);
    ai.SpeedFine = static_cast<uint16_t>(static_cast<uint32_t>(body.Speed) << 6);
    // Headings have 4096 units to a turn, and the mask wraps negative results: an arctangent of
    // 1500 gives -476, which becomes 3620.
    const int32_t heading = (1024 - FixedAtan2(-body.Rotation[1][2], body.Rotation[0][2])) & 4095;
    ai.Heading = static_cast<int16_t>(heading);
    ai.HeadingFine = static_cast<uint32_t>(heading) << 6;
}

void FollowComputerLine(CarAI& ai, CarBody& body) {
    // The velocity is set to the whole distance to the driver's place, so one physics step carries
    // the body there and can still meet a wall. Ground z is the body's y; the body's z is height.
    body.Velocity.x = ai.X - body.Position.x;
    body.Velocity.y = ai.Z - body.Position.y;
    SetFineVelocity(body);
    CarMatrixFromAngles(ai, body);
    body.ContactFlags = 0;
    CarPhysicsStep(body, 0, -1, 0);
    ai.OnTrack = AllWheelsOff(body) ? 0 : 1;
    if (body.ContactFlags & CONTACT_WALL) {
        ai.X = body.Position.x;
        ai.Z = body.Position.y;
        // After a wall hit the driver takes the place the body reached. On most circuits the car
        // is then retired and left to slide; on the walled one it rejoins, turned slightly toward
        // its node.
        if (GameVars.Circuit != WALLED_CIRCUIT) {
            ai.Retired = 2;
            ai.Mode = AI_FREE;
        } else {
            ai.Mode = AI_REJOIN;
            if (ai.Node != nullptr) {
                int32_t diff = (ai.Node->Heading - (ai.Heading & 0xFFF)) & 4095;
                // Takes the shorter way round. Heading 100 and node heading 4000 differ by 3900,
                // which becomes -196, so the car turns by -6 to 94.
                if (diff > 2048) diff -= 4096;
                ai.Heading = static_cast<int16_t>((ai.Heading + diff / 32) & 0xFFF);
            }
        }
    }
    ClearDriveWords(body);
    // The velocity was only a displacement for this step and must not carry the body on. The wall
    // bit is the one contact flag kept for the caller.
    body.Velocity = LongVector{};
    body.Velocity64 = LongVector{};
    body.ContactFlags &= CONTACT_WALL;
}

void FollowPitDriver(CarAI& ai, CarBody& body) {
    body.Velocity.x = ai.X - body.Position.x;
    body.Velocity.y = ai.Z - body.Position.y;
    SetFineVelocity(body);
    CarMatrixFromAngles(ai, body);
    body.YawRate() = 0;
    body.ContactFlags &= CONTACT_FRONT_SLIDING | CONTACT_REAR_SLIDING;
    CarPhysicsStep(body, 0, -1, 0);
    ClearDriveWords(body);
    const bool wall = (body.ContactFlags & CONTACT_WALL) != 0;
    body.ContactFlags &= CONTACT_WALL;
    if (wall) {
        ai.X = body.Position.x;
        ai.Z = body.Position.y;
        // Unlike FollowComputerLine, a wall hit here leads to rejoining on every circuit and never
        // retires the car.
        ai.Mode = AI_REJOIN;
    }
    ai.OnTrack = AllWheelsOff(body) ? 0 : 1;
    const int32_t speed = ai.Speed;
    body.Speed = speed;
    body.FrontWheelAngle = static_cast<uint16_t>(body.FrontWheelAngle + speed);
    body.RearWheelAngle = static_cast<uint16_t>(body.RearWheelAngle + speed);
    body.Position.x = ai.X;
    body.Position.y = ai.Z;
    // Replaces the displacement with a real velocity along the heading, so the car rolls on
    // smoothly when the driver lets go. Heading 0 at speed 100 gives x 0 and y -100.
    body.Velocity.x = (FixedSin(ai.Heading) * speed) >> 12;
    body.Velocity.y = (-(FixedCos(ai.Heading) * speed)) >> 12;
    SetFineVelocity(body);
    ClearDriveWords(body);
    body.ContactFlags = 0;
}

// Fills MAX_CARS rows whatever the number of cars, so the array passed in must have that many.
void TakeMotionSnapshot(PlaybackRow* rows) {
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        PlaybackRow& row = rows[i];
        row.X = CarAIs[i].X;
        row.Z = CarAIs[i].Z;
        row.HeadingFine = static_cast<int32_t>(CarAIs[i].HeadingFine);
        row.FrontWheelAngle = Cars[i].Body.FrontWheelAngle;
        row.RearWheelAngle = Cars[i].Body.RearWheelAngle;
    }
}

void RebuildMotionFrom(const PlaybackRow* rows) {
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        CarAI& ai = CarAIs[i];
        CarBody& body = Cars[i].Body;
        const PlaybackRow& row = rows[i];
        body.Velocity.x = ai.X - row.X;
        body.Velocity.y = ai.Z - row.Z;
        SetFineVelocity(body);
        const int64_t squares = static_cast<int64_t>(body.Velocity.x) * body.Velocity.x +
                                static_cast<int64_t>(body.Velocity.y) * body.Velocity.y;
        // The sum is formed in 64 bits and held at INT32_MAX, the most SquareRoot can be given. A
        // move of 30 and 40 gives speed 50.
        const int32_t speed =
            SquareRoot(squares > INT32_MAX ? INT32_MAX : static_cast<int32_t>(squares));
        ai.Speed = static_cast<int16_t>(speed);
        ai.SpeedFine = static_cast<uint16_t>(static_cast<uint32_t>(speed) << 6);
        body.Speed = speed;
        // Counts from the snapshot's wheel angles, so any turning added while the cars were
        // stepped is replaced rather than doubled.
        body.FrontWheelAngle = static_cast<uint16_t>(row.FrontWheelAngle + speed);
        body.RearWheelAngle = static_cast<uint16_t>(row.RearWheelAngle + speed);
    }
}

// Pushes the body by a displacement through a physics step, so walls still act on it, and then
// gives back its own velocity. The driver's place is not updated, and contact flags stay as the
// step leaves them.
void MoveBodyKinematic(CarBody& body, int32_t dx, int32_t dz) {
    const HeldVelocity held(body);
    body.Velocity.x = dx;
    body.Velocity.y = dz;
    SetFineVelocity(body);
    CarPhysicsStep(body, 0, -1, 0);
    held.Restore(body);
}
