// The race clock: milliseconds advanced by a fixed amount per logic step (with a small jitter on
// the clock that times laps), so that both machines and a replay see the same times; the
// players' race records; and the arcade time limit with its checkpoint allowances.
#pragma once

#include <cstdint>

constexpr uint32_t NO_BEST_TIME = 599999;

// Clock state.
extern uint32_t RaceClock;    // ms, with jitter: every lap, split and race time
extern uint32_t SteadyClock;  // ms, without jitter: displays and timers
extern uint32_t ClockSteps;   // steps since the last correction
extern uint32_t ClockSeed;    // jitter generator, 0 to 127
extern uint32_t StartMoment;  // RaceClock at the start signal
extern uint32_t SpareSeed;    // a second generator, 0 to 65535 (74565 at each session start)

// The arcade time limit.
extern int32_t ArcadeTimer;          // frames left, 60 per second
extern int16_t ArcadeTimerState;     // -1 after set-up, 1 once the timer runs
extern uint32_t ArcadeLastExtension; // RaceClock at the last extension
extern int16_t ArcadeCheckpoint;     // checkpoints passed by the leading player
extern int16_t CheckpointRef[3];     // split 1, split 2 and lap reference times, whole seconds
extern int16_t StartAllowance;       // seconds: 50, 40, 30 from easy to hard
extern int16_t Allowance1, Allowance2, Allowance3;  // line-split 1, split 1-2, split 2-line
extern uint8_t TimeExtensionCount;   // extensions announced; reset with the commentary

// One player's race: the arcade checkpoint times and the state the human car control keeps.
struct PlayerRaceRecord {
    uint32_t LapStart;    // RaceClock at the last counted line crossing
    uint32_t Split1Time;  // line to split 1 on this lap
    uint32_t Split2Time;  // line to split 2
    uint32_t BestTime;
    uint32_t LapTimes[3];  // the last three laps, entry = lap number mod 3
    uint8_t Stage;  // 1 racing, 2 past split 1, 3 past split 2, 4 past the line, 5 out of time,
                    // 6 finished
    uint8_t Racing;
    int16_t Crossings;      // checkpoints passed
    int16_t WrongWayCount;  // up to 70 while going backwards; 10 or more turns the aids off
    uint32_t LastDistance;
    int16_t AidMode;  // 0 normal, 1 in the pit-lane stretch, 2 there on the pit side (aids off)
    int16_t LaunchDelay;
    int16_t SmoothedAccel, AccelSample, LastSpeed;  // the joystick's weight transfer
    int16_t Finished;
};
extern PlayerRaceRecord PlayerRaceRecords[2];

// Clocks, steps and the start moment to 0, the jitter seed to 11.
void ResetRaceClock();
// One logic step of both clocks.
void TickRaceClock();
// The next jitter value, -64..-1 or 1..64.
int32_t ClockJitter();
// Advances SpareSeed and returns it.
uint32_t SpareRandom();

// The allowances for a session of `laps` laps from the circuit's reference times, and both
// player records cleared.
void SetupCheckpointTimes(int32_t laps);
// The timer's start: the start allowance and the first part of the lap.
void StartTimeLimit();
// Once per logic step in the arcade rule set: the count-down and running out of time.
void CheckTimeLimit();

// The checkpoint handlers for a car crossing the line from its waiting state, split 1, split 2.
void ArcadeStartLine(int32_t car);
void ArcadeSplit1(int32_t car);
void ArcadeSplit2(int32_t car);

// More time: a checkpoint reached first, and the pit-lane bonus.
void ArcadeTimeExtend(int32_t seconds);
void ArcadePitBonus(int32_t seconds);
