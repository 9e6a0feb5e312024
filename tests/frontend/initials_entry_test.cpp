// The initials entry: the letters and slots by the pad, the confirmation and the end of both
// screens, the tyre's drum and shading, and the Arcade page's new row.
#include "frontend/hiscore/initials_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/geometry.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/hiscore/hiscore_pages.h"
#include "frontend/hiscore/hiscore_program.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/textures.h"
#include "race/rosters.h"
#include "tests/support/two_d.h"
#include "tools/spr_writer.h"

namespace {

// The page the hiscore program lays out: 320 x 240 units, half a screen pixel each.
constexpr int32_t PAGE_W = 320, PAGE_H = 240;

// The menu sounds the entry plays, with their pans.
std::vector<int32_t> Clicks, Moves;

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
        FrontEndSound.PlayClickSound = [](int32_t pan) { Clicks.push_back(pan); };
        FrontEndSound.PlayMoveSound = [](int32_t pan) { Moves.push_back(pan); };
        Clicks.clear();
        Moves.clear();
        record = GameRecord{};
        Record = &record;
        InitHiscores();
        record.PendingResult = PendingResult{80000, 3, 1, 10, 2, RESULT_SINGLE_RACE};
        state = HiscoreStateBlock{};
        // Letter textures told apart by their place: letter k at x 8 k, style i at y 40 i.
        for (int32_t k = 0; k < ARCADE_LETTER_TEXTURES; ++k)
            state.ArcadeLetters[k] = TextureRect{static_cast<uint8_t>(8 * k), 0, 0, 8, 8, 3};
        for (int32_t k = 0; k < LETTER_COUNT; ++k)
            for (int32_t i = 0; i < 3; ++i)
                state.GpLetters[k][i] =
                    TextureRect{static_cast<uint8_t>(8 * k),  static_cast<uint8_t>(40 * i),     0,
                                static_cast<uint8_t>(10 + i), static_cast<uint8_t>(14 + 2 * i), 5};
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
    // A press: the key down for a frame, then up.
    void Press(uint16_t key) {
        Frame(key);
        Frame(0);
    }
    // The colour of a slot's quad, from its three channels (-1 when they differ).
    int SlotColour(int slot) const {
        const PrimVertex& v = state.Slots[slot].Quad.Corner[0];
        return v.R == v.G && v.G == v.B ? static_cast<int>(v.R) : -1;
    }
    // Right to the third slot, then cross.
    void Confirm() {
        const uint16_t keys[] = {PAD_RIGHT, 0, PAD_RIGHT, 0, PAD_FACE_DOWN};
        for (uint16_t key : keys) Frame(key);
    }
    // A fresh Arcade or Grand Prix screen with its initials confirmed, no end nor fade begun.
    void StartAndConfirm(bool arcade) {
        ResetEntryCounters();
        HiscoreDone = 0;
        FadeSpeed = 0;
        if (arcade) {
            StartArcade();
        } else {
            StartGp();
        }
        Confirm();
        ASSERT_EQ(state.Done, 1);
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
        {100, 98, 98},       // two back: (-2 - 7) >> 3 = -2
        {98, 100, 99},       // two on: (2 + 7) >> 3 = 1
        {100, 101, 101},     // one on: (1 + 7) >> 3 = 1
        {101, 100, 100},     // one back: (-1 - 7) >> 3 = -1
        {109, 100, 107},     // nine back: (-9 - 7) >> 3 = -2
        {0, 2048, 256},      // half a turn on: not above 2048, forwards: (2048 + 7) >> 3
        {0, 2049, 3839},     // just past half a turn: backwards: (-2047 - 7) >> 3 = -257
        {2048, 0, 1791},     // half a turn back: not below -2048, backwards: (-2048 - 7) >> 3
        {2049, 0, 2305},     // just past half a turn back: forwards: (2047 + 7) >> 3 = 256
    };
    for (const auto& c : cases) {
        state.DrumAngle = c.angle;
        state.DrumTarget = c.target;
        TurnDrum();
        EXPECT_EQ(state.DrumAngle, c.after) << c.angle << " to " << c.target;
    }
}

// The cross-section (axial, radial) swept in 26 steps of 158 about the axis and scaled by 31/30;
// the axial coordinate is the depth.
TEST_F(InitialsEntryTest, TheTyreIsItsCrossSectionSweptInTwentySixSteps) {
    const struct {
        int axial, radial;
    } profile[TYRE_PROFILE] = {{800, 2560},  {-800, 2560}, {-960, 2240}, {-960, 1600},
                               {-800, 1440}, {800, 1440},  {960, 1600},  {960, 2240}};
    BuildTyre();
    for (int32_t step = 0; step < TYRE_STEPS; ++step) {
        const double angle = 2.0 * M_PI * 158.0 * step / 4096.0;
        for (int32_t p = 0; p < TYRE_PROFILE; ++p) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", point " << p);
            const int16_t* point = state.TyrePoints[step][p];
            const double radius = profile[p].radial * 31.0 / 30.0;
            if (step == 0) {
                // At angle 0 the point is the scaled cross-section itself.
                EXPECT_EQ(point[0], profile[p].radial * 31 / 30);
                EXPECT_EQ(point[1], 0);
            }
            EXPECT_EQ(point[2], profile[p].axial * 31 / 30);
            EXPECT_NEAR(std::hypot(point[0], point[1]), radius, 3.0);
            EXPECT_NEAR(point[0], radius * std::cos(angle), 3.0);
            EXPECT_NEAR(point[1], radius * std::sin(angle), 3.0);
        }
    }
}

// The two words stand letter by letter on the far side wall, each letter between profile points
// 7 and 6 of its step and the next: the first word's 9 on steps 22 to 25 and on past 0 to 4, the
// second's 5 on steps 11 to 15, at colour 64. Only the first word may show the 27th texture.
TEST_F(InitialsEntryTest, TheTyresFarWallCarriesItsTwoWords) {
    BuildTyre();
    for (int32_t k = 0; k < 9 + 5; ++k) {
        SCOPED_TRACE(k);
        const int32_t step = k < 9 ? (22 + k) % 26 : 11 + (k - 9), next = (step + 1) % 26;
        const int16_t* corners[4] = {state.TyrePoints[step][7], state.TyrePoints[next][7],
                                     state.TyrePoints[step][6], state.TyrePoints[next][6]};
        for (int c = 0; c < 4; ++c)
            for (int n = 0; n < 3; ++n) EXPECT_EQ(state.WordPoints[k][c][n], corners[c][n]);
        const Prim& q = state.WordLetters[k];
        EXPECT_EQ(q.Page, 3);
        EXPECT_EQ(q.U0 % 8, 0);
        EXPECT_LE(q.U0 / 8, k < 9 ? 26 : 25);
        EXPECT_EQ(q.Corner[0].R, 64.0f);
        EXPECT_EQ(q.Corner[3].B, 64.0f);
    }
}

// Each step's letter face lies on the near side wall, between profile points 2 and 3 of its step
// and of the next, the last step's face closing the ring with step 0: its corners are those points
// as the tyre is drawn (step's point 2, next's point 2, step's point 3, next's point 3).
TEST_F(InitialsEntryTest, EachLetterFaceSpansPointsTwoAndThreeOfItsStepAndTheNext) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcade();
    for (int i = 0; i < 140; ++i) Frame(0);  // backed away and upright again
    DrawArcadeEntry();  // the tyre's matrix stays the current one
    for (int32_t i = 0; i < TYRE_STEPS; ++i) {
        SCOPED_TRACE(testing::Message() << "face " << i);
        const int32_t next = (i + 1) % 26;
        const int16_t* points[4] = {state.TyrePoints[i][2], state.TyrePoints[next][2],
                                    state.TyrePoints[i][3], state.TyrePoints[next][3]};
        for (int c = 0; c < 4; ++c) {
            int16_t screen[2];
            const int32_t depth =
                TransformPointPersp(ShortVector{points[c][0], points[c][1], points[c][2]}, screen);
            ASSERT_NE(depth, 0) << "corner " << c;
            const PrimVertex& v = state.Faces[i].Corner[c];
            EXPECT_EQ(v.X, screen[0]) << "corner " << c;
            EXPECT_EQ(v.Y, screen[1]) << "corner " << c;
        }
    }
}

