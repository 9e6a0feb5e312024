// The offset of the race picture on the screen.
#include "platform/picture_offset.h"

#include "host/display.h"

uint16_t PictureOffsetX = 0;
uint16_t PictureOffsetY = 0;

void SetPictureOffset(uint16_t x, uint16_t y) {
    PictureOffsetX = x;
    PictureOffsetY = y;
    host::SetPicturePosition(x, y);
}
