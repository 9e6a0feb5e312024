// The sound device: devices and their buffers, the auxiliary lines, and the device output that
// mixes every playing buffer (pulled by the sdl audio callback, or by the host clock headless).
#include "host/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/clock.h"
#include "host/headless/sound_controls.h"
#include "host/host_internal.h"
#include "host/sound_internal.h"

namespace host {
namespace {

// Mixes the game's sound buffers in software. Calls change devices and buffers under one lock, and
// PlayLocked turns the playing buffers into output samples, captured sound and a count of frames.
// A CallLock first plays the headless output up to the present, so a change is heard from its own
// moment on, and at its end it lets the output follow the open devices. With the sdl output,
// RenderSoundOutput pulls the frames instead; on a manual clock AdvanceSound does. Functions whose
// names end in Locked, and the mixing and cursor helpers, expect gLock to be held by their caller.
constexpr int32_t GAIN_ONE = 65536;
// 64 MiB, or 67108864 bytes: the largest size CreateSoundBuffer accepts, so a byte offset into a
// buffer fits easily in 32 bits.
constexpr uint32_t MAX_BUFFER_BYTES = 64u << 20;
// PlayLocked works in pieces of at most this many frames, so its scratch arrays have a fixed size
// and can live on the stack. The auxiliary source is never asked for more than this at once.
constexpr uint32_t RENDER_PIECE_FRAMES = 1024;
// The low 16 bits are the left volume and the high 16 bits the right one, both at their maximum of
// 65535.
constexpr uint32_t FULL_AUX_VOLUME = 0xFFFFFFFFu;

class Device;

// One lock guards every device, buffer and the output; the sdl audio callback takes it too.
std::mutex gLock;

// Each new Device takes a copy, so a change reaches only devices created later. The auxiliary line
// functions read it directly and follow a change at once.
SoundDeviceDesc gDesc = DefaultSoundDevice();
// These pointers own nothing: a device lives by its reference count and takes itself out of the
// list in its last Release.
std::vector<Device*> gDevices;  // open devices, oldest first: the newest one's format plays

struct Failure {
    SoundResult result;
    int times;
};
// An entry exists only while it still has calls to fail; Failing erases it when its count runs
// out.
std::map<SoundCall, Failure> gFailures;

SoundOutput gOutputChoice = SoundOutput::Auto;
bool gSdlHost = false;
// While set, host time no longer moves the headless output; only AdvanceSound does.
bool gManualClock = false;

// The output as it plays now.
bool gOutputOpen = false;
// While set, CatchUpLocked and AdvanceSound do nothing, so frames are not played twice:
// RenderSoundOutput alone moves gPlayed.
bool gOutputSdl = false;
WaveFormat gOutputFormat{};
uint64_t gPlayed = 0;    // frames played since the output opened or changed format
uint64_t gOriginMs = 0;  // headless clock: the host time at which gOriginFrames played
uint64_t gOriginFrames = 0;

// One volume per line, but only entry 0 takes part in the mix; the others are just stored and read
// back.
std::vector<uint32_t> gAuxVolume(1, FULL_AUX_VOLUME);
// While this is set the output stays open even with no device, see UpdateOutputLocked.
AuxSource gAuxSource = nullptr;
void* gAuxUser = nullptr;

// True when the next call of this kind is to fail; result then holds its answer.
bool Failing(SoundCall call, SoundResult& result) {
    // With times at 2, two calls get the planned result and the third runs normally. Callers that
    // test for null arguments do so first, so such a call does not use up a planned failure.
    auto it = gFailures.find(call);
    if (it == gFailures.end()) return false;
    result = it->second.result;
    if (--it->second.times <= 0) gFailures.erase(it);
    return true;
}

// Turns hundredths of a decibel into a 16.16 factor. The divisor is 2000 because amplitude falls
// tenfold per 20 dB: -2000 gives 0.1 * 65536, rounded to 6554. At or below SOUND_VOLUME_MIN the
// result is true silence, and positive values never amplify.
int32_t DecibelGain(int32_t hundredths) {
    if (hundredths >= 0) return GAIN_ONE;
    if (hundredths <= SOUND_VOLUME_MIN) return 0;
    return static_cast<int32_t>(
        std::lround(static_cast<double>(GAIN_ONE) * std::pow(10.0, hundredths / 2000.0)));
}

int32_t Scale(int32_t sample, int32_t gain) {
    if (gain == GAIN_ONE) return sample;
    // The product needs 64 bits, since a full 16-bit sample times a gain near 65536 reaches the
    // limit of 32. A sample of 10000 at gain 32768 gives 5000.
    return static_cast<int32_t>((static_cast<int64_t>(sample) * gain) >> 16);
}

// Sums that are too loud stop at the limit instead of wrapping round to the opposite sign.
int16_t Clip16(int32_t v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

// 8-bit PCM is unsigned with its middle at 128, while 16-bit PCM is signed with its middle at 0.
uint8_t SilenceByte(const WaveFormat& format) {
    return format.bitsPerSample == 8 ? 0x80 : 0;
}

// A secondary buffer has samples, a position and gains of its own. The primary one holds no
// samples; its format and volume are those of its device. A buffer can outlive its device: device_
// is then null, and calls that need the device answer SOUND_ERR_NO_DEVICE.
class Buffer final : public SoundBuffer {
public:
    Buffer(Device* device, bool primary) : device_(device), primary_(primary) {}

    uint32_t AddRef() override;
    uint32_t Release() override;
    SoundResult GetCaps(SoundBufferCaps* caps) override;
    SoundResult GetFormat(WaveFormat* format) override;
    SoundResult SetFormat(const WaveFormat& format) override;
    SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) override;
    SoundResult SetCurrentPosition(uint32_t play) override;
    SoundResult GetStatus(uint32_t* status) override;
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                     void** second, uint32_t* secondBytes, uint32_t flags) override;
    SoundResult Unlock(void* first, uint32_t firstBytes, void* second,
                       uint32_t secondBytes) override;
    SoundResult Play(uint32_t flags) override;
    SoundResult Stop() override;
    SoundResult Restore() override;
    SoundResult SetVolume(int32_t volume) override;
    SoundResult GetVolume(int32_t* volume) override;
    SoundResult SetPan(int32_t pan) override;
    SoundResult GetPan(int32_t* pan) override;
    SoundResult SetFrequency(uint32_t frequency) override;
    SoundResult GetFrequency(uint32_t* frequency) override;

