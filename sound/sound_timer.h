// The 25 ms sound timer: the third thread of the game, beside the main thread and the input tick.
#pragma once

// Starts the periodic sound timer running SoundTimerProc, unless it runs already; called by the
// driver's set-up and when the window gains the focus.
void StartSoundTimer();

// Stops the sound timer if it runs, after a tick under way; called by the driver's shut-down and
// when the window loses the focus.
void StopSoundTimer();
