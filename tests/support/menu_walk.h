// A player on the menus in an end-to-end test: keys pressed one at a time, each held for a few
// frames, the next chosen once the screen has waited for the player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct MenuWalk {
    static constexpr int HOLD_FRAMES = 4;
    static constexpr int SETTLE_FRAMES = 20;

    std::vector<std::string> keys;  // pressed one after another, each let go before the next
    bool down = false;              // the first of them is down
    int heldFor = 0;
    int idleFrames = 0;  // frames the screen has waited for the player
    bool settled = false;
    int settleFrames = SETTLE_FRAMES;
    bool samePulse = false;        // settled only at one level of the selected label's pulse
    std::function<void()> onIdle;  // once per settled screen: it chooses the next keys

    // Once per frame of the menus (from the front end's frame observer): the key held down is let
    // go after HOLD_FRAMES; onIdle runs once the screen has waited settleFrames for the player.
    void Frame();
    // Presses the next of keys, if there is one.
    void PressNext();
    // Presses key (and only it).
    void Press(const std::string& key);
    // Waits for the screen to settle again before onIdle runs once more.
    void WaitAgain();
};

// A step of a walk by a route through the menus: on this screen, move with `move` until `button`
// is selected, then press `key`. A key of nullptr ends the walk there; an empty key presses
// nothing (the next step is on the same screen); an empty move is a slow step of the file page,
// after whose key the walk waits for its message to end.
struct RouteStep {
    const char* screen;
    const char* button;
    const char* key;
    const char* move;
};

// A player on the menus following a route of steps. Start() makes it the walk's idle callback;
// the front end's frame observer calls walk.Frame(). A screen other than the step's, or more than
// maxMoves moves on one, loses the way: `lost` says where and the window is closed, as it is at
// the route's end (unless `beyond` goes on from there).
struct RouteWalk {
    static constexpr int SLOW_SETTLE_FRAMES = 70;

    std::vector<RouteStep> steps;
    size_t at = 0;  // the step being walked
    int moves = 0;  // moves made on this step's screen
    int maxMoves = 12;
    int moveSettle = 3;                       // frames a screen settles after a move
    int keySettle = MenuWalk::SETTLE_FRAMES;  // and after a step's key
    std::string lost;
    // Once, on the screen of step checkAt, before its moves.
    size_t checkAt = SIZE_MAX;
    std::function<void()> check;
    // On each step once its button is selected, before its key.
    std::function<void(const RouteStep&)> onReached;
    // Once the route is walked, at each settled screen in place of closing the window.
    std::function<void()> beyond;
    MenuWalk walk;

    void Start();
    // One settled screen: the step's check, a move, or its key.
    void Idle();
    // Gives the walk up at `where` and closes the window.
    void Lose(const std::string& where);
};

// The key the title waits for, held from before the program starts; MenuWalk::Frame lets it go
// on the first frame of the menus.
void HoldTitleKey();

// The screen engine is at rest: nothing slides, enters or leaves.
bool MenuEngineIdle();

// The symbol names of the screen on show and of its selected button; empty when there is none.
std::string ScreenName();
std::string SelectedName();

}  // namespace testing_support
