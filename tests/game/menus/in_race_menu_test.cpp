// The in-race menu engine: the wrapping cursor, the pads ignored once an exit is chosen, the
// pulse and its colours, the placing by rules and language, the panel, value items, the
// confirmation and one draw a frame.
#include "game/menus/in_race_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/display/race_display.h"
#include "game/menus/pause_menu.h"
#include "host/display.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/pad_packet.h"
#include "platform/text_objects.h"
#include "tests/support/menu_steps.h"
#include "tools/default_fonts.h"

namespace {

using hud_test::Find;
using hud_test::Strings;
using hud_test::Width;
using menu_test::Press;
using menu_test::RingTurns;

class InRaceMenuTest : public menu_test::MenuTest {};

// A race font as the data set draws it: whether it has a glyph for a character (a font without
// small letters draws them as the capitals) and a text's width in screen pixels.
struct RaceFont {
    tools::FntFont font;
    bool capitalsOnly = false;
    explicit RaceFont(const char* name) {
        for (const tools::FontSetSpec& set : tools::DefaultFontSets())
            for (const tools::FontStyle& style : set.fonts)
                if (set.directory == "INGAME" && style.name == name) {
                    font = tools::RenderFont(style).value_or(tools::FntFont{});
                    capitalsOnly = style.capitalsOnly;
                }
    }
    int Glyph(char c) const {
        if (capitalsOnly && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        for (int i = 0; i < tools::FNT_GLYPH_COUNT; ++i)
            if (font.codes[i] == static_cast<uint8_t>(c) && font.widths[i] != tools::FNT_ABSENT)
                return i;
        return -1;
    }
    int Width(const std::string& text) const {
        int width = 0;
        for (char c : text) width += Glyph(c) >= 0 ? font.widths[Glyph(c)] : 0;
        return width;
    }
};

// Every label of the in-race menus, in every language, has a glyph for each character in each
// font that draws it, and fits its place: the pause menu, its pages and the confirmation
// (labels with their longest value joined to them) inside the panel that other languages get,
// 480 pixels wide, and on the screen under Arcade rules; the end-of-race menu on the screen.
TEST(InRaceLabelsTest, EveryLabelHasItsGlyphsAndFitsItsPlace) {
    const RaceFont mainFont("BRISKO3A"), arcadeFont("ARCADE3"), timingFont("TIMENUMS");
    ASSERT_GT(mainFont.font.height, 0);
    constexpr int PANEL = 480, SCREEN = 640, MARGIN = 16;
    struct Item {
        const InRaceLabel* label;
        std::vector<std::string> values;  // joined to the label, "LABEL VALUE", when given
    };
    const std::vector<std::string> onOff = {"ON", "OFF"};
    const std::vector<Item> pause = {{&LABEL_OPTIONS, {}},
                                     {&LABEL_END_PRACTICE, {}},
                                     {&LABEL_END_QUALIFY, {}},
                                     {&LABEL_RETIRE, {}},
                                     {&LABEL_ABORT_REPLAY, {}},
                                     {&LABEL_RETURN, {}},
                                     {&LABEL_SCREEN_OPTIONS, {}},
                                     {&LABEL_DISPLAY_OPTIONS, {}},
                                     {&LABEL_SOUND_OPTIONS, {}},
                                     {&LABEL_CONTROL_OPTIONS, {}},
                                     {&LABEL_ABANDON_RACE, {}},
                                     {&LABEL_ABANDON_CHAMPIONSHIP, {}},
                                     {&LABEL_CAMERA, {"LOCKED", "UNLOCKED"}},
                                     {&LABEL_SCREEN_TILT, onOff},
                                     {&LABEL_DRAW_DISTANCE, {"LOW", "MEDIUM", "HIGH", "MAX"}},
                                     {&LABEL_FILTERING, onOff},
                                     {&LABEL_GOURAUD, onOff},
                                     {&LABEL_SPEED, {"KPH", "MPH"}},
                                     {&LABEL_PLAYER_ARROW, onOff},
                                     {&LABEL_RACING_LINE, onOff},
                                     {&LABEL_SKY, onOff},
                                     {&LABEL_CD_VOLUME, {"100"}},
                                     {&LABEL_IN_CAR_VOLUME, {"100"}},
                                     {&LABEL_AMBIENT_VOLUME, {"100"}},
                                     {&LABEL_CONTROLS, {"KEYBOARD", "ANALOG JOY.", "DIGITAL JOY."}},
                                     {&LABEL_ARE_YOU_SURE, {}},
                                     {&LABEL_YES, {}},
                                     {&LABEL_NO, {}}};
    const std::vector<const InRaceLabel*> endOfRace = {&LABEL_CONTINUE, &LABEL_REPLAY_RACE,
                                                       &LABEL_RETURN_TO_FRONTEND, &LABEL_MAIN_MENU,
                                                       &LABEL_RESTART_RACE};
    const auto drawable = [](const RaceFont& font, const std::string& text) {
        for (char c : text)
            if (font.Glyph(c) < 0) return false;
        return true;
    };
    for (int language = 0; language < 6; ++language) {
        SCOPED_TRACE(language);
        for (const Item& item : pause) {
            std::vector<std::string> lines;
            // The on and off values are labels of their own, in the language.
            std::vector<std::string> values = item.values;
            if (values == onOff) values = {LABEL_ON.Text[language], LABEL_OFF.Text[language]};
            if (item.label == &LABEL_CAMERA)
                values = {LABEL_LOCKED.Text[language], LABEL_UNLOCKED.Text[language]};
            if (values.empty()) lines.push_back(item.label->Text[language]);
            for (const std::string& v : values)
                lines.push_back(item.label->Text[language] + (" " + v));
            for (const std::string& line : lines) {
                EXPECT_TRUE(drawable(mainFont, line) && drawable(arcadeFont, line)) << line;
                EXPECT_LE(mainFont.Width(line), PANEL - 2 * MARGIN) << line;
                EXPECT_LE(arcadeFont.Width(line), SCREEN - 2 * MARGIN) << line;
            }
        }
        for (const InRaceLabel* label : endOfRace) {
            const std::string line = label->Text[language];
            EXPECT_TRUE(drawable(timingFont, line)) << line;
            EXPECT_LE(timingFont.Width(line), SCREEN - 2 * MARGIN) << line;
        }
    }
}

int32_t CentreOf(const StringNode* node) {
    return node->X + Width(node) / 2;
}

int32_t Brightness(const host::DisplayFrame& frame, int32_t x, int32_t y) {
    const uint16_t p = frame.pixels[static_cast<size_t>(y) * frame.width + x];
    return (p >> 11 & 31) + (p >> 5 & 63) / 2 + (p & 31);
}

TEST_F(InRaceMenuTest, TheCursorWrapsBothWaysWithACursorSoundEachMove) {
    const struct {
        int16_t from;
        uint16_t pressed;
        int16_t to;
        int sounds;
    } cases[] = {
        {0, PAD_UP, 5, 1},    // up on the first item: the last
        {5, PAD_DOWN, 0, 1},  // down on the last: the first
        {3, PAD_UP, 2, 1},
        {3, PAD_DOWN, 4, 1},
        {3, static_cast<uint16_t>(PAD_UP | PAD_DOWN), 3,
         2},  // both in one step cancel out, two sounds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " pressed " << c.pressed);
        OptionsMenuSetup();
        InRaceMenu.Cursor = c.from;
        const RingTurns before = RingTurns::Now();
        Press(c.pressed);
        EXPECT_EQ(InRaceMenu.Cursor, c.to);
        EXPECT_EQ((CursorRing.Index ^ before.cursor) & 1, c.sounds & 1);
        EXPECT_EQ(SelectRing.Index, before.select);
    }
}

TEST_F(InRaceMenuTest, OnceAnExitIsChosenThePadsDoNothingWhileTheScreenFades) {
    OptionsMenuSetup();
    InRaceMenu.Cursor = 5;
    Press(PAD_FACE_DOWN);  // ABANDON RACE: the confirmation
    Press(PAD_UP);
    Press(PAD_FACE_DOWN);  // YES
    ASSERT_EQ(GameVars.RaceExit, RACE_EXIT_QUIT);
    ASSERT_LT(FadeSpeed, 0);
    const InRaceMenuBlock chosen = InRaceMenu;
    const RingTurns before = RingTurns::Now();
    for (const uint16_t b : {PAD_DOWN, PAD_FACE_DOWN, PAD_UP, PAD_FACE_DOWN}) Press(b);
    EXPECT_EQ(InRaceMenu.Cursor, chosen.Cursor);
    EXPECT_EQ(InRaceMenu.Select, chosen.Select);
    EXPECT_EQ(CursorRing.Index, before.cursor);
    EXPECT_EQ(SelectRing.Index, before.select);
}

TEST_F(InRaceMenuTest, ThePulseSwingsOrangeToRedAndStandsStillWhileAFadeRuns) {
    PauseMenuSetup();
    std::vector<int> pulses;
    for (int i = 0; i < 34; ++i) {
        Frame();
        pulses.push_back(InRaceMenu.Pulse);
    }
    // Up by 4 to 63, down by 4 to 0: a cycle of 32 frames.
    EXPECT_EQ(pulses[0], 4);
    EXPECT_EQ(pulses[14], 60);
    EXPECT_EQ(pulses[15], 63);
    EXPECT_EQ(pulses[16], 59);
    EXPECT_EQ(pulses[30], 3);
    EXPECT_EQ(pulses[31], 0);
    EXPECT_EQ(pulses[32], 4);
    StringNode* lit = Find(MainFont, "OPTIONS");
    StringNode* other = Find(MainFont, "RETIRE FROM RACE");
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(other, nullptr);
    const int p = InRaceMenu.Pulse;
    EXPECT_EQ(lit->R, p + 160);
    EXPECT_EQ(lit->G, 128 - p);
    EXPECT_EQ(lit->B, 0);
    EXPECT_EQ(other->R, 240);
    // A fade: the pulse keeps its value, the highlight its colour.
    FadeSpeed = -16;
    Frame();
    Frame();
    EXPECT_EQ(InRaceMenu.Pulse, p);
    lit = Find(MainFont, "OPTIONS");
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->R, p + 160);
}

TEST_F(InRaceMenuTest, ItemsSitAtTheirEdgeOnlyInEnglishGrandPrixAndTheDimmedOnesAreGrey) {
    const struct {
        uint16_t arcade;
        uint8_t language;
        bool centred;
    } cases[] = {{0, 0, false}, {1, 0, true}, {0, 2, true}, {1, 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "arcade " << c.arcade << " language " << +c.language);
        GameVars.ArcadeMode = c.arcade;
        GameVars.Language = c.language;
        ReplayMode = REPLAY_PLAYBACK;  // the abandon item dimmed
        OptionsMenuSetup();
        InRaceMenu.Cursor = 1;
        Frame();
        const int32_t font = c.arcade ? ArcadeFont : MainFont;
        StringNode* item = Find(font, LabelText(LABEL_SCREEN_OPTIONS));
        StringNode* dim = Find(font, LabelText(LABEL_ABANDON_RACE));
        ASSERT_NE(item, nullptr);
        ASSERT_NE(dim, nullptr);
        if (c.centred) {
            EXPECT_NEAR(CentreOf(item), 160, 1);
            EXPECT_NEAR(CentreOf(dim), 160, 1);
        } else {
            EXPECT_EQ(item->X, 80);
            EXPECT_EQ(dim->X, 80);
        }
        EXPECT_EQ(item->Y, 60 + 12);
        EXPECT_EQ(dim->Y, 60 + 5 * 12);
        EXPECT_EQ(dim->R, 64);
        EXPECT_EQ(dim->G, 64);
        // Under the cursor the dimmed item pulses at half strength: red Pulse / 2 + 80, green
        // 64 - Pulse / 2.
        InRaceMenu.Cursor = 5;
        Frame();
        const int p = InRaceMenu.Pulse;
        dim = Find(font, LabelText(LABEL_ABANDON_RACE));
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(dim->R, p / 2 + 80);
        EXPECT_EQ(dim->G, 64 - p / 2);
        EXPECT_EQ(dim->B, 0);
    }
}

TEST_F(InRaceMenuTest, ThePanelIsNoneInArcadeAndWidestInOtherLanguages) {
    const auto show = [](const char* name, uint16_t arcade, uint8_t language) {
        GameVars.ArcadeMode = arcade;
        GameVars.Language = language;
        OptionsMenuSetup();
        Clear();
        return Show(std::string("menu_panel_") + name, [] {
            InRaceMenu.Drawn = 0;
            DrawPauseMenu();
        });
    };
    // Arcade rules draw no panel: the scene as it is.
    const host::DisplayFrame scene = show("arcade", 1, 0);
    // Above the texts inside a 7 x 4 panel, and inside 10 x 4 but outside 7 x 4.
    const int32_t inner[2] = {320 + 24 * 6, 176 - 24 * 4 + 10};
    const int32_t outer[2] = {320 - 24 * 9, 176 - 24 * 4 + 10};
    const int32_t clear[2] = {630, 470};
    const struct {
        const char* name;
        uint8_t language;
        bool outerShaded;
    } cases[] = {{"english", 0, false}, {"french", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const host::DisplayFrame& frame = show(c.name, 0, c.language);
        const auto darker = [&](const int32_t at[2]) {
            return Brightness(frame, at[0], at[1]) < Brightness(scene, at[0], at[1]);
        };
        EXPECT_EQ(Brightness(frame, clear[0], clear[1]), Brightness(scene, clear[0], clear[1]));
        EXPECT_TRUE(darker(inner));
        EXPECT_EQ(darker(outer), c.outerShaded);
    }
}

// The panel is one black quad at opacity level 96 (alpha 255 - 96), 24 pixels a unit either side
// of its centre, just behind the texts (depth 2).
TEST_F(InRaceMenuTest, ThePanelIsABlackRectangleAtLevel96) {
    const struct {
        uint8_t language;
        int32_t width, height, centreX, centreY;
        float x0, y0, x1, y1;
    } cases[] = {
        {0, 7, 4, 320, 176, 152, 80, 488, 272},  // the option pages' panel
        {0, 8, 2, 300, 100, 108, 52, 492, 148},
        {1, 7, 2, 320, 176, 80, 80, 560, 272},  // French: 10 x 4 whatever is asked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width * 10 + c.language);
        GameVars.Language = c.language;
        FlushAllExecuteBuffers();
        DrawMenuPanel(c.width, c.height, c.centreX, c.centreY);
        ASSERT_EQ(*ExecuteBuffer.VertexCount[TexturePageCount + 1], 4u);
        const auto* v =
            reinterpret_cast<const host::TLVertex*>(ExecuteBuffer.VertexBase[TexturePageCount + 1]);
        const float xs[4] = {c.x0, c.x1, c.x1, c.x0}, ys[4] = {c.y0, c.y0, c.y1, c.y1};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v[k].sx, xs[k]) << k;
            EXPECT_EQ(v[k].sy, ys[k]) << k;
            EXPECT_NEAR(v[k].sz, 0.015f - 2 * 0.0001f, 1e-7f) << k;
            EXPECT_EQ(v[k].colour, static_cast<uint32_t>(255 - 96) << 24) << k;
        }
    }
    FlushAllExecuteBuffers();
}

