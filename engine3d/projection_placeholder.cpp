// Stand-in for the projection until the geometry library exists.
#include "engine3d/projection.h"

void SetProjection(float, float, float, float, float) {}
