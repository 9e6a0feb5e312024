// The offset of the race picture on the screen.
#include "platform/picture_offset.h"

uint16_t PictureOffsetX = 0;
uint16_t PictureOffsetY = 0;
