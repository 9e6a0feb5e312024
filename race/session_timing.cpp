// Session timing: the qualifying list, the classification, the race length, the saved result,
// championship points and the computer cars' pit-stop plan.
#include "race/session_timing.h"

#include <cstring>
#include <initializer_list>

#include "race/game_vars_block.h"
#include "platform/debug.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_random.h"
#include "race/racing_lines.h"
#include "race/rosters.h"

// Builds the sorted list of qualifying times that gives the grid order, starts each session's
// timing from it, and turns the cars' state after a race into a classification and points.
// QualifyingTimesSetup fills the list and copies both tables into backups; InitSessionTiming
// copies them back, so that setup has to run first. The list builders must store
// GameVars.QualifyCount before SortQualifyingOrder runs, because it bounds the rows that are
// sorted and searched. BuildRaceClassification writes the rows that SaveRaceResult and
// AwardChampionshipPoints read afterwards.
QualifyingRow QualifyingOrder[MAX_CARS];
QualifyingRow QualifyingBackup[MAX_CARS];
ClassificationRow Classification[MAX_CARS];
ClassificationRow ClassificationBackup[MAX_CARS];
SavedRaceResult SavedResult;
uint8_t DriverPoints[DRIVER_COUNT];
int16_t PointsRound = -1;
void (*SelectLapTimesPanelHook)() = nullptr;

namespace {

constexpr uint8_t CHAMPIONSHIP_POINTS[6] = {10, 6, 4, 3, 2, 1};
constexpr uint32_t SESSION_TIME_LIMIT = 3600000;  // ms, practice and qualifying

// The count is capped at the table size, so the loops over the rows cannot run past
// QualifyingOrder.
int32_t RowsInUse() {
    const int32_t count = GameVars.QualifyCount;
    return count < MAX_CARS ? count : MAX_CARS;
}

int32_t CarNumberOf(int32_t driver) {
    if (driver < 0 || driver >= DRIVER_COUNT) return -1;
    return DriverRoster[driver].CarNumber;
}

// A row that finds the table full is dropped and count stays as it is. Callers carry count through
// successive calls and store it in GameVars.QualifyCount at the end.
void AppendRow(int32_t& count, uint32_t time, int32_t driver) {
    if (count >= MAX_CARS) return;
    QualifyingOrder[count].Time = time;
    QualifyingOrder[count].Driver = static_cast<uint16_t>(driver);
    ++count;
}

// The row of a car's driver among the rows in use, or -1 (with the debug line).
int32_t DriverRow(int32_t car) {
    const int32_t rows = RowsInUse();
    for (int32_t i = 0; i < rows; ++i) {
        // Both sides are compared as unsigned 16-bit numbers, because a row holds a driver of -1
        // as 65535.
        if (QualifyingOrder[i].Driver == static_cast<uint16_t>(Cars[car].Driver)) return i;
    }
    DebugPrint("Cannot find driver qualify position");
    return -1;
}

}  // namespace

void SortQualifyingOrder() {
    const int32_t rows = RowsInUse();
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (int32_t i = 0; i + 1 < rows; ++i) {
            // Strictly greater, so equal times keep the order in which they were appended: when
            // neither player has a time, player 2 stays ahead of player 1. Swapping equal rows as
            // well would keep the loop going for ever.
            if (static_cast<int32_t>(QualifyingOrder[i].Time) >
                static_cast<int32_t>(QualifyingOrder[i + 1].Time)) {
                const QualifyingRow held = QualifyingOrder[i];
                QualifyingOrder[i] = QualifyingOrder[i + 1];
                QualifyingOrder[i + 1] = held;
                swapped = true;
            }
        }
    }
}

