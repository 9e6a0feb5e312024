// A quick race paused and played through its menus, the whole program on the headless host with
// the fast clock and the default data: the player pauses, opens the screen options and raises
// the draw distance, goes back and resumes; later pauses again and retires; the end-of-race menu
// then takes MAIN MENU back to the front end. Another race is retired, replayed from the
// end-of-race menu and its playback stopped from the pause menu. KESTREL_PAUSE_MENU_PNG_DIR=DIR
// keeps the frames of the pause menu, the screen options page, the confirmation, the end-of-race
// menu and the playback as DIR/pause_<what>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "game/menus/end_race_menu.h"
#include "game/menus/in_race_menu.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/replay.h"
#include "platform/text_objects.h"
#include "race/race_clock.h"
#include "tests/support/game_run.h"
#include "tests/support/race_pages.h"

namespace {

// One press of the script: the key, and what must hold before it goes down.
enum class Wait { Driving, Paused, Menu, Running, EndMenu, PlayingBack };
struct Press {
    const char* key;
    Wait before;
    const char* keep;  // the frame to keep just before the press, or nullptr
};

// Escape is START in every key mode; in the menus the arrows move and Return chooses.
const Press SCRIPT[] = {
    {"Escape", Wait::Driving, nullptr},      // pause
    {"Return", Wait::Paused, "menu"},        // OPTIONS
    {"Down", Wait::Menu, "options"},         // SCREEN OPTIONS
    {"Return", Wait::Menu, nullptr},         //
    {"Down", Wait::Menu, nullptr},           // CAMERA
    {"Down", Wait::Menu, nullptr},           // SCREEN TILT
    {"Down", Wait::Menu, nullptr},           // DRAW DISTANCE
    {"Right", Wait::Menu, nullptr},          // one step further
    {"Up", Wait::Menu, "screen_options"},    //
    {"Up", Wait::Menu, nullptr},             //
    {"Up", Wait::Menu, nullptr},             // RETURN
    {"Return", Wait::Menu, nullptr},         // the options menu
    {"Return", Wait::Menu, nullptr},         // RETURN: the pause menu
    {"Escape", Wait::Paused, nullptr},       // resume
    {"Escape", Wait::Running, nullptr},      // pause again
    {"Down", Wait::Paused, nullptr},         // RETIRE FROM RACE
    {"Return", Wait::Menu, nullptr},         // the confirmation, NO highlighted
    {"Up", Wait::Menu, "confirmation"},      // YES
    {"Return", Wait::Menu, nullptr},         //
    {"Up", Wait::EndMenu, "end_race_menu"},  // REPLAY RACE
    {"Up", Wait::EndMenu, nullptr},          // MAIN MENU
    {"Return", Wait::EndMenu, "main_menu"},  //
};
constexpr int SCRIPT_LENGTH = sizeof SCRIPT / sizeof SCRIPT[0];
constexpr int RESUME_PRESS = 13;

// The race retired at once, replayed from the end-of-race menu, the playback stopped from its
// pause menu, and the menus left from the end-of-race menu that follows.
const Press REPLAY_SCRIPT[] = {
    {"Escape", Wait::Driving, nullptr},        // pause
    {"Down", Wait::Paused, nullptr},           // RETIRE FROM RACE
    {"Return", Wait::Menu, nullptr},           //
    {"Up", Wait::Menu, nullptr},               // YES
    {"Return", Wait::Menu, nullptr},           //
    {"Up", Wait::EndMenu, nullptr},            // REPLAY RACE
    {"Return", Wait::EndMenu, nullptr},        //
    {"Escape", Wait::PlayingBack, "replay"},   // pause the playback
    {"Down", Wait::Paused, "replay_paused"},   // ABORT REPLAY
    {"Return", Wait::Menu, nullptr},           //
    {"Up", Wait::Menu, nullptr},               // YES
    {"Return", Wait::Menu, nullptr},           //
    {"Up", Wait::EndMenu, "replay_end_menu"},  // REPLAY RACE
    {"Up", Wait::EndMenu, nullptr},            // MAIN MENU
    {"Return", Wait::EndMenu, nullptr},        //
};
constexpr int REPLAY_SCRIPT_LENGTH = sizeof REPLAY_SCRIPT / sizeof REPLAY_SCRIPT[0];

// Frames a key stays down, then up, and the frames a menu is given to settle before a press.
constexpr int KEY_FRAMES = 4;
constexpr int SETTLE_FRAMES = 6;
constexpr uint32_t DRIVE_MS = 3000;
constexpr int FRAME_LIMIT = 20000;

struct RunSeen : testing_support::QuickRaceWalk {
    int raceFrames = 0;
    const Press* script = SCRIPT;
    int length = SCRIPT_LENGTH;
    int next = 0;     // the script's next press
    int downFor = 0;  // frames the pressed key has still to stay down
    int upFor = 0;    // frames before the next press may go down
    int settled = 0;  // frames the next press's condition has held
    uint8_t drawDistanceBefore = 0xFF;
    uint8_t drawDistanceAfterPause = 0xFF;
    uint32_t clockAtResume = 0;
    bool clockRanAfterResume = false;
    uint32_t clockWhilePaused = 0;
    bool clockStoodWhilePaused = true;
    int endMenuCursor = -1;  // the end-of-race menu's first highlighted item
    uint16_t exitChosen = 0;
    std::vector<uint16_t> exits;                  // each exit code as it was chosen
    std::vector<void (*)()> pagesAfterReplayEnd;  // the pages shown once a playback had ended
    bool playedBack = false;
    int endMenus = 0;  // times the end-of-race menu came up
    bool onEndMenu = false;
    bool pausePulsed = false;
    std::string pngDir;
};
RunSeen* Seen = nullptr;

bool Holds(Wait w) {
    const bool menuShown = InRaceMenu.Select != NoMenuHandler;
    switch (w) {
        case Wait::Driving:
            return StartMoment != 0 && RaceClock > StartMoment + DRIVE_MS;
        case Wait::Paused:
            return PauseState != 0 && menuShown && InRaceMenu.Last == 1 && InRaceMenu.Top == 76;
        case Wait::Menu:
            return PauseState != 0 && menuShown;
        case Wait::Running:
            return PauseState == 0 && RaceClock > Seen->clockAtResume + 1000;
        case Wait::EndMenu:
            return PauseState == 0 && menuShown && InRaceMenu.Top == 86 && FadeSpeed == 0;
        case Wait::PlayingBack:
            return ReplayMode.load() == REPLAY_PLAYBACK && PauseState == 0 && StartMoment != 0 &&
                   RaceClock > StartMoment + 1000;
    }
    return false;
}

void Keep(const host::DisplayFrame& frame, const char* what) {
    if (Seen->pngDir.empty() || what == nullptr) return;
    host::WriteFramePng(frame, Seen->pngDir + "/pause_" + what + ".png");
}

void Observe() {
    RunSeen& s = *Seen;
    if (s.drawDistanceBefore == 0xFF && GameVars.Session == SESSION_RACE)
        s.drawDistanceBefore = GameVars.DrawDistance;
    if (PauseState != 0 && InRaceMenu.Select != NoMenuHandler) {
        if (s.clockWhilePaused == 0) s.clockWhilePaused = RaceClock;
        if (RaceClock != s.clockWhilePaused) s.clockStoodWhilePaused = false;
        if (InRaceMenu.Pulse != 0) s.pausePulsed = true;
    } else {
        s.clockWhilePaused = 0;
    }
    if (s.endMenuCursor < 0 && Holds(Wait::EndMenu)) s.endMenuCursor = InRaceMenu.Cursor;
    if (GameVars.RaceExit != RACE_EXIT_NONE) {
        s.exitChosen = GameVars.RaceExit;
        if (s.exits.empty() || s.exits.back() != GameVars.RaceExit)
            s.exits.push_back(GameVars.RaceExit);
    }
    if (ReplayMode.load() == REPLAY_PLAYBACK) s.playedBack = true;
    const bool replayEnded =
        std::find(s.exits.begin(), s.exits.end(), uint16_t{RACE_EXIT_REPLAY_END}) != s.exits.end();
    void (*const page)() = GameVars.PageDraw;
    if (replayEnded && page != nullptr && page != static_cast<void (*)()>(UpdateNothing) &&
        (s.pagesAfterReplayEnd.empty() || s.pagesAfterReplayEnd.back() != page))
        s.pagesAfterReplayEnd.push_back(page);
    const bool endMenu = Holds(Wait::EndMenu);
    if (endMenu && !s.onEndMenu) ++s.endMenus;
    s.onEndMenu = endMenu;
}

// Once per displayed frame of the race program, from the card's execute of it.
void RaceFrame() {
    RunSeen& s = *Seen;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    ++s.raceFrames;
    Observe();
    // A script that no longer moves ends the run rather than the test's time.
    if (s.raceFrames > FRAME_LIMIT) {
        host::headless::SimulateClose();
        return;
    }
    if (s.raceFrames == 1) host::headless::SimulateKey("A", true);
    // The pages before the race (the session's title, the grid) wait for ENTER; the end-of-race
    // menu is the script's.
    if (testing_support::PassSessionPages()) return;
    if (s.downFor > 0) {
        if (--s.downFor == 0) {
            host::headless::SimulateKey(s.script[s.next - 1].key, false);
            s.upFor = KEY_FRAMES;
        }
        return;
    }
    if (s.upFor > 0) {
        --s.upFor;
        return;
    }
    if (s.next >= s.length) return;
    const Press& p = s.script[s.next];
    if (!Holds(p.before)) {
        s.settled = 0;
        return;
    }
    if (++s.settled < SETTLE_FRAMES) return;
    s.settled = 0;
    Keep(*frame, p.keep);
    if (s.next == 0) host::headless::SimulateKey("A", false);
    if (s.script == SCRIPT && s.next == RESUME_PRESS) {
        s.drawDistanceAfterPause = GameVars.DrawDistance;
        s.clockAtResume = RaceClock;
    }
    if (s.script == SCRIPT && s.next == RESUME_PRESS + 1)
        s.clockRanAfterResume = RaceClock > s.clockAtResume;
    host::headless::SimulateKey(p.key, true);
    s.downFor = KEY_FRAMES;
    ++s.next;
}

void MenuFrame() {
    RunSeen& s = *Seen;
    s.WalkToQuickRace(s.raceFrames > 0);
}

class PauseMenuRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        start.debug = &debug;
        ASSERT_TRUE(testing_support::StartGame(start));
        const char* dir = std::getenv("KESTREL_PAUSE_MENU_PNG_DIR");
        seen.pngDir = dir != nullptr ? dir : "";
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame, testing_support::RacePages::Own);
        host::headless::SimulateKey("Space", true);
    }
    void TearDown() override {
        testing_support::StopGame();
        Seen = nullptr;
    }
    std::vector<std::string> debug;
    RunSeen seen;
};

