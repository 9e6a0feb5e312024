// The offset of the race picture on the screen, in force since the last race set-up.
#pragma once

#include <cstdint>

// Set from GameRecord.ScreenX and ScreenY when a race is set up; the front end's defaults and its
// screen-position page start from them.
extern uint16_t PictureOffsetX;
extern uint16_t PictureOffsetY;
