// The 25 ms sound timer: the third thread of the game, beside the main thread and the input tick.
#include "sound/sound_timer.h"

#include "host/timer.h"

namespace {

constexpr uint32_t SOUND_TIMER_PERIOD_MS = 25;
host::TimerId SoundTimer = 0;

// One pass of the sound work: the speech queue and the mixer have nothing to do yet.
void SoundTimerTick(void*) {}

}  // namespace

void StartSoundTimer() {
    if (SoundTimer) return;
    SoundTimer = host::StartTimer(SOUND_TIMER_PERIOD_MS, SoundTimerTick, nullptr);
}

void StopSoundTimer() {
    if (!SoundTimer) return;
    host::StopTimer(SoundTimer);
    SoundTimer = 0;
}
