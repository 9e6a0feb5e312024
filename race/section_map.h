// The track-section map: a debug view of where the loaded circuit's sections lie.
#pragma once

// Draws, for every section of TrackSections, a small untextured triangle with its corner at the
// section's origin (x / 512, z / 512) and sides of 5 pixels. Nothing calls it.
void DrawSectionMap();
