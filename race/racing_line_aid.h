// The racing-line driving aid: the ideal line drawn on the road ahead as a flat ribbon textured
// with the "raceline" sprite, following the racing line's nodes from the node nearest the eye and
// smoothed by two passes of a four-point subdivision.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"
#include "race/racing_lines.h"

constexpr int32_t RIBBON_POINTS = 12;
constexpr int32_t RIBBON_QUADS = 28;
// Squared distances in units of 128 world units: the start node must lie this near the eye.
constexpr int32_t RIBBON_START_RANGE = 6084;  // 78 squared
constexpr int32_t RIBBON_NEAR_RANGE = 15625;  // 125 squared

// The node after `node` on the racing line: the first of Next, Alt1 and Alt2 with cost 0, or the
// node itself when none has.
const LineNode* RacingSuccessor(const LineNode* node);

// The twelve points the ribbon is built from (node minus eye, 16 bits each, x z y), found from
// the start node for the camera; false when the start node lies too far from the eye.
bool RibbonPoints(const LineNode* start, const FixedMatrix& camera, ShortVector points[RIBBON_POINTS]);

// The smoothed points r[0] to r[31] of the two subdivision passes over the twelve points (r[0],
// r[1] are left 0: nothing uses them).
void SmoothRibbon(const ShortVector points[RIBBON_POINTS], ShortVector r[32]);

// The offset across the line at r[m] towards r[m + 1]: 64 units long, 0 where they coincide.
ShortVector RibbonOffset(const ShortVector& here, const ShortVector& next);

// Draws the ribbon from the start node (a racing-line node near the eye) for the scene camera
// (rotation world to view, translation the eye): 28 quads, nothing when the node is too far.
void DrawRacingLine(const LineNode* start, const FixedMatrix& camera);