void QualifyingFromRealTimes() {
    // The percentage applied to the real times: 110, 105 or 100 for Difficulty 0, 1 or 2.
    int32_t k = 100 + 5 * (2 - static_cast<int32_t>(GameVars.Difficulty));
    // The result is cut to a whole percent: 110 becomes 115, 105 becomes 110 and 100 becomes 105.
    if (GameVars.Weather) k = k * 105 / 100;
    const int32_t player1 = GameVars.PlayerDriver[0];
    const int32_t player2 = GameVars.PlayerDriver[1];
    const bool ladder = GameVars.RaceType == RACE_LADDER;
    const int32_t player1Number = player1 != -1 ? CarNumberOf(player1) : -2;
    const int32_t player2Number = player2 != -1 ? CarNumberOf(player2) : -2;
    // Room is kept for the rows the players are given at the end.
    const int32_t playerRows = (player1 != -1 ? 1 : 0) + (player2 != -1 ? 1 : 0);
    int32_t count = 0;
    const RealTimeRow* row = CurrentCircuit.RealTimes;
    for (; row != nullptr && row->Driver != REAL_TIMES_END; ++row) {
        const int32_t number = CarNumberOf(row->Driver);
        if (number < 0) continue;
        // Compared by car number rather than by driver, so a different driver's row with the same
        // number is left out too.
        if (player1 != -1 && number == player1Number) continue;
        // In a ladder race this row is kept, because the search after the loop takes player 2's
        // driver from it.
        if (player2 != -1 && number == player2Number && !ladder) continue;
        if (count >= MAX_CARS - playerRows) break;
        // The pole gap comes off before the scaling: a time of 80500 with a gap of 500 at 110
        // percent gives 80000 * 110 / 100 = 88000 ms.
        const int32_t time = (static_cast<int32_t>(row->Time) - CurrentCircuit.PoleGap) * k / 100;
        AppendRow(count, static_cast<uint32_t>(time), row->Driver);
    }
    if (ladder && player2 != -1) {
        bool matched = false;
        // The search runs on after a match, so if several rows carry the number, the last one
        // decides player 2's driver. That row keeps its real time, and player 2 then needs no row
        // of their own.
        for (int32_t i = 0; i < count; ++i) {
            if (CarNumberOf(QualifyingOrder[i].Driver) == player2Number) {
                GameVars.PlayerDriver[1] = static_cast<int16_t>(QualifyingOrder[i].Driver);
                matched = true;
            }
        }
        if (!matched) AppendRow(count, NO_LAP_TIME, GameVars.PlayerDriver[1]);
    } else if (!ladder && player2 != -1) {
        AppendRow(count, NO_LAP_TIME, player2);
    }
    if (player1 != -1) AppendRow(count, NO_LAP_TIME, player1);
    GameVars.QualifyCount = static_cast<uint16_t>(count);
}

void DuelQualifyingList() {
    int32_t count = 0;
    if (GameVars.PlayerDriver[1] != -1) {
        // With a reference lap of 80000 ms the opponent's time falls between about 81000 and 85000
        // ms, which sorts ahead of player 1's NO_LAP_TIME.
        const int32_t extra = GameRandomBetween(1000, 5000);
        AppendRow(count, static_cast<uint32_t>(CurrentCircuit.ReferenceLap + extra),
                  GameVars.PlayerDriver[1]);
    }
    if (GameVars.PlayerDriver[0] != -1) AppendRow(count, NO_LAP_TIME, GameVars.PlayerDriver[0]);
    GameVars.QualifyCount = static_cast<uint16_t>(count);
}

void QualifyingTimesSetup() {
    if (GameVars.Duel == 1) {
        DuelQualifyingList();
    } else {
        QualifyingFromRealTimes();
    }
    SortQualifyingOrder();
    // InitSessionTiming overwrites both tables from these backups, so without the copies the list
    // just built would be lost at the next session start.
    std::memcpy(ClassificationBackup, Classification, sizeof Classification);
    std::memcpy(QualifyingBackup, QualifyingOrder, sizeof QualifyingOrder);
}

void SetRaceLaps() {
    uint32_t laps;
    if (GameVars.DemoMode) {
        laps = DEMO_RACE_LAPS;
    } else if (GameVars.ArcadeMode) {
        // Gives 3, 5 or 7 laps for Difficulty 0, 1 or 2, and 3 when there is no record.
        laps = 3u + 2u * (GameVars.Record != nullptr ? GameVars.Record->Difficulty : 0u);
    } else {
        const uint32_t percent = GameVars.Record != nullptr ? GameVars.Record->Laps : 100u;
        // The division rounds down: 53 laps at 25 percent give 13.
        laps = CurrentCircuit.Laps * percent / 100u;
    }
    // A race of no laps would never end: a short circuit at a low setting still runs one.
    if (laps == 0) laps = 1;
    GameVars.RaceLaps = static_cast<uint16_t>(laps);
    // The distance is counted in units of 128. Shifting before multiplying keeps the product
    // small: a lap length of 640000 over 10 laps gives 5000 * 10 = 50000.
    GameVars.RaceDistance = static_cast<uint32_t>(LapLength >> 7) * laps;
}

void ResetBestTimes() {
    BestLap = NO_LAP_TIME;
    BestLapDriver = -1;
    BestSplit1 = BestSplit2 = -1;
    PrevBestLap = NO_LAP_TIME;
    PrevBestDriver = -1;
}

void ResetPracticeTiming() {
    GameVars.TimeLimit = SESSION_TIME_LIMIT;
    ResetBestTimes();
}

