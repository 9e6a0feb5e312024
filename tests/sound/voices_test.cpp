// The voice layer: banks loaded into voices (and the banks that must load as nothing), levels
// from the voice and its group, the play flags, the setters on idle and playing voices, sound off,
// and the end callback's speech gap.
#include "sound/voices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "platform/memory_pool.h"
#include "sound/buffer_sound.h"
#include "sound/commentary_tick.h"
#include "sound/mix_effect.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "sound/tunnel_echo.h"
#include "tests/support/sound_bank_fixture.h"
#include "tools/wave_writer.h"

namespace {

using testing_support::BankSample;
using tools::SoundBankSample;

// Each test writes a bank, starts the driver on it with Start(), then checks the globals the load
// filled: Voices, MixSlots, MixChannels. The bank below fixes the voice numbers that the tests
// use: ONE is voices 0 and 1, TWO is voice 2 and THREE is voice 3.
class VoicesTest : public testing_support::SoundBankTest {
protected:
    // Three entries, four voices: ONE twice, TWO with priority, THREE with a second image.
    std::vector<SoundBankSample> Bank() {
        // The samples' lengths differ (1000, 2000, 3000), so a test can tell from a length alone
        // which entry a slot or channel holds.
        SoundBankSample three = BankSample("THREE", 3000);
        three.image = three.samples;
        return {BankSample("ONE", 1000, 2), BankSample("TWO", 2000, 1, 1), three};
    }
    // The device volume of the buffer a voice plays on (emulated device).
    static int32_t BufferVolumeOf(const Voice& voice) {
        // Call this on a playing voice only. The low byte of Channel picks the BufferVoices entry,
        // which names the slot and the buffer inside it; an idle voice's Channel of -1 would be
        // masked to 255 and read an entry that isn't its own.
        int32_t volume = 1;
        const BufferVoice& v = BufferVoices[voice.Channel & 0xFF];
        HardwareSamples[v.Slot].Buffers[v.Buffer]->GetVolume(&volume);
        return volume;
    }
};

TEST_F(VoicesTest, ABankBecomesItsVoicesInBankOrder) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    EXPECT_EQ(boxes, "");
    ASSERT_EQ(BankEntryCount, 3);
    ASSERT_EQ(BankVoiceCount, 4);
    // ONE's two voices share one loaded sample, while TWO has a sample of its own.
    EXPECT_EQ(Voices[0].SampleId, Voices[1].SampleId);
    EXPECT_NE(Voices[1].SampleId, Voices[2].SampleId);
    EXPECT_EQ(Voices[2].Priority, 1);
    EXPECT_EQ(Voices[0].Priority, 0);
    EXPECT_EQ(MixSlots[Voices[3].SampleId].flags & SLOT_HAS_IMAGE, 0)
        << "the second image is for the second-image speaker mode only";
    // The state of a freshly loaded voice: no channel (-1), full volume and both sides level at
    // 15. A pitch of 256 plays the sample at its own rate. OwnsSample is 1 even for the two voices
    // that share a sample.
    for (int i = 0; i < 4; ++i) {
        const Voice& v = Voices[i];
        EXPECT_EQ(v.Channel, -1);
        EXPECT_EQ(v.Pitch, 256);
        EXPECT_EQ(v.Volume, 255);
        EXPECT_EQ(v.Left, 15);
        EXPECT_EQ(v.Right, 15);
        EXPECT_EQ(v.OwnsSample, 1);
        EXPECT_EQ(v.Playing, 0);
    }
    for (const uint16_t volume : SoundState.GroupVolume) EXPECT_EQ(volume, 255);
    EXPECT_EQ(SoundState.FalloffDistance, 1024);
    EXPECT_EQ(SoundState.PanWidth, 240);
    EXPECT_EQ(CommentaryVoice.Channel, 255);
    EXPECT_EQ(SpeechQueueTickOn.load(), 0);
    EXPECT_EQ(SoundOutputRunning.load(), 1);
}

