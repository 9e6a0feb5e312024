// The hiscore program's set-up and end: the entry screen and the table each sequence kind
// gets, the music's fade after the screen has gone black, and a sequence kind with no entry
// screen.
#include "frontend/hiscore/hiscore_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/engine/front_end_sound.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "frontend/hiscore/initials_entry.h"
#include "host/clock.h"
#include "platform/control_words.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_tick.h"
#include "platform/prim_buffers.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tests/support/two_d.h"

namespace {

std::vector<int32_t> Volumes;
int Stops = 0;
int Starts = 0;

class HiscoreProgramTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(8192);
        FrontEndSound = SilentFrontEndSound();
        FrontEndSound.SetCDVolume = [](int32_t v) { Volumes.push_back(v); };
        FrontEndSound.StopCDAudio = [] { ++Stops; };
        FrontEndSound.StartSound = [](const char*, const char*, int32_t, int32_t) {
            ++Starts;
            return 0;
        };
        Volumes.clear();
        Stops = Starts = 0;
        record = GameRecord{};
        record.MusicVolume = 80;
        Record = &record;
    }
    void TearDown() override {
        // The program started the input tick; it stops before the test's world goes.
        StopVBL();
        HiscoreFrameObserver = nullptr;
        Quit = 0;
        FrontEndSound = SilentFrontEndSound();
        Record = nullptr;
        StopTwoD();
    }
    GameRecord record{};
};

TEST_F(HiscoreProgramTest, AKindWithNoEntryScreenEndsAtOnceAndTheMusicFadesInStepsOfFour) {
    record.SequenceKind = SEQUENCE_CREDITS;
    EXPECT_EQ(RunHiscores(), 0u);
    EXPECT_EQ(Starts, 1);
    ASSERT_EQ(Volumes.size(), 52u);
    EXPECT_EQ(Volumes.front(), 204);
    for (size_t i = 1; i + 1 < Volumes.size(); ++i) EXPECT_EQ(Volumes[i], Volumes[i - 1] - 4);
    EXPECT_EQ(Volumes[Volumes.size() - 2], 4);
    // Stopped, then the volume setting is put back.
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Volumes.back(), 204);
    EXPECT_EQ(HiscoreState, nullptr);
}

// The fade starts from the music volume's share of 255 and ends before it would reach 0.
TEST_F(HiscoreProgramTest, TheMusicFadesFromItsVolumesShareOf255) {
    record.SequenceKind = SEQUENCE_CREDITS;
    const struct {
        uint8_t volume;
        int32_t first;
        size_t steps;  // volumes set while fading
    } cases[] = {{100, 255, 64}, {50, 127, 32}, {1, 2, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.volume});
        record.MusicVolume = c.volume;
        Volumes.clear();
        EXPECT_EQ(RunHiscores(), 0u);
        StopVBL();
        ASSERT_EQ(Volumes.size(), c.steps + 1);
        if (c.steps > 0) {
            EXPECT_EQ(Volumes.front(), c.first);
        }
        for (size_t i = 1; i < c.steps; ++i) EXPECT_EQ(Volumes[i], Volumes[i - 1] - 4);
        EXPECT_EQ(Volumes.back(), c.first) << "the setting is put back";
    }
}

// The input step of the first frame the program shows; the window is closed there.
void (*FirstInputStep)() = nullptr;
int Frames = 0;
void CloseOnFirstFrame() {
    if (Frames++ == 0) FirstInputStep = HiscoreInputStep;
    Quit = 1;
}

