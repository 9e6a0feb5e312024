// The menus walked by keys.
#include "tests/support/menu_walk.h"

#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "host/headless/headless.h"

namespace testing_support {

namespace {

// Set by HoldTitleKey and cleared by the next MenuWalk::Frame. It is kept outside MenuWalk because
// the key goes down without any walk at hand.
bool TitleKeyHeld = false;

// The selected label pulses while the screen waits: a screen counts as settled at one level of
// the pulse, so that two visits of a screen show the same frame.
bool PulseAtMark() {
    // Only this exact level counts: on any other, settling is put off to a later frame while
    // idleFrames goes on counting.
    return ScreenEngineState.Highlight[0] == 136;
}

}  // namespace

void MenuWalk::Frame() {
    if (TitleKeyHeld) {
        host::headless::SimulateKey("Space", false);
        TitleKeyHeld = false;
    }
    if (down) {
        // PressNext sets heldFor to 0, so with HOLD_FRAMES at 4 the fourth call after the press
        // lets the key go.
        if (++heldFor >= HOLD_FRAMES) {
            host::headless::SimulateKey(keys.front(), false);
            // The released key leaves the list, but the one behind it is not pressed here: onIdle
            // has to call PressNext once the screen has settled again.
            keys.erase(keys.begin());
            down = false;
            idleFrames = 0;
            settled = false;
        }
        return;
    }
    if (!MenuEngineIdle()) {
        // Any movement of the screen starts the count again, so only idle frames in a row add up
        // to settleFrames.
        idleFrames = 0;
        return;
    }
    if (++idleFrames >= settleFrames && (!samePulse || PulseAtMark()) && !settled && onIdle) {
        // Set before the call, because onIdle may call WaitAgain, which clears it; set afterwards,
        // it would undo that and onIdle would not run again.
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
    // This replaces whatever was still waiting. Call it only with no key down: Frame lets go of
    // keys.front(), which would now be the new key and not the held one.
    keys = {key};
    PressNext();
}

void MenuWalk::WaitAgain() {
    settled = false;
    idleFrames = 0;
}

void RouteWalk::Start() {
    // The callback keeps a pointer to this RouteWalk, so the object must stay where it is, neither
    // moved nor copied, while its walk runs.
    walk.onIdle = [this] { Idle(); };
}

void RouteWalk::Lose(const std::string& where) {
    lost = where;
    host::headless::SimulateClose();
}

void RouteWalk::Idle() {
    // The menus fading out for a race take no keys.
    if (LeaveCount != 0 || ScreenEngineState.LeaveFrontEnd != 0) {
        walk.WaitAgain();
        return;
    }
    if (at >= steps.size()) {
        if (beyond) {
            // Called again only if it presses a key or calls WaitAgain, as the screen otherwise
            // stays settled.
            beyond();
        } else {
            host::headless::SimulateClose();
        }
        return;
    }
    const RouteStep& step = steps[at];
    const std::string screen = ScreenName();
    // Each visit to a step counts, even the one that finds the button selected. With maxMoves at
    // 12 the 13th visit loses the way, so the button must be reached within 11 moves.
    if (screen != step.screen || ++moves > maxMoves) {
        Lose(screen + " at step " + std::to_string(at));
        return;
    }
    if (at == checkAt && check) {
        check();
        // Idle comes back to the same step after each move, so the check is dropped once it has
        // run.
        check = nullptr;
    }
    if (SelectedName() != step.button) {
        walk.settleFrames = moveSettle;
        walk.Press(step.move);
        return;
    }
    moves = 0;
    if (onReached) onReached(step);
    if (step.key == nullptr) {
        host::headless::SimulateClose();
        return;
    }
    ++at;
    // This sets the wait before the next step, though `step` still refers to the one just done: 70
    // frames after an empty move, otherwise keySettle.
    walk.settleFrames = step.move[0] == '\0' ? SLOW_SETTLE_FRAMES : keySettle;
    if (step.key[0] == '\0') {
        // With no key to release, nothing in Frame would clear `settled`; this lets Idle run again
        // for the next step.
        walk.WaitAgain();
        return;
    }
    walk.Press(step.key);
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
