// The per-sample back end: its volume and pan tables, eight buffers per sample and the ninth play
// refused, the end scan's rules for looping, one-shot and kept voices, the frequencies, and a
// sample freed while it plays.
#include "sound/buffer_sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "sound/sound_driver.h"
#include "tests/support/sound_fixture.h"
#include "tools/wave_writer.h"

namespace {

// The tests drive the back end through its voice functions and check the result in BufferVoices,
// HardwareSamples and the host's own buffers. Open has to come first, because it starts the
// driver. Load then yields a slot, and StartBuffer ties one of that slot's buffers to a voice and
// returns the voice number that the setters and StopBuffer take. Ends are noticed when
// ScanBufferEnds runs, which reports them through RecordEnd into gEnds.
std::vector<int32_t> gEnds;
void RecordEnd(int32_t handle) {
    gEnds.push_back(handle);
}

class BufferSoundTest : public testing_support::SoundTest {
protected:
    void SetUp() override {
        testing_support::SoundTest::SetUp();
        // The device is described before Open starts the driver, so the driver already finds it
        // emulated.
        host::SoundDeviceDesc desc = host::DefaultSoundDevice();
        desc.emulated = true;  // every sample goes to this back end
        host::SetSoundDevice(desc);
        gEnds.clear();
    }
    void TearDown() override {
        // The pitch test has shut the driver down by the time this runs, so a second shutdown must
        // be accepted.
        ShutdownSoundDriver();
        testing_support::SoundTest::TearDown();
    }
    // The rate is the driver's output rate, and the pitch test shows that voice frequencies are
    // worked out from it. Tests that don't care about it use 22050.
    void Open(int32_t rate = 22050) {
        ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, rate), 0);
        StartSoundOutput();
        SetBufferEndCallback(RecordEnd);
    }
    // A sample of `frames` frames: its slot.
    int32_t Load(uint32_t frames) {
        std::vector<uint8_t> wave = tools::WaveImage(testing_support::Tone(frames, 40, 9000));
        uint8_t* image = wave.data();
        const int32_t id = LoadSample(&image, static_cast<uint32_t>(wave.size()), nullptr, 0, 0);
        EXPECT_GE(id, 0);
        // The bit marks a sample held by this back end. The low eight bits below it are the slot
        // number that StartBuffer and HardwareSamples use.
        EXPECT_TRUE(id & HARDWARE_SOUND_BIT);
        return id & 0xFF;
    }
    // Follows a voice to its slot and then to the buffer it plays on. The voice must have been
    // started and not yet stopped, since the record is read without a check.
    static host::SoundBuffer* BufferOf(int32_t voice) {
        const BufferVoice& v = BufferVoices[voice];
        return HardwareSamples[v.Slot].Buffers[v.Buffer];
    }
};

TEST_F(BufferSoundTest, TheTablesFollowTheLogCurves) {
    Open();
    struct Case {
        int32_t index;
        int32_t volume;
    };
    // These values fit -5000 * (1 - log2(index + 1) / 8). Index 15 gives log2(16) = 4, half of 8,
    // and so -2500.
    for (const Case c :
         {Case{0, -5000}, Case{15, -2500}, Case{63, -1250}, Case{127, -625}, Case{255, 0}})
        EXPECT_EQ(BufferVolumeTable[c.index], c.volume) << c.index;
    // Pan follows the same curve with 4 in place of 8 up to the centre at 15, and is then
    // mirrored. Index 2 gives -3018.8, cut to -3018, and index 16 is index 14 with its sign
    // changed.
    for (const Case c :
         {Case{0, -5000}, Case{1, -3750}, Case{2, -3018}, Case{3, -2500}, Case{14, -116},
          Case{15, 0}, Case{16, 116}, Case{29, 3750}, Case{30, 5000}})
        EXPECT_EQ(BufferPanTable[c.index], c.volume) << c.index;
}

TEST_F(BufferSoundTest, ASampleSoundsAtMostEightTimesAtOnce) {
    Open();
    const int32_t slot = Load(4000);
    // No voice is in use yet, so the voice numbers come out as 0 to 7 in order.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(StartBuffer(slot, 255, 15, 15, 256, 0), i);
    EXPECT_EQ(HardwareSamples[slot].BufferCount, 8u);
    // The mask has one bit for each buffer, so eight busy buffers make 0xFF.
    EXPECT_EQ(HardwareSamples[slot].BusyMask, 0xFFu);
    EXPECT_EQ(StartBuffer(slot, 255, 15, 15, 256, 0), -1) << "the ninth play";
    StartBufferOnce(slot, 255, 15, 15, 256, 0);
    // Voice 8 would be the next one taken. Its clear flags show that the refused start claimed no
    // voice.
    EXPECT_EQ(BufferVoices[8].Flags, 0u);
    StopBuffer(3);
    EXPECT_EQ(StartBuffer(slot, 255, 15, 15, 256, 0), 3) << "a stopped buffer is free again";
    EXPECT_EQ(HardwareSamples[slot].BufferCount, 8u);
    EXPECT_EQ(StartBuffer(-1, 255, 15, 15, 256, 0), -1);
    EXPECT_EQ(StartBuffer(77, 255, 15, 15, 256, 0), -1) << "a free slot";
    // A handle masked with 0xFF can give any number up to 255, so numbers with no slot behind them
    // must be refused.
    for (const int32_t past : {128, 255})
        EXPECT_EQ(StartBuffer(past, 255, 15, 15, 256, 0), -1) << past;
}

