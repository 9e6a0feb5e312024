// Stand-ins for the 3-D engine's projection and light table until the engine provides them.
#include "platform/graphics_engine.h"

namespace {
// The start-up projection: near 50 over distance 320.
float NearRatio = 50.0f / 320.0f;
}  // namespace

float LightTable[256] = {
#define ROW(n) n, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6, n + 7
#define ROWS(n) ROW(n), ROW(n + 8), ROW(n + 16), ROW(n + 24)
    ROWS(0),   ROWS(32),  ROWS(64), ROWS(96), ROWS(128),
    ROWS(160), ROWS(192), ROWS(224)
#undef ROWS
#undef ROW
};

void SetProjectionFromScreen(float, float) {}
float ProjectionNearRatio() {
    return NearRatio;
}
