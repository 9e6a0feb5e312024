// The sound driver: device set-up and shut-down, the sample loader, plays and channel changes
// routed to the mixer or the per-sample back end, and the volumes.
#include "sound/sound_driver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/bytes.h"
#include "platform/memory_pool.h"
#include "sound/buffer_sound.h"
#include "sound/mix_effect.h"
#include "sound/mixer.h"
#include "sound/sound_timer.h"
#include "sound/speech_codec.h"

// Opens the sound device and routes the game's sound calls to one of two back ends, the software
// mixer or the per-sample buffers. LoadSample checks and converts a WAVE image, chooses the back
// end and marks a buffer's id with HARDWARE_SOUND_BIT; plays and channel changes read that bit to
// reach the same side. Plays need both SoundOn and SoundOutputRunning, so InitSoundDriver and then
// StartSoundOutput must come before them. Both words are atomic because the timer's thread reads
// them, and tear-down holds the mixer's lock so that a running pass ends first.
std::atomic<uint8_t> SoundOn{0};
std::atomic<uint8_t> SoundOutputRunning{0};
uint8_t SoundEmulated = 0;
uint8_t SpeakerMode = 0;
host::WaveFormat PrimaryFormat{};
host::SoundDevice* SoundDeviceObject = nullptr;
host::SoundBuffer* PrimaryBuffer = nullptr;
host::SoundCaps SoundDeviceCaps{};
int32_t SoundAuxDevice = -1;

