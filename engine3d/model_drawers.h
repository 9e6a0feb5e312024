// The model part drawers: one per kind of geometry, each transforming a part through the current
// matrix into VertexBuffer and handing its polygons to the pipeline with their texture pages,
// texture coordinates and light codes.
#pragma once

#include <cstdint>

#include "engine3d/model.h"

// A textured part with texture records and light codes that are packed normals (scenery objects,
// the sky dome, flying debris): the light codes go through LightTable on every path while it is
// drawn. Pages are selected when they change from one polygon to the next.
void DrawModelPolysFlagged(const ModelHeader* part);
// Every part of a model's chain as DrawModelPolysFlagged (car bodies, the helmet).
void DrawModelChainLit(const ModelHeader* model);
// The same, skipping part i of the chain when bit i of the mask is set (a car's lost wings).
void DrawModelChainMasked(const ModelHeader* model, int32_t mask);
// A far scenery part. Its LightCodes block holds first the offset from the block to the part's
// texture records (i32), then one light word per polygon; the lights are drawn as they are.
void DrawFarModel(const ModelHeader* part);
// A world cell's part, placed by SphereVisible: texture words through the world's UV table, and
// the part's light words, or code 128 on every corner when it has none.
void DrawWorldPart(const ModelHeader* part);

// A model of four vertices (8-byte stride) drawn as one quad textured with a whole sprite.
void DrawSpriteModel(const void* vertices, int32_t sprite, uint32_t lights);
// The same with the sprite turned a quarter and mirrored.
void DrawSpriteModelTurned(const void* vertices, int32_t sprite, uint32_t lights);

// An untextured part lit by the caller, who writes the vertex lights into VertexBuffer first
// (the wheels); wet weather dims and flattens them.
void DrawUntexturedPart(const ModelHeader* part);
// Every part of a chain through DrawFlatColourPart (the start lights).
void DrawModelChain(const ModelHeader* model);
// An untextured part with one u32 colour word per polygon at TextureOffset, its low byte the
// light of all four corners.
void DrawFlatColourPart(const ModelHeader* part);
