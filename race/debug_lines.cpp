// Lines of the race's debug views, handed to the gauge-line drawing.
#include "race/debug_lines.h"

#include "platform/draw_modes.h"

void DrawDebugLines(const ScreenLineRecord* lines, int32_t count) {
    BeginLines();
    for (int32_t i = 0; i < count; ++i) DrawScreenLine(&lines[i]);
    EndLines();
}
