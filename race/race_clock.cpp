// The race clock, its jitter and the arcade time limit.
#include "race/race_clock.h"

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/circuit_table.h"
#include "race/race_messages.h"

// Keeps the race's time in whole milliseconds per logic step and runs the arcade time limit on top
// of it. SetupCheckpointTimes turns the circuit's reference times into allowances and zeroes the
// crossings, and StartTimeLimit then loads the timer, so they have to run in that order. The timer
// stands still until ArcadeStartLine sees the first player car. After that CheckTimeLimit counts
// it down each step while the split handlers and the pit bonus add to it through AddTime. Both
// players share one timer, and matching a player's Crossings with ArcadeCheckpoint decides who
// earns the time.
uint32_t RaceClock = 0;
uint32_t SteadyClock = 0;
uint32_t ClockSteps = 0;
uint32_t ClockSeed = 11;
uint32_t StartMoment = 0;
uint32_t SpareSeed = 74565;

int32_t ArcadeTimer = 0;
int16_t ArcadeTimerState = -1;
uint32_t ArcadeLastExtension = 0;
int16_t ArcadeCheckpoint = 0;
int16_t CheckpointRef[3] = {};
int16_t StartAllowance = 0;
int16_t Allowance1 = 0, Allowance2 = 0, Allowance3 = 0;
uint8_t TimeExtensionCount = 0;

PlayerRaceRecord PlayerRaceRecords[2];

namespace {

// Logic steps per second; a frame step of 0 or less counts as 1.
uint32_t StepsPerSecond() {
    return FrameStep > 0 ? static_cast<uint32_t>(60 / FrameStep) : 60u;
}

// True once the delay is used up and the fade is going. CheckTimeLimit sets a delay of 240, so a
// car rolling over a split before that has run out can still earn time and be brought back.
bool FadeRunningWithoutDelay() {
    return FadeDelay == 0 && FadeSpeed != 0;
}

// The player record of a car a player drives, or nullptr.
PlayerRaceRecord* PlayerRecordOf(const Car& car) {
    // The slot test also keeps the index inside the two records.
    if (car.Controller < 0 || car.PlayerSlot < 0 || car.PlayerSlot > 1) return nullptr;
    return &PlayerRaceRecords[car.PlayerSlot];
}

// More time on the clock, and every player car still with fuel and out of time back in the race.
void AddTime(int32_t seconds) {
    GameVars.RaceExit = 0;
    FadeDelay = 0;
    FadeSpeed = 16;
    GameVars.OutOfFuelTimer = 0;
    GameVars.SoundFade = 0;
    ArcadeTimer += seconds * 60;
    ArcadeTimerState = 1;
    ArcadeLastExtension = RaceClock;
    for (int32_t p = 0; p < 2 && p < GameVars.Players; ++p) {
        Car* car = PlayerCars[p];
        // 255 is the mark CheckTimeLimit puts on a car that ran out of time. A car with a real
        // finishing place keeps it.
        if (car == nullptr || car->Fuel <= 0 || car->FinishPosition != 255) continue;
        PlayerRaceRecord* record = PlayerRecordOf(*car);
        if (record == nullptr) continue;
        car->FinishPosition = 0;
        record->Finished = 0;
        record->Racing = 1;
    }
}

void AnnounceTimeExtended() {
    ShowHudMessage("TIME EXTENDED", static_cast<uint16_t>(120 / (FrameStep > 0 ? FrameStep : 1)));
    // Extensions 0, 4, 8 and so on raise event 42, the others 41. The 8-bit counter wraps from 255
    // to 0 without upsetting this, as 256 divides by 4.
    if (TimeExtensionCount % 4 == 0)
        RaceCommentary(42, GameVars.ViewedCar, 1);
    else
        RaceCommentary(41, GameVars.ViewedCar, 0);
    ++TimeExtensionCount;
}

void SplitCheckpoint(int32_t index, int32_t stage, int32_t allowance, uint32_t& splitTime) {
    Car& car = Cars[index];
    PlayerRaceRecord* record = PlayerRecordOf(car);
    if (record == nullptr || car.Fuel <= 0 || FadeRunningWithoutDelay() ||
        GameVars.Session == SESSION_PRACTICE)
        return;
    // Only the first player to arrive matches. With both at 3, the leader earns the time and moves
    // both counters to 4; the second then has 3 against 4, gets no time, and only catches up in
    // Crossings.
    if (record->Crossings == ArcadeCheckpoint) {
        ArcadeTimeExtend(allowance);
        record->Stage = static_cast<uint8_t>(stage);
        ++ArcadeCheckpoint;
    }
    splitTime = RaceClock - record->LapStart;
    ++record->Crossings;
}

}  // namespace

