// The front end's table of sound calls filled with the sound layer's own functions.
#pragma once

#include "frontend/engine/front_end_sound.h"

FrontEndSoundTable SoundLayerFrontEndSound();