    // Adds `frames` frames of this buffer, stepped to `rate`, into the stereo sums.
    void MixInto(int32_t* sums, uint32_t frames, uint32_t rate);
    void UpdateGains();
    // For secondary buffers only. The primary buffer's format_ stays zeroed, so blockAlign would
    // be a division by zero; callers turn the primary away first.
    uint32_t Frames() const { return bytes_ / format_.blockAlign; }
    // The write cursor is where the output fetches next; the play cursor trails it by what the
    // output has taken but not yet sounded (SOUND_WRITE_AHEAD_FRAMES once it runs).
    uint32_t WriteByte() const {
        // A looping buffer's pos_ may stand past the end until the next MixInto wraps it, hence
        // the modulo: frame 101 of a buffer of 100 frames is reported as frame 1.
        const uint32_t frames = Frames();
        return frames ? static_cast<uint32_t>((pos_ >> 16) % frames) * format_.blockAlign : 0;
    }
    uint32_t PlayByte() const {
        const uint32_t frames = Frames();
        if (frames == 0) return 0;
        // Right after Play nothing has been fetched and both cursors agree; the gap then grows
        // with each fetched frame up to the limit. It is counted in the buffer's own frames, not
        // the output's.
        const uint64_t lag =
            playing_ ? std::min<uint64_t>(fetched_ >> 16, SOUND_WRITE_AHEAD_FRAMES) : 0;
        // Adding frames before the subtraction keeps the unsigned value from dropping below zero.
        // With 100 frames, position 10 and a lag of 30 this is (10 + 100 - 30) % 100 = 80.
        const uint64_t at = ((pos_ >> 16) % frames + frames - lag % frames) % frames;
        return static_cast<uint32_t>(at) * format_.blockAlign;
    }
    // Leaves pos_ alone, so a later Play goes on from here. Callers that want to start over set
    // pos_ to 0 themselves.
    void StopPlaying() {
        playing_ = false;
        fetched_ = 0;
    }

    // The creator holds the first reference. AddRef and Release change the count under gLock.
    uint32_t refs_ = 1;
    Device* device_;  // nullptr once the device is gone
    bool primary_;
    uint32_t flags_ = 0;
    WaveFormat format_{};
    uint32_t bytes_ = 0;
    // Shared with duplicates, so what is written through one buffer is heard in all of them. Null
    // for the primary buffer.
    std::shared_ptr<std::vector<uint8_t>> data_;
    // Bookkeeping only: it counts against the device's hardware room and shows in GetCaps, but the
    // mixer treats both kinds alike.
    bool hardware_ = false;
    bool playing_ = false, looping_ = false, lost_ = false;
    uint64_t pos_ = 0;      // the next frame to fetch << 16 | fraction
    uint64_t fetched_ = 0;  // frames << 16 fetched since Play
    int32_t volume_ = 0, pan_ = 0;
    uint32_t frequency_ = 0;  // 0: the format's rate
    // Kept ready by UpdateGains, so that the mixer does not compute powers for every sample.
    int32_t gainLeft_ = GAIN_ONE, gainRight_ = GAIN_ONE;
    bool locked_ = false;
    // What the last Lock handed out; Unlock checks the caller's pointers and sizes against it.
    uint32_t lockOffset_ = 0, lockFirst_ = 0, lockSecond_ = 0;
    // The caller of Lock writes here and not into data_, so sound mixed before Unlock still uses
    // the old samples.
    std::vector<uint8_t> staging_;

private:
    // Private, because a buffer ends only through its last Release.
    ~Buffer() override = default;
    friend class Device;
};

// Keeps the buffers made from it, the hardware room they use up, and the format and volume of its
// whole mix. The primary buffer is held apart from buffers_, so neither the mixer nor
// LoseSoundBuffers meets it.
class Device final : public SoundDevice {
public:
    explicit Device(const SoundDeviceDesc& desc)
        : desc_(desc),
          primaryFormat_(desc.forceFormat ? desc.forcedFormat : DefaultPrimaryFormat()),
          freeHardwareBuffers_(desc.hardwareStaticBuffers),
          freeHardwareMemory_(desc.hardwareMemory) {}

    uint32_t AddRef() override;
    uint32_t Release() override;
    SoundResult SetCooperativeLevel(WindowHandle window, uint32_t level) override;
    SoundResult GetCaps(SoundCaps* caps) override;
    SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out) override;
    SoundResult DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out) override;

    // A buffer of this device lets go: its hardware room comes back.
    void Forget(Buffer* buffer);

    uint32_t refs_ = 1;
    SoundDeviceDesc desc_;
    // 0 until SetCooperativeLevel succeeds; until then CreateSoundBuffer refuses.
    uint32_t level_ = 0;
    WaveFormat primaryFormat_;
    // Applied to the sum of this device's buffers. It belongs to the device, so it outlasts the
    // primary buffer that set it.
    int32_t primaryVolume_ = 0;
    Buffer* primary_ = nullptr;
    // Not owning: each buffer is taken out by Forget in its last Release.
    std::vector<Buffer*> buffers_;
    uint32_t freeHardwareBuffers_, freeHardwareMemory_;

private:
    ~Device() override = default;
};

// The sdl output needs a program that links the sdl back end.
bool UseSdlOutput() {
    // Without this hook even an explicit choice of Sdl leaves the output on the headless path.
    if (detail::Sdl().syncSound == nullptr) return false;
    return gOutputChoice == SoundOutput::Sdl || (gOutputChoice == SoundOutput::Auto && gSdlHost);
}

