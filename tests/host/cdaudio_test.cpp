// The music device: tracks found in the music directory, the command strings it takes, the music
// heard on the music line at its volume, positions as texts, pause and resume by position, and
// the end notice posted only for a play that reached its end.
#include "host/cdaudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/sound_controls.h"
#include "host/host.h"
#include "host/sound.h"
#include "host/window.h"
#include "tests/support/sound_fixture.h"
#include "tests/support/support.h"
#include "tools/ogg_vorbis_writer.h"
#include "tools/resource_set_writer.h"

namespace {

constexpr uint32_t RATE = 22050;
// Positions count 75 frames to the second, so a track is 37.5 of those long; the sound frames here
// are samples at RATE.
constexpr uint32_t TRACK_FRAMES = 11025;  // half a second

int gNotices = 0;
// The window procedure runs when Play pumps messages, so a posted notice is not counted before
// then. Notices with another result than success are left out.
intptr_t CountNotices(host::WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == host::MM_MCINOTIFY && wParam == host::MCI_NOTIFY_SUCCESSFUL) ++gNotices;
    return 0;
}

// The length of the last Ogg page of a file: its header, segment table and body.
size_t LastPageBytes(const std::vector<uint8_t>& file) {
    // Walks the pages from the start: byte 26 of the 27-byte header holds the number of segments,
    // and the table after it their lengths. Two segments of 255 and 10 bytes make a page of 27 + 2
    // + 265 = 294. The file must consist of whole pages, as a broken length would carry the walk
    // off the page starts.
    size_t at = 0, last = 0;
    while (at + 27 <= file.size()) {
        const size_t segments = file[at + 26];
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments; ++i) length += file[at + 27 + i];
        last = length;
        at += length;
    }
    return last;
}

class MusicDeviceTest : public testing_support::SoundTest {
protected:
    // The host is restarted on the temporary directory before the window is made, and the tracks
    // are on disk before a test opens the device. Numbering starts at track 2; no file is written
    // for track 1.
    void SetUp() override {
        testing_support::SoundTest::SetUp();
        RestartHost(testing_support::HeadlessSettings(dir.path()));
        ASSERT_TRUE(host::RegisterWindowClass("MusicTest", CountNotices));
        window = host::CreateWindow("MusicTest", "music", 640, 480);
        gNotices = 0;
        std::filesystem::create_directories(dir.path() + "/MUSIC");
        for (uint32_t track = 2; track <= 4; ++track) WriteTrack(track);
    }
    void TearDown() override {
        host::CloseMusicDevice();
        testing_support::SoundTest::TearDown();
    }
    // Writes the same tone to both channels, with a period of 10 * track frames: 20 for track 2,
    // 30 for track 3. Its peak of 9000 leaves ample room above the 4000 the tests listen for after
    // lossy encoding. Writing a track again replaces whatever a test put in its place.
    void WriteTrack(uint32_t track) {
        std::vector<int16_t> samples(2 * TRACK_FRAMES);
        for (uint32_t i = 0; i < TRACK_FRAMES; ++i)
            samples[2 * i] = samples[2 * i + 1] =
                static_cast<int16_t>(9000 * std::sin(i * 2 * 3.14159265 / (10.0 * track)));
        ASSERT_TRUE(tools::WriteBytes(dir.path() + "/MUSIC/TRACK0" + std::to_string(track) + ".OGG",
                                      tools::EncodeOggVorbis(samples, RATE, 2, 0.2f)));
    }
    // The window goes along with each command, since it is where a play with notify sends its
    // notice.
    uint32_t Send(const std::string& command, std::string* answer = nullptr) {
        char text[64];
        const uint32_t result = host::SendMusicCommand(command, text, sizeof text, window);
        if (answer) *answer = text;
        return result;
    }
    std::string Status(const std::string& what) {
        std::string answer;
        EXPECT_EQ(Send("status cdmusic " + what, &answer), host::MUSIC_OK) << what;
        return answer;
    }
    // Plays `frames` frames of output and hands the window its messages.
    static void Play(uint32_t frames) {
        // Sound moves first, so a notice posted when the play ends within these frames is
        // delivered by the same call.
        host::headless::AdvanceSound(frames);
        host::PumpMessages();
    }
    // The loudest captured sample from frame `from` on.
    static int32_t Loudest(size_t from) {
        // Samples are interleaved in stereo, so frame `from` begins at sample 2 * from. If nothing
        // was captured from there on the answer is 0, the same as for silence.
        const host::CapturedSound sound = host::CapturedSoundCopy();
        int32_t loudest = 0;
        for (size_t i = 2 * from; i < sound.samples.size(); ++i)
            loudest = std::max<int32_t>(loudest, std::abs(sound.samples[i]));
        return loudest;
    }

