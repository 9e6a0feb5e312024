// The six 2-D display shifts that map a program's layout units onto the 640 x 480 screen.
#pragma once

#include <cstdint>

extern int32_t PosShiftX, PosShiftY, SizeShiftW, SizeShiftH, GlyphShiftW, GlyphShiftH;
