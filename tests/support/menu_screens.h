// A fixture for tests of the front end's screens on the default menu script: the 2-D layer with
// the menus' font, sprites and strings, the test's record, and a look at the page's texts.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/screens/page_objects.h"
#include "platform/game_record.h"
#include "tests/support/two_d.h"

namespace testing_support {

class MenuScreensTest : public TwoDTest {
protected:
    // From SetUp, first: the 2-D layer on a 2 MB pool, the pattern font NEWCGO as the menus' two
    // fonts, sprites, strings and the front end's shifts; the record cleared.
    void StartMenuScreens();
    // From SetUp, once the record and the menus' sound are set: record made Record, the widgets,
    // the screen engine's texts and the title sprites forgotten, the layout's origins set, the
    // menu script of the language linked and the screen engine reset.
    void LinkMenus(int language = 0);
    // The default menu script and text tables of a language, in place of the last.
    static void LoadMenus(int language);
    // From TearDown, last: the script forgotten, no record, the start-up shifts, the 2-D layer
    // stopped.
    void StopMenuScreens();

    // What the page shows at a place: the text, or "(none)"; its mode, or 0; the picture, or none.
    static const PageText* TextAt(int x, int y);
    static std::string At(int x, int y);
    static uint16_t ModeAt(int x, int y);
    static const PagePicture* PictureAt(int x, int y);
    // The button is in the screen and enabled.
    static bool Enabled(const char* button);

    GameRecord record{};
};

}  // namespace testing_support