// An Arcade kind (with the credits after it or without) gets the tyre, a Grand Prix kind the
// letter cells; each puts the result into its own rule set's table of the result's kind.
TEST_F(HiscoreProgramTest, EachSequenceKindGetsItsEntryScreenAndItsRuleSetsTable) {
    enum Table { ARCADE_LAPS, GP_LAPS, ARCADE_LADDER, GP_LADDER, ARCADE_CHAMP, GP_CHAMP };
    const struct {
        uint8_t sequence, result;
        void (*input)();
        Table table;
    } cases[] = {
        {SEQUENCE_ARCADE_HISCORE, RESULT_SINGLE_RACE, EnterArcadeInitials, ARCADE_LAPS},
        {SEQUENCE_ARCADE_HISCORE_CREDITS, RESULT_LADDER, EnterArcadeInitials, ARCADE_LADDER},
        {SEQUENCE_ARCADE_HISCORE_CREDITS, RESULT_CHAMPIONSHIP, EnterArcadeInitials, ARCADE_CHAMP},
        {SEQUENCE_GP_HISCORE, RESULT_SINGLE_RACE, EnterGpInitials, GP_LAPS},
        {SEQUENCE_GP_HISCORE_CREDITS, RESULT_LADDER, EnterGpInitials, GP_LADDER},
        {SEQUENCE_GP_HISCORE_CREDITS, RESULT_CHAMPIONSHIP, EnterGpInitials, GP_CHAMP},
    };
    constexpr int32_t CIRCUIT = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "sequence kind " << int{c.sequence} << ", result kind " << int{c.result});
        WriteDefaultHiscores(record.Hiscores);
        const HiscoreTables before = record.Hiscores;
        record.SequenceKind = c.sequence;
        // Better than every default row of every table.
        record.PendingResult = PendingResult{1000, 5, 1, 999, CIRCUIT, c.result};
        FirstInputStep = nullptr;
        Frames = 0;
        Quit = 0;
        HiscoreFrameObserver = CloseOnFirstFrame;
        EXPECT_EQ(RunHiscores(), 0u);
        EXPECT_EQ(Frames, 1);
        EXPECT_EQ(FirstInputStep, c.input);
        HiscoreTables& t = record.Hiscores;
        HiscoreRow* const tables[] = {t.ArcadeLaps[CIRCUIT], t.GrandPrixLaps[CIRCUIT],
                                      t.ArcadeLadder,        t.GrandPrixLadder,
                                      t.ArcadeChampionship,  t.GrandPrixChampionship};
        const HiscoreRow* const old[] = {before.ArcadeLaps[CIRCUIT], before.GrandPrixLaps[CIRCUIT],
                                         before.ArcadeLadder,        before.GrandPrixLadder,
                                         before.ArcadeChampionship,  before.GrandPrixChampionship};
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(testing::Message() << "table " << k);
            const bool changed =
                std::memcmp(tables[k], old[k], sizeof(HiscoreRow) * HISCORE_ROWS) != 0;
            EXPECT_EQ(changed, k == c.table);
        }
        const HiscoreRow row = tables[c.table][0];
        const uint32_t driver = row.Driver, time = row.LapTime;
        const uint16_t scoreA = row.ScoreA, scoreB = row.ScoreB;
        EXPECT_EQ(driver, 5u);
        if (c.table == ARCADE_LAPS || c.table == GP_LAPS) {
            EXPECT_EQ(time, 1000u);
        } else {
            EXPECT_EQ(scoreA, 1);
            EXPECT_EQ(scoreB, 999);
        }
        // Every other table of the record is as it was.
        for (int32_t circuit = 0; circuit < HISCORE_CIRCUITS; ++circuit) {
            if (circuit == CIRCUIT) continue;
            EXPECT_EQ(std::memcmp(t.ArcadeLaps[circuit], before.ArcadeLaps[circuit],
                                  sizeof(HiscoreRow) * HISCORE_ROWS),
                      0);
            EXPECT_EQ(std::memcmp(t.GrandPrixLaps[circuit], before.GrandPrixLaps[circuit],
                                  sizeof(HiscoreRow) * HISCORE_ROWS),
                      0);
        }
    }
    // The credits' own kind shows nothing and changes no table.
    WriteDefaultHiscores(record.Hiscores);
    const HiscoreTables before = record.Hiscores;
    record.SequenceKind = SEQUENCE_CREDITS;
    Frames = 0;
    HiscoreFrameObserver = CloseOnFirstFrame;
    EXPECT_EQ(RunHiscores(), 0u);
    EXPECT_EQ(Frames, 0);
    EXPECT_EQ(std::memcmp(&record.Hiscores, &before, sizeof before), 0);
}

// The room the program sets up, seen on its first frame: 40 sprites, 90 text objects, 1,000
// primitive nodes, and 128 sprite frames in all (the entry screen's own frames among them), so
// the 129th frame is refused.
int32_t SpritesRoom = -1, TextsRoom = -1, PrimNodes = -1, FramesDefined = -1;
void NoteTheRoomOnFirstFrame() {
    if (Frames++ == 0) {
        SpritesRoom = MaxSprites;
        TextsRoom = MaxStrings;
        PrimNodes = PrimNodeCount;
        for (int i = 0; i < 1000 && AddSpriteFrame("DIR1A") >= 0; ++i) {
        }
        FramesDefined = FrameCount;
    }
    Quit = 1;
}

