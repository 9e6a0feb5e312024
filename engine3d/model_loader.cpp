// The model loader: whole-file reading, the tag search, the part counts and vertex packing, the
// .wmf loader and the single-sprite loader, and the smoothing of model normals into light codes.
//
// A model file is checked before anything in it is changed: every part header, vertex record and
// polygon list must lie inside the file on a 4-byte boundary, apart from one another and from the
// SHADEMAP data; every polygon must name vertices of its own part; the chain must end. Loading
// then writes only into those places, and a refused file appends nothing to the model table.
#include "engine3d/model.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine3d/float_vector.h"
#include "engine3d/light_table.h"
#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/textures.h"

ModelTableState ModelTable;
// Static storage starts zeroed, so the hooks begin unset, which Alloc and LoadModel take as a
// request for their defaults.
ModelLoaderHookTable ModelLoaderHooks;

namespace {

ShortVector GetVertex(const uint8_t* p) {
    return {static_cast<int16_t>(GetLE16(p)), static_cast<int16_t>(GetLE16(p + 2)),
            static_cast<int16_t>(GetLE16(p + 4))};
}

uint8_t* Alloc(uint32_t bytes) {
    return ModelLoaderHooks.BlockAlloc ? ModelLoaderHooks.BlockAlloc(bytes) : AllocMemory(bytes);
}

// Free bytes between the pool's bottom-up blocks and its trash blocks.
uint64_t PoolRoom() {
    // A pool not set up, or one whose two ends have crossed, counts as full; the subtraction would
    // otherwise turn into a huge size.
    if (Pool.Base == nullptr || Pool.PoolTop > Pool.TrashFloor) return 0;
    return static_cast<uint64_t>(Pool.TrashFloor - Pool.PoolTop);
}

// A block for `bytes`, or nullptr: a pool allocation that cannot be served ends the program, so
// the pool's room is looked at first.
uint8_t* TryAlloc(uint32_t bytes) {
    // A foreign BlockAlloc does not draw on the pool, so the pool's room says nothing about it and
    // its own result is passed on.
    const bool fromPool =
        ModelLoaderHooks.BlockAlloc == nullptr || ModelLoaderHooks.BlockAlloc == AllocMemory;
    // Requests are rounded up to whole words, 10 bytes needing 12. The 64-bit constant keeps sizes
    // near 4 GB from wrapping to a small number.
    if (fromPool && (bytes + 3ull) / 4 * 4 > PoolRoom()) return nullptr;
    return Alloc(bytes);
}
// Takes the block from the pool whatever BlockAlloc is set to; the light codes come from here.
uint8_t* TryPoolAlloc(uint32_t bytes) {
    if ((bytes + 3ull) / 4 * 4 > PoolRoom()) return nullptr;
    return AllocMemory(bytes);
}

// One part of a checked chain.
struct PartPlace {
    // Counted from the start of the file.
    uint32_t offset;
    // Vertex records, each holding three vertices.
    uint32_t records;
    int32_t polygons;
};

// A checked chain: its parts in order and its polygons.
struct ChainLayout {
    PartPlace parts[MODEL_PART_LIMIT];
    uint32_t count;
    uint32_t polygons;
};

// A byte range of the file, end excluded, in 64 bits so that adding lengths to offsets cannot
// wrap.
struct Span {
    uint64_t begin, end;
};

// Walks the chain from offset 0 and checks it (see the file comment). The SHADEMAP data, when
// given, must keep clear of the parts too. nullptr, or the reason the chain is refused.
const char* CheckChain(DataBlock file, ChainLayout& layout, const uint8_t* shadeMap) {
    layout.count = 0;
    layout.polygons = 0;
    // Two ranges per part, one for the header with its vertex records and one for the polygon
    // list, and one more for the SHADEMAP data.
    Span spans[2 * MODEL_PART_LIMIT + 1];
    uint32_t spanCount = 0;
    int64_t offset = 0;
    for (;;) {
        // NextOffset is signed and may lead back to an earlier part. This limit is what stops such
        // a loop, because the overlap test below runs once the walk has ended.
        if (layout.count == MODEL_PART_LIMIT) return "the part chain does not end";
        // Tested while still signed and 64 bits wide, since a step back could lead before the
        // start of the file; past this point the offset fits 32 bits and the header can be read.
        if (offset < 0 || offset % 4 != 0 || offset + MODEL_HEADER_SIZE > file.Size) {
            return "a part lies outside the file";
        }
        const auto part = static_cast<uint32_t>(offset);
        const int32_t vertices = CountPartVertices(file, part);
        if (vertices < 0) return "a part's vertex records run past the end of the file";
        // The counts must fit the header's 8-bit fields. 255 vertices are exactly 85 records.
        if (static_cast<uint32_t>(vertices) > PART_VERTEX_LIMIT) {
            return "a part has more than 255 vertices";
        }
        const int32_t polygons = CountPartPolygons(file, part);
        if (polygons < 0) return "a part's polygon list lies outside the file";
        if (static_cast<uint32_t>(polygons) > PART_POLYGON_LIMIT) {
            return "a part has more than 255 polygons";
        }
        const uint8_t* header = file.Data + part;
        // PolygonsOffset is signed, so the list may lie before its header. CountPartPolygons has
        // already found the whole list inside the file.
        const int64_t list = offset + static_cast<int16_t>(GetLE16(header + 4));
        for (int32_t k = 0; k < polygons; ++k) {
            const uint8_t* corners = file.Data + list + 4 * k;
            for (int c = 0; c < 4; ++c) {
                // Later steps index the packed vertices with these bytes unchecked, so all four
                // must be in range, on triangles as well.
                if (corners[c] >= vertices) return "a polygon names a vertex its part lacks";
            }
        }
        const uint32_t records = static_cast<uint32_t>(vertices) / 3;
        // A part at 0 with two records covers bytes 0 to 59, written as {0, 60}.
        spans[spanCount++] = {static_cast<uint64_t>(offset),
                              static_cast<uint64_t>(offset) + MODEL_HEADER_SIZE +
                                  uint64_t{VERTEX_RECORD_SIZE} * records};
        // The zero word belongs to the list: 5 polygons take 24 bytes.
        spans[spanCount++] = {static_cast<uint64_t>(list),
                              static_cast<uint64_t>(list) + 4ull * (polygons + 1)};
        layout.parts[layout.count++] = {part, records, polygons};
        layout.polygons += static_cast<uint32_t>(polygons);
        const int16_t next = static_cast<int16_t>(GetLE16(header + 18));
        if (next == 0) break;
        // The step is relative to the current part, not to the file.
        offset += next;
    }
    if (shadeMap != nullptr) {
        const auto begin = static_cast<uint64_t>(shadeMap - file.Data);
        const uint64_t end = begin + 4ull * layout.polygons;
        // The block must hold 4 bytes per polygon, as the light codes are written into it.
        if (end > file.Size) return "the SHADEMAP block is shorter than the model's polygons";
        spans[spanCount++] = {begin, end};
    }
    // Once sorted by start, comparing neighbours finds any overlap. {0, 60} and {60, 84} pass, {0,
    // 60} and {56, 80} do not. Loading rewrites parts in place, so an overlap would let one part's
    // data destroy another's.
    std::sort(spans, spans + spanCount,
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    for (uint32_t i = 1; i < spanCount; ++i) {
        if (spans[i].begin < spans[i - 1].end) return "the model's parts overlap or loop";
    }
    return nullptr;
}

// Sets the counts of every part and points their light codes into one run of 4 bytes per
// polygon, part after part.
bool PlaceCounts(DataBlock file, const ChainLayout& layout, uint8_t* codes) {
    for (uint32_t i = 0; i < layout.count; ++i) {
        auto* part = reinterpret_cast<ModelHeader*>(file.Data + layout.parts[i].offset);
        // The casts lose nothing, because CheckChain has held both counts to 255.
        part->PolygonCount = static_cast<uint8_t>(layout.parts[i].polygons);
        part->VertexCount = static_cast<uint8_t>(3 * layout.parts[i].records);
        // On failure the earlier parts are already changed, so the caller must give the model up.
        if (!SetPartLightCodes(part, codes)) return false;
        // With parts of 5 and 3 polygons the codes start at bytes 0 and 20 of the run.
        codes += 4 * layout.parts[i].polygons;
    }
    return true;
}

// A block of one texture record per polygon, every part's TextureOffset pointed at its slice;
// nullptr with the reason when there is no room or a slice would lie before its part or 64 KB
// or more after it.
TextureRecord* TakeTextureRecords(DataBlock file, const ChainLayout& layout, const char*& why) {
    // Callers check the 400-polygon limit first, so the size is at most 14400 bytes and cannot
    // wrap.
    auto* records = reinterpret_cast<TextureRecord*>(
        TryAlloc(static_cast<uint32_t>(sizeof(TextureRecord)) * layout.polygons));
    if (records == nullptr || reinterpret_cast<uintptr_t>(records) % alignof(TextureRecord) != 0) {
        why = "no room for the texture records";
        return nullptr;
    }
    uint32_t first = 0;
    for (uint32_t i = 0; i < layout.count; ++i) {
        auto* part = reinterpret_cast<ModelHeader*>(file.Data + layout.parts[i].offset);
        // Taken between integer addresses, as the records and the file may be separate blocks.
        const auto distance =
            reinterpret_cast<intptr_t>(records + first) - reinterpret_cast<intptr_t>(part);
        // TextureOffset is an unsigned 16-bit field, so the records have to lie behind the part
        // and close to it. Large allocations between the file block and this one can make the load
        // fail here.
        if (distance < 0 || distance > 0xFFFF) {
            why = "the texture records are out of reach";
            return nullptr;
        }
        part->TextureOffset = static_cast<uint16_t>(distance);
        // Counted in records: parts of 5 and 3 polygons get slices starting at records 0 and 5.
        first += static_cast<uint32_t>(layout.parts[i].polygons);
    }
    return records;
}

ModelHeader* Refuse(const char* name, const char* why) {
    DebugPrint("ERROR:model %s refused: %s", name, why);
    return nullptr;
}

// Needs a free slot, which both loaders check before they read anything. It is their last step, so
// a refused model does not reach the table. The table keeps the pointer, so the block must outlive
// the entry.
ModelHeader* Append(ModelHeader* model) {
    ModelTable.Models[ModelTable.Count++] = model;
    return model;
}

// A TEXTURES block read: the per-polygon records and the sprite of each texture number.
struct TextureBlock {
    // Points into the file block, 10 bytes per record.
    const uint8_t* records;
    uint32_t recordCount;
    // Indexed by texture number, which starts at 1. Number 0 ends the record list, so no counted
    // record uses slot 0.
    int32_t sprites[MODEL_TEXTURE_NAME_LIMIT + 1];
    uint32_t names;
};

// Reads the records and names behind the tag and loads the textures. nullptr, or why not.
const char* ReadTextures(DataBlock file, const uint8_t* block, uint32_t polygons,
                         TextureBlock& textures) {
    const uint8_t* end = file.Data + file.Size;
    textures.records = block;
    textures.recordCount = 0;
    const uint8_t* record = block;
    for (;;) {
        // The end is tested before the first byte is read, and the full 10 bytes are asked for
        // after the zero test, because the terminator need not be followed by that much data.
        if (record >= end) return "the TEXTURES records run past the end of the file";
        if (record[0] == 0) break;
        if (end - record < 10) return "the TEXTURES records run past the end of the file";
        record += 10;
        ++textures.recordCount;
    }
    // Surplus records are accepted and ignored; the first ones go to the polygons in chain order.
    if (textures.recordCount < polygons) return "the TEXTURES block has too few records";
    // The record terminator takes two bytes, and the names start behind it.
    const uint8_t* name = record + 2;
    uint32_t names = 0;
    for (;; name += 8, ++names) {
        if (name >= end) return "the texture names run past the end of the file";
        if (name[0] == 0) break;
        if (end - name < 8) return "the texture names run past the end of the file";
        // Comes after the test for the end of the names, so exactly 63 names still pass.
        if (names == MODEL_TEXTURE_NAME_LIMIT) return "more than 63 texture names";
    }
    // Every number is checked before a texture is loaded, so a bad record is refused without
    // calling TextureLoader.
    for (uint32_t k = 0; k < polygons; ++k) {
        const uint8_t number = textures.records[10 * k];
        if (number > names) return "a polygon's texture number names no texture";
    }
    if (names > 0 && ModelLoaderHooks.TextureLoader == nullptr) return "no texture loader";
    textures.names = names;
    for (uint32_t i = 0; i < names; ++i) {
        // A name may fill all 8 bytes without a terminator; the ninth byte supplies it.
        char text[9] = {};
        std::memcpy(text, record + 2 + 8 * i, 8);
        const int32_t sprite = ModelLoaderHooks.TextureLoader(text);
        if (sprite < 0 || sprite >= SPRITE_TABLE_SIZE) return "a texture did not load";
        const int32_t page = SpriteTable[sprite].Page;
        if (page >= MODEL_PAGE_LIMIT || page >= TEXTURE_PAGE_COUNT) {
            return "a texture lies on a page that does not exist";
        }
        // The first name is texture number 1.
        textures.sprites[i + 1] = sprite;
    }
    return nullptr;
}

float TexelCentre(int32_t texel) {
    // Texel 64 gives 64.5 / 256.
    return (static_cast<float>(texel) + 0.5f) / 256.0f;
}

// The texture record of a polygon from its 10-byte file record.
void MakeTextureRecord(const uint8_t* source, const TextureBlock& textures, TextureRecord& out) {
    // ReadTextures has made sure that this number is at least 1 and names a loaded sprite.
    const SpriteFrame& frame = SpriteTable[textures.sprites[source[0]]];
    out.Page = frame.Page;
    for (int k = 0; k < 4; ++k) {
        // The file's coordinates count from the sprite's corner. The sum is held to the last texel
        // of the 256-wide page: u 200 in a sprite at X 96 gives 255, not 296.
        const int32_t u = std::min(255, source[2 + 2 * k] + frame.X);
        // The file stores v doubled: 100 in a sprite at Y 20 gives 50 + 20 = 70.
        const int32_t v = std::min(255, source[3 + 2 * k] / 2 + frame.Y);
        out.UV.UV[2 * k] = TexelCentre(u);
        out.UV.UV[2 * k + 1] = TexelCentre(v);
    }
}

// --- Normal smoothing ---------------------------------------------------------------------------

struct WeldEntry {
    ShortVector position;
    int32_t next;  // the next entry of the bucket, or -1
    // First the running sum of the corner normals at this position, then the unit average that
    // replaces it.
    FloatVector sum;
};

// Must stay a power of two, as Bucket masks with one less.
constexpr uint32_t WELD_BUCKETS = 256;
// These tables are shared by all calls and filled anew by each SmoothModelNormals, so two models
// cannot be smoothed at the same time.
WeldEntry weldEntries[MODEL_POSITION_LIMIT];
int32_t weldBuckets[WELD_BUCKETS];
uint32_t weldCount;
// Corners are numbered straight through the chain, four per polygon; both passes must visit them
// in the same order.
FloatVector cornerNormals[4 * MODEL_POLYGON_LIMIT];
int32_t cornerWelds[4 * MODEL_POLYGON_LIMIT];

uint32_t Bucket(const ShortVector& p) {
    // The conversion to unsigned gives negative sums a valid bucket too: a sum of -2 lands in
    // bucket 254.
    return static_cast<uint32_t>(p.x + p.y + p.z) & (WELD_BUCKETS - 1);
}

int32_t FindWeld(const ShortVector& p) {
    for (int32_t e = weldBuckets[Bucket(p)]; e >= 0; e = weldEntries[e].next) {
        const ShortVector& q = weldEntries[e].position;
        if (q.x == p.x && q.y == p.y && q.z == p.z) return e;
    }
    return -1;
}

// The weld entry of a position, made when new; -1 when the table is full.
int32_t Weld(const ShortVector& p) {
    const int32_t found = FindWeld(p);
    // The search comes first, so a full table still serves positions it already holds and gives -1
    // just for a new one.
    if (found >= 0 || weldCount == MODEL_POSITION_LIMIT) return found;
    const auto e = static_cast<int32_t>(weldCount++);
    // The new entry becomes the head of its bucket, so it has to take over the old head as its
    // next before the following line replaces it.
    weldEntries[e] = {p, weldBuckets[Bucket(p)], {0.0f, 0.0f, 0.0f}};
    weldBuckets[Bucket(p)] = e;
    return e;
}

// The cross product of the edge to the next corner and the edge to the previous one, scaled to
// unit length. A corner at the origin with next (1, 0, 0) and previous (0, 1, 0) gives (0, 0, 1),
// so the corner order decides which side the normal faces.
FloatVector CornerNormal(const ShortVector& c, const ShortVector& next,
                         const ShortVector& previous) {
    // Differences of 16-bit coordinates reach 65535 and their products overflow 32-bit integers,
    // hence the doubles.
    const double ax = next.x - c.x, ay = next.y - c.y, az = next.z - c.z;
    const double bx = previous.x - c.x, by = previous.y - c.y, bz = previous.z - c.z;
    const FloatVector n{static_cast<float>(ay * bz - az * by),
                        static_cast<float>(az * bx - ax * bz),
                        static_cast<float>(ax * by - ay * bx)};
    FloatVector unit;
    FloatNormalize(n, unit);
    return unit;
}

// Valid once PackPartVertices has run; before that the vertices still lie in 20-byte records.
ShortVector PackedVertex(const ModelHeader* part, uint32_t index) {
    return GetVertex(PartVertices(part) + PACKED_VERTEX_SIZE * index);
}

}  // namespace

uint8_t* PartLightCodes(const ModelHeader* part) {
    if (part->LightCodes == 0) return nullptr;
    // The stored offset is read back as signed, so the codes may lie before the part: 0xFFFFFFF0
    // means 16 bytes before it.
    return reinterpret_cast<uint8_t*>(
        reinterpret_cast<uintptr_t>(part) +
        static_cast<intptr_t>(static_cast<int32_t>(part->LightCodes)));
}

bool SetPartLightCodes(ModelHeader* part, const uint8_t* codes) {
    if (codes == nullptr) {
        part->LightCodes = 0;
        return true;
    }
    const intptr_t distance = reinterpret_cast<intptr_t>(codes) - reinterpret_cast<intptr_t>(part);
    // A distance of 0 is refused because 0 in the field stands for no codes.
    if (distance == 0 || distance < INT32_MIN || distance > INT32_MAX) return false;
    part->LightCodes = static_cast<uint32_t>(static_cast<int32_t>(distance));
    return true;
}

uint8_t* wLoadData(const char* name, uint32_t* size) {
    const int32_t slot = OpenFile(name, 0);
    if (slot < 0) {
        DebugPrint("ERROR:wLoadData-cant find %s", name);
        return nullptr;
    }
    // Seeking to the end yields the length, and the next call goes back to the start for the read.
    const int32_t length = SeekFile(slot, 0, 2);
    SeekFile(slot, 0, 0);
    uint8_t* block = length < 0 ? nullptr : TryAlloc(static_cast<uint32_t>(length));
    if (block == nullptr) {
        CloseFile(slot);
        DebugPrint("ERROR:wLoadData(%s)-out of mem", name);
        return nullptr;
    }
    // An empty file succeeds with size 0 and without a read. The caller's size is written on
    // success alone.
    const bool read = length == 0 || ReadFile(slot, block, static_cast<uint32_t>(length)) == 1;
    CloseFile(slot);
    if (!read) {
        DebugPrint("ERROR:wLoadData(%s)-cant read", name);
        return nullptr;
    }
    *size = static_cast<uint32_t>(length);
    return block;
}

uint8_t* FindTaggedBlock(DataBlock block, uint32_t limit, const char* tag) {
    // The tag must be exactly 8 characters, compared without a terminator. The 64-bit offset keeps
    // the sum from wrapping for sizes near 4 GB.
    for (uint64_t offset = 0; offset <= limit && offset + 8 <= block.Size; offset += 4) {
        if (std::memcmp(block.Data + offset, tag, 8) == 0) return block.Data + offset + 8;
    }
    return nullptr;
}

int32_t CountPartPolygons(DataBlock block, uint32_t part) {
    if (uint64_t{part} + MODEL_HEADER_SIZE > block.Size) return -1;
    // PolygonsOffset counts from the part and is signed, so the list may come before it; the sum
    // is tested before it is used as an unsigned position.
    const int64_t list = int64_t{part} + static_cast<int16_t>(GetLE16(block.Data + part + 4));
    if (list < 0 || list % 4 != 0) return -1;
    int32_t count = 0;
    for (uint64_t at = static_cast<uint64_t>(list); at + 4 <= block.Size; at += 4, ++count) {
        if (GetLE32(block.Data + at) == 0) return count;
    }
    return -1;
}

int32_t CountPartVertices(DataBlock block, uint32_t part) {
    int32_t records = 0;
    for (uint64_t at = uint64_t{part} + MODEL_HEADER_SIZE; at + VERTEX_RECORD_SIZE <= block.Size;
         at += VERTEX_RECORD_SIZE) {
        // Counted before the flag is looked at, so the last record is included and a valid part
        // has at least 3 vertices.
        ++records;
        if (GetLE16(block.Data + at + 18) != 0) return 3 * records;
    }
    return -1;
}

bool PolygonVerticesBelow(uint32_t word, int32_t vertices) {
    for (int b = 0; b < 4; ++b)
        if (static_cast<int32_t>(WordByte(word, b)) >= vertices) return false;
    return true;
}

const char* SceneryRefusal(const char* format, ...) {
    // Longer reasons are cut to 119 characters.
    static char reason[120];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    return reason;
}

const char* CheckPartCounts(DataBlock block, uint32_t offset, const char* noun, int32_t& polygons,
                            int32_t& vertices) {
    // The two counting functions run after this test. When it fails, the caller's counts are left
    // unset.
    if (offset % 4 != 0 || uint64_t{offset} + MODEL_HEADER_SIZE > block.Size)
        return SceneryRefusal("a scenery %s at %u lies outside the file", noun, offset);
    polygons = CountPartPolygons(block, offset);
    vertices = CountPartVertices(block, offset);
    if (polygons < 0 || vertices < 0)
        return SceneryRefusal("the scenery %s at %u runs past the end of the file", noun, offset);
    if (polygons > static_cast<int32_t>(PART_POLYGON_LIMIT) ||
        vertices > static_cast<int32_t>(PART_VERTEX_LIMIT))
        return SceneryRefusal("the scenery %s at %u has more than 255 polygons or vertices", noun,
                              offset);
    return nullptr;
}

// Must run once per part: a second run would take the packed vertices for 20-byte records.
void PackPartVertices(ModelHeader* part) {
    auto* base = reinterpret_cast<uint8_t*>(part) + MODEL_HEADER_SIZE;
    const uint32_t vertices = part->VertexCount;
    // Three squares of -32768 add up to 3221225472, more than a signed 32-bit value holds.
    int64_t largest = 0;
    for (uint32_t i = 0; i < vertices; ++i) {
        // Vertex 4 is the second of record 1: it is read at 20 + 6 = 26 and goes to 24. Going
        // upwards, a write ends at or before the next vertex to be read, so nothing is overwritten
        // unread.
        const uint8_t* from = base + VERTEX_RECORD_SIZE * (i / 3) + PACKED_VERTEX_SIZE * (i % 3);
        const ShortVector v = GetVertex(from);
        largest = std::max(largest, int64_t{v.x} * v.x + int64_t{v.y} * v.y + int64_t{v.z} * v.z);
        // Vertex i moves down to 6 i, never above its own record: memmove keeps overlaps right.
        std::memmove(base + PACKED_VERTEX_SIZE * i, from, PACKED_VERTEX_SIZE);
    }
    part->Radius = Low16(static_cast<int32_t>(std::sqrt(static_cast<double>(largest))));
}

ModelHeader* LoadModel(const char* name) {
    BuildShadeMaps();
    if (ModelLoaderHooks.FileLoader == nullptr) ModelLoaderHooks.FileLoader = wLoadData;
    // Checked before the file is read, so that Append at the end is sure of a free slot.
    if (ModelTable.Count >= MODEL_TABLE_SIZE) return Refuse(name, "the model table is full");
    uint32_t size = 0;
    uint8_t* data = ModelLoaderHooks.FileLoader(name, &size);
    if (data == nullptr) return nullptr;
    // Headers and polygon words are read in place as 32-bit values, and CheckChain tests offsets,
    // which mean aligned addresses just when the block itself is aligned.
    if (reinterpret_cast<uintptr_t>(data) % 4 != 0) return Refuse(name, "a misaligned block");
    const DataBlock file{data, size};

    uint8_t* shadeMap = FindTaggedBlock(file, MODEL_TAG_LIMIT, "SHADEMAP");
    ChainLayout layout;
    if (const char* why = CheckChain(file, layout, shadeMap)) return Refuse(name, why);
    if (layout.polygons > MODEL_POLYGON_LIMIT) return Refuse(name, "more than 400 polygons");
    // A SHADEMAP block serves as space: SmoothModelNormals overwrites its bytes with newly
    // computed codes. Without one the codes get a pool block of 4 bytes per polygon.
    uint8_t* codes = shadeMap ? shadeMap : TryPoolAlloc(4 * layout.polygons);
    if (codes == nullptr) return Refuse(name, "no room for the light codes");
    // Has to come before packing, which takes the number of vertices from the header.
    if (!PlaceCounts(file, layout, codes)) return Refuse(name, "the light codes are out of reach");
    for (uint32_t i = 0; i < layout.count; ++i) {
        PackPartVertices(reinterpret_cast<ModelHeader*>(data + layout.parts[i].offset));
    }

    const uint8_t* texturesTag = FindTaggedBlock(file, MODEL_TAG_LIMIT, "TEXTURES");
    TextureBlock textures{};
    if (texturesTag != nullptr) {
        if (const char* why = ReadTextures(file, texturesTag, layout.polygons, textures)) {
            return Refuse(name, why);
        }
    }
    // Without a TEXTURES block every polygon gets an empty record, so a textured drawer given
    // the model reads nothing it does not own.
    const char* why = nullptr;
    TextureRecord* records = TakeTextureRecords(file, layout, why);
    if (records == nullptr) return Refuse(name, why);
    // One running index fits both sides, since the file's records and the slices of
    // TakeTextureRecords follow the polygons in chain order.
    for (uint32_t k = 0; k < layout.polygons; ++k) {
        if (texturesTag != nullptr) {
            MakeTextureRecord(textures.records + 10 * k, textures, records[k]);
        } else {
            records[k] = TextureRecord{};
        }
    }

    auto* model = reinterpret_cast<ModelHeader*>(data);
    // Comes last because it needs packed vertices, the counts and the place of the codes. The
    // polygon limit has been checked above, so too many positions is the one failure left.
    if (!SmoothModelNormals(model)) return Refuse(name, "more than 612 vertex positions");
    return Append(model);
}

ModelHeader* LoadModelFile(const char* name, int32_t sprite) {
    BuildShadeMaps();
    if (ModelTable.Count >= MODEL_TABLE_SIZE) return Refuse(name, "the model table is full");
    if (sprite < 0 || sprite >= SPRITE_TABLE_SIZE) return Refuse(name, "no such sprite");
    const SpriteFrame& frame = SpriteTable[sprite];
    if (frame.Page >= MODEL_PAGE_LIMIT || frame.Page >= TEXTURE_PAGE_COUNT) {
        return Refuse(name, "the sprite lies on a page that does not exist");
    }
    const int32_t slot = OpenFile(name, 0);
    if (slot < 0) return nullptr;
    const int32_t length = SeekFile(slot, 0, 2);
    SeekFile(slot, 0, 0);
    // An empty file is refused here, while wLoadData accepts one.
    uint8_t* data = length <= 0 ? nullptr : TryAlloc(static_cast<uint32_t>(length));
    if (data == nullptr) {
        CloseFile(slot);
        return nullptr;
    }
    const bool read = ReadFile(slot, data, static_cast<uint32_t>(length)) == 1;
    CloseFile(slot);
    if (!read) return nullptr;
    if (reinterpret_cast<uintptr_t>(data) % 4 != 0) return Refuse(name, "a misaligned block");
    const DataBlock file{data, static_cast<uint32_t>(length)};

    ChainLayout layout;
    if (const char* why = CheckChain(file, layout, nullptr)) return Refuse(name, why);
    if (layout.polygons > MODEL_POLYGON_LIMIT) return Refuse(name, "more than 400 polygons");
    uint8_t* codes = TryPoolAlloc(4 * layout.polygons);
    if (codes == nullptr) return Refuse(name, "no room for the light codes");
    if (!PlaceCounts(file, layout, codes)) return Refuse(name, "the light codes are out of reach");
    // The ranges start at 0 and so include it: heights from 10 to 50 give 0 to 50, and a range is
    // empty just when all its coordinates are 0.
    int32_t c2min = 0, c2max = 0, c3min = 0, c3max = 0;
    for (uint32_t i = 0; i < layout.count; ++i) {
        auto* part = reinterpret_cast<ModelHeader*>(data + layout.parts[i].offset);
        PackPartVertices(part);
        for (uint32_t v = 0; v < part->VertexCount; ++v) {
            const ShortVector p = PackedVertex(part, v);
            c2min = std::min<int32_t>(c2min, p.y);
            c2max = std::max<int32_t>(c2max, p.y);
            c3min = std::min<int32_t>(c3min, p.z);
            c3max = std::max<int32_t>(c3max, p.z);
        }
    }
    // The spans divide below, so neither may be 0.
    if (c2max == c2min || c3max == c3min) return Refuse(name, "the model is flat: nothing to map");

    const char* why = nullptr;
    TextureRecord* records = TakeTextureRecords(file, layout, why);
    if (records == nullptr) return Refuse(name, why);
    const float uSpan = static_cast<float>(c3max - c3min),
                vSpan = static_cast<float>(c2max - c2min);
    // Runs on across the parts without a reset, matching the slices that TakeTextureRecords handed
    // out.
    TextureRecord* record = records;
    for (uint32_t i = 0; i < layout.count; ++i) {
        const auto* part = reinterpret_cast<const ModelHeader*>(data + layout.parts[i].offset);
        const uint32_t* polygons = PartPolygons(part);
        for (int32_t k = 0; k < layout.parts[i].polygons; ++k, ++record) {
            record->Page = frame.Page;
            for (int c = 0; c < 4; ++c) {
                const ShortVector p = PackedVertex(part, WordByte(polygons[k], c));
                // The third coordinate runs across the sprite and the second down it. With a range
                // of -100 to 100 and W 64, z = 0 gives 100 * 64 / 200 = 32; in a sprite at X 16
                // the stored value is 48.5 / 256.
                const float u = static_cast<float>((p.z - c3min) * frame.W) / uSpan;
                const float v = static_cast<float>((p.y - c2min) * frame.H) / vSpan;
                record->UV.UV[2 * c] = (u + static_cast<float>(frame.X) + 0.5f) / 256.0f;
                record->UV.UV[2 * c + 1] = (v + static_cast<float>(frame.Y) + 0.5f) / 256.0f;
            }
        }
    }

    auto* model = reinterpret_cast<ModelHeader*>(data);
    if (!SmoothModelNormals(model)) return Refuse(name, "more than 612 vertex positions");
    return Append(model);
}

void ResetModelTable() {
    // Just the count is reset; the models' blocks are not released.
    ModelTable.Count = 0;
}

bool SmoothModelNormals(ModelHeader* model) {
    std::fill(std::begin(weldBuckets), std::end(weldBuckets), -1);
    weldCount = 0;
    uint32_t polygons = 0;
    for (const ModelHeader* part = model; part != nullptr; part = NextPart(part)) {
        for (uint32_t v = 0; v < part->VertexCount; ++v) {
            // Every vertex is entered before any normal is computed, so the FindWeld below cannot
            // miss.
            if (Weld(PackedVertex(part, v)) < 0) return false;
        }
        polygons += part->PolygonCount;
        // Protects the corner tables, which hold four entries for each of 400 polygons.
        if (polygons > MODEL_POLYGON_LIMIT) return false;
    }

    // Corner normals in edge order b0, b1, b3, b2, each added to its position's sum.
    static constexpr int EDGE[4] = {0, 1, 3, 2};
    uint32_t corner = 0;
    for (const ModelHeader* part = model; part != nullptr; part = NextPart(part)) {
        const uint32_t* list = PartPolygons(part);
        for (uint32_t k = 0; k < part->PolygonCount; ++k) {
            ShortVector p[4];
            // The drawers split a polygon into corners 0 1 2 and 1 3 2, so walking its outline
            // takes the bytes in the order 0, 1, 3, 2.
            for (int c = 0; c < 4; ++c) p[c] = PackedVertex(part, WordByte(list[k], EDGE[c]));
            for (int c = 0; c < 4; ++c, ++corner) {
                // c + 3 modulo 4 is the previous corner, without going negative at c = 0.
                const FloatVector n = CornerNormal(p[c], p[(c + 1) % 4], p[(c + 3) % 4]);
                const int32_t weld = FindWeld(p[c]);
                cornerNormals[corner] = n;
                cornerWelds[corner] = weld;
                FloatVector& sum = weldEntries[weld].sum;
                // The normals added have unit length, so a large polygon counts no more than a
                // small one.
                FloatAdd(sum, n, sum);
            }
        }
    }
    // Scaled after all parts have been added, because a position may be shared between parts.
    for (uint32_t e = 0; e < weldCount; ++e) {
        FloatVector unit;
        FloatNormalize(weldEntries[e].sum, unit);
        weldEntries[e].sum = unit;
    }

    corner = 0;
    for (ModelHeader* part = model; part != nullptr; part = NextPart(part)) {
        uint8_t* codes = PartLightCodes(part);
        for (uint32_t k = 0; k < part->PolygonCount; ++k) {
            for (int c = 0; c < 4; ++c, ++corner) {
                const FloatVector& own = cornerNormals[corner];
                const FloatVector& shared = weldEntries[cornerWelds[corner]].sum;
                // 0.7 is the cosine of about 45.6 degrees. Where two perpendicular faces meet
                // evenly the dot product is 0.707 and the edge is smoothed; at a cube's corner
                // with three faces it is 0.577, so each face keeps its own normal.
                const FloatVector& n = FloatDot(own, shared) > 0.7f ? shared : own;
                // EDGE turns the outline position back into the byte position, so each code lines
                // up with its vertex in the polygon word. PackNormalCode is given the components
                // in fixed point, 4096 standing for 1.0.
                codes[4 * k + EDGE[c]] =
                    PackNormalCode(TruncToInt(n.x * 4096.0f), TruncToInt(n.y * 4096.0f),
                                   TruncToInt(n.z * 4096.0f));
            }
        }
    }
    return true;
}
