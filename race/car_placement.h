// Car placement: at each session start, which driver drives which car and every car on its grid
// slot, reset to race-start values; the computer cars' skill and engine from the ratings.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/race_step.h"  // PitStopTimes

constexpr int32_t PLAYER1_START_SLOT = 31;  // practice and qualifying
constexpr int32_t PLAYER2_START_SLOT = 30;

// The cars of player 1 and player 2 (the second may be the ladder's rival), set by PlaceCar.
extern Car* PlayerCars[2];

// Places the field for GameVars.Session: the players alone in practice, the players and the
// computer field in qualifying, the whole field in qualifying order for the race.
void PlaceCarsOnGrid();
// The three cases of PlaceCarsOnGrid on their own, without the running order, the pit plan and
// the viewed car.
void PlacePracticeCars();
void PlaceQualifyingCars();
void PlaceRaceCars();

// Resets a car and its driver record to race-start values, as a player's or a computer car on
// the slot; a driver of -1 places nothing.
void PlaceCar(int32_t car, int32_t slot, int32_t driver, uint32_t qualifyingTime);
// A computer car's handling, skill and engine from the ratings, and its starting place.
void ResetComputerCar(int32_t slot, int32_t car);
// A player's car on its slot: the arcade and the Grand Prix rule sets.
void PlaceCarOnGrid(int32_t slot, int32_t car);
void PlaceCarOnGridSlot(int32_t slot, int32_t car);

// The pit box of a team, with the boxes turned round when a player drives for team 0.
int32_t PitBoxForTeam(int32_t team);

// The per-car callback every placed car starts with.
void DoNothing(int32_t car);