    testing_support::TempDir dir;
    host::WindowHandle window = 0;
};

TEST_F(MusicDeviceTest, TheDeviceOpensOnTheTracksOfTheMusicDirectory) {
    EXPECT_EQ(Send("status cdmusic mode"), host::MUSIC_ERR_NOT_OPEN);
    ASSERT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_OK);
    EXPECT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_ERR_ALREADY_OPEN);
    EXPECT_EQ(Send("set cdmusic time format tmsf"), host::MUSIC_OK);
    // Track 1 is counted although it has no file: the number is that of the last track, 4, not of
    // the three files.
    EXPECT_EQ(Status("number of tracks"), "4");
    EXPECT_EQ(Status("mode"), "stopped");
    EXPECT_EQ(Send("close cdmusic"), host::MUSIC_OK);
    EXPECT_EQ(Send("close cdmusic"), host::MUSIC_ERR_NOT_OPEN);

    // The directory is looked up when the device opens, so a missing one shows as no disc there.
    // The name is put back afterwards.
    host::SetMusicDirectory("nothing");
    EXPECT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_ERR_NO_DISC);
    host::SetMusicDirectory("music");
}

TEST_F(MusicDeviceTest, CommandsOutsideTheDiscAreRefused) {
    ASSERT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_OK);
    struct Case {
        const char* command;
        uint32_t result;
    };
    // The bounds differ in kind: track 1 holds no music, track 5 is past the last, 3 to 3 is an
    // empty span, and 2:00:59:00 lies 59 seconds into a track of half a second. A lone "play"
    // names no device and counts as an unknown command, while a known command for another alias
    // finds nothing open.
    for (const Case c : {Case{"play cdmusic from 1 to 2 notify", host::MUSIC_ERR_OUT_OF_RANGE},
                         Case{"play cdmusic from 5 to 6", host::MUSIC_ERR_OUT_OF_RANGE},
                         Case{"play cdmusic from 3 to 3", host::MUSIC_ERR_OUT_OF_RANGE},
                         Case{"play cdmusic from 2:00:59:00", host::MUSIC_ERR_OUT_OF_RANGE},
                         Case{"seek cdmusic to x", host::MUSIC_ERR_OUT_OF_RANGE},
                         Case{"play cdmusic sideways", host::MUSIC_ERR_BAD_ARGUMENT},
                         Case{"eject cdmusic", host::MUSIC_ERR_UNKNOWN_COMMAND},
                         Case{"stop othermusic", host::MUSIC_ERR_NOT_OPEN},
                         Case{"play", host::MUSIC_ERR_UNKNOWN_COMMAND}})
        EXPECT_EQ(Send(c.command), c.result) << c.command;
    // A refused play must not start anything, not even the ones whose start alone would have been
    // valid.
    EXPECT_EQ(Status("mode"), "stopped");
}

TEST_F(MusicDeviceTest, ATrackPlaysOnTheMusicLineAndEndsWithANotice) {
    ASSERT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_OK);
    host::CaptureSoundToMemory(true);
    ASSERT_EQ(Send("play cdmusic from 2 to 3 notify"), host::MUSIC_OK);
    // 5512 frames are just under a quarter of a second: 5512 * 75 / 22050 = 18.7, which the
    // position rounds down to 18.
    Play(TRACK_FRAMES / 2);
    EXPECT_EQ(Status("mode"), "playing");
    EXPECT_EQ(Status("position"), "02:00:00:18");
    EXPECT_GT(Loudest(0), 4000);
    EXPECT_EQ(gNotices, 0);
    Play(TRACK_FRAMES);
    EXPECT_EQ(gNotices, 1);
    EXPECT_EQ(Status("mode"), "stopped");
    // Captured samples are two to a frame, so this is the first frame captured after the play has
    // ended.
    const size_t after = host::CapturedSoundCopy().samples.size() / 2;
    Play(2000);
    EXPECT_EQ(Loudest(after), 0) << "silent after its end";

    // The line's volume scales the music, and only the music.
    ASSERT_EQ(host::SetAuxVolume(0, 0), host::SOUND_OK);
    ASSERT_EQ(Send("play cdmusic from 3 to 4"), host::MUSIC_OK);
    const size_t quiet = host::CapturedSoundCopy().samples.size() / 2;
    // 4000 of the 11025 frames: the play is still running, so the silence comes from the volume
    // and not from its end.
    Play(4000);
    EXPECT_EQ(Loudest(quiet), 0);
    EXPECT_EQ(Status("mode"), "playing");
    Play(TRACK_FRAMES);
    EXPECT_EQ(gNotices, 1) << "a play without notify ends quietly";
}

