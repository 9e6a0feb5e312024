// The front end's widgets on the 2-D layer: texts and sprites made once per screen and remade on
// a refresh, the panel tests, menu items with their label pictures and plates, the sliders, the
// panel boxes, the tiled frames and label sprites of the sprite sets, and the highlight pulse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/content/record_fields.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/sprite_sets.h"
#include "frontend/engine/text_helpers.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "platform/fonts.h"
#include "platform/graphics_device.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tests/support/two_d.h"
#include "tools/menu_script_writer.h"

namespace {

// Drives the widget functions on a started 2-D layer and reads back the sprite, string and frame
// records they leave. SetUp links the small script from WidgetScript, has the label sprites
// created and brings the screen to rest; tests then make widgets through slot pointers and call
// Frame to let the updates place and light them. Nearly all of this state is global, so SetUp
// resets it and TearDown lets go of what belongs to the fixture. Sound calls that matter are
// recorded in Heard as text, in the order they come.
std::vector<std::string> Heard;

// Builds one screen with two plain buttons, each with its own icon. The first label is written in
// small letters while the icons ask for PICA; the label test reads the stored name back in
// capitals.
tools::MenuScriptSpec WidgetScript() {
    tools::MenuScriptSpec script;
    // Plate style 1 with three tiles, and style 2 (Columns 0) with one.
    script.labels = {{"pica", 3, 3, 1}, {"PICD", 3, 3, 1}, {"PLAIN", 0, 1, 1}};
    tools::MenuScreenSpec screen;
    screen.name = "scr_w";
    for (const char* name : {"w_one", "w_two"}) {
        tools::MenuButtonSpec button;
        button.name = name;
        button.kind = BUTTON_PLAIN;
        button.x = 89;
        button.y = 62;
        button.icon = std::string("icn_") + name;
        screen.buttons.push_back(button);
        // Both icons name the same two labels, so the items of both buttons use the same label
        // pictures.
        script.icons.push_back({button.icon, "TEXT", "PICA", "PICD"});
    }
    screen.defaultButton = "w_one";
    script.screens = {screen};
    return script;
}

class WidgetsTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(1024);
        ASSERT_NO_FATAL_FAILURE(WritePatternFont("NEWCGO"));
        MenuFont = LoadFont("NEWCGO");
        record = GameRecord{};
        record.MusicVolume = 100;
        // The global points into the fixture object, so TearDown has to clear it before the object
        // goes away.
        Record = &record;
        ForgetWidgets();
        ForgetTitleSprites();
        SetLayoutOrigins();
        const auto file = tools::BuildMenuScript(WidgetScript());
        ASSERT_TRUE(file.has_value());
        // Linked before CreateLabelSprites is handed to InitSprites, because the label pictures
        // and plates are made from the script's labels.
        ASSERT_EQ(LinkMenuScript(file->data(), static_cast<uint32_t>(file->size()), nullptr, 0), 1);
        InitSprites(CreateLabelSprites, 256, 768);
        InitStrings(UpdateNothing, 256);
        SetFrontEndShifts();
        ScreenEngineState = ScreenEngineBlock{};
        ResetFrontEndState();
        ScreenEngineState.EnterDelay = 0;  // the screen stands: no transition runs
        ScreenEngineState.SlideIn = 0;
        // All hooks are made silent first; then the two whose calls the tests count are replaced
        // by recorders.
        FrontEndSound = SilentFrontEndSound();
        FrontEndSound.PlayRefuseSound = [](int32_t pan) {
            Heard.push_back("refuse " + std::to_string(pan));
        };
        FrontEndSound.SetVoicePitch = [](int32_t voice, int32_t pitch) {
            Heard.push_back("pitch " + std::to_string(voice) + " " + std::to_string(pitch));
        };
        Heard.clear();
    }
    void TearDown() override {
        ForgetMenuScript();
        FrontEndSound = SilentFrontEndSound();
        Record = nullptr;
        SetStartupShifts();
        StopTwoD();
    }
    // A frame of the idle state.
    static void Frame() {
        UpdateSprites();
        UpdateStrings();
    }
    GameRecord record{};
};