void SyncSdlOutput() {
    if (detail::Sdl().syncSound) detail::Sdl().syncSound();
}

// Mixes `frames` frames of every playing buffer into out (in `format`; nullptr: nowhere), hands
// them to the capture and counts them as played.
void PlayLocked(uint8_t* out, uint32_t frames, const WaveFormat& format) {
    // 32-bit sums let many 16-bit buffers add up with room to spare; clipping happens once, after
    // everything is mixed.
    int32_t sums[2 * RENDER_PIECE_FRAMES];
    // Each device is summed by itself first, because its primary volume applies to its own buffers
    // only.
    int32_t deviceSums[2 * RENDER_PIECE_FRAMES];
    int16_t aux[2 * RENDER_PIECE_FRAMES];
    int16_t played[2 * RENDER_PIECE_FRAMES];
    const uint32_t rate = format.sampleRate;
    const uint32_t outBlock = format.blockAlign;
    while (frames > 0) {
        const uint32_t n = std::min(frames, RENDER_PIECE_FRAMES);
        std::fill(sums, sums + 2 * n, 0);
        for (Device* device : gDevices) {
            std::fill(deviceSums, deviceSums + 2 * n, 0);
            bool any = false;
            for (Buffer* buffer : device->buffers_) {
                if (!buffer->playing_) continue;
                buffer->MixInto(deviceSums, n, rate);
                any = true;
            }
            if (!any) continue;
            const int32_t gain = DecibelGain(device->primaryVolume_);
            for (uint32_t i = 0; i < 2 * n; ++i) sums[i] += Scale(deviceSums[i], gain);
        }
        if (gAuxSource != nullptr) {
            // Runs with gLock held, so the source must not call functions that take the lock. It
            // is asked for n stereo frames at the output's rate, even when the line's volume is 0.
            gAuxSource(aux, n, rate, gAuxUser);
            const uint32_t volume = gAuxVolume.empty() ? 0 : gAuxVolume[0];
            // Maps 0..65535 onto 0..GAIN_ONE. The unsigned product peaks at 65535 * 65536 =
            // 4294901760, which still fits in 32 bits, and full volume comes out as exactly 65536,
            // which Scale passes through unchanged.
            const int32_t left = static_cast<int32_t>((volume & 0xFFFF) * GAIN_ONE / 65535);
            const int32_t right = static_cast<int32_t>((volume >> 16) * GAIN_ONE / 65535);
            for (uint32_t i = 0; i < n; ++i) {
                sums[2 * i] += Scale(aux[2 * i], left);
                sums[2 * i + 1] += Scale(aux[2 * i + 1], right);
            }
        }
        // The output's own samples, and the same samples again as 16-bit stereo for the capture.
        for (uint32_t i = 0; i < n; ++i) {
            int32_t left = Clip16(sums[2 * i]);
            int32_t right = Clip16(sums[2 * i + 1]);
            // Mono output is the mean of both sides: 1000 and 3000 give 2000. Both sides stay
            // equal, so the capture remains stereo.
            if (format.channels == 1) left = right = (left + right) >> 1;
            if (format.bitsPerSample == 8) {
                // Keeps the top 8 bits and moves the middle to 128: 32767 becomes 255 and -32768
                // becomes 0.
                const auto l8 = static_cast<uint8_t>((left >> 8) + 128);
                const auto r8 = static_cast<uint8_t>((right >> 8) + 128);
                if (out) {
                    out[i * outBlock] = l8;
                    if (format.channels == 2) out[i * outBlock + 1] = r8;
                }
                // Widens the 8-bit value again, so the capture holds what the output really plays:
                // 1000 becomes 131 and is captured as 768.
                left = (l8 - 128) * 256;
                right = (r8 - 128) * 256;
            } else if (out) {
                uint8_t* p = out + i * outBlock;
                // Low byte first, written one byte at a time, so out needs no alignment.
                p[0] = static_cast<uint8_t>(left & 0xFF);
                p[1] = static_cast<uint8_t>((left >> 8) & 0xFF);
                if (format.channels == 2) {
                    p[2] = static_cast<uint8_t>(right & 0xFF);
                    p[3] = static_cast<uint8_t>((right >> 8) & 0xFF);
                }
            }
            played[2 * i] = static_cast<int16_t>(left);
            played[2 * i + 1] = static_cast<int16_t>(right);
        }
        detail::CaptureSound(played, n, rate);
        if (out) out += n * outBlock;
        gPlayed += n;
        frames -= n;
    }
}

// Headless on the host clock: the output plays on to the present.
void CatchUpLocked() {
    // The sdl callback or AdvanceSound sets the pace in the other cases.
    if (!gOutputOpen || gOutputSdl || gManualClock) return;
    const uint64_t now = TimeMs64();
    if (now < gOriginMs) {  // the host clock was reset
        // Starts a new origin at the present; otherwise the unsigned difference below would become
        // huge.
        gOriginMs = now;
        gOriginFrames = gPlayed;
    }
    // Reckoned from the origin each time, so rounding does not pile up over many calls. At 22050
    // Hz, 10 ms give 220 frames and 20 ms give 441, not twice 220.
    const uint64_t target = gOriginFrames + (now - gOriginMs) * gOutputFormat.sampleRate / 1000;
    while (target > gPlayed) {
        const uint64_t left = target - gPlayed;
        // The gap is a 64-bit count but PlayLocked takes 32 bits, so a long gap is played in parts
        // of up to 1048576 frames.
        PlayLocked(nullptr, static_cast<uint32_t>(std::min<uint64_t>(left, 1u << 20)),
                   gOutputFormat);
    }
}

