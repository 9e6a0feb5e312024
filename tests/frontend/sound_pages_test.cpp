// The sound screen and the CD player screen on the default menu script: the previews the player
// hears, the lines and pictures shown for each row, and the hand-over of the CD between the menu
// music and the player.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/content/content_tables.h"
#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "frontend/screens/button_functions.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_functions.h"
#include "frontend/screens/sound_pages.h"
#include "platform/fonts.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tests/support/menu_screens.h"
#include "tools/default_menus.h"

namespace {

using ScreenFunction = void (*)(uint32_t, uint32_t, uint32_t);
using Lines = std::vector<std::string>;

// What the screens asked of the sound layer, one line a call.
Lines Calls;
// Shared by the recorder's lambdas: PlayVoice and StopVoice write it and VoicePlaying reads it
// back, so a page that asks whether a voice is playing gets the answer its own earlier calls
// produced.
bool VoicesPlay[4] = {};
// What CommentaryIdle answers. At 1 the page may queue the next phrase; a test sets 0 to act as if
// one is still being spoken.
int32_t Idle = 1;

void Log(const std::string& line) {
    Calls.push_back(line);
}
std::string Num(const char* name, int32_t a) {
    return std::string(name) + " " + std::to_string(a);
}
std::string Num(const char* name, int32_t a, int32_t b) {
    return Num(name, a) + " " + std::to_string(b);
}

// Starts from the silent table, so entries that are not replaced here stay silent and leave no
// line in Calls. The lambdas capture nothing and keep their state in the globals above, which is
// why SetUp has to reset those before each test.
FrontEndSoundTable Recorder() {
    FrontEndSoundTable t = SilentFrontEndSound();
    t.PlayVoice = [](int32_t v) {
        // A voice number outside 0 to 3 is still logged but not stored, so a wrong number shows up
        // in Calls without writing past the array.
        if (v >= 0 && v < 4) VoicesPlay[v] = true;
        Log(Num("play", v));
    };
    t.StopVoice = [](int32_t v) {
        if (v >= 0 && v < 4) VoicesPlay[v] = false;
        Log(Num("stop", v));
    };
    // Numbers outside 0 to 3 read as not playing, in step with the bounds in PlayVoice and
    // StopVoice.
    t.VoicePlaying = [](int32_t v) { return v >= 0 && v < 4 && VoicesPlay[v] ? 1 : 0; };
    t.SetVoicePitch = [](int32_t v, int32_t p) { Log(Num("pitch", v, p)); };
    t.SetVoicePan = [](int32_t v, int32_t l, int32_t r) {
        Log(Num("pan", v, l) + " " + std::to_string(r));
    };
    t.SetGroupVolume = [](int32_t g, int32_t v) { Log(Num("group", g, v)); };
    t.SetCDVolume = [](int32_t v) { Log(Num("cd volume", v)); };
    t.SetCommentaryVolume = [](int32_t v) { Log(Num("commentary volume", v)); };
    t.StopCDAudio = [] { Log("stop cd"); };
    t.PreserveCDPosition = [] { Log("preserve cd"); };
    t.ResumePreservedCDAudio = [] { Log("resume preserved cd"); };
    t.ClearPhraseQueue = [] { Log("clear phrases"); };
    t.CommentaryIdle = [] { return Idle; };
    t.SayPhrase = [](int32_t priority, uint32_t value) {
        Log(Num("say", priority, static_cast<int32_t>(value)));
        return 1;
    };
    // Gives phrase k the number 100 + k, so the order in which phrases are spoken can be read from
    // the "say" lines: phrase 3 is logged as 103.
    t.PreviewPhrase = [](int32_t k) { return static_cast<uint32_t>(100 + k); };
    return t;
}

// The calls of the CD music.
Lines CdCalls() {
    // The search for " cd" finds "stop cd", "preserve cd" and "resume preserved cd"; the test at
    // position 0 adds "cd volume", which has no space before it. "commentary volume" matches
    // neither.
    Lines out;
    for (const std::string& c : Calls)
        if (c.find(" cd") != std::string::npos || c.rfind("cd", 0) == 0) out.push_back(c);
    return out;
}

// The calls that start with `prefix`.
Lines Only(const std::string& prefix) {
    // rfind from position 0 can only match at the start of the line, so this is a prefix test.
    // Mind how short the prefix is: "stop" would take both the voice stops and "stop cd", and
    // "pitch 1" needs its trailing space to mean voice 1 alone.
    Lines out;
    for (const std::string& c : Calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

// Runs one page function frame by frame against the recording sound table. A test sets the record,
// calls Enter for the entry frame, then Run for later frames, and compares Calls with what it
// expects. Calls keeps growing until a test clears it.
class SoundPagesTest : public testing_support::MenuScreensTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartMenuScreens());
        record.Language = 0;
        // The four volumes differ from one another, so a row that reads the wrong field gives a
        // wrong number. On the 0 to 255 scale of the sound calls, 100, 60, 40 and 20 percent
        // become 255, 153, 102 and 51.
        record.SeasonRounds = 17;
        record.MusicVolume = 100;
        record.CommentaryVolume = 60;
        record.InCarVolume = 40;
        record.AmbientVolume = 20;
        record.EffectMode = 2;
        FrontEndSound = Recorder();
        ASSERT_NO_FATAL_FAILURE(LinkMenus());
        ScreenEngineState.EnterDelay = 0;
        SetupRosters();
        InitFrontEndContent();
        CachePresent = 1;
        SetupPreviewPhrases();
        // Cleared last, so that calls made while the menus and phrases are set up do not count in
        // a test.
        Calls.clear();
        for (bool& v : VoicesPlay) v = false;
        Idle = 1;
    }

