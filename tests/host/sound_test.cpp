// The sound device: capabilities and formats, buffers and their cursors, what the output plays,
// lost and static buffers, the auxiliary line, failures on purpose and the WAV capture.
#include "host/sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/clock.h"
#include "host/headless/sound_controls.h"
#include "host/host.h"
#include "tests/support/sound_fixture.h"

namespace {

using testing_support::SoundTest;

// A device at the exclusive level with its primary buffer, released by the destructor.
struct OpenDevice {
    host::SoundDevice* device = nullptr;
    host::SoundBuffer* primary = nullptr;
    // Google Test's fatal assertions cannot be used in a constructor, so failures are recorded
    // with EXPECT and the null check keeps a failed creation from being dereferenced.
    OpenDevice() {
        EXPECT_EQ(host::CreateSoundDevice(&device), host::SOUND_OK);
        if (!device) return;
        // The exclusive level is what lets the tests call SetFormat on the primary buffer; at the
        // normal level it is refused.
        device->SetCooperativeLevel(0, host::SOUND_COOP_EXCLUSIVE);
        host::SoundBufferDesc desc;
        desc.flags = host::SOUNDBUF_PRIMARY | host::SOUNDBUF_CTRL_VOLUME;
        EXPECT_EQ(device->CreateSoundBuffer(desc, &primary), host::SOUND_OK);
    }
    // The primary goes first, while its device still exists. Buffers from Make are not tracked
    // here, so the test that made one releases it.
    ~OpenDevice() {
        if (primary) primary->Release();
        if (device) device->Release();
    }
    // The description points at the caller's format instead of copying it, so the format must last
    // through the call; a temporary in the argument list does. The caller owns the returned
    // buffer.
    host::SoundBuffer* Make(uint32_t bytes, const host::WaveFormat& format, uint32_t flags) {
        host::SoundBufferDesc desc;
        desc.flags = flags;
        desc.bytes = bytes;
        desc.format = &format;
        host::SoundBuffer* buffer = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(desc, &buffer), host::SOUND_OK);
        return buffer;
    }
};

// Writes the whole buffer from offset 0, so nothing wraps and the first region must be exactly as
// long as the given bytes. The fatal assertions leave this function, not the test that called it.
void Fill(host::SoundBuffer* buffer, const std::vector<uint8_t>& bytes) {
    void* first = nullptr;
    void* second = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &first, &n1, &second, &n2, host::SOUND_LOCK_ENTIRE_BUFFER),
              host::SOUND_OK);
    ASSERT_EQ(n1, bytes.size());
    std::memcpy(first, bytes.data(), n1);
    ASSERT_EQ(buffer->Unlock(first, n1, second, n2), host::SOUND_OK);
}

// 16-bit stereo frames left = i, right = -i.
std::vector<uint8_t> Ramp(uint32_t frames) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < frames; ++i) {
        for (const int v : {static_cast<int>(i), -static_cast<int>(i)}) {
            // The conversion to unsigned gives the two's complement pattern, stored low byte
            // first: frame 1 becomes 01 00 FF FF. A frame is 4 bytes, so Ramp(4) fills a 16-byte
            // buffer.
            const auto u = static_cast<uint16_t>(v);
            bytes.push_back(static_cast<uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        }
    }
    return bytes;
}

