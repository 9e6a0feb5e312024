// Scenery objects: the models a circuit places many times (the set files INSTS.DAT and
// MEDIUM.DAT), the far scenery drawn behind everything (FARSTUFF.DAT), their loaders, which link
// every placement into the scenery cell it stands in, and the drawing of a frame's scenery sorted
// by depth.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"
#include "engine3d/model.h"
#include "engine3d/world_shading.h"

#pragma pack(push, 1)
// A placed object, the same 24 bytes in a set file and in memory.
struct SceneObject {
    int32_t X;  // bits 8 to 31: x in world units; bits 0 to 7: scale of the first axis, 128 = 1.0
    int32_t Z;  // the same for z and the second axis
    int32_t Y;  // the same for the height and the vertical axis
    // 0 in a file; after loading the distance in bytes from this record to the next object of
    // the same cell (0 ends the chain). Read it with NextObject.
    int32_t Next;
    uint32_t Reserved;
    uint8_t Model;    // in a file, 0 = the file's first model; loaded: the SceneryModels index
    uint8_t Heading;  // 128 steps per turn
    uint8_t Reserved2;
    uint8_t SetType;  // in a file, 1 = link to the first cell; loaded: the set type (2 far)
};
#pragma pack(pop)
static_assert(sizeof(SceneObject) == 24);

constexpr uint32_t SCENE_OBJECT_BYTES = 24;
constexpr int32_t SCENERY_MODEL_LIMIT = 256;
constexpr int32_t FAR_OBJECT_LIMIT = 32;
constexpr uint8_t FAR_SET_TYPE = 2;
constexpr uint32_t SET_TEXTURE_RECORD_BYTES = 10;  // texture number, unused, u and v of b0 to b3
// The depth nodes of one frame.
constexpr int32_t DEPTH_NODE_LIMIT = 501;
// The radius around a cell's centre within which its parts may be seen.
constexpr int32_t CELL_VIEW_RADIUS = 24000;

struct SceneryModelTable {
    ModelHeader* Models[SCENERY_MODEL_LIMIT];
    int32_t Count;
};
extern SceneryModelTable SceneryModels;

// The next object of a cell's chain, or nullptr.
SceneObject* NextObject(const SceneObject* object);

// Empties SceneryModels and forgets the far objects. Called before the set files load.
void ResetSceneObjects();

// Loads one set file held in memory (`size` bytes, on a 4-byte boundary) with the given set type
// (0 for both of the race's sets) into the world's cells; models are copied into pool blocks with
// their texture records, sprite `firstTexture` + t - 1 for texture number t, and lit into the
// light buffer. nullptr when loaded (an empty set, a first u32 of 0, loads nothing), else why
// the file was refused, having changed nothing: a record or model outside the file, a model
// number past the file's models, more than 256 scenery models, a polygon naming a missing vertex
// or a sprite past the sprite table, no room in the light buffer or the pool.
const char* LoadObjectSet(uint8_t* data, uint32_t size, int32_t setType,
                          int32_t firstTexture, WorldGrid& world);

// Mirrors the scenery models loaded since the last call: the first coordinate of every vertex
// negated, index bytes b0/b1 and b2/b3 swapped, and the texture corners 0/1 and 2/3 with them.
void FixObjectSets();

// Loads the far scenery file (a u32 count, then the models one after another): each model's
// polygons turned over, lit in the world form, and placed as a far object at the head of the
// first cell's chain. nullptr when loaded, else why refused (more than 32 far models, more than
// 256 scenery models, a model outside the file, ...), having linked nothing.
const char* LoadFarScenery(uint8_t* data, uint32_t size, int32_t firstTexture,
                           WorldGrid& world);

// Draws a frame's scenery from the camera (rotation world to view, translation the eye in world
// units): the far scenery first, then the visible parts and objects of the visible cells from the
// nearest to the farthest. Beyond DEPTH_NODE_LIMIT the farthest are dropped; SceneryDropped
// counts them and the debug output reports them.
void DrawScenery(const FixedMatrix& camera, const WorldGrid& world);

// What the last DrawScenery drew and dropped.
struct SceneryFrameCounts {
    int32_t Far;
    int32_t Parts;
    int32_t Objects;
    int32_t Dropped;
};
extern SceneryFrameCounts SceneryDrawn;

// The rotation an object is drawn with: its heading and scale bytes, then the camera's rotation.
void ObjectRotation(const SceneObject& object, const FixedRotation& camera, FixedRotation& out);

// The order DrawScenery draws a frame's nodes in, for a list of camera-space depths in the order
// they were found: indices of the kept nodes, nearest first, equal depths in found order, the
// farthest dropped beyond `limit`. Returns how many were kept.
int32_t SortDepthNodes(const int32_t* depths, int32_t count, int32_t limit, int32_t* order);
