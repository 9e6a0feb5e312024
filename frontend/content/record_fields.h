// The game record's front-end fields: the defaults, the preparation at every front-end start,
// the reset of a new linked game, the screen engine's start state, and the race start that every
// "go" button makes.
#pragma once

#include <cstdint>

// Hidden-mode bits of GameRecord.CheatMode the front end itself looks at.
constexpr uint16_t BONUS_TRACK = 0x010;
constexpr int32_t BONUS_TRACK_FLAG = 4;  // its entry in HiddenModeFlags

// Writes every default of the front end's fields (the hidden-mode word excepted) and the default
// hiscores.
void SetDefaultOptions();

// At every front-end start: the defaults when they are due (else the record's choices are kept
// and only the bonus circuit outlives the last race's hidden modes), a season of 17 rounds when
// none was chosen, the engine's start state and the content tables.
void PrepareRecordAtStart();

// The race options of a new two-machine game; the home screen calls it when the link comes up.
void ResetRaceOptions();

// Every field of the screen engine's state to its start value (the kept set-up excepted).
void ResetFrontEndState();

// The buttons that leave the front end for a race.
enum class RaceStartButton { Quick, Resume, Practice, Qualifying, Race };

// A race start: the beep (unless already leaving), the button's own choices, the second car
// cleared or made valid, no demo, and the front end set to leave.
void StartRaceFromButton(RaceStartButton button);

// Makes the second car valid: team 1 and driver 2 when unset, and never player 1's driver.
void SecondCarFixUp();

// The hidden-mode word from the eleven flags: bit i for every flag i that is set.
uint16_t PackCheatMode();

// What the front end leaves behind for a race start that no part of the game reads: a cleared
// flag, the first `count` race-start bytes, and a display size.
void WriteRaceStart(const uint8_t* bytes, int32_t count, uint32_t width, uint32_t height);
