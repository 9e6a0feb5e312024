// Scenery objects: the set and far scenery loaders and the depth-sorted drawing of a frame.
#include "engine3d/scenery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine3d/model.h"
#include "engine3d/model_drawers.h"
#include "engine3d/pipeline.h"
#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "platform/textures.h"

// Loads scenery objects and models from set and far files, chains the objects into the grid's
// cells and draws the visible ones each frame. A loader checks the whole file into a list of
// ModelSpan before it links or copies anything, so a refused file leaves the tables and chains as
// they were. CopyModel then builds the drawable form in the pool, and the objects refer to it by
// its index in SceneryModels. FixObjectSets mirrors the set models after loading. DrawScenery
// draws the far objects first, then collects visible parts and models with their matrices, sorts
// them by depth and draws the nearest.
SceneryModelTable SceneryModels;
SceneryFrameCounts SceneryDrawn;

namespace {

SceneObject* FarObjects = nullptr;  // FAR_OBJECT_LIMIT records from the pool
int32_t FarCount = 0;
// Kept between calls, so a second FixObjectSets after another load does not mirror the earlier
// models back again.
int32_t MirroredCount = 0;  // scenery models FixObjectSets has looked at
// Indexed like SceneryModels.Models; LoadFarScenery sets the entry of each model it adds.
bool IsFarModel[SCENERY_MODEL_LIMIT];

// Rounds up to a multiple of 4: 13 gives 16 and 16 stays 16.
uint32_t Round4(uint64_t v) {
    return static_cast<uint32_t>((v + 3) / 4 * 4);
}

// One model of a file as checked: where it lies and what its copy needs.
struct ModelSpan {
    uint32_t offset;
    int32_t polygons, vertices;
    uint32_t records;  // offset of its 10-byte texture records in the file
    uint32_t copyBytes;
};

// Must agree with the layout CopyModel writes: header and raw vertices rounded up to 4, one word
// per polygon, a zero word, then the texture records. A raw vertex record holds three vertices, so
// 6 vertices take 2 records, and 2 polygons take 12 bytes of list.
uint32_t CopyBytes(int32_t polygons, int32_t vertices) {
    const uint32_t rawVertices = VERTEX_RECORD_SIZE * static_cast<uint32_t>(vertices / 3);
    return Round4(MODEL_HEADER_SIZE + rawVertices) + 4 * static_cast<uint32_t>(polygons) + 4 +
           static_cast<uint32_t>(sizeof(TextureRecord)) * static_cast<uint32_t>(polygons);
}

// Checks a model of a set or far file; the sprites its polygons name must be loaded.
const char* CheckModel(DataBlock file, uint32_t offset, int32_t firstTexture, ModelSpan& out) {
    int32_t polygons = 0, vertices = 0;
    if (const char* why = CheckPartCounts(file, offset, "model", polygons, vertices)) return why;
    const auto* header = reinterpret_cast<const ModelHeader*>(file.Data + offset);
    // Summed in 64 bits so that a large offset cannot wrap round and pass the size test below.
    const uint64_t records = uint64_t{offset} + header->TextureOffset;
    if (records + uint64_t{SET_TEXTURE_RECORD_BYTES} * static_cast<uint32_t>(polygons) > file.Size)
        return SceneryRefusal("the texture records of the scenery model at %u run past the file",
                              offset);
    const uint8_t* list = file.Data + offset + header->PolygonsOffset;
    for (int32_t k = 0; k < polygons; ++k) {
        const uint32_t word = GetLE32(list + 4 * k);
        if (!PolygonVerticesBelow(word, vertices))
            return SceneryRefusal("a polygon of the scenery model at %u names a vertex it lacks",
                                  offset);
        // The record's first byte is a sprite number counted from 1 within the file's own
        // textures: with firstTexture 40, byte 3 means sprite 42. CopyModel indexes SpriteTable
        // with the same sum and no test, so it depends on this one.
        const int32_t sprite = firstTexture + file.Data[records + SET_TEXTURE_RECORD_BYTES * k] - 1;
        if (sprite < 0 || sprite >= SpriteCount)
            return SceneryRefusal("a polygon of the scenery model at %u names sprite %d of %d",
                                  offset, sprite, SpriteCount);
    }
    out = {offset, polygons, vertices, static_cast<uint32_t>(records),
           CopyBytes(polygons, vertices)};
    return nullptr;
}

// The model copied into a pool block of its own: header, packed vertices, polygon list and one
// texture record per polygon made from the file's records; `turned` swaps corners b0/b1 and
// b2/b3 of every polygon and its record.
ModelHeader* CopyModel(DataBlock file, const ModelSpan& span, int32_t firstTexture, bool turned) {
    uint8_t* block = AllocMemory(span.copyBytes);
    // The clearing also supplies the zero word that ends the polygon list, which the loop below
    // does not write.
    std::memset(block, 0, span.copyBytes);
    const uint32_t rawVertices = VERTEX_RECORD_SIZE * static_cast<uint32_t>(span.vertices / 3);
    std::memcpy(block, file.Data + span.offset, MODEL_HEADER_SIZE + rawVertices);
    auto* part = reinterpret_cast<ModelHeader*>(block);
    const uint32_t polygonsAt = Round4(MODEL_HEADER_SIZE + rawVertices);
    const uint32_t recordsAt = polygonsAt + 4 * static_cast<uint32_t>(span.polygons) + 4;
    // The copied header still holds the file's PolygonsOffset here; it is replaced by the copy's
    // own offset further down, so the list has to be read first.
    const uint8_t* list = file.Data + span.offset + part->PolygonsOffset;
    for (int32_t k = 0; k < span.polygons; ++k) {
        uint32_t word = GetLE32(list + 4 * k);
        if (turned) word = PolygonWord(WordByte(word, 1), WordByte(word, 0), WordByte(word, 3),
                                       WordByte(word, 2));
        std::memcpy(block + polygonsAt + 4 * k, &word, 4);
    }
    part->LightCodes = 0;
    part->PolygonsOffset = static_cast<int16_t>(polygonsAt);
    part->PolygonCount = static_cast<uint8_t>(span.polygons);
    part->VertexCount = static_cast<uint8_t>(span.vertices);
    part->TextureOffset = static_cast<uint16_t>(recordsAt);
    part->NextOffset = 0;
    // From here on the vertices are in packed form, which FixObjectSets steps through by
    // PACKED_VERTEX_SIZE.
    PackPartVertices(part);
    auto* records = reinterpret_cast<TextureRecord*>(block + recordsAt);
    // The same exchange as in the polygon words, so each vertex keeps its own texture point.
    static constexpr int TURNED[4] = {1, 0, 3, 2};
    for (int32_t k = 0; k < span.polygons; ++k) {
        const uint8_t* r = file.Data + span.records + SET_TEXTURE_RECORD_BYTES * k;
        const SpriteFrame& frame = SpriteTable[firstTexture + r[0] - 1];
        TextureRecord& out = records[k];
        out.Page = frame.Page;
        for (int c = 0; c < 4; ++c) {
            const int from = turned ? TURNED[c] : c;
            // Moves the coordinate to the sprite's place on its page and wraps at 256: u byte 250
            // with frame.X 10 gives 4. The v byte is halved first, so 21 with frame.Y 64 gives 74.
            // Adding 0.5 before the division aims at the texel's centre, here 4.5 / 256 and 74.5 /
            // 256.
            const int32_t u = (r[2 + 2 * from] + frame.X) & 255;
            const int32_t v = (r[3 + 2 * from] / 2 + frame.Y) & 255;
            out.UV.UV[2 * c] = (static_cast<float>(u) + 0.5f) / 256.0f;
            out.UV.UV[2 * c + 1] = (static_cast<float>(v) + 0.5f) / 256.0f;
        }
    }
    return part;
}

// Links an object at the head of a cell's chain; false when the distance does not fit.
bool LinkAtHead(SceneObject*& head, SceneObject* object) {
    // Next is a signed byte distance from the object to its successor, with 0 ending the chain.
    if (head == nullptr) {
        object->Next = 0;
    } else {
        const intptr_t d = reinterpret_cast<intptr_t>(head) - reinterpret_cast<intptr_t>(object);
        // A distance of 0 would link the object to itself and read as the chain's end. On refusal
        // neither the head nor the object is changed.
        if (d == 0 || d < INT32_MIN || d > INT32_MAX) return false;
        object->Next = static_cast<int32_t>(d);
    }
    head = object;
    return true;
}

// The first cell in row order whose centre lies within 32 (units of 256) of the point.
SceneCell* CellOf(WorldGrid& world, int32_t x, int32_t z) {
    const int32_t cells = std::min(world.Columns * world.Rows, WORLD_CELL_LIMIT);
    for (int32_t k = 0; k < cells; ++k) {
        SceneCell& cell = world.Cells[k];
        // Both limits are inclusive: a centre of 96 accepts 64 to 128, so a point on the border of
        // two cells goes to the earlier one.
        if (std::abs(cell.CentreX - x) <= 32 && std::abs(cell.CentreZ - z) <= 32) return &cell;
    }
    return nullptr;
}

// Besides the model copy, the sum counts a light block of 4 bytes plus 4 per polygon, as
// LoadFarScenery allocates it: 10 polygons need 44 bytes. A total beyond 32 bits is capped instead
// of being cut to a small number.
uint32_t PoolRoomNeeded(const std::vector<ModelSpan>& spans, uint32_t extraPerModel) {
    uint64_t total = 0;
    for (const ModelSpan& s : spans) total += Round4(s.copyBytes) + Round4(extraPerModel + 4 + 4ull * static_cast<uint32_t>(s.polygons));
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

// Each polygon takes one 4-byte light word. Fill is compared with Bytes before the subtraction,
// which would otherwise wrap when Fill is the larger.
bool LightRoomFor(const std::vector<ModelSpan>& spans) {
    uint64_t bytes = 0;
    for (const ModelSpan& s : spans) bytes += 4ull * static_cast<uint32_t>(s.polygons);
    return LightBuffer.Data != nullptr && LightBuffer.Fill <= LightBuffer.Bytes &&
           bytes <= LightBuffer.Bytes - LightBuffer.Fill;
}

}  // namespace

// The distance counts from the object's own address, so a linked object must not be moved, nor a
// copy of it followed.
SceneObject* NextObject(const SceneObject* object) {
    if (object->Next == 0) return nullptr;
    return reinterpret_cast<SceneObject*>(reinterpret_cast<intptr_t>(object) + object->Next);
}

// Forgets the models and far objects without returning their pool blocks, and leaves the cells'
// chains alone; chains that still hold old objects must be cleared separately.
void ResetSceneObjects() {
    SceneryModels = SceneryModelTable{};
    FarObjects = nullptr;
    FarCount = 0;
    MirroredCount = 0;
    std::fill(std::begin(IsFarModel), std::end(IsFarModel), false);
}

// Returns null on success and the reason for a refusal otherwise. A file that is missing, shorter
// than 4 bytes or starts with a zero word counts as success and loads nothing. The object records
// are changed and chained in place, so data must stay allocated for as long as the cells refer to
// them.
const char* LoadObjectSet(uint8_t* data, uint32_t size, int32_t setType, int32_t firstTexture,
                          WorldGrid& world) {
    if (data == nullptr || size < 4 || GetLE32(data) == 0) return nullptr;
    const DataBlock file{data, size};
    // The records, up to the u32 0 where a record's X would be.
    uint32_t end = 0;
    while (true) {
        if (uint64_t{end} + 4 > size) return "the object records run past the end of the file";
        if (GetLE32(data + end) == 0) break;
        if (uint64_t{end} + SCENE_OBJECT_BYTES > size)
            return "the object records run past the end of the file";
        end += SCENE_OBJECT_BYTES;
    }
    const uint32_t objects = end / SCENE_OBJECT_BYTES;
    // The model list after it.
    std::vector<ModelSpan> spans;
    for (uint32_t at = end + 4;; at += 4) {
        if (uint64_t{at} + 4 > size) return "the model list runs past the end of the file";
        const uint32_t value = GetLE32(data + at);
        if (value == 0) break;
        if (SceneryModels.Count + static_cast<int32_t>(spans.size()) >= SCENERY_MODEL_LIMIT)
            return SceneryRefusal("more than %d scenery models", SCENERY_MODEL_LIMIT);
        // An entry gives the distance from its own position, rounded up to 4: the entry at 100
        // with value 50 leads to 152.
        const uint64_t offset = uint64_t{at} + Round4(value);
        if (offset >= size) return "a scenery model lies past the end of the file";
        ModelSpan span{};
        if (const char* why = CheckModel(file, static_cast<uint32_t>(offset), firstTexture, span))
            return why;
        spans.push_back(span);
    }
    for (uint32_t k = 0; k < objects; ++k) {
        const auto* object = reinterpret_cast<const SceneObject*>(data + SCENE_OBJECT_BYTES * k);
        // Model numbers still count from 0 within this file here; they become table indices below.
        if (object->Model >= spans.size())
            return SceneryRefusal("object %u uses model %u of a file with %zu", k, object->Model,
                                  spans.size());
    }
    if (!LightRoomFor(spans)) return "the light buffer has no room for the scenery models";
    if (!PoolHasRoom(PoolRoomNeeded(spans, 0))) return "no room for the scenery models";

    const int32_t before = SceneryModels.Count;
    for (uint32_t k = 0; k < objects; ++k) {
        auto* object = reinterpret_cast<SceneObject*>(data + SCENE_OBJECT_BYTES * k);
        // The file's SetType decides the cell and is overwritten a few lines down, so this test
        // has to come first. X >> 8 is the world coordinate, and another 8 bits give the units of
        // 256 in which CellOf compares.
        SceneCell* cell = object->SetType == 1 ? &world.Cells[0]
                                               : CellOf(world, object->X >> 16, object->Z >> 16);
        // Without cells the object stays unlinked and is not drawn, but its model number is still
        // adjusted.
        if (world.Columns * world.Rows == 0) cell = nullptr;
        object->Next = 0;
        if (cell != nullptr) LinkAtHead(cell->Objects, object);
        // With 5 models loaded before, the file's model 2 becomes 7. This holds because the loop
        // below appends the models in file order.
        object->Model = static_cast<uint8_t>(object->Model + before);
        object->SetType = static_cast<uint8_t>(setType);
    }
    for (const ModelSpan& span : spans) {
        ModelHeader* model = CopyModel(file, span, firstTexture, false);
        ShadeModel(model);
        LightModel(model, true);
        SceneryModels.Models[SceneryModels.Count++] = model;
    }
    return nullptr;
}

void FixObjectSets() {
    // Far models are turned over at load and never mirrored.
    for (; MirroredCount < SceneryModels.Count; ++MirroredCount) {
        if (IsFarModel[MirroredCount]) continue;
        ModelHeader* model = SceneryModels.Models[MirroredCount];
        auto* vertices = const_cast<uint8_t*>(PartVertices(model));
        for (uint32_t v = 0; v < model->VertexCount; ++v) {
            int16_t x;
            std::memcpy(&x, vertices + PACKED_VERTEX_SIZE * v, 2);
            // Negating x mirrors the model, which also reverses the winding of its polygons.
            x = static_cast<int16_t>(-x);
            std::memcpy(vertices + PACKED_VERTEX_SIZE * v, &x, 2);
        }
        auto* polygons = const_cast<uint32_t*>(PartPolygons(model));
        auto* records = const_cast<TextureRecord*>(PartTextures(model));
        for (uint32_t k = 0; k < model->PolygonCount; ++k) {
            const uint32_t w = polygons[k];
            // Restores the winding: corners 5, 6, 7, 8 become 6, 5, 8, 7, and the edge A, B, D, C
            // then runs the other way round. A triangle, with C and D equal, only exchanges A and
            // B.
            polygons[k] = PolygonWord(WordByte(w, 1), WordByte(w, 0), WordByte(w, 3), WordByte(w, 2));
            float* uv = records[k].UV.UV;
            // The texture points move with their corners, or the picture would be flipped on the
            // polygon.
            std::swap(uv[0], uv[2]);
            std::swap(uv[1], uv[3]);
            std::swap(uv[4], uv[6]);
            std::swap(uv[5], uv[7]);
        }
    }
}

const char* LoadFarScenery(uint8_t* data, uint32_t size, int32_t firstTexture, WorldGrid& world) {
    if (data == nullptr || size < 4) return nullptr;
    const uint32_t count = GetLE32(data);
    if (count > static_cast<uint32_t>(FAR_OBJECT_LIMIT) - static_cast<uint32_t>(FarCount))
        return SceneryRefusal("%u far models, at most %d fit", count, FAR_OBJECT_LIMIT);
    // Added in 64 bits, since count comes straight from the file.
    if (SceneryModels.Count + static_cast<int64_t>(count) > SCENERY_MODEL_LIMIT)
        return SceneryRefusal("more than %d scenery models", SCENERY_MODEL_LIMIT);
    if (world.Columns * world.Rows == 0 && count > 0) return "far scenery without scenery cells";
    const DataBlock file{data, size};
    std::vector<ModelSpan> spans;
    uint64_t at = 4;
    for (uint32_t k = 0; k < count; ++k) {
        if (at >= size) return "a far model lies past the end of the file";
        ModelSpan span{};
        if (const char* why = CheckModel(file, static_cast<uint32_t>(at), firstTexture, span))
            return why;
        const auto* header = reinterpret_cast<const ModelHeader*>(data + at);
        // The position of the next model is worked out from the list's count, so the two counts
        // have to agree.
        if (header->PolygonCount != span.polygons)
            return SceneryRefusal("far model %u: its polygon count does not match its list", k);
        spans.push_back(span);
        // The next model follows the texture records, rounded up to 4: at 4 with TextureOffset 100
        // and 3 records of 10 bytes, it starts at 136.
        at = Round4(at + header->TextureOffset +
                    uint64_t{SET_TEXTURE_RECORD_BYTES} * static_cast<uint32_t>(span.polygons));
    }
    if (!LightRoomFor(spans)) return "the light buffer has no room for the far models";
    // The block for all far objects is allocated once, at full size, by the first load that gets
    // this far. Later loads fill it further, so the records stay put and the distances in Next
    // remain valid.
    const uint32_t farBlock = FarObjects == nullptr ? FAR_OBJECT_LIMIT * SCENE_OBJECT_BYTES : 0;
    if (!PoolHasRoom(PoolRoomNeeded(spans, 0) + farBlock)) return "no room for the far models";
    if (FarObjects == nullptr) {
        FarObjects = reinterpret_cast<SceneObject*>(AllocMemory(farBlock));
        std::memset(FarObjects, 0, farBlock);
    }
    for (const ModelSpan& span : spans) {
        ModelHeader* model = CopyModel(file, span, firstTexture, true);
        SceneObject& object = FarObjects[FarCount++];
        object = SceneObject{};
        object.SetType = FAR_SET_TYPE;
        object.Model = static_cast<uint8_t>(SceneryModels.Count);
        IsFarModel[SceneryModels.Count] = true;
        SceneryModels.Models[SceneryModels.Count++] = model;
        // DrawScenery walks the far objects from the head of this chain and stops at the first
        // other set type. Far scenery must therefore be loaded after object sets that put objects
        // in the first cell.
        LinkAtHead(world.Cells[0].Objects, &object);
        ShadeModel(model);
        // Noted before LightModel runs, because the light words it adds start at the current fill
        // mark; they are copied from here into the far drawer's block.
        uint8_t* lit = LightBuffer.Data + LightBuffer.Fill;
        LightModel(model, false);
        // The far drawer's block: the distance to the texture records, then the light words.
        const uint32_t lights = 4 * static_cast<uint32_t>(span.polygons);
        uint8_t* block = AllocMemory(4 + lights);
        const auto* records = reinterpret_cast<const uint8_t*>(PartTextures(model));
        const auto distance = static_cast<int32_t>(records - block);
        std::memcpy(block, &distance, 4);
        std::memcpy(block + 4, lit, lights);
        SetPartLightCodes(model, block);
    }
    return nullptr;
}

// Builds the object's three scaled axes in the world and turns them through the camera into the
// columns of out. The low bytes of X, Z and Y are the scales along these axes. camera and out must
// be different arrays, since camera is still read while out is being written.
void ObjectRotation(const SceneObject& object, const FixedRotation& camera, FixedRotation& out) {
    const int32_t a = -32 * object.Heading;
    const int32_t c = FixedCos(a), s = FixedSin(a);
    const int32_t sx = object.X & 0xFF, sz = object.Z & 0xFF, sy = object.Y & 0xFF;
    // The same scale byte counts half as much for set types above 0: with a cosine of 4096, byte
    // 128 gives 4096 >> 1 = 2048, otherwise the full 4096. The vertical factors 16 and 32 keep the
    // same ratio, 2048 against 4096.
    const int shift = object.SetType > 0 ? 8 : 7;
    const int32_t vertical = object.SetType > 0 ? sy * 16 : sy * 32;
    const int32_t axes[3][3] = {{(-c * sx) >> shift, (-s * sx) >> shift, 0},
                                {(-s * sz) >> shift, (c * sz) >> shift, 0},
                                {0, 0, vertical}};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 3; ++i) {
            float sum = 0.0f;
            for (int j = 0; j < 3; ++j)
                sum += static_cast<float>(camera[i][j]) * static_cast<float>(axes[k][j]);
            out[i][k] = Low16(TruncToInt(sum / 4096.0f));
        }
    }
}

