// The car models of a race and the tables the drawing code finds them by.
#include "engine3d/car_models.h"

uint16_t EffectSprites[EFFECT_SPRITE_COUNT] = {};
