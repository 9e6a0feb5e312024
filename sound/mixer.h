// The software mixer: 128 converted samples, up to 16 channels on them, and the timer's pass that
// mixes the first channels of the active list into the next block of one looping stream buffer.
//
// Threads: the main thread creates and frees samples, starts and stops channels and changes
// them; the sound timer's thread runs MixNextBlock. Starts and stops reach the pass through the
// request words of MixChannels and take effect at the next block. One lock (MixerLock) covers a
// whole pass and every main-thread change, so the pass never sees a record or sample half made or
// freed; a sample's data that channels may still hold is freed by the pass once it has carried
// out their stop requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "host/sound.h"

constexpr uint32_t MIX_SLOT_COUNT = 128;
constexpr uint32_t MIX_CHANNEL_COUNT = 16;
constexpr uint32_t MIX_BUFFER_BYTES = 8192;
constexpr uint32_t MIX_BLOCK_FRAMES = 1024;
constexpr uint32_t MIX_PIECE_BYTES = 24576;  // source bytes of one deferred-conversion piece
constexpr uint32_t MIX_DEFAULT_VOICE_LIMIT = 8;
// Bytes a slot's stored codes carry beyond their length: a pitched read head's last step past the
// end (at most 3 samples beyond it at pitch 1024) still points into the codes' own block.
constexpr uint32_t MIX_READ_SLACK = 4;

// SampleSlot flags.
constexpr uint16_t SLOT_HAS_IMAGE = 0x20;
constexpr uint16_t SLOT_READY = 0x80;
constexpr uint16_t SLOT_IN_USE = 0x200;

struct SampleSlot {
    uint8_t* data;       // one stored code per sample (C heap)
    uint8_t* imageData;  // the second image, same length (C heap), or nullptr
    uint32_t length;     // samples
    uint16_t rate;       // the output rate
    uint16_t flags;
};

// MixChannel flags.
constexpr uint16_t MIXCH_PLAYING = 0x0001;
constexpr uint16_t MIXCH_LOOP = 0x0002;
constexpr uint16_t MIXCH_KEPT = 0x0004;
constexpr uint16_t MIXCH_ANTIPHASE = 0x0010;
constexpr uint16_t MIXCH_IMAGE = 0x0020;
constexpr uint16_t MIXCH_REAR = 0x0040;
constexpr uint16_t MIXCH_PRIORITY = 0x0400;
constexpr uint16_t MIXCH_REAR_STARTED = 0x4000;
constexpr uint16_t MIXCH_END_REPORT = 0x8000;

struct MixChannel {
    MixChannel* next;  // links of MixActiveList
    MixChannel* previous;
    const uint8_t* data;
    const uint8_t* imageData;
    uint32_t position;        // the next sample to mix
    uint32_t secondPosition;  // the lagging copy of a rear-copy channel
    uint32_t length;
    uint16_t channelNumber;
    uint16_t flags;
    uint16_t rate;
    uint16_t pitch;  // 16..1024, 256 = one stored sample per output frame
    uint16_t fraction;
    uint16_t secondFraction;
    uint8_t volume;  // level 0..31
    uint8_t left;    // 0..30: the pan position (15 centre)
    uint8_t right;   // 0..30
    bool linked;     // in MixActiveList
};

// Request codes of MixChannels.
constexpr uint16_t MIX_REQ_NONE = 0;
constexpr uint16_t MIX_REQ_START = 1;
constexpr uint16_t MIX_REQ_STOP = 4;

struct MixChannelEntry {
    MixChannel* record;  // nullptr when free
    std::atomic<uint16_t> request;
};

extern SampleSlot MixSlots[MIX_SLOT_COUNT];
extern MixChannelEntry MixChannels[MIX_CHANNEL_COUNT];
extern MixChannel* MixActiveList;  // priority channels first in start order, then newest first
extern int32_t* MixAccumulators;   // 1024 frames of left and right sums (from the pool)
extern uint32_t MixPosition;       // byte offset of the next block to fill
extern uint32_t MixBlockBytes;
extern uint32_t MixVoiceLimit;
extern std::atomic<uint8_t> MixDeferConversion;  // set by DisableReverb, cleared by InitMixer
extern std::atomic<uint32_t> MixPendingPieces;   // pieces of the deferred sample still to convert
extern std::atomic<uint8_t> MixerOn;
extern host::SoundBuffer* MixStreamBuffer;

// The lock of the mixer's records. Every operation here takes it; a caller may hold it around
// several (it is recursive).
std::recursive_mutex& MixerLock();

// Makes the stream buffer in PrimaryFormat, fills it with silence, takes the accumulators and the
// tables from the pool, clears the slots and channels and starts the stream. 0, or 1 on failure.
int32_t InitMixer(host::SoundDevice* device, int32_t speakerMode);

// A sample from a checked mono 16-bit 22,050 Hz WAVE image (and a second image of the same length
// or nullptr): the slot, or -1 (mixer off), -5 (no free slot), -6 (no memory).
int32_t CreateMixSample(uint8_t* image, uint8_t* secondImage);

// Converts one piece of the deferred sample, if any (main thread, once per displayed frame).
void ConvertNextSamplePiece();

// 0, or 1 (mixer off, slot not in use or not ready). Channels playing it are asked to stop.
int32_t FreeMixSample(int32_t slot);

using MixEndCallback = void (*)(int32_t channel);
void SetMixEndCallback(MixEndCallback callback);

void StartMixChannelOnce(int32_t slot, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                         uint8_t playFlags);
// The channel number 0..15, or -1 (mixer off, slot out of range), -3 (no data), -2 (no free
// channel), -10 (no memory).
int32_t StartMixChannel(int32_t slot, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                        uint8_t playFlags);
void StopMixChannel(int32_t channel);
void StopSampleChannels(int32_t slot);

// The setters change only a playing channel started by StartMixChannel.
void SetMixChannelVolume(int32_t channel, int32_t volume);
void SetMixChannelPitch(int32_t channel, int32_t pitch);
void SetMixChannelLeft(int32_t channel, int32_t level);
void SetMixChannelRight(int32_t channel, int32_t level);
void SetMixChannelFlag(int32_t channel, int32_t flag, int32_t on);

// Frees every channel at once (StopSoundOutput); nothing is reported.
void FreeAllMixChannels();

// The timer's pass: fills the next block when it is due.
void MixNextBlock();

// Everything freed, the mixer off.
void ShutdownMixer();

// Tests: the next `count` allocations of sample data or channel records fail.
void FailMixAllocations(uint32_t count);