TEST_F(WidgetsTest, ATextMadeEveryFrameIsMadeOnceAndRemadeWithItsColourOnARefresh) {
    StringNode* slot = nullptr;
    MakeText(&slot, "ONE", MenuFont, 100, 60, 14, 0xFF, ALIGN_LEFT);
    StringNode* first = slot;
    ASSERT_NE(first, nullptr);
    // The stored x is 16 less than the one asked for; the same shift appears as "- 16" throughout
    // these tests.
    EXPECT_EQ(first->X, 100 - 16);
    SetTextMode(&slot, WIDGET_BRIGHT);
    for (int i = 0; i < 5; ++i) {
        MakeText(&slot, "ONE", MenuFont, 100, 60, 14, 0xFF, ALIGN_LEFT);
        Frame();
    }
    // The filled slot is what stops a second node: the repeated calls with the same slot leave the
    // node and the count alone.
    EXPECT_EQ(slot, first);
    EXPECT_EQ(ActiveStrings, 1);
    const uint8_t level = slot->R;
    // A bright widget climbs 16 levels a frame, so five frames add 80 to the start level.
    EXPECT_EQ(level, WIDGET_START_LEVEL + 5 * 16);

    // With the refresh flag set the text is made anew in its slot. The old node must go, keeping
    // the count at 1, and its level and mode carry over, or the text would fade in again at each
    // refresh.
    ScreenEngineState.RefreshTexts = 1;
    MakeText(&slot, "TWO", MenuFont, 100, 60, 14, 0xFF, ALIGN_LEFT);
    EXPECT_EQ(ActiveStrings, 1);
    EXPECT_EQ(slot->R, level);
    EXPECT_EQ(Widget(slot).Mode, WIDGET_BRIGHT);
}

TEST_F(WidgetsTest, AWidgetAtX236Y189IsARightPanelSpriteButAMainPanelText) {
    // Asked x 236 arrives as 220. For a sprite, x 236 with y 189 is still the right panel, while y
    // 190 or x 235 falls to the main one. A text at the same place belongs to the main panel, and
    // XOnly ignores y, so even y 230 stays right.
    EXPECT_EQ(WidgetPanel(236 - 16, 189, PanelTest::Sprite), &RightPanelSprite);
    EXPECT_EQ(WidgetPanel(236 - 16, 189, PanelTest::Text), &MainPanelSprite);
    EXPECT_EQ(WidgetPanel(236 - 16, 190, PanelTest::Sprite), &MainPanelSprite);
    EXPECT_EQ(WidgetPanel(235 - 16, 10, PanelTest::Sprite), &MainPanelSprite);
    EXPECT_EQ(WidgetPanel(236 - 16, 230, PanelTest::XOnly), &RightPanelSprite);

    SpriteNode* sprite = nullptr;
    StringNode* text = nullptr;
    MakeButton(&sprite, 0, 236, 189, 5, 0xFF);
    MakeText(&text, "X", MenuFont, 236, 189, 14, 0xFF, ALIGN_LEFT);
    EXPECT_EQ(Widget(sprite).Anchor, &RightPanelSprite);
    EXPECT_EQ(Widget(text).Anchor, &MainPanelSprite);
    // A new sprite waits far off screen until its update places it by its panel.
    EXPECT_GT(sprite->X, 20000);
    Frame();
    // With the panels at rest the update gives the asked position less the shift: 236 - 16 = 220.
    EXPECT_EQ(sprite->X, 220);
    EXPECT_EQ(sprite->Y, 189);
}

TEST_F(WidgetsTest, TheMusicSliderRefusesPastItsTopAndTicksUpToIt) {
    CreateSliders();
    MusicVolumeSlider.Value = 100;
    // 100 + 2 would pass the top of 100, so the value stays and only the refusal is heard.
    MoveSlider(&MusicVolumeSlider, 2, 0, 100);
    EXPECT_EQ(Heard, (std::vector<std::string>{"refuse 30"}));
    EXPECT_EQ(MusicVolumeSlider.Value, 100);

    Heard.clear();
    SetSliderValue(&MusicVolumeSlider, 98);
    // Read after SetSliderValue, which moves the knob too; the difference below is then the step
    // alone.
    const int32_t before = MusicVolumeSlider.Position;
    MoveSlider(&MusicVolumeSlider, 2, 0, 100);
    EXPECT_EQ(MusicVolumeSlider.Value, 100);
    // A move that lands exactly on the top is accepted: 98 + 2 = 100, one tick and no refusal.
    EXPECT_EQ(Heard, (std::vector<std::string>{"pitch 21 320"}));
    EXPECT_EQ(MusicVolumeSlider.Position - before, 2 * MusicVolumeSlider.Scale);
    // The step is kept with its sign, for MakeSlider to show an arrow on that side later.
    EXPECT_EQ(MusicVolumeSlider.LastDirection, 2);
}

