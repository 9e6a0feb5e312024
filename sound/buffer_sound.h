// The per-sample back end: samples that get sound-device buffers of their own (a first buffer and
// up to seven duplicates sharing its data, so a sample can sound eight times at once), played,
// levelled, panned and pitched by the device. A scan on the sound timer's thread notices buffers
// that stopped at their end.
#pragma once

#include <cstdint>

#include "host/sound.h"

constexpr uint32_t BUFFER_SAMPLE_COUNT = 128;
constexpr uint32_t BUFFER_VOICE_COUNT = 32;
constexpr uint32_t BUFFERS_PER_SAMPLE = 8;

struct HardwareSample {
    host::SoundBuffer* Buffers[BUFFERS_PER_SAMPLE];  // the first buffer, then duplicates
    uint32_t Voices[BUFFERS_PER_SAMPLE];             // the voice last started on each buffer
    host::WaveFormat Format;
    uint32_t BufferCount;
    uint32_t BusyMask;  // bit k while buffer k plays
};

// BufferVoice flags.
constexpr uint32_t BVOICE_IN_USE = 1;
constexpr uint32_t BVOICE_KEPT = 2;  // started with a handle: in use until StopBuffer
constexpr uint32_t BVOICE_PLAYING = 4;

struct BufferVoice {
    uint32_t Flags;
    uint32_t Slot;
    uint32_t Buffer;  // 0..7
};

extern HardwareSample HardwareSamples[BUFFER_SAMPLE_COUNT];
extern BufferVoice BufferVoices[BUFFER_VOICE_COUNT];
// The device's volume (hundredths of a decibel) for each level 0..255, and its pan for each pan
// level 0..30.
extern int32_t BufferVolumeTable[256];
extern int32_t BufferPanTable[31];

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
