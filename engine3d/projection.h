// The projection set-up, for callers that need only SetProjection: the geometry library.
#pragma once

#include "engine3d/geometry.h"
