// Stand-in storage for the 2-D display shifts until sprites and text exist.
#include "platform/display_shifts.h"

int32_t PosShiftX = 1, PosShiftY = 1, SizeShiftW = 1, SizeShiftH = 1, GlyphShiftW = 1, GlyphShiftH = 1;
