// The front end's screens on the default menu script, for the screen tests.
#include "tests/support/menu_screens.h"

#include <gtest/gtest.h>

#include "frontend/content/record_fields.h"
#include "frontend/content/text_table.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "platform/fonts.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tools/default_menus.h"
#include "tools/menu_script_writer.h"

namespace testing_support {

// The order counts: the font is written before it is loaded. If writing it fails, the assertion
// returns from this method before LoadFont runs.
void MenuScreensTest::StartMenuScreens() {
    StartTwoD(2048);
    ASSERT_NO_FATAL_FAILURE(WritePatternFont("NEWCGO"));
    MenuFont = LoadFont("NEWCGO");
    MenuTitleFont = MenuFont;
    InitSprites(UpdateNothing, 256, 768);
    InitStrings(UpdateNothing, 256);
    SetFrontEndShifts();
    record = GameRecord{};
}

void MenuScreensTest::LinkMenus(int language) {
    Record = &record;
    ForgetWidgets();
    ForgetScreenEngineTexts();
    ForgetTitleSprites();
    SetLayoutOrigins();
    // A fatal failure in LoadMenus returns only from LoadMenus. The wrapper makes it end LinkMenus
    // too, so the engine is not reset over a script that did not link.
    ASSERT_NO_FATAL_FAILURE(LoadMenus(language));
    ScreenEngineState = ScreenEngineBlock{};
    ResetFrontEndState();
}

void MenuScreensTest::LoadMenus(int language) {
    ForgetMenuScript();
    const auto file = tools::BuildMenuScript(tools::DefaultMenuScript(language));
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(LinkMenuScript(file->data(), static_cast<uint32_t>(file->size()), nullptr, 0), 1);
    // Reached only with a linked script, since each assertion above returns on failure.
    InitTextTables();
}

void MenuScreensTest::StopMenuScreens() {
    ForgetMenuScript();
    Record = nullptr;
    SetStartupShifts();
    StopTwoD();
}

// Both coordinates must match exactly, and the first match in table order wins. Entries without a
// Node are skipped, whatever position they still hold.
const PageText* MenuScreensTest::TextAt(int x, int y) {
    for (const PageText& t : PageTexts)
        if (t.Node != nullptr && t.X == x && t.Y == y) return &t;
    return nullptr;
}

std::string MenuScreensTest::At(int x, int y) {
    const PageText* t = TextAt(x, y);
    // A missing text becomes a string no null pointer can trip over, so a failed comparison prints
    // "(none)".
    return t != nullptr ? t->Text : "(none)";
}

uint16_t MenuScreensTest::ModeAt(int x, int y) {
    const PageText* t = TextAt(x, y);
    // A text whose mode is 0 reads the same as no text here; TextAt tells the two apart.
    return t != nullptr ? t->Mode : 0;
}

const PagePicture* MenuScreensTest::PictureAt(int x, int y) {
    // For pictures an empty name, not a null node, marks the entry to skip.
    for (const PagePicture& p : PagePictures)
        if (p.Name[0] != '\0' && p.X == x && p.Y == y) return &p;
    return nullptr;
}

bool MenuScreensTest::Enabled(const char* button) {
    const MenuButton* b = FindButton(FindSymbolNumber(button));
    // A button that is not found gives false, just as a disabled one does.
    return b != nullptr && b->Enabled != 0;
}

}  // namespace testing_support
