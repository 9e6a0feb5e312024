// The CD music player: its command strings and their order, music numbers as track spans, the
// play list stepped by ends, suppression and repeats, pause and resume by position, failures that
// leave the state alone, and the volume of the music line only.
#include "sound/cd_audio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sound.h"
#include "sound/sound_driver.h"
#include "tests/support/sound_fixture.h"

namespace {

// Record stands in for the real command sender, so the tests can compare the exact text and order
// of what the player sends. gFailing chooses which commands fail, and gPosition is the answer to a
// position query. The tests call MusicNotifyCallback themselves to act out the end of a track.
// SetUp puts these controls and the player's own globals back to a stopped, empty state, since
// they all outlive a test.
std::vector<std::string> gSent;
std::string gFailing;  // commands starting with this fail
std::string gPosition = "02:01:23:45";

// Returns 0 for success and 1 for failure. A command is noted before the failure check, so failed
// commands also appear in gSent.
uint32_t Record(const char* command, char* answer, uint32_t bytes) {
    gSent.emplace_back(command);
    // Searching backwards from position 0 can match only at the start, so "play" fails "play
    // cdmusic to 3 notify" but not "stop cdmusic". An empty prefix would match everything, hence
    // the first test.
    if (!gFailing.empty() && std::string(command).rfind(gFailing, 0) == 0) return 1;
    // The answer needs room for its closing zero: the 11 characters of the default position take
    // 12 bytes.
    if (answer && bytes > gPosition.size() && std::string(command) == "status cdmusic position")
        std::snprintf(answer, bytes, "%s", gPosition.c_str());
    return 0;
}

class CDAudioTest : public testing_support::SoundTest {
protected:
    void SetUp() override {
        testing_support::SoundTest::SetUp();
        SetMusicCommandSender(Record);
        gSent.clear();
        gFailing.clear();
        gPosition = "02:01:23:45";
        CDState = CD_STATE_STOPPED;
        MusicPlaylist = MusicPlaylistBlock{};
        // A zero in the first character makes each stored position an empty text.
        CDPausePosition[0] = CDPreservedPosition[0] = '\0';
    }
    void TearDown() override {
        SetMusicCommandSender(nullptr);
        testing_support::SoundTest::TearDown();
    }
    // The commands sent by call, and no others.
    static std::vector<std::string> Sent(void (*call)()) {
        // Clearing first drops whatever earlier setup sent. Only functions without arguments fit
        // this helper, so tests of the others clear gSent themselves.
        gSent.clear();
        call();
        return gSent;
    }
    using Lines = std::vector<std::string>;
};

TEST_F(CDAudioTest, TheDeviceOpensAndClosesByAlias) {
    // The time format tmsf makes positions read as track, minute, second and frame, which the
    // pause tests rely on.
    EXPECT_EQ(Sent(OpenCDAudio), (Lines{"open cdaudio alias cdmusic", "set cdmusic time format tmsf"}));
    EXPECT_EQ(CDAuxDevice, 0);
    EXPECT_EQ(Sent(StopCDAudio), Lines{"stop cdmusic"});
    EXPECT_EQ(CDState, CD_STATE_STOPPED);
    EXPECT_EQ(Sent(CloseCDAudio), Lines{"close cdmusic"});
}

TEST_F(CDAudioTest, MusicNumbersPlayTheirTrackToItsEnd) {
    struct Case {
        int32_t music;
        const char* command;
    };
    // Music n is track n + 2 and plays up to the start of the next track, so 0 runs from 2 to 3.
    // Numbers outside 0 to 16 fall back to music 2, which is track 4.
    for (const Case c : {Case{0, "play cdmusic from 2 to 3 notify"},
                         Case{16, "play cdmusic from 18 to 19 notify"},
                         Case{17, "play cdmusic from 4 to 5 notify"},
                         Case{-3, "play cdmusic from 4 to 5 notify"}}) {
        gSent.clear();
        EXPECT_EQ(PlayMusicTrack(c.music), 0);
        EXPECT_EQ(gSent, Lines{c.command}) << c.music;
        EXPECT_EQ(CDState, CD_STATE_PLAYING);
        EXPECT_EQ(MusicPlaylist.Current, c.music == 16 || c.music == 0 ? c.music : 2);
    }
}

TEST_F(CDAudioTest, ThePlayListStepsAtEveryEndAndWraps) {
    static const int8_t list[] = {10, 7, 9, -1};
    gSent.clear();
    // A start of -1 plays the first entry at once. The -1 in the list marks its end and is never
    // played.
    SetMusicPlaylist(list, -1);
    std::vector<int32_t> played{MusicPlaylist.Current};
    // Five ends over three entries pass the end mark twice, so both returns to the first entry are
    // checked.
    for (int i = 0; i < 5; ++i) {
        MusicNotifyCallback();
        played.push_back(MusicPlaylist.Current);
    }
    EXPECT_EQ(played, (std::vector<int32_t>{10, 7, 9, 10, 7, 9}));
    EXPECT_EQ(gSent.front(), "play cdmusic from 12 to 13 notify");
    EXPECT_EQ(gSent[1], "play cdmusic from 9 to 10 notify");

    // Any other start only sets the list up.
    gSent.clear();
    SetMusicPlaylist(list, 0);
    EXPECT_TRUE(gSent.empty());
    EXPECT_EQ(MusicPlaylist.Index, 0);
    EXPECT_EQ(MusicPlaylist.Current, 10);
}

TEST_F(CDAudioTest, ListsWithoutAnEndAndIndicesOutsideThemStayInside) {
    int8_t full[32];
    // The remainder keeps every entry within 0 to 16, so none of the 32 is an end mark.
    for (int i = 0; i < 32; ++i) full[i] = static_cast<int8_t>(i % 17);
    SetMusicPlaylist(full, 0);
    MusicPlaylist.Index = 31;
    MusicNotifyCallback();
    // A step from 31 would leave the 32 entries, so it wraps just as it would at an end mark.
    EXPECT_EQ(MusicPlaylist.Index, 0);
    MusicPlaylist.Index = 200;  // the race writes it directly
    MusicNotifyCallback();
    // An index outside the list counts as 0, and the step then leads to 1.
    EXPECT_EQ(MusicPlaylist.Index, 1);
    static const int8_t empty[] = {-1};
    SetMusicPlaylist(empty, -1);
    MusicNotifyCallback();
    EXPECT_EQ(MusicPlaylist.Index, 0);
    // With the end mark first there is nothing to step to, so the index stays at 0 and the default
    // music is used.
    EXPECT_EQ(MusicPlaylist.Current, MUSIC_DEFAULT);
}

TEST_F(CDAudioTest, SuppressionSilencesTheEndAndSingleRepeats) {
    static const int8_t list[] = {1, -1};
    SetMusicPlaylist(list, -1);
    MusicPlaylist.Suppressed = 1;
    // While suppressed, an end starts neither the next entry nor the same one again.
    EXPECT_TRUE(Sent(MusicNotifyCallback).empty());

    PlayMusicTrackSingle(5);
    EXPECT_EQ(MusicPlaylist.Single, 1);
    MusicPlaylist.Suppressed = 0;
    // With Single set, the end plays music 5 again, as track 7, although a play list is still set
    // up.
    EXPECT_EQ(Sent(MusicNotifyCallback), Lines{"play cdmusic from 7 to 8 notify"});
    StopCDAudio();
    EXPECT_EQ(MusicPlaylist.Single, 0);
}

TEST_F(CDAudioTest, PauseAndResumeByPosition) {
    EXPECT_TRUE(Sent(ResumeCDAudio).empty()) << "no pause before";
    EXPECT_TRUE(Sent(PauseCDAudio).empty()) << "not playing";
    PlayMusicTrack(0);
    // The position has to be asked for before the pause, because resuming seeks to it.
    EXPECT_EQ(Sent(PauseCDAudio), (Lines{"status cdmusic position", "pause cdmusic"}));
    EXPECT_STREQ(CDPausePosition, "02:01:23:45");
    EXPECT_EQ(CDState, CD_STATE_PAUSED);
    EXPECT_TRUE(Sent(PauseCDAudio).empty()) << "a second pause while paused";
    // The end of the resumed span comes from the stored position: track 2 plays up to 3.
    EXPECT_EQ(Sent(ResumeCDAudio), (Lines{"seek cdmusic to 02:01:23:45", "play cdmusic to 3 notify"}));
    EXPECT_EQ(CDState, CD_STATE_PLAYING);

    gPosition = "12:00:10:00";
    EXPECT_EQ(Sent(PreserveCDPosition), Lines{"status cdmusic position"});
    EXPECT_STREQ(CDPreservedPosition, "12:00:10:00");
    // Stopping does not discard a preserved position. The resumed span ends at 13, one past the
    // preserved track 12, although the last music started was track 2.
    StopCDAudio();
    EXPECT_EQ(Sent(ResumePreservedCDAudio),
              (Lines{"seek cdmusic to 12:00:10:00", "play cdmusic to 13 notify"}));
}

TEST_F(CDAudioTest, AStoppedTrackIsNotResumed) {
    PlayMusicTrack(0);
    PauseCDAudio();
    StopCDAudio();
    EXPECT_EQ(CDState, CD_STATE_STOPPED);
    // Resuming needs the paused state, and the stop has ended it.
    EXPECT_TRUE(Sent(ResumeCDAudio).empty()) << "stopped after its pause";
    EXPECT_TRUE(Sent(PauseCDAudio).empty()) << "nothing plays";
}

TEST_F(CDAudioTest, AFailedCommandLeavesTheStateAndTheTextsAlone) {
    PlayMusicTrack(0);
    PauseCDAudio();
    ASSERT_STREQ(CDPausePosition, "02:01:23:45");
    // Playing again is needed here, since a pause while paused sends nothing.
    ResumeCDAudio();
    // The new position differs from the stored one, so a text overwritten in spite of the failure
    // would show.
    gPosition = "05:00:00:00";
    gFailing = "status";
    EXPECT_EQ(Sent(PauseCDAudio), (Lines{"status cdmusic position", "pause cdmusic"}))
        << "the pause is sent all the same";
    EXPECT_STREQ(CDPausePosition, "02:01:23:45");
    EXPECT_EQ(CDState, CD_STATE_PAUSED);
    gFailing = "play";
    ResumeCDAudio();
    // The seek succeeds and only the play fails, so the state stays paused and a later resume is
    // still possible.
    EXPECT_EQ(CDState, CD_STATE_PAUSED);
    gFailing = "stop";
    StopCDAudio();
    EXPECT_EQ(CDState, CD_STATE_PAUSED);
}

TEST_F(CDAudioTest, TheVolumeIsTheMusicLinesOnly) {
    ASSERT_EQ(InitSoundDriver(0, SPEAKER_STEREO, 22050), 0);
    // Sets a level on the sound output first, so a change caused by the music volume would be
    // noticed.
    SetOutputVolume(200);
    int32_t before = 0;
    PrimaryBuffer->GetVolume(&before);
    OpenCDAudio();
    SetCDVolume(127);
    uint32_t volume = 0;
    ASSERT_EQ(host::GetAuxVolume(0, &volume), host::SOUND_OK);
    // Each 16-bit half holds one channel, with the volume in its upper byte: 127 * 256 = 0x7F00,
    // and so 0x7F007F00.
    EXPECT_EQ(volume, (127u * 256) | ((127u * 256) << 16));
    int32_t output = 0;
    PrimaryBuffer->GetVolume(&output);
    EXPECT_EQ(output, before) << "the sound output keeps its level";
    SetCDVolume(400);
    host::GetAuxVolume(0, &volume);
    // A volume of 400 is held to 255, which gives 0xFF00 in each half.
    EXPECT_EQ(volume, (255u * 256) | ((255u * 256) << 16));
    ShutdownSoundDriver();
}

}  // namespace