TEST_F(SoundTest, FormatsFollowTheDeviceAndTheCooperativeLevel) {
    OpenDevice open;
    host::WaveFormat format{};
    ASSERT_EQ(open.primary->GetFormat(&format), host::SOUND_OK);
    const host::WaveFormat initial = host::DefaultPrimaryFormat();
    EXPECT_EQ(std::memcmp(&format, &initial, sizeof format), 0);

    const host::WaveFormat wanted = host::PcmFormat(22050, 2, 16);
    // A valid format is refused for the level alone. The exclusive level is then put back, so that
    // the next refusal comes from the format itself.
    open.device->SetCooperativeLevel(0, host::SOUND_COOP_NORMAL);
    EXPECT_EQ(open.primary->SetFormat(wanted), host::SOUND_ERR_NOT_ALLOWED);
    open.device->SetCooperativeLevel(0, host::SOUND_COOP_EXCLUSIVE);
    host::WaveFormat zeroRate = wanted;
    zeroRate.sampleRate = 0;
    // The byte rate is cleared along with the sample rate to keep the two consistent, leaving the
    // zero rate as the thing to refuse.
    zeroRate.avgBytesPerSec = 0;
    EXPECT_EQ(open.primary->SetFormat(zeroRate), host::SOUND_ERR_INVALID);
    ASSERT_EQ(open.primary->GetFormat(&format), host::SOUND_OK);
    // The default rate equals the wanted one, so this line cannot show whether a refused format
    // slipped in; the sample width on the next line can.
    EXPECT_EQ(format.sampleRate, 22050u);
    EXPECT_EQ(format.bitsPerSample, 8);  // the refused format changed nothing
    EXPECT_EQ(open.primary->SetFormat(wanted), host::SOUND_OK);
    ASSERT_EQ(open.primary->GetFormat(&format), host::SOUND_OK);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.channels, 2);
}

TEST_F(SoundTest, DescribedHardwareShapesCapsAndFormats) {
    host::SoundDeviceDesc desc = host::DefaultSoundDevice();
    desc.stereo = false;
    desc.emulated = true;
    desc.hardwareStaticBuffers = 2;
    desc.hardwareMemory = 1000;
    // The description is set before the device is opened, so that the device is created under it.
    host::SetSoundDevice(desc);
    OpenDevice open;
    host::SoundCaps caps{};
    ASSERT_EQ(open.device->GetCaps(&caps), host::SOUND_OK);
    EXPECT_FALSE(caps.flags & host::SOUNDCAPS_PRIMARY_STEREO);
    EXPECT_TRUE(caps.flags & host::SOUNDCAPS_PRIMARY_16BIT);
    EXPECT_TRUE(caps.flags & host::SOUNDCAPS_EMULATED_DRIVER);
    // The level is exclusive here, so the refusal comes from the two channels on a device
    // described as mono.
    EXPECT_EQ(open.primary->SetFormat(host::PcmFormat(22050, 2, 16)), host::SOUND_ERR_INVALID);

    // Static buffers go to hardware while a buffer and the memory are free.
    const host::WaveFormat mono = host::PcmFormat(22050, 1, 16);
    // The first buffer takes 600 of the 1000 bytes and one of the two hardware buffers. The second
    // finds a buffer free but too little memory, and is still created, just not in hardware.
    host::SoundBuffer* a = open.Make(600, mono, host::SOUNDBUF_STATIC);
    host::SoundBuffer* b = open.Make(600, mono, host::SOUNDBUF_STATIC);
    host::SoundBufferCaps bufferCaps{};
    a->GetCaps(&bufferCaps);
    EXPECT_TRUE(bufferCaps.flags & host::SOUNDBUF_LOC_HARDWARE);
    b->GetCaps(&bufferCaps);
    EXPECT_FALSE(bufferCaps.flags & host::SOUNDBUF_LOC_HARDWARE);  // 400 bytes left
    open.device->GetCaps(&caps);
    // Only the first buffer counts against the hardware: 2 - 1 = 1 buffer and 1000 - 600 = 400
    // bytes.
    EXPECT_EQ(caps.freeHardwareStaticBuffers, 1u);
    EXPECT_EQ(caps.freeHardwareMemory, 400u);
    a->Release();
    open.device->GetCaps(&caps);
    EXPECT_EQ(caps.freeHardwareStaticBuffers, 2u);
    EXPECT_EQ(caps.freeHardwareMemory, 1000u);
    b->Release();

    // A forced format is what the primary buffer plays whatever it is told.
    desc = host::DefaultSoundDevice();
    desc.forceFormat = true;
    desc.forcedFormat = host::PcmFormat(11025, 1, 16);
    host::SetSoundDevice(desc);
    OpenDevice forced;
    // The call reports success although the format is not taken, so a caller has to read the
    // format back to learn what is really played.
    EXPECT_EQ(forced.primary->SetFormat(host::PcmFormat(22050, 2, 16)), host::SOUND_OK);
    host::WaveFormat format{};
    forced.primary->GetFormat(&format);
    EXPECT_EQ(format.sampleRate, 11025u);
    EXPECT_EQ(format.channels, 1);
}

