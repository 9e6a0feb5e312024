// The per-sample back end as the driver reaches it: samples that get sound-device buffers of
// their own, played and mixed by the device.
#pragma once

#include <cstdint>

#include "host/sound.h"

int32_t InitBufferSound(host::SoundDevice* device, int32_t speakerMode);
// The slot (plus HARDWARE_MEMORY_BIT), or -1 (off, buffer not made or not locked), -3 (no slot).
int32_t CreateBufferSample(uint8_t* image, uint32_t loadFlags);
// 0, or -1 (off, negative or free slot).
int32_t FreeBufferSample(int32_t slot);
using BufferEndCallback = void (*)(int32_t handle);
void SetBufferEndCallback(BufferEndCallback callback);
void StartBufferOnce(int32_t slot, int32_t volume, int32_t pan, int32_t right, int32_t pitch,
                     uint8_t playFlags);
// The voice 0..31, or -1.
int32_t StartBuffer(int32_t slot, int32_t volume, int32_t pan, int32_t right, int32_t pitch,
                    uint8_t playFlags);
void StopBuffer(int32_t voice);
void SetBufferVolume(int32_t voice, int32_t volume);
void SetBufferFrequency(int32_t voice, int32_t pitch);
void SetBufferPan(int32_t voice, int32_t pan);
void SetBufferFlag(int32_t voice, int32_t flag, int32_t on);
// The timer's scan for buffers that stopped at their end.
void ScanBufferEnds();
void ShutdownBufferSound();
