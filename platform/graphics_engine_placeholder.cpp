// Stand-ins for the 3-D engine's projection and light table until the engine provides them.
#include "platform/graphics_engine.h"

float LightTable[256];

namespace {
// The light table starts as the identity.
const bool LightTableReady = [] {
    for (int i = 0; i < 256; ++i) LightTable[i] = static_cast<float>(i);
    return true;
}();
}  // namespace

void SetProjectionFromScreen(float, float) {}

// The start-up projection's: near 50 over distance 320.
float ProjectionNearRatio() {
    return 50.0f / 320.0f;
}
