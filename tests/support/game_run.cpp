// Starting, stopping and watching the whole game in an end-to-end test.
#include "tests/support/game_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/credits/credits.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/hiscore/hiscore_program.h"
#include "game/menus/end_race_menu.h"
#include "game/race/race_program.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "program/program_hooks.h"
#include "tests/support/race_pages.h"
#include "tools/lang_file_writer.h"

namespace testing_support {

namespace {

// The game's own end-of-race menu page, before a test answers the menu in its place.
void (*const GAME_END_RACE_MENU_PAGE)() = EndRaceMenuPage;

// Runs the whole game inside a test and calls back as it presents frames. StartGame brings up the
// host and the program's globals, ObserveRaceFrames sets the race callback, RunGame stays in
// WinMain until the game ends, and StopGame undoes it all. The watched callback and its frame
// count are global, so one observer at a time is served.
struct RaceFrames {
    void (*frame)() = nullptr;
    RacePages pages = RacePages::Passed;
    uint64_t last = 0;  // the presented frame last handed on
};
RaceFrames Watched;

void Executed(const uint8_t*, uint32_t, void*) {
    if (Watched.frame == nullptr || ProgramPhase.load() != PHASE_RACE) return;
    const uint64_t n = host::PresentedFrameCount();
    if (n == Watched.last) return;
    // The count is noted before the pages are passed, so a frame spent on a page is not handed on
    // later. Several executes within one presented frame give one callback.
    Watched.last = n;
    if (Watched.pages == RacePages::Passed && PassRacePages()) return;
    Watched.frame();
}

}  // namespace

bool StartGame(const GameStart& start) {
    if (start.language != nullptr) {
        const bool written = tools::WriteLangFile(start.settings.dataRoot, start.language);
        EXPECT_TRUE(written) << "the language file " << start.language;
        if (!written) return false;
    }
    const bool started = host::Start(start.settings);
    EXPECT_TRUE(started) << "the host did not start";
    if (!started) return false;
    if (start.debug != nullptr) host::SetDebugSink(CollectDebugText, start.debug);
    InstallProgram();
    if (!start.menuSound) FrontEndSound = SilentFrontEndSound();
    Quit = 0;
    NextRun = NEXT_RUN_NORMAL;
    ProgramPhase = PHASE_STARTUP;
    MenuInputMode = 1;
    AppActive = 1;
    Record = nullptr;
    return true;
}

void StopGame() {
    ObserveRaceFrames(nullptr);
    FrontEndFrameObserver = nullptr;
    HiscoreFrameObserver = nullptr;
    CreditsFrameObserver = nullptr;
    SessionEndObserver = nullptr;
    // A test may have replaced the menu page; the constant holds the one in place at program
    // start.
    EndRaceMenuPage = GAME_END_RACE_MENU_PAGE;
    FrontEndSound = SilentFrontEndSound();
    ProgramHooks = PlatformProgramHooks();
    host::SetDebugSink(nullptr, nullptr);
    host::Stop();
    if (MainBuffer) {
        // The pool is forgotten before its memory is freed, and both wait until the host has
        // stopped.
        ForgetMemoryPool();
        std::free(MainBuffer);
        MainBuffer = nullptr;
    }
    Record = nullptr;
}

int RunGame() {
    host::headless::SimulateKey("Space", true);
    host::headless::SimulateKey("Space", false);
    return WinMain(nullptr, nullptr, "", 1);
}

void ObserveRaceFrames(void (*frame)(), RacePages pages) {
    // A last count of 0 lets the first presented frame through.
    Watched = RaceFrames{frame, pages, 0};
    host::SetExecuteObserver(frame != nullptr ? Executed : nullptr, nullptr);
}

bool QuickRaceWalk::WalkToQuickRace(bool raced) {
    ++menuFrames;
    if (raced) {
        backInMenus = true;
        // Once the race is over and the menus are back, the walk asks the game to close.
        host::headless::SimulateClose();
        return false;
    }
    static const char* const keys[] = {"Down", "Return"};
    // Keys start at the 30th menu frame, eight frames each: Down is held for frames 30 to 33 and
    // released for 34 to 37, then Return is held for 38 to 41 and released for 42 to 45. Frame 46
    // marks the walk as done, and later calls return false.
    const int at = menuFrames - 30;
    if (at < 0 || keysPressed) return false;
    const int key = at / 8;
    if (key >= 2) {
        keysPressed = true;
        return true;
    }
    host::headless::SimulateKey(keys[key], at % 8 < 4);
    return true;
}

}  // namespace testing_support
