// Models: chains of parts, each a small indexed mesh of quads and triangles with its own texture
// and light data; the .wmf model file that carries such a chain with its SHADEMAP and TEXTURES
// blocks; the loaders that turn a file into a drawable model; and the model table.
#pragma once

#include <cstdint>

#include "engine3d/pipeline.h"

#pragma pack(push, 1)
// The 20-byte header of a part, the same in a file and in memory after loading; offsets are from
// the start of the part. In a file the 20-byte vertex records follow it (three vertices of three
// i16, then a u16 end flag set in the last record); loading packs them in place into 6-byte
// vertices.
struct ModelHeader {
    // After loading: where the part's light codes lie (4 bytes per polygon), as an offset from
    // this header; 0 for none. Read it with PartLightCodes.
    uint32_t LightCodes;
    int16_t PolygonsOffset;  // the polygon list: 4 index bytes per polygon, then a zero word
    uint8_t PolygonCount;    // set by loading
    uint8_t VertexCount;     // set by loading: 3 x the vertex records
    uint16_t TextureOffset;  // after loading: the part's texture records (or texture words)
    int16_t Radius;          // set by loading: the largest distance of a vertex from the origin
    int16_t CentreX, CentreZ, CentreY;  // world and scenery parts: in units of 256 world units
    int16_t NextOffset;                 // the next part of the chain from this one; 0 ends it
};
#pragma pack(pop)
static_assert(sizeof(ModelHeader) == 20);

constexpr uint32_t MODEL_HEADER_SIZE = 20;
constexpr uint32_t VERTEX_RECORD_SIZE = 20;  // three vertices and the end flag
constexpr uint32_t PACKED_VERTEX_SIZE = 6;

// A textured polygon's texture data after loading: the work page and the UV record.
struct TextureRecord {
    int32_t Page;
    UVRecord UV;
};
static_assert(sizeof(TextureRecord) == 36);

// Limits of the data model: 8-bit counts per part; the weld tables of SmoothModelNormals; the
// texture names of one file; the texture pages a model may use.
constexpr uint32_t PART_POLYGON_LIMIT = 255;
constexpr uint32_t PART_VERTEX_LIMIT = 255;
constexpr uint32_t MODEL_POLYGON_LIMIT = 400;
constexpr uint32_t MODEL_POSITION_LIMIT = 612;
constexpr uint32_t MODEL_TEXTURE_NAME_LIMIT = 63;
constexpr int32_t MODEL_PAGE_LIMIT = 30;
// Parts in one chain: more than any model of the data model holds.
constexpr uint32_t MODEL_PART_LIMIT = 256;
// The tagged blocks of a .wmf file begin no further into it than this.
constexpr uint32_t MODEL_TAG_LIMIT = 81920;

// --- Reading a loaded part --------------------------------------------------------------------

// The part's packed vertices (VertexCount of them, 6 bytes each).
inline const uint8_t* PartVertices(const ModelHeader* part) {
    return reinterpret_cast<const uint8_t*>(part) + MODEL_HEADER_SIZE;
}
// The polygon list, ending with a zero word.
inline const uint32_t* PartPolygons(const ModelHeader* part) {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(part) +
                                             part->PolygonsOffset);
}
// The data at TextureOffset.
inline const uint8_t* PartTextureData(const ModelHeader* part) {
    return reinterpret_cast<const uint8_t*>(part) + part->TextureOffset;
}
inline const TextureRecord* PartTextures(const ModelHeader* part) {
    return reinterpret_cast<const TextureRecord*>(PartTextureData(part));
}
// The next part of the chain, or nullptr at its end.
inline const ModelHeader* NextPart(const ModelHeader* part) {
    if (part->NextOffset == 0) return nullptr;
    return reinterpret_cast<const ModelHeader*>(reinterpret_cast<const uint8_t*>(part) +
                                                part->NextOffset);
}
inline ModelHeader* NextPart(ModelHeader* part) {
    return const_cast<ModelHeader*>(NextPart(static_cast<const ModelHeader*>(part)));
}
// The light codes of the part, or nullptr when it has none.
uint8_t* PartLightCodes(const ModelHeader* part);
// Points LightCodes at `codes` (nullptr: none). False, changing nothing, when the codes lie too
// far from the part for the 32-bit field.
bool SetPartLightCodes(ModelHeader* part, const uint8_t* codes);

