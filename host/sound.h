// The sound device: its capabilities and cooperative level, the primary buffer (output format and
// volume), secondary buffers (looping streams and static per-sample buffers with volume, pan and
// frequency), the auxiliary line whose volume scales the music, and the device output. The sdl
// back end plays the output on the machine's audio device; the headless one advances it with the
// host clock (or by hand) and can keep it in memory or write it to a WAV file.
//
// Objects are counted references: AddRef and Release as usual. A device that loses its last
// reference takes its buffers along: they stop, and every call on them then fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/window.h"

namespace host {

using SoundResult = uint32_t;
enum : SoundResult {
    SOUND_OK = 0,
    SOUND_ERR_FAILED = 1,          // a failure with no better name (also failures on purpose)
    SOUND_ERR_INVALID = 2,         // a bad argument, format or size
    SOUND_ERR_NO_DEVICE = 3,       // no device, or the buffer's device is gone
    SOUND_ERR_NO_MEMORY = 4,       // no room for the buffer (hardware memory or buffers)
    SOUND_ERR_LOST = 5,            // the buffer was lost: Restore it before use
    SOUND_ERR_NOT_ALLOWED = 6,     // the cooperative level or the buffer's kind forbids the call
    SOUND_ERR_NO_CONTROL = 7,      // the buffer was made without that control
    SOUND_ERR_NOT_LOCKED = 8,      // Unlock with pointers that Lock did not hand out
    SOUND_ERR_ALREADY_LOCKED = 9,  // Lock while an earlier lock is still open
};

#pragma pack(push, 1)
// A PCM format, laid out as WAVE files store it.
struct WaveFormat {
    uint16_t formatTag;       // WAVE_FORMAT_PCM
    uint16_t channels;        // 1 or 2
    uint32_t sampleRate;      // frames per second
    uint32_t avgBytesPerSec;  // sampleRate x blockAlign
    uint16_t blockAlign;      // channels x bits / 8
    uint16_t bitsPerSample;   // 8 (unsigned, 128 silence) or 16 (signed)
    uint16_t extraSize;       // 0
};
static_assert(sizeof(WaveFormat) == 18);
#pragma pack(pop)
constexpr uint16_t WAVE_FORMAT_PCM = 1;

// A PCM format from its rate, channels and bits, the derived fields filled in.
WaveFormat PcmFormat(uint32_t rate, uint16_t channels, uint16_t bits);

// True for a format the device plays: PCM, 1 or 2 channels, 8 or 16 bits, 4,000 to 96,000 Hz,
// block alignment and average bytes that agree.
bool ValidPcmFormat(const WaveFormat& format);

// Device capabilities.
constexpr uint32_t SOUNDCAPS_PRIMARY_MONO = 0x0001;
constexpr uint32_t SOUNDCAPS_PRIMARY_STEREO = 0x0002;
constexpr uint32_t SOUNDCAPS_PRIMARY_8BIT = 0x0004;
constexpr uint32_t SOUNDCAPS_PRIMARY_16BIT = 0x0008;
constexpr uint32_t SOUNDCAPS_EMULATED_DRIVER =
    0x0020;  // no real driver: everything is mixed in software
struct SoundCaps {
    uint32_t flags;
    uint32_t maxHardwareStaticBuffers;
    uint32_t freeHardwareStaticBuffers;  // static buffers that can still go to hardware
    uint32_t totalHardwareMemory;        // bytes
    uint32_t freeHardwareMemory;
    uint32_t minRate, maxRate;  // secondary buffer rates
};

// Cooperative levels: the primary buffer's format can be set from the priority level up.
constexpr uint32_t SOUND_COOP_NORMAL = 1;
constexpr uint32_t SOUND_COOP_PRIORITY = 2;
constexpr uint32_t SOUND_COOP_EXCLUSIVE = 3;

// Buffer kinds and controls (SoundBufferDesc::flags, SoundBufferCaps::flags).
constexpr uint32_t SOUNDBUF_PRIMARY = 0x0001;  // the device's output: format and volume only
constexpr uint32_t SOUNDBUF_STATIC = 0x0002;   // a sample buffer, written once and played often
constexpr uint32_t SOUNDBUF_LOC_HARDWARE = 0x0004;    // caps: the buffer sits in hardware memory
constexpr uint32_t SOUNDBUF_LOC_SOFTWARE = 0x0008;    // desc: keep it out of hardware memory
constexpr uint32_t SOUNDBUF_CTRL_FREQUENCY = 0x0020;  // SetFrequency allowed
constexpr uint32_t SOUNDBUF_CTRL_PAN = 0x0040;        // SetPan allowed
constexpr uint32_t SOUNDBUF_CTRL_VOLUME = 0x0080;     // SetVolume allowed
struct SoundBufferDesc {
    uint32_t flags = 0;
    uint32_t bytes = 0;                  // 0 for the primary buffer
    const WaveFormat* format = nullptr;  // nullptr for the primary buffer
};
struct SoundBufferCaps {
    uint32_t flags;
    uint32_t bytes;
};

// GetStatus bits.
constexpr uint32_t SOUND_STATUS_PLAYING = 0x1;
constexpr uint32_t SOUND_STATUS_LOST = 0x2;
constexpr uint32_t SOUND_STATUS_LOOPING = 0x4;
// Play flags.
constexpr uint32_t SOUND_PLAY_LOOPING = 0x1;
// Lock flags: from the write cursor instead of the offset, or the whole buffer.
constexpr uint32_t SOUND_LOCK_FROM_WRITE_CURSOR = 0x1;
constexpr uint32_t SOUND_LOCK_ENTIRE_BUFFER = 0x2;

// Volumes in hundredths of a decibel (0 full, SOUND_VOLUME_MIN silent); pans from full left
// (-10,000: right side silent) to full right.
constexpr int32_t SOUND_VOLUME_MIN = -10000;
constexpr int32_t SOUND_PAN_LEFT = -10000, SOUND_PAN_RIGHT = 10000;
// Frequencies of secondary buffers; 0 in SetFrequency means the buffer's own rate.
constexpr uint32_t SOUND_FREQUENCY_MIN = 100, SOUND_FREQUENCY_MAX = 100000;

// How far the write cursor runs ahead of the play cursor once a buffer plays: the output has
// fetched the bytes behind the write cursor already, so writing there changes nothing now (they
// sound as written when the cursor comes round again).
constexpr uint32_t SOUND_WRITE_AHEAD_FRAMES = 256;

class SoundObject {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~SoundObject() = default;
};

class SoundBuffer : public SoundObject {
public:
    virtual SoundResult GetCaps(SoundBufferCaps* caps) = 0;
    virtual SoundResult GetFormat(WaveFormat* format) = 0;
    // Primary buffer only: the output format. A format the device does not play is refused and
    // the format in force stays.
    virtual SoundResult SetFormat(const WaveFormat& format) = 0;
    // Byte offsets of the play and write cursors (either pointer may be null); together while the
    // buffer is stopped.
    virtual SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    virtual SoundResult SetCurrentPosition(uint32_t play) = 0;
    virtual SoundResult GetStatus(uint32_t* status) = 0;
    // Hands out the bytes from offset on, in one region or two when they wrap around the end
    // (second pointer null and size 0 when one does). What is written there reaches the buffer
    // at Unlock, which takes the same pointers and the bytes written in each.
    virtual SoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                             void** second, uint32_t* secondBytes, uint32_t flags) = 0;
    virtual SoundResult Unlock(void* first, uint32_t firstBytes, void* second,
                               uint32_t secondBytes) = 0;
    // Plays from the play cursor, once or round and round.
    virtual SoundResult Play(uint32_t flags) = 0;
    virtual SoundResult Stop() = 0;
    // A lost buffer gets its memory back, filled with silence, its cursor at 0.
    virtual SoundResult Restore() = 0;
    virtual SoundResult SetVolume(int32_t volume) = 0;
    virtual SoundResult GetVolume(int32_t* volume) = 0;
    virtual SoundResult SetPan(int32_t pan) = 0;
    virtual SoundResult GetPan(int32_t* pan) = 0;
    virtual SoundResult SetFrequency(uint32_t frequency) = 0;
    virtual SoundResult GetFrequency(uint32_t* frequency) = 0;
};