// The 208 side quads close the tyre's surface: quad p of a step joins profile points p and p + 1
// of that step (corners 0 and 1) with the same two points of the next step (corners 2 and 3);
// quad 7 joins point 7 back to point 0, and the last step joins step 0.
TEST_F(InitialsEntryTest, EachSideQuadJoinsNeighbouringPointsOfNeighbouringSteps) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcade();
    for (int i = 0; i < 140; ++i) Frame(0);  // backed away and upright again
    DrawArcadeEntry();                       // the tyre's matrix stays the current one
    for (int32_t step = 0; step < TYRE_STEPS; ++step) {
        const int32_t next = (step + 1) % 26;
        for (int32_t p = 0; p < TYRE_PROFILE; ++p) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", quad " << p);
            const int32_t q = p == 7 ? 0 : p + 1;
            const int16_t* points[4] = {state.TyrePoints[step][p], state.TyrePoints[step][q],
                                        state.TyrePoints[next][p], state.TyrePoints[next][q]};
            const Prim& side = state.TyreSides[step * TYRE_PROFILE + p];
            for (int c = 0; c < 4; ++c) {
                int16_t screen[2];
                const int32_t depth = TransformPointPersp(
                    ShortVector{points[c][0], points[c][1], points[c][2]}, screen);
                ASSERT_NE(depth, 0) << "corner " << c;
                EXPECT_EQ(side.Corner[c].X, screen[0]) << "corner " << c;
                EXPECT_EQ(side.Corner[c].Y, screen[1]) << "corner " << c;
            }
        }
    }
}

TEST_F(InitialsEntryTest, TheTyresShadingIsBrightestFacingTheLight) {
    // b = (cos + 4096) x 255 / 8192, x 5 / 7, squared / 512, x 5 / 7, each step truncated.
    const struct {
        int32_t angle, brightness;
    } entries[] = {
        {0, 45},     // 255, 182, 64, 45
        {1024, 10},  // a quarter turn, cos 0: 127, 90, 15, 10
        {600, 29},   // cos 2480: 204, 145, 41, 29
        {2048, 0},   // 0, 0, 0, 0
    };
    for (const auto& e : entries) EXPECT_EQ(TyreBrightness(e.angle), e.brightness) << e.angle;
    for (int32_t i = 1; i < BRIGHTNESS_ENTRIES; ++i)
        EXPECT_LE(TyreBrightness(i), TyreBrightness(i - 1));
}

// Each side quad joins profile points p and p + 1 of its step (corners 0 and 1) and of the next
// step (corners 2 and 3). With a = step x 158 - drum angle, a tread vertex takes the entry of
// 2048 - (a - 79) (less 158 on the next step), a rim vertex a - 79 (a + 79 on the next step), a
// side-wall vertex 1024; an angle past the table folds back (12 bits, then 4095 minus it).
TEST_F(InitialsEntryTest, TheTyresSidesAreShadedByTheirAngleToTheLight) {
    const struct {
        uint16_t drum;
        int32_t step, quad;
        int32_t entries[4];
    } cases[] = {
        // Step 7 at drum 0: a = 1106, nothing to fold.
        {0, 7, 0, {1021, 1021, 863, 863}},    // tread to tread
        {0, 7, 4, {1027, 1027, 1185, 1185}},  // rim to rim
        {0, 7, 2, {1024, 1024, 1024, 1024}},  // the side wall
        {0, 7, 1, {1021, 1024, 863, 1024}},   // tread, then the side wall
        {0, 7, 3, {1024, 1027, 1024, 1185}},  // side wall, then the rim
        // Step 20 at drum 0: a = 3160; the tread's -1033 and -1191 and the rim's 3081 and 3239
        // fold to 1032, 1190, 1014 and 856.
        {0, 20, 0, {1032, 1032, 1190, 1190}},
        {0, 20, 4, {1014, 1014, 856, 856}},
        // Step 0 at drum 1000: a = -1000; the tread's 3127 and 2969 fold to 968 and 1126, the
        // rim's -1079 and -921 to 1078 and 920.
        {1000, 0, 0, {968, 968, 1126, 1126}},
        {1000, 0, 4, {1078, 1078, 920, 920}},
    };
    BuildTyre();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "drum " << c.drum << ", step " << c.step << ", quad " << c.quad);
        state.DrumAngle = c.drum;
        ShadeTyre();
        const Prim& side = state.TyreSides[c.step * TYRE_PROFILE + c.quad];
        for (int corner = 0; corner < 4; ++corner) {
            SCOPED_TRACE(corner);
            const auto b = static_cast<float>(TyreBrightness(c.entries[corner]));
            EXPECT_EQ(side.Corner[corner].R, b);
            EXPECT_EQ(side.Corner[corner].G, b);
            EXPECT_EQ(side.Corner[corner].B, b);
        }
    }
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
    // The repeat comes once the 15 frames of the delay have passed, then once the 8 of the rate.
    EXPECT_EQ(changes[1] - changes[0], 15 + 1);
    EXPECT_EQ(changes[2] - changes[1], 8 + 1);
    EXPECT_EQ(state.Letter[0], (24 + static_cast<int>(changes.size())) % 26);
    EXPECT_EQ(state.Slot, 0);
}

// Up, down, left, right, square and cross all repeat when held; the first repeat comes after
// the delay of 15 frames.
TEST_F(InitialsEntryTest, EveryButtonOfTheEntryRepeatsWhenHeld) {
    const struct {
        const char* what;
        uint16_t button;
        int32_t slot;
    } cases[] = {
        {"up", PAD_UP, 0},       {"down", PAD_DOWN, 0},
        {"left", PAD_LEFT, 2},   {"square", PAD_FACE_LEFT, 2},
        {"right", PAD_RIGHT, 0}, {"cross", PAD_FACE_DOWN, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartGp();
        for (int32_t i = 0; i < c.slot; ++i) Press(PAD_RIGHT);
        ASSERT_EQ(state.Slot, c.slot);
        std::vector<int> changes;
        int32_t slot = state.Slot, letter = state.Letter[state.Slot];
        for (int frame = 0; frame < 20; ++frame) {
            Frame(c.button);
            if (state.Slot != slot || state.Letter[state.Slot] != letter) changes.push_back(frame);
            slot = state.Slot;
            letter = state.Letter[state.Slot];
        }
        EXPECT_EQ(changes, (std::vector<int>{0, 16}));
        EXPECT_EQ(state.Done, 0);
    }
}

// The four quarters of the backdrop, each its texture less two texels across and one down, at
// colour 128 far behind everything; the entry screens' set-up leaves them as they are.
TEST_F(InitialsEntryTest, TheBackdropIsFourQuartersOfTheScreen) {
    std::vector<tools::ResourceEntry> entries;
    for (int i = 0; i < 4; ++i) {
        tools::SprImage image;
        image.form = tools::SprForm::Direct;
        image.width = static_cast<uint16_t>(40 + i);
        image.height = static_cast<uint16_t>(30 + i);
        image.pixels.assign(size_t{image.width} * image.height, tools::SprColour(0, 31, 0));
        const auto bytes = tools::BuildSpr(image);
        ASSERT_TRUE(bytes.has_value());
        entries.push_back({"BACK" + std::to_string(i + 1) + ".SPR", *bytes});
    }
    ASSERT_NO_FATAL_FAILURE(WriteSet("ARCSTUFF", entries));
    const struct { float left, top; } quarters[4] = {{0, 0}, {320, 0}, {0, 240}, {320, 240}};
    for (const bool arcade : {true, false}) {
        SCOPED_TRACE(arcade ? "arcade" : "grand prix");
        state = HiscoreStateBlock{};
        SetupHiscoreBackground();
        if (arcade) {
            StartArcade();
        } else {
            StartGp();
        }
        FlushBuffers();
        DrawHiscoreBackground();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const Prim& q = state.Background[i];
            ASSERT_NE(q.Page, 0xFFFF);
            const auto emitted = Quads(q.Page);
            ASSERT_FALSE(emitted.empty());
            // The quarter's quad among the page's (the textures may share a page).
            const testing_support::EmittedQuad* found = nullptr;
            for (const auto& e : emitted)
                if (e.Left() == quarters[i].left && e.Top() == quarters[i].top) found = &e;
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Right(), quarters[i].left + 320);
            EXPECT_EQ(found->Bottom(), quarters[i].top + 240);
            for (const host::TLVertex& v : found->v) EXPECT_EQ(v.colour, 0xFF808080u);
            // Quarter n shows texture BACKn: its own quad stands there.
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(q.Corner[c].X, quarters[i].left + static_cast<float>(c % 2 * 320)) << c;
                EXPECT_EQ(q.Corner[c].Y, quarters[i].top + static_cast<float>(c / 2 * 240)) << c;
            }
            EXPECT_EQ(q.Corner[0].Z, 10000.0f);
            EXPECT_EQ(q.U3 - q.U0, 40 + i - 2);
            EXPECT_EQ(q.V3 - q.V0, 30 + i - 1);
        }
    }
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

