// The whole game run by an end-to-end test on the headless host: its data set, the program's
// start and stop around a run, the race program's presented frames, and a player's keys from the
// home screen into the quick race.
#pragma once

#include <string>
#include <vector>

#include "host/settings.h"
#include "tests/support/support.h"

namespace testing_support {

// How a run of the whole program starts.
struct GameStart {
    // Headless, the fast clock, the default data set shared by the process's tests.
    host::Settings settings = HeadlessSettings(SharedDefaultData());
    const char* language = "ENG";               // the language file written first; none if null
    std::vector<std::string>* debug = nullptr;  // collects the debug output's lines when given
    bool menuSound = false;                     // the sound layer's menu sound, not silence
};

// Before a run: the host started, the program installed (the menus silent unless asked) and the
// program's control words as a fresh start has them, with no record yet. False (and a test
// failure) when the language file cannot be written or the host does not start.
bool StartGame(const GameStart& start = {});

// After a run: the observers the tests put in (front end, hiscore, credits, session end, the
// card's execute) taken away; the end-of-race menu's page, the menus' sound and the program's
// hooks back to the game's; the host stopped and the program's memory freed.
void StopGame();

// The program run as a player starts it, a key pressed at once to end the title's wait;
// WinMain's result.
int RunGame();

// What the race program's frames get before the test's own handler.
enum class RacePages {
    Passed,  // the pages between the sessions passed, the end-of-race menu answered (PassRacePages)
    Own,     // nothing: the handler deals with the pages itself
};

// Calls frame once for each newly presented frame while the race program runs (from the card's
// execute observer, installed here and taken away by StopGame); frame == nullptr takes it away.
void ObserveRaceFrames(void (*frame)(), RacePages pages = RacePages::Passed);

// A player on the menus who wants the quick race: once the home screen has had 30 frames to
// settle, Down and Return choose it (each key down for 4 frames and up for 4); the first frame of
// the menus after the race closes the window. A test's record of its run derives from it.
struct QuickRaceWalk {
    int menuFrames = 0;
    bool keysPressed = false;  // Down and Return have been pressed
    bool backInMenus = false;  // the menus came back after the race

    // Once per frame of the menus (the front end's frame observer); raced: the race has run.
    // True on the frames of the walk's keys, where a test sets the record as the screens the
    // player skips would leave it.
    bool WalkToQuickRace(bool raced);
};

}  // namespace testing_support
