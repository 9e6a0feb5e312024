// The screen-position page on the default menu script: its lines on the first visit and with
// each sign, and its two sliders' steps, their bounds and the offsets they write into the record.
#include <gtest/gtest.h>

#include <string>

#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/page_selectors.h"
#include "frontend/screens/screen_page.h"
#include "platform/fonts.h"
#include "platform/picture_offset.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tests/support/menu_screens.h"
#include "tools/default_menus.h"

namespace {

enum : int32_t { HORIZONTAL_LINE = 1, VERTICAL_LINE = 2 };

class ScreenPageTest : public testing_support::MenuScreensTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartMenuScreens());
        FrontEndSound = SilentFrontEndSound();
        ASSERT_NO_FATAL_FAILURE(LinkMenus());
        ScreenEngineState.EnterDelay = 0;
        CurrentScreen = FindScreen(FindSymbolNumber("scr_screen"));
        ASSERT_NE(CurrentScreen, nullptr);
        PictureOffsetX = PictureOffsetY = 0;
    }
    void TearDown() override {
        PictureOffsetX = PictureOffsetY = 0;
        StopMenuScreens();
    }
    // The page's entry frame, then `frames` more.
    void Enter(int frames = 1) {
        ScreenEngineState.Entering = 1;
        Run();
        ScreenEngineState.Entering = 0;
        for (int i = 0; i < frames; ++i) Run();
    }
    void Run() {
        update_screen(0, 0, static_cast<uint32_t>(CurrentScreen->Selected));
        UpdateStrings();
    }
    static std::string Line(int32_t slot) { return PageTexts[slot].Text; }
};

// After a race the record's offsets are the ones in force: both lines read 0.
TEST_F(ScreenPageTest, TheFirstVisitShowsNoAdjustment) {
    PictureOffsetX = 12;
    PictureOffsetY = 3;
    record.ScreenX = 12;
    record.ScreenY = 3;
    Enter();
    EXPECT_EQ(ScreenAdjustX, SCREEN_ADJUST_NONE);
    EXPECT_EQ(ScreenAdjustY, SCREEN_ADJUST_NONE);
    EXPECT_EQ(ScreenXSlider.Value, 40);
    EXPECT_EQ(Line(HORIZONTAL_LINE), "Horizontal: 0 pixels");
    EXPECT_EQ(Line(VERTICAL_LINE), "Vertical: 0 pixels");
    EXPECT_EQ(Line(0), "SCREEN SETUP");
}

TEST_F(ScreenPageTest, OnlyAPositiveAdjustmentHasAPlusSign) {
    const struct {
        int32_t adjustment;
        int32_t language;
        const char* line;
    } cases[] = {
        {3, 0, "Horizontal: +3 pixels"},  {0, 0, "Horizontal: 0 pixels"},
        {-2, 0, "Horizontal: -2 pixels"}, {40, 0, "Horizontal: +40 pixels"},
        {5, 2, "Horizontal: +5 Pixel"},   {-1, 2, "Horizontal: -1 Pixel"},
    };
    for (const auto& c : cases) {
        char line[64];
        FormatScreenLine(line, sizeof line, "Horizontal", c.adjustment, c.language);
        EXPECT_STREQ(line, c.line);
    }
}

// The offset in force is 10 across: the slider goes down to 40 - 10 (the record's 0) and up to
// 80 (40 past the offset in force); every step writes the record's offset.
TEST_F(ScreenPageTest, TheSlidersStepWithinTheirBoundsAndWriteTheRecord) {
    PictureOffsetX = 10;
    record.ScreenX = 10;
    Enter();
    screen_horiz(MENU_EVENT_RIGHT, 0, 0);
    EXPECT_EQ(ScreenAdjustX, 41);
    EXPECT_EQ(record.ScreenX, 11);
    EXPECT_EQ(ScreenXSlider.LastDirection, 2);
    for (int i = 0; i < 60; ++i) screen_horiz(MENU_EVENT_LEFT, 0, 0);
    EXPECT_EQ(ScreenAdjustX, 30);
    EXPECT_EQ(record.ScreenX, 0);
    EXPECT_EQ(ScreenXSlider.LastDirection, 1);
    for (int i = 0; i < 60; ++i) screen_horiz(MENU_EVENT_RIGHT, 0, 0);
    EXPECT_EQ(ScreenAdjustX, 80);
    EXPECT_EQ(record.ScreenX, 50);
    Run();
    EXPECT_EQ(Line(HORIZONTAL_LINE), "Horizontal: +40 pixels");
    // The vertical slider is its own; an event beyond left and right moves nothing but still
    // writes the record from the slider.
    record.ScreenY = 99;
    screen_vert(3, 0, 0);
    EXPECT_EQ(ScreenAdjustY, SCREEN_ADJUST_NONE);
    EXPECT_EQ(record.ScreenY, 0);
    record.ScreenY = 99;
    screen_vert(0, 0, 0);
    EXPECT_EQ(record.ScreenY, 99) << "no event, no change";
}

}  // namespace
