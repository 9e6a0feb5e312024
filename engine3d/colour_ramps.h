// Colour utilities for the depth-cue ramps: blending two colours, a colour on a six-hue cycle and
// the ramp builder. The ramps go to the console-era colour entry, which draws nothing here.
#pragma once

#include <cstdint>

// A colour word: byte 0 red, byte 1 green, byte 2 blue, byte 3 alpha.
using ColourWord = uint32_t;

// The hue cycle, in order.
extern const ColourWord HueTable[6];

constexpr int RAMP_SIZE = 64;

// The scene's three depth-cue ramps, the ramp colour and whether the ramps are in use; built at
// each circuit load.
struct ColourRampSet {
    uint8_t Ramps[3][RAMP_SIZE];
    ColourWord RampColour;
    int32_t InUse;
};
extern ColourRampSet ColourRamps;

// c1 t/255 + c2 (1 - t/255) per colour byte, truncated and limited to 0..255; alpha 0xFF.
ColourWord BlendColour(ColourWord c1, ColourWord c2, int32_t t);
// The colour at a position of the six-hue cycle (96 steps), whitened (whiteness 0 keeps the
// hue, 255 gives white) and darkened (brightness 255 keeps it, 0 gives black).
ColourWord HueCycleColour(int32_t position, int32_t whiteness, int32_t brightness);
// Builds the ramp colour and the three ramps of ColourRamps and hands them to the colour entry.
void BuildColourRamp(float scale, int32_t position, int32_t whiteness, int32_t brightness);
// Hand the third or the first ramp to the colour entry while the ramps are in use; called by the
// scenery drawing.
void SelectRampA();
void SelectRampB();
