// The per-sample back end. Main-thread calls and the timer's scan both run under the mixer's
// lock, so the scan never sees a voice half started or a sample half freed.
#include "sound/buffer_sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/bytes.h"
#include "sound/mix_loops.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"

// Plays samples through device buffers, with one mixer lock around every public call.
// CreateBufferSample converts a wave image into the first buffer of a free slot, and Start pairs a
// free voice with an idle buffer of that slot, duplicating the first buffer when the others are
// busy. The sample's BusyMask and the voice's Flags record that pairing, and ScanBufferEnds or a
// stop undoes it. InitBufferSound has to run first, since creating, starting, freeing and scanning
// do nothing while gOn is false.
HardwareSample HardwareSamples[BUFFER_SAMPLE_COUNT]{};
BufferVoice BufferVoices[BUFFER_VOICE_COUNT]{};
int32_t BufferVolumeTable[256]{};
int32_t BufferPanTable[31]{};

namespace {

std::atomic<bool> gOn{false};
// Borrowed from the caller of InitBufferSound: it is used to create and duplicate buffers, and
// forgotten at shutdown without being released.
host::SoundDevice* gDevice = nullptr;
BufferEndCallback gCallback = nullptr;

using Lock = std::lock_guard<std::recursive_mutex>;

// Both tables follow a logarithmic curve from -5000 up to 0. Volume level 0 gives -5000 and level
// 255 gives 0.
void BuildTables() {
    for (int32_t v = 0; v < 256; ++v)
        BufferVolumeTable[v] =
            static_cast<int32_t>(std::trunc(5000.0 * std::log10(v + 1.0) / std::log10(256.0) - 5000.0));
    for (int32_t k = 0; k <= 15; ++k)
        BufferPanTable[k] =
            static_cast<int32_t>(std::trunc(5000.0 * std::log10(k + 1.0) / std::log10(16.0) - 5000.0));
    // The upper half mirrors the lower with the sign turned, so level 15 is the centre at 0. Level
    // 14 holds -116, so level 16 holds 116, and level 30 holds 5000.
    for (int32_t k = 16; k <= 30; ++k) BufferPanTable[k] = -BufferPanTable[30 - k];
}

// The first buffer marks a slot as taken; the duplicates hang on it, so a slot without it counts
// as free whatever else it holds.
bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < static_cast<int32_t>(BUFFER_SAMPLE_COUNT) &&
           HardwareSamples[slot].Buffers[0] != nullptr;
}

// The buffer a voice was last started on, or nullptr.
host::SoundBuffer* VoiceBuffer(int32_t voice) {
    if (voice < 0 || voice >= static_cast<int32_t>(BUFFER_VOICE_COUNT)) return nullptr;
    const BufferVoice& v = BufferVoices[voice];
    if (v.Slot >= BUFFER_SAMPLE_COUNT || v.Buffer >= BUFFERS_PER_SAMPLE) return nullptr;
    return HardwareSamples[v.Slot].Buffers[v.Buffer];
}

// Pitch is a fraction of 256: at 22050 Hz, 256 gives 22050 and 128 gives 11025. A negative pitch
// counts as 0.
uint32_t Frequency(const HardwareSample& sample, int32_t pitch) {
    return static_cast<uint32_t>(std::max(pitch, 0)) * sample.Format.sampleRate / 256;
}

int32_t Volume(int32_t level) {
    return BufferVolumeTable[std::clamp(level, 0, 255)];
}

int32_t Pan(int32_t level) {
    return BufferPanTable[std::clamp(level, 0, LEVEL_MAX)];
}

