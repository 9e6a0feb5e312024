// Menu button repeat: the pressed-button words of the menus filtered so that a held button acts
// once (edge-only) or on the press, after a delay and then at a rate (repeating).
#pragma once

#include <cstdint>

#include "platform/input_queue.h"  // MenuPads

constexpr int32_t MENU_BUTTONS = 16;
constexpr int32_t MENU_PADS = 2;
constexpr int32_t COMBINED_PAD = -1;

extern int16_t RepeatDelay;  // the first repeat comes RepeatDelay + 1 frames after the press
extern int16_t RepeatRate;   // later ones every RepeatRate + 1 frames

// Sets the delay and the rate; every counter and repeat flag of both sets becomes 0 (edge-only,
// so a button held now is passed on once).
void InitButtonRepeat(int32_t delay, int32_t rate);

// Makes a button (0 to 15) repeating (1) or edge-only (0) in the set of pad -1 (combined), 0 or
// 1. A button held now is passed on again only after a release, or when repeating after the
// delay.
void SetButtonRepeat(int32_t button, int32_t repeat, int32_t pad);

// Filters the button's bit of MenuPads[0] (FilterMenuButton) or MenuPads[1] (FilterMenuButton2)
// with the counters of the pad's set; called once per frame. Other buttons and pads are ignored.
void FilterMenuButton(int32_t button, int32_t pad);
void FilterMenuButton2(int32_t button, int32_t pad);
