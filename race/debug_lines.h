// Lines of the race's debug views, handed to the gauge-line drawing (which draws nothing on
// this platform).
#pragma once

#include <cstdint>

// One line in screen pixels, as the gauge-line drawing takes it.
struct ScreenLineRecord {
    int32_t X0, Y0, X1, Y1;
    uint32_t Colour;  // 0xRRGGBB
};
constexpr uint32_t DEBUG_LINE_RED = 0xFF0000u;
constexpr uint32_t DEBUG_LINE_WHITE = 0xFFFFFFu;

// Hands count lines to the gauge-line drawing between its begin and end calls.
void DrawDebugLines(const ScreenLineRecord* lines, int32_t count);