// The confirmation gives the new row its three initials and leaves every other byte of the
// tables as the insertion left them: the row's driver and its time or scores too.
TEST_F(InitialsEntryTest, TheConfirmationWritesOnlyTheNewRowsInitials) {
    const struct {
        bool arcade;
        uint8_t kind;
    } cases[] = {{true, RESULT_SINGLE_RACE},  {false, RESULT_SINGLE_RACE}, {true, RESULT_LADDER},
                 {false, RESULT_LADDER},      {true, RESULT_CHAMPIONSHIP}, {false, RESULT_CHAMPIONSHIP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.arcade ? "Arcade " : "Grand Prix ") << int{c.kind});
        record.Hiscores = HiscoreTables{};
        InitHiscores();
        record.PendingResult.Kind = c.kind;
        if (c.arcade) {
            StartArcade();
        } else {
            ClearGlyphs();
            const auto insert = c.kind == RESULT_LADDER         ? InsertGpLadder
                                : c.kind == RESULT_CHAMPIONSHIP ? InsertGpChampionship
                                                                : InsertGpLapTime;
            insert();
            StartGpHiscore();
            Frame(0);
        }
        ASSERT_NE(HiscoreNewRow, nullptr);
        HiscoreTables expected = record.Hiscores;
        const auto at = reinterpret_cast<char*>(HiscoreNewRow) -
                        reinterpret_cast<char*>(&record.Hiscores);
        std::memcpy(reinterpret_cast<char*>(&expected) + at, "CAY", 3);
        Press(PAD_UP);
        Press(PAD_UP);
        Press(PAD_RIGHT);
        Press(PAD_RIGHT);
        Press(PAD_DOWN);
        Press(PAD_DOWN);
        Frame(PAD_FACE_DOWN);
        ASSERT_EQ(state.Done, 1);
        EXPECT_EQ(Initials(), "CAY");
        EXPECT_EQ(HiscoreNewRow->Driver, record.PendingResult.Driver);
        EXPECT_EQ(std::memcmp(&record.Hiscores, &expected, sizeof expected), 0);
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
    } cases[] = {{true, 600}, {false, 1200}};
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(StartAndConfirm(c.arcade));
        for (int i = 1; i < c.frames; ++i) {
            Frame(0);
            FadeSpeed = 0;
        }
        EXPECT_EQ(HiscoreDone, 0) << c.frames;
        Frame(0);
        EXPECT_EQ(HiscoreDone, 1) << c.frames;
    }
}

// Both ways of ending, a cross once cross was released or the time-out, start the same
// fade-out: the screen darkens by 2 levels a frame from the frame the end comes.
TEST_F(InitialsEntryTest, BothWaysOfEndingFadeOutTwoLevelsAFrame) {
    const struct {
        bool arcade;
        bool byCross;
        int timeOut;
    } cases[] = {{true, true, 600}, {true, false, 600}, {false, true, 1200}, {false, false, 1200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.arcade ? "Arcade" : "Grand Prix") << " by "
                                        << (c.byCross ? "cross" : "time-out"));
        record.Hiscores = HiscoreTables{};
        InitHiscores();
        ASSERT_NO_FATAL_FAILURE(StartAndConfirm(c.arcade));
        if (c.byCross) {
            Frame(0);  // cross released
            ASSERT_EQ(HiscoreDone, 0);
            FadeLevel = 255;
            Frame(PAD_FACE_DOWN);
        } else {
            for (int i = 1; i < c.timeOut; ++i) Frame(0);
            ASSERT_EQ(HiscoreDone, 0);
            FadeLevel = 255;
            Frame(0);
        }
        ASSERT_EQ(HiscoreDone, 1);
        EXPECT_EQ(FadeSpeed, -2);
        EXPECT_EQ(FadeLevel, 253);
        for (int f = 1; f <= 10; ++f) {
            Frame(0);
            EXPECT_EQ(FadeLevel, 253 - 2 * f) << f;
        }
        FadeSpeed = 0;
        FadeLevel = 255;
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

TEST_F(InitialsEntryTest, UpAndDownMoveOverTheLettersBothWaysAndWrap) {
    const struct {
        int32_t from;
        uint16_t key;
        int32_t to;
    } cases[] = {
        {0, PAD_UP, 1},    {12, PAD_UP, 13},   {24, PAD_UP, 25},   {25, PAD_UP, 0},
        {0, PAD_DOWN, 25}, {25, PAD_DOWN, 24}, {13, PAD_DOWN, 12}, {1, PAD_DOWN, 0},
    };
    for (const bool arcade : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (arcade ? "Arcade " : "Grand Prix ") << c.from << " by " << c.key);
            if (arcade) {
                StartArcade();
            } else {
                StartGp();
            }
            Press(PAD_RIGHT);  // the middle slot
            state.Letter[1] = c.from;
            Clicks.clear();
            Press(c.key);
            EXPECT_EQ(state.Letter[1], c.to);
            EXPECT_EQ(state.Letter[0], 0);
            EXPECT_EQ(state.Letter[2], 0);
            EXPECT_EQ(Clicks, std::vector<int32_t>{15});
        }
    }
}

TEST_F(InitialsEntryTest, TheSlotMovesLeftByLeftOrSquareAndRightByRightOrCross) {
    const struct {
        int32_t from;
        uint16_t key;
        int32_t to;
    } cases[] = {
        {0, PAD_LEFT, 0},      {1, PAD_LEFT, 0},      {2, PAD_LEFT, 1},      {1, PAD_FACE_LEFT, 0},
        {2, PAD_FACE_LEFT, 1}, {0, PAD_RIGHT, 1},     {1, PAD_FACE_DOWN, 2}, {0, PAD_FACE_DOWN, 1},
        {2, PAD_RIGHT, 2},     {0, PAD_FACE_LEFT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.key);
        StartGp();
        for (int32_t i = 0; i < c.from; ++i) Press(PAD_RIGHT);
        ASSERT_EQ(state.Slot, c.from);
        Moves.clear();
        Press(c.key);
        EXPECT_EQ(state.Slot, c.to);
        EXPECT_EQ(state.Done, 0);
        // A move sounds, centred; a step past either end is silent.
        EXPECT_EQ(Moves, c.to != c.from ? std::vector<int32_t>{15} : std::vector<int32_t>{});
    }
}

TEST_F(InitialsEntryTest, TheSlotLeftDimsAndTheNewOneLightsUp) {
    StartGp();
    EXPECT_EQ(SlotColour(0), 192);
    EXPECT_EQ(SlotColour(1), 95);
    std::vector<int> dimming;
    Frame(PAD_RIGHT);
    for (int i = 0; i < 8; ++i) {
        dimming.push_back(SlotColour(0));
        EXPECT_EQ(SlotColour(1), 192);
        EXPECT_EQ(SlotColour(2), 95);
        Frame(0);
    }
    // Down by 16 a frame while at least 111.
    EXPECT_EQ(dimming, (std::vector<int>{176, 160, 144, 128, 112, 96, 96, 96}));
    Press(PAD_LEFT);
    EXPECT_EQ(SlotColour(0), 192);
    EXPECT_EQ(SlotColour(1), 160);
}

TEST_F(InitialsEntryTest, TheTyreTurnsToShowTheCurrentSlotsLetter) {
    StartArcade();
    // The face drawn white, and the letter whose texture it shows.
    const auto shown = [this] {
        int white = -1;
        for (int32_t i = 0; i < TYRE_STEPS; ++i) {
            const PrimVertex& v = state.Faces[i].Corner[0];
            if (v.R == 255.0f && v.G == 255.0f && v.B == 255.0f) {
                EXPECT_EQ(white, -1) << "one face is white";
                white = i;
            }
        }
        return white < 0 ? -1 : state.Faces[white].U0 / 8;
    };
    const auto settle = [this] {
        for (int i = 0; i < 40; ++i) Frame(0);
    };
    settle();
    EXPECT_EQ(shown(), 0);
    const struct {
        uint16_t key;
        int letter;
    } steps[] = {{PAD_UP, 1},    {PAD_UP, 2},    {PAD_DOWN, 1},  {PAD_DOWN, 0}, {PAD_DOWN, 25},
                 {PAD_RIGHT, 0}, {PAD_DOWN, 25}, {PAD_DOWN, 24}, {PAD_LEFT, 25}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " to " << step.letter);
        Press(step.key);
        settle();
        EXPECT_EQ(shown(), step.letter);
        // The slot shows the letter too.
        EXPECT_EQ(state.Slots[state.Slot].Quad.U0, 8 * step.letter);
    }
}

