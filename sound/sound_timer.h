// The 25 ms sound timer as the platform layer sees it.
#pragma once

// Starts the periodic 25 ms sound timer; called when the window gains the focus.
void StartSoundTimer();

// Stops the sound timer if it runs; called when the window loses the focus.
void StopSoundTimer();
