// The light table and the shade maps behind it: every polygon corner carries an 8-bit light code
// that LightTable turns into its light value. World geometry's codes are light values (the table
// is the identity); a model's codes are packed surface normals, which SetLightFade shades under
// the sun for one object's heading and light level before the object is drawn.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

// The light value 0.0 to 255.0 of each code; the identity (entry i = i) except between a
// SetLightFade and the next InitLightTable.
extern float LightTable[256];

// A normal code is 16 s + t: s (0 to 15) the direction around the second axis, in steps of 256
// angle units from the first axis toward the third; t (0 to 15) the angle from the positive
// second axis in steps of 128 units.
constexpr int32_t SHADE_MAP_ROWS = 256;    // azimuth steps of 16 angle units
constexpr int32_t SHADE_MAP_COLUMNS = 16;  // polar steps of 128 angle units

// The light value of each azimuth row and polar column under the sun, 32 to 255.
extern float ShadeMap[SHADE_MAP_ROWS][SHADE_MAP_COLUMNS];

struct NormalEntry {
    float x, y, z;
};
// The direction of each normal code divided by 4096.
extern NormalEntry NormalTable[256];

// The sun: (2096, -4096, 2096) normalised and scaled to 4.12, each component truncated.
extern LongVector SunDirection;

// Puts LightTable back to the identity. The scene calls it after drawing the cars, and the
// projection set-up calls it too.
void InitLightTable();

// The normal code of a unit normal given as three 4.12 components.
uint8_t PackNormalCode(int32_t a, int32_t b, int32_t c);

// The direction (4.12) a normal code stands for.
void UnpackNormalCode(uint8_t code, LongVector& out);

// Builds ShadeMap and NormalTable on the first call; later calls do nothing. The model loader
// calls it before its first model.
void BuildShadeMaps();

// Fills LightTable for drawing one object (a car body): each code's shade turned by the object's
// heading and dimmed by its light level (128 is full light); no value falls below 16. Called per
// car before it is drawn.
void SetLightFade(const FixedMatrix& object, int32_t light);

// The per-car call of the reflection facility, which the game keeps switched off: it does
// nothing.
void ProjectCarShadow(const FixedMatrix& object);