// Once the tyre has backed away every point of it is in front of the eye: each frame draws its
// 26 faces, the 14 letters of its two words and the three cells from the letter textures, each
// once, whatever letter it has turned to and however it is tilted.
TEST_F(InitialsEntryTest, EachFrameDrawsTheTyresFacesAndWordsOnce) {
    StartArcade();
    for (int i = 0; i < 70; ++i) Frame(0);
    const auto drawn = [this](uint16_t held) {
        FlushBuffers();
        Frame(held);
        return Quads(3).size();
    };
    for (int letter = 1; letter <= 2 * LETTER_COUNT; ++letter) {
        SCOPED_TRACE(letter);
        ASSERT_EQ(drawn(PAD_UP), 26u + 14u + 3u);
        for (int f = 0; f < 12; ++f) ASSERT_EQ(drawn(0), 26u + 14u + 3u) << f;
        const uint16_t tilt = letter % 2 == 0 ? PAD_L1 : PAD_L2;
        ASSERT_EQ(drawn(PAD_FACE_UP | PAD_FACE_RIGHT | tilt), 26u + 14u + 3u);
    }
}

// The untextured quads of the Arcade screen: the page's backing panel, black and
// semi-transparent (alpha 128), drawn last of them in every frame, while entering and after the
// confirmation; and the tyre's 208 sides, opaque and shaded grey, each side-wall quad slightly
// behind the letter face that shares its points, until the tyre has fallen away.
TEST_F(InitialsEntryTest, TheArcadePageHasABlackSeeThroughPanelAndTheTyreItsOpaqueSides) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcade();
    for (int i = 0; i < 70; ++i) Frame(0);  // backed away
    // The untextured quads of one frame still in their batch: the panel is the last of them.
    const auto look = [this](const char* when) {
        SCOPED_TRACE(when);
        FlushBuffers();
        Frame(0);
        const auto drawn = Quads(TexturePageCount);
        EXPECT_FALSE(drawn.empty());
        if (drawn.empty()) return drawn;
        for (const host::TLVertex& v : drawn.back().v) EXPECT_EQ(v.colour, 0x80000000u);
        for (size_t i = 0; i + 1 < drawn.size(); ++i)
            for (const host::TLVertex& v : drawn[i].v) {
                EXPECT_EQ(v.colour >> 24, 255u) << "opaque";
                EXPECT_EQ(v.colour >> 16 & 255, v.colour & 255) << "grey";
                EXPECT_EQ(v.colour >> 8 & 255, v.colour & 255) << "grey";
            }
        return drawn;
    };
    const auto sides = [this] {
        for (int32_t i = 0; i < TYRE_SIDES; ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(state.TyreSides[i].Page, static_cast<int32_t>(0xFFFF)) << "untextured";
            for (const PrimVertex& v : state.TyreSides[i].Corner) {
                EXPECT_EQ(v.Alpha, 255.0f);
                EXPECT_EQ(v.R, v.G);
                EXPECT_EQ(v.G, v.B);
            }
        }
        for (int32_t i = 0; i < TYRE_STEPS; ++i) {
            SCOPED_TRACE(i);
            // The wall runs point 2 to 3 on the step, then on the next; the face runs the step's
            // point 2 to the next's, then the same for point 3.
            const Prim& wall = state.TyreSides[i * TYRE_PROFILE + 2];
            const int onFace[4] = {0, 2, 1, 3};
            for (int c = 0; c < 4; ++c) {
                const PrimVertex& face = state.Faces[i].Corner[onFace[c]];
                EXPECT_EQ(wall.Corner[c].X, face.X);
                EXPECT_EQ(wall.Corner[c].Y, face.Y);
                EXPECT_GT(wall.Corner[c].Z, face.Z);
            }
        }
    };
    EXPECT_GT(look("entering").size(), 1u);
    sides();
    Confirm();
    ASSERT_EQ(state.Done, 1);
    EXPECT_GT(look("after the confirmation").size(), 1u);
    sides();
    for (int f = 0; f < 200; ++f) Frame(0);
    EXPECT_EQ(look("the tyre gone").size(), 1u) << "the panel alone";
}

TEST_F(InitialsEntryTest, AfterTheArcadeConfirmationTheTyreSpinsFasterAndFallsAway) {
    StartArcade();
    for (int i = 0; i < 80; ++i) Frame(0);  // the tyre has backed away
    Confirm();
    ASSERT_EQ(state.Done, 1);
    EXPECT_EQ(state.Slot, 0) << "the slot becomes the spin counter";
    uint16_t angle = state.DrumAngle;
    const int16_t tilt = state.Tilt;
    for (int f = 1; f <= 200; ++f) {
        SCOPED_TRACE(f);
        Frame(0);
        ASSERT_EQ(state.Slot, 2 * f);
        EXPECT_EQ(state.DrumAngle, (angle + 2 * f) & 4095);
        angle = state.DrumAngle;
        // From a spin count of 129 the tyre falls: 100 and a tilt of 32 a frame, to 10,000.
        const int falling = f < 65 ? 0 : std::min(f - 64, 100);
        EXPECT_EQ(state.Drop, 100 * falling);
        EXPECT_EQ(state.Tilt, tilt + 32 * falling);
        // Once the drop has reached 10,000 the tyre is no longer drawn: of the letter textures
        // only the three cells are.
        const size_t letters = Quads(3).size();
        FlushBuffers();
        if (f < 65) {
            EXPECT_GT(letters, 3u);
        } else if (falling == 100) {
            EXPECT_EQ(letters, 3u);
        }
        // The letter cells close onto the line y 240, a line a frame from each side.
        const float top = std::min(208.0f + static_cast<float>(f), 240.0f);
        for (const SlotQuad& slot : state.Slots) {
            EXPECT_EQ(slot.Quad.Corner[0].Y, top);
            EXPECT_EQ(slot.Quad.Corner[1].Y, top);
            EXPECT_EQ(slot.Quad.Corner[2].Y, 480.0f - top);
            EXPECT_EQ(slot.Quad.Corner[3].Y, 480.0f - top);
        }
    }
}

TEST_F(InitialsEntryTest, TheArcadePageStartsToSwaySlowlyAfterAWhile) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcadeHiscore();
    const auto upright = [this] {
        const PrimVertex* c = state.Overlay.Corner;
        return c[0].Y == c[1].Y && c[2].Y == c[3].Y && c[0].X == c[2].X && c[1].X == c[3].X;
    };
    // A start count shared by the three angles rises by 3 a frame: past 540 on frame 181.
    for (int f = 1; f <= 180; ++f) {
        Frame(0);
        ASSERT_TRUE(upright()) << f;
    }
    bool swayed = false;
    Oscillator before[3];
    std::copy(std::begin(state.Sway), std::end(state.Sway), before);
    for (int f = 181; f <= 900; ++f) {
        Frame(0);
        swayed |= !upright();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " angle " << i);
            const Oscillator& o = state.Sway[i];
            ASSERT_NE(o.Direction, 0);
            // The target speed 30 to 49 in the direction; the speed a step at a time; the angle
            // a quarter of the speed a frame.
            EXPECT_GE(o.Target * o.Direction, 30);
            EXPECT_LE(o.Target * o.Direction, 49);
            EXPECT_LE(std::abs(o.Speed - before[i].Speed), 1);
            EXPECT_EQ(o.Angle, (before[i].Angle & 4095) + (o.Speed >> 2));
            before[i] = o;
        }
    }
    EXPECT_TRUE(swayed);
}