namespace {

constexpr int32_t REVERB_DELAY_MAX_MS = 2000;

// Writes the low byte first, one byte at a time, so p needs no alignment: 22050 (0x5622) becomes
// 22 56 00 00 in hex.
void WriteU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// Reads four bytes unchecked; the caller must already know that the image holds them.
bool Tagged(const uint8_t* p, const char* tag) {
    return std::memcmp(p, tag, 4) == 0;
}

// The sizes of a WAVE image, each checked against the image's own length.
struct WaveLayout {
    // A 16-byte format chunk gives a header of 44 bytes.
    uint32_t header = 0;    // 28 + fs
    uint32_t dataSize = 0;  // the data chunk's size field
    bool compressed = false;
    uint32_t compressedBytes = 0;  // compressed: the bytes after the header
};

// Every end is summed in 64 bits and compared with the length: nothing is taken from the length,
// so an image shorter than a field's end can never pass for one that holds it.
bool ReadLayout(const uint8_t* image, uint32_t bytes, WaveLayout& layout) {
    // The format size field ends at byte 20, so a shorter image cannot even be asked for its
    // format size.
    if (bytes < WAVE_FORMAT_SIZE + 4) return false;
    const uint32_t formatSize = GetLE32(image + WAVE_FORMAT_SIZE);
    // At least 16 format bytes put the channel, rate and bits fields inside the header. The second
    // test also covers the data size field read below, which ends exactly at 28 + formatSize.
    if (formatSize < WAVE_FORMAT_FIELDS || uint64_t{28} + formatSize > bytes) return false;
    layout.header = 28 + formatSize;
    layout.dataSize = GetLE32(image + WAVE_DATA_AFTER_FORMAT + 4 + formatSize);
    layout.compressed = Tagged(image + WAVE_CHUNK_ID, "cmp ");
    if (!layout.compressed) return uint64_t{layout.header} + layout.dataSize <= bytes;
    // The compressed form: the RIFF size is the image's length; the codec gives at most four
    // samples for every two bytes, so a data size beyond that cannot be filled.
    const uint32_t riffSize = GetLE32(image + WAVE_RIFF_SIZE);
    // Must come before the subtraction below, which would wrap round for a RIFF size smaller than
    // the header.
    if (riffSize < layout.header || riffSize > bytes) return false;
    layout.compressedBytes = riffSize - layout.header;
    // Four 16-bit samples for two bytes is four bytes for one: 1000 compressed bytes can fill a
    // data size of up to 4000.
    return layout.dataSize <= static_cast<uint64_t>(layout.compressedBytes) * 4;
}

// The free span lies between PoolTop and TrashFloor. Crossed marks count as no room, since their
// negative difference would turn into a huge unsigned number.
uint32_t PoolRoom() {
    if (Pool.Base == nullptr || Pool.TrashFloor < Pool.PoolTop) return 0;
    return static_cast<uint32_t>(Pool.TrashFloor - Pool.PoolTop);
}

// A pool block of `bytes` cleared, or nullptr when the pool has no room for it.
uint8_t* PoolBlock(uint64_t bytes) {
    // The sum is made in 64 bits, so a large request cannot wrap and pass. Once it has passed, the
    // size fits the 32-bit cast below. Four bytes beyond the block must be free as well.
    if (bytes + 4 > PoolRoom()) return nullptr;
    uint8_t* block = AllocMemory(static_cast<uint32_t>(bytes));
    std::memset(block, 0, static_cast<size_t>(bytes));
    return block;
}

// The compressed form expanded into a new pool image: the header as it was, then the samples.
uint8_t* DecodeImage(const uint8_t* image, const WaveLayout& layout) {
    // DecodeSpeech is given the compressed length and not the output's size, so the block is made
    // for the most it can yield, even when the data size field asks for less.
    const uint64_t room =
        std::max<uint64_t>(layout.dataSize, static_cast<uint64_t>(layout.compressedBytes) * 4);
    uint8_t* out = PoolBlock(layout.header + room);
    if (out == nullptr) return nullptr;
    std::memcpy(out, image, layout.header);
    DecodeSpeech(image + layout.header, out + layout.header, layout.compressedBytes);
    return out;
}

// A second image is used only when it is a plain mono 16-bit 22,050 Hz image of exactly the
// sample's data size.
bool UsableSecondImage(const uint8_t* image, uint32_t bytes, uint32_t dataSize) {
    // The tag occupies bytes 8 to 11, hence the minimum of 12.
    if (image == nullptr || bytes < 12 || !Tagged(image + WAVE_TAG, "WAVE")) return false;
    WaveLayout layout;
    if (!ReadLayout(image, bytes, layout) || layout.compressed) return false;
    return GetLE16(image + WAVE_CHANNELS) == 1 && GetLE32(image + WAVE_RATE) == 22050 &&
           GetLE16(image + WAVE_BITS) == 16 && layout.dataSize == dataSize;
}

// The buffer goes before the device that created it. Cleared pointers make a second call do
// nothing.
void ReleaseDevice() {
    if (PrimaryBuffer) {
        PrimaryBuffer->Release();
        PrimaryBuffer = nullptr;
    }
    if (SoundDeviceObject) {
        SoundDeviceObject->Release();
        SoundDeviceObject = nullptr;
    }
}

// A set-up that fails part way leaves nothing behind.
int32_t FailInit() {
    {
        std::lock_guard<std::recursive_mutex> lock(MixerLock());
        ShutdownMixer();
        ShutdownBufferSound();
    }
    ReleaseDevice();
    // SoundOn is still 0 here, as InitSoundDriver sets it in its last step, so the other calls go
    // on treating the driver as off.
    return 1;
}

bool IsBuffer(int32_t idOrHandle) {
    return (idOrHandle & HARDWARE_SOUND_BIT) != 0;
}

// Strips both marker bits: a buffer slot 5 in hardware memory has the id 0xC05 and gives 5.
int32_t LowByte(int32_t idOrHandle) {
    return idOrHandle & 0xFF;
}

// Starting a sound needs the output running too; changes to a channel that already has a handle
// ask for SoundOn alone.
bool Playing() {
    return SoundOn.load() && SoundOutputRunning.load();
}

bool MixerEffects() {
    return SoundOn.load() && !SoundEmulated;
}

}  // namespace