TEST_F(SoundTest, LockHandsOutWrappedRegionsAndUnlockChecksThem) {
    OpenDevice open;
    host::SoundBuffer* buffer = open.Make(16, host::PcmFormat(22050, 2, 16), 0);
    Fill(buffer, Ramp(4));
    void* first = nullptr;
    void* second = nullptr;
    uint32_t n1 = 0, n2 = 0;
    // Eight bytes from offset 12 of a 16-byte ring: 4 reach the end and the other 4 start again at
    // offset 0.
    ASSERT_EQ(buffer->Lock(12, 8, &first, &n1, &second, &n2, 0), host::SOUND_OK);
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    const auto* bytes = static_cast<const uint8_t*>(first);
    EXPECT_EQ(bytes[0], 3);  // frame 3's left sample, then frame 0 in the second region
    EXPECT_EQ(static_cast<const uint8_t*>(second)[0], 0);
    void* again = nullptr;
    EXPECT_EQ(buffer->Lock(0, 4, &again, &n1, nullptr, nullptr, 0), host::SOUND_ERR_ALREADY_LOCKED);
    // Unlock wants the pointer that Lock gave as the first region. The failed attempt does not end
    // the lock, as the proper Unlock below still succeeds.
    EXPECT_EQ(buffer->Unlock(second, 4, nullptr, 0), host::SOUND_ERR_NOT_LOCKED);
    std::memset(first, 0x11, 4);
    std::memset(second, 0x22, 4);
    ASSERT_EQ(buffer->Unlock(first, 4, second, 4), host::SOUND_OK);
    // Locking the whole ring shows where the two writes landed: 0x22 in bytes 0 to 3, 0x11 in
    // bytes 12 to 15, and frame 1 still at byte 4.
    ASSERT_EQ(buffer->Lock(0, 16, &first, &n1, &second, &n2, 0), host::SOUND_OK);
    bytes = static_cast<const uint8_t*>(first);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[12], 0x11);
    EXPECT_EQ(bytes[4], 1);  // untouched
    // A count of 0 says nothing was written but still ends the lock, so the next Lock is refused
    // for its offset and not as a second lock.
    buffer->Unlock(first, 0, nullptr, 0);
    // Offsets run from 0 to 15 here; 16 is refused instead of wrapping to 0.
    EXPECT_EQ(buffer->Lock(16, 4, &first, &n1, &second, &n2, 0), host::SOUND_ERR_INVALID);
    buffer->Release();
}