// One frame of a started sway: the angle is first kept to 12 bits; above 2048 a step past 4095,
// or at most 2048 a step below 0, turns the direction back and draws a new speed that way; then
// the speed moves one towards its target and the angle by a quarter of it (arithmetic shift).
TEST_F(InitialsEntryTest, ASwayTurnsBackOnlyWhenItsStepWouldPassTheEndOfTheTurn) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);
    StartArcade();
    const struct {
        const char* what;
        Oscillator before;
        bool turns;
        int32_t speed, angle;  // after the frame; the angle to 12 bits
    } cases[] = {
        {"up to 4095 exactly", {4090, 20, 40, 1}, false, 21, 4095},
        {"one past 4095", {4090, 24, 40, 1}, true, 23, 4095},
        {"down to 0 exactly", {4, -16, -40, -1}, false, -17, 4095},
        {"one below 0", {3, -16, -40, -1}, true, -15, 4095},
        {"kept to 12 bits first", {4096 + 4, -16, -40, -1}, false, -17, 4095},
        {"at 2048 going up", {2048, 40, 40, 1}, false, 40, 2058},
        {"at its target going up", {1000, 40, 40, 1}, false, 40, 1010},
        {"at its target going down", {1000, -40, -40, -1}, false, -40, 990},
        {"below its target going up", {1000, 10, 40, 1}, false, 11, 1002},
        {"above its target going down", {1000, -10, -40, -1}, false, -11, 997},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state.Sway[0] = c.before;
        // The other two stand still at their speed.
        state.Sway[1] = state.Sway[2] = Oscillator{1000, 0, 0, 1};
        record.RandomSeed = 77;
        const int32_t drawn = 30 + GameRandom() % 20;
        record.RandomSeed = 77;
        SwayArcadePage();
        const Oscillator& o = state.Sway[0];
        const int32_t direction = c.turns ? -c.before.Direction : c.before.Direction;
        EXPECT_EQ(o.Direction, direction);
        EXPECT_EQ(o.Target, c.turns ? drawn * direction : c.before.Target);
        EXPECT_EQ(o.Speed, c.speed);
        EXPECT_EQ(o.Angle & 4095, c.angle);
        EXPECT_EQ(state.Sway[1].Angle, 1000);
        EXPECT_EQ(state.Sway[2].Speed, 0);
    }
}

TEST_F(InitialsEntryTest, EachSwayTakesItsDirectionAndSpeedFromTheGenerator) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);
    for (const uint16_t seed : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        state = HiscoreStateBlock{};
        for (int32_t k = 0; k < ARCADE_LETTER_TEXTURES; ++k)
            state.ArcadeLetters[k] = TextureRect{static_cast<uint8_t>(8 * k), 0, 0, 8, 8, 3};
        ResetEntryCounters();
        StartArcadeHiscore();
        // The three angles start together on frame 181, each drawing its direction (an even
        // number turns it backwards) and then its speed, 30 to 49.
        record.RandomSeed = seed;
        int32_t direction[3], target[3];
        for (int i = 0; i < 3; ++i) {
            direction[i] = GameRandom() % 2 == 0 ? -1 : 1;
            target[i] = (30 + GameRandom() % 20) * direction[i];
        }
        record.RandomSeed = seed;
        for (int f = 1; f <= 230; ++f) Frame(0);
        // By now each has come up to its speed and turns a quarter of it a frame.
        for (int f = 231; f <= 260; ++f) {
            int32_t before[3];
            for (int i = 0; i < 3; ++i) before[i] = state.Sway[i].Angle & 4095;
            Frame(0);
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(testing::Message() << "frame " << f << " angle " << i);
                const int32_t lean = ((state.Sway[i].Angle & 4095) + 2048) % 4096 - 2048;
                EXPECT_EQ(lean > 0 ? 1 : -1, direction[i]);
                const int32_t step = (state.Sway[i].Angle - before[i] + 6144) % 4096 - 2048;
                EXPECT_EQ(step, target[i] >> 2);
            }
        }
        // Each time an angle turns back it draws a new speed the same way: 100 frames later it
        // turns at a quarter of that.
        int32_t turnedAt[3] = {-1, -1, -1}, checks = 0;
        for (int f = 261; f <= 1400; ++f) {
            int32_t before[3], was[3];
            for (int i = 0; i < 3; ++i) {
                before[i] = state.Sway[i].Angle & 4095;
                was[i] = state.Sway[i].Direction;
            }
            const uint16_t seedBefore = record.RandomSeed;
            Frame(0);
            const uint16_t seedAfter = record.RandomSeed;
            record.RandomSeed = seedBefore;
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE(testing::Message() << "frame " << f << " angle " << i);
                if (state.Sway[i].Direction != was[i]) {
                    direction[i] = -was[i];
                    target[i] = (30 + GameRandom() % 20) * direction[i];
                    turnedAt[i] = f;
                }
                if (turnedAt[i] > 0 && f == turnedAt[i] + 100) {
                    const int32_t step = (state.Sway[i].Angle - before[i] + 6144) % 4096 - 2048;
                    EXPECT_EQ(step, target[i] >> 2);
                    ++checks;
                }
            }
            EXPECT_EQ(uint16_t{record.RandomSeed}, seedAfter) << "one draw for each turn";
            record.RandomSeed = seedAfter;
        }
        EXPECT_GE(checks, 3);
    }
}

TEST_F(InitialsEntryTest, TheArcadePageSwingsBackTheShorterWayWithoutTurningOver) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);
    StartArcade();
    Press(PAD_RIGHT);
    Press(PAD_RIGHT);
    // Wait until the page leans on every axis, less than a quarter turn each way.
    const auto lean = [this](int i) {
        return std::abs(((state.Sway[i].Angle & 4095) + 2048) % 4096 - 2048);
    };
    int frames = 0;
    while (!(lean(0) > 300 && lean(1) > 300 && lean(2) > 300 && lean(0) < 900 && lean(1) < 900 &&
             lean(2) < 900) &&
           frames < 2000) {
        Frame(0);
        ++frames;
    }
    ASSERT_LT(frames, 2000);
    const Prim swaying = state.Overlay;
    Frame(PAD_FACE_DOWN);
    ASSERT_EQ(state.Done, 1);
    // The way back starts from where the page leans: on the confirmation's frame it is drawn
    // within a few pixels of the frame before.
    const PrimVertex* c = state.Overlay.Corner;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].X, swaying.Corner[i].X, 8.0f) << i;
        EXPECT_NEAR(c[i].Y, swaying.Corner[i].Y, 8.0f) << i;
    }
    // The page as drawn: its top edge left to right and above its bottom edge.
    for (int f = 1; f <= 220; ++f) {
        SCOPED_TRACE(f);
        Frame(0);
        EXPECT_LT(c[0].X, c[1].X);
        EXPECT_LT(c[2].X, c[3].X);
        EXPECT_LT(c[0].Y, c[2].Y);
        EXPECT_LT(c[1].Y, c[3].Y);
    }
    // And it ends upright.
    EXPECT_TRUE(c[0].Y == c[1].Y && c[2].Y == c[3].Y && c[0].X == c[2].X && c[1].X == c[3].X);
}

TEST_F(InitialsEntryTest, TheTyreBacksAwayInOneSomersaultAsTheScreenStarts) {
    StartArcadeHiscore();
    // The letter cells, 48 wide and 64 high about x = 272 + 48 i, from y 208.
    for (int32_t i = 0; i < 3; ++i) {
        const Prim& q = state.Slots[i].Quad;
        EXPECT_EQ(q.Corner[0].X, static_cast<float>(272 + 48 * i - 24)) << i;
        EXPECT_EQ(q.Corner[3].X, static_cast<float>(272 + 48 * i + 24)) << i;
        EXPECT_EQ(q.Corner[0].Y, 208.0f) << i;
        EXPECT_EQ(q.Corner[3].Y, 272.0f) << i;
    }
    EXPECT_EQ(state.Depth, 4544);
    EXPECT_EQ(state.Tilt, -256);
    for (int f = 1; f <= 80; ++f) {
        Frame(0);
        const int steps = std::min(f, 64);
        EXPECT_EQ(state.Depth, 4544 + 64 * steps) << f;
        EXPECT_EQ(state.Tilt, -256 - 64 * steps) << f;
    }
}

TEST_F(InitialsEntryTest, TheArcadePageSwingsBackAndComesCloserAfterTheConfirmation) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcade();
    for (int i = 0; i < 400; ++i) Frame(0);  // the page has started to sway
    ASSERT_NE(state.Sway[0].Angle | state.Sway[1].Angle | state.Sway[2].Angle, 0);
    Confirm();
    ASSERT_EQ(state.Done, 1);
    // The overlay's corners: upright (an axis-aligned rectangle) once the angles are back at 0.
    const auto upright = [this] {
        const PrimVertex* c = state.Overlay.Corner;
        return c[0].Y == c[1].Y && c[2].Y == c[3].Y && c[0].X == c[2].X && c[1].X == c[3].X &&
               c[0].X < c[1].X && c[0].Y < c[2].Y;
    };
    const auto width = [this] { return state.Overlay.Corner[1].X - state.Overlay.Corner[0].X; };
    std::vector<float> widths;
    for (int f = 1; f <= 260; ++f) {
        Frame(0);
        FadeSpeed = 0;
        SCOPED_TRACE(f);
        // Each glyph at its colour x (return count + 200) / 800 while the count falls from 520:
        // 519 on the confirmation's own frame, 320 from 199 frames after it.
        const int32_t k = 200 + std::max(320, 519 - f);
        for (int32_t i = 0; i < HiscoreGlyphs.Count; i += 7) {
            const Rgb base = colours[static_cast<size_t>(i)];
            const PrimVertex& v = quads[static_cast<size_t>(i)].Corner[0];
            ASSERT_EQ(v.R, static_cast<float>(base.R * k / 800));
            ASSERT_EQ(v.G, static_cast<float>(base.G * k / 800));
            ASSERT_EQ(v.B, static_cast<float>(base.B * k / 800));
        }
        if (f == 100) {
            EXPECT_FALSE(upright()) << "halfway back";
        }
        if (f >= 199) {
            EXPECT_TRUE(upright());
        }
        widths.push_back(width());
    }
    // Nearer every frame down to 320, then still.
    EXPECT_GT(widths[198], widths[0]);
    for (int f = 199; f < 260; ++f) EXPECT_EQ(widths[static_cast<size_t>(f)], widths[198]) << f;
}