class SoundDevice : public SoundObject {
public:
    virtual SoundResult SetCooperativeLevel(WindowHandle window, uint32_t level) = 0;
    virtual SoundResult GetCaps(SoundCaps* caps) = 0;
    // The primary buffer (one per device: asking again gives it once more) or a secondary
    // buffer of `bytes` (a multiple of the format's block alignment) filled with silence.
    virtual SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out) = 0;
    // A second secondary buffer on the same bytes, with its own cursor, volume, pan and
    // frequency (those copied from the original), stopped at 0.
    virtual SoundResult DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out) = 0;
};

// Opens the default sound device. Its output starts at once, silent until a buffer plays.
SoundResult CreateSoundDevice(SoundDevice** out);

// ---------------------------------------------------------------------------------------------
// The auxiliary line (the music player's output): its volume scales only this game's music,
// never the machine's mixer.

constexpr uint32_t AUXCAPS_VOLUME = 0x1;
constexpr uint32_t AUXCAPS_LR_VOLUME = 0x2;
// What an auxiliary line carries: the music player's output (line 0) or another input.
constexpr uint32_t AUXCAPS_CDAUDIO = 1;
constexpr uint32_t AUXCAPS_AUXIN = 2;
struct AuxCaps {
    std::string name;
    uint32_t support;  // AUXCAPS_ bits
    uint32_t technology = 0;
};
uint32_t AuxDeviceCount();
// False for a device number that does not exist.
bool GetAuxCaps(uint32_t device, AuxCaps& caps);
// Left volume in the low word, right in the high word, 0 to 65535 each.
SoundResult SetAuxVolume(uint32_t device, uint32_t volume);
SoundResult GetAuxVolume(uint32_t device, uint32_t* volume);

// What plays on the auxiliary line: called with the output running, under the device's lock (it
// must not call back into this interface), for `frames` stereo frames at `rate`, left first.
// It writes every sample; the device scales them by the line's volume and adds them to the
// output. nullptr: nothing plays there. While a source is set the output runs even with no device
// open (22,050 Hz 16-bit stereo then).
using AuxSource = void (*)(int16_t* frames, uint32_t count, uint32_t rate, void* user);
void SetAuxSource(AuxSource source, void* user);

// ---------------------------------------------------------------------------------------------
// The device's output. Tests describe the machine's sound hardware, make calls fail, lose
// buffers, choose the output, keep what it plays and move its clock by hand through
// host/headless/sound_controls.h.

// The primary buffer's format until it is set: 22,050 Hz, 8 bits, stereo.
WaveFormat DefaultPrimaryFormat();

// Frames the output has played since the current device's output started (or changed format).
uint64_t SoundFramesPlayed();

// A WAV file's bytes: the 44-byte header (the standard 16-byte format chunk) and the data.
std::vector<uint8_t> EncodeWav(const WaveFormat& format, const uint8_t* data, uint32_t bytes);

}  // namespace host