void InitQualifyingTiming() {
    GameVars.TimeLimit = SESSION_TIME_LIMIT;
    // Row 0 is the pole time only while the list is sorted, so the list must be restored or sorted
    // before this runs.
    BestLap = QualifyingOrder[0].Time;
    BestLapDriver = static_cast<int16_t>(QualifyingOrder[0].Driver);
    BestSplit1 = CurrentCircuit.ReferenceSplit1;
    BestSplit2 = CurrentCircuit.ReferenceSplit2;
    PrevBestLap = NO_PREVIOUS_BEST;
    PrevBestDriver = -1;
}

void InitSessionTiming() {
    // The tables come back first because InitQualifyingTiming reads row 0. SetRaceLaps must also
    // run before the arcade branch, which passes RaceLaps on to the checkpoint times.
    std::memcpy(Classification, ClassificationBackup, sizeof Classification);
    std::memcpy(QualifyingOrder, QualifyingBackup, sizeof QualifyingOrder);
    SetRaceLaps();
    if (SelectLapTimesPanelHook != nullptr) SelectLapTimesPanelHook();
    // A duel has no qualifying session. The change is made before the switch, so that both the
    // best times and the arcade limit below follow the race rules.
    if (GameVars.Duel == 1 && GameVars.Session == SESSION_QUALIFY) GameVars.Session = SESSION_RACE;
    switch (GameVars.Session) {
        case SESSION_QUALIFY:
            InitQualifyingTiming();
            break;
        case SESSION_RACE:
            ResetBestTimes();
            break;
        default:
            ResetPracticeTiming();
            break;
    }
    // An arcade session that is neither qualifying nor a race gets no checkpoint times here and is
    // left with what ResetPracticeTiming set.
    if (GameVars.ArcadeMode) {
        if (GameVars.Session == SESSION_QUALIFY) {
            SetupCheckpointTimes(1);
            StartTimeLimit();
        } else if (GameVars.Session == SESSION_RACE) {
            SetupCheckpointTimes(GameVars.RaceLaps);
            StartTimeLimit();
        }
    }
}

void SetQualifyingTime(int32_t car) {
    const int32_t row = DriverRow(car);
    if (row < 0) return;
    // Stored even when it is slower than the time already in the row, so a worse QualifyingTime
    // moves the driver down the list.
    QualifyingOrder[row].Time = Cars[car].QualifyingTime;
    SortQualifyingOrder();
}

int32_t UpdateQualifyingPosition(int32_t car) {
    if (DriverRow(car) < 0) return 0;
    SetQualifyingTime(car);
    const int32_t rows = RowsInUse();
    // The row is looked up again because the sort may have moved it.
    for (int32_t i = 0; i < rows; ++i) {
        if (QualifyingOrder[i].Driver == static_cast<uint16_t>(Cars[car].Driver)) return i + 1;
    }
    return 0;
}

// Once this has run, later session starts bring back the list as it stands now instead of the one
// QualifyingTimesSetup built.
void BackupQualifyingOrder() {
    std::memcpy(ClassificationBackup, Classification, sizeof Classification);
    std::memcpy(QualifyingBackup, QualifyingOrder, sizeof QualifyingOrder);
}

// Does just the table part of InitSessionTiming, leaving the race length, best times and time
// limit alone.
void RestoreClassification() {
    std::memcpy(Classification, ClassificationBackup, sizeof Classification);
    std::memcpy(QualifyingOrder, QualifyingBackup, sizeof QualifyingOrder);
}