// The tyre stands between the letter cells (depth 10) and the page behind it (each glyph and
// its backing panel at depth x 4 + 6000, about 520 away): every corner of its
// faces, words and sides is nearer than all of the page, on every letter it turns to.
TEST_F(InitialsEntryTest, TheTyreStandsInFrontOfThePage) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcade();
    for (int i = 0; i < 70; ++i) Frame(0);  // backed away and upright again
    for (int letter = 1; letter <= LETTER_COUNT; ++letter) {
        Press(PAD_UP);
        for (int f = 0; f < 10; ++f) Frame(0);
        SCOPED_TRACE(letter);
        float page = 1e9f;
        for (const PrimVertex& v : state.Overlay.Corner) page = std::min(page, v.Z);
        for (int32_t i = 0; i < HiscoreGlyphs.Count; ++i)
            for (const PrimVertex& v : quads[static_cast<size_t>(i)].Corner)
                page = std::min(page, v.Z);
        ASSERT_GT(page, 6000.0f);
        const auto inFront = [page](const Prim& q, const char* what, int32_t i) {
            for (const PrimVertex& v : q.Corner) {
                ASSERT_GT(v.Z, 10.0f) << what << " " << i;
                ASSERT_LT(v.Z, page) << what << " " << i;
            }
        };
        for (int32_t i = 0; i < TYRE_STEPS; ++i) inFront(state.Faces[i], "face", i);
        for (int32_t i = 0; i < TYRE_WORD_LETTERS; ++i) inFront(state.WordLetters[i], "word", i);
        for (int32_t i = 0; i < TYRE_SIDES; ++i) inFront(state.TyreSides[i], "side", i);
    }
}

// The glyph room past the page's last glyph holds nothing of the page (here a quad on a page of
// its own): neither the Arcade page, swaying or swinging back, nor the Grand Prix card and table
// ever draw it.
TEST_F(InitialsEntryTest, NoScreenDrawsTheGlyphRoomPastItsPage) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);
    const uint32_t unused = TexturePageCount - 1;
    const auto fill = [&] {
        Prim stale{};
        stale.Page = static_cast<int32_t>(unused);
        for (int c = 0; c < 4; ++c) {
            stale.Corner[c].X = static_cast<float>(100 + 40 * (c % 2));
            stale.Corner[c].Y = static_cast<float>(100 + 40 * (c / 2));
            stale.Corner[c].Z = 200.0f;
            stale.Corner[c].R = stale.Corner[c].G = stale.Corner[c].B = 255.0f;
            stale.Corner[c].Alpha = 255.0f;
        }
        std::fill(quads.begin(), quads.end(), stale);
        GlyphSource far{};
        for (int c = 0; c < 4; ++c) {
            far.Corner[c][0] = static_cast<int16_t>(-100 + 60 * (c % 2));
            far.Corner[c][1] = static_cast<int16_t>(-60 + 40 * (c / 2));
        }
        std::fill(sources.begin(), sources.end(), far);
    };
    const auto frame = [this, unused](uint16_t held) {
        FlushBuffers();
        Frame(held);
        FadeSpeed = 0;
        return Quads(unused).size();
    };
    const uint16_t confirm[] = {PAD_RIGHT, 0, PAD_RIGHT, 0, PAD_FACE_DOWN, 0};
    {
        SCOPED_TRACE("arcade");
        fill();
        StartArcade();
        ASSERT_GT(HiscoreGlyphs.Count, 0);
        for (int f = 0; f < 250; ++f) ASSERT_EQ(frame(0), 0u) << f;
        for (uint16_t key : confirm) ASSERT_EQ(frame(key), 0u);
        ASSERT_EQ(state.Done, 1);
        for (int f = 0; f < 220; ++f) ASSERT_EQ(frame(0), 0u) << f;
    }
    SCOPED_TRACE("grand prix");
    fill();
    state = HiscoreStateBlock{};
    HiscoreState = &state;
    ResetEntryCounters();
    StartGp();
    ASSERT_GT(HiscoreGlyphs.Count, 0);
    for (int f = 0; f < 20; ++f) ASSERT_EQ(frame(0), 0u) << f;
    for (uint16_t key : confirm) ASSERT_EQ(frame(key), 0u);
    ASSERT_EQ(state.Done, 1);
    for (int f = 0; f < 250; ++f) ASSERT_EQ(frame(0), 0u) << f;
    ASSERT_TRUE(Entry.GpPageBuilt);
}

// A turn about the depth axis, then about the vertical, then about the horizontal, and a move.
FixedMatrix Turned(int32_t aboutDepth, int32_t aboutVertical, int32_t aboutHorizontal,
                   LongVector at) {
    FixedMatrix m{};
    for (int i = 0; i < 3; ++i) m.M[i][i] = 4096;
    RotateMatrixZ(aboutDepth, m.M);
    RotateMatrixY(aboutVertical, m.M);
    RotateMatrixX(aboutHorizontal, m.M);
    m.T = at;
    return m;
}

// Where a point lands through the current matrix, with perspective: x, y and the depth.
std::vector<int32_t> Landing(const int16_t p[3]) {
    int16_t screen[2];
    const int32_t depth = TransformPointPersp(ShortVector{p[0], p[1], p[2]}, screen);
    return {screen[0], screen[1], depth};
}

// The tyre is turned about its axis by the drum angle + 79, not about the vertical, tilted about
// the horizontal, and stands at (0, drop, depth / 2); the letter faces, the words and the sides
// are its points through that transform.
TEST_F(InitialsEntryTest, TheTyreIsTurnedByItsDrumTiltedAndStandsAtHalfItsDepth) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcade();
    const struct {
        uint16_t drum;
        int16_t tilt;
        uint16_t depth;
        int16_t drop;
    } cases[] = {
        {12, -256, 8640, 0},
        {3000, 120, 6000, 0},
        {1000, -300, 5000, 900},
        {4095, 0, 8640, -400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "drum " << c.drum << ", tilt " << c.tilt << ", depth "
                                        << c.depth << ", drop " << c.drop);
        state.DrumAngle = c.drum;
        state.Tilt = c.tilt;
        state.Depth = c.depth;
        state.Drop = c.drop;
        DrawArcadeEntry();
        SetMatrix(Turned(c.drum + 79, 0, c.tilt, LongVector{0, c.drop, c.depth / 2}));
        const auto check = [](const Prim& q, const int16_t* const points[4], const char* what,
                              int32_t i) {
            for (int k = 0; k < 4; ++k) {
                const std::vector<int32_t> at = Landing(points[k]);
                ASSERT_NE(at[2], 0) << what << " " << i;
                EXPECT_EQ(q.Corner[k].X, static_cast<float>(at[0])) << what << " " << i << "." << k;
                EXPECT_EQ(q.Corner[k].Y, static_cast<float>(at[1])) << what << " " << i << "." << k;
            }
        };
        for (int32_t i = 0; i < TYRE_STEPS; ++i) {
            const int32_t next = (i + 1) % TYRE_STEPS;
            const int16_t* face[4] = {state.TyrePoints[i][2], state.TyrePoints[next][2],
                                      state.TyrePoints[i][3], state.TyrePoints[next][3]};
            check(state.Faces[i], face, "face", i);
            const int16_t* side[4] = {state.TyrePoints[i][0], state.TyrePoints[i][1],
                                      state.TyrePoints[next][0], state.TyrePoints[next][1]};
            check(state.TyreSides[i * TYRE_PROFILE], side, "tread", i);
        }
        for (int32_t k = 0; k < TYRE_WORD_LETTERS; ++k) {
            const int16_t* word[4] = {state.WordPoints[k][0], state.WordPoints[k][1],
                                      state.WordPoints[k][2], state.WordPoints[k][3]};
            check(state.WordLetters[k], word, "word", k);
        }
    }
}