void ResetRaceClock() {
    RaceClock = SteadyClock = 0;
    ClockSteps = 0;
    StartMoment = 0;
    ClockSeed = 11;
}

int32_t ClockJitter() {
    // The seed visits all 128 values before it repeats, and skipping 0 makes the values symmetric,
    // so the jitter adds up to 0 over 128 calls. From seed 11 the next is 416 % 128 = 32, which
    // gives -32.
    ClockSeed = (ClockSeed * 37 + 9) % 128;
    int32_t j = static_cast<int32_t>(ClockSeed) - 64;
    if (j >= 0) j += 1;
    return j;
}

void TickRaceClock() {
    const uint32_t fps = StepsPerSecond();
    // With FrameStep 2 there are 30 steps a second, so a step is 33 + 3 = 36 ms, and the
    // correction below is 1000 - 30 * 33 = 10 ms.
    const uint32_t step = 1000 / fps + 100 / fps;
    RaceClock += step;
    SteadyClock += step;
    if (ClockSteps == fps) {
        const uint32_t correction = 1000 - fps * (1000 / fps);
        RaceClock += correction;
        SteadyClock += correction;
        ClockSteps = 0;
    } else {
        ++ClockSteps;
    }
    // A negative jitter subtracts through unsigned wrap-around. It can exceed the step, so
    // RaceClock may fall slightly from one step to the next; SteadyClock does not.
    RaceClock += static_cast<uint32_t>(ClockJitter());
}

uint32_t SpareRandom() {
    SpareSeed = (SpareSeed * 37 + 9) % 65536;
    return SpareSeed;
}

void SetupCheckpointTimes(int32_t laps) {
    CheckpointRef[0] = static_cast<int16_t>(CurrentCircuit.ReferenceSplit1 / 1000);
    CheckpointRef[1] = static_cast<int16_t>(CurrentCircuit.ReferenceSplit2 / 1000);
    CheckpointRef[2] = static_cast<int16_t>(CurrentCircuit.ReferenceLap / 1000);
    const int32_t difficulty = GameVars.Difficulty > 2 ? 2 : GameVars.Difficulty;
    // k is 25, 15 or 5 from easy to hard, which makes the single-race margin 10, 6 or 2 seconds a
    // lap. In the other race types the margin shrinks as the rounds go by.
    const int32_t k = 10 * (2 - difficulty) + 5;
    int32_t margin;
    if (GameVars.RaceType == RACE_SINGLE)
        margin = 4 * k / 10;
    else
        margin = (GameVars.Rounds / 2 + 1 - GameVars.Round / 2) * k / 10;
    StartAllowance = static_cast<int16_t>((100 - 20 * difficulty) / 2);
    // A session of no laps, or a circuit without a reference lap, would divide by zero: it counts
    // as one lap, and without a reference lap the whole allowance belongs to the last part.
    if (laps < 1) laps = 1;
    const int32_t lap = CheckpointRef[2];
    // Seconds per lap in 1/256ths, with the start allowance spread over the laps. Lap 90, splits
    // 30 and 60, margin 10, 3 laps and start 50 give 250 * 256 / 3 = 21333, about 83 seconds,
    // shared out as 27, 28 and 28.
    const int32_t r = ((margin + lap) * laps - StartAllowance) * 256 / laps;
    int32_t a1 = 0, a2 = 0;
    if (lap != 0) {
        a1 = (CheckpointRef[0] * r / lap) >> 8;
        a2 = ((CheckpointRef[1] * r / lap) >> 8) - a1;
    }
    Allowance1 = static_cast<int16_t>(a1);
    Allowance2 = static_cast<int16_t>(a2);
    Allowance3 = static_cast<int16_t>((r >> 8) - a1 - a2);
    for (PlayerRaceRecord& record : PlayerRaceRecords) {
        record.LapStart = record.Split1Time = record.Split2Time = 0;
        record.LapTimes[0] = record.LapTimes[1] = record.LapTimes[2] = 0;
        record.BestTime = NO_BEST_TIME;
        record.Crossings = 0;
    }
}

