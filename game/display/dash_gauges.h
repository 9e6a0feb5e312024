// The race display's flat gauges: the Arcade rev-counter arc, the duel panel's bars and the
// pit-stop menu's fuel bar, drawn as coloured quads in screen pixels every frame.
#pragma once

#include <cstdint>

constexpr int32_t REV_SEGMENTS = 24;
constexpr int32_t REVS_PER_SEGMENT = 650;

// The rev-counter arc centred on (x, y) in 320 x 240 units, lit by GameVars.EngineRevs.
void DrawRevCounter(int32_t x, int32_t y);
// The duel panel's two shaded bars, then the panel tags.
void DrawDashPanel();
// A vertical red bar for a value of 0 to 50 (2 pixels a unit) standing on the item at (x, y) in
// 320 x 240 units.
void DrawBarGauge(int32_t x, int32_t y, int32_t value);

// The segments of the arc that GameVars.EngineRevs lights, 0 to 24.
int32_t LitRevSegments();
