// Session timing: the qualifying list (the grid order), the classification, the race length, the
// session start values of the best times, the saved race result, championship points and the
// computer cars' planned pit stops.
#pragma once

#include <cstdint>

#include "platform/game_record.h"  // DRIVER_COUNT
#include "race/car.h"              // MAX_CARS

constexpr uint32_t NO_LAP_TIME = 3599999;  // 59:59.999, "no time"
constexpr uint8_t NO_CLASSIFIED_CAR = 255;
constexpr uint8_t NO_CLASSIFIED_LAPS = 255;
constexpr uint32_t NO_CLASSIFIED_TIME = 0xFFFFFFFFu;
constexpr uint8_t FINISH_RETIRED = 255;   // Car.FinishPosition of a retired car
constexpr uint16_t QUALIFYING_LAPS = 12;  // a Grand Prix qualifying session's laps
constexpr uint16_t DEMO_RACE_LAPS = 5;

// One row of the qualifying list.
struct QualifyingRow {
    uint32_t Time;    // ms, NO_LAP_TIME none; compared as a signed value
    uint16_t Driver;  // driver roster number
};

// One row of the classification, indexed by position - 1.
struct ClassificationRow {
    uint8_t Car;    // car index, NO_CLASSIFIED_CAR empty
    uint8_t Laps;   // NO_CLASSIFIED_LAPS none
    uint32_t Time;  // race clock in ms, NO_CLASSIFIED_TIME none
};

// The result of the last race as its pages show it.
struct SavedRaceResult {
    uint8_t FinishPosition[MAX_CARS];
    uint8_t ClassifiedCar[MAX_CARS];
    uint8_t ClassifiedLaps[MAX_CARS];
    uint32_t ClassifiedTime[MAX_CARS];
    uint32_t QualifyingTime[MAX_CARS];
    uint32_t BestLap;
    int16_t BestLapDriver;
};

// The first GameVars.QualifyCount rows are in use, fastest first: the grid order.
extern QualifyingRow QualifyingOrder[MAX_CARS];
extern QualifyingRow QualifyingBackup[MAX_CARS];
extern ClassificationRow Classification[MAX_CARS];
extern ClassificationRow ClassificationBackup[MAX_CARS];
extern SavedRaceResult SavedResult;
// Championship points per driver (0 to 34); the race program keeps them with the game record.
extern uint8_t DriverPoints[DRIVER_COUNT];
// The round whose points were last awarded, -1 after the race program's set-up.
extern int16_t PointsRound;
// Called when a session starts to show the lap-times panel, where the race has a head-up display.
extern void (*SelectLapTimesPanelHook)();

// The qualifying list of the current circuit (a duel's two rows, or the real times), sorted, and
// both backups taken. The track loader calls it once per circuit; a demo race at every session.
void QualifyingTimesSetup();
// The list of a normal meeting from the circuit's real times, the players last without a time.
void QualifyingFromRealTimes();
// The stable bubble sort of the rows in use by signed time.
void SortQualifyingOrder();
// At each session start, before the cars are placed: both tables from their backups, the race
// length, the session's best-time start values and the arcade time limit.
void InitSessionTiming();
// The session start values of the best times (and of the time limit) on their own: practice's,
// qualifying's (the pole time and the circuit's reference splits to beat) and the race's best
// times, which leave the time limit as it is.
void ResetPracticeTiming();
void InitQualifyingTiming();
void ResetBestTimes();
// A duel's list: the opponent's time a little above the reference lap, then the player without one.
void DuelQualifyingList();
// The race length of the record and circuit in laps (into GameVars.RaceLaps) and in distance.
void SetRaceLaps();
// Stores the car's qualifying time in its driver's row and re-sorts; returns the driver's 1-based
// place, or 0 when the driver has no row.
int32_t UpdateQualifyingPosition(int32_t car);
// The same without the place.
void SetQualifyingTime(int32_t car);
// After qualifying: classification and qualifying list into their backups (and back).
void BackupQualifyingOrder();
void RestoreClassification();
// The final classification of a race, once after the race session.
void BuildRaceClassification();
// The result of the cars 0 to GameVars.NumCars - 1, the classification and the best lap, out of
// and back into SavedResult.
void SaveRaceResult();
void RestoreRaceResult();
// Points 10, 6, 4, 3, 2, 1 for the first six rows, once per round.
void AwardChampionshipPoints();
// The computer cars' pit-stop laps from player 1's fuel (the mean of both players' with two); the
// grid placement calls it last.
void PlanPitStops();
// 0 when the first n bytes are equal, else 1 + the index of the first that differs.
int32_t CompareBytes(const void* a, const void* b, int32_t n);