// The shared start: the voice, or -1 when it cannot start.
int32_t Start(int32_t slot, int32_t volume, int32_t pan, int32_t pitch, bool loop, bool kept) {
    if (!gOn.load() || !ValidSlot(slot)) return -1;
    // Takes the lowest free voice. Neither the voice nor the busy mask is changed until the buffer
    // has been told to play, so the early returns leave no half-claimed voice behind.
    int32_t voice = -1;
    for (uint32_t i = 0; i < BUFFER_VOICE_COUNT && voice < 0; ++i)
        if (!(BufferVoices[i].Flags & BVOICE_IN_USE)) voice = static_cast<int32_t>(i);
    if (voice < 0) return -1;
    HardwareSample& sample = HardwareSamples[slot];
    uint32_t k = 0;
    while (k < BUFFERS_PER_SAMPLE && (sample.BusyMask & (1u << k))) ++k;
    if (k == BUFFERS_PER_SAMPLE) return -1;
    // Duplicates are made only when a sample first overlaps itself this deeply, then stay in the
    // slot for later starts until the sample is released.
    if (sample.Buffers[k] == nullptr) {
        host::SoundBuffer* duplicate = nullptr;
        if (gDevice == nullptr ||
            gDevice->DuplicateSoundBuffer(sample.Buffers[0], &duplicate) != host::SOUND_OK)
            return -1;
        sample.Buffers[k] = duplicate;
        ++sample.BufferCount;
    }
    host::SoundBuffer* buffer = sample.Buffers[k];
    uint32_t status = 0;
    if (buffer->GetStatus(&status) == host::SOUND_OK && (status & host::SOUND_STATUS_LOST))
        buffer->Restore();
    // The levels go in before Play, because a reused buffer still carries the pan, volume and
    // frequency of its last start.
    buffer->SetPan(Pan(pan));
    buffer->SetVolume(Volume(volume));
    buffer->SetFrequency(Frequency(sample, pitch));
    buffer->Play(loop ? host::SOUND_PLAY_LOOPING : 0);
    sample.BusyMask |= 1u << k;
    sample.Voices[k] = static_cast<uint32_t>(voice);
    BufferVoice& v = BufferVoices[voice];
    v.Slot = static_cast<uint32_t>(slot);
    v.Buffer = k;
    v.Flags = BVOICE_IN_USE | BVOICE_PLAYING | (kept ? BVOICE_KEPT : 0);
    return voice;
}

// Frees the voice (its buffer's busy bit cleared) and stops and rewinds the buffer.
void StopVoice(BufferVoice& v) {
    if (v.Slot < BUFFER_SAMPLE_COUNT && v.Buffer < BUFFERS_PER_SAMPLE) {
        HardwareSample& sample = HardwareSamples[v.Slot];
        sample.BusyMask &= ~(1u << v.Buffer);
        v.Flags = 0;
        // Start does not set a play position, so the buffer has to be rewound here or its next
        // start would go on from where this one stopped.
        if (host::SoundBuffer* buffer = sample.Buffers[v.Buffer]) {
            buffer->Stop();
            buffer->SetCurrentPosition(0);
        }
    }
    v.Flags = 0;
}

// Every buffer of the slot stopped and released, and every voice still pointing at it freed.
void ReleaseSample(uint32_t slot) {
    HardwareSample& sample = HardwareSamples[slot];
    for (uint32_t k = 0; k < BUFFERS_PER_SAMPLE; ++k) {
        host::SoundBuffer* buffer = sample.Buffers[k];
        if (buffer == nullptr) continue;
        uint32_t status = 0;
        if (buffer->GetStatus(&status) == host::SOUND_OK && (status & host::SOUND_STATUS_PLAYING))
            buffer->Stop();
        buffer->Release();
        sample.Buffers[k] = nullptr;
    }
    // The in-use test matters because a cleared voice also reads as slot 0, buffer 0. Voices freed
    // here do not reach the end callback.
    for (BufferVoice& v : BufferVoices)
        if ((v.Flags & BVOICE_IN_USE) && v.Slot == slot) v = BufferVoice{};
    sample.BufferCount = 0;
    sample.BusyMask = 0;
}

}  // namespace

// Clears the slots without releasing their buffers, so a running back end has to go through
// ShutdownBufferSound first. The callback is cleared too, so it must be set after this call.
int32_t InitBufferSound(host::SoundDevice* device, int32_t) {
    Lock lock(MixerLock());
    for (HardwareSample& sample : HardwareSamples) sample = HardwareSample{};
    for (BufferVoice& voice : BufferVoices) voice = BufferVoice{};
    BuildTables();
    gDevice = device;
    gCallback = nullptr;
    gOn.store(true);
    return 0;
}

