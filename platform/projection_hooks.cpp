// The projection hooks and their stand-ins for a program without the 3-D engine.
#include "platform/projection_hooks.h"

namespace {

void NoFit(float, float) {}

const float UNIT_NEAR_RATIO = 1.0f;

const float* IdentityLightTable() {
    static const float* const table = [] {
        static float values[256];
        for (int i = 0; i < 256; ++i) values[i] = static_cast<float>(i);
        return values;
    }();
    return table;
}

}  // namespace

ProjectionHookTable NoProjectionHooks() {
    return ProjectionHookTable{NoFit, &UNIT_NEAR_RATIO, IdentityLightTable()};
}

ProjectionHookTable ProjectionHooks = NoProjectionHooks();