// The output follows the open devices (the newest one's format). True when the sdl audio device
// has to follow too.
bool UpdateOutputLocked() {
    // The music line plays on its own too, in the default output format, while no device is open.
    const bool open = !gDevices.empty() || gAuxSource != nullptr;
    const WaveFormat format = !gDevices.empty() ? gDevices.back()->primaryFormat_
                              : open            ? PcmFormat(22050, 2, 16)
                                                : WaveFormat{};
    const bool sdl = open && UseSdlOutput();
    const bool changed = open != gOutputOpen || sdl != gOutputSdl ||
                         std::memcmp(&format, &gOutputFormat, sizeof format) != 0;
    // An unchanged output must keep its frame count and origin, since this runs at the end of
    // every CallLock.
    if (!changed) return false;
    // Leaving the sdl output counts too: its audio device then has to learn that it is no longer
    // wanted.
    const bool sdlInvolved = sdl || gOutputSdl;
    gOutputOpen = open;
    gOutputSdl = sdl;
    gOutputFormat = format;
    // The count restarts because frames of the old and new rates cannot be added up. The origin
    // moves to the present, so time before the change is not played again.
    gPlayed = 0;
    gOriginFrames = 0;
    gOriginMs = TimeMs64();
    return sdlInvolved;
}

// The lock for one call from the game: the headless output first plays on to the present, and
// the sdl output follows the call's changes once the lock is let go.
class CallLock {
public:
    // Catching up comes before the call's own work, so time already passed is mixed with the old
    // state of the buffers.
    CallLock() : lock_(gLock) { CatchUpLocked(); }
    ~CallLock() {
        const bool sync = UpdateOutputLocked();
        lock_.unlock();
        // Only after the unlock: WantedSdlSoundFormat and RenderSoundOutput take gLock themselves,
        // and the mutex is not recursive.
        if (sync) SyncSdlOutput();
    }
    CallLock(const CallLock&) = delete;
    CallLock& operator=(const CallLock&) = delete;

private:
    std::unique_lock<std::mutex> lock_;
};

// ---------------------------------------------------------------------------------------------
// Buffers

uint32_t Buffer::AddRef() {
    std::lock_guard<std::mutex> lock(gLock);
    return ++refs_;
}

// Takes a CallLock because dropping a playing buffer changes the mix: its sound up to now is
// played first. Forget must come before the delete, as it still reads the buffer's fields.
uint32_t Buffer::Release() {
    CallLock lock;
    const uint32_t left = --refs_;
    if (left == 0) {
        if (device_) device_->Forget(this);
        delete this;
    }
    return left;
}

SoundResult Buffer::GetCaps(SoundBufferCaps* caps) {
    CallLock lock;
    SoundResult failure;
    if (caps == nullptr) return SOUND_ERR_INVALID;
    if (Failing(SoundCall::BufferGetCaps, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    // The hardware flag tells where the buffer was really placed, which may differ from what the
    // caller hoped for.
    caps->flags = flags_ | (hardware_ ? SOUNDBUF_LOC_HARDWARE : 0);
    caps->bytes = bytes_;
    return SOUND_OK;
}

SoundResult Buffer::GetFormat(WaveFormat* format) {
    CallLock lock;
    SoundResult failure;
    if (format == nullptr) return SOUND_ERR_INVALID;
    if (Failing(SoundCall::GetFormat, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    *format = primary_ ? device_->primaryFormat_ : format_;
    return SOUND_OK;
}

// Sets the format of the device's mix. If this is the newest device, the output itself changes
// when the CallLock ends, and the count of played frames restarts at 0.
SoundResult Buffer::SetFormat(const WaveFormat& format) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::SetFormat, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (!primary_ || device_->level_ < SOUND_COOP_PRIORITY) return SOUND_ERR_NOT_ALLOWED;
    if (!ValidPcmFormat(format)) return SOUND_ERR_INVALID;
    if (format.channels == 2 && !device_->desc_.stereo) return SOUND_ERR_INVALID;
    if (format.bitsPerSample == 16 && !device_->desc_.sixteenBit) return SOUND_ERR_INVALID;
    // On a device with a forced format a valid request succeeds but has no effect; GetFormat shows
    // what is really in use.
    device_->primaryFormat_ = device_->desc_.forceFormat ? device_->desc_.forcedFormat : format;
    return SOUND_OK;
}

// The CallLock catches up first, so headless cursors move with the host clock from call to call.
// Either pointer may be null.
SoundResult Buffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::GetCurrentPosition, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_) {
        if (play) *play = 0;
        if (write) *write = 0;
        return SOUND_OK;
    }
    if (play) *play = PlayByte();
    if (write) *write = WriteByte();
    return SOUND_OK;
}

SoundResult Buffer::SetCurrentPosition(uint32_t play) {
    CallLock lock;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_) return SOUND_ERR_NOT_ALLOWED;
    if (lost_) return SOUND_ERR_LOST;
    if (play >= bytes_) return SOUND_ERR_INVALID;
    // Rounds down to a whole frame and clears the fraction: byte 7 with a blockAlign of 4 is frame
    // 1.
    pos_ = static_cast<uint64_t>(play / format_.blockAlign) << 16;
    // Without this the play cursor would trail behind the new position, where nothing was fetched.
    fetched_ = 0;
    return SOUND_OK;
}