// Same bank as the test above; only the speaker mode given to Start differs, so the flag on
// THREE's slot must come from the mode.
TEST_F(VoicesTest, TheSecondImageIsTakenInTheSecondImageMode) {
    WriteBank(Bank());
    ASSERT_EQ(Start(SPEAKER_QSOUND), 1) << boxes;
    EXPECT_NE(MixSlots[Voices[3].SampleId].flags & SLOT_HAS_IMAGE, 0);
}

// Each case spoils one thing in a good bank. Start must return 0 in all of them, even where no box
// is shown, and the voices loaded before the fault keep their samples.
TEST_F(VoicesTest, SpoiltBanksLoadAsNothingAndSayWhichFile) {
    struct Case {
        const char* what;
        std::function<std::vector<tools::ResourceEntry>(std::vector<SoundBankSample>)> entries;
        const char* box;
        int32_t voicesMade;  // voices with a sample
    };
    auto plain = [](std::vector<SoundBankSample> s) {
        return tools::SoundBankEntries(testing_support::TEST_SOUND_BANK, s);
    };
    // Entry 0 of the set is the bank file itself, so this swaps the bank and leaves the wave files
    // as they were.
    auto withBank = [plain](std::vector<uint8_t> bank) {
        return [plain, bank](std::vector<SoundBankSample> s) {
            auto entries = plain(s);
            entries[0].bytes = bank;
            return entries;
        };
    };
    // Drops one file by name while the bank file still lists it, so the load finds the entry but
    // not its data.
    auto without = [plain](const char* name) {
        return [plain, name](std::vector<SoundBankSample> s) {
            auto entries = plain(s);
            std::erase_if(entries, [name](const tools::ResourceEntry& e) { return e.name == name; });
            return entries;
        };
    };
    const std::vector<SoundBankSample> bank = Bank();
    std::vector<uint8_t> overAnnounced = tools::SoundBankFile(bank);
    overAnnounced[0] = 40;  // forty entries announced, three held
    std::vector<uint8_t> cut = tools::SoundBankFile(bank);
    cut.resize(2);
    // Where the announced voice count disagrees with the entries, the smaller number is made: 9
    // announced gives 4, 2 announced gives 2. A missing TWO.wav ends the load, leaving just ONE's
    // two voices. The missing second image counts as an error although this speaker mode doesn't
    // use it, and leaves THREE without a sample.
    const Case cases[] = {
        {"no bank file", without("TESTBANK.vhd"), "\"Error\": Cannot load sample TESTBANK.vhd\n",
         0},
        {"a bank file shorter than its header", withBank(cut),
         "\"Error\": Cannot load sample TESTBANK.vhd\n", 0},
        {"more entries announced than held", withBank(overAnnounced),
         "\"Error\": Cannot load sample TESTBANK.vhd\n", 0},
        {"more voices announced than the entries make", withBank(tools::SoundBankFile(bank, 9)),
         "", 4},
        {"fewer voices announced than the entries make", withBank(tools::SoundBankFile(bank, 2)),
         "", 2},
        {"a missing sample", without("TWO.wav"), "\"Error\": Cannot load sample TWO.wav\n", 2},
        {"a missing second image", without("THREE.wiv"),
         "\"Error\": Cannot load image THREE.wiv\n", 3},
        {"an image whose data runs past its end",
         [plain](std::vector<SoundBankSample> s) {
             auto entries = plain(s);
             entries[2].bytes.resize(entries[2].bytes.size() / 2);  // ONE.wav, TWO.wav: index 2
             return entries;
         },
         "\"Error\": Cannot load sample TWO.wav\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSet(c.entries(bank));
        EXPECT_EQ(Start(), 0);
        EXPECT_EQ(boxes, c.box);
        int32_t made = 0;
        // A SampleId of 0xFFFFFFFF marks a voice that got no sample, so the count covers voices
        // really loaded and not just those the bank has room for.
        for (uint32_t i = 0; i < BankVoiceCount; ++i)
            if (Voices[i].SampleId != 0xFFFFFFFFu) ++made;
        EXPECT_EQ(made, c.voicesMade);
        // Stops the sound even after a failed start, so the next case doesn't begin on top of this
        // one's voices.
        StopSound();
    }
}

TEST_F(VoicesTest, ABankOfNoEntriesLoadsAsNoVoices) {
    // A bank file of its header alone: nothing announced, nothing to make.
    WriteBank({});
    // An empty bank is a success, unlike the spoilt ones: Start returns 1, no box appears, and
    // StopSound has a running driver to stop.
    EXPECT_EQ(Start(), 1);
    EXPECT_EQ(boxes, "");
    EXPECT_EQ(BankEntryCount, 0);
    EXPECT_EQ(BankVoiceCount, 0);
    EXPECT_EQ(StopSound(), 1);
}

// A sample that is found but refused, here for having two channels, is handled differently from a
// missing file: no box is shown and the load goes on. Start still returns 0, and the voice keeps
// its place so that later voice numbers don't shift.
TEST_F(VoicesTest, ARefusedSampleLeavesTheVoicesAfterItInPlace) {
    std::vector<SoundBankSample> bank = Bank();
    auto entries = tools::SoundBankEntries(testing_support::TEST_SOUND_BANK, bank);
    tools::WaveImageOptions stereo;
    stereo.channels = 2;
    entries[2].bytes = tools::WaveImage(bank[1].samples, stereo);  // TWO.wav: refused
    WriteSet(entries);
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(boxes, "");
    ASSERT_EQ(BankVoiceCount, 4);
    EXPECT_EQ(Voices[2].SampleId, 0xFFFFFFFFu);
    EXPECT_EQ(PlayVoice(Voices[2]), 0);
    EXPECT_EQ(MixSlots[Voices[3].SampleId].length, 3000u) << "THREE keeps voice 3";
}

// The bank is good and the device is marked absent before Start, so the failure can only come from
// the missing device.
TEST_F(VoicesTest, WithSoundOffNothingPlays) {
    WriteBank(Bank());
    host::SoundDeviceDesc none = host::DefaultSoundDevice();
    none.present = false;
    host::SetSoundDevice(none);
    EXPECT_EQ(Start(), 0);
    Voice voice{};
    InitVoice(voice, 0, 256, 255, 15, 15, 0, 0);
    EXPECT_EQ(PlayVoice(voice), 0);
    // Playing is forced to 1 because StopVoice also returns 0 for an idle voice; this way the 0
    // shows that sound is off.
    voice.Playing = 1;
    EXPECT_EQ(StopVoice(voice), 0);
    SetGroupVolume(0, 3);
    EXPECT_EQ(StopSound(), 0);
}

TEST_F(VoicesTest, AChannelsLevelIsTheVoiceScaledByItsGroup) {
    UseEmulatedDevice();
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    Voice& v = Voices[0];
    SetVoiceGroup(v, SOUND_GROUP_MENU);
    EXPECT_EQ(v.Group(), SOUND_GROUP_MENU);
    SetGroupVolume(SOUND_GROUP_MENU, 128);
    ASSERT_EQ(PlayVoice(v), 1);
    // The level is voice volume times group volume over 255, here 255 * 128 / 255 = 128, then
    // looked up in the device's volume table.
    EXPECT_EQ(BufferVolumeOf(v), BufferVolumeTable[128]);
    SetGroupVolume(SOUND_GROUP_MENU, 0);
    EXPECT_EQ(BufferVolumeOf(v), BufferVolumeTable[0]);
    EXPECT_EQ(v.Playing, 1) << "a silent group keeps playing";
    SetGroupVolume(4, 255);
    EXPECT_EQ(BufferVolumeOf(v), BufferVolumeTable[0]) << "group 4 is ignored";
    // Lifts the menu group from 0 back to 255, so the next check sees the voice's own volume
    // unscaled.
    SetAllGroupVolumes(255);
    SetVoiceVolume(v, 63);
    EXPECT_EQ(BufferVolumeOf(v), BufferVolumeTable[63]);
    SetVoiceVolume(v, 300);
    EXPECT_EQ(v.Volume, 63) << "a volume outside 0..255 keeps the old one";
    AddGroupVolume(SOUND_GROUP_MENU, -128);
    // The group is now 255 - 128 = 127, so the level is 63 * 127 / 255 = 31, rounded down.
    EXPECT_EQ(BufferVolumeOf(v), BufferVolumeTable[63 * 127 / 255]);
    // There are four groups: a voice sent to group 4 stays in its own, and group 4 reaches nobody.
    SetVoiceGroup(v, 4);
    EXPECT_EQ(v.Group(), SOUND_GROUP_MENU);
    SetGroupVolume(4, 0);
    EXPECT_EQ(BufferVolumeOf(v), BufferVolumeTable[63 * 127 / 255]);
}

TEST_F(VoicesTest, TheGroupVolumesReachEveryMixerChannelChannelZeroAmongThem) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    Voice& first = Voices[0];
    Voice& second = Voices[2];
    SetVoiceGroup(first, SOUND_GROUP_MENU);
    SetVoiceGroup(second, SOUND_GROUP_MENU);
    ASSERT_EQ(PlayVoice(first), 1);
    ASSERT_EQ(PlayVoice(second), 1);
    // Channel 0 is a valid channel, as idle is -1. Pinning one voice to it catches a group change
    // that treats 0 as no channel.
    ASSERT_EQ(first.Channel, 0);
    ASSERT_EQ(second.Channel, 1);
    struct Case {
        const char* what;
        std::function<void()> change;
        uint8_t level;  // the channel's volume, 0..255 kept as 0..31
    };
    // The cases build on each other: the last one starts from the 64 set before it, giving 64 - 32
    // = 32, kept as 4. Both voices are at 255, so the group's volume passes through unscaled.
    const Case cases[] = {
        {"the group at 128", [] { SetGroupVolume(SOUND_GROUP_MENU, 128); }, 128 >> 3},
        {"every group at 64", [] { SetAllGroupVolumes(64); }, 64 >> 3},
        {"the group down by 32", [] { AddGroupVolume(SOUND_GROUP_MENU, -32); }, 32 >> 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        for (const Voice* v : {&first, &second}) {
            ASSERT_NE(MixChannels[v->Channel].record, nullptr);
            EXPECT_EQ(MixChannels[v->Channel].record->volume, c.level) << "channel " << v->Channel;
        }
    }
}

TEST_F(VoicesTest, AddVoiceVolumeStaysWithinItsBounds) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    struct Case {
        uint8_t volume;
        int32_t delta;
        uint8_t after;
    };
    // A sum outside 0..255 is dropped, not clamped: 250 + 10 leaves 250 and 5 - 10 leaves 5. The
    // bounds themselves are allowed, as 0 + 255 shows.
    for (const Case c : {Case{250, 10, 250}, Case{5, -10, 5}, Case{100, 10, 110}, Case{0, 255, 255}}) {
        Voice& v = Voices[0];
        // The starting volume is written straight into the stopped voice, then PlayVoice makes it
        // playing again, since volume changes are ignored on an idle voice.
        StopVoice(v);
        v.Volume = c.volume;
        ASSERT_EQ(PlayVoice(v), 1);
        AddVoiceVolume(v, c.delta);
        EXPECT_EQ(v.Volume, c.after) << int{c.volume} << " + " << c.delta;
    }
}