int32_t InitSoundDriver(host::WindowHandle window, int32_t speakerMode, int32_t rate) {
    ShutdownSoundDriver();  // a driver left on is brought down first
    // ShutdownSoundDriver returns early when the driver is off, so any device objects still held
    // are released here.
    ReleaseDevice();
    SoundOn.store(0);
    PrimaryFormat = {};
    // Tested before a device exists, so there is nothing to undo on this return.
    if (speakerMode < SPEAKER_MONO || speakerMode > SPEAKER_SURROUND) return 1;

    if (host::CreateSoundDevice(&SoundDeviceObject) != host::SOUND_OK) {
        SoundDeviceObject = nullptr;
        return 1;
    }
    if (SoundDeviceObject->SetCooperativeLevel(window, host::SOUND_COOP_EXCLUSIVE) !=
        host::SOUND_OK)
        return FailInit();
    if (SoundDeviceObject->GetCaps(&SoundDeviceCaps) != host::SOUND_OK) return FailInit();
    uint8_t mode = static_cast<uint8_t>(speakerMode);
    SoundEmulated = 0;
    // With an emulated driver the mixer is not set up below, LoadSample sends its samples to the
    // buffers, and the reverb calls do nothing.
    if (SoundDeviceCaps.flags & host::SOUNDCAPS_EMULATED_DRIVER) {
        mode |= EMULATED_DRIVER_BIT;
        SoundEmulated = 1;
    }
    const uint32_t formatRate = (rate == 22050 || rate == 11025) ? static_cast<uint32_t>(rate) : 0;
    const uint16_t bits = (SoundDeviceCaps.flags & host::SOUNDCAPS_PRIMARY_16BIT) ? 16 : 8;
    uint16_t channels = 1;
    // Two channels need both a mode above mono and a device that can do stereo. Otherwise the mode
    // drops to mono but keeps the emulated bit: 0x82 becomes 0x81.
    if ((mode & 0x0F) > SPEAKER_MONO && (SoundDeviceCaps.flags & host::SOUNDCAPS_PRIMARY_STEREO)) {
        channels = 2;
    } else {
        mode = static_cast<uint8_t>((mode & EMULATED_DRIVER_BIT) | SPEAKER_MONO);
    }

    host::SoundBufferDesc desc;
    desc.flags = host::SOUNDBUF_PRIMARY | host::SOUNDBUF_CTRL_VOLUME;
    if (SoundDeviceObject->CreateSoundBuffer(desc, &PrimaryBuffer) != host::SOUND_OK) {
        PrimaryBuffer = nullptr;
        return FailInit();
    }
    host::WaveFormat format{};
    format.formatTag = host::WAVE_FORMAT_PCM;
    format.channels = channels;
    format.sampleRate = formatRate;
    format.bitsPerSample = bits;
    // Stereo at 16 bits gives 2 * 16 / 8 = 4 bytes a frame, and at 22,050 Hz 88,200 bytes a
    // second.
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = formatRate * format.blockAlign;
    PrimaryBuffer->SetFormat(format);  // a refusal leaves the device's own format, read next
    if (PrimaryBuffer->GetFormat(&PrimaryFormat) != host::SOUND_OK) return FailInit();
    host::SoundBufferCaps bufferCaps{};
    if (PrimaryBuffer->GetCaps(&bufferCaps) != host::SOUND_OK) return FailInit();

    SpeakerMode = mode;
    if (!SoundEmulated && InitMixer(SoundDeviceObject, mode & 0x0F) != 0) return FailInit();
    InitBufferSound(SoundDeviceObject, mode & 0x0F);

    // The timer starts while SoundOn is still 0, so an early tick finds the driver off until the
    // set-up is complete.
    StartSoundTimer();
    if (SoundTimerId == 0) return FailInit();

    SoundAuxDevice = -1;
    const uint32_t auxCount = host::AuxDeviceCount();
    // The first auxiliary device with a volume control is taken; with none, the index stays -1 and
    // SetAuxVolume does nothing.
    for (uint32_t i = 0; i < auxCount; ++i) {
        host::AuxCaps caps;
        if (host::GetAuxCaps(i, caps) && (caps.support & host::AUXCAPS_VOLUME)) {
            SoundAuxDevice = static_cast<int32_t>(i);
            break;
        }
    }
    // Cleared before SoundOn is raised, so no thread can see the driver on with an old running
    // state.
    SoundOutputRunning.store(0);
    SoundOn.store(1);
    return 0;
}

int32_t SetMixVoiceLimit(int32_t n) {
    if (!SoundOn.load() || !MixerOn.load()) return 0;
    std::lock_guard<std::recursive_mutex> lock(MixerLock());
    // A number out of range leaves the limit as it is, so -1 can be used to read it. The lock
    // keeps the change out of a running pass.
    if (n >= 0 && n <= static_cast<int32_t>(MIX_DEFAULT_VOICE_LIMIT))
        MixVoiceLimit = static_cast<uint32_t>(n);
    return static_cast<int32_t>(MixVoiceLimit);
}