TEST_F(SoundTest, CursorsAdvanceWithTheOutputAndTheOutputPlaysTheRing) {
    OpenDevice open;
    // The output and the ring share one format, so an output frame uses up one 4-byte ring frame
    // and the samples can be compared exactly.
    ASSERT_EQ(open.primary->SetFormat(host::PcmFormat(22050, 2, 16)), host::SOUND_OK);
    host::SoundBuffer* ring = open.Make(4096, host::PcmFormat(22050, 2, 16), 0);
    Fill(ring, Ramp(1024));
    host::CaptureSoundToMemory(true);
    // Starting from 1 proves that the zeros below were written by the call.
    uint32_t play = 1, write = 1;
    ring->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);  // stopped: both cursors together
    ASSERT_EQ(ring->Play(host::SOUND_PLAY_LOOPING), host::SOUND_OK);
    host::headless::AdvanceSound(100);  // the play cursor waits while the output fetches ahead
    ring->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    // 100 frames of 4 bytes have been fetched.
    EXPECT_EQ(write, 400u);
    host::headless::AdvanceSound(900);
    ring->GetCurrentPosition(&play, &write);
    EXPECT_EQ(write, 4000u);
    // After 1000 frames the write cursor is at 4000, and the play cursor trails it by the
    // write-ahead distance, converted from frames to bytes.
    EXPECT_EQ(play, 4000u - host::SOUND_WRITE_AHEAD_FRAMES * 4);
    host::headless::AdvanceSound(100);  // round the end of the ring
    ring->GetCurrentPosition(&play, &write);
    // The ring holds 1024 frames, so 1100 fetched frames leave the write cursor at 1100 - 1024 =
    // 76. The play cursor has not wrapped yet and so has the larger offset of the two.
    EXPECT_EQ(write, 76u * 4);
    EXPECT_EQ(play, (1100u - host::SOUND_WRITE_AHEAD_FRAMES) * 4);
    uint32_t status = 0;
    ring->GetStatus(&status);
    EXPECT_EQ(status, host::SOUND_STATUS_PLAYING | host::SOUND_STATUS_LOOPING);

    const host::CapturedSound captured = host::CapturedSoundCopy();
    EXPECT_EQ(captured.rate, 22050u);
    // The capture holds the fetched frames, two samples to a frame, and not just those the play
    // cursor has passed.
    ASSERT_EQ(captured.samples.size(), 2u * 1100);
    for (uint32_t i = 0; i < 1100; ++i) {
        // Frame 1024 of the capture is frame 0 of the ring again.
        ASSERT_EQ(captured.samples[2 * i], static_cast<int16_t>(i % 1024)) << i;
        ASSERT_EQ(captured.samples[2 * i + 1], -static_cast<int16_t>(i % 1024)) << i;
    }
    ring->Release();
}

TEST_F(SoundTest, VolumePanFrequencyAndTheEndOfAStaticBuffer) {
    OpenDevice open;
    open.primary->SetFormat(host::PcmFormat(22050, 2, 16));
    const host::WaveFormat mono = host::PcmFormat(22050, 1, 16);
    const uint32_t all = host::SOUNDBUF_STATIC | host::SOUNDBUF_CTRL_VOLUME |
                         host::SOUNDBUF_CTRL_PAN | host::SOUNDBUF_CTRL_FREQUENCY;
    host::SoundBuffer* buffer = open.Make(200, mono, all);
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 100; ++i) {
        // A ramp of 100 mono samples, 0, 100, 200 up to 9900, so a captured value tells which
        // sample was read.
        const auto v = static_cast<uint16_t>(i * 100);
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    Fill(buffer, bytes);
    // The volume is in hundredths of a decibel: -602 is -6.02 dB, a factor of 10^(-6.02 / 20), or
    // 0.5.
    EXPECT_EQ(buffer->SetVolume(-602), host::SOUND_OK);  // about half
    EXPECT_EQ(buffer->SetPan(host::SOUND_PAN_RIGHT), host::SOUND_OK);
    EXPECT_EQ(buffer->SetFrequency(44100), host::SOUND_OK);  // every second sample
    // Volumes above 0 are refused, and the refused call leaves -602 in force, as the halved
    // samples below show.
    EXPECT_EQ(buffer->SetVolume(1), host::SOUND_ERR_INVALID);
    host::CaptureSoundToMemory(true);
    buffer->Play(0);
    // At double speed the 100 samples last 50 output frames; the other 10 show what follows the
    // end.
    host::headless::AdvanceSound(60);
    uint32_t status = 1;
    buffer->GetStatus(&status);
    EXPECT_EQ(status, 0u);  // played to its end and stopped
    const host::CapturedSound captured = host::CapturedSoundCopy();
    ASSERT_EQ(captured.samples.size(), 120u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(captured.samples[2 * i], 0) << i;  // panned hard right
        // For i = 10 the output reads sample 20, which is 2000, and halves it to 1000. The
        // tolerance of 2 allows for rounding in the volume.
        EXPECT_NEAR(captured.samples[2 * i + 1], i * 2 * 100 / 2, 2) << i;
    }
    // Frame 55 lies past the end of the buffer; its right channel is checked, since the left is
    // silent anyway.
    EXPECT_EQ(captured.samples[2 * 55 + 1], 0);

    // A buffer without the controls refuses them.
    host::SoundBuffer* plain = open.Make(200, mono, host::SOUNDBUF_STATIC);
    // The values given here are ordinary ones, so the refusals come from the flags missing when
    // the buffer was made.
    EXPECT_EQ(plain->SetVolume(0), host::SOUND_ERR_NO_CONTROL);
    EXPECT_EQ(plain->SetPan(0), host::SOUND_ERR_NO_CONTROL);
    EXPECT_EQ(plain->SetFrequency(11025), host::SOUND_ERR_NO_CONTROL);
    plain->Release();
    buffer->Release();
}