int32_t CreateBufferSample(uint8_t* image, uint32_t) {
    Lock lock(MixerLock());
    if (!gOn.load() || gDevice == nullptr || image == nullptr) return -1;
    uint32_t slot = 0;
    while (slot < BUFFER_SAMPLE_COUNT && HardwareSamples[slot].Buffers[0] != nullptr) ++slot;
    if (slot == BUFFER_SAMPLE_COUNT) return -3;

    // The image passed the loader's checks: mono 16-bit, its data right after the header.
    const uint32_t formatSize = GetLE32(image + WAVE_FORMAT_SIZE);
    // The 28 bytes are the RIFF header (12) and the format and data chunk headers (8 each); a
    // 16-byte format block puts the samples at byte 44.
    const uint32_t header = 28 + formatSize;
    const uint32_t frames = GetLE32(image + WAVE_DATA_AFTER_FORMAT + 4 + formatSize) / 2;
    const bool eightBit = PrimaryFormat.bitsPerSample == 8;
    const bool halve = PrimaryFormat.sampleRate == 11025;
    // The buffer takes the primary format's rate and depth. With 1000 data bytes there are 500
    // frames; an 11025 Hz primary halves them to 250, which need 250 bytes at 8 bits or 500 at 16.
    const uint32_t outFrames = halve ? frames / 2 : frames;
    const uint32_t bytes = outFrames * (eightBit ? 1 : 2);
    const host::WaveFormat format =
        host::PcmFormat(halve ? 11025 : 22050, 1, static_cast<uint16_t>(eightBit ? 8 : 16));

    host::SoundBufferDesc desc;
    // Pan control is asked for only when the primary format is stereo.
    desc.flags = host::SOUNDBUF_STATIC | host::SOUNDBUF_CTRL_FREQUENCY | host::SOUNDBUF_CTRL_VOLUME |
                 (PrimaryFormat.channels == 2 ? host::SOUNDBUF_CTRL_PAN : 0);
    desc.bytes = bytes;
    desc.format = &format;
    host::SoundBuffer* buffer = nullptr;
    if (bytes == 0 || gDevice->CreateSoundBuffer(desc, &buffer) != host::SOUND_OK) return -1;
    HardwareSample& sample = HardwareSamples[slot];
    sample = HardwareSample{};
    sample.Buffers[0] = buffer;
    sample.BufferCount = 1;
    sample.Format = format;

    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    // The lock starts at offset 0 and covers the whole buffer, so the first region alone must hold
    // all the bytes; the conversion writes only there.
    if (buffer->Lock(0, bytes, &first, &firstBytes, &second, &secondBytes,
                     host::SOUND_LOCK_ENTIRE_BUFFER) != host::SOUND_OK ||
        firstBytes < bytes) {
        if (first) buffer->Unlock(first, firstBytes, second, secondBytes);
        buffer->Release();
        // Emptying the slot clears Buffers[0], which makes it free again for the next sample.
        sample = HardwareSample{};
        return -1;
    }
    const uint32_t kind = (eightBit ? CONVERT_OFFSET8 : CONVERT_COPY16) | (halve ? CONVERT_HALVE : 0);
    // The source length is worked back from the output frames, so halving 501 frames gives 250 and
    // reads 1000 bytes, leaving out the odd last frame.
    ConvertSampleData(static_cast<uint8_t*>(first), image + header, (halve ? 4 : 2) * outFrames,
                      kind);
    buffer->Unlock(first, firstBytes, second, secondBytes);

    host::SoundBufferCaps caps{};
    // When the capabilities cannot be read, the sample is reported without the hardware bit but is
    // still usable.
    const bool inHardware = buffer->GetCaps(&caps) == host::SOUND_OK &&
                            (caps.flags & host::SOUNDBUF_LOC_HARDWARE);
    return static_cast<int32_t>(slot) | (inHardware ? HARDWARE_MEMORY_BIT : 0);
}

int32_t FreeBufferSample(int32_t slot) {
    Lock lock(MixerLock());
    if (!gOn.load() || !ValidSlot(slot)) return -1;
    ReleaseSample(static_cast<uint32_t>(slot));
    return 0;
}