// Puts the cars into running order, builds the final order from that, then gives out times in one
// of two ways, depending on whether a winner crossed the line. Estimated places are written back
// into Cars[].FinishPosition, so a second run would take those cars for finishers and use their
// LineTime.
void BuildRaceClassification() {
    const int32_t cars = GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
    int32_t running[MAX_CARS];
    for (int32_t& car : running) car = -1;
    for (int32_t i = 0; i < cars; ++i) {
        Classification[i].Car = NO_CLASSIFIED_CAR;
        // A retired car's row keeps this value, since both timing loops skip the car before its
        // laps are written.
        Classification[i].Laps = NO_CLASSIFIED_LAPS;
        if (Cars[i].Controller == -1 && CarAIs[i].Retired >= 2) {
            Cars[i].FinishPosition = FINISH_RETIRED;
        }
        // Positions need to be distinct and within 1 to cars: a car without a slot in running
        // reaches the order only through its finishing position.
        const int32_t position = CarAIs[i].Position;
        if (position >= 1 && position <= cars) running[position - 1] = i;
    }
    // The order: the finishers by finishing position, then the cars still running, then the
    // retired, both in running order.
    int32_t order[MAX_CARS];
    int32_t count = 0;
    for (int32_t position = 1; position <= cars; ++position) {
        for (int32_t i = 0; i < cars; ++i) {
            if (Cars[i].FinishPosition == position && count < MAX_CARS) order[count++] = i;
        }
    }
    for (uint8_t wanted : {uint8_t{0}, FINISH_RETIRED}) {
        for (int32_t p = 0; p < cars; ++p) {
            const int32_t i = running[p];
            if (i >= 0 && Cars[i].FinishPosition == wanted && count < MAX_CARS) order[count++] = i;
        }
    }
    const int32_t pole = static_cast<int32_t>(QualifyingOrder[0].Time);
    const int32_t lap128 = LapLength >> 7;
    // With a real winner, the cars still running are timed from their gaps on the track. Otherwise
    // the whole order gets times made up from a pace and random gaps.
    if (count > 0 && Cars[order[0]].FinishPosition == 1) {
        const auto raceDistance = [](int32_t car) {
            return static_cast<int32_t>(CarAIs[car].Laps * static_cast<uint32_t>(LapLength) +
                                        static_cast<uint32_t>(CarAIs[car].Distance));
        };
        int64_t t = 0;
        for (int32_t i = 0; i < count; ++i) {
            Car& car = Cars[order[i]];
            Classification[i].Car = static_cast<uint8_t>(order[i]);
            if (car.FinishPosition == FINISH_RETIRED) continue;
            if (car.FinishPosition != 0) {
                Classification[i].Time = car.LineTime;
                Classification[i].Laps = static_cast<uint8_t>(car.Laps);
                // t carries the last time given, so the first car still running has its gap added
                // to the last finisher's line time.
                t = car.LineTime;
                continue;
            }
            // i is at least 1 here, because order[0] has FinishPosition 1 and took the branch
            // above; order[i - 1] therefore exists.
            car.FinishPosition = static_cast<uint8_t>(i + 1);
            // The gap behind the car ahead at the pole's pace; a lap shorter than 128 units has
            // no length to share it over.
            const int64_t gap =
                static_cast<int64_t>(raceDistance(order[i - 1])) - raceDistance(order[i]);
            // With a pole of 80000 ms and a lap of 640000 units, lap128 is 5000. A gap of 64000
            // units is 500, which adds 80000 * 500 / 5000 = 8000 ms, a tenth of a lap for a tenth
            // of the pole time.
            if (lap128 != 0) t += int64_t{pole} * (gap >> 7) / lap128;
            Classification[i].Time = static_cast<uint32_t>(t);
            Classification[i].Laps = static_cast<uint8_t>(car.Laps + 1);
        }
    } else {
        // The race is reckoned at the pole's pace, or at the pace of the fastest lap driven when
        // that was slower: the winner's laps are never quicker on average than the race's
        // fastest lap beside them.
        const int32_t laps = GameVars.RaceLaps;
        const int32_t pace =
            BestLap != NO_LAP_TIME && BestLap > static_cast<uint32_t>(pole)
                ? static_cast<int32_t>(BestLap)
                : pole;
        // The starting time before the first random gap: 10 laps at a pace of 80000 give 807000
        // ms. Each car's gap is added to the running total, so times rise down the order.
        uint32_t t = static_cast<uint32_t>(laps) * static_cast<uint32_t>(pace) + 7000u;
        for (int32_t i = 0; i < count; ++i) {
            Car& car = Cars[order[i]];
            Classification[i].Car = static_cast<uint8_t>(order[i]);
            if (car.FinishPosition == FINISH_RETIRED) continue;
            car.FinishPosition = static_cast<uint8_t>(i + 1);
            // The range in 32 bits: 750 x laps passes 32767 from 44 laps on.
            t += static_cast<uint32_t>(GameRandomBetween(123, 750 * laps));
            Classification[i].Time = t;
            // The number of whole laps that fit into the time at this pace: 810000 / 80000 gives
            // 10. A pace of zero or less gives 0 instead of a division by zero.
            Classification[i].Laps =
                static_cast<uint8_t>(pace > 0 ? t / static_cast<uint32_t>(pace) : 0);
        }
    }
    // A race in which nobody completed a lap has no fastest lap: the pole time is no lap of this
    // race, and giving it to the leader would show a lap nobody drove.
}

