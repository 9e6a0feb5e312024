// The 25 ms sound timer and its tick: the phrase queue, the mixer's pass and the per-sample scan.
#include "sound/sound_timer.h"

#include <mutex>

#include "host/timer.h"
#include "sound/buffer_sound.h"
#include "sound/commentary_tick.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"

host::TimerId SoundTimerId = 0;
std::atomic<uint8_t> SoundTimerBusy{0};

namespace {

void SoundTimerTick(void*) {
    SoundTimerProc();
}

}  // namespace

void SoundTimerProc() {
    if (SoundTimerBusy.exchange(1)) return;
    if (SpeechQueueTickOn.load() == 1) CommentaryTick();
    if (SoundOn.load() && SoundOutputRunning.load()) {
        // One lock over the whole pass: the main thread's changes wait for it, and it for them.
        // Both words again under the lock: a stop that came in meanwhile has had it first.
        std::lock_guard<std::recursive_mutex> lock(MixerLock());
        if (SoundOn.load() && SoundOutputRunning.load()) {
            MixNextBlock();
            ScanBufferEnds();
        }
    }
    SoundTimerBusy.store(0);
}

void StartSoundTimer() {
    if (SoundTimerId) return;
    SoundTimerId = host::StartTimer(SOUND_TIMER_MS, SoundTimerTick, nullptr);
}

void StopSoundTimer() {
    if (!SoundTimerId) return;
    host::StopTimer(SoundTimerId);
    SoundTimerId = 0;
}
