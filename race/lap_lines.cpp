// Lap and split lines: crossings turned into laps, split times, best laps, the pit lane and the
// session's end.
#include "race/lap_lines.h"

#include "race/session_timing.h"

uint32_t BestLap = NO_LAP_TIME;
int32_t BestSplit1 = -1;
int32_t BestSplit2 = -1;
int16_t BestLapDriver = -1;
uint32_t PrevBestLap = NO_LAP_TIME;
int16_t PrevBestDriver = -1;

void ClearFinishOrder() {
    for (ClassificationRow& row : Classification) {
        row.Car = NO_CLASSIFIED_CAR;
        row.Laps = NO_CLASSIFIED_LAPS;
        row.Time = NO_CLASSIFIED_TIME;
    }
}