TEST_F(PauseMenuRunTest, ARacePausedForAnOptionIsRetiredAndItsEndMenuGoesBackToTheMenus) {
    host::headless::SimulateKey("Space", false);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    ASSERT_GT(seen.raceFrames, 0) << "no race was run";
    EXPECT_EQ(seen.next, SCRIPT_LENGTH) << "the script stopped before its press " << seen.next;
    // The race stood still while paused; the highlight pulsed.
    EXPECT_TRUE(seen.clockStoodWhilePaused);
    EXPECT_TRUE(seen.pausePulsed);
    EXPECT_TRUE(seen.clockRanAfterResume);
    // RIGHT on DRAW DISTANCE took it one step on, and the record keeps it after the race.
    ASSERT_NE(seen.drawDistanceBefore, 0xFF);
    EXPECT_EQ(seen.drawDistanceAfterPause, (seen.drawDistanceBefore + 1) % 4);
    EXPECT_EQ(Record->DrawDistance, seen.drawDistanceAfterPause);
    // After a single race the menu opened on RESTART RACE; MAIN MENU went back to the menus.
    EXPECT_EQ(seen.endMenuCursor, 2);
    EXPECT_EQ(seen.exitChosen, RACE_EXIT_QUIT);
    EXPECT_TRUE(seen.backInMenus);
    EXPECT_EQ(NextRun.load(), NEXT_RUN_NORMAL);
}

