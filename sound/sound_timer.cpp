// The sound timer (first build: none).
#include "sound/sound_timer.h"

void StartSoundTimer() {}
void StopSoundTimer() {}