TEST_F(MusicDeviceTest, ToPastTheLastTrackPlaysToTheEnd) {
    ASSERT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_OK);
    // An end past the last track is cut to the end of the disc, whereas a start there is refused.
    ASSERT_EQ(Send("play cdmusic from 3 to 9 notify"), host::MUSIC_OK);
    // 12025 frames reach 1000 frames into track 4, so the play runs on over the track boundary
    // with no notice in between. The next 11025 pass the end of track 4 at 22050.
    Play(TRACK_FRAMES + 1000);
    EXPECT_EQ(Status("position").substr(0, 2), "04");
    EXPECT_EQ(gNotices, 0);
    Play(TRACK_FRAMES);
    EXPECT_EQ(gNotices, 1);
}

TEST_F(MusicDeviceTest, APlayCutShortPostsNoNotice) {
    ASSERT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_OK);
    ASSERT_EQ(Send("play cdmusic from 2 to 3 notify"), host::MUSIC_OK);
    Play(1000);
    ASSERT_EQ(Send("stop cdmusic"), host::MUSIC_OK);
    // Long enough to pass the point where the stopped play would have ended, so a notice left
    // pending would show up.
    Play(2 * TRACK_FRAMES);
    EXPECT_EQ(gNotices, 0);
    ASSERT_EQ(Send("play cdmusic from 2 to 3 notify"), host::MUSIC_OK);
    Play(1000);
    // A new play replaces the running one. The 12025 frames that follow cover the end of both, so
    // a notice from the replaced play would make the count 2.
    ASSERT_EQ(Send("play cdmusic from 4 to 5 notify"), host::MUSIC_OK);
    Play(TRACK_FRAMES + 1000);
    EXPECT_EQ(gNotices, 1) << "only the second play reached its end";
}

TEST_F(MusicDeviceTest, PauseAndResumeByPosition) {
    ASSERT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_OK);
    ASSERT_EQ(Send("play cdmusic from 3 to 4 notify"), host::MUSIC_OK);
    Play(RATE / 5);  // 0.2 s: 15 frames of a second
    const std::string at = Status("position");
    EXPECT_EQ(at, "03:00:00:15");
    ASSERT_EQ(Send("pause cdmusic"), host::MUSIC_OK);
    Play(3 * TRACK_FRAMES);
    EXPECT_EQ(Status("mode"), "paused");
    EXPECT_EQ(Status("position"), at);
    EXPECT_EQ(gNotices, 0);
    // A play without "from" starts where the seek left the position. The notice has to be asked
    // for again, as it belongs to the new play.
    ASSERT_EQ(Send("seek cdmusic to " + at), host::MUSIC_OK);
    ASSERT_EQ(Send("play cdmusic to 4 notify"), host::MUSIC_OK);
    // 11025 - 4410 = 6615 frames are left. This stops 500 short of the end and the next 1000 go
    // 500 past it; a play begun again from the start of the track would not have ended by then.
    Play(TRACK_FRAMES - RATE / 5 - 500);
    EXPECT_EQ(gNotices, 0);
    Play(1000);
    EXPECT_EQ(gNotices, 1);
}

TEST_F(MusicDeviceTest, TheMusicPlaysWithNoSoundDeviceOpen) {
    ASSERT_EQ(Send("open cdaudio alias cdmusic"), host::MUSIC_OK);
    host::CaptureSoundToMemory(true);
    ASSERT_EQ(Send("play cdmusic from 2 to 3 notify"), host::MUSIC_OK);
    Play(4000);
    EXPECT_EQ(host::CapturedSoundCopy().rate, 22050u);
    EXPECT_GT(Loudest(0), 4000);
}