TEST_F(VoicesTest, VoiceAndGroupVolumesTakeTheWholeRangeUpTo255AndNoMore) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    Voice& v = Voices[0];
    SetVoiceGroup(v, SOUND_GROUP_MENU);
    ASSERT_EQ(PlayVoice(v), 1);
    struct Case {
        const char* what;
        std::function<void()> change;
        uint8_t voice;   // the voice's volume after the change
        uint16_t group;  // its group's volume after the change
    };
    // Order matters: each case starts from the volumes the one before it left, so the two expected
    // values are running totals.
    const Case cases[] = {
        {"the voice set to 255", [&] { SetVoiceVolume(v, 255); }, 255, 255},
        {"the voice set to 256", [&] { SetVoiceVolume(v, 256); }, 255, 255},
        {"the voice set to 0", [&] { SetVoiceVolume(v, 0); }, 0, 255},
        {"the voice set to -1", [&] { SetVoiceVolume(v, -1); }, 0, 255},
        {"the voice set to 128", [&] { SetVoiceVolume(v, 128); }, 128, 255},
        {"the group down to 200", [] { AddGroupVolume(SOUND_GROUP_MENU, -55); }, 128, 200},
        {"the group up by 55 to 255", [] { AddGroupVolume(SOUND_GROUP_MENU, 55); }, 128, 255},
        {"the group up past 255", [] { AddGroupVolume(SOUND_GROUP_MENU, 1); }, 128, 255},
        {"the group down by 255 to 0", [] { AddGroupVolume(SOUND_GROUP_MENU, -255); }, 128, 0},
        {"the group down past 0", [] { AddGroupVolume(SOUND_GROUP_MENU, -1); }, 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(v.Volume, c.voice);
        EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_MENU], c.group);
        // The channel is told the voice's volume scaled by its group's.
        ASSERT_NE(MixChannels[v.Channel].record, nullptr);
        // For example, voice 128 and group 200 give 128 * 200 / 255 = 100, which the channel keeps
        // as 100 >> 3 = 12.
        EXPECT_EQ(MixChannels[v.Channel].record->volume, (c.voice * c.group / 255) >> 3);
    }
}

