// The initials entry: the letters and slots by the pad, the confirmation and the end of both
// screens, the tyre's drum and shading, and the Arcade page's new row.
#include "frontend/hiscore/initials_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/engine/front_end_sound.h"
#include "frontend/hiscore/hiscore_pages.h"
#include "frontend/hiscore/hiscore_program.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "race/rosters.h"
#include "tests/support/two_d.h"

namespace {

class InitialsEntryTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(2048);
        ASSERT_NO_FATAL_FAILURE(WritePatternFont("TIME1"));
        HiscoreFonts[0] = HiscoreFonts[1] = HiscoreFonts[2] = LoadFont("TIME1");
        InitSprites(UpdateNothing, 40, 128);
        InitStrings(UpdateNothing, 90);
        InitTeamRoster();
        InitDriverRoster();
        FrontEndSound = SilentFrontEndSound();
        record = GameRecord{};
        Record = &record;
        InitHiscores();
        record.PendingResult = PendingResult{80000, 3, 1, 10, 2, RESULT_SINGLE_RACE};
        state = HiscoreStateBlock{};
        HiscoreState = &state;
        quads.assign(MAX_GLYPHS, Prim{});
        sources.assign(MAX_GLYPHS, GlyphSource{});
        colours.assign(MAX_GLYPHS, Rgb{});
        SetGlyphRoom(quads.data(), sources.data(), colours.data());
        ResetEntryCounters();
        HiscoreDone = 0;
        FadeSpeed = 0;
        MenuPads[0] = 0;
    }
    void TearDown() override {
        HiscoreState = nullptr;
        SetGlyphRoom(nullptr, nullptr, nullptr);
        HiscoreInputStep = HiscoreDrawStep = HiscoreEffectStep = UpdateNothing;
        Record = nullptr;
        FadeSpeed = 0;
        StopTwoD();
    }
    void StartGp() {
        ClearGlyphs();
        InsertGpLapTime();
        StartGpHiscore();
        Frame(0);  // the player's buttons are up as the screen starts
    }
    void StartArcade() {
        StartArcadeHiscore();
        Frame(0);
    }
    // One displayed frame with these buttons held.
    void Frame(uint16_t held) {
        MenuPads[0] = held;
        HiscoreFrame();
    }
    std::string Initials() const { return std::string(HiscoreNewRow->Initials, 3); }
    // Right to the third slot, then cross.
    void Confirm() {
        const uint16_t keys[] = {PAD_RIGHT, 0, PAD_RIGHT, 0, PAD_FACE_DOWN};
        for (uint16_t key : keys) Frame(key);
    }
    GameRecord record{};
    HiscoreStateBlock state{};
    std::vector<Prim> quads;
    std::vector<GlyphSource> sources;
    std::vector<Rgb> colours;
};

TEST_F(InitialsEntryTest, EachLettersDrumTargetShowsItUnderTheSelection) {
    EXPECT_EQ(DrumTargetFor(0), 4108);
    for (int32_t letter = 0; letter < LETTER_COUNT; ++letter) {
        const auto angle = static_cast<uint16_t>(DrumTargetFor(letter) & 4095);
        EXPECT_EQ(FaceLetter(SelectedFace(angle)), letter) << letter;
    }
}

TEST_F(InitialsEntryTest, TheDrumTurnsTheShortWay) {
    const struct {
        uint16_t angle, target, after;
    } cases[] = {
        {4108, 4108, 12},    // the start: A, 12 past a full turn, kept in one turn
        {12, 4108, 12},      // at A: no move, though the target is a turn away
        {12, 3950, 4087},    // A to B: backwards over 0, not forwards round the turn
        {3950, 4108, 3970},  // B to A: forwards: (158 + 7) / 8
        {0, 2000, 250},      // far round, still the short way: (2000 + 7) / 8
    };
    for (const auto& c : cases) {
        state.DrumAngle = c.angle;
        state.DrumTarget = c.target;
        TurnDrum();
        EXPECT_EQ(state.DrumAngle, c.after) << c.angle << " to " << c.target;
    }
}

TEST_F(InitialsEntryTest, TheTyresShadingIsBrightestFacingTheLight) {
    EXPECT_EQ(TyreBrightness(0), 45);
    EXPECT_EQ(TyreBrightness(2048), 0);
    for (int32_t i = 1; i < BRIGHTNESS_ENTRIES; ++i)
        EXPECT_LE(TyreBrightness(i), TyreBrightness(i - 1));
}

