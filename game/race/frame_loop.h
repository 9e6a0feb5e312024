// The race's frame loop: a pass for each displayed frame, the game steps it runs on the input
// queue's complete slots, and the frame hook after them. The steps of both, in order, open
// frame_loop.cpp; the comments there number them.
#pragma once

#include <cstdint>

// How a pass of the frame loop ends: the next pass, the session's end, leaving the race (the
// abort request), or the program's end (leaving at once, without the tear-down).
enum class FramePassEnd { Next, EndSession, Exit, Quit };

// One pass of the frame loop, steps 1 to 14; the race program runs it until it ends otherwise
// than with Next.
FramePassEnd FramePass();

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

// Where the race sound hears from: the view camera, its preset and the trackside camera in use.
// Every step, and at each session start.
void FillRaceSoundView();
// The car the grid gave a driver, or -1.
int32_t GridCarOf(int32_t driver);

// Steps of the session that ran on both machines' pads from the link; the session's start sets
// it to 0, its end reports it.
extern uint32_t LinkedSteps;
