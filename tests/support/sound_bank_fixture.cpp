// The voice layer's fixture.
#include "tests/support/sound_bank_fixture.h"

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "platform/memory_pool.h"
#include "sound/buffer_sound.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"

namespace testing_support {

void SoundBankTest::SetUp() {
    SoundTest::SetUp();
    // The host is started again because the data root must be this fixture's own directory, where
    // the banks are written.
    RestartHost(HeadlessSettings(dir.path()));
}

// Takes things down in the reverse order of their start: the voices, then the driver, then the
// base fixture.
void SoundBankTest::TearDown() {
    StopSound();
    ShutdownSoundDriver();
    SoundTest::TearDown();
}

void SoundBankTest::WriteSet(const std::vector<tools::ResourceEntry>& entries) {
    // A failed assertion leaves only this helper; the calling test runs on unless it checks for
    // the failure itself.
    ASSERT_TRUE(tools::WriteResourceSet(dir.path(), TEST_SOUND_SET, entries));
}

void SoundBankTest::WriteBank(const std::vector<tools::SoundBankSample>& samples) {
    WriteSet(tools::SoundBankEntries(TEST_SOUND_BANK, samples));
}

int32_t SoundBankTest::Start(int32_t speakerMode) {
    // As every program does before it starts its sound: the pool and the file layer afresh.
    InitMemoryPool(nullptr, 0);
    int32_t result = 0;
    boxes = BoxesShownBy([&] {
        result = StartSound(0, TEST_SOUND_SET, TEST_SOUND_BANK, 22050, speakerMode, &Pool.PoolTop);
    });
    return result;
}

// Changes only the description, so call it before the device is opened.
void SoundBankTest::UseEmulatedDevice() {
    host::SoundDeviceDesc desc = host::DefaultSoundDevice();
    desc.emulated = true;
    host::SetSoundDevice(desc);
}

tools::SoundBankSample BankSample(const std::string& name, uint32_t frames, uint8_t voiceCount,
                                  uint8_t priority) {
    tools::SoundBankSample s;
    s.name = name;
    s.samples = Tone(frames, 50, 8000);
    s.voiceCount = voiceCount;
    s.priority = priority;
    return s;
}

std::vector<int32_t> SoundBankTest::Sounding() {
    std::vector<int32_t> out;
    // The low byte of a voice's SampleId is its index in HardwareSamples; a nonzero BusyMask means
    // it still sounds.
    for (int32_t i = 0; i < BankVoiceCount; ++i)
        if (HardwareSamples[Voices[i].SampleId & 0xFF].BusyMask) out.push_back(i);
    return out;
}

void SoundBankTest::Silence() {
    for (HardwareSample& s : HardwareSamples)
        for (host::SoundBuffer* b : s.Buffers)
            if (b) b->Stop();
    // Must follow the stops, so that the scan finds the buffers already ended.
    ScanBufferEnds();
    // StopBuffer takes an index, which the entry's distance from the start of the array gives.
    for (BufferVoice& v : BufferVoices)
        if (v.Flags & BVOICE_IN_USE) StopBuffer(static_cast<int32_t>(&v - BufferVoices));
}

}  // namespace testing_support
