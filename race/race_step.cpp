// The race step: every car moved by one logic step, the skill and catch-up handicap, the player
// arrow, the replay's car samples and the moves of a body to its computer driver's place.
#include "race/race_step.h"

#include <cstddef>
#include <cstdint>

#include "engine3d/geometry.h"
#include "game/game_vars_service.h"
#include "platform/input_queue.h"
#include "platform/replay.h"
#include "race/car_contact.h"
#include "race/car_fuel.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/racing_lines.h"
#include "race/rosters.h"

uint32_t CurrentCar = 0;
uint32_t PitStopMarker = 0;
uint16_t RaceControlActive = 1;
PlaybackRow PlaybackSnapshot[MAX_CARS];
uint16_t ArrowCar = NO_ARROW_CAR;
uint32_t PitStopTimes[MAX_CARS];

CarSample CarSampleBuffer[CAR_SAMPLE_LIMIT];
uint32_t SampleIndex = 0;
uint32_t SampleCount = 0;
uint32_t ReplayFrame = 0;

void (*RaceSoundHook)(int32_t car, int32_t pedal) = nullptr;
void (*PitMenuHook)(int32_t car) = nullptr;
uint16_t (*ReadCarSampleHook)(CarBody& body, int32_t car, uint32_t frame) = nullptr;
uint16_t (*InterpolateReplayCarHook)(CarBody& body, int32_t car) = nullptr;

namespace {

constexpr int32_t CATCH_UP_MARGIN = 1280;
constexpr int32_t CATCH_UP_LIMIT = 12800;
constexpr int32_t CATCH_UP_LIMIT_STEP = 5120;

int32_t CarsInRace() {
    return GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
}

void SetFineVelocity(CarBody& body) {
    body.Velocity64.x = static_cast<int32_t>(static_cast<uint32_t>(body.Velocity.x) << 6);
    body.Velocity64.y = static_cast<int32_t>(static_cast<uint32_t>(body.Velocity.y) << 6);
    body.Velocity64.z = static_cast<int32_t>(static_cast<uint32_t>(body.Velocity.z) << 6);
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

}  // namespace

void RecordCarSample(const CarBody& body, int32_t car, int16_t heading, int32_t speed,
                     uint16_t flags) {
    const uint32_t index = SampleIndex;
    ++SampleIndex;
    SampleCount = SampleIndex;
    if (SampleIndex >= CAR_SAMPLE_LIMIT) return;
    CarSample& sample = CarSampleBuffer[index];
    const auto x = static_cast<uint32_t>(body.Position.x);
    const auto z = static_cast<uint32_t>(body.Position.y);
    sample.XLow = static_cast<uint16_t>(x);
    sample.ZLow = static_cast<uint16_t>(z);
    sample.XHigh = static_cast<uint8_t>(x >> 16);
    sample.ZHigh = static_cast<uint8_t>(z >> 16);
    sample.Heading = heading;
    sample.Frame = ReplayFrame;
    sample.Car = static_cast<uint8_t>(car);
    sample.Speed = static_cast<uint8_t>(speed >> 3);
    sample.Y = static_cast<int16_t>(body.Position.z >> 1);
    sample.Flags = flags;
}

void ApplyCatchUp() {
    const int32_t cars = CarsInRace();
    int32_t byPosition[MAX_CARS];
    for (int32_t& car : byPosition) car = -1;
    for (int32_t i = 0; i < cars; ++i) {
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
        if (second < reference) reference = second;
    }
    const int32_t percent = GameVars.Record != nullptr ? GameVars.Record->Laps : 100;
    int32_t k = (100 - percent) * 1500 / 100;
    int32_t limit = CATCH_UP_LIMIT;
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
    const int32_t heading = (1024 - FixedAtan2(-body.Rotation[1][2], body.Rotation[0][2])) & 4095;
    ai.Heading = static_cast<int16_t>(heading);
    ai.HeadingFine = static_cast<uint32_t>(heading) << 6;
}

void MoveBodyKinematic(CarBody& body, int32_t dx, int32_t dz) {
    const HeldVelocity held(body);
    body.Velocity.x = dx;
    body.Velocity.y = dz;
    SetFineVelocity(body);
    CarPhysicsStep(body, 0, -1, 0);
    held.Restore(body);
}
