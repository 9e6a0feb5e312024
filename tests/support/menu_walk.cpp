// The menus walked by keys.
#include "tests/support/menu_walk.h"

#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "host/headless/headless.h"

namespace testing_support {

namespace {

bool TitleKeyHeld = false;

// The selected label pulses while the screen waits: a screen counts as settled at one level of
// the pulse, so that two visits of a screen show the same frame.
bool PulseAtMark() {
    return ScreenEngineState.Highlight[0] == 136;
}

}  // namespace

void MenuWalk::Frame() {
    if (TitleKeyHeld) {
        host::headless::SimulateKey("Space", false);
        TitleKeyHeld = false;
    }
    if (down) {
        if (++heldFor >= HOLD_FRAMES) {
            host::headless::SimulateKey(keys.front(), false);
            keys.erase(keys.begin());
            down = false;
            idleFrames = 0;
            settled = false;
        }
        return;
    }
    if (!MenuEngineIdle()) {
        idleFrames = 0;
        return;
    }
    if (++idleFrames >= settleFrames && (!samePulse || PulseAtMark()) && !settled && onIdle) {
        settled = true;
        onIdle();
    }
}

void MenuWalk::PressNext() {
    if (keys.empty()) return;
    host::headless::SimulateKey(keys.front(), true);
    down = true;
    heldFor = 0;
}

void MenuWalk::Press(const std::string& key) {
    keys = {key};
    PressNext();
}

void MenuWalk::WaitAgain() {
    settled = false;
    idleFrames = 0;
}

void HoldTitleKey() {
    host::headless::SimulateKey("Space", true);
    TitleKeyHeld = true;
}

bool MenuEngineIdle() {
    const ScreenEngineBlock& e = ScreenEngineState;
    return !e.SlideIn && !e.SlideOut && !e.Entering && !e.EnterDelay && !e.LeaveFrontEnd;
}

std::string ScreenName() {
    return CurrentScreen != nullptr ? SymbolNames[CurrentScreen->Number] : "";
}

std::string SelectedName() {
    const MenuButton* b = CurrentScreen != nullptr ? FindButton(CurrentScreen->Selected) : nullptr;
    return b != nullptr ? SymbolNames[b->Id] : "";
}

}  // namespace testing_support
