// The in-race pages' tests: the race display loaded on the headless display (as the head-up
// display's tests load it), optionally with the input tick running on the fast clock so that a
// page's own loop can run, and what they read back of the pages' texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/display/race_display.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "host/clock.h"
#include "host/keyboard.h"
#include "host/timer.h"
#include "platform/control_words.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/sprites.h"
#include "tests/support/hud_frame.h"
#include "tests/support/input_state.h"

namespace pages_test {

// The text objects that hold `text` in `font`, laid out afresh and compared glyph by glyph.
inline int32_t Count(int32_t font, const char* text) {
    int32_t n = 0;
    for (StringNode* s : hud_test::Strings()) n += hud_test::Holds(s, font, text) ? 1 : 0;
    return n;
}

// Every text on show lies inside the 320 x 240 layout (640 x 480 pixels); the first that does
// not, or "".
inline std::string TextOutsideTheScreen() {
    for (StringNode* s : hud_test::Strings()) {
        const int32_t w = hud_test::Width(s);
        if (s->X < 0 || s->X + w > 320 || s->Y < 0 || s->Y + FontHeight / 2 > 240)
            return "a text of " + std::to_string(s->Length) + " characters at (" +
                   std::to_string(s->X) + ", " + std::to_string(s->Y) + ") width " +
                   std::to_string(w);
    }
    return "";
}

// One page drawn as the page runner draws it (the cloth, then the page's sprites and texts) and
// presented; with KESTREL_PAGES_PNG_DIR=DIR set, kept as DIR/page_<name>.png.
inline const host::DisplayFrame& ShowPage(const std::string& name, void (*draw)()) {
    PresentFrame(PRESENT_NORMAL);
    DrawResultsBackdrop();
    draw();
    DrawSprites();
    DrawStrings();
    PresentFrame(PRESENT_NORMAL);
    const host::DisplayFrame& frame = *host::RecentFrame(0);
    if (const char* dir = std::getenv("KESTREL_PAGES_PNG_DIR"))
        host::WriteFramePng(frame, std::string(dir) + "/page_" + name + ".png");
    return frame;
}

// The race display, no tick: the page callbacks draw into it.
class PagesTest : public hud_test::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // As the race program sets them: glyphs at texel size in the 320-unit layout.
        SetRaceShifts();
        GameVars.ArcadeMode = 0;
        GameVars.RaceType = RACE_CHAMPIONSHIP;
        GameVars.Duel = 0;
        GameVars.LocalPlayer = 0;
        GameVars.PlayerDriver[0] = 0;
        GameVars.PlayerDriver[1] = -1;
        ResultFont = MainFont;
        // A pad is present: the prompt asks for ENTER.
        LocalPads[0].Store(IdlePadPacket());
    }
};

// The same with the input tick running on the fast clock, the keys of this machine's keyboard
// read by it: a page's loop runs its frames and steps as in the race.
class PageLoopTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        testing_support::ResetTickInputs();
        testing_support::ResetTickWords();
        ProgramPhase = PHASE_RACE;
        SelectKeyPreset(0);
        host::SetFastClock(true);
        host::SetTimerMode(host::TimerMode::Clocked);
        TrapVBL();
        testing_support::IdleLocalPads();
    }
    void TearDown() override {
        StopVBL();
        host::SetTimerMode(host::TimerMode::Threaded);
        host::SetFastClock(false);
        host::ClearKeyState();
        Link.link = 0;
        testing_support::ResetTickWords();
        MenuInputMode = 0;
        Clear();
    }
};

}  // namespace pages_test
