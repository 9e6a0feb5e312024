// The race's scene camera as the layers below the game read it: rotation world to view, and as
// its translation the eye (world order x, ground z, height). The in-race game sets it for every
// frame it draws; the drawing of the race's objects (the flying wings) reads it. Header-only, so
// that the race simulation can draw without linking the game layer.
#pragma once

#include "engine3d/geometry.h"

inline FixedMatrix SceneCamera{};
