// Menu button repeat: the counters of the combined and the per-pad sets and the filter.
#include "platform/button_repeat.h"

#include <cstring>

int16_t RepeatDelay = 0;
int16_t RepeatRate = 0;

namespace {

// -1: the button was up at the last call; 1 on an edge-only button: the press was passed on;
// on a repeating button the calls left before the next repeat.
struct RepeatSet {
    int16_t Counter[MENU_BUTTONS];
    int16_t Repeat[MENU_BUTTONS];
};

RepeatSet Combined{};
RepeatSet PerPad[MENU_PADS]{};

RepeatSet* SetOf(int32_t pad) {
    if (pad == COMBINED_PAD) return &Combined;
    if (pad >= 0 && pad < MENU_PADS) return &PerPad[pad];
    return nullptr;
}

void Filter(uint16_t& word, int32_t button, int32_t pad) {
    RepeatSet* set = SetOf(pad);
    if (set == nullptr || button < 0 || button >= MENU_BUTTONS) return;
    const uint16_t mask = static_cast<uint16_t>(1u << button);
    int16_t& c = set->Counter[button];
    if ((word & mask) == 0) {
        c = -1;
        return;
    }
    bool pass;
    if (set->Repeat[button] == 0) {
        pass = c != 1;
        c = 1;
    } else if (c == -1) {
        pass = true;
        c = RepeatDelay;
    } else if (c == 0) {
        pass = true;
        c = RepeatRate;
    } else {
        pass = false;
        --c;
    }
    if (!pass) word = static_cast<uint16_t>(word & ~mask);
}

}  // namespace

void InitButtonRepeat(int32_t delay, int32_t rate) {
    RepeatDelay = static_cast<int16_t>(delay);
    RepeatRate = static_cast<int16_t>(rate);
    std::memset(&Combined, 0, sizeof Combined);
    std::memset(PerPad, 0, sizeof PerPad);
}

void SetButtonRepeat(int32_t button, int32_t repeat, int32_t pad) {
    RepeatSet* set = SetOf(pad);
    if (set == nullptr || button < 0 || button >= MENU_BUTTONS) return;
    set->Repeat[button] = static_cast<int16_t>(repeat);
    set->Counter[button] = repeat == 1 ? RepeatDelay : 1;
}

void FilterMenuButton(int32_t button, int32_t pad) {
    Filter(MenuPads[0], button, pad);
}

void FilterMenuButton2(int32_t button, int32_t pad) {
    Filter(MenuPads[1], button, pad);
}
