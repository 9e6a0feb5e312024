// The one in-race menu block: its draw and select handlers (NoMenuHandler when no menu is on
// show) and whether it was drawn this frame.
#pragma once

#include <cstdint>

void NoMenuHandler();

struct InRaceMenuBlock {
    void (*Draw)();
    void (*Select)();
    uint8_t Drawn;
};
extern InRaceMenuBlock InRaceMenu;