TEST_F(VoicesTest, IdleVoicesTakeAPitchButNoVolumeOrPan) {
    UseEmulatedDevice();
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    Voice& v = Voices[2];
    // A one-shot leaves the voice idle, with no channel stored, so the setters below have nothing
    // playing to act on through it.
    PlayVoiceOnce(v);
    EXPECT_EQ(v.Channel, -1);
    EXPECT_EQ(v.Playing, 0);
    SetVoiceVolume(v, 10);
    SetVoicePan(v, 0, 30);
    EXPECT_EQ(v.Volume, 255);
    EXPECT_EQ(v.Left, 15);
    SetVoicePitch(v, 512);
    EXPECT_EQ(v.Pitch, 512);
    for (const int32_t bad : {0, 2048}) {
        SetVoicePitch(v, bad);
        EXPECT_EQ(v.Pitch, 512) << bad;
    }
    for (const int32_t edge : {1, 2047}) {
        SetVoicePitch(v, edge);
        EXPECT_EQ(v.Pitch, edge) << "the valid pitches run from 1 to 2047";
    }
    SetVoicePitch(v, 512);
    PlayVoiceOnce(v);  // on the sample's second buffer: the first one still plays
    uint32_t frequency = 0;
    HardwareSamples[v.SampleId & 0xFF].Buffers[1]->GetFrequency(&frequency);
    // 512 is twice the normal pitch of 256, so the 22050 Hz sample plays at 44100.
    EXPECT_EQ(frequency, 44100u) << "the next one-shot plays at the stored pitch";

    // On a playing voice a pitch out of range is sent again all the same.
    Voice& looping = Voices[0];
    ASSERT_EQ(PlayVoice(looping), 1);
    host::SoundBuffer* buffer = HardwareSamples[BufferVoices[looping.Channel & 0xFF].Slot]
                                    .Buffers[BufferVoices[looping.Channel & 0xFF].Buffer];
    // Changes the buffer's rate behind the voice's back. The rejected pitch of 0 then makes the
    // stored 256 go out again, which brings the rate back to 22050.
    buffer->SetFrequency(8000);
    SetVoicePitch(looping, 0);
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
    // Pan levels are clamped to 0..30, unlike volumes, which are dropped when out of range.
    SetVoicePan(looping, -4, 99);
    EXPECT_EQ(looping.Left, 0);
    EXPECT_EQ(looping.Right, 30);
    int32_t pan = 0;
    buffer->GetPan(&pan);
    EXPECT_EQ(pan, BufferPanTable[0]);
    // A buffer of its own is panned by the left level, at most 29.
    struct Case {
        int32_t left, stored, sent;
    };
    for (const Case c : {Case{28, 28, 28}, Case{29, 29, 29}, Case{30, 30, 29}, Case{40, 30, 29}}) {
        SetVoicePan(looping, c.left, 15);
        EXPECT_EQ(looping.Left, c.stored) << c.left;
        buffer->GetPan(&pan);
        EXPECT_EQ(pan, BufferPanTable[c.sent]) << c.left;
    }
}