TEST_F(InRaceMenuTest, AValueItemIsOneCentredTextInFrenchAndTwoInEnglish) {
    GameVars.ScreenTilt = 0;
    GameVars.Language = 1;
    ScreenOptionsSetup();
    Frame();
    StringNode* joined = Find(MainFont, "SCREEN TILT NON");
    ASSERT_NE(joined, nullptr);
    EXPECT_NEAR(CentreOf(joined), 160, 1);
    EXPECT_EQ(joined->Y, 60 + 2 * 12);

    GameVars.Language = 0;
    Frame();
    StringNode* label = Find(MainFont, "SCREEN TILT");
    StringNode* value = Find(MainFont, "OFF");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(label->X, 80);
    EXPECT_NEAR(value->X + Width(value), 320 - 80, 1);
    EXPECT_EQ(value->Y, label->Y);

    // Highlighted under the cursor, label and value alike, in one text or two; white otherwise.
    for (const uint8_t language : {uint8_t{0}, uint8_t{1}}) {
        for (const int16_t cursor : {int16_t{1}, int16_t{2}}) {
            SCOPED_TRACE(testing::Message() << "language " << +language << " cursor " << cursor);
            GameVars.Language = language;
            InRaceMenu.Cursor = cursor;
            Frame();
            const int p = InRaceMenu.Pulse;
            const bool lit = cursor == 2;
            std::vector<StringNode*> texts;
            if (language == 1) {
                texts = {Find(MainFont, "SCREEN TILT NON")};
            } else {
                texts = {Find(MainFont, "SCREEN TILT"), Find(MainFont, "OFF")};
            }
            for (StringNode* t : texts) {
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->R, lit ? p + 160 : 240);
                EXPECT_EQ(t->G, lit ? 128 - p : 240);
                EXPECT_EQ(t->B, lit ? 0 : 240);
            }
        }
    }
}

