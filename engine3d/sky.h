// The sky behind the world: a colour gradient from the top of the screen to a horizon that follows
// the camera's pitch and roll (with a band and a flat ground on the circuit drawn without a
// backdrop), its colours for the circuit and the weather, and the 16 backdrop sprites of the sky
// dome.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

// Colour words: red in the low byte, green in the next, blue in the next.
constexpr uint32_t WET_SKY_TOP = 0x708878;
constexpr uint32_t WET_SKY_HORIZON = 0x604840;
constexpr uint32_t SKY_GROUND = 0x784030;
// The lava mode's own sky: smouldering dark red at the top, glowing orange at the horizon and a
// scorched ground; it wins over the weather's colours.
constexpr uint32_t LAVA_SKY_TOP = 0x080C58;      // red 88, green 12, blue 8
constexpr uint32_t LAVA_SKY_HORIZON = 0x1870F8;  // red 248, green 112, blue 24
constexpr uint32_t LAVA_SKY_GROUND = 0x081840;   // red 64, green 24, blue 8
constexpr int32_t BACKDROP_SPRITES = 16;
// The circuit drawn with the sky bands and no backdrop.
constexpr int32_t BANDED_SKY_CIRCUIT = 4;

extern uint32_t SkyColourTop;
extern uint32_t SkyColourHorizon;
extern uint32_t SkyColourGround;

// "SBAK01" to "SBAK16", the first letter replaced by the circuit's letter at each InitBackdrop.
extern char BackdropNames[BACKDROP_SPRITES][8];

// What the sky of a circuit is set up from.
struct SkySetup {
    int32_t circuit;
    int32_t weather;                    // non-zero in the wet
    uint32_t skyColour, horizonColour;  // the circuit's dry colours
    char backdropLetter;
    bool lava;  // the record's LAVA_MODE bit
};

// The colours alone, and the background colour the frame clears to.
void SetSkyColours(const SkySetup& setup);
// The colours, then (except on the banded-sky circuit) the 16 backdrop sprites appended to the
// sprite table from the BACKGRND set, each a copy of its texture's rectangle.
void InitBackdrop(const SkySetup& setup);

// The horizon of a frame: its screen height Yh (from the sky rotation's viewing direction laid
// flat) and the roll offset o of its ends. A vertical view has no horizon point and keeps the
// height found last.
struct Horizon {
    int32_t y;       // Yh
    int32_t offset;  // o: the line runs from (0, Yh + 12 - o) to (640, Yh + 12 + o)
};
Horizon FindHorizon(const FixedMatrix& sky, int32_t roll);

// The gradient from SkyColourTop at the top to SkyColourHorizon at the horizon, behind
// everything; the camera's rotation is current again afterwards.
void DrawSkyGradient(const FixedMatrix& sky, int32_t roll, const FixedMatrix& camera);
// The gradient, then a band from the horizon colour to the ground colour and the ground below.
void DrawSkyBands(const FixedMatrix& sky, int32_t roll, const FixedMatrix& camera);
