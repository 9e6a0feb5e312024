// What the display device and the polygon back end use of the 3-D engine: the projection set
// from the screen size, its near ratio and the light table.
#pragma once

#include "engine3d/geometry.h"
#include "engine3d/light_table.h"

// The projection's near distance over its distance: the back end turns a vertex's perspective
// scale into its reciprocal w with it.
inline float ProjectionNearRatio() {
    return Projection.NearRatio;
}
