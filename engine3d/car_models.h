// The car models of a race: the three levels of each team's car, their geometry blocks, the
// start lights, wheels, helmet, shadow sprites and effect sprites, loaded at each circuit load.
#pragma once

#include <cstdint>

// Sprite indices of the effects; the entries not named stay 0.
constexpr int EFFECT_SPRITE_COUNT = 11;
constexpr int EFFECT_GLOW = 1;
constexpr int EFFECT_TYRE_TRACK = 6;  // the "raceline" sprite
constexpr int EFFECT_POINTER = 10;
extern uint16_t EffectSprites[EFFECT_SPRITE_COUNT];