TEST_F(HiscoreProgramTest, TheProgramHasRoomForItsSpritesFramesAndTexts) {
    for (const uint8_t kind : {SEQUENCE_ARCADE_HISCORE, SEQUENCE_GP_HISCORE}) {
        SCOPED_TRACE(int{kind});
        WriteDefaultHiscores(record.Hiscores);
        record.SequenceKind = kind;
        record.PendingResult = PendingResult{1000, 5, 1, 10, 2, RESULT_SINGLE_RACE};
        Frames = 0;
        Quit = 0;
        SpritesRoom = TextsRoom = PrimNodes = FramesDefined = -1;
        HiscoreFrameObserver = NoteTheRoomOnFirstFrame;
        EXPECT_EQ(RunHiscores(), 0u);
        StopVBL();
        ASSERT_EQ(Frames, 1);
        EXPECT_EQ(SpritesRoom, 40);
        EXPECT_EQ(TextsRoom, 90);
        EXPECT_EQ(PrimNodes, 1000);
        EXPECT_EQ(FramesDefined, 128);
    }
}

// 200 frames in, long after the fade-in, the screen ends as the entry does: the fade-out and
// HiscoreDone.
int16_t FadeAtTheEnd = -1;
void EndTheScreenAtFrame200() {
    if (++Frames == 200) {
        FadeAtTheEnd = FadeSpeed;
        FadeOut(2);
        HiscoreDone = 1;
    }
    if (Frames > 2000) Quit = 1;
}

TEST_F(HiscoreProgramTest, TheProgramEndsOnceItsFadeToBlackHasRunOut) {
    WriteDefaultHiscores(record.Hiscores);
    record.SequenceKind = SEQUENCE_ARCADE_HISCORE;
    record.PendingResult = PendingResult{1000, 5, 1, 10, 2, RESULT_SINGLE_RACE};
    Frames = 0;
    FadeAtTheEnd = -1;
    HiscoreFrameObserver = EndTheScreenAtFrame200;
    host::SetFastClock(true);
    EXPECT_EQ(RunHiscores(), 0u);
    host::SetFastClock(false);
    EXPECT_EQ(FadeAtTheEnd, 0) << "the program waits for the screen's end, not for the fade-in";
    EXPECT_LT(Frames, 2000) << "it ends by itself";
    // From 255 down to black at 2 a frame: not before 128 frames.
    EXPECT_GE(Frames - 200, 128);
    EXPECT_EQ(FadeLevel, 0);
    EXPECT_EQ(FadeSpeed, 0);
}

// The front end's sound bank with its menu rings, and music 5 alone.
TEST_F(HiscoreProgramTest, TheProgramStartsTheFrontEndsSoundAndPlaysMusicFive) {
    static std::string set, bank;
    static int32_t rate = 0, mode = 0, start = -1;
    static std::vector<int32_t> rings;
    static std::vector<int8_t> list;
    FrontEndSound.StartSound = [](const char* s, const char* b, int32_t r, int32_t m) {
        set = s;
        bank = b;
        rate = r;
        mode = m;
        return 1;
    };
    FrontEndSound.SetMenuSoundRings = [](const int32_t click[2], const int32_t move[2],
                                         const int32_t refuse[2]) {
        rings = {click[0], click[1], move[0], move[1], refuse[0], refuse[1]};
    };
    FrontEndSound.SetMusicPlaylist = [](const int8_t* l, int32_t startNow, int32_t) {
        list.clear();
        for (int i = 0; i < 4; ++i) {
            list.push_back(l[i]);
            if (l[i] < 0) break;
        }
        start = startNow;
    };
    record.SequenceKind = SEQUENCE_CREDITS;
    EXPECT_EQ(RunHiscores(), 0u);
    EXPECT_EQ(set, "FESOUND");
    EXPECT_EQ(bank, "FRONTEND");
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(mode, 2);
    // Click 8 and 9, move 4 and 5, refusal 6 and 7.
    EXPECT_EQ(rings, (std::vector<int32_t>{8, 9, 4, 5, 6, 7}));
    EXPECT_EQ(list, (std::vector<int8_t>{5, -1}));
    EXPECT_EQ(start, 1);
}

TEST_F(HiscoreProgramTest, TheConfirmationSoundsVoiceSeventeenAtItsPan) {
    static int voice = -1, left = -1, right = -1, played = -1;
    FrontEndSound.SetVoicePan = [](int32_t v, int32_t l, int32_t r) {
        voice = v;
        left = l;
        right = r;
    };
    FrontEndSound.PlayVoiceOnce = [](int32_t v) { played = v; };
    PlayConfirmSound(15);
    EXPECT_EQ(voice, 17);
    EXPECT_EQ(left, 15);
    EXPECT_EQ(right, 15);
    EXPECT_EQ(played, 17);
}

}  // namespace