// 32 voices over the samples: with all of them playing or kept, the next start does not happen,
// though the sample has buffers to spare.
TEST_F(BufferSoundTest, WithAllThirtyTwoVoicesInUseTheNextStartIsRefused) {
    Open();
    std::vector<int32_t> slots;
    for (int i = 0; i < 5; ++i) slots.push_back(Load(4000));
    // Dividing by 8 gives each of the first four samples eight voices, 0 to 7 for the first and 24
    // to 31 for the fourth. The fifth sample stays unused, so its refusal is due to the voices
    // alone.
    for (int32_t v = 0; v < 32; ++v) EXPECT_EQ(StartBuffer(slots[v / 8], 255, 15, 15, 256, 0), v);
    EXPECT_EQ(StartBuffer(slots[4], 255, 15, 15, 256, 0), -1);
    // A start refused for want of a voice must not leave a buffer marked busy.
    EXPECT_EQ(HardwareSamples[slots[4]].BusyMask, 0u);
    StopBuffer(17);
    // Voice 17 belonged to the third sample and now serves the fifth, so voices are not tied to a
    // sample.
    EXPECT_EQ(StartBuffer(slots[4], 255, 15, 15, 256, 0), 17) << "the first free voice";
}

TEST_F(BufferSoundTest, TheEndScanFreesOneShotsReportsKeptVoicesAndLeavesLoops) {
    Open();
    const int32_t slot = Load(1000);
    const int32_t looping = StartBuffer(slot, 255, 15, 15, 256, PLAY_LOOP);
    const int32_t kept = StartBuffer(slot, 255, 15, 15, 256, 0);
    StartBufferOnce(slot, 255, 15, 15, 256, PLAY_LOOP);  // never loops
    // The other two starts took voices 0 and 1, so this one has voice 2.
    const int32_t once = 2;
    // The missing BVOICE_KEPT is what sets a one-shot apart: the scan frees such a voice itself.
    ASSERT_EQ(BufferVoices[once].Flags, BVOICE_IN_USE | BVOICE_PLAYING);
    // Several scans run after the short sample has ended, so a kept voice that reported on each
    // scan would show up as extra entries in gEnds.
    for (int scan = 0; scan < 5; ++scan) {
        host::headless::AdvanceSound(1500);
        ScanBufferEnds();
    }
    EXPECT_EQ(BufferVoices[looping].Flags, BVOICE_IN_USE | BVOICE_KEPT | BVOICE_PLAYING);
    EXPECT_EQ(BufferVoices[kept].Flags, BVOICE_IN_USE | BVOICE_KEPT) << "in use until stopped";
    EXPECT_EQ(BufferVoices[once].Flags, 0u);
    EXPECT_EQ(gEnds, std::vector<int32_t>{kept + HARDWARE_SOUND_BIT});
    // The kept voice is still in use, but its ended buffer no longer counts as busy. Only the
    // looping voice's bit is left.
    EXPECT_EQ(HardwareSamples[slot].BusyMask, 1u << BufferVoices[looping].Buffer);
    // Starting from 1 shows that the zero comes from the buffer.
    uint32_t position = 1;
    BufferOf(kept)->GetCurrentPosition(&position, nullptr);
    EXPECT_EQ(position, 0u) << "rewound for the next play";
    StopBuffer(looping);
    StopBuffer(kept);
    EXPECT_EQ(BufferVoices[looping].Flags, 0u);
    EXPECT_EQ(BufferVoices[kept].Flags, 0u);
    EXPECT_EQ(HardwareSamples[slot].BusyMask, 0u);
    ScanBufferEnds();
    EXPECT_EQ(gEnds.size(), 1u) << "a looping voice never reports an end";
}

TEST_F(BufferSoundTest, PitchesBecomeFrequenciesOfTheSamplesRate) {
    struct Case {
        int32_t outputRate;
        int32_t pitch;
        uint32_t frequency;
    };
    // The frequency is the output rate times pitch / 256, cut to a whole number: 11025 * 128 / 256
    // = 5512.5 becomes 5512.
    for (const Case c : {Case{22050, 512, 44100}, Case{22050, 256, 22050}, Case{11025, 256, 11025},
                         Case{11025, 128, 5512}}) {
        // Each case starts and ends its own driver, because the rate is given when the driver
        // starts. The sample has to be loaded again each time.
        Open(c.outputRate);
        const int32_t voice = StartBuffer(Load(2000), 255, 15, 15, c.pitch, 0);
        ASSERT_GE(voice, 0);
        uint32_t frequency = 0;
        BufferOf(voice)->GetFrequency(&frequency);
        EXPECT_EQ(frequency, c.frequency) << c.outputRate << " " << c.pitch;
        ShutdownSoundDriver();
    }
}

