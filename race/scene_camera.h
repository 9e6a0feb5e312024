// The race's scene camera: rotation world to view, and as its translation the eye (world order x,
// ground z, height). The in-race game sets it for every frame it draws; the drawing of the race's
// objects (the flying wings) and the crash sound read it.
#pragma once

#include "engine3d/geometry.h"

inline FixedMatrix SceneCamera{};