int32_t StartReverb(int32_t type, int32_t delayMs) {
    if (MixerEffects()) StartMixReverb(type, std::min(delayMs, REVERB_DELAY_MAX_MS));
    return 0;
}

void EnableReverb() {
    if (MixerEffects()) EnableMixReverb();
}

void DisableReverb() {
    if (MixerEffects()) DisableMixReverb();
}

void SetReverbLevel(uint8_t level) {
    if (MixerEffects()) SetMixReverbLevel(level);
}

void StopReverb() {
    if (MixerEffects()) StopMixReverb();
}

// Checks, decodes, upsamples and places the image in that order, with work pointing at the newest
// copy. The caller's pointer is replaced after a back end has accepted the sample, which is why a
// refusal leaves it unchanged.
int32_t LoadSample(uint8_t** image, uint32_t imageBytes, uint8_t* secondImage,
                   uint32_t secondImageBytes, uint32_t loadFlags) {
    if (!SoundOn.load()) return -1;
    if (image == nullptr || *image == nullptr) return -2;
    uint8_t* work = *image;
    if (imageBytes < 12 || !Tagged(work + WAVE_TAG, "WAVE")) return -3;
    WaveLayout layout;
    if (!ReadLayout(work, imageBytes, layout)) return -3;
    // The decoded and upsampled copies are the pool's newest blocks: a sample that is refused
    // after they were made gives them back, and the caller's image stays its own.
    uint8_t* const poolMark = Pool.PoolTop;
    auto refuse = [poolMark](int32_t result) {
        // Putting the pool's top back drops the decoded and the upsampled copy together. When
        // neither was made the top has not moved and is left alone.
        if (Pool.PoolTop != poolMark) SetMemoryTop(poolMark);
        return result;
    };
    if (layout.compressed) {
        work = DecodeImage(work, layout);
        // A failed DecodeImage has taken no block, so there is nothing to give back.
        if (work == nullptr) return -6;
    }
    if (GetLE16(work + WAVE_CHANNELS) != 1 || GetLE16(work + WAVE_BITS) != 16) return refuse(-4);
    const uint32_t sampleRate = GetLE32(work + WAVE_RATE);
    if (sampleRate == 11025) {
        uint8_t* upsampled = UpsampleWave(work);
        if (upsampled == nullptr) return refuse(-6);
        work = upsampled;
    } else if (sampleRate != 22050) {
        return refuse(-4);
    }
    // The sizes are read again from the image in use, since upsampling doubles the data size: 1000
    // bytes have become 2000. The second image and the hardware room are measured against this
    // figure.
    const uint32_t formatSize = GetLE32(work + WAVE_FORMAT_SIZE);
    const uint32_t dataSize = GetLE32(work + WAVE_DATA_AFTER_FORMAT + 4 + formatSize);

    uint8_t* second = nullptr;
    if ((SpeakerMode & 0x0F) == SPEAKER_QSOUND &&
        UsableSecondImage(secondImage, secondImageBytes, dataSize))
        second = secondImage;

    int32_t id;
    // An emulated driver has no mixer, so it always means a buffer. LOAD_FORCE_BUFFER skips the
    // check for room, while LOAD_PREFER_BUFFER falls back to the mixer when the hardware is full.
    const bool toBuffer = SoundEmulated || (loadFlags & LOAD_FORCE_BUFFER) ||
                          ((loadFlags & LOAD_PREFER_BUFFER) && HasHardwareRoom(dataSize));
    if (toBuffer) {
        const int32_t slot = CreateBufferSample(work, loadFlags);
        // A negative slot is an error code and passes through unmarked.
        id = slot < 0 ? slot : (slot | HARDWARE_SOUND_BIT);
    } else {
        id = CreateMixSample(work, second);
    }
    if (id < 0) return refuse(id);
    *image = work;
    return id;
}