// The swaying page is turned about the depth axis by the third angle, the vertical by the second
// and the horizontal by the first, and stands 520 away: its panel and each glyph are their points
// through that, each glyph's depth x 4 + 6000.
TEST_F(InitialsEntryTest, TheSwayingPageIsTurnedByItsThreeAnglesAt520) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcade();
    ASSERT_GT(HiscoreGlyphs.Count, 0);
    const struct {
        int32_t angles[3];
    } cases[] = {{{0, 0, 0}}, {{300, 0, 0}}, {{0, 300, 0}}, {{0, 0, 300}}, {{3900, 150, 700}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.angles[0] << ", " << c.angles[1] << ", " << c.angles[2]);
        for (int i = 0; i < 3; ++i) state.Sway[i] = Oscillator{c.angles[i], 0, 0, 0};
        state.SwayStart = 0;  // not yet started: the angles stay as they are
        SwayArcadePage();
        SetMatrix(Turned(c.angles[2], c.angles[1], c.angles[0], LongVector{0, 0, 520}));
        const int16_t panel[4][3] = {
            {-280, -200, 0}, {280, -200, 0}, {-280, 200, 0}, {280, 200, 0}};
        for (int k = 0; k < 4; ++k) {
            const std::vector<int32_t> at = Landing(panel[k]);
            EXPECT_EQ(state.Overlay.Corner[k].X, static_cast<float>(at[0])) << "panel " << k;
            EXPECT_EQ(state.Overlay.Corner[k].Y, static_cast<float>(at[1])) << "panel " << k;
        }
        for (int32_t i = 0; i < HiscoreGlyphs.Count; ++i)
            for (int k = 0; k < 4; ++k) {
                const std::vector<int32_t> at = Landing(sources[static_cast<size_t>(i)].Corner[k]);
                const PrimVertex& v = quads[static_cast<size_t>(i)].Corner[k];
                ASSERT_EQ(v.X, static_cast<float>(at[0])) << "glyph " << i << "." << k;
                ASSERT_EQ(v.Y, static_cast<float>(at[1])) << "glyph " << i << "." << k;
                ASSERT_EQ(v.Z, static_cast<float>(at[2] * 4 + 6000)) << "glyph " << i << "." << k;
            }
    }
}

// Before the sway starts the page stands square at 520 in depth: the 560 x 400 panel spans
// 319 + 320 x / 520 across and 239 + 320 y / 520 down (the projection of the front end), each
// glyph at its depth x 4 + 6000; back from the sway it stands at 320.
TEST_F(InitialsEntryTest, TheArcadePageStandsAtItsDistanceBehindTheTyre) {
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 80.0f);  // as the front end leaves it
    StartArcade();
    const auto spans = [this](int32_t d) {
        const PrimVertex* c = state.Overlay.Corner;
        EXPECT_EQ(c[0].X, static_cast<float>(319 + 320 * -280 / d));
        EXPECT_EQ(c[3].X, static_cast<float>(319 + 320 * 280 / d));
        EXPECT_EQ(c[0].Y, static_cast<float>(239 + 320 * -200 / d));
        EXPECT_EQ(c[3].Y, static_cast<float>(239 + 320 * 200 / d));
        EXPECT_EQ(quads[0].Corner[0].Z, static_cast<float>(d / 4 * 4 + 6000));
    };
    ASSERT_GT(HiscoreGlyphs.Count, 0);
    for (int f = 1; f <= 100; ++f) Frame(0);
    {
        SCOPED_TRACE("swaying page");
        spans(520);
    }
    Confirm();
    for (int f = 1; f <= 220; ++f) Frame(0);
    SCOPED_TRACE("back from the sway");
    spans(320);
}

// While entering, with a controller type known, the four prompts stand at y 220: DIR1A at x
// -20, DIR1B at 60, DIR2A at the page width - 140 and DIR2B at the width - 60, drawn as they
// are. After the confirmation they slide outwards by twice the spin counter, which rises by 2 a
// frame, and go once it reaches 129. With no controller known there are none.
TEST_F(InitialsEntryTest, TheArcadePromptsStandBelowTheTyreAndSlideOutAfterTheConfirmation) {
    struct Shown {
        int32_t frame, x, y;
        bool operator==(const Shown&) const = default;
    };
    const auto prompts = [] {
        std::vector<Shown> out;
        SpriteNode* node = SpriteHead != nullptr ? SpriteHead->Next : nullptr;
        for (int i = 0; i < ActiveSprites && node != nullptr; ++i, node = node->Next) {
            EXPECT_EQ(node->Transparency, 255);
            out.push_back({node->Frame, node->X, node->Y});
        }
        DrawSprites();
        return out;
    };
    for (int32_t k = 0; k < PROMPT_SPRITES; ++k) state.Prompts[k] = 10 + k;
    const auto at = [](int32_t spread) {
        return std::vector<Shown>{
            {10, -20 - spread, 220}, {11, 60 - spread, 220}, {12, 180 + spread, 220},
            {13, 260 + spread, 220}};
    };
    SetPadType(CurrentPads[0], PAD_TYPE_DIGITAL);
    StartArcadeHiscore();
    DrawSprites();
    for (int f = 0; f < 3; ++f) {
        Frame(0);
        EXPECT_EQ(prompts(), at(0)) << f;
    }
    Frame(PAD_RIGHT);
    Frame(0);
    Frame(PAD_RIGHT);
    Frame(0);
    DrawSprites();
    Frame(PAD_FACE_DOWN);
    ASSERT_EQ(state.Done, 1);
    EXPECT_EQ(prompts(), at(0)) << "the confirmation's frame";
    for (int f = 1; f <= 70; ++f) {
        Frame(0);
        SCOPED_TRACE(f);
        EXPECT_EQ(prompts(), f <= 64 ? at(4 * f) : std::vector<Shown>{});
    }
    SetPadType(CurrentPads[0], PAD_TYPE_NONE);
    state = HiscoreStateBlock{};
    StartArcadeHiscore();
    Frame(0);
    EXPECT_TRUE(prompts().empty());
}

// The title sprite stands at (page width / 2 - 80, 16) every frame of the entry.
TEST_F(InitialsEntryTest, TheGrandPrixTitleStandsAboveTheCells) {
    StartGp();
    DrawSprites();
    for (int f = 0; f < 3; ++f) {
        Frame(0);
        int titles = 0;
        SpriteNode* node = SpriteHead != nullptr ? SpriteHead->Next : nullptr;
        for (int i = 0; i < ActiveSprites && node != nullptr; ++i, node = node->Next)
            if (node->X == PAGE_W / 2 - 80 && node->Y == 16) ++titles;
        DrawSprites();
        EXPECT_EQ(titles, 1) << f;
    }
}

// The tilt keys work only with the two face buttons held: L1 raises the tyre's tilt by 16 a
// frame, L2 lowers it.
TEST_F(InitialsEntryTest, TheTiltKeysTurnTheTyreOnlyWithTheirFaceButtons) {
    constexpr uint16_t FACES = PAD_FACE_UP | PAD_FACE_RIGHT;
    const struct {
        const char* what;
        uint16_t held;
        int step;
    } cases[] = {
        {"L1 alone", PAD_L1, 0},
        {"L2 alone", PAD_L2, 0},
        {"one face button and L1", PAD_FACE_UP | PAD_L1, 0},
        {"both face buttons", FACES, 0},
        {"both face buttons and L1", FACES | PAD_L1, 16},
        {"both face buttons and L2", FACES | PAD_L2, -16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartArcade();
        for (int i = 0; i < 80; ++i) Frame(0);  // the tyre has backed away
        const int16_t tilt = state.Tilt;
        for (int f = 1; f <= 5; ++f) Frame(c.held);
        EXPECT_EQ(state.Tilt, tilt + 5 * c.step);
        EXPECT_EQ(state.Done, 0);
    }
}

TEST_F(InitialsEntryTest, TheGrandPrixPromptShowsFor180FramesOf205OnceAControllerIsKnown) {
    const auto tags = [] {
        int n = 0;
        SpriteNode* node = SpriteHead != nullptr ? SpriteHead->Next : nullptr;
        for (int i = 0; i < ActiveSprites && node != nullptr; ++i, node = node->Next)
            if (node->Y == PAGE_H - 20 && (node->X == PAGE_W / 2 - 80 || node->X == PAGE_W / 2)) {
                EXPECT_EQ(node->Transparency, 255) << "drawn as they are";
                ++n;
            }
        DrawSprites();
        return n;
    };
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known);
        SetPadType(CurrentPads[0], known ? PAD_TYPE_DIGITAL : PAD_TYPE_NONE);
        StartGp();
        DrawSprites();
        GpPromptCycle = 0;
        std::vector<int> hidden;
        for (int f = 1; f <= 410; ++f) {
            Frame(0);
            const int n = tags();
            EXPECT_TRUE(n == 0 || n == 2) << f;
            if (n == 0) hidden.push_back(f);
        }
        std::vector<int> expected;
        if (known)
            for (int f = 1; f <= 410; ++f)
                if (f % 205 >= 180) expected.push_back(f);
        EXPECT_EQ(hidden, expected);
    }
    SetPadType(CurrentPads[0], PAD_TYPE_NONE);
}