// Entries from NumCars upwards are left as they were, so RestoreRaceResult needs the same NumCars
// to bring back a matching result.
void SaveRaceResult() {
    const int32_t cars = GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
    for (int32_t i = 0; i < cars; ++i) {
        SavedResult.FinishPosition[i] = Cars[i].FinishPosition;
        SavedResult.ClassifiedCar[i] = Classification[i].Car;
        SavedResult.ClassifiedLaps[i] = Classification[i].Laps;
        SavedResult.ClassifiedTime[i] = Classification[i].Time;
        SavedResult.QualifyingTime[i] = Cars[i].QualifyingTime;
    }
    SavedResult.BestLap = BestLap;
    SavedResult.BestLapDriver = BestLapDriver;
}

void RestoreRaceResult() {
    const int32_t cars = GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
    for (int32_t i = 0; i < cars; ++i) {
        Cars[i].FinishPosition = SavedResult.FinishPosition[i];
        Classification[i].Car = SavedResult.ClassifiedCar[i];
        Classification[i].Laps = SavedResult.ClassifiedLaps[i];
        Classification[i].Time = SavedResult.ClassifiedTime[i];
        Cars[i].QualifyingTime = SavedResult.QualifyingTime[i];
    }
    BestLap = SavedResult.BestLap;
    BestLapDriver = SavedResult.BestLapDriver;
}

void AwardChampionshipPoints() {
    if (PointsRound == GameVars.Round) return;
    for (int32_t i = 0; i < 6; ++i) {
        const uint8_t car = Classification[i].Car;
        // The points of a skipped row are not passed down: the car in the next row still gets the
        // points of its own place.
        if (car == NO_CLASSIFIED_CAR || car >= MAX_CARS) continue;
        if (Cars[car].FinishPosition == FINISH_RETIRED) continue;
        const int32_t driver = Cars[car].Driver;
        if (driver < 0 || driver >= DRIVER_COUNT) continue;
        DriverPoints[driver] = static_cast<uint8_t>(DriverPoints[driver] + CHAMPIONSHIP_POINTS[i]);
    }
    // Set even when rows were skipped, so that a repeated call in the same round cannot add points
    // twice.
    PointsRound = GameVars.Round;
}

void PlanPitStops() {
    int32_t fuel = GameVars.Fuel[0];
    // The mean rounds down, so fuel of 30 and 31 counts as 30 and still falls in the two-stop
    // range.
    if (GameVars.Players == 2) fuel = (GameVars.Fuel[0] + GameVars.Fuel[1]) / 2;
    const int32_t laps = GameVars.RaceLaps;
    int32_t lap1 = 0;
    int32_t lap2 = 0;
    // Up to 30 gives two stops, at a third and two thirds: laps 4 and 8 of 12. From 31 to 69 there
    // is one stop at half distance, and from 70 none.
    if (fuel <= 30) {
        lap1 = laps / 3;
        lap2 = 2 * laps / 3;
        // In a race of 3 to 5 laps a third comes to lap 1, so a single stop at half distance is
        // tried instead.
        if (lap1 == 1) {
            lap1 = laps / 2;
            lap2 = 0;
        }
    } else if (fuel < 70) {
        lap1 = laps / 2;
    }
    const int32_t cars = GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
    for (int32_t i = 0; i < cars; ++i) {
        Car& car = Cars[i];
        // A stop on lap 1 cancels the whole plan: a race of 3 laps gives 3 / 2 = 1, and so no
        // stops.
        if (lap1 == 1 || lap2 == 1) {
            car.PitLap1 = car.PitLap2 = 0;
            continue;
        }
        int32_t first = lap1;
        int32_t second = lap2;
        const int32_t driver = car.Driver;
        const bool secondCar = driver >= 0 && driver < DRIVER_COUNT &&
                               DriverRoster[driver].Team < TEAM_COUNT &&
                               car.CarNumber != TeamRoster[DriverRoster[driver].Team].Car1;
        // The team's other car stops one lap later, so that team mates with the same plan do not
        // stop together. A 0 means no stop and must stay 0.
        if (secondCar) {
            if (first != 0) ++first;
            if (second != 0) ++second;
        }
        car.PitLap1 = static_cast<uint8_t>(first);
        car.PitLap2 = static_cast<uint8_t>(second);
    }
}

// Unlike memcmp, the result says where the bytes differ and not which side is greater. An n of 0
// or less counts as equal.
int32_t CompareBytes(const void* a, const void* b, int32_t n) {
    const auto* p = static_cast<const uint8_t*>(a);
    const auto* q = static_cast<const uint8_t*>(b);
    for (int32_t i = 0; i < n; ++i) {
        if (p[i] != q[i]) return i + 1;
    }
    return 0;
}
