// The menus' two-voice rings, the race's refusal ring and the rings emptied with the bank, and the
// race's mute and restore with the commentary's levels.
#include "sound/menu_sounds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/game_record.h"
#include "race/game_vars_block.h"
#include "sound/buffer_sound.h"
#include "sound/commentary_tick.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/sound_bank_fixture.h"

namespace {

// Runs the menu and race sound calls against a bank of 51 short samples on an emulated device,
// then reads back which voices sound and at what buffer volume and pan. A ring holds two voice
// numbers that its play call uses in turn, so the rings must be set before a sound is asked for.
// The last tests put the record's percentages into GameVars-dependent group volumes and check that
// muting and restoring also switch the speech queue's tick. Voice numbers run from 0 to 50, the
// highest one a ring here uses.
constexpr int32_t RACE_VOICES = 51;

class MenuSoundsTest : public testing_support::SoundBankTest {
protected:
    void SetUp() override {
        testing_support::SoundBankTest::SetUp();
        UseEmulatedDevice();  // every voice on buffers of its own: what played can be read back
        std::vector<tools::SoundBankSample> bank;
        for (int32_t i = 0; i < RACE_VOICES; ++i)
            bank.push_back(testing_support::BankSample("V" + std::to_string(i), 800));
        WriteBank(bank);
        ASSERT_EQ(Start(), 1) << boxes;
        record_ = GameRecord{};
        Record = &record_;
        GameVars = GameVarsBlock{};
    }
    void TearDown() override {
        // Record points into this fixture, so it must not outlive the test.
        Record = nullptr;
        GameVars = GameVarsBlock{};
        testing_support::SoundBankTest::TearDown();
    }
    // Follows the low byte of the voice's channel to its slot and buffer, so the voice must have
    // been played first.
    static int32_t VolumeOf(const Voice& voice) {
        const BufferVoice& v = BufferVoices[voice.Channel & 0xFF];
        int32_t volume = 1;
        HardwareSamples[v.Slot].Buffers[v.Buffer]->GetVolume(&volume);
        return volume;
    }

    GameRecord record_{};
};

TEST_F(MenuSoundsTest, EachRingPlaysItsTwoVoicesInTurn) {
    SetRaceMenuSoundRings();
    const int32_t click[2] = {8, 9}, move[2] = {4, 5}, refuse[2] = {6, 7};
    struct Case {
        const char* ring;
        void (*play)();
        int32_t first, second;
    };
    // Order matters: the refusal ring gives 36 and 37 until the click row sets the menu rings,
    // after which the same call gives 6 and 7.
    const Case cases[] = {
        {"cursor", PlayCursorSound, 34, 35},
        {"select", PlaySelectSound, 43, 44},
        {"volume test", [] { PlayVolumeTestSound(200); }, 49, 50},
        {"race refusal", [] { PlayRefuseSound(15); }, 36, 37},
        {"click", [] { PlayClickSound(7); }, 8, 9},
        {"move", [] { PlayMoveSound(23); }, 4, 5},
        {"refusal", [] { PlayRefuseSound(15); }, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ring);
        if (std::string(c.ring) == "click") SetMenuSoundRings(click, move, refuse);
        // The third play expects the first voice again, proving the ring wraps: 34, 35, 34.
        for (const int32_t expected : {c.first, c.second, c.first}) {
            // Without this the voice from the previous turn could still be listed beside the new
            // one.
            Silence();
            c.play();
            EXPECT_EQ(Sounding(), std::vector<int32_t>{expected});
        }
    }
}

TEST_F(MenuSoundsTest, TheRingVoicesArePannedAndLevelled) {
    const int32_t click[2] = {8, 9}, move[2] = {4, 5}, refuse[2] = {6, 7};
    SetMenuSoundRings(click, move, refuse);
    PlayClickSound(7);
    EXPECT_EQ(Voices[8].Playing, 1);
    EXPECT_EQ(Voices[8].Left, 7);
    EXPECT_EQ(Voices[8].Right, 15);
    int32_t pan = 0;
    const BufferVoice& v = BufferVoices[Voices[8].Channel & 0xFF];
    HardwareSamples[v.Slot].Buffers[v.Buffer]->GetPan(&pan);
    EXPECT_EQ(pan, BufferPanTable[7]);

    SetRaceMenuSoundRings();
    PlayVolumeTestSound(128);
    EXPECT_EQ(Voices[49].Volume, 128);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_MENU], 255);
    int32_t volume = 1;
    HardwareSamples[Voices[49].SampleId & 0xFF].Buffers[0]->GetVolume(&volume);
    EXPECT_EQ(volume, BufferVolumeTable[128]);
    EXPECT_EQ(Voices[49].Group(), SOUND_GROUP_MENU);
    // Voice 36 has not been played here, so its group cannot come from a play call.
    EXPECT_EQ(Voices[36].Group(), SOUND_GROUP_MENU);
}

