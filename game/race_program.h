// The race program as the control loop sees it: the circuit loaded, the sessions the record asks
// for run one after another with their frame loop, and the progress written back.
#pragma once

#include <cstdint>

struct GameRecord;

// Runs the race the record asks for; returns 0. Returns at once when Quit is set; otherwise
// NextRun says what follows (NEXT_RUN_NORMAL the menus, NEXT_RUN_SEQUENCE a hiscore entry).
uint32_t RunRace(GameRecord* record);

// The logic callback of the frame loop: one game step per complete input slot. The race runs on
// while a session's ending waits for its delay and fade.
void RaceLogicTick();
// True when the frame loop leaves for the session's end: an exit code is set and no fade runs
// (an exit set during a fade waits for it). The frame loop tests it after every step, so that
// linked machines, which group their steps into frames apart, end the session at the same step.
bool FrameLoopDone();
// The per-frame callback after the steps: the menus' frame, the view after an empty tank, the
// sound fade, the view buttons.
void RaceFrameHook();
// Frame-loop step 12, once a displayed frame: this machine's pause lock (PitMenuShown) from its
// own player and the viewed car, and the pit-stop menu while the viewed human car stands in its
// box.
void PitAndPauseLock();
// The pause lock of two linked machines, asked at each step that takes a START press: bit 0 or
// bit 1 set when player 1 or 2 may not start a pause, because that player has finished or his
// own car stands in its box (the pit-stop menu has his pad). Only the race both machines share
// goes into it, so that a press pauses both machines or neither.
uint16_t LinkedPauseLocks();
// The 2-D overlay of a live race: the head-up display, a demo's caption and the wrong-way
// warning of the viewed car.
void DrawRaceOverlay();

// Called after each session's end (its result pages and end-of-race menu), before the race
// program acts on the exit code; tests watch the choice there. Null: nothing is called.
extern void (*SessionEndObserver)();

// The tunnel echo's level (0 to 48), moved by 16 each step towards the viewed car's tunnel state.
extern int32_t TunnelEchoLevel;

// The wrong-way warning in a language (0 to 5).
const char* WrongWayText(int32_t language);