uint8_t* UpsampleWave(const uint8_t* image) {
    const uint32_t formatSize = GetLE32(image + WAVE_FORMAT_SIZE);
    const uint32_t header = 28 + formatSize;
    const uint32_t n = GetLE32(image + WAVE_DATA_AFTER_FORMAT + 4 + formatSize);
    // The doubling is done in 64 bits, so a large data size cannot wrap. The block has 32 cleared
    // bytes to spare after the samples.
    uint8_t* out = PoolBlock(2ull * n + header + 32);
    if (out == nullptr) return nullptr;
    std::memcpy(out, image, header);
    const uint8_t* in = image + header;
    uint8_t* samples = out + header;
    // The sample before the first counts as 0, so 100, 200 becomes 50, 100, 150, 200.
    int32_t previous = 0;
    // An odd last byte is not converted. With n = 5, two samples give 8 bytes, and the last 2 of
    // the 10 declared stay zero from the cleared block.
    for (uint32_t i = 0; i < n / 2; ++i) {
        const int32_t s = static_cast<int16_t>(GetLE16(in + 2 * i));
        // The sum is taken in 32 bits, as two 16-bit samples together can exceed 16. The division
        // rounds toward zero.
        const int32_t mean = (previous + s) / 2;
        for (const int32_t v : {mean, s}) {
            const auto u = static_cast<uint16_t>(v);
            samples[0] = static_cast<uint8_t>(u & 0xFF);
            samples[1] = static_cast<uint8_t>(u >> 8);
            samples += 2;
        }
        previous = s;
    }
    // The copied header still describes the 11,025 Hz image, so its rate, byte rate and sizes are
    // rewritten. The RIFF size is set to the image's whole length, the meaning ReadLayout gives it
    // for compressed images.
    WriteU32(out + WAVE_RATE, 22050);
    WriteU32(out + WAVE_AVERAGE_BYTES, 44100);
    WriteU32(out + WAVE_DATA_AFTER_FORMAT + 4 + formatSize, 2 * n);
    WriteU32(out + WAVE_RIFF_SIZE, header + 2 * n);
    return out;
}

bool HasHardwareRoom(uint32_t bytes) {
    if (SoundDeviceObject == nullptr ||
        SoundDeviceObject->GetCaps(&SoundDeviceCaps) != host::SOUND_OK)
        return false;
    return SoundDeviceCaps.freeHardwareStaticBuffers >= 1 &&
           bytes <= SoundDeviceCaps.freeHardwareMemory;
}

void SetSampleEndCallback(SampleEndHandler callback) {
    // Ignored while the driver is off, so the handler has to be set after InitSoundDriver.
    if (!SoundOn.load()) return;
    SetMixEndCallback(callback);
    SetBufferEndCallback(callback);
}

void SetOutputVolume(int32_t volume) {
    if (!SoundOn.load() || PrimaryBuffer == nullptr) return;
    // The buffer takes hundredths of a decibel: 255 gives 0, and 0 gives -1530, which is quieter
    // but not silent.
    PrimaryBuffer->SetVolume((std::clamp(volume, 0, 255) - 255) * 6);
}

void SetAuxVolume(int32_t volume) {
    if (!SoundOn.load() || SoundAuxDevice < 0) return;
    const double share = static_cast<double>(std::clamp(volume, 0, 255)) / 255.0;
    // The curve meets both ends, 0 at 0 and 65535 at 255, and lies above a straight line between
    // them: 128 gives about 0.587 of full. The same level then goes into the low and high halves,
    // one for each side.
    const auto level = static_cast<uint32_t>(std::trunc(65535.0 * std::log2(1.0 + share)));
    host::SetAuxVolume(static_cast<uint32_t>(SoundAuxDevice), level | (level << 16));
}

void StartSoundOutput() {
    if (SoundOn.load()) SoundOutputRunning.store(1);
}

void StopSoundOutput() {
    if (!SoundOn.load()) return;
    // Under the mixer's lock: a pass under way finishes first, and the timer's next one finds the
    // output stopped, so nothing mixes once this returns.
    std::lock_guard<std::recursive_mutex> lock(MixerLock());
    SoundOutputRunning.store(0);
    FreeAllMixChannels();
}

