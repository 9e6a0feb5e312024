// The car-sample replay of a race: the buffer of every car's place per step, recorded by the
// race step and read back in playback.
#pragma once

// When a circuit is loaded: the sample buffer.
void AllocCarSamples();
// At every session start: the buffer's read and write positions back to its start.
void ResetCarReplay();
