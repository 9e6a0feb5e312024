// What the display device and the polygon back end take from the 3-D engine: the projection,
// re-fitted when the display mode or the viewport changes, its near ratio and the light table.
// The engine sits above this layer, so it puts its own function and values here when the program
// starts (InstallEngineProjection); until then there is no projection to re-fit, the near ratio
// is 1 and the light table is the identity. The back end reads the values through the pointers
// for every polygon it emits, so they are plain data rather than calls.
#pragma once

struct ProjectionHookTable {
    // Re-fits the projection to a screen of width x height, keeping the horizontal view.
    void (*FitToScreen)(float width, float height);
    // The projection's near distance over its distance: the back end turns a vertex's
    // perspective scale into its reciprocal w with it.
    const float* NearRatio;
    // The 256 light values the light codes of a polygon's corners index.
    const float* LightTable;
};
extern ProjectionHookTable ProjectionHooks;

// The table as it stands before the engine installs itself.
ProjectionHookTable NoProjectionHooks();

inline float ProjectionNearRatio() {
    return *ProjectionHooks.NearRatio;
}
