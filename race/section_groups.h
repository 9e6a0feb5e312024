// Search groups of crossing track sections: a bridge and the road under it are kept apart, so
// that a car located on one of them is never moved to the other by the section search.
#pragma once

#include <cstdint>

#include "race/track_sections.h"

// Clears every section's LevelGroup, then gives each pair of sections that pass over one another
// 524 (the lower road, search group 2) and 256 (the bridge, search group 1). Run by the race
// set-up on the circuit whose track crosses itself.
void GroupMeshBounds(TrackSection* sections, int32_t count);

// 1 when a point (relative to the section's origin) lies inside the outline of the section's
// vertex grid, else 0.
int32_t PointInSectionOutline(int16_t x, int16_t z, const TrackSection& section,
                              const GridVertex* grid);