TEST_F(InitialsEntryTest, AHeldUpScrollsAfterTheDelayAtTheRateAndWrapsFromZToA) {
    StartGp();
    state.Letter[0] = 24;
    std::vector<int> changes;
    int last = state.Letter[0];
    for (int frame = 0; frame < 40; ++frame) {
        Frame(PAD_UP);
        if (state.Letter[0] != last) changes.push_back(frame);
        last = state.Letter[0];
    }
    ASSERT_GE(changes.size(), 3u);
    EXPECT_EQ(changes[0], 0);
    EXPECT_EQ(changes[1] - changes[0], REPEAT_DELAY_FRAMES + 1);
    EXPECT_EQ(changes[2] - changes[1], REPEAT_RATE_FRAMES + 1);
    EXPECT_EQ(state.Letter[0], (24 + static_cast<int>(changes.size())) % 26);
    EXPECT_EQ(state.Slot, 0);
}

TEST_F(InitialsEntryTest, OnlyACrossWithNoFadeConfirmsOnTheThirdSlot) {
    const struct {
        const char* what;
        int16_t fade;
        uint16_t key;
        bool confirms;
    } cases[] = {
        {"cross during the fade-in", 2, PAD_FACE_DOWN, false},
        {"right with no fade", 0, PAD_RIGHT, false},
        {"cross with no fade", 0, PAD_FACE_DOWN, true},
    };
    for (const auto& c : cases) {
        record.Hiscores = HiscoreTables{};
        InitHiscores();
        StartGp();
        Frame(PAD_RIGHT);
        Frame(0);
        Frame(PAD_RIGHT);
        Frame(0);
        ASSERT_EQ(state.Slot, 2) << c.what;
        FadeSpeed = c.fade;
        FadeLevel = 128;
        Frame(c.key);
        FadeSpeed = 0;
        EXPECT_EQ(state.Done, c.confirms ? 1 : 0) << c.what;
        EXPECT_EQ(state.Slot, 2) << c.what;
        // No letter was changed: the row takes "AAA".
        if (c.confirms) {
            EXPECT_EQ(Initials(), "AAA") << c.what;
        }
    }
}

TEST_F(InitialsEntryTest, ACrossHeldFromTheConfirmationDoesNotEndTheScreen) {
    StartGp();
    Confirm();
    ASSERT_EQ(state.Done, 1);
    for (int i = 0; i < 30; ++i) Frame(PAD_FACE_DOWN);
    EXPECT_EQ(HiscoreDone, 0);
    Frame(0);
    Frame(PAD_FACE_DOWN);
    EXPECT_EQ(HiscoreDone, 1);
    EXPECT_LT(FadeSpeed, 0);
}

TEST_F(InitialsEntryTest, EachScreenEndsByItselfAfterItsTimeOut) {
    const struct {
        bool arcade;
        int frames;
    } cases[] = {{true, ARCADE_TIME_OUT}, {false, GP_TIME_OUT}};
    for (const auto& c : cases) {
        ResetEntryCounters();
        HiscoreDone = 0;
        FadeSpeed = 0;
        if (c.arcade) {
            StartArcade();
        } else {
            StartGp();
        }
        Confirm();
        ASSERT_EQ(state.Done, 1);
        for (int i = 1; i < c.frames; ++i) {
            Frame(0);
            FadeSpeed = 0;
        }
        EXPECT_EQ(HiscoreDone, 0) << c.frames;
        Frame(0);
        EXPECT_EQ(HiscoreDone, 1) << c.frames;
    }
}

TEST_F(InitialsEntryTest, TheArcadePagesNewRowShowsItsInitialsOnlyFromTheConfirmation) {
    record.PendingResult.Time = 1000;  // the best lap of all: row 0
    StartArcade();
    ASSERT_EQ(HiscoreNewPlace, 0);
    const auto cyanAtMark = [this] {
        int n = 0;
        for (int32_t i = 0; i < HiscoreGlyphs.Count; ++i) {
            const Rgb c = colours[static_cast<size_t>(i)];
            const bool cyan = c.R == CYAN.R && c.G == CYAN.G && c.B == CYAN.B;
            const int16_t x = sources[static_cast<size_t>(i)].Corner[0][0];
            const int16_t y = sources[static_cast<size_t>(i)].Corner[0][1];
            if (cyan && y == 2 * ArcadeNewRowMark.Y && x >= 2 * ArcadeNewRowMark.X &&
                x < 2 * (ArcadeNewRowMark.X + 12))
                ++n;
        }
        return n;
    };
    EXPECT_EQ(ArcadeNewRowMark.Colour.G, CYAN.G);
    EXPECT_EQ(cyanAtMark(), 0);
    Frame(PAD_UP);  // B in the first slot
    Frame(0);
    Confirm();
    ASSERT_EQ(state.Done, 1);
    EXPECT_EQ(Initials(), "BAA");
    EXPECT_EQ(cyanAtMark(), 3);
}

}  // namespace
