// What the commentator says about the watched car and the race: the triggers that compare the
// car with the previous frame and raise commentary events, and the spoken call-outs.
#pragma once

#include <cstdint>

// At each session's sound set-up: clears the commentary memory and remembers the watched car
// (its laps, place and the car ahead) and the grid order.
void ResetCommentaryMemory();
void PrimeCommentaryTriggers(int32_t watched_car);

// Every frame once the race clock is 2,000 ms past the start, in this order.
void UpdateCommentaryTriggers();
void TimingLineTriggers();

// Once a frame, at the end of the event handler: fillers and call-outs.
void UpdateCommentary();
