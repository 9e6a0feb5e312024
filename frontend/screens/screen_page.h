// The screen-position page's state: the two sliders' values, 40 for no change from the picture
// offset in force.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t SCREEN_ADJUST_NONE = 40;

extern uint16_t ScreenAdjustX;
extern uint16_t ScreenAdjustY;

// One line of the page: "Horizontal: +3 pixels" ("Pixel" in language 2); a plus sign only for an
// adjustment above 0.
void FormatScreenLine(char* out, size_t bytes, const char* label, int32_t adjustment,
                      int32_t language);