TEST_F(VoicesTest, ThePlayFlagsAreComposedFromTheVoice) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    // The three channel flags come from three places: priority from the bank, loop from ExtraFlags
    // and antiphase from SetVoiceFlags. Setting the group afterwards must leave the voice's flags
    // alone.
    Voice& v = Voices[2];  // priority
    SetVoiceFlags(v, PLAY_ANTIPHASE);
    v.ExtraFlags = PLAY_LOOP;
    SetVoiceGroup(v, 3);
    EXPECT_EQ(v.Flags(), PLAY_ANTIPHASE);
    EXPECT_EQ(v.Group(), 3);
    ASSERT_EQ(PlayVoice(v), 1);
    const uint16_t flags = MixChannels[v.Channel].record->flags;
    EXPECT_TRUE(flags & MIXCH_PRIORITY);
    EXPECT_TRUE(flags & MIXCH_LOOP);
    EXPECT_TRUE(flags & MIXCH_ANTIPHASE);
    EXPECT_EQ(StopVoice(v), 1);
    EXPECT_EQ(StopVoice(v), 0);

    Voice& once = Voices[0];
    SetVoiceFlags(once, PLAY_LOOP | PLAY_ANTIPHASE);
    PlayVoiceOnce(once);
    int found = 0;
    // PlayVoiceOnce stores no channel in the voice, so its channel is found by ONE's length of
    // 1000. The count at the end keeps the test from passing when nothing matched.
    for (const MixChannelEntry& entry : MixChannels) {
        if (entry.record == nullptr || entry.record->length != 1000) continue;
        ++found;
        EXPECT_FALSE(entry.record->flags & MIXCH_LOOP) << "a one-shot never loops";
        EXPECT_FALSE(entry.record->flags & MIXCH_ANTIPHASE);
    }
    EXPECT_EQ(found, 1);
}

