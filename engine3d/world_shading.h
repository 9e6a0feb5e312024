// The world's static scenery: the grid of square cells of the world file, each a chain of parts;
// the lighting of every world and scenery polygon once at load under a fixed sun; the UV table's
// conversion into texture pages and coordinates; and the sky band mesh.
#pragma once

#include <cstdint>

#include "engine3d/model.h"

struct SceneObject;

constexpr int32_t WORLD_CELL_LIMIT = 324;
// Cells are 64 units of 256 world units apart: cell (c, r) is centred at x = 64 c, z = 64 r.
constexpr int32_t CELL_SPACING = 64;
constexpr uint32_t LIGHT_BUFFER_BYTES = 800000;
// Word 6 of a UV entry that a track-section grid vertex selects.
constexpr uint16_t GRID_ENTRY_MARK = 0x5555;
// Parts of one cell's chain: far more than any circuit holds; a longer chain is refused.
constexpr int32_t CELL_PART_LIMIT = 1024;

struct SceneCell {
    int16_t CentreX, CentreZ, CentreY;  // units of 256 world units
    ModelHeader* Geometry;              // the first part of the cell's chain, or nullptr
    SceneObject* Objects;               // the cell's placed scenery objects
};

// The scenery grid of the loaded circuit.
struct WorldGrid {
    void* TrackSections;  // the circuit's section array (owned by the race)
    int32_t SectionCount;
    int32_t Columns;
    int32_t Rows;
    SceneCell Cells[WORLD_CELL_LIMIT];
};
extern WorldGrid World;

// Four light values per polygon for every world part and scenery model, filled from its start.
struct LightBufferState {
    uint8_t* Data;
    uint32_t Bytes;
    uint32_t Fill;  // bytes used
};
extern LightBufferState LightBuffer;

// The corner threshold of LightModel: a corner keeps a smoothed normal whose dot product with the
// polygon's normal exceeds it.
extern float CornerThreshold;

// Whether a UV entry is selected by a track-section grid vertex: bit k of word k / 32.
struct GridEntrySet {
    uint32_t Bits[4096 / 32];
    void Mark(uint32_t k) { Bits[(k & 0xFFF) >> 5] |= 1u << (k & 31); }
    bool Has(uint32_t k) const { return (Bits[(k & 0xFFF) >> 5] >> (k & 31) & 1) != 0; }
};

// Builds the cells from the world file's scenery grid, prepares every part (counts, packed
// vertices, absolute centres), marks the grid entries of the UV table and lights every part into
// the light buffer (`bytes` long, emptied first). nullptr when done, else why the file cannot be
// used: more than 324 cells, a part outside the file or shared by two chains, a chain over
// CELL_PART_LIMIT parts, a polygon naming a vertex the part lacks or a UV entry past the table,
// more lit polygons than the buffer holds. On a refusal the world is left empty.
const char* ShadeWorld(uint8_t* file, uint32_t size, uint8_t* lightBuffer, uint32_t bytes,
                       const GridEntrySet& gridEntries);

// Calls back with every part of every cell's chain, cells row after row; while it runs the
// world-part flag that LightModel tests is set.
void ForEachWorldPart(WorldGrid& world, void (*callback)(WorldGrid& world, ModelHeader* part));

// The two halves of lighting one part. ShadeModel computes the polygon and vertex normals of a
// part (kept until the next call); LightModel turns them into 4 light values per polygon at the
// light buffer's fill point and points the part's LightCodes there. `object` selects the scenery
// object form (the sun from the other side, no ground ripple). LightModel returns false, writing
// nothing, when the buffer has no room for the part.
void ShadeModel(const ModelHeader* part);
bool LightModel(ModelHeader* part, bool object);

// The light value of one corner before the shade level: the curve of the sun's dot product d,
// the ground ripple at world (x, z) unless `object`, the clamp and the wet flattening.
int32_t CornerLight(float d, bool object, int32_t x, int32_t z);
// A world polygon's light value at shade level s (0 to 15; 7 is normal brightness).
int32_t ShadeLevelLight(int32_t light, int32_t s);
// The brightness curve on its own: 0 stays 0, 127 becomes 159, 254 becomes 255.
int32_t LightCurve(int32_t light);

// Converts the UV table of the world file in place (entries until the all-zero one) and fills the
// UV records: `base` + an entry's texture number is its sprite. nullptr when done, else why (more
// than 4096 entries, no end, a sprite past the sprite table).
const char* GenerateUVTable(uint8_t* uvTable, uint32_t bytes, int32_t base);

// A band of `segments` quads around the vertical axis from height `low` to `high`, radius 4096,
// every polygon textured with the whole 64 x 64 sprite, light code 127; one part allocated through
// ModelLoaderHooks.BlockAlloc. nullptr when the block cannot be had or the sprite or segment
// count is out of range (1 to 127 segments).
ModelHeader* BuildDomeMesh(int32_t sprite, int32_t segments, int32_t low, int32_t high);

// The sky dome of the loaded circuit, or nullptr.
extern ModelHeader* SkyDome;

// Forgets the world: no cells, no dome, the light buffer and UV table let go.
void ResetWorld();
