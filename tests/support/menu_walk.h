// A player on the menus in an end-to-end test: keys pressed one at a time, each held for a few
// frames, the next chosen once the screen has waited for the player.
#pragma once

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
// is selected, then press `key`.
struct RouteStep {
    const char* screen;
    const char* button;
    const char* key;
    const char* move;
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