TEST_F(VoicesTest, TheFlagsAndGroupForAllVoicesReachEveryBankVoiceAndNothingBeyond) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    // The next block of the pool lies right after the bank's four voices.
    uint8_t* after = AllocMemory(2 * sizeof(Voice));
    // The check for stray writes only means something if this block touches the last voice, so
    // that is asserted before the pattern is laid down.
    ASSERT_EQ(after, reinterpret_cast<uint8_t*>(Voices + BankVoiceCount));
    std::memset(after, 0x5A, 2 * sizeof(Voice));

    SetAllVoicesGroup(SOUND_GROUP_SPEECH);
    SetAllVoicesFlags(PLAY_ANTIPHASE);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Voices[i].Group(), SOUND_GROUP_SPEECH) << "voice " << i;
        EXPECT_EQ(Voices[i].Flags(), PLAY_ANTIPHASE) << "voice " << i;
    }
    SetAllVoicesFlags(0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Voices[i].Flags(), 0) << "voice " << i;
        EXPECT_EQ(Voices[i].Group(), SOUND_GROUP_SPEECH) << "the group stays, voice " << i;
    }
    for (size_t b = 0; b < 2 * sizeof(Voice); ++b)
        ASSERT_EQ(after[b], 0x5A) << "byte " << b << " past the bank's last voice";
}