// Sorts indices and leaves depths untouched; order needs room for count entries. Depths 30, 10, 20
// with limit 2 give the order 1, 2, 0 and the result 2, so the farthest is left out. Equal depths
// keep the order in which they were added.
int32_t SortDepthNodes(const int32_t* depths, int32_t count, int32_t limit, int32_t* order) {
    std::iota(order, order + count, 0);
    std::stable_sort(order, order + count,
                     [depths](int32_t a, int32_t b) { return depths[a] < depths[b]; });
    return std::min(count, limit);
}

namespace {

// A frame's candidates before sorting: far more than the depth nodes keep.
constexpr int32_t CANDIDATE_LIMIT = 4096;

// The matrix is a copy, because CurrentMatrix changes with the next candidate while drawing waits
// until after the sort.
struct DepthNode {
    int32_t kind;  // 0 world part, 1 object model
    FixedMatrix matrix;
    const ModelHeader* part;
};
DepthNode Candidates[CANDIDATE_LIMIT];
int32_t CandidateDepths[CANDIDATE_LIMIT];
int32_t CandidateOrder[CANDIDATE_LIMIT];

// Camera-space depth of an offset from the eye.
int32_t DepthOf(const FixedMatrix& camera, const LongVector& d) {
    // The matrix has 12 fraction bits: a third row of 0, 0, 4096 returns d.z itself. The products
    // are summed in 64 bits and the result is clamped, so a huge offset cannot change sign and
    // sort as near.
    const int64_t z = int64_t{camera.M[2][0]} * d.x + int64_t{camera.M[2][1]} * d.y +
                      int64_t{camera.M[2][2]} * d.z;
    return static_cast<int32_t>(std::clamp<int64_t>(z >> 12, INT32_MIN, INT32_MAX));
}

}  // namespace