TEST_F(MusicDeviceTest, ATrackThatIsNotMusicEndsTheDiscAndIsSaid) {
    // A track the decoder cannot use from its first byte to its last is said once, however large
    // the file: one padded to a gigabyte with zeros costs no more than its own pages, and one
    // whose tail is many megabytes of pages with wrong checksums is refused before the decoder
    // ever searches it.
    const std::string track3 = dir.path() + "/MUSIC/TRACK03.OGG";
    // The damaged files are all built from these bytes of track 3, also those written as track 2,
    // so the byte offsets in the expected messages hold for either.
    const std::vector<uint8_t> good = testing_support::ReadFileBytes(track3);
    ASSERT_GT(good.size(), 1000u);
    auto withBytes = [](std::vector<uint8_t> bytes) {
        return [bytes](const std::string& path) { ASSERT_TRUE(tools::WriteBytes(path, bytes)); };
    };
    // Growing the file fills it with zeros, and a smaller size cuts it: good.size() - 1 takes the
    // last byte off the last page. `good` is held by reference and must outlive the cases.
    auto padded = [&](uint64_t size) {
        return [&, size](const std::string& path) {
            ASSERT_TRUE(tools::WriteBytes(path, good));
            std::filesystem::resize_file(path, size);
        };
    };
    std::vector<uint8_t> junk = good;
    junk.insert(junk.end(), {'O', 'g', 'g', 'S', 0, 0, 0, 0});  // a page header cut short
    const std::string end = std::to_string(good.size());
    const size_t lastPage = good.size() - LastPageBytes(good);
    // A tail of 64 MB of pages whose headers and lengths are right and whose checksums are not.
    std::vector<uint8_t> badTail = good;
    for (uint32_t sequence = 1000; badTail.size() < (size_t{64} << 20); ++sequence) {
        std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, 0};
        // Bytes 6 to 17 of the last good page are its granule position and stream serial number,
        // so the added pages pass as more of the same stream. Each page is 27 + 1 + 255 = 283
        // bytes, which takes about 237,000 of them.
        page.insert(page.end(), good.begin() + lastPage + 6, good.begin() + lastPage + 18);
        for (int i = 0; i < 4; ++i) page.push_back(static_cast<uint8_t>(sequence >> (8 * i)));
        page.insert(page.end(), {0xde, 0xad, 0xbe, 0xef, 1, 255});
        page.resize(page.size() + 255, static_cast<uint8_t>(sequence));
        badTail.insert(badTail.end(), page.begin(), page.end());
    }
    // One flipped bit halfway through the last page breaks its checksum; the message names the
    // start of the page, not the changed byte.
    std::vector<uint8_t> badByte = good;
    badByte[lastPage + (good.size() - lastPage) / 2] ^= 0x10;
    // The disc ends before the first track that cannot be used. A bad track 3 leaves the device
    // open with 2 tracks, though track 4 is good; a bad track 2 leaves no music at all, so the
    // open is refused.
    const struct {
        uint32_t track;
        std::function<void(const std::string&)> write;
        uint32_t result;
        std::string said;
    } cases[] = {
        {3, withBytes(std::vector<uint8_t>(500, 7)), host::MUSIC_OK,
         "kestrel: music/track03.ogg cannot be used: it is not an Ogg Vorbis file; the music ends "
         "with track 2\n"},
        {2, withBytes(std::vector<uint8_t>(500, 7)), host::MUSIC_ERR_NO_DISC,
         "kestrel: music/track02.ogg cannot be used: it is not an Ogg Vorbis file; the game has "
         "no music\n"},
        {2, withBytes({}), host::MUSIC_ERR_NO_DISC,
         "kestrel: music/track02.ogg cannot be used: it is not an Ogg Vorbis file; the game has "
         "no music\n"},
        {2, padded(uint64_t{1} << 30), host::MUSIC_ERR_NO_DISC,
         "kestrel: music/track02.ogg cannot be used: it is not Ogg Vorbis from byte " + end +
             " on; the game has no music\n"},
        {3, withBytes(junk), host::MUSIC_OK,
         "kestrel: music/track03.ogg cannot be used: its Ogg page at byte " + end +
             " runs past its end; the music ends with track 2\n"},
        {3, withBytes(badTail), host::MUSIC_OK,
         "kestrel: music/track03.ogg cannot be used: its Ogg page at byte " + end +
             " is damaged; the music ends with track 2\n"},
        {2, withBytes(badByte), host::MUSIC_ERR_NO_DISC,
         "kestrel: music/track02.ogg cannot be used: its Ogg page at byte " +
             std::to_string(lastPage) + " is damaged; the game has no music\n"},
        {3, padded(good.size() - 1), host::MUSIC_OK,
         "kestrel: music/track03.ogg cannot be used: its Ogg page at byte " +
             std::to_string(good.size() - LastPageBytes(good)) +
             " runs past its end; the music ends with track 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // Both are written afresh to undo the damage of the case before, so that only the track of
        // this case is bad.
        WriteTrack(2);
        WriteTrack(3);
        c.write(dir.path() + "/MUSIC/TRACK0" + std::to_string(c.track) + ".OGG");
        std::vector<std::string> seen;
        // The message must come once on the error output and once at the debug sink. The sink
        // points at the local `seen`, so it is taken off before that goes out of scope.
        host::SetDebugSink(testing_support::CollectDebugText, &seen);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Send("open cdaudio alias cdmusic"), c.result);
        const std::string said = testing::internal::GetCapturedStderr();
        host::SetDebugSink(nullptr, nullptr);
        EXPECT_EQ(said, c.said);
        EXPECT_EQ(seen.size(), 1u);
        if (c.result == host::MUSIC_OK) {
            EXPECT_EQ(Status("number of tracks"), "2");
        }
        // Without this the next case's open would answer that the device is already open, and its
        // file would not be checked.
        host::CloseMusicDevice();
    }
}

}  // namespace
