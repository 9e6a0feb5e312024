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

// Presents one frame without executing or clearing: the back buffer is shown as it stands (a
// picture copied into it). The title's key wait presents each poll so.
void PresentUnflushed();

// A display frame lasts this long: every present above waits, as a flip waits for the vertical
// blank, until this long after the present before it (on the host clock, so a fast-clock run
// moves on as its frames are shown).
constexpr uint32_t DISPLAY_FRAME_MS = 16;

// Runs the logic once per complete input slot (at most five), then the per-frame callback once;
// `over` is the loop's end, as RunInputFrames takes it.
void RunFrame(void (*logic)(), void (*perFrame)(), bool (*over)() = nullptr);

// Starts the frame clock: the replay stream in the current replay buffer, then the input tick.
void StartFrameClock();

// StartFrameClock with the replay off for one player; the sequence screens use it.
void StartFrameClockNoReplay();

// The front end's frame end: the buffers toggled, the frame counted, a wait for the input slot
// after the read index (given up when the link is dead or the wait times out), the fade overlay,
// the present with the execute buffers flushed.
void EndFrontEndFrame();

// The front end's clock: the input tick started, then a wait for the slot after the read index.
void StartFrontEndClock();

// A frame hook that does nothing.
void NoOpFrameHook(int32_t unused);