TEST_F(SoundTest, DuplicatesShareTheSamplesAndPlayApart) {
    OpenDevice open;
    open.primary->SetFormat(host::PcmFormat(22050, 2, 16));
    const host::WaveFormat mono = host::PcmFormat(22050, 1, 16);
    host::SoundBuffer* original = open.Make(8, mono, host::SOUNDBUF_STATIC);
    Fill(original, {1, 0, 2, 0, 3, 0, 4, 0});
    host::SoundBuffer* copy = nullptr;
    ASSERT_EQ(open.device->DuplicateSoundBuffer(original, &copy), host::SOUND_OK);
    host::CaptureSoundToMemory(true);
    original->Play(0);
    // The original plays two frames alone before the copy starts, so the two cursors stay two
    // samples apart.
    host::headless::AdvanceSound(2);
    copy->Play(0);
    host::headless::AdvanceSound(4);
    // The original alone gives 1 and 2, both together give 3 + 1 and 4 + 2, then the original has
    // ended and the copy alone gives 3 and 4. Each value appears twice because a mono sample goes
    // to both channels. With a shared cursor the copy would not have begun again at 1.
    const std::vector<int16_t> expected = {1, 1, 2, 2, 3 + 1, 3 + 1, 4 + 2, 4 + 2, 3, 3, 4, 4};
    EXPECT_EQ(host::CapturedSoundCopy().samples, expected);
    copy->Release();
    original->Release();
}

TEST_F(SoundTest, LostBuffersRefuseUntilRestoredSilent) {
    OpenDevice open;
    host::SoundBuffer* ring = open.Make(64, host::PcmFormat(22050, 1, 8), 0);
    Fill(ring, std::vector<uint8_t>(64, 0xC0));
    ring->Play(host::SOUND_PLAY_LOOPING);
    host::headless::AdvanceSound(10);
    host::LoseSoundBuffers();
    uint32_t status = 0;
    ring->GetStatus(&status);
    // Losing the buffer also stops it: the playing and looping flags are gone, and just the lost
    // flag remains.
    EXPECT_EQ(status, host::SOUND_STATUS_LOST);
    void* first = nullptr;
    uint32_t n1 = 0;
    EXPECT_EQ(ring->Lock(0, 4, &first, &n1, nullptr, nullptr, 0), host::SOUND_ERR_LOST);
    EXPECT_EQ(ring->Play(host::SOUND_PLAY_LOOPING), host::SOUND_ERR_LOST);
    EXPECT_EQ(ring->Restore(), host::SOUND_OK);
    uint32_t play = 1;
    ring->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 0u);
    ASSERT_EQ(ring->Lock(0, 64, &first, &n1, nullptr, nullptr, 0), host::SOUND_OK);
    // Restore gives the memory back but not the samples: this byte held 0xC0 after Fill. A caller
    // has to fill the buffer again before playing it.
    EXPECT_EQ(static_cast<const uint8_t*>(first)[10], 0x80);  // silence for 8 bits
    ring->Unlock(first, 0, nullptr, 0);
    EXPECT_EQ(ring->Play(host::SOUND_PLAY_LOOPING), host::SOUND_OK);
    ring->Release();
}