void StartTimeLimit() {
    ArcadeTimer = (StartAllowance + Allowance1) * 60;
    ArcadeTimerState = -1;
    ArcadeCheckpoint = 0;
    ArcadeLastExtension = 0;
    ShowHudMessage(" ", 0);
}

void CheckTimeLimit() {
    if (ArcadeTimerState != 1 || GameVars.Session == SESSION_PRACTICE ||
        ReplayMode.load() == REPLAY_PLAYBACK)
        return;
    ArcadeTimer -= FrameStep;
    // The timer is set and extended in multiples of 60, so a FrameStep that divides 60 lands on 0
    // exactly. The next call subtracts first and is then clamped, so this block does not run again
    // unless time is added.
    if (ArcadeTimer == 0) {
        for (PlayerRaceRecord& record : PlayerRaceRecords) {
            record.Stage = 5;
            record.Racing = 0;
        }
        // This has to be read before the loop below marks both records as finished, or the message
        // would not appear.
        if (PlayerRaceRecords[GameVars.LocalPlayer & 1].Finished == 0) {
            ShowHudMessage("OUT OF TIME", HUD_UNTIL_REPLACED);
            RaceCommentary(43, GameVars.ViewedCar, 1);
        }
        for (PlayerRaceRecord& record : PlayerRaceRecords) record.Finished = 1;
        GameVars.SoundFade = 1;
        FadeOut(16);
        FadeDelay = 240;
        for (int32_t p = 0; p < 2 && p < GameVars.Players; ++p)
            if (PlayerCars[p] != nullptr && PlayerCars[p]->FinishPosition == 0)
                PlayerCars[p]->FinishPosition = 255;
        GameVars.RaceExit = GameVars.Session == SESSION_RACE ? 7 : 5;
    }
    if (ArcadeTimer < 0) ArcadeTimer = 0;
}

void ArcadeStartLine(int32_t index) {
    PlayerRaceRecord* record = PlayerRecordOf(Cars[index]);
    if (record == nullptr) return;
    record->LapStart = RaceClock;
    // The first player across starts the countdown but earns no time, since StartTimeLimit has
    // already granted the first part of the lap.
    if (GameVars.Session != SESSION_PRACTICE && record->Crossings == ArcadeCheckpoint) {
        ArcadeTimerState = 1;
        ++ArcadeCheckpoint;
    }
    ++record->Crossings;
}

void ArcadeSplit1(int32_t index) {
    PlayerRaceRecord* record = PlayerRecordOf(Cars[index]);
    if (record != nullptr) SplitCheckpoint(index, 2, Allowance2, record->Split1Time);
}

void ArcadeSplit2(int32_t index) {
    PlayerRaceRecord* record = PlayerRecordOf(Cars[index]);
    if (record != nullptr) SplitCheckpoint(index, 3, Allowance3, record->Split2Time);
}

void ArcadeTimeExtend(int32_t seconds) {
    AddTime(seconds);
    // Tested after AddTime, which may just have put a player back in the race.
    if (PlayerRaceRecords[0].Racing || PlayerRaceRecords[1].Racing) AnnounceTimeExtended();
}

void ArcadePitBonus(int32_t seconds) {
    if (ArcadeTimerState != 1) return;
    AddTime(seconds);
    AnnounceTimeExtended();
}