void SetBufferEndCallback(BufferEndCallback callback) {
    Lock lock(MixerLock());
    gCallback = callback;
}

// The caller gets no handle, so the voice is started without BVOICE_KEPT and the scan frees it
// when its buffer ends.
void StartBufferOnce(int32_t slot, int32_t volume, int32_t pan, int32_t, int32_t pitch,
                     uint8_t) {
    Lock lock(MixerLock());
    Start(slot, volume, pan, pitch, false, false);
}

// The voice stays in use after its sound ends, so the caller must hand it back with StopBuffer or
// the 32 voices run out.
int32_t StartBuffer(int32_t slot, int32_t volume, int32_t pan, int32_t, int32_t pitch,
                    uint8_t playFlags) {
    Lock lock(MixerLock());
    return Start(slot, volume, pan, pitch, (playFlags & PLAY_LOOP) != 0, true);
}

void StopBuffer(int32_t voice) {
    Lock lock(MixerLock());
    if (voice < 0 || voice >= static_cast<int32_t>(BUFFER_VOICE_COUNT)) return;
    BufferVoice& v = BufferVoices[voice];
    // A free voice's slot and buffer may belong to another voice by now.
    if (v.Flags & BVOICE_IN_USE) StopVoice(v);
}

void SetBufferVolume(int32_t voice, int32_t volume) {
    Lock lock(MixerLock());
    if (host::SoundBuffer* buffer = VoiceBuffer(voice)) buffer->SetVolume(Volume(volume));
}

void SetBufferFrequency(int32_t voice, int32_t pitch) {
    Lock lock(MixerLock());
    if (host::SoundBuffer* buffer = VoiceBuffer(voice))
        buffer->SetFrequency(Frequency(HardwareSamples[BufferVoices[voice].Slot], pitch));
}

void SetBufferPan(int32_t voice, int32_t pan) {
    Lock lock(MixerLock());
    if (host::SoundBuffer* buffer = VoiceBuffer(voice)) buffer->SetPan(Pan(pan));
}

// Looping is switched by calling Play again with or without the looping flag; flags other than
// PLAY_LOOP are ignored.
void SetBufferFlag(int32_t voice, int32_t flag, int32_t on) {
    Lock lock(MixerLock());
    host::SoundBuffer* buffer = VoiceBuffer(voice);
    if (buffer && flag == PLAY_LOOP) buffer->Play(on ? host::SOUND_PLAY_LOOPING : 0);
}

void ScanBufferEnds() {
    Lock lock(MixerLock());
    if (!gOn.load()) return;
    for (uint32_t i = 0; i < BUFFER_VOICE_COUNT; ++i) {
        BufferVoice& v = BufferVoices[i];
        if (!(v.Flags & BVOICE_PLAYING)) continue;
        host::SoundBuffer* buffer = VoiceBuffer(static_cast<int32_t>(i));
        uint32_t status = 0;
        // A missing buffer or a failed status query counts as ended, so a voice cannot stay marked
        // as playing on a buffer that no longer answers.
        if (buffer && buffer->GetStatus(&status) == host::SOUND_OK &&
            (status & host::SOUND_STATUS_PLAYING))
            continue;
        HardwareSamples[v.Slot].BusyMask &= ~(1u << v.Buffer);
        // Dropping the playing bit makes later scans skip a kept voice, so its end is reported
        // once.
        v.Flags &= ~BVOICE_PLAYING;
        const bool kept = (v.Flags & BVOICE_KEPT) != 0;
        if (!kept) v.Flags = 0;
        if (buffer) buffer->SetCurrentPosition(0);
        // The callback comes last, when the voice's state is settled. It runs under the recursive
        // lock, so it may call back into these functions on the same thread.
        if (gCallback && kept) gCallback(static_cast<int32_t>(i) + HARDWARE_SOUND_BIT);
    }
}

void ShutdownBufferSound() {
    Lock lock(MixerLock());
    for (uint32_t slot = 0; slot < BUFFER_SAMPLE_COUNT; ++slot) ReleaseSample(slot);
    gDevice = nullptr;
    gOn.store(false);
}