TEST_F(SoundTest, CallsFailOnPurposeAndBuffersOutliveTheirDevice) {
    // The failure is not permanent: creation works again by the time OpenDevice is made below.
    host::FailSoundCall(host::SoundCall::CreateDevice, host::SOUND_ERR_NO_DEVICE);
    host::SoundDevice* device = nullptr;
    EXPECT_EQ(host::CreateSoundDevice(&device), host::SOUND_ERR_NO_DEVICE);
    EXPECT_EQ(device, nullptr);
    host::SoundDeviceDesc absent = host::DefaultSoundDevice();
    // A device described as absent gives the same error with no failure planned for it.
    absent.present = false;
    host::SetSoundDevice(absent);
    EXPECT_EQ(host::CreateSoundDevice(&device), host::SOUND_ERR_NO_DEVICE);
    host::SetSoundDevice(host::DefaultSoundDevice());

    // On the heap, so that the device can be destroyed in the middle of the test while the ring is
    // still held.
    auto* open = new OpenDevice;
    host::SoundBuffer* ring = open->Make(64, host::PcmFormat(22050, 1, 8), 0);
    // The count of 2 makes two Lock calls fail, and the third succeeds without any reset.
    host::FailSoundCall(host::SoundCall::Lock, host::SOUND_ERR_FAILED, 2);
    void* first = nullptr;
    uint32_t n1 = 0;
    EXPECT_EQ(ring->Lock(0, 4, &first, &n1, nullptr, nullptr, 0), host::SOUND_ERR_FAILED);
    EXPECT_EQ(ring->Lock(0, 4, &first, &n1, nullptr, nullptr, 0), host::SOUND_ERR_FAILED);
    ASSERT_EQ(ring->Lock(0, 4, &first, &n1, nullptr, nullptr, 0), host::SOUND_OK);
    ring->Unlock(first, 0, nullptr, 0);
    ring->Play(host::SOUND_PLAY_LOOPING);
    delete open;  // the device goes; the buffer stays a valid object that answers no more
    EXPECT_EQ(ring->Play(0), host::SOUND_ERR_NO_DEVICE);
    // Release returns the references left. The ring's own count still works after its device has
    // gone, so the caller must still release it.
    EXPECT_EQ(ring->Release(), 0u);
}

// Fills interleaved stereo, so count frames are 2 * count samples.
void Constant(int16_t* frames, uint32_t count, uint32_t, void*) {
    for (uint32_t i = 0; i < 2 * count; ++i) frames[i] = 20000;
}

TEST_F(SoundTest, TheAuxiliaryLineScalesOnlyItsOwnSource) {
    ASSERT_EQ(host::AuxDeviceCount(), 1u);
    host::AuxCaps caps;
    ASSERT_TRUE(host::GetAuxCaps(0, caps));
    EXPECT_TRUE(caps.support & host::AUXCAPS_VOLUME);
    EXPECT_FALSE(host::GetAuxCaps(1, caps));
    // Index 1 is one past the single line, which gives a different error from a line that has no
    // volume control.
    EXPECT_EQ(host::SetAuxVolume(1, 0), host::SOUND_ERR_INVALID);

    OpenDevice open;
    open.primary->SetFormat(host::PcmFormat(22050, 2, 16));
    open.primary->SetVolume(host::SOUND_VOLUME_MIN);  // the output volume leaves the line alone
    host::SetAuxSource(Constant, nullptr);
    // The low word is the left volume and the high word the right: full on the left, about half on
    // the right, so 20000 comes out as 20000 and 10000. The unsigned constant keeps the shift from
    // overflowing a signed int.
    ASSERT_EQ(host::SetAuxVolume(0, 0xFFFF | (32768u << 16)), host::SOUND_OK);
    host::CaptureSoundToMemory(true);
    host::headless::AdvanceSound(4);
    const host::CapturedSound captured = host::CapturedSoundCopy();
    ASSERT_EQ(captured.samples.size(), 8u);
    EXPECT_EQ(captured.samples[0], 20000);
    EXPECT_EQ(captured.samples[1], 10000);

    host::SoundDeviceDesc mute = host::DefaultSoundDevice();
    mute.auxVolume = false;
    host::SetSoundDevice(mute);
    ASSERT_TRUE(host::GetAuxCaps(0, caps));
    EXPECT_EQ(caps.support, 0u);
    EXPECT_EQ(host::SetAuxVolume(0, 0), host::SOUND_ERR_NO_CONTROL);
    // The source was set through a free function and not through the device, and OpenDevice's
    // destructor does not clear it, so it is taken away here.
    host::SetAuxSource(nullptr, nullptr);
}

