// The effect's entry points until the echo and reverb are built: an effect is never set up, so it
// never runs; switching it off still makes later samples convert piece by piece.
#include "sound/mix_effect.h"
#include "sound/mixer.h"

std::atomic<uint8_t> MixEffectOn{0};

int32_t StartMixReverb(int32_t type, int32_t) {
    return (!MixerOn.load() || type < 0 || type > 3) ? 1 : 0;
}

void EnableMixReverb() {}

void DisableMixReverb() {
    MixEffectOn.store(0);
    MixDeferConversion.store(1);
}

void SetMixReverbLevel(uint8_t) {}

void StopMixReverb() {
    MixEffectOn.store(0);
}

void RunMixEffect() {}

void ClearMixEffect() {}
