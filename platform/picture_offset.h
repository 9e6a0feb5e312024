// The offset of the race picture on the screen, in force since the last race set-up.
#pragma once

#include <cstdint>

// Set from GameRecord.ScreenX and ScreenY when a race is set up; the front end's defaults and its
// screen-position page start from them.
extern uint16_t PictureOffsetX;
extern uint16_t PictureOffsetY;

// Puts the offset in force (the race set-up, from GameRecord.ScreenX and ScreenY): every frame
// shown from then on is moved right by x and down by y pixels.
void SetPictureOffset(uint16_t x, uint16_t y);
