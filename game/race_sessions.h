// The race program's simulation: the race's values built from the record, the circuit loaded,
// each session started, reset, stepped and ended with its classification and points, and the
// demo race that runs the sessions without drawing.
#pragma once

#include <cstdint>

struct GameRecord;

// How a run of sessions goes on or ended: Continue from a step that leaves the race running, and
// from a run whose sessions all came to their end.
enum class RaceRunEnd { Continue, Escaped, Aborted, Quit };

// GameVars from the record: rules, circuit, session, players and their aids, the race options.
void BuildGameVars(GameRecord* record);
// The circuit's loading as far as the simulation goes: rosters, the world and its lines, the
// qualifying list. False (with a debug line) when the circuit cannot be used.
bool LoadTrack();
// What LoadTrack does once the world is loaded: the bonus circuit's pit boxes, the qualifying
// list and the drivers' range behind; false when no circuit is loaded.
bool FinishTrackLoad();
// At each session start: the session's timing, and in a demo race the qualifying list again.
void StartSession();
// The session reset after StartSession: clocks, finish order, records, grid and lines.
void ResetRaceState();
// The race's logic step, once per complete input slot: clock, time limit, start lights, cars;
// nothing while paused or once the session is over.
void RaceLogicTick();
// The start lights: at the start signal the start moment is noted and the players race.
void UpdateStartSequence();
// After a session: a race's classification, saved result and points; a qualifying session's
// grid kept for the race.
void EndSession();
// True once the session is over: its exit code is set, or (in a demo race, where no player ends
// it) every car still running has done the session's laps or the leader has finished and every
// other car has crossed the line since.
bool SessionOver();
// The session's classification through the debug output: place, car number, driver, laps, time.
void PrintClassification();
// The sessions the record asks for, from its session to the race, each run by `step` (which runs
// whatever logic steps are due and says whether to go on) and ended. `sessionStart`, when given,
// runs before each session starts, `sessionEnd` after each classification.
RaceRunEnd RunSessions(RaceRunEnd (*step)(), void (*sessionStart)() = nullptr,
                       void (*sessionEnd)() = nullptr);

// The in-race game's pages, menus, cameras and tasks, empty until the race is drawn.
void UpdatePitMenu(int32_t car);
void UpdateViewCamera();
void UpdateRaceTasks();
// The race's drawing of one displayed frame, after its logic steps: the tasks (the flying wings)
// seen from SceneCamera.
void DrawRaceFrame();