SoundResult Buffer::GetStatus(uint32_t* status) {
    CallLock lock;
    SoundResult failure;
    if (status == nullptr) return SOUND_ERR_INVALID;
    if (Failing(SoundCall::GetStatus, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_) {
        *status = SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING;
        return SOUND_OK;
    }
    *status = (playing_ ? SOUND_STATUS_PLAYING : 0) |
              (playing_ && looping_ ? SOUND_STATUS_LOOPING : 0) | (lost_ ? SOUND_STATUS_LOST : 0);
    return SOUND_OK;
}

// Hands out a copy of the region, as two parts when it runs past the end of the buffer. Nothing
// changes in data_ until Unlock, and a refused call leaves the buffer unlocked. If both flags are
// given, SOUND_LOCK_ENTIRE_BUFFER wins.
SoundResult Buffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                         void** second, uint32_t* secondBytes, uint32_t flags) {
    CallLock lock;
    SoundResult failure;
    if (first == nullptr || firstBytes == nullptr) return SOUND_ERR_INVALID;
    if (Failing(SoundCall::Lock, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_) return SOUND_ERR_NOT_ALLOWED;
    if (lost_) return SOUND_ERR_LOST;
    if (locked_) return SOUND_ERR_ALREADY_LOCKED;
    if (flags & SOUND_LOCK_ENTIRE_BUFFER) {
        offset = 0;
        bytes = bytes_;
    } else if (flags & SOUND_LOCK_FROM_WRITE_CURSOR) {
        offset = WriteByte();
    }
    if (offset >= bytes_ || bytes == 0 || bytes > bytes_) return SOUND_ERR_INVALID;
    // The second part starts again at byte 0: in a buffer of 1000 bytes, offset 900 and 300 bytes
    // give 100 and then 200.
    const uint32_t n1 = std::min(bytes, bytes_ - offset);
    const uint32_t n2 = bytes - n1;
    if (n2 > 0 && (second == nullptr || secondBytes == nullptr)) return SOUND_ERR_INVALID;
    const std::vector<uint8_t>& data = *data_;
    staging_.resize(bytes);
    // The old samples go in first, so bytes the caller leaves alone come back unchanged.
    std::memcpy(staging_.data(), data.data() + offset, n1);
    if (n2) std::memcpy(staging_.data() + n1, data.data(), n2);
    *first = staging_.data();
    *firstBytes = n1;
    if (second) *second = n2 ? staging_.data() + n1 : nullptr;
    if (secondBytes) *secondBytes = n2;
    locked_ = true;
    lockOffset_ = offset;
    lockFirst_ = n1;
    lockSecond_ = n2;
    return SOUND_OK;
}

SoundResult Buffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::Unlock, failure)) return failure;
    // The caller may give back fewer bytes than it locked, and only those are written. After a
    // mismatch the buffer stays locked, so a correct Unlock can still follow.
    if (!locked_ || first != staging_.data() || firstBytes > lockFirst_ ||
        secondBytes > lockSecond_ || (secondBytes > 0 && second != staging_.data() + lockFirst_))
        return SOUND_ERR_NOT_LOCKED;
    locked_ = false;
    // If the buffer was lost or its device went away since Lock, the written bytes are dropped,
    // but the lock still ends and the call succeeds.
    if (device_ && !lost_) {
        std::vector<uint8_t>& data = *data_;
        std::memcpy(data.data() + lockOffset_, staging_.data(), firstBytes);
        if (secondBytes) std::memcpy(data.data(), staging_.data() + lockFirst_, secondBytes);
    }
    // A static buffer gives its staging memory back; others keep it for their next Lock.
    if (flags_ & SOUNDBUF_STATIC) {
        staging_.clear();
        staging_.shrink_to_fit();
    }
    return SOUND_OK;
}

SoundResult Buffer::Play(uint32_t flags) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::Play, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_) return SOUND_OK;
    if (lost_) return SOUND_ERR_LOST;
    // Play on a buffer that already plays changes only its looping; the position and the cursor
    // lag run on.
    if (!playing_) fetched_ = 0;
    playing_ = true;
    looping_ = (flags & SOUND_PLAY_LOOPING) != 0;
    return SOUND_OK;
}

SoundResult Buffer::Stop() {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::Stop, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    StopPlaying();
    return SOUND_OK;
}

// Brings a lost buffer back stopped, at the start and silent, so the caller has to fill it again.
// The silence also reaches duplicates, which share the samples: restore them all before refilling
// one.
SoundResult Buffer::Restore() {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::Restore, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_ || !lost_) return SOUND_OK;
    lost_ = false;
    std::fill(data_->begin(), data_->end(), SilenceByte(format_));
    pos_ = 0;
    fetched_ = 0;
    return SOUND_OK;
}

SoundResult Buffer::SetVolume(int32_t volume) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::SetVolume, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (!(flags_ & SOUNDBUF_CTRL_VOLUME)) return SOUND_ERR_NO_CONTROL;
    if (volume < SOUND_VOLUME_MIN || volume > 0) return SOUND_ERR_INVALID;
    // On the primary buffer this sets the level of everything the device plays.
    if (primary_) {
        device_->primaryVolume_ = volume;
    } else {
        volume_ = volume;
        UpdateGains();
    }
    return SOUND_OK;
}

SoundResult Buffer::GetVolume(int32_t* volume) {
    CallLock lock;
    if (volume == nullptr) return SOUND_ERR_INVALID;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (!(flags_ & SOUNDBUF_CTRL_VOLUME)) return SOUND_ERR_NO_CONTROL;
    *volume = primary_ ? device_->primaryVolume_ : volume_;
    return SOUND_OK;
}

SoundResult Buffer::SetPan(int32_t pan) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::SetPan, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_ || !(flags_ & SOUNDBUF_CTRL_PAN)) return SOUND_ERR_NO_CONTROL;
    if (pan < SOUND_PAN_LEFT || pan > SOUND_PAN_RIGHT) return SOUND_ERR_INVALID;
    pan_ = pan;
    UpdateGains();
    return SOUND_OK;
}

SoundResult Buffer::GetPan(int32_t* pan) {
    CallLock lock;
    if (pan == nullptr) return SOUND_ERR_INVALID;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_ || !(flags_ & SOUNDBUF_CTRL_PAN)) return SOUND_ERR_NO_CONTROL;
    *pan = pan_;
    return SOUND_OK;
}