TEST_F(SoundTest, TheHostClockPlaysTheOutputAndTheSettingWritesItToAWavFile) {
    testing_support::TempDir dir;
    host::Settings settings = testing_support::HeadlessSettings();
    settings.dumpSoundFile = dir.File("out.wav");
    // The file name is a setting handed to the host as it starts, hence the restart.
    RestartHost(settings);
    // With the manual clock off, the host clock drives the output: advancing it by 1000 ms at
    // 11025 Hz plays 11025 frames.
    host::headless::SetManualSoundClock(false);
    {
        OpenDevice open;
        open.primary->SetFormat(host::PcmFormat(11025, 1, 16));
        host::SoundBuffer* ring = open.Make(8, host::PcmFormat(11025, 1, 16), 0);
        Fill(ring, {0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0});
        ring->Play(host::SOUND_PLAY_LOOPING);
        host::AdvanceClock(1000);
        EXPECT_EQ(host::SoundFramesPlayed(), 11025u);
        ring->Release();
    }
    // The inner scope has already released the device; the host is stopped too before the file is
    // read.
    host::Stop();
    testing_support::WavFile wav;
    ASSERT_TRUE(testing_support::ReadWavFile(dir.File("out.wav"), wav));
    EXPECT_EQ(wav.format.sampleRate, 11025u);
    // The file is stereo although the primary buffer is mono, so a frame takes 4 bytes and holds
    // the same sample twice.
    EXPECT_EQ(wav.format.channels, 2);
    EXPECT_EQ(wav.format.bitsPerSample, 16);
    ASSERT_EQ(wav.data.size(), 11025u * 4);
    for (size_t i = 0; i < 8; ++i) {
        // The ring's four samples repeat: frame 5 is 5 % 4 = 1, which gives 0x10 * 2 = 0x20.
        EXPECT_EQ(testing_support::Sample16(wav.data, 2 * i), 0x10 * (1 + i % 4)) << i;
        EXPECT_EQ(testing_support::Sample16(wav.data, 2 * i + 1), 0x10 * (1 + i % 4)) << i;
    }
}

TEST(SoundEncoding, WavHeaderAndPcmFormats) {
    const host::WaveFormat format = host::PcmFormat(22050, 2, 16);
    // Two channels of 2 bytes make a 4-byte frame, and 22050 frames a second make 88200 bytes.
    EXPECT_EQ(format.blockAlign, 4);
    EXPECT_EQ(format.avgBytesPerSec, 88200u);
    EXPECT_TRUE(host::ValidPcmFormat(format));
    host::WaveFormat odd = format;
    // Three bytes contradict two 16-bit channels, which need 4, so the format must be rejected
    // although its other fields are unchanged.
    odd.blockAlign = 3;
    EXPECT_FALSE(host::ValidPcmFormat(odd));
    const uint8_t data[4] = {1, 2, 3, 4};
    const std::vector<uint8_t> wav = host::EncodeWav(format, data, 4);
    // A 44-byte header and 4 bytes of data.
    ASSERT_EQ(wav.size(), 48u);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(wav[4], 40);  // the length less 8
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    // The data length follows the "data" tag, low byte first, and the samples start at byte 44, so
    // byte 47 is the last of the four.
    EXPECT_EQ(wav[40], 4);
    EXPECT_EQ(wav[47], 4);
}

}  // namespace
