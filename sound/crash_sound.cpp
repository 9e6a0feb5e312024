// The crash sound.
#include "sound/crash_sound.h"

#include "race/scene_camera.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"

namespace {

constexpr int32_t VOLUME_STEP = 8;

// The crash voice's new volume: a step at a time towards the level of the distance, down to
// nothing beyond the audible range.
int32_t CrashVolume(int32_t current, int32_t distance, int32_t range) {
    if (distance > range) return current > VOLUME_STEP ? current - VOLUME_STEP : 0;
    const int32_t target = range - distance;
    if (current - target > VOLUME_STEP) return current - VOLUME_STEP;
    if (current - target < -VOLUME_STEP) return current + VOLUME_STEP;
    return target;
}

}  // namespace

int32_t ListenerDistance(const LongVector& position) {
    const LongVector& eye = SceneCamera.T;
    const int32_t dx = WrapSub(position.x, eye.x) >> 7;
    const int32_t dz = WrapSub(position.y, eye.y) >> 7;
    return IntSqrt(dx * dx + dz * dz);
}

void PlayCrashSound(int32_t car, int32_t pitch) {
    if (SoundOn.load() == 0 || car < 0 || car >= MAX_CARS) return;
    Voice* voice = BankVoice(CRASH_VOICE);
    if (voice == nullptr) return;
    SetVoicePitch(*voice, pitch);
    const int32_t volume = CrashVolume(voice->Volume, ListenerDistance(Cars[car].Body.Position),
                                       SoundState.FalloffDistance);
    // A one-shot voice is idle between crashes, where SetVoiceVolume keeps its old level: the
    // level is the voice's own until it starts.
    if (volume >= 0 && volume <= 255) voice->Volume = static_cast<uint8_t>(volume);
    PlayVoiceOnce(*voice);
}

void InstallCrashSound() {
    CrashSoundHook = PlayCrashSound;
}