TEST_F(VoicesTest, TheEndOfTheCommentaryChannelStartsTheSpeechGap) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    struct Case {
        int32_t commentaryChannel;
        int32_t ended;
        int8_t gap;
    };
    // The whole channel value is compared, not part of it. The pair -1 and 0x3FF would match if
    // only the low ten bits were looked at, and 255 is what Start leaves in the commentary voice.
    // The ended count goes up whether or not the channel matches.
    for (const Case c : {Case{5, 5, 24}, Case{5, 6, -1}, Case{0x405, 0x405, 24}, Case{255, 0, -1},
                         Case{-1, 0x3FF, -1}}) {
        // Set back to -1 each time, so a gap left by an earlier case can't pass for one started
        // here.
        SoundState.SpeechGap = -1;
        CommentaryVoice.Channel = c.commentaryChannel;
        const uint32_t before = SoundState.EndedCount;
        SampleEndCallback(c.ended);
        EXPECT_EQ(SoundState.EndedCount, before + 1);
        EXPECT_EQ(SoundState.SpeechGap, c.gap) << c.commentaryChannel << " " << c.ended;
    }
}

TEST_F(VoicesTest, TheReverbDepthIsHalvedIntoTheEffectLevel) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    TurnReverbOn();
    EXPECT_EQ(MixEffectOn.load(), 1);
    struct Case {
        int32_t depth;
        uint8_t shift;
    };
    // Depths past either end act like the nearest valid one: 400 gives the same shift as 255, and
    // -5 the same as a shallow depth. Halving puts 63 at 31 and 64 at 32, which is where the shift
    // drops from 3 to 2; a smaller shift is a louder effect.
    for (const Case c : {Case{127, 2}, Case{255, 0}, Case{400, 0}, Case{-5, 3}, Case{63, 3}, Case{64, 2}}) {
        SetReverbDepth(c.depth);
        EXPECT_EQ(MixEffectShift.load(), c.shift) << c.depth;
    }
    TurnReverbOff();
    EXPECT_EQ(MixEffectOn.load(), 0);
}

TEST_F(VoicesTest, TheTunnelEchoRampsInThreeStepsEachWay) {
    WriteBank(Bank());
    ASSERT_EQ(Start(), 1) << boxes;
    TunnelEchoLevel = 0;
    SetReverbDepth(255);  // the front end's level, so that the first step is seen to set it
    struct Step {
        bool inTunnel;
        int32_t level;
        bool on;
    };
    // The level moves by 16 a call, stops at 48 and at 0, and can turn round midway. The effect
    // goes off only when the level reaches 0, and the last step shows it coming on again from
    // there.
    const Step steps[] = {{true, 16, true},  {true, 32, true},   {true, 48, true},
                          {true, 48, true},  {false, 32, true},  {false, 16, true},
                          {true, 32, true},  {false, 16, true},  {false, 0, false},
                          {false, 0, false}, {true, 16, true}};
    int k = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(k++);
        UpdateTunnelEcho(s.inTunnel);
        EXPECT_EQ(TunnelEchoLevel, s.level);
        EXPECT_EQ(MixEffectOn.load(), s.on ? 1 : 0);
        // The shift is checked only while the effect is on. Even the top level of 48 halves to 24,
        // below the 32 where the next louder shift begins.
        if (s.on) {
            EXPECT_EQ(MixEffectShift.load(), 3) << "a depth of 48 at most: the quietest level";
        }
    }
    // The level is a global that outlives the test, so it is put back to 0 for whatever runs next.
    TunnelEchoLevel = 0;
}

}  // namespace
