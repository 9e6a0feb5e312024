// The result and standings pages (page callbacks of the page runner): the race classification,
// the driver and constructors' standings, the duel's result, the ladder's credits and the title
// pages with the round.
#pragma once

#include <cstdint>

void ShowRaceClassification();
void ShowDriverStandings();
void ShowConstructorsStandings();
void ShowVersusResult();
void ShowVersusTitle(int32_t offset);
void ShowCreditsTitle();
void ShowRoundTitle(const char* title, int32_t offset);
void ShowQualifyingTitle();
void ShowChampionshipPracticeTitle();

// Classification row i's gap to the winner at line y ("+1 LAP", "+2 LAPS" or "+" and the time),
// with its place.
void DrawGap(int32_t i, int32_t y, int32_t winnerLaps, uint32_t winnerTime);
// A player's row added under the shown ones: the name, then "DNF" or the gap of its row.
void DrawClassifiedRow(int32_t y, int32_t driver);
// "%d Pt " for one point, "%d Pts" otherwise, ending at x.
void DrawPoints(int32_t x, int32_t y, int32_t points);

// The constructors' totals: each team's drivers' points summed (16 bits, so that a season of
// two strong drivers does not wrap), and the teams in standings order, ties by team number.
void TeamTotals(uint16_t totals[13]);
void StandingsOrder(const uint16_t* values, int32_t count, int32_t* order);

// The session's classification through the debug output: place, car number, driver, laps, time.
void PrintClassification();