TEST_F(WidgetsTest, ASelectedMenuItemShowsItsPicturePlateAndText) {
    // An icon is reached in two steps: its name gives a symbol number, and that number finds the
    // icon.
    const MenuIcon* icon = FindIcon(FindSymbolNumber("icn_w_one"));
    ASSERT_NE(icon, nullptr);
    MenuLabel& selected = LabelTable[icon->SelectedLabel];
    ASSERT_NE(selected.Picture, nullptr);
    // The -1 marks the item as selected and the last 1 as enabled; the test of disabled items
    // passes 0 for the latter.
    CreateMenuItem(icon->SelectedLabel, icon, 89, 63, -1, BUTTON_PLAIN, 1);
    SpriteNode* picture = selected.Picture->Sprite;
    SpriteNode* plate = selected.Plate->Sprite;
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(picture->Transparency, 0xFF);
    EXPECT_EQ(picture->Depth, 8);
    EXPECT_EQ(plate->Depth, 7);
    EXPECT_EQ(Widget(picture).Mode, WIDGET_BRIGHT);
    // Text slots are indexed by the icon's Id, not by the label, so items that share a label keep
    // separate texts.
    ASSERT_NE(ButtonTextSlots[icon->Id], nullptr);
    EXPECT_EQ(Widget(ButtonTextSlots[icon->Id]).Mode, WIDGET_BRIGHT);
    // Idle, the selected picture takes the first pulse value.
    ScreenEngineState.Highlight[0] = 77;
    Frame();
    EXPECT_EQ(picture->R, 77);
    EXPECT_EQ(picture->X, 89 - 16);
}

// A disabled item shows its icon's normal label, transparency 0 and unlit, its text grey, even
// when it is the selected button.
TEST_F(WidgetsTest, ADisabledItemShowsItsNormalLabelEvenWhenSelected) {
    const MenuIcon* icon = FindIcon(FindSymbolNumber("icn_w_two"));
    ASSERT_NE(icon, nullptr);
    // Runs once selected (-1) and once not (0); both must end with the same normal label.
    for (const int32_t highlight : {-1, 0}) {
        SCOPED_TRACE(highlight);
        const int32_t label = highlight != 0 ? icon->SelectedLabel : icon->NormalLabel;
        CreateMenuItem(label, icon, 89, 63, highlight, BUTTON_PLAIN, 0);
        // If an icon used one label for both states, its picture would rightly exist, so the check
        // applies only when they differ.
        if (icon->SelectedLabel != icon->NormalLabel) {
            EXPECT_EQ(LabelTable[icon->SelectedLabel].Picture->Sprite, nullptr);
        }
        SpriteNode* picture = LabelTable[icon->NormalLabel].Picture->Sprite;
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Transparency, 0);
        EXPECT_EQ(Widget(picture).Mode, WIDGET_DIM);
        // The text neither brightens nor dims, so it keeps the colour it was made with.
        EXPECT_EQ(Widget(ButtonTextSlots[icon->Id]).Mode, WIDGET_UNCHANGED);
        // The slot is cleared along with the sprite, so the second pass has to make its own
        // picture and cannot pass on the first one's or on a stale pointer.
        RemoveSprite(picture);
        LabelTable[icon->NormalLabel].Picture->Sprite = nullptr;
    }
}

TEST_F(WidgetsTest, LabelNumbersFromTheScriptAreCheckedBeforeUse) {
    const MenuIcon* icon = FindIcon(FindSymbolNumber("icn_w_one"));
    ASSERT_NE(icon, nullptr);
    MenuIcon bad = *icon;
    const int16_t ActiveBefore = ActiveSprites;
    // Just below the table, just past its end and far outside.
    for (const int32_t label : {-1, static_cast<int32_t>(LabelCount), 30000})
        CreateMenuItem(label, icon, 89, 63, -1, BUTTON_PLAIN, 1);
    // Here the label is good but the copied icon's Id has no text slot. The whole item is refused,
    // picture and plate included, which is why the sprite count must not move either.
    bad.Id = static_cast<int16_t>(ButtonTextSlotCount);
    CreateMenuItem(icon->SelectedLabel, &bad, 89, 63, -1, BUTTON_PLAIN, 1);
    bad.Id = -1;
    CreateMenuItem(icon->SelectedLabel, &bad, 89, 63, -1, BUTTON_PLAIN, 1);
    EXPECT_EQ(ActiveSprites, ActiveBefore);
    EXPECT_EQ(ActiveStrings, 0);
}

