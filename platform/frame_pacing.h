// Frame pacing: the frame words every program counts its displayed frames with, the ends of a
// frame, the frame clock, and the screen fade.
#pragma once

#include <cstdint>

// The buffer being drawn (0 or 1) and the other one; toggled every displayed frame. Every pool
// reset sets DisplayBuffer 1, DrawBuffer 0 and FrameCounter 0.
extern uint16_t DrawBuffer;
extern uint16_t DisplayBuffer;
// Displayed frames since the last pool reset, wrapping at 65536.
extern uint16_t FrameCounter;
// The 1/60-second periods one logic step stands for, as each program sets it (2 in the front end
// and in races); per-step quantities are divided by it.
extern int16_t FrameStep;

// The fade: FadeLevel 0 black to 255 clear; FadeSpeed added per step (0 when no fade runs);
// FadeDelay steps to wait; FadeDone 1 once the end level has been held.
extern uint16_t FadeLevel;
extern int16_t FadeSpeed;
extern uint16_t FadeDelay;
extern uint16_t FadeDone;

// Starts a fade from black towards clear.
void FadeIn(int16_t speed);

// Starts a fade from the current level towards black.
void FadeOut(int16_t speed);

// One fade step; the programs call it once per logic step and wait for FadeSpeed to become 0.
void UpdateFade();

// Draws the fade's black overlay over the whole screen unless the level is 255 (clear).
void DrawFade();

// Ends a displayed frame: the fade overlay, the buffers toggled, the frame counted, the frame
// presented with the execute buffers flushed.
void EndFrame();

// Presents one frame with the execute buffers flushed.
void PresentOneFrame();

// Presents two frames without executing or clearing, so that both buffers show what was drawn
// into them.
void PresentTwice();

// A frame hook that does nothing.
void NoOpFrameHook(int32_t unused);
