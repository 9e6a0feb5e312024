// The sound driver: the one way the sound code reaches the sound device. It opens the device, sets
// the output format from its capabilities and the speaker mode, places every sample with the
// software mixer or the per-sample back end, runs the 25 ms sound timer, and sets the output and
// auxiliary volumes. While it is off every operation does nothing (LoadSample and PlaySample
// answer -1) and the game is silent.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/sound.h"
#include "host/timer.h"
#include "host/window.h"

// Speaker modes (the low nibble of SpeakerMode).
constexpr int32_t SPEAKER_MONO = 1;
constexpr int32_t SPEAKER_STEREO = 2;
constexpr int32_t SPEAKER_DELAY3D = 3;
constexpr int32_t SPEAKER_QSOUND = 4;
constexpr int32_t SPEAKER_SURROUND = 5;
constexpr uint8_t EMULATED_DRIVER_BIT = 0x80;

// Ids and handles: a mixer slot 0..127 or channel 0..15; a per-sample slot or voice plus
// HARDWARE_SOUND_BIT (a slot also HARDWARE_MEMORY_BIT when its buffer sits in hardware memory).
constexpr int32_t HARDWARE_SOUND_BIT = 0x400;
constexpr int32_t HARDWARE_MEMORY_BIT = 0x800;

// Play flags (the voice layer passes its priority in bits 3 and up; bits 4 to 7 mean nothing).
constexpr uint8_t PLAY_LOOP = 1;
constexpr uint8_t PLAY_ANTIPHASE = 2;
constexpr uint8_t PLAY_REAR_COPY = 4;
constexpr uint8_t PLAY_PRIORITY = 8;
// Load flags.
constexpr uint32_t LOAD_PREFER_BUFFER = 1;
constexpr uint32_t LOAD_FORCE_BUFFER = 2;

constexpr int32_t LEVEL_MAX = 30;  // left and right levels; 15 is the centre
constexpr int32_t PITCH_MIN = 16, PITCH_MAX = 1024, PITCH_NORMAL = 256;
constexpr uint32_t SOUND_TIMER_MS = 25;
constexpr uint32_t SOUND_TIMER_RESOLUTION_MS = 16;

// The RIFF WAVE image of a sample: offsets from its start (fs = the format chunk's size). The
// header is the first 28 + fs bytes; the samples follow it.
constexpr uint32_t WAVE_RIFF_SIZE = 4;
constexpr uint32_t WAVE_TAG = 8;        // "WAVE"
constexpr uint32_t WAVE_CHUNK_ID = 12;  // the format chunk, or "cmp " for the compressed form
constexpr uint32_t WAVE_FORMAT_SIZE = 16;
constexpr uint32_t WAVE_CHANNELS = 22;
constexpr uint32_t WAVE_RATE = 24;
constexpr uint32_t WAVE_AVERAGE_BYTES = 28;
constexpr uint32_t WAVE_BITS = 34;
constexpr uint32_t WAVE_FORMAT_FIELDS = 16;  // the smallest format chunk: tag to bits
constexpr uint32_t WAVE_DATA_AFTER_FORMAT =
    20;  // the data chunk's id at 20 + fs, its size at 24 + fs

// Driver state. SoundOn and SoundOutputRunning are the hand-off words the timer's thread reads.
extern std::atomic<uint8_t> SoundOn;
extern std::atomic<uint8_t> SoundOutputRunning;
extern uint8_t SoundEmulated;
extern uint8_t SpeakerMode;             // 1..5, with EMULATED_DRIVER_BIT
extern host::WaveFormat PrimaryFormat;  // as the device reports it
extern host::SoundDevice* SoundDeviceObject;
extern host::SoundBuffer* PrimaryBuffer;
extern host::SoundCaps SoundDeviceCaps;
extern host::TimerId SoundTimerId;
extern std::atomic<uint8_t> SoundTimerBusy;
extern int32_t SoundAuxDevice;  // -1 when there is none

// Opens the device for a speaker mode (1..5) and a rate (22050 or 11025; any other lets the
// device keep its own). 0, or 1 with the driver left off. Output stays stopped.
int32_t InitSoundDriver(host::WindowHandle window, int32_t speakerMode, int32_t rate);

// Channels mixed per block (n up to 8 is taken): the limit in force, 0 when the mixer is off.
int32_t SetMixVoiceLimit(int32_t n);

// The mixer's effect (nothing with an emulated driver): set up switched off (always 0), on, off
// with its lines cleared, its level, removed.
int32_t StartReverb(int32_t type, int32_t delayMs);
void EnableReverb();
void DisableReverb();
void SetReverbLevel(uint8_t level);
void StopReverb();

// Loads a sample from a RIFF WAVE image of imageBytes bytes (compressed, 11,025 Hz or 22,050 Hz,
// mono, 16-bit), with an optional second image for the second-image mode. The sample id, or -1
// (driver off, back end off or out of buffers), -2 (no image), -3 (not a well-formed WAVE image;
// also no free per-sample slot), -4 (not mono 16-bit at 22,050 or 11,025 Hz), -5 (all mixer slots
// taken), -6 (no memory). *image becomes the image actually used (a decoded or upsampled copy in
// the pool); a refused image takes nothing from the pool and leaves *image as it was. The back
// ends copy the samples, so the caller may give the image back afterwards.
int32_t LoadSample(uint8_t** image, uint32_t imageBytes, uint8_t* secondImage,
                   uint32_t secondImageBytes, uint32_t loadFlags);

// An 11,025 Hz image as a new 22,050 Hz image in the pool, each sample after the mean of it and
// the one before; nullptr when the pool cannot take it. The image must have passed LoadSample's
// checks.
uint8_t* UpsampleWave(const uint8_t* image);

// True when the device has a free hardware buffer and room for `bytes` in hardware memory (the
// capabilities read again).
bool HasHardwareRoom(uint32_t bytes);

using SampleEndHandler = void (*)(int32_t handle);
void SetSampleEndCallback(SampleEndHandler callback);

// The output volume (0..255: 0 to -15.3 dB) and the auxiliary line's (on a log scale).
void SetOutputVolume(int32_t volume);
void SetAuxVolume(int32_t volume);

void StartSoundOutput();
// Plays stop: every mixer channel freed (after a running pass, and no pass mixes after it), the
// per-sample voices play on.
void StopSoundOutput();

// Plays: levels clamped to 30, pitch to 16..1024. PlaySampleOnce never loops and gives no handle;
// PlaySample gives the channel handle or -1 (off, stopped, bad id), -2 (no free channel), -3
// (empty slot), -10 (no memory).
void PlaySampleOnce(int32_t id, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                    uint8_t playFlags);
int32_t PlaySample(int32_t id, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                   uint8_t playFlags);

// Operations on a handle (negative handles are ignored).
void StopChannel(int32_t handle);
int32_t SetChannelVolume(int32_t handle, int32_t volume);
void SetChannelPitch(int32_t handle, uint16_t pitch);
void SetChannelPan(int32_t handle, int32_t level);
void SetChannelRight(int32_t handle, int32_t level);
void SetChannelFlag(int32_t handle, int32_t flag, int32_t on);

// 0 when the sample was freed; 1 (driver off, mixer slot not in use), 0xFFFF (empty per-sample
// slot).
int32_t UnloadSample(int32_t id);

void ShutdownSoundDriver();

// The 25 ms timer's work: the phrase queue, then (with the driver on and output running) the
// mixer's pass and the per-sample end scan. A tick that finds the last one still running returns.
void SoundTimerProc();