void PlaySampleOnce(int32_t id, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                    uint8_t playFlags) {
    // Negative ids are LoadSample's error results, so a sample that failed to load can be passed
    // in and stays silent.
    if (!Playing() || id < 0) return;
    left = std::clamp(left, 0, LEVEL_MAX);
    right = std::clamp(right, 0, LEVEL_MAX);
    pitch = std::clamp(pitch, PITCH_MIN, PITCH_MAX);
    if (IsBuffer(id)) {
        StartBufferOnce(LowByte(id), volume, left, right, pitch, playFlags);
    } else {
        StartMixChannelOnce(LowByte(id), volume, left, right, pitch, playFlags);
    }
}

int32_t PlaySample(int32_t id, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                   uint8_t playFlags) {
    if (!Playing() || id < 0) return -1;
    left = std::clamp(left, 0, LEVEL_MAX);
    right = std::clamp(right, 0, LEVEL_MAX);
    pitch = std::clamp(pitch, PITCH_MIN, PITCH_MAX);
    if (IsBuffer(id)) {
        const int32_t voice = StartBuffer(LowByte(id), volume, left, right, pitch, playFlags);
        // The mark makes the handle find its way back to the buffers: voice 3 is returned as
        // 0x403. Error codes are returned as they are.
        return voice < 0 ? voice : voice + HARDWARE_SOUND_BIT;
    }
    return StartMixChannel(LowByte(id), volume, left, right, pitch, playFlags);
}

void StopChannel(int32_t handle) {
    if (!SoundOn.load() || handle < 0) return;
    if (IsBuffer(handle)) {
        StopBuffer(LowByte(handle));
    } else {
        StopMixChannel(LowByte(handle));
    }
}

int32_t SetChannelVolume(int32_t handle, int32_t volume) {
    // The volume asked for comes back even when it could not be applied.
    if (!SoundOn.load() || handle < 0) return volume;
    if (IsBuffer(handle)) {
        SetBufferVolume(LowByte(handle), volume);
    } else {
        SetMixChannelVolume(LowByte(handle), volume);
    }
    return volume;
}

void SetChannelPitch(int32_t handle, uint16_t pitch) {
    if (!SoundOn.load() || handle < 0) return;
    if (IsBuffer(handle)) {
        SetBufferFrequency(LowByte(handle), pitch);
    } else {
        SetMixChannelPitch(LowByte(handle), pitch);
    }
}

// A buffer has one pan value, but on a mixer channel this sets the left level alone, so moving a
// mixer sound takes SetChannelRight as well.
void SetChannelPan(int32_t handle, int32_t level) {
    if (!SoundOn.load() || handle < 0) return;
    if (IsBuffer(handle)) {
        SetBufferPan(LowByte(handle), level);
    } else {
        SetMixChannelLeft(LowByte(handle), level);
    }
}

void SetChannelRight(int32_t handle, int32_t level) {
    // Buffer handles are dropped here because their position is set by SetChannelPan.
    if (!SoundOn.load() || handle < 0 || IsBuffer(handle)) return;
    SetMixChannelRight(LowByte(handle), std::min(level, LEVEL_MAX));
}

void SetChannelFlag(int32_t handle, int32_t flag, int32_t on) {
    if (!SoundOn.load() || handle < 0) return;
    if (IsBuffer(handle)) {
        SetBufferFlag(LowByte(handle), flag, on);
    } else {
        SetMixChannelFlag(LowByte(handle), flag, on);
    }
}

int32_t UnloadSample(int32_t id) {
    if (!SoundOn.load() || id < 0) return 1;
    // Every failure of the buffer back end is reported as 0xFFFF, while the mixer's own result is
    // passed on unchanged.
    if (IsBuffer(id)) return FreeBufferSample(LowByte(id)) == 0 ? 0 : 0xFFFF;
    return FreeMixSample(LowByte(id));
}

void ShutdownSoundDriver() {
    if (!SoundOn.load()) return;
    // Both words go to 0 before the lock is taken, so new calls are turned away while the
    // tear-down waits for a running pass.
    SoundOn.store(0);
    SoundOutputRunning.store(0);
    {
        // A pass under way finishes first; the next one finds the driver off.
        std::lock_guard<std::recursive_mutex> lock(MixerLock());
        ShutdownMixer();
        ShutdownBufferSound();
    }
    // The timer is stopped with the lock released, so a tick waiting for it can still finish. The
    // device goes last, after the back ends and the timer that used it.
    StopSoundTimer();
    ReleaseDevice();
}
