// The race program as the control loop sees it: the circuit loaded, the sessions the record asks
// for run one after another with their frame loop (frame_loop.h), and the progress written back.
#pragma once

#include <cstdint>

struct GameRecord;

// Runs the race the record asks for; returns 0. Returns at once when Quit is set; otherwise
// NextRun says what follows (NEXT_RUN_NORMAL the menus, NEXT_RUN_SEQUENCE a hiscore entry).
uint32_t RunRace(GameRecord* record);

// Called after each session's end (its result pages and end-of-race menu), before the race
// program acts on the exit code; tests watch the choice there. Null: nothing is called.
extern void (*SessionEndObserver)();