// 0 goes back to the format's own rate. The new rate applies from the next mixed frame, without
// moving the position.
SoundResult Buffer::SetFrequency(uint32_t frequency) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::SetFrequency, failure)) return failure;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_ || !(flags_ & SOUNDBUF_CTRL_FREQUENCY)) return SOUND_ERR_NO_CONTROL;
    if (frequency != 0 && (frequency < SOUND_FREQUENCY_MIN || frequency > SOUND_FREQUENCY_MAX))
        return SOUND_ERR_INVALID;
    frequency_ = frequency;
    return SOUND_OK;
}

SoundResult Buffer::GetFrequency(uint32_t* frequency) {
    CallLock lock;
    if (frequency == nullptr) return SOUND_ERR_INVALID;
    if (!device_) return SOUND_ERR_NO_DEVICE;
    if (primary_ || !(flags_ & SOUNDBUF_CTRL_FREQUENCY)) return SOUND_ERR_NO_CONTROL;
    *frequency = frequency_ ? frequency_ : format_.sampleRate;
    return SOUND_OK;
}

// Pan only lowers the side it moves away from. With volume -2000 and pan 2000 the right gain is
// 6554 and the left 6554 * 6554 >> 16 = 655.
void Buffer::UpdateGains() {
    const int32_t volume = DecibelGain(volume_);
    gainLeft_ = Scale(volume, DecibelGain(pan_ > 0 ? -pan_ : 0));
    gainRight_ = Scale(volume, DecibelGain(pan_ < 0 ? pan_ : 0));
}

// Picks the source frame at or before each output position, without interpolation. When a buffer
// that does not loop ends early, the rest of the sums stays as the other buffers left it.
void Buffer::MixInto(int32_t* sums, uint32_t frames, uint32_t rate) {
    const uint32_t count = Frames();
    if (count == 0 || rate == 0) {
        StopPlaying();
        return;
    }
    const uint8_t* data = data_->data();
    const uint32_t block = format_.blockAlign;
    const bool stereo = format_.channels == 2;
    const bool wide = format_.bitsPerSample == 16;
    const uint64_t own = frequency_ ? frequency_ : format_.sampleRate;
    // Source frames per output frame in 16.16: 11025 Hz on a 22050 Hz output gives 32768, so each
    // frame is used twice.
    const uint64_t step = (own << 16) / rate;
    const uint64_t end = static_cast<uint64_t>(count) << 16;
    for (uint32_t i = 0; i < frames; ++i) {
        if (pos_ >= end) {
            if (!looping_) {
                StopPlaying();
                pos_ = 0;
                return;
            }
            // Keeps the overshoot, so a loop stays in time: position 100.5 of 100 frames goes on
            // at 0.5.
            pos_ %= end;
        }
        const uint8_t* p = data + static_cast<size_t>(pos_ >> 16) * block;
        int32_t left, right;
        if (wide) {
            left = static_cast<int16_t>(p[0] | (p[1] << 8));
            right = stereo ? static_cast<int16_t>(p[2] | (p[3] << 8)) : left;
        } else {
            // Brings 8-bit samples to the 16-bit scale: 0 becomes -32768 and 255 becomes 32512.
            left = (p[0] - 128) * 256;
            right = stereo ? (p[1] - 128) * 256 : left;
        }
        sums[2 * i] += Scale(left, gainLeft_);
        sums[2 * i + 1] += Scale(right, gainRight_);
        pos_ += step;
        // Counting may stop at the write-ahead limit, because PlayByte caps the lag there anyway.
        if (fetched_ < (static_cast<uint64_t>(SOUND_WRITE_AHEAD_FRAMES) << 16)) fetched_ += step;
    }
    // Catches a buffer that ends exactly with this piece, so GetStatus reports it stopped at once
    // and not only after the next mix. The rewind makes the next Play start from the beginning.
    if (!looping_ && pos_ >= end) {
        StopPlaying();
        pos_ = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Devices

uint32_t Device::AddRef() {
    std::lock_guard<std::mutex> lock(gLock);
    return ++refs_;
}

// Buffers still held by the game are not deleted, only cut off and stopped. The device leaves
// gDevices before the CallLock ends, since UpdateOutputLocked then reads the newest device.
uint32_t Device::Release() {
    CallLock lock;
    const uint32_t left = --refs_;
    if (left == 0) {
        for (Buffer* buffer : buffers_) {
            buffer->device_ = nullptr;
            buffer->StopPlaying();
        }
        if (primary_) primary_->device_ = nullptr;
        gDevices.erase(std::remove(gDevices.begin(), gDevices.end(), this), gDevices.end());
        delete this;
    }
    return left;
}

void Device::Forget(Buffer* buffer) {
    if (buffer == primary_) {
        primary_ = nullptr;
        return;
    }
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
    if (buffer->hardware_) {
        ++freeHardwareBuffers_;
        if (buffer->data_.use_count() == 1) freeHardwareMemory_ += buffer->bytes_;
    }
}

// The window is ignored. Any valid level allows creating buffers; SetFormat on the primary buffer
// needs SOUND_COOP_PRIORITY or higher.
SoundResult Device::SetCooperativeLevel(WindowHandle, uint32_t level) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::SetCooperativeLevel, failure)) return failure;
    if (level < SOUND_COOP_NORMAL || level > SOUND_COOP_EXCLUSIVE) return SOUND_ERR_INVALID;
    level_ = level;
    return SOUND_OK;
}

SoundResult Device::GetCaps(SoundCaps* caps) {
    CallLock lock;
    SoundResult failure;
    if (caps == nullptr) return SOUND_ERR_INVALID;
    if (Failing(SoundCall::DeviceGetCaps, failure)) return failure;
    caps->flags = SOUNDCAPS_PRIMARY_MONO | SOUNDCAPS_PRIMARY_8BIT |
                  (desc_.stereo ? SOUNDCAPS_PRIMARY_STEREO : 0) |
                  (desc_.sixteenBit ? SOUNDCAPS_PRIMARY_16BIT : 0) |
                  (desc_.emulated ? SOUNDCAPS_EMULATED_DRIVER : 0);
    caps->maxHardwareStaticBuffers = desc_.hardwareStaticBuffers;
    caps->freeHardwareStaticBuffers = freeHardwareBuffers_;
    caps->totalHardwareMemory = desc_.hardwareMemory;
    caps->freeHardwareMemory = freeHardwareMemory_;
    caps->minRate = SOUND_FREQUENCY_MIN;
    caps->maxRate = SOUND_FREQUENCY_MAX;
    return SOUND_OK;
}