TEST_F(InitialsEntryTest, TheGrandPrixCellsStandInARowAtTheirLettersSizes) {
    StartGp();
    Press(PAD_UP);  // B in the first slot
    Press(PAD_RIGHT);
    Press(PAD_DOWN);  // Z in the second
    const struct { int letter; } cells[] = {{1}, {25}, {0}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Prim& q = state.Slots[i].Quad;
        // Style i, drawn at double size about x = 170 + 150 i from y 170.
        const float w = static_cast<float>(10 + i), h = static_cast<float>(14 + 2 * i);
        const float x = static_cast<float>(170 + 150 * i);
        EXPECT_EQ(q.Corner[0].X, x - w);
        EXPECT_EQ(q.Corner[3].X, x + w);
        EXPECT_EQ(q.Corner[0].Y, 170.0f);
        EXPECT_EQ(q.Corner[3].Y, 170.0f + 2 * h);
        EXPECT_EQ(q.U0, 8 * cells[i].letter);
        EXPECT_EQ(q.V0, 40 * i);
    }
}

TEST_F(InitialsEntryTest, TheGrandPrixTableIsRevealedAndScrolledInUnderItsHeadings) {
    StartGp();
    Confirm();
    ASSERT_EQ(state.Done, 1);
    // The reveal level rises by 4 a frame from the confirmation's own frame: at 256, 63 frames
    // after it, the table page is built, the logo first at (24, 24) page units.
    int frames = 0;
    while (!(HiscoreGlyphs.Count > 0 && quads[0].Corner[0].X == 48.0f &&
             quads[0].Corner[0].Y == 48.0f && quads[0].Corner[0].R == 240.0f) &&
           frames < 300) {
        Frame(0);
        ++frames;
    }
    EXPECT_EQ(frames, 63);
    // Under a dark panel of level 127 from (20, 20) to (620, 460).
    const auto panels = Quads(TexturePageCount + 1);
    ASSERT_FALSE(panels.empty());
    EXPECT_EQ(panels[0].Left(), 20.0f);
    EXPECT_EQ(panels[0].Top(), 20.0f);
    EXPECT_EQ(panels[0].Right(), 620.0f);
    EXPECT_EQ(panels[0].Bottom(), 460.0f);
    EXPECT_EQ(panels[0].v[0].colour >> 24, 255u - 127u);
    // From that frame the rows come down under a clip that opens 3 lines a frame from 480 - 400.
    const int32_t headings = HiscoreGlyphs.HeadingCount;
    ASSERT_GT(headings, 0);
    ASSERT_GT(HiscoreGlyphs.Count, headings);
    for (int m = 1; m <= 60; ++m) {
        FlushBuffers();
        Frame(0);
        if (m != 20 && m != 50 && m != 60) continue;
        SCOPED_TRACE(m);
        // The lowest line drawn on the glyphs' page is the clip's edge or a heading's.
        float lowest = 0;
        for (const auto& q : Quads(FontPage))
            for (const host::TLVertex& v : q.v) lowest = std::max(lowest, v.sy);
        const float clip = 480.0f - (400.0f - 3.0f * static_cast<float>(m));
        if (m == 20) {
            EXPECT_LT(lowest, 200.0f) << "no row yet: the first is at 2 x 100";
        } else {
            EXPECT_FLOAT_EQ(lowest, clip);
        }
    }
    // The prompt comes back once the scroll has passed -60: from 400 by 3, 154 frames on.
    const auto tags = [] {
        int n = 0;
        SpriteNode* node = SpriteHead != nullptr ? SpriteHead->Next : nullptr;
        for (int i = 0; i < ActiveSprites && node != nullptr; ++i, node = node->Next)
            if (node->Y == PAGE_H - 25) ++n;
        DrawSprites();
        return n;
    };
    DrawSprites();
    for (int m = 61; m <= 170; ++m) {
        Frame(0);
        EXPECT_EQ(tags(), m >= 153 ? 2 : 0) << m;
    }
}

TEST_F(InitialsEntryTest, TheGrandPrixTablePagesLayTheNoBgTextureAtItsPlaceInOrange) {
    // A texture of its own size, 40 x 24, in the set the Grand Prix screen loads from.
    tools::SprImage image;
    image.form = tools::SprForm::Direct;
    image.width = 40;
    image.height = 24;
    image.pixels.assign(40u * 24u, tools::SprColour(31, 31, 31));
    const auto bytes = tools::BuildSpr(image);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_NO_FATAL_FAILURE(WriteSet("GPSTUFF", {{"NOBG.SPR", *bytes}}));
    for (const uint8_t kind : {RESULT_SINGLE_RACE, RESULT_LADDER, RESULT_CHAMPIONSHIP}) {
        SCOPED_TRACE(static_cast<int>(kind));
        record.Hiscores = HiscoreTables{};
        InitHiscores();
        record.PendingResult.Kind = kind;
        ResetEntryCounters();
        HiscoreDone = 0;
        std::snprintf(TextureSet, sizeof TextureSet, "%s", "GPSTUFF");
        const TextureRect* noBg = GetTexture("NOBG");
        ASSERT_NE(noBg, nullptr);
        ASSERT_EQ(noBg->W, 40);
        StartGp();
        Confirm();
        ASSERT_EQ(state.Done, 1);
        // Built 63 frames on; the clip has opened past it well before 200 frames.
        for (int f = 0; f < 200; ++f) Frame(0);
        ASSERT_TRUE(Entry.GpPageBuilt);
        FlushBuffers();
        Frame(0);
        // At (22, 99) page units, (44, 198) on the screen, at its own size, not centred.
        int found = 0;
        for (const auto& q : Quads(noBg->Page)) {
            if (q.Right() - q.Left() != 40.0f || q.Bottom() - q.Top() != 24.0f) continue;
            ++found;
            EXPECT_EQ(q.Left(), 44.0f);
            EXPECT_EQ(q.Top(), 198.0f);
            for (const host::TLVertex& v : q.v) EXPECT_EQ(v.colour, 0xFFC08000u) << "orange";
        }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(InitialsEntryTest, EndingTheGrandPrixScreenOpensTheScrollingTableAtOnce) {
    StartGp();
    Confirm();
    Frame(0);                               // cross released
    for (int i = 0; i < 70; ++i) Frame(0);  // the page is built and scrolls
    ASSERT_TRUE(Entry.GpPageBuilt);
    FlushBuffers();
    Frame(PAD_FACE_DOWN);
    ASSERT_EQ(HiscoreDone, 1);
    FlushBuffers();
    Frame(0);
    float lowest = 0;
    for (const auto& q : Quads(FontPage))
        for (const host::TLVertex& v : q.v) lowest = std::max(lowest, v.sy);
    // Every row drawn: the last at 2 x (100 + 14 x 7), a line of the font high.
    EXPECT_FLOAT_EQ(lowest, 2.0f * (100 + 14 * 7) + static_cast<float>(FontHeight));
    // From 0 the scroll falls by 3 while above -60, so it stops at -60 and never gets below it:
    // the prompt does not come back while the screen fades out.
    DrawSprites();
    for (int f = 1; f <= 100; ++f) {
        Frame(0);
        int tags = 0;
        SpriteNode* node = SpriteHead != nullptr ? SpriteHead->Next : nullptr;
        for (int i = 0; i < ActiveSprites && node != nullptr; ++i, node = node->Next)
            if (node->Y == PAGE_H - 25) ++tags;
        DrawSprites();
        EXPECT_EQ(tags, 0) << f;
    }
}


}  // namespace