TEST_F(MenuSoundsTest, StoppingTheSoundEmptiesEveryRing) {
    const int32_t click[2] = {8, 9}, move[2] = {4, 5}, refuse[2] = {6, 7};
    SetMenuSoundRings(click, move, refuse);
    // Sets the refusal ring a second time, along with the cursor, select and volume test rings.
    SetRaceMenuSoundRings();
    StopSound();
    for (const VoiceRing* ring :
         {&CursorRing, &SelectRing, &VolumeTestRing, &ClickRing, &RefuseRing, &MoveRing}) {
        EXPECT_EQ(ring->Voices[0], nullptr);
        EXPECT_EQ(ring->Voices[1], nullptr);
    }
    // The next program's bank: a refusal before its rings are filled plays nothing.
    ASSERT_EQ(Start(), 1) << boxes;
    PlayRefuseSound(15);
    PlayCursorSound();
    EXPECT_TRUE(Sounding().empty());
}

TEST_F(MenuSoundsTest, ARingNumberTheBankLacksStaysSilent) {
    // The bank ends at 50, so 400 lies past it and -1 before it; each shares a ring with a valid
    // number.
    const int32_t click[2] = {8, 400}, move[2] = {-1, 5}, refuse[2] = {6, 7};
    SetMenuSoundRings(click, move, refuse);
    PlayClickSound(15);
    PlayClickSound(15);
    PlayMoveSound(15);
    EXPECT_EQ(Sounding(), std::vector<int32_t>{8});
}

TEST_F(MenuSoundsTest, TheCommentaryIsHeardAtItsLevelSquared) {
    GameVars.Sound = RACE_AUDIO_COMMENTARY;
    // Percentages scale to 255 and round down: 50 gives 127, 100 gives 255, 40 gives 102.
    record_.CommentaryVolume = 50;
    record_.InCarVolume = 100;
    record_.AmbientVolume = 40;
    InitVoice(CommentaryVoice, Voices[0].SampleId, 256, 255, 15, 15, 0, 0);
    SetVoiceGroup(CommentaryVoice, SOUND_GROUP_SPEECH);
    RestoreRaceVolumes();
    EXPECT_EQ(CommentaryVoice.Volume, 127);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_SPEECH], 127);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_CAR], 255);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_AMBIENT], 102);
    EXPECT_EQ(SpeechQueueTickOn.load(), 1);
    ASSERT_EQ(PlayVoice(CommentaryVoice), 1);
    // The level counts twice, once in the voice and once in its group: 127 * 127 / 255 = 63.
    EXPECT_EQ(VolumeOf(CommentaryVoice), BufferVolumeTable[63]);

    // The pause: the phrase falls silent, the queue stops and keeps its phrases.
    MuteRaceSound(0);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_CAR], 0);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_AMBIENT], 0);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_SPEECH], 0);
    EXPECT_EQ(SpeechQueueTickOn.load(), 0);
    EXPECT_EQ(VolumeOf(CommentaryVoice), BufferVolumeTable[0]);
    // Muting works through the volume and leaves the voice playing, which lets the restore bring
    // back the same phrase.
    EXPECT_EQ(CommentaryVoice.Playing, 1);

    // And back: the same phrase at its level again, the queue ticking.
    RestoreRaceVolumes();
    EXPECT_EQ(SpeechQueueTickOn.load(), 1);
    EXPECT_EQ(VolumeOf(CommentaryVoice), BufferVolumeTable[63]);

    // A session's end lets the phrase finish at its level.
    MuteRaceSound(1);
    EXPECT_EQ(VolumeOf(CommentaryVoice), BufferVolumeTable[63]);
    EXPECT_EQ(SpeechQueueTickOn.load(), 0);
}

TEST_F(MenuSoundsTest, WithoutCommentaryOnlyTheRaceGroupsChange) {
    GameVars.Sound = RACE_AUDIO_MUSIC;
    // Starts at 0 so the last check shows that restoring without commentary leaves the tick off.
    SpeechQueueTickOn.store(0);
    record_.InCarVolume = 20;
    record_.AmbientVolume = 60;
    MuteRaceSound(0);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_SPEECH], 255);
    RestoreRaceVolumes();
    // 20 * 255 / 100 = 51, and 60 gives 153 below.
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_CAR], 51);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_AMBIENT], 153);
    EXPECT_EQ(SoundState.GroupVolume[SOUND_GROUP_MENU], 255);
    EXPECT_EQ(SpeechQueueTickOn.load(), 0);
}

}  // namespace