SoundResult Device::CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** out) {
    CallLock lock;
    SoundResult failure;
    if (out == nullptr) return SOUND_ERR_INVALID;
    *out = nullptr;
    if (Failing(SoundCall::CreateBuffer, failure)) return failure;
    if (level_ == 0) return SOUND_ERR_NOT_ALLOWED;
    if (desc.flags & SOUNDBUF_PRIMARY) {
        if (desc.bytes != 0 || desc.format != nullptr || (desc.flags & SOUNDBUF_STATIC))
            return SOUND_ERR_INVALID;
        if (primary_) {
            // A device has one primary buffer at most: further requests share it, and the flags of
            // the first request stay in force.
            ++primary_->refs_;
        } else {
            primary_ = new Buffer(this, true);
            primary_->flags_ = desc.flags & (SOUNDBUF_PRIMARY | SOUNDBUF_CTRL_VOLUME);
        }
        *out = primary_;
        return SOUND_OK;
    }
    if (desc.format == nullptr || !ValidPcmFormat(*desc.format)) return SOUND_ERR_INVALID;
    const WaveFormat& format = *desc.format;
    // At least one frame and only whole frames, so Frames() is never 0 for a secondary buffer and
    // no read crosses the end.
    if (desc.bytes < format.blockAlign || desc.bytes % format.blockAlign != 0 ||
        desc.bytes > MAX_BUFFER_BYTES)
        return SOUND_ERR_INVALID;
    auto* buffer = new Buffer(this, false);
    buffer->flags_ = desc.flags & (SOUNDBUF_STATIC | SOUNDBUF_CTRL_FREQUENCY | SOUNDBUF_CTRL_PAN |
                                   SOUNDBUF_CTRL_VOLUME | SOUNDBUF_LOC_SOFTWARE);
    buffer->format_ = format;
    buffer->bytes_ = desc.bytes;
    buffer->data_ = std::make_shared<std::vector<uint8_t>>(desc.bytes, SilenceByte(format));
    // Without enough free room the buffer quietly becomes a software one; the call does not fail
    // for that.
    if ((desc.flags & SOUNDBUF_STATIC) && !(desc.flags & SOUNDBUF_LOC_SOFTWARE) &&
        freeHardwareBuffers_ > 0 && freeHardwareMemory_ >= desc.bytes) {
        buffer->hardware_ = true;
        --freeHardwareBuffers_;
        freeHardwareMemory_ -= desc.bytes;
    }
    buffers_.push_back(buffer);
    *out = buffer;
    return SOUND_OK;
}

SoundResult Device::DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out) {
    CallLock lock;
    SoundResult failure;
    if (out == nullptr) return SOUND_ERR_INVALID;
    *out = nullptr;
    if (Failing(SoundCall::DuplicateBuffer, failure)) return failure;
    auto* source = static_cast<Buffer*>(original);
    // Compares pointers only, so null, the primary buffer and buffers of other devices are refused
    // before any field is read.
    if (source == nullptr || std::find(buffers_.begin(), buffers_.end(), source) == buffers_.end())
        return SOUND_ERR_INVALID;
    if (source->lost_) return SOUND_ERR_LOST;
    auto* copy = new Buffer(this, false);
    copy->flags_ = source->flags_;
    copy->format_ = source->format_;
    copy->bytes_ = source->bytes_;
    // The samples are shared, not copied, while position, playing state and lock start fresh.
    // Volume, pan and frequency are copied once and then go their own way.
    copy->data_ = source->data_;
    copy->volume_ = source->volume_;
    copy->pan_ = source->pan_;
    copy->frequency_ = source->frequency_;
    copy->UpdateGains();
    if (source->hardware_ && freeHardwareBuffers_ > 0) {
        copy->hardware_ = true;
        // A duplicate takes up a hardware buffer but no hardware memory, as it has no samples of
        // its own.
        --freeHardwareBuffers_;
    }
    buffers_.push_back(copy);
    *out = copy;
    return SOUND_OK;
}

}  // namespace

// Derives the dependent fields: 22050 Hz, 2 channels and 16 bits give a blockAlign of 4 and 88200
// bytes per second.
WaveFormat PcmFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
    WaveFormat format{};
    format.formatTag = WAVE_FORMAT_PCM;
    format.channels = channels;
    format.sampleRate = rate;
    format.bitsPerSample = bits;
    format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = rate * format.blockAlign;
    format.extraSize = 0;
    return format;
}

// The derived fields must agree with the others, because the mixer steps by blockAlign but reads
// samples according to channels and bits.
bool ValidPcmFormat(const WaveFormat& f) {
    return f.formatTag == WAVE_FORMAT_PCM && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.sampleRate >= 4000 &&
           f.sampleRate <= 96000 && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
           f.avgBytesPerSec == f.sampleRate * f.blockAlign;
}

SoundResult CreateSoundDevice(SoundDevice** out) {
    CallLock lock;
    SoundResult failure;
    if (out == nullptr) return SOUND_ERR_INVALID;
    *out = nullptr;
    if (Failing(SoundCall::CreateDevice, failure)) return failure;
    if (!gDesc.present) return SOUND_ERR_NO_DEVICE;
    auto* device = new Device(gDesc);
    // As the newest device it now sets the output format, which takes effect when the CallLock
    // ends.
    gDevices.push_back(device);
    *out = device;
    return SOUND_OK;
}

uint32_t AuxDeviceCount() {
    std::lock_guard<std::mutex> lock(gLock);
    return gDesc.auxDevices;
}

