// The race's block of working values, filled from the game record when a race starts, and the
// per-round choices of a championship or a ladder.
#pragma once

#include <cstdint>

#include "race/game_vars_block.h"
#include "race/session_timing.h"  // PointsRound, DriverPoints

struct GameRecord;

// How a session ended (GameVars.RaceExit); code 2 is not used.
enum : uint16_t {
    RACE_EXIT_NONE = 0,          // the session runs
    RACE_EXIT_LOADED = 1,        // the circuit is loaded, no session run yet
    RACE_EXIT_REPLAY = 3,        // play the session back
    RACE_EXIT_QUIT = 4,          // back to the menus without finishing
    RACE_EXIT_SESSION_OVER = 5,  // practice or qualifying is over
    RACE_EXIT_CONTINUE = 6,      // on to the next round
    RACE_EXIT_RACE_OVER = 7,     // the race is over for the player without finishing it
    RACE_EXIT_END_REPLAY = 8,    // the race session has ended
    RACE_EXIT_DEMO_KEY = 9,      // a button ended a demo
    RACE_EXIT_SERIES_DONE = 10,  // championship or ladder completed
    RACE_EXIT_RESTART = 11,      // run the race again
    RACE_EXIT_REPLAY_END = 12,   // a playback has ended
};

// Hidden-mode bits of GameRecord.CheatMode the race program looks at.
constexpr uint16_t CHEAT_GIBBERISH_MODE = 0x008;
constexpr uint16_t CHEAT_BONUS_TRACK = 0x010;

constexpr int32_t LADDER_TABLE_LENGTH = 13;
// The ladder's opponents by entry: the team of each rung and the rival who drives for it.
extern const uint8_t LadderTeams[LADDER_TABLE_LENGTH];
extern const uint8_t LadderRivals[LADDER_TABLE_LENGTH];

constexpr uint32_t DEMO_TIME_LIMIT_MS = 180000;
constexpr int16_t DEMO_DRIVER = 34;

// Position in the music playlist used by the next race start.
extern uint16_t RaceMusicIndex;

// Clears GameVars and fills it from the record: the rules, the players and their aids, the race
// options, and for a new series its circuit order, wet rounds and cleared points; a demo race
// takes its circuit, weather and sound from the game generator. Every draw comes from the
// record's generator (GameRandom), so two linked machines with the same record draw the same
// season. The race program calls it once per run, before the first circuit loads.
void InitGameVars(GameRecord* record);

// The round's choices of a series: its weather, its circuit, and in a ladder the session (always
// the race) and the rival. The circuit loader calls it before each circuit, demos excepted.
void SetupRound();

// The series round r's entry of the record's CircuitOrder or WetRounds (stored at r - 1); 0 for a
// round outside 1 to 18.
uint8_t RoundEntry(const uint8_t (&table)[18], int32_t round);