    void TearDown() override {
        // The table and the cache flag are globals that outlive the fixture, so they go back to
        // their quiet values before the screens are stopped.
        FrontEndSound = SilentFrontEndSound();
        CachePresent = 0;
        StopMenuScreens();
    }

    // Makes the screen current with `button` selected and runs its entry frame.
    void Enter(const char* screen, ScreenFunction function, const char* button) {
        CurrentScreen = FindScreen(FindSymbolNumber(screen));
        // A failed ASSERT in a helper leaves only the helper; the calling test carries on, so the
        // screen's name is added to the message.
        ASSERT_NE(CurrentScreen, nullptr) << screen;
        CurrentScreen->Selected = FindSymbolNumber(button);
        function_ = function;
        // Entering is up for exactly one frame. If it stayed up, every later Run would be an entry
        // frame again.
        ScreenEngineState.Entering = 1;
        Run();
        ScreenEngineState.Entering = 0;
    }
    void Run(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The selection is read afresh each frame, so a Select between two Runs reaches the
            // page on the next one. Enter must come first: function_ is null until then.
            function_(0, 0, static_cast<uint32_t>(CurrentScreen->Selected));
            UpdateStrings();
        }
    }
    // Moves the selection without an entry frame, as when the player changes rows on a page
    // already open.
    void Select(const char* button) { CurrentScreen->Selected = FindSymbolNumber(button); }

    ScreenFunction function_ = nullptr;
};

// --- Sound screen ----------------------------------------------------------------------------

