// The world loaders of the 3-D engine as LoadWorld calls them: the scenery grid and its shading,
// the UV table, the scenery object sets and the far scenery, the sky and its dome.
#pragma once

// Puts the engine's world loaders into WorldLoaders (the trackside cameras stay empty).
void InstallWorldLoaders();
