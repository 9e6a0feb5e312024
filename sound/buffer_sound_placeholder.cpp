// The per-sample back end's entry points until it is built: it comes up and goes down with the
// driver but makes no buffers, so a sample sent to it does not load.
#include "sound/buffer_sound.h"

namespace {
bool BufferSoundOn = false;
}

int32_t InitBufferSound(host::SoundDevice*, int32_t) {
    BufferSoundOn = true;
    return 0;
}

int32_t CreateBufferSample(uint8_t*, uint32_t) {
    return -1;
}

int32_t FreeBufferSample(int32_t) {
    return -1;
}

void SetBufferEndCallback(BufferEndCallback) {}

void StartBufferOnce(int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t) {}

int32_t StartBuffer(int32_t, int32_t, int32_t, int32_t, int32_t, uint8_t) {
    return -1;
}

void StopBuffer(int32_t) {}
void SetBufferVolume(int32_t, int32_t) {}
void SetBufferFrequency(int32_t, int32_t) {}
void SetBufferPan(int32_t, int32_t) {}
void SetBufferFlag(int32_t, int32_t, int32_t) {}
void ScanBufferEnds() {}

void ShutdownBufferSound() {
    BufferSoundOn = false;
}