// --- The model table and the loader's hooks ---------------------------------------------------

constexpr int32_t MODEL_TABLE_SIZE = 257;
struct ModelTableState {
    ModelHeader* Models[MODEL_TABLE_SIZE];  // the first part of each model, in load order
    int32_t Count;
};
extern ModelTableState ModelTable;

// The operations the loader calls, set by its callers.
struct ModelLoaderHookTable {
    // The whole file in a block and its size, or nullptr; when unset LoadModel installs wLoadData.
    uint8_t* (*FileLoader)(const char* name, uint32_t* size);
    // A block from the memory pool (AllocMemory when unset).
    uint8_t* (*BlockAlloc)(uint32_t bytes);
    // Loads or finds a texture by its name (at most 8 characters) and returns its sprite index.
    int32_t (*TextureLoader)(const char* name);
};
extern ModelLoaderHookTable ModelLoaderHooks;

// --- File data --------------------------------------------------------------------------------

// A file's bytes as loaded, which the part readers stay inside.
struct DataBlock {
    uint8_t* Data;
    uint32_t Size;
};

// Reads a whole game file into a BlockAlloc block: the block and its size, or nullptr when the
// file cannot be opened or read or the block cannot be had.
uint8_t* wLoadData(const char* name, uint32_t* size);

// The address just behind the first 8-byte tag found at an offset 0, 4, 8, ... up to and
// including `limit`, or nullptr. Never reads past the block's end.
uint8_t* FindTaggedBlock(DataBlock block, uint32_t limit, const char* tag);

// The polygons of the part at `part` before the list's zero word; -1 when the list or its
// terminator does not lie inside the block or the list is not on a 4-byte boundary.
int32_t CountPartPolygons(DataBlock block, uint32_t part);
// 3 x the vertex records up to and including the first with its end flag set; -1 when no such
// record lies inside the block.
int32_t CountPartVertices(DataBlock block, uint32_t part);
// Checks a scenery part or model's header at `offset`: on a 4-byte boundary inside the block, its
// polygon list and vertex records inside it, at most 255 of each. Sets the counts and gives
// nullptr when sound, else the reason ("the scenery <noun> at <offset> ...").
const char* CheckPartCounts(DataBlock block, uint32_t offset, const char* noun, int32_t& polygons,
                            int32_t& vertices);
// The reason a check of a scenery file gives for refusing it, printf-style, in one buffer that the
// next reason reuses (a reason goes up to the loader that reports it before any other is made).
const char* SceneryRefusal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// True when each of the four vertices a polygon word names is below `vertices`.
bool PolygonVerticesBelow(uint32_t word, int32_t vertices);
// Packs the part's VertexCount / 3 vertex records into 6-byte vertices in place and sets Radius
// (the truncated root of the largest x^2 + y^2 + z^2). VertexCount must be set.
void PackPartVertices(ModelHeader* part);

// --- Loading ----------------------------------------------------------------------------------

// Loads a .wmf file through FileLoader, textures it through TextureLoader, computes its light
// codes and appends it to ModelTable. Returns its first part, or nullptr (nothing appended) when
// the file cannot be had or does not hold a well-formed model within the data model's limits.
ModelHeader* LoadModel(const char* name);

// Reads a part chain straight from a game file, textures every polygon with the one sprite,
// projected along the first axis, computes the light codes and appends the model. nullptr as
// LoadModel, and for a model whose second or third coordinates are all 0.
ModelHeader* LoadModelFile(const char* name, int32_t sprite);

// Empties ModelTable.
void ResetModelTable();

// Computes the light codes of every corner of a loaded model: normals smoothed over the corners
// that share a position (across all parts) where they lie within about 45 degrees of their
// average, sharp at creases. False, writing no codes, when the model holds more than 400
// polygons or 612 distinct positions.
bool SmoothModelNormals(ModelHeader* model);