TEST_F(BufferSoundTest, SettersReachTheVoicesBuffer) {
    Open();
    // Volume 0 and pan 0 select the first entry of each table, so both read back as -5000 before
    // the setters run.
    const int32_t voice = StartBuffer(Load(2000), 0, 0, 15, 256, PLAY_LOOP);
    int32_t value = 1;
    BufferOf(voice)->GetVolume(&value);
    EXPECT_EQ(value, -5000);
    BufferOf(voice)->GetPan(&value);
    EXPECT_EQ(value, -5000);
    SetBufferPan(voice, 30);
    BufferOf(voice)->GetPan(&value);
    EXPECT_EQ(value, 5000);
    SetBufferVolume(voice, 127);
    BufferOf(voice)->GetVolume(&value);
    EXPECT_EQ(value, -625);
    SetBufferFlag(voice, PLAY_LOOP, 0);
    uint32_t status = 0;
    BufferOf(voice)->GetStatus(&status);
    EXPECT_FALSE(status & host::SOUND_STATUS_LOOPING);
}

TEST_F(BufferSoundTest, OnlyTheLoopFlagPlaysTheBufferAgain) {
    Open();
    const int32_t slot = Load(4000);
    struct Case {
        uint8_t started;  // the flags the voice was started with
        int32_t flag, on;
        bool looping;  // afterwards
    };
    // The first two rows change the loop flag itself. The other six change another flag, and
    // looping must stay as the voice was started.
    const Case cases[] = {
        {0, PLAY_LOOP, 1, true},           {PLAY_LOOP, PLAY_LOOP, 0, false},
        {0, PLAY_ANTIPHASE, 1, false},     {0, PLAY_REAR_COPY, 1, false},
        {0, PLAY_PRIORITY, 1, false},      {PLAY_LOOP, PLAY_ANTIPHASE, 0, true},
        {PLAY_LOOP, PLAY_PRIORITY, 0, true}, {PLAY_LOOP, PLAY_REAR_COPY, 1, true},
    };
    for (const Case& c : cases) {
        const int32_t voice = StartBuffer(slot, 255, 15, 15, 256, c.started);
        ASSERT_GE(voice, 0);
        SetBufferFlag(voice, c.flag, c.on);
        uint32_t status = 0;
        BufferOf(voice)->GetStatus(&status);
        EXPECT_EQ((status & host::SOUND_STATUS_LOOPING) != 0, c.looping)
            << "started " << int{c.started} << " flag " << c.flag << " on " << c.on;
        // Changing a flag must not stop the sound, even when looping is switched off.
        EXPECT_TRUE(status & host::SOUND_STATUS_PLAYING);
        StopBuffer(voice);
    }
    // A voice with no buffer behind it is left alone, whatever the flag.
    SetBufferFlag(-1, PLAY_LOOP, 1);
    // BUFFER_VOICE_COUNT is the first number past the last voice, as -1 is the one before the
    // first.
    SetBufferFlag(static_cast<int32_t>(BUFFER_VOICE_COUNT), PLAY_LOOP, 1);
    SetBufferFlag(-1, PLAY_ANTIPHASE, 1);
    SetBufferFlag(static_cast<int32_t>(BUFFER_VOICE_COUNT), PLAY_PRIORITY, 0);
}

TEST_F(BufferSoundTest, FreeingASampleStopsEveryBufferItPlaysOn) {
    Open();
    const int32_t slot = Load(3000);
    const int32_t other = Load(3000);
    std::vector<int32_t> voices;
    for (int i = 0; i < 3; ++i) voices.push_back(StartBuffer(slot, 255, 15, 15, 256, PLAY_LOOP));
    const int32_t keep = StartBuffer(other, 255, 15, 15, 256, PLAY_LOOP);
    // Freeing a loaded slot returns 0. Freeing it again finds nothing there and returns -1.
    EXPECT_EQ(FreeBufferSample(slot), 0);
    for (const int32_t v : voices) EXPECT_EQ(BufferVoices[v].Flags, 0u) << v;
    EXPECT_EQ(HardwareSamples[slot].Buffers[0], nullptr);
    EXPECT_EQ(HardwareSamples[slot].BufferCount, 0u);
    EXPECT_EQ(FreeBufferSample(slot), -1);
    EXPECT_EQ(BufferVoices[keep].Flags, BVOICE_IN_USE | BVOICE_KEPT | BVOICE_PLAYING);
    // The slot's next sample is not stopped through a voice of the old one.
    const int32_t again = Load(3000);
    EXPECT_EQ(again, slot);
    const int32_t fresh = StartBuffer(again, 255, 15, 15, 256, PLAY_LOOP);
    // The new voice takes the first free number, which was voices[0]. voices[1] is thus a stale
    // number that once played on this same slot, and stopping it must not reach the new sample.
    StopBuffer(voices[1]);
    EXPECT_EQ(BufferVoices[fresh].Flags, BVOICE_IN_USE | BVOICE_KEPT | BVOICE_PLAYING);
}

}  // namespace