TEST_F(WidgetsTest, LabelsGetTheirTilesAndThePlateOfTheirStyle) {
    // Three tiles across at 64-unit steps; a label of Columns 0 has one tile and the second plate.
    const MenuLabel& tiled = LabelTable[0];
    EXPECT_STREQ(tiled.Name, "PICA");
    const FramePiece* picture = FrameTable[tiled.Picture->Frame];
    // Piece 0 holds the number of pieces in A, so offsets can be read from piece 1 on: the second
    // tile at 64, the third at 128.
    ASSERT_EQ(picture[0].A, 3);
    EXPECT_EQ(picture[1].A, 64);
    EXPECT_EQ(picture[2].A, 128);
    EXPECT_EQ(picture[2].B, 0);
    const MenuLabel& plain = LabelTable[2];
    EXPECT_EQ(FrameTable[plain.Picture->Frame][0].A, 1);
    // The plate is made of three pieces even though this label's picture has a single tile.
    EXPECT_EQ(FrameTable[plain.Plate->Frame][0].A, 3);
    EXPECT_NE(tiled.Plate->Frame, plain.Plate->Frame);
}

TEST(TileNamesTest, TilesCountTheLastCharacterUp) {
    const char* const expected[] = {"CARA", "CARB", "CARC", "CARD", "CARE", "CARF"};
    for (int tile = 0; tile < 6; ++tile) {
        char name[16];
        TileName(name, sizeof name, "CARA", tile);
        EXPECT_STREQ(name, expected[tile]);
    }
}

// Tiles run along a row before the next row starts, 64 units apart. Tile 5, counted from 0, is
// column 2 of row 1: 128 across and 64 down.
TEST_F(WidgetsTest, A3By2TiledFramePlacesItsThirdAndFourthTiles) {
    const int32_t frame = AddTiledFrame("CARA", 3, 2);
    ASSERT_GE(frame, 0);
    const FramePiece* pieces = FrameTable[frame];
    ASSERT_EQ(pieces[0].A, 6);
    EXPECT_EQ(pieces[2].A, 128);  // the third tile
    EXPECT_EQ(pieces[2].B, 0);
    EXPECT_EQ(pieces[3].A, 0);  // the fourth
    EXPECT_EQ(pieces[3].B, 64);
    EXPECT_EQ(pieces[5].A, 128);
    EXPECT_EQ(pieces[5].B, 64);
}

TEST_F(WidgetsTest, ASliderWiderThanTwentyIsReportedAndStillDefined) {
    Slider slider{};
    // The flag is a global, so it is raised for this one call and dropped at once, before other
    // code can see it.
    DefiningSliderFrames = true;
    // Asks for width 21, one more than allowed; the width is cut to the limit while the range
    // stays 10 - 0 = 10.
    CreateSlider(&slider, SLIDER_RED, SLIDER_TEAL, 0, 3, 0, 10, 21);
    DefiningSliderFrames = false;
    EXPECT_TRUE(Logged("Slider is too wide"));
    EXPECT_EQ(slider.Width, MAX_SLIDER_WIDTH);
    EXPECT_EQ(slider.Range, 10);
    // The frame number is checked against the count before it is used as an index below.
    EXPECT_LT(slider.Frames[SLIDER_TRACK], FrameCount);
    // The track: its start, a piece per width step at 32 + 8i, its end at 32 + 8 x width.
    const FramePiece* track = FrameTable[slider.Frames[SLIDER_TRACK]];
    ASSERT_EQ(track[0].A, 1 + MAX_SLIDER_WIDTH + 1);
    EXPECT_EQ(track[1].A, 32);
    // With the limit of 20 the frame has 22 pieces, and the last one, at index 21, lies at 32 +
    // 160 = 192.
    EXPECT_EQ(track[MAX_SLIDER_WIDTH + 1].A, 32 + 8 * MAX_SLIDER_WIDTH);
}

