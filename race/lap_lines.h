// Lap and split lines: each car's crossings of the lap, split, pit and tunnel lines turned into
// laps, split times, best laps, the pit lane and the session's end.
#pragma once

#include <cstdint>

// The session's best times; the session timing sets their start values.
extern uint32_t BestLap;    // ms, NO_LAP_TIME none
extern int32_t BestSplit1;  // ms, the split times of the best lap (-1 none)
extern int32_t BestSplit2;
extern int16_t BestLapDriver;  // -1 none
extern uint32_t PrevBestLap;   // the best lap before the latest lap was completed
// PrevBestLap in qualifying before its first lap: no best before any lap of the session.
constexpr uint32_t NO_PREVIOUS_BEST = 0xFFFFFFFFu;
extern int16_t PrevBestDriver;
// Resets the pit-stop menu of a pad row when its car enters the pit lane (the fuel item done
// when the tank is nearly full), where the race has the menu.
extern void (*PitMenuResetHook)(int32_t row, bool fuelDone);

// Tests car n against the lines it waits for, once per logic step.
void UpdateLapLines(int32_t car);
// The actions of the line states: the lap line from the waiting state (lap 1 begins), split 1
// and split 2 timed, each with its arcade checkpoint.
void StartLineCrossing(int32_t car);
void Split1Crossing(int32_t car);
void Split2Crossing(int32_t car);
// The car's classification row (its running position) gets its laps and the race clock.
void RecordClassification(int32_t car);
// The end of a lap: its time, the best laps, the classification row and the session end.
void LapCompleted(int32_t car);
// Whether a player's car has finished its qualifying or its race: the arcade rules and the Grand
// Prix rules.
void CheckSessionEnd(int32_t car);
void CheckGrandPrixSessionEnd(int32_t car);
// After every crossing: the car's place behind the car ahead, and its skill's wander.
void UpdateCarAhead(int32_t car);
// The pit entry and exit lines, and the car's entry into the pit lane.
void UpdatePitLines(int32_t car);
void CrossPitEntry(int32_t car);
// A car under player control near a pit line is steered by its computer driver for the step.
void PitLaneSteer(int32_t car);
// The pit exit: out of the pit lane, and a player's car back in its player's hands.
void LeavePitLane(int32_t car);
// Car.Tunnel: 1 + the tunnel the car is inside, 0 outside.
void UpdateTunnels(int32_t car);
// Every classification row empty; the session reset calls it.
void ClearFinishOrder();