void DrawScenery(const FixedMatrix& camera, const WorldGrid& world) {
    SetMatrix(camera);
    SceneryDrawn = SceneryFrameCounts{};
    const int32_t cells = std::min(world.Columns * world.Rows, WORLD_CELL_LIMIT);
    if (cells == 0) return;

    // The far scenery leads the first cell's chain.
    for (const SceneObject* o = world.Cells[0].Objects; o != nullptr && o->SetType == FAR_SET_TYPE;
         o = NextObject(o)) {
        if (o->Model >= SceneryModels.Count) continue;
        // World vectors here run X, Z, Y, so camera.T.y belongs to Z. The offset is taken at a
        // sixteenth of its size: 20000 seen from 4000 becomes 1000.
        const LongVector r{((o->X >> 8) - camera.T.x) >> 4, ((o->Z >> 8) - camera.T.y) >> 4,
                           ((o->Y >> 8) - camera.T.z) >> 4};
        FixedMatrix view{};
        std::memcpy(view.M, camera.M, sizeof view.M);
        // A separate copy with zero translation serves as the input, as view.T receives the
        // result.
        FixedMatrix rotation = view;
        TransformByMatrix(view.T, rotation, r);
        SetMatrix(view);
        ScaleWorldUp();
        DrawFarModel(SceneryModels.Models[o->Model]);
        ScaleWorldDown();
        ++SceneryDrawn.Far;
    }
    SetMatrix(camera);

    int32_t found = 0;
    // Takes CurrentMatrix as it stands at the call, so the visibility test and any object rotation
    // must come before it.
    auto add = [&found](int32_t kind, const ModelHeader* part, int32_t depth) {
        if (found == CANDIDATE_LIMIT) {
            ++SceneryDrawn.Dropped;
            return;
        }
        Candidates[found] = {kind, CurrentMatrix, part};
        CandidateDepths[found] = depth;
        ++found;
    };
    for (int32_t k = 0; k < cells; ++k) {
        const SceneCell& cell = world.Cells[k];
        // A cell without geometry is passed over together with its objects.
        if (cell.Geometry == nullptr) continue;
        if (!SphereVisible(256 * cell.CentreX, 256 * cell.CentreZ, 256 * cell.CentreY, camera,
                           CELL_VIEW_RADIUS))
            continue;
        // Bounds the walk, so a chain of parts that loops back still ends after CELL_PART_LIMIT
        // steps.
        int32_t guard = 0;
        for (const ModelHeader* part = cell.Geometry; part != nullptr && guard < CELL_PART_LIMIT;
             part = NextPart(part), ++guard) {
            if (SphereVisible(256 * part->CentreX, 256 * part->CentreZ, 256 * part->CentreY, camera,
                              part->Radius))
                add(0, part, DepthOf(camera, LastViewOffset));
        }
        for (const SceneObject* o = cell.Objects; o != nullptr; o = NextObject(o)) {
            if (o->SetType == FAR_SET_TYPE || o->Model >= SceneryModels.Count) continue;
            const ModelHeader* model = SceneryModels.Models[o->Model];
            // The radius is doubled because ObjectRotation can enlarge a model by up to 255 / 128,
            // just under 2.
            if (!PlaceInView(o->X >> 8, o->Z >> 8, o->Y >> 8, camera, 2 * model->Radius)) continue;
            ObjectRotation(*o, camera.M, CurrentMatrix.M);
            add(1, model, CurrentMatrix.T.z);
            // ObjectRotation has overwritten the rotation in CurrentMatrix; the camera's is put
            // back before the next test.
            SetRotation(camera.M);
        }
    }
    const int32_t kept = SortDepthNodes(CandidateDepths, found, DEPTH_NODE_LIMIT, CandidateOrder);
    // Adds the farthest candidates, cut by the node limit, to those that found the candidate list
    // full.
    SceneryDrawn.Dropped += found - kept;
    for (int32_t i = 0; i < kept; ++i) {
        const DepthNode& node = Candidates[CandidateOrder[i]];
        SetMatrix(node.matrix);
        if (node.kind == 0) {
            DrawWorldPart(node.part);
            ++SceneryDrawn.Parts;
        } else {
            DrawModelPolysFlagged(node.part);
            ++SceneryDrawn.Objects;
        }
    }
    if (SceneryDrawn.Dropped > 0)
        DebugPrint("SCENERY: %d parts and objects dropped; ", SceneryDrawn.Dropped);
    SetMatrix(camera);
}
