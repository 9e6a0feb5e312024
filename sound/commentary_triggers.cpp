// The commentary triggers as they stand: nothing is said about the race yet.
#include "sound/commentary_triggers.h"

void ResetCommentaryMemory() {}
void PrimeCommentaryTriggers(int32_t) {}
void UpdateCommentaryTriggers() {}
void TimingLineTriggers() {}
void UpdateCommentary() {}
