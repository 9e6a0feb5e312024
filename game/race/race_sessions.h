// The race's circuit load and its sessions: each started, reset and ended with its result
// pages, its end-of-race menu and the bookkeeping of championships and ladders; and when the
// race program finishes, the hiscore candidate and the progress written back into the record.
#pragma once

#include <cstdint>

// 1 once the race program has seen the first paused step of a pause (cleared at every session
// start and on the first step after the pause).
extern uint8_t PauseNoted;

// Loads the current circuit and everything the sessions need, in order: the in-race menu off,
// rosters and viewing cameras, the round's choices, the race display, world and models, colour
// ramps, the exit code 1, the qualifying list and the drivers' range. False (with a debug line)
// when the circuit cannot be used.
bool LoadTrack();
// LoadTrack's steps after the world and the models: the exit code, the qualifying list and the
// computer drivers' range behind; false when no circuit is loaded.
bool FinishTrackLoad();

// At every session start: no pause, the wait for the other machine of a linked race, the
// session's timing, the intro pages, the display and the race state reset, a demo's viewed car,
// and the controller replay recording (or, after the replay choice, playing back).
void StartSession();
// Everything a session starts from: clocks, button repeat, the session's words, the fade-in,
// every car and driver record, the grid, the view and the racing lines.
void ResetRaceState();

// After a session whose exit code is not 4: a race session's classification, duel check, points,
// result pages and end-of-race menu (once per race, however often it is replayed), and the round
// bookkeeping of the exit code the menu chose. Practice and qualifying return at once.
void EndSession();
// Player 1 against the rival (PlayerDriver[1]) in the classification: a win gives back all three
// chances, anything else costs one.
void LadderDuelCheck();
// When the race program finishes (not on abort or quit): the round, points, circuit and set-up,
// the display settings and the camera written back into the record.
void SaveChampionshipState();
// When the race program finishes: the standings, and whether a hiscore entry or a winner's
// sequence follows (the record's PendingResult and SequenceKind, WinSequence, NextRun).
void CheckHiscoreAndWin();
// The winner's sequence CheckHiscoreAndWin last chose: the player's place (1 to 3) in the
// standings of a championship or ladder result that went into its table outside a duel (0 until
// one is chosen). What the player sees next follows from SequenceKind: the initials entry, then
// the credits.
extern uint16_t WinSequence;

// True once the session is over: its exit code is set, or (in a demo race, which no player
// ends) the leader has finished and every car still running has crossed the line since.
bool SessionOver();