int YesRuns = 0;
void CountYes() {
    ++YesRuns;
}

TEST_F(InRaceMenuTest, TheConfirmationOpensOnNoWhichGoesBackToItsPageFromTheTop) {
    YesRuns = 0;
    OptionsMenuSetup();
    InRaceMenu.Cursor = 3;
    InRaceMenu.Question = "QUESTION";
    InRaceMenu.OnYes = CountYes;
    ConfirmMenuSetup(OptionsMenuSetup);
    EXPECT_EQ(InRaceMenu.Cursor, 1);
    Frame();
    const StringNode* question = Find(MainFont, "QUESTION");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->Y, 96 - 3 * 12);
    // ARE YOU SURE two lines above YES, NO below it.
    const StringNode* sure = Find(MainFont, "ARE YOU SURE");
    ASSERT_NE(sure, nullptr);
    EXPECT_EQ(sure->Y, 96 - 2 * 12);
    ASSERT_NE(Find(MainFont, "YES"), nullptr);
    ASSERT_NE(Find(MainFont, "NO"), nullptr);
    EXPECT_EQ(Find(MainFont, "YES")->Y, 96);
    EXPECT_EQ(Find(MainFont, "NO")->Y, 96 + 12);
    // Each of its texts is centred on 160, also in English Grand Prix.
    for (const char* text : {"QUESTION", "ARE YOU SURE", "YES", "NO"})
        EXPECT_NEAR(CentreOf(Find(MainFont, text)), 160, 1) << text;
    EXPECT_NE(Find(MainFont, "NO")->R, 240);  // highlighted
    EXPECT_EQ(Find(MainFont, "YES")->R, 240);

    Press(PAD_FACE_DOWN);
    EXPECT_EQ(InRaceMenu.Last, 5);  // the options menu again
    EXPECT_EQ(InRaceMenu.Cursor, 0);
    EXPECT_EQ(YesRuns, 0);

    ConfirmMenuSetup(OptionsMenuSetup);
    Press(PAD_UP);
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(YesRuns, 1);
}

TEST_F(InRaceMenuTest, DrawingTwiceInOneFrameAddsTheTextsOnce) {
    PauseMenuSetup();
    Frame();
    const size_t texts = Strings().size();
    const uint8_t pulse = InRaceMenu.Pulse;
    ASSERT_EQ(texts, 2u);
    DrawPauseMenu();
    EXPECT_EQ(Strings().size(), texts);
    EXPECT_EQ(InRaceMenu.Pulse, pulse);
}

}  // namespace
