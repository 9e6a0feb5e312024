// The 3-D engine's projection and light table, lent to the platform layer.
#include "engine3d/engine_services.h"

#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "platform/projection_hooks.h"

void InstallEngineProjection() {
    ProjectionHooks =
        ProjectionHookTable{SetProjectionFromScreen, &Projection.NearRatio, LightTable};
}
