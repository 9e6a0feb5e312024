// What the display device and the polygon back end use of the 3-D engine: the projection set
// from the screen size, its near ratio and the light table.
#pragma once

#include <cstdint>

// Sets the projection for a screen of width x height (the sizes plus one), keeping the
// horizontal field of view. The device calls it when the display mode is set and when the 2-D
// viewport changes.
void SetProjectionFromScreen(float width, float height);

// The projection's near distance over its distance (Projection.NearRatio): the back end turns a
// vertex's perspective scale into its reciprocal w with it.
float ProjectionNearRatio();

// Light values by light code; the back end looks quad corners up in it when asked to.
extern float LightTable[256];
