// CD music as the platform layer sees it.
#pragma once

// Opens the music device; called once at start-up. Failures reach the debug output only.
void OpenCDAudio();

// Stops the music; the first step of the shut-down.
void StopCDAudio();

// Closes the music device; after StopCDAudio in the shut-down.
void CloseCDAudio();

// A music track has played to its end: plays the next one of the play list.
void MusicNotifyCallback();