bool GetAuxCaps(uint32_t device, AuxCaps& caps) {
    std::lock_guard<std::mutex> lock(gLock);
    if (device >= gDesc.auxDevices) return false;
    caps.name = device == 0 ? "Music line" : "Line " + std::to_string(device + 1);
    caps.support = gDesc.auxVolume ? (AUXCAPS_VOLUME | AUXCAPS_LR_VOLUME) : 0;
    caps.technology = device == 0 ? AUXCAPS_CDAUDIO : AUXCAPS_AUXIN;
    return true;
}

// Under a CallLock, so music up to this moment still plays at the old volume.
SoundResult SetAuxVolume(uint32_t device, uint32_t volume) {
    CallLock lock;
    SoundResult failure;
    if (Failing(SoundCall::SetAuxVolume, failure)) return failure;
    if (device >= gDesc.auxDevices || device >= gAuxVolume.size()) return SOUND_ERR_INVALID;
    if (!gDesc.auxVolume) return SOUND_ERR_NO_CONTROL;
    gAuxVolume[device] = volume;
    return SOUND_OK;
}

SoundResult GetAuxVolume(uint32_t device, uint32_t* volume) {
    std::lock_guard<std::mutex> lock(gLock);
    if (volume == nullptr || device >= gAuxVolume.size()) return SOUND_ERR_INVALID;
    if (!gDesc.auxVolume) return SOUND_ERR_NO_CONTROL;
    *volume = gAuxVolume[device];
    return SOUND_OK;
}

// The source runs only under gLock, so once this returns the previous one is no longer called and
// its user data may go.
void SetAuxSource(AuxSource source, void* user) {
    CallLock lock;
    gAuxSource = source;
    gAuxUser = user;
}

SoundDeviceDesc DefaultSoundDevice() {
    return SoundDeviceDesc{};
}

// Open devices keep the description they were created with. All line volumes go back to full.
void SetSoundDevice(const SoundDeviceDesc& desc) {
    std::lock_guard<std::mutex> lock(gLock);
    gDesc = desc;
    gAuxVolume.assign(desc.auxDevices, FULL_AUX_VOLUME);
}

WaveFormat DefaultPrimaryFormat() {
    return PcmFormat(22050, 2, 8);
}

// A new plan replaces the one in force for the same call; a count of 0 or less cancels it.
void FailSoundCall(SoundCall call, SoundResult result, int times) {
    std::lock_guard<std::mutex> lock(gLock);
    if (times <= 0) {
        gFailures.erase(call);
        return;
    }
    gFailures[call] = {result, times};
}

// Stops every secondary buffer on every device. Their samples stay in place until Restore silences
// them.
void LoseSoundBuffers() {
    CallLock lock;
    for (Device* device : gDevices) {
        for (Buffer* buffer : device->buffers_) {
            buffer->lost_ = true;
            buffer->StopPlaying();
        }
    }
}

void SetSoundOutput(SoundOutput output) {
    CallLock lock;
    gOutputChoice = output;
}

uint64_t SoundFramesPlayed() {
    CallLock lock;
    return gPlayed;
}

void CaptureSoundToMemory(bool on) {
    CallLock lock;
    detail::SetMemoryCapture(on);
}

CapturedSound CapturedSoundCopy() {
    CallLock lock;
    return detail::MemoryCapture();
}

// Open devices and their buffers stay as they are, and so does gSdlHost. Setting the origin to the
// present keeps time spent on a manual clock from being played in one go.
void ResetSound() {
    CallLock lock;
    gDesc = DefaultSoundDevice();
    gFailures.clear();
    gOutputChoice = SoundOutput::Auto;
    gManualClock = false;
    gOriginMs = TimeMs64();
    gOriginFrames = gPlayed;
    gAuxSource = nullptr;
    gAuxUser = nullptr;
    gAuxVolume.assign(gDesc.auxDevices, FULL_AUX_VOLUME);
    detail::SetMemoryCapture(false);
}

namespace headless {

void SetManualSoundClock(bool manual) {
    CallLock lock;
    gManualClock = manual;
    // Back on the host clock, playing goes on from here; the time spent on the manual clock is not
    // made up.
    gOriginMs = TimeMs64();
    gOriginFrames = gPlayed;
}

void AdvanceSound(uint32_t frames) {
    CallLock lock;
    if (gOutputOpen && !gOutputSdl && gManualClock) PlayLocked(nullptr, frames, gOutputFormat);
}

}  // namespace headless

namespace detail {

bool WantedSdlSoundFormat(WaveFormat& format) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gOutputOpen || !gOutputSdl) return false;
    format = gOutputFormat;
    return true;
}

// Takes the plain lock, as the sdl output needs no catching up and the audio callback should not
// set off a sync. Until a sync has reached the audio device it may still ask for sound that is no
// longer wanted, and gets silence.
void RenderSoundOutput(uint8_t* out, uint32_t frames, const WaveFormat& format) {
    std::lock_guard<std::mutex> lock(gLock);
    if (!gOutputOpen || !gOutputSdl || format.sampleRate == 0) {
        std::memset(out, SilenceByte(format), static_cast<size_t>(frames) * format.blockAlign);
        return;
    }
    PlayLocked(out, frames, format);
}

// With the choice on Auto, the output can move to sdl as soon as the CallLock ends.
void StartSoundOutput(const std::string& dumpFile, bool sdlHost) {
    CallLock lock;
    SetSoundCaptureFile(dumpFile);
    gSdlHost = sdlHost;
}

// Sound up to now reaches the capture before its file changes. Clearing both settings takes the
// output off sdl when the CallLock ends, while open devices stay open.
void StopSoundOutput() {
    CallLock lock;
    gSdlHost = false;
    gOutputChoice = SoundOutput::Auto;
    SetSoundCaptureFile("");
}

}  // namespace detail
}  // namespace host
