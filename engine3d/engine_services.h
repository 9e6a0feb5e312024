// What the 3-D engine lends the platform layer below it: the projection and the light table the
// display device and the polygon back end use.
#pragma once

// Puts the engine's projection (re-fit, near ratio) and light table into ProjectionHooks.
void InstallEngineProjection();