TEST_F(PauseMenuRunTest, TheEndOfRaceMenuReplaysTheRaceAndThePlaybacksPauseMenuStopsIt) {
    seen.script = REPLAY_SCRIPT;
    seen.length = REPLAY_SCRIPT_LENGTH;
    host::headless::SimulateKey("Space", false);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    EXPECT_EQ(seen.next, REPLAY_SCRIPT_LENGTH)
        << "the script stopped before its press " << seen.next;
    EXPECT_TRUE(seen.playedBack);
    // Retired, replayed, the playback stopped: ABORT REPLAY ends it as a playback's end does
    // (exit 12), so the race's result pages come again and then the end-of-race menu, whose
    // MAIN MENU finishes the race (the loading page) and goes back to the menus.
    EXPECT_EQ(seen.exits, (std::vector<uint16_t>{RACE_EXIT_RACE_OVER, RACE_EXIT_REPLAY,
                                                 RACE_EXIT_REPLAY_END, RACE_EXIT_QUIT}));
    EXPECT_EQ(seen.pagesAfterReplayEnd,
              (std::vector<void (*)()>{ShowSessionEndMessage, ShowRaceClassification,
                                       EndRaceMenuFrame, DrawLoadingPage}));
    EXPECT_EQ(seen.endMenus, 2);
    EXPECT_TRUE(seen.backInMenus);
}

}  // namespace