TEST_F(WidgetsTest, ASliderLightsTheSegmentsBelowItsKnobAndHalvesWhenNotSelected) {
    Slider slider{};
    DefiningSliderFrames = true;
    CreateSlider(&slider, SLIDER_RED, SLIDER_TEAL, 0, 50, 0, 100, 16);
    DefiningSliderFrames = false;
    // MakeSlider makes its sprites while the screen is entering or refreshing, so one of the two
    // flags is set around each call.
    ScreenEngineState.Entering = 1;
    MakeSlider(&slider, 1, 300, 100, 20);
    ScreenEngineState.Entering = 0;
    ASSERT_NE(slider.Track, nullptr);
    EXPECT_EQ(Widget(slider.Track).Anchor, &RightPanelSprite);
    // The knob sits at the middle (Position 64 units): segments 1 to 7 lit, 8 on in the second
    // colour, the first always in the first and the last in the second.
    EXPECT_EQ(slider.Position >> 16, 64);
    EXPECT_EQ(Widget(slider.Segments[0]).Tint[0], SLIDER_RED.R);
    EXPECT_EQ(Widget(slider.Segments[7]).Tint[0], SLIDER_RED.R);
    EXPECT_EQ(Widget(slider.Segments[8]).Tint[1], SLIDER_TEAL.G);
    EXPECT_EQ(Widget(slider.Segments[17]).Tint[1], SLIDER_TEAL.G);
    // The shifted left edge 284, plus 24 to the start of the knob's run, plus the 64 units of its
    // position: 372.
    EXPECT_EQ(slider.Knob->X, 300 - 16 + 24 + 64);

    ScreenEngineState.RefreshTexts = 1;
    // A positive last step asks for the arrow at the right end: 284 + 128 + 47 = 459.
    slider.LastDirection = 2;
    MakeSlider(&slider, 0, 300, 100, 20);
    ASSERT_NE(slider.Arrow, nullptr);
    EXPECT_EQ(slider.Arrow->X, 300 - 16 + 8 * 16 + 47);
    EXPECT_EQ(Widget(slider.Segments[0]).Tint[0], SLIDER_RED.R / 2);
    // The direction is used up by the call that shows the arrow.
    EXPECT_EQ(slider.LastDirection, 0);

    const int16_t before = ActiveSprites;
    FreeSlider(&slider);
    // Width 16 has 18 segments, one extra at each end, and four more sprites go with them: 22 in
    // all.
    EXPECT_EQ(ActiveSprites, before - (16 + 2 + 4));
    EXPECT_EQ(slider.Track, nullptr);
    // The pointers are null after the first call, so freeing again must do nothing.
    FreeSlider(&slider);
}

TEST_F(WidgetsTest, PanelBoxesFollowThePanelsAndAreDrawn) {
    DrawPanelFrames();
    const PanelBox& right = PanelBoxes[1];
    // The y values are doubled and the x values are not: the corner is at x 254 and y 84. The
    // right edge is inclusive, so a box 286 wide ends at 539.
    EXPECT_EQ(right.Tile[0].Corner[0].X, 218 + 36);
    EXPECT_EQ(right.Tile[0].Corner[0].Y, 2 * (32 + 10));
    EXPECT_EQ(right.Tile[0].Corner[1].X, 218 + 36 + 286 - 1);
    const PanelBox& strip = PanelBoxes[2];
    EXPECT_EQ(strip.Tile[0].Corner[0].X, 57 + 25);
    EXPECT_EQ(strip.Tile[0].Corner[0].Y, 2 * (53 + 134));
    DrawThreePanelFrames();
    EXPECT_EQ(PanelBoxes[3].Tile[0].Corner[0].Y, 2 * (32 + 80));

    // Empties the page buffers so that the count below covers this submission alone.
    FlushBuffers();
    // Set by hand so that boxes 0 to 3 are all offered; submitting them puts the count back to 0.
    PanelBoxCount = 4;
    SubmitPanelBoxes();
    EXPECT_EQ(PanelBoxCount, 0);
    // Entry 0 was never built: it draws nothing.
    EXPECT_EQ(Quads(TexturePageCount + 1).size(), 3u * PANEL_TILES);
}

TEST(PulseTest, ThePulseStepsOncePastABoundAndIsSetBack) {
    ScreenEngineState = ScreenEngineBlock{};
    ScreenEngineState.Highlight[0] = 128;
    // This holds the direction, here upward; the size of each change comes from the call's second
    // argument.
    ScreenEngineState.HighlightStep[0] = 1;
    std::vector<int> seen;
    // The bounds are 128 plus and minus 80, that is 208 and 48. The value turns only after passing
    // one, so it touches 216 and 40. Eleven steps up, 22 down and one up again make 34, enough to
    // show both turns.
    for (int i = 0; i < 34; ++i) {
        PulseHighlight(80, 8);
        seen.push_back(ScreenEngineState.Highlight[0]);
    }
    const std::vector<int> expected = {136, 144, 152, 160, 168, 176, 184, 192, 200, 208, 216, 208,
                                       200, 192, 184, 176, 168, 160, 152, 144, 136, 128, 120, 112,
                                       104, 96,  88,  80,  72,  64,  56,  48,  40,  48};
    EXPECT_EQ(seen, expected);
}

TEST_F(WidgetsTest, TextsMeasureByTheirGlyphWidths) {
    // The pattern font: character 33 + i is glyph i, width 4 + i % 8.
    EXPECT_EQ(MeasureText("!\"#"), 4 + 5 + 6);
    EXPECT_EQ(MeasureText(""), 0);
}

}  // namespace