TEST_F(SoundPagesTest, TheEntryVolumesFollowTheSource) {
    // The silenced source comes first and the chosen one second: in mode 2 the CD goes to 0 before
    // the commentary gets 60 * 255 / 100 = 153. In mode 0 both are silenced.
    const struct {
        uint8_t cdMode;
        Lines volumes;
    } cases[] = {
        {0, {"commentary volume 0", "cd volume 0"}},
        {1, {"commentary volume 0", "cd volume 255"}},
        {2, {"cd volume 0", "commentary volume 153"}},
    };
    for (const auto& c : cases) {
        // The plus turns the uint8_t into an int; without it the trace would print a character
        // instead of the number.
        SCOPED_TRACE(+c.cdMode);
        record.CdMode = c.cdMode;
        Calls.clear();
        Enter("scr_sound", update_sound, "sound_exit");
        Lines volumes;
        for (const std::string& line : Calls)
            if (line.find("volume") != std::string::npos) volumes.push_back(line);
        // Must hold before the resize, which would otherwise pad a short list with empty strings.
        // Volume calls after the first two are dropped, as only the entry pair is compared.
        ASSERT_GE(volumes.size(), 2u);
        volumes.resize(2);
        EXPECT_EQ(volumes, c.volumes);
    }
}

TEST_F(SoundPagesTest, TheFirstVolumeRowShowsTheSourcesVolumeAndRefusesWithoutOne) {
    const struct {
        uint8_t cdMode;
        bool enabled;
        int x;
        const char* line;
        int16_t slider;
    } cases[] = {
        {0, false, 360, " ", 0},
        {1, true, 360, "Music = 100%", 100},
        {2, true, 340, "Commentary = 60%", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(+c.cdMode);
        record.CdMode = c.cdMode;
        Enter("scr_sound", update_sound, "sound_vol1");
        EXPECT_EQ(Enabled("sound_vol1"), c.enabled);
        EXPECT_EQ(At(c.x, 102), c.line);
        // One slider serves both sources: it holds the music volume in mode 1 and the commentary
        // volume in mode 2, and 0 when there is no source.
        EXPECT_EQ(MusicVolumeSlider.Value, c.slider);
        EXPECT_EQ(PageSliders[0].Highlighted, c.enabled ? 1 : 0);
        EXPECT_EQ(At(360, 133), "In-car = 40%");
        EXPECT_EQ(At(355, 166), "Ambient = 20%");
    }
}

TEST_F(SoundPagesTest, TheEffectPreviewStartsAFrameLaterAndItsEffectsRecur) {
    Enter("scr_sound", update_sound, "sound_vol2");
    EXPECT_TRUE(Only("play").empty()) << "the preview starts on the next frame";
    EXPECT_EQ(ScreenEngineState.SoundPreview, 1);
    // Frame F of the preview restarts voice 1 at F 0 and 140, voice 2 at 10, voice 3 at 20.
    std::vector<std::pair<uint32_t, int>> restarts;
    // 141 frames, 0 to 140, just reach the second restart of voice 1. Calls is cleared each frame
    // so that a restart can be tied to its frame number.
    for (uint32_t f = 0; f < 141; ++f) {
        Calls.clear();
        Run();
        for (int v = 1; v <= 3; ++v) {
            for (const std::string& line : Only("pitch " + std::to_string(v) + " ")) {
                // "pitch 1 " is eight characters long, so the pitch starts at index 8. The pitch
                // may vary from one restart to the next, so only its bounds are checked.
                const int pitch = std::stoi(line.substr(8));
                EXPECT_GE(pitch, 240);
                EXPECT_LE(pitch, 271);
                restarts.emplace_back(f, v);
            }
        }
        if (f == 0) {
            EXPECT_EQ(Only("play 0"), Lines{"play 0"}) << "the loop starts";
            EXPECT_EQ(Only("group"), (Lines{"group 0 0", "group 1 102"}));
        }
    }
    const std::vector<std::pair<uint32_t, int>> expected = {{0, 1}, {10, 2}, {20, 3}, {140, 1}};
    EXPECT_EQ(restarts, expected);
    // The last frame run was 140, on which voice 1 restarted, so its ramp is back at the start.
    EXPECT_EQ(PreviewRamp[1], 0);

    // The ambient row sets the other group.
    Select("sound_vol3");
    Calls.clear();
    Run();
    EXPECT_EQ(Only("group"), (Lines{"group 0 51", "group 1 0"}));
}

TEST_F(SoundPagesTest, RowsWithoutAPreviewStopItsVoicesOnTheirFirstFrame) {
    for (const char* row : {"sound_cd", "sound_cdmode", "sound_exit"}) {
        SCOPED_TRACE(row);
        Enter("scr_sound", update_sound, "sound_mode");
        Run(3);
        // Checked first because the silence expected below would prove nothing if no voice had
        // been playing.
        ASSERT_TRUE(VoicesPlay[0] && VoicesPlay[1]);
        Select(row);
        Calls.clear();
        Run();
        EXPECT_EQ(ScreenEngineState.SoundPreview, 0);
        for (bool playing : VoicesPlay) EXPECT_FALSE(playing);
        EXPECT_TRUE(Only("play").empty());
    }
}

TEST_F(SoundPagesTest, TheEffectModePreviewCirclesTheLoop) {
    Enter("scr_sound", update_sound, "sound_mode");  // the preview comes on for the next frame
    Calls.clear();
    Run();
    // Angle 0: the cosine at its top, the sine in the middle; the ramps of voices 1 to 3 start
    // at 0.
    EXPECT_EQ(Only("pan 0"), Lines{"pan 0 29 15"});
    EXPECT_EQ(Only("pan 1"), Lines{"pan 1 0 0"});
    // The angle moves on by 32 a frame, after the frame's pan was sent. The 32 frames run next
    // therefore use angles 32 to 1024, and back() picks the last of them.
    EXPECT_EQ(PreviewPanAngle, 32);
    Calls.clear();
    Run(32);  // a quarter turn later (angle 1024): both truncated toward zero
    EXPECT_EQ(Only("pan 0").back(), "pan 0 14 28");
    // The ramps: voice 1 restarted at frame 0, voice 2 at frame 10.
    EXPECT_EQ(Only("pan 1").back(), "pan 1 8 0");
    // On frame 32 voice 1 is 32 frames past its restart and voice 2 is 22 past its own. 32 / 4 = 8
    // and 22 / 4 = 5, truncated: one pan step for every four frames.
    EXPECT_EQ(Only("pan 2").back(), "pan 2 5 0");
}

TEST_F(SoundPagesTest, TheEffectModeShowsItsNameItsPictureAndTheEndArrows) {
    const struct {
        uint8_t mode;
        const char* name;
        const char* picture;
        const char* left;
        const char* right;
    } cases[] = {
        {1, "MONO", "MONO_A", "POINTLOV", "POINTRON"},
        {2, "STEREO", "STEREO_A", "POINTLON", "POINTRON"},
        {4, "Q SOUND", "QSOUND_A", "POINTLON", "POINTRON"},
        {5, "DOLBY SURROUND", "SRND_A", "POINTLON", "POINTROV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(+c.mode);
        record.EffectMode = c.mode;
        Enter("scr_sound", update_sound, "sound_mode");
        EXPECT_EQ(At(414, 46), "EFFECT MODE");
        EXPECT_EQ(At(414, 65), c.name);
        // The picture pointer is asserted before its name is read, so a missing picture fails the
        // test instead of crashing it.
        ASSERT_NE(PictureAt(319, 85), nullptr);
        EXPECT_STREQ(PictureAt(319, 85)->Name, c.picture);
        ASSERT_NE(PictureAt(288, 63), nullptr);
        EXPECT_STREQ(PictureAt(288, 63)->Name, c.left);
        ASSERT_NE(PictureAt(514, 63), nullptr);
        EXPECT_STREQ(PictureAt(514, 63)->Name, c.right);
        EXPECT_EQ(PageSliders[0].Shown, nullptr) << "no sliders on this row";
    }
}

TEST_F(SoundPagesTest, EachRowHasItsTitleAndSourceLine) {
    record.CdMode = 1;
    const struct {
        const char* row;
        const char* title;
        const char* source;
        uint16_t sourceMode;
    } cases[] = {
        {"sound_cdmode", "VOLUME LEVELS", "MUSIC + EFFECTS", WIDGET_BRIGHT},
        {"sound_vol2", "VOLUME LEVELS", "MUSIC + EFFECTS", WIDGET_MID},
        {"sound_cd", "CD PLAYER", " ", WIDGET_DIM},
        {"sound_exit", "EXIT", " ", WIDGET_DIM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Enter("scr_sound", update_sound, c.row);
        EXPECT_EQ(At(414, 46), c.title);
        EXPECT_EQ(At(414, 65), c.source);
        EXPECT_EQ(ModeAt(414, 65), c.sourceMode);
    }
    // Entered again because the loop ended on the exit row, and the CD picture belongs to the CD
    // player's row.
    Enter("scr_sound", update_sound, "sound_cd");
    ASSERT_NE(PictureAt(350, 92), nullptr);
    EXPECT_STREQ(PictureAt(350, 92)->Name, "CDA");
}

TEST_F(SoundPagesTest, TheCommentaryPreviewSpeaksTheEightPhrasesInTurn) {
    record.CdMode = 2;
    Enter("scr_sound", update_sound, "sound_exit");
    // The entry frame and these nine make ten frames. Idle stays 1, so each speaks one phrase: 100
    // to 107, then 100 and 101 again.
    Run(9);
    Lines said = Only("say");
    ASSERT_EQ(said.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(said[i], Num("say", 255, 100 + i % 8)) << i;
    // Each phrase but the last clears what is left queued after it.
    EXPECT_EQ(Only("clear phrases").size(), 9u);

    // While something is spoken nothing more is queued.
    Calls.clear();
    Idle = 0;
    Run(5);
    EXPECT_TRUE(Only("say").empty());
}

TEST_F(SoundPagesTest, WithoutTheCacheNoPhraseIsSpoken) {
    CachePresent = 0;
    // SetUp already prepared the phrases with the cache present, so they have to be set up again
    // after the flag changes.
    SetupPreviewPhrases();
    record.CdMode = 2;
    Enter("scr_sound", update_sound, "sound_vol1");
    Run(20);
    EXPECT_TRUE(Only("say").empty());
}

TEST_F(SoundPagesTest, TheCommentaryVolumeIsSentEveryThirdFrameAndSilentWhileSlidingOut) {
    record.CdMode = 2;
    CdPlayDelay = 0;
    Enter("scr_sound", update_sound, "sound_exit");  // sent on the entry frame: frame 0
    // The frames after it that send the volume.
    auto sending = [this](int from, int to) {
        std::vector<int> frames;
        for (int frame = from; frame <= to; ++frame) {
            // Emptied before each frame, so when the lambda returns Calls holds the last frame
            // alone. The checks after each call to sending rely on that: they look at frame 12 and
            // frame 15.
            Calls.clear();
            Run();
            const Lines sent = Only("commentary volume");
            if (!sent.empty()) frames.push_back(frame);
            EXPECT_LE(sent.size(), 1u) << frame;
        }
        return frames;
    };
    EXPECT_EQ(sending(1, 12), (std::vector<int>{3, 6, 9, 12}));
    EXPECT_EQ(Only("commentary volume"), Lines{"commentary volume 153"});  // 60%
    // Sliding out from the frame after a check, the mute is sent two frames later.
    ScreenEngineState.SlideOut = 1;
    // The three-frame rhythm is not restarted by the slide: frame 12 was the last check, so 15 is
    // the next, and the mute waits for it.
    EXPECT_EQ(sending(13, 15), (std::vector<int>{15}));
    EXPECT_EQ(Only("commentary volume"), Lines{"commentary volume 0"});
    ScreenEngineState.SlideOut = 0;
}

TEST_F(SoundPagesTest, ThePlayDelayCountsDownOnTheSoundPageWithTheOtherSourcesToo) {
    for (const uint8_t source : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(+source);
        record.CdMode = source;
        CdPlayDelay = 8;  // as the front end starts
        Enter("scr_sound", update_sound, "sound_vol2");
        // The entry frame counts too: 8 becomes 7, six more frames leave 1, and of the last two
        // frames one reaches 0 and the other stays there.
        EXPECT_EQ(CdPlayDelay, 7);  // once at the end of every frame
        Run(6);
        EXPECT_EQ(CdPlayDelay, 1);
        Run(2);
        EXPECT_EQ(CdPlayDelay, 0);  // and no further
    }
}

// --- CD player screen ------------------------------------------------------------------------

TEST_F(SoundPagesTest, TheMenuMusicFadesOutThenStopsOnceAndThePlayerHasFullVolume) {
    record.CdMode = 1;
    record.MusicVolume = 100;
    ScreenEngineState.SlideIn = 1;
    Enter("scr_cdplay", update_cdplay, "cdplay_slct");
    // The fade begins on the entry frame and takes 8 off each time: 255 - 8 = 247, then 239, 231
    // and 223.
    EXPECT_EQ(Calls, Lines{"cd volume 247"});
    Calls.clear();
    Run(3);
    EXPECT_EQ(Calls, (Lines{"cd volume 239", "cd volume 231", "cd volume 223"}));
    ScreenEngineState.SlideIn = 0;
    Calls.clear();
    Run(3);
    // Three frames yield one hand-over, not three. The position is preserved before the CD is
    // stopped, so the music can later resume from it. The fade level of -1 marks that no fade is
    // running.
    EXPECT_EQ(Calls, (Lines{"preserve cd", "stop cd", "cd volume 255"}));
    EXPECT_EQ(CdFadeLevel, -1);

    // Leaving: the player stops and the menu music comes back from where it was, fading in.
    Calls.clear();
    cdplay_exit(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(CdCalls(), (Lines{"stop cd", "resume preserved cd", "cd volume 0"}));
    Calls.clear();
    Run(2);
    EXPECT_EQ(Calls, (Lines{"cd volume 8", "cd volume 16"}));
    // Set close to the top to skip the frames in between: 250 + 8 = 258 would pass 255, so the
    // step ends on the music's own level.
    CdFadeLevel = 250;
    Calls.clear();
    Run();
    EXPECT_EQ(Calls, Lines{"cd volume 255"}) << "the last step takes the music's level";
    ScreenEngineState.SlideOut = 0;
}

TEST_F(SoundPagesTest, LeftBeforeItTookTheCdOverThePageLeavesTheMusicPlaying) {
    record.CdMode = 1;
    ScreenEngineState.SlideIn = 1;
    Enter("scr_cdplay", update_cdplay, "cdplay_exit");
    Calls.clear();
    cdplay_exit(MENU_EVENT_SELECT, 0, 0);
    // While the page is still sliding in it has neither preserved nor stopped the CD, so leaving
    // must not stop or resume it either.
    EXPECT_TRUE(Only("stop cd").empty());
    EXPECT_TRUE(Only("resume").empty());
    ScreenEngineState.SlideIn = 0;
    ScreenEngineState.SlideOut = 0;
}

TEST_F(SoundPagesTest, WithAnotherSourceThePageStopsTheMusicAtFullVolumeWithoutFading) {
    record.CdMode = 2;
    ScreenEngineState.SlideIn = 1;
    Enter("scr_cdplay", update_cdplay, "cdplay_slct");
    Run(2);
    // The CD is not the chosen source here, so there is no music level to fade. The take-over
    // still waits for the slide-in to end.
    EXPECT_TRUE(Only("cd volume").empty());
    ScreenEngineState.SlideIn = 0;
    Calls.clear();
    Run();
    EXPECT_EQ(Calls, (Lines{"preserve cd", "stop cd", "cd volume 255"}));
}

TEST_F(SoundPagesTest, TheProgrammeWindowSaysWhatWillPlay) {
    const struct {
        uint8_t playMode;
        const char* middle;
    } cases[] = {{2, "No tracks added"}, {1, "All CD tracks"}, {0, "All CD tracks"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(+c.playMode);
        record.CdPlayMode = c.playMode;
        CdProgramLength = 0;
        CdProgramCursor = 0;
        Enter("scr_cdplay", update_cdplay, "cdplay_slct");
        EXPECT_EQ(At(414, 145), c.middle);
        EXPECT_EQ(ModeAt(414, 145), WIDGET_MID);
        EXPECT_EQ(Enabled("cdplay_add"), c.playMode == 2);
        EXPECT_EQ(Enabled("cdplay_del"), c.playMode == 2);
    }
    // Read after the loop, so it belongs to the last case, play mode 0.
    EXPECT_EQ(At(414, 119), "CONTINUOUS PLAY");
}

TEST_F(SoundPagesTest, AProgrammeTitleIsLitOnlyWhenTheCursorIsPastIt) {
    record.CdPlayMode = 2;
    const int8_t programme[] = {3, 7, 1};
    // The programme holds track numbers that index MusicTitles. They are out of order so that a
    // row showing its own index instead of its entry would be caught.
    for (int i = 0; i < 3; ++i) CdProgram[i] = programme[i];
    CdProgramLength = 3;
    CdProgramTop = 0;
    const struct {
        uint8_t cursor;
        int lit;  // row, -1 none
    } cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(+c.cursor);
        // The cursor stands one past the lit row: 1 lights row 0 and 3 lights row 2, while 0
        // lights none.
        CdProgramCursor = c.cursor;
        Enter("scr_cdplay", update_cdplay, "cdplay_add");
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(At(286, 129 + 8 * row), MusicTitles[programme[row]]);
            EXPECT_EQ(ModeAt(286, 129 + 8 * row), row == c.lit ? WIDGET_BRIGHT : WIDGET_DIM);
            EXPECT_EQ(ModeAt(450, 129 + 8 * row), row == c.lit ? WIDGET_MID : WIDGET_DIM);
        }
        // 153 is 129 + 8 * 3, the fourth row, which stays blank because the programme has three
        // entries.
        EXPECT_EQ(At(286, 153), " ");
    }
}

TEST_F(SoundPagesTest, TheStatusLineAndTheTrackWindow) {
    CdTrackCursor = 6;
    CdTrackTop = 4;
    Enter("scr_cdplay", update_cdplay, "cdplay_play");
    EXPECT_EQ(At(414, 59), "STOPPED");
    EXPECT_EQ(ModeAt(414, 59), WIDGET_BRIGHT);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(At(286, 73 + 8 * row), MusicTitles[4 + row]);
        EXPECT_EQ(At(450, 73 + 8 * row), MusicArtists[4 + row]);
        // The lit row is the cursor less the window's top: 6 - 4 = 2.
        EXPECT_EQ(ModeAt(286, 73 + 8 * row), row == 2 ? WIDGET_BRIGHT : WIDGET_DIM);
    }
    CdLoadedTrack = 6;
    CdPlayerState = CD_PLAYING;
    Run();
    EXPECT_EQ(At(414, 59), MusicTitles[6]);
    EXPECT_EQ(ModeAt(414, 59), WIDGET_PULSE);
    CdPlayerState = CD_PAUSED;
    Run();
    EXPECT_EQ(At(414, 59), "PAUSED");
    // The player state is a global, so it is put back to stopped for the tests that follow.
    CdPlayerState = CD_STOPPED;
}

TEST_F(SoundPagesTest, ThePlayDelayCountsDown) {
    CdPlayDelay = 3;
    Enter("scr_cdplay", update_cdplay, "cdplay_play");
    EXPECT_EQ(CdPlayDelay, 2);
    // Two frames are enough to reach 0 from 2; the other three show that the delay does not go
    // below it.
    Run(5);
    EXPECT_EQ(CdPlayDelay, 0);
}

}  // namespace
