// The world's scenery grid, its lighting under the sun, the UV table and the sky band.
#include "engine3d/world_shading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/geometry.h"
#include "engine3d/model.h"
#include "engine3d/uv_table.h"
#include "platform/bytes.h"
#include "platform/memory_pool.h"
#include "platform/textures.h"

// Turns the scenery grid of a loaded world file into cells whose part pointers lead into that same
// file, so the file must stay in memory while the world is used. ShadeWorld checks every chain
// first, then rewrites the parts in place and lights them: ForEachWorldPart hands each part to
// ShadeModel, whose normals wait in file-scope arrays until LightModel turns them into light
// codes. GenerateUVTable belongs after ShadeWorld, because it reads the grid marks left in the UV
// table and then overwrites them. BuildDomeMesh makes the sky band as a separate part, and
// ResetWorld drops the pointers.
WorldGrid World;
LightBufferState LightBuffer;
float CornerThreshold = 0.85f;
ModelHeader* SkyDome = nullptr;

namespace {

// Columns sit in byte 2 and rows in byte 3; one 32-bit part offset per cell follows, 0 for an
// empty cell.
constexpr uint32_t GRID_HEADER_BYTES = 4;
constexpr uint32_t UV_TAG_LIMIT = 819200;
constexpr uint32_t UV_BYTES = 12;
// Edge order of a polygon's corners: b0, b1, b3, b2.
constexpr int EDGE[4] = {0, 1, 3, 2};

struct Vec3 {
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Unit length; a zero vector stays zero.
Vec3 Unit(Vec3 v) {
    const float length = std::sqrt(Dot(v, v));
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

// The normals of the part ShadeModel saw last.
Vec3 PolygonNormals[PART_POLYGON_LIMIT + 1];
Vec3 VertexNormals[PART_VERTEX_LIMIT + 1];
// Set while ForEachWorldPart runs: the shade level of the polygons applies.
bool WorldPartPass = false;

// Goes through memcpy, so p needs no alignment; the bytes are stored in the machine's own order.
void PutLe16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, sizeof v);
}
// Reads a packed vertex as three signed 16-bit values: the cast through int16_t makes 0xFFFF -1
// instead of 65535. The second value is the other ground axis and the third the height, which is
// why LightModel takes its z from y.
Vec3 VertexAt(const ModelHeader* part, uint32_t k) {
    const uint8_t* p = PartVertices(part) + PACKED_VERTEX_SIZE * k;
    return {static_cast<float>(static_cast<int16_t>(GetLE16(p))),
            static_cast<float>(static_cast<int16_t>(GetLE16(p + 2))),
            static_cast<float>(static_cast<int16_t>(GetLE16(p + 4)))};
}

// The UV entries before the all-zero one, or -1 when the bytes end first.
int64_t CountEntries(const uint8_t* table, uint64_t bytes) {
    static constexpr uint8_t END[UV_BYTES] = {};
    // An entry counts only when all its 12 bytes lie inside the block, so a cut-off last entry is
    // never compared.
    for (uint64_t k = 0; (k + 1) * UV_BYTES <= bytes; ++k)
        if (std::memcmp(table + k * UV_BYTES, END, UV_BYTES) == 0) return static_cast<int64_t>(k);
    return -1;
}

// One part of a cell's chain as the check found it.
struct PartFound {
    uint32_t offset;
    int32_t cell;
    int32_t polygons, vertices;
};

// Checks one part against the file: where it lies, its counts, its polygons' vertices and UV
// entries. nullptr when it is sound.
const char* CheckPart(DataBlock file, uint32_t offset, int64_t uvEntries, PartFound& out) {
    int32_t polygons = 0, vertices = 0;
    if (const char* why = CheckPartCounts(file, offset, "part", polygons, vertices)) return why;
    const auto* header = reinterpret_cast<const ModelHeader*>(file.Data + offset);
    const uint64_t words = uint64_t{offset} + header->TextureOffset;
    // Computed in 64 bits, so a large offset cannot wrap round and pass the test.
    if (words + 2ull * static_cast<uint64_t>(polygons) > file.Size)
        return SceneryRefusal("the texture words of the scenery part at %u run past the file",
                              offset);
    const uint8_t* list = file.Data + offset + header->PolygonsOffset;
    for (int32_t k = 0; k < polygons; ++k) {
        const uint32_t word = GetLE32(list + 4 * k);
        if (!PolygonVerticesBelow(word, vertices))
            return SceneryRefusal("a polygon of the scenery part at %u names a vertex it lacks",
                                  offset);
        // Only the low 12 bits select the entry; the top four carry the shade level. With an entry
        // count of 0 or -1 every polygon is refused here.
        const uint32_t uv = GetLE16(file.Data + words + 2 * k) & UV_INDEX_MASK;
        if (static_cast<int64_t>(uv) >= uvEntries)
            return SceneryRefusal("a polygon of the scenery part at %u selects UV entry %u of %lld",
                                  offset, uv, static_cast<long long>(uvEntries));
    }
    // The cell is not known here; ShadeWorld fills it in after the check.
    out = {offset, 0, polygons, vertices};
    return nullptr;
}

// The callback has no return value, so a failure on one part is kept here until ShadeWorld has
// walked them all. It must be cleared before each walk.
bool LightingFailed = false;
void ShadeAndLight(WorldGrid&, ModelHeader* part) {
    ShadeModel(part);
    if (!LightModel(part, false)) LightingFailed = true;
}

}  // namespace

// Works on the darkness m = 255 - light and takes the mean of m and its square over 255, which
// lifts the middle tones and keeps the ends. For light 64, m is 191, the square term 143, the mean
// 167, and the result 88.
int32_t LightCurve(int32_t light) {
    const int32_t m = 255 - light;
    return 255 - (m + m * m / 255) / 2;
}

// Maps d from -1..1 to a light value around 127, bends it with LightCurve, then applies ripple,
// clamp and wet flattening in that order. A world corner with d = 1 starts at 254, and an object
// corner with the same d at 0, since the sign of t is turned round.
int32_t CornerLight(float d, bool object, int32_t x, int32_t z) {
    const int32_t t = TruncToInt(127.0f * d);
    int32_t light = std::clamp(object ? 127 - t : 127 + t, 0, 255);
    light = LightCurve(light);
    if (!object) {
        // Six waves of different lengths, each within 4096 either way, sum to f between -24576 and
        // 24576. That makes m run from 0 to 6144, a factor of 0 to 1.5 in twelfth-bit fixed point;
        // f = 0 gives 3072, three quarters of the light.
        const int32_t f = FixedCos(x) + FixedSin(z) + FixedCos(x / 2) + FixedSin(z / 2) +
                          FixedCos(x / 5) + FixedSin(z / 5);
        const int32_t m = (f / 2 + 12288) * 4096 / 16384;
        light = (light * m) >> 12;
    }
    // Must stand before the wet step, whose output range rests on these bounds.
    light = std::clamp(light, 16, 250);
    // Squeezes 16..250 into 130..169, so lit and unlit sides differ little on a wet circuit.
    if (WetShading != 0) light = (light + 765) / 6;
    return light;
}

// The factor m is in 1/128 units: level 7 gives 127, so 159 becomes 157, and level 0 gives black.
// Level 15 gives 272, more than double, hence the cap at 255 before the value is stored in a byte.
int32_t ShadeLevelLight(int32_t light, int32_t s) {
    const int32_t m = 16 * s * 127 / 112;
    return std::min(255, (light * m) >> 7);
}

// Takes a cross product at each corner of a polygon and adds it both to that vertex and to the
// polygon's sum. The products are not brought to unit length first, so larger polygons weigh more
// in a vertex normal. Only the latest part's normals are kept: LightModel has to follow for the
// same part before the next call.
void ShadeModel(const ModelHeader* part) {
    const uint32_t vertices = std::min<uint32_t>(part->VertexCount, PART_VERTEX_LIMIT);
    std::fill(VertexNormals, VertexNormals + vertices, Vec3{0, 0, 0});
    const uint32_t* polygons = PartPolygons(part);
    for (uint32_t k = 0; k < part->PolygonCount && k < PART_POLYGON_LIMIT; ++k) {
        const uint32_t word = polygons[k];
        Vec3 sum{0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const uint32_t here = WordByte(word, EDGE[i]);
            const Vec3 p = VertexAt(part, here);
            const Vec3 next = VertexAt(part, WordByte(word, EDGE[(i + 1) % 4]));
            const Vec3 before = VertexAt(part, WordByte(word, EDGE[(i + 3) % 4]));
            // When two neighbouring corners are the same point, the products at both are zero and
            // the other two corners still give the normal, so a triangle stored as a quad works.
            const Vec3 n = Cross(next - p, before - p);
            if (here < vertices) VertexNormals[here] = VertexNormals[here] + n;
            sum = sum + n;
        }
        // A polygon without area keeps a zero normal; LightModel then finds no smoothed normal
        // above the threshold and lights it with d = 0.
        PolygonNormals[k] = Unit(sum);
    }
    for (uint32_t v = 0; v < vertices; ++v) VertexNormals[v] = Unit(VertexNormals[v]);
}

// Appends four codes per polygon at the buffer's fill point. For each corner it picks a smoothed
// normal if that lies close enough to the polygon's own, and lights it with CornerLight. Reads the
// normals of the last ShadeModel call, and the centres must already be absolute.
bool LightModel(ModelHeader* part, bool object) {
    const uint32_t polygons = part->PolygonCount;
    // The fill point is tested against the size first, so the subtraction after it cannot go below
    // zero.
    if (LightBuffer.Data == nullptr || LightBuffer.Fill > LightBuffer.Bytes ||
        4ull * polygons > LightBuffer.Bytes - LightBuffer.Fill)
        return false;
    uint8_t* codes = LightBuffer.Data + LightBuffer.Fill;
    // Comes before the fill point moves, so a refusal leaves the buffer as it was.
    if (!SetPartLightCodes(part, codes)) return false;
    LightBuffer.Fill += 4 * polygons;
    const Vec3 sun = Unit({0.5f, -0.5f, 1.2f});
    const uint32_t* list = PartPolygons(part);
    const uint8_t* words = PartTextureData(part);
    for (uint32_t k = 0; k < polygons; ++k) {
        const uint32_t word = list[k];
        const Vec3 n = PolygonNormals[k];
        uint32_t c[4];
        for (int i = 0; i < 4; ++i) c[i] = WordByte(word, EDGE[i]);
        Vec3 edge[4];
        // edge[i] is the mean direction between corner i and the next one round, so corner j lies
        // between edge[j + 3] and edge[j], indices taken mod 4.
        for (int i = 0; i < 4; ++i) edge[i] = Unit(VertexNormals[c[i]] + VertexNormals[c[(i + 1) % 4]]);
        // In a world part, the texture word 0x7012 means shade level 7 and UV entry 0x012. Outside
        // the world pass the word is not read that way.
        const int32_t shade = WorldPartPass ? GetLE16(words + 2 * k) >> 12 : 0;
        for (int j = 0; j < 4; ++j) {
            // Tried in order: the vertex normal, the edge before the corner, the edge after it,
            // and finally the flat normal. At a threshold of 0.85 a candidate may lean about 32
            // degrees from the polygon, so sharp edges stay sharp while gentle bends are smoothed.
            Vec3 chosen = n;
            if (Dot(VertexNormals[c[j]], n) > CornerThreshold)
                chosen = VertexNormals[c[j]];
            else if (Dot(edge[(j + 3) % 4], n) > CornerThreshold)
                chosen = edge[(j + 3) % 4];
            else if (Dot(edge[j], n) > CornerThreshold)
                chosen = edge[j];
            const Vec3 at = VertexAt(part, c[j]);
            // Centres count units of 256, so a centre of 64 adds 16384. Using world positions lets
            // the ripple run on across the border of two parts.
            const int32_t x = static_cast<int32_t>(at.x) + 256 * part->CentreX;
            const int32_t z = static_cast<int32_t>(at.y) + 256 * part->CentreZ;
            int32_t light = CornerLight(Dot(chosen, sun), object, x, z);
            if (WorldPartPass) light = ShadeLevelLight(light, shade);
            // Stored back through EDGE, so each code stands at the same place as its vertex byte
            // in the polygon word.
            codes[4 * k + EDGE[j]] = static_cast<uint8_t>(light);
        }
    }
    return true;
}

// The flag is dropped at the end whatever it was before, so calls must not be nested. The next
// part is looked up after the callback returns, and the callback must leave the link intact.
void ForEachWorldPart(WorldGrid& world, void (*callback)(WorldGrid& world, ModelHeader* part)) {
    WorldPartPass = true;
    const int32_t cells = std::min(world.Columns * world.Rows, WORLD_CELL_LIMIT);
    for (int32_t k = 0; k < cells; ++k) {
        int32_t guard = 0;
        for (ModelHeader* part = world.Cells[k].Geometry; part != nullptr && guard < CELL_PART_LIMIT;
             part = NextPart(part), ++guard)
            callback(world, part);
    }
    WorldPartPass = false;
}

// Works in two phases: the first reads and checks, the second changes the file in place. It must
// therefore run once per loaded file, or centres would be moved twice.
const char* ShadeWorld(uint8_t* file, uint32_t size, uint8_t* lightBuffer, uint32_t bytes,
                       const GridEntrySet& gridEntries) {
    // Emptied first, so each early return below leaves a grid with no cells to walk.
    World.Columns = World.Rows = 0;
    if (file == nullptr || size < GRID_HEADER_BYTES) return "the world file is too short";
    const int32_t columns = file[2], rows = file[3];
    const int32_t cells = columns * rows;
    if (cells > WORLD_CELL_LIMIT)
        return SceneryRefusal("a scenery grid of %d cells, at most %d fit", cells,
                              WORLD_CELL_LIMIT);
    if (GRID_HEADER_BYTES + 4ull * static_cast<uint32_t>(cells) > size)
        return "the scenery grid runs past the end of the file";
    const DataBlock block{file, size};
    uint8_t* uv = FindTaggedBlock(block, UV_TAG_LIMIT, "UV_TABLE");
    // No table counts as 0 entries and a table without an end as -1; in both cases a part with
    // polygons is refused by CheckPart, and the marking loop below does nothing.
    const int64_t uvEntries = uv == nullptr ? 0 : CountEntries(uv, file + size - uv);

    // Every chain checked before anything is changed; no part may belong to two chains.
    std::vector<PartFound> parts;
    uint64_t polygons = 0;
    for (int32_t k = 0; k < cells; ++k) {
        uint32_t offset = GetLE32(file + GRID_HEADER_BYTES + 4 * k);
        for (int32_t n = 0; offset != 0; ++n) {
            // Also ends a chain that links back to itself, before the list of parts can grow
            // without limit.
            if (n == CELL_PART_LIMIT)
                return SceneryRefusal("scenery cell %d has more than %d parts", k, CELL_PART_LIMIT);
            PartFound found{};
            if (const char* why = CheckPart(block, offset, uvEntries, found)) return why;
            found.cell = k;
            parts.push_back(found);
            polygons += static_cast<uint64_t>(found.polygons);
            const int16_t next = reinterpret_cast<const ModelHeader*>(file + offset)->NextOffset;
            if (next == 0) break;
            // The link is a signed distance from this part, so a chain may run backwards in the
            // file.
            const int64_t at = int64_t{offset} + next;
            if (at <= 0 || at >= size)
                return SceneryRefusal("a scenery part at %u links outside", offset);
            offset = static_cast<uint32_t>(at);
        }
    }
    std::vector<uint32_t> offsets;
    for (const PartFound& p : parts) offsets.push_back(p.offset);
    // Sorting puts equal offsets side by side. A shared part would otherwise get two cell centres
    // added and be packed twice.
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end())
        return "a scenery part belongs to two chains";
    if (lightBuffer == nullptr || 4 * polygons > bytes)
        return SceneryRefusal("%llu lit polygons, the light buffer holds %u",
                              static_cast<unsigned long long>(polygons), bytes / 4);

    World.Columns = columns;
    World.Rows = rows;
    for (int32_t k = 0; k < cells; ++k) {
        SceneCell& cell = World.Cells[k];
        // With 5 columns, cell 7 is column 2 of row 1 and gets the centre (128, 64).
        cell.CentreX = static_cast<int16_t>(CELL_SPACING * (k % columns));
        cell.CentreZ = static_cast<int16_t>(CELL_SPACING * (k / columns));
        cell.CentreY = 0;
        cell.Objects = nullptr;
        const uint32_t offset = GetLE32(file + GRID_HEADER_BYTES + 4 * k);
        cell.Geometry = offset == 0 ? nullptr : reinterpret_cast<ModelHeader*>(file + offset);
    }
    for (const PartFound& p : parts) {
        auto* part = reinterpret_cast<ModelHeader*>(file + p.offset);
        part->LightCodes = 0;
        part->PolygonCount = static_cast<uint8_t>(p.polygons);
        part->VertexCount = static_cast<uint8_t>(p.vertices);
        // Has to come before the lighting, as VertexAt steps through vertices of the packed size.
        PackPartVertices(part);
        // The file holds the centre relative to the cell; from here on it is absolute, as the
        // ripple in LightModel expects.
        part->CentreX = static_cast<int16_t>(part->CentreX + World.Cells[p.cell].CentreX);
        part->CentreZ = static_cast<int16_t>(part->CentreZ + World.Cells[p.cell].CentreZ);
    }
    // The mark replaces the word at byte 6 until GenerateUVTable tests it and puts the sprite's
    // page there.
    for (int64_t k = 0; k < uvEntries; ++k)
        if (gridEntries.Has(static_cast<uint32_t>(k))) PutLe16(uv + UV_BYTES * k + 6, GRID_ENTRY_MARK);

    LightBuffer = {lightBuffer, bytes, 0};
    std::memset(lightBuffer, 0, bytes);
    CornerThreshold = 0.85f;
    LightingFailed = false;
    ForEachWorldPart(World, ShadeAndLight);
    // The parts have been rewritten by now, so this refusal empties the grid again but does not
    // restore the file.
    if (LightingFailed) {
        World.Columns = World.Rows = 0;
        return "the light buffer lies out of reach of the scenery parts";
    }
    return nullptr;
}

// Checks the end, the count and each sprite before the first write, so a refusal leaves the table
// unconverted. The conversion reuses the bytes it reads, so a second run on the same table would
// take finished coordinates for raw ones.
const char* GenerateUVTable(uint8_t* uvTable, uint32_t bytes, int32_t base) {
    if (uvTable == nullptr) return "no UV table";
    const int64_t entries = CountEntries(uvTable, bytes);
    if (entries < 0) return "the UV table has no end";
    if (entries > static_cast<int64_t>(UV_RECORD_COUNT))
        return SceneryRefusal("a UV table of %lld entries, at most %u fit",
                              static_cast<long long>(entries), UV_RECORD_COUNT);
    for (int64_t k = 0; k < entries; ++k) {
        const int64_t sprite = int64_t{base} + GetLE16(uvTable + UV_BYTES * k + 2);
        if (sprite < 0 || sprite >= SpriteCount || sprite >= SPRITE_TABLE_SIZE)
            return SceneryRefusal("UV entry %lld names sprite %lld, past the %d sprites",
                                  static_cast<long long>(k), static_cast<long long>(sprite),
                                  SpriteCount);
    }
    for (int64_t k = 0; k < entries; ++k) {
        uint8_t* e = uvTable + UV_BYTES * k;
        uint16_t w[3] = {GetLE16(e), GetLE16(e + 4), GetLE16(e + 8)};
        // Keeps u and halves the high byte to get v: 0x7E3F has 126 there, which gives v = 63
        // beside u = 63.
        for (uint16_t& c : w) c = static_cast<uint16_t>((c & 0xFF) | ((c >> 9) & 0x7F) << 8);
        const SpriteFrame& frame = SpriteTable[base + GetLE16(e + 2)];
        const bool grid = GetLE16(e + 6) == GRID_ENTRY_MARK;
        // Corners A, B, C become B, C, A, so the squaring below works from B. After the fourth
        // corner D is found and the pairs are swapped, the order written is A, D, B, C.
        if (grid) std::rotate(w, w + 1, w + 3);
        uint8_t u[3], v[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = static_cast<uint8_t>((w[i] & 0xFF) + frame.X);
            v[i] = static_cast<uint8_t>((w[i] >> 8) + frame.Y);
        }
        // Squares the three corners up to an upright rectangle: when the first edge runs mainly
        // along u, corner 1 takes corner 0's v and corner 2 its u, otherwise the other way round.
        if (std::abs(v[1] - v[0]) < std::abs(u[1] - u[0])) {
            v[1] = v[0];
            u[2] = u[0];
        } else {
            v[2] = v[0];
            u[1] = u[0];
        }
        uint16_t c[4];
        for (int i = 0; i < 3; ++i) c[i] = static_cast<uint16_t>(u[i] | v[i] << 8);
        // Corner 1 now differs from corner 0 in one byte at most and corner 2 in the other, so the
        // combined differences give the opposite corner: 0x1020, 0x105F and 0x4F20 yield 0x4F5F.
        c[3] = static_cast<uint16_t>(((c[1] ^ c[0]) | (c[0] ^ c[2])) ^ c[0]);
        if (grid) {
            std::swap(c[0], c[2]);
            std::swap(c[1], c[3]);
        }
        // The texture number at byte 2 and the mark at byte 6 have been read by now; both are
        // overwritten here.
        PutLe16(e, c[0]);
        PutLe16(e + 2, frame.Unused);
        PutLe16(e + 4, c[1]);
        PutLe16(e + 6, frame.Page);
        PutLe16(e + 8, c[2]);
        PutLe16(e + 10, c[3]);
        UVRecord& record = UVRecords[k];
        for (int i = 0; i < 4; ++i) {
            // The half moves the coordinate to the middle of the texel, so texel 0 becomes 0.5 /
            // 256.
            record.UV[2 * i] = (static_cast<float>(c[i] & 0xFF) + 0.5f) / 256.0f;
            record.UV[2 * i + 1] = (static_cast<float>(c[i] >> 8) + 0.5f) / 256.0f;
        }
    }
    UVTable = reinterpret_cast<UVTableEntry*>(uvTable);
    return nullptr;
}

// Lays header, vertices, polygon words, texture records and light codes into a single block, in
// that order, with offsets from its start. The segment limit keeps the 2n vertex numbers within a
// polygon word's byte.
ModelHeader* BuildDomeMesh(int32_t sprite, int32_t segments, int32_t low, int32_t high) {
    if (sprite < 0 || sprite >= SPRITE_TABLE_SIZE || segments < 1 ||
        2 * segments > static_cast<int32_t>(PART_VERTEX_LIMIT))
        return nullptr;
    const uint32_t n = static_cast<uint32_t>(segments);
    const uint32_t vertexBytes = (2 * n + 1) * PACKED_VERTEX_SIZE;
    // Rounded up to a multiple of 4 for the 32-bit polygon words; an end at 50 would move to 52.
    const uint32_t polygonsAt = (MODEL_HEADER_SIZE + vertexBytes + 3) / 4 * 4;
    const uint32_t texturesAt = polygonsAt + 4 * n + 4;
    const uint32_t lightsAt = texturesAt + static_cast<uint32_t>(sizeof(TextureRecord)) * n;
    const uint32_t total = lightsAt + 4 * n;
    // The pool is asked for room only when the block will come from AllocMemory; another allocator
    // reports failure through nullptr.
    const bool fromPool =
        ModelLoaderHooks.BlockAlloc == nullptr || ModelLoaderHooks.BlockAlloc == AllocMemory;
    if (fromPool && !PoolHasRoom(total)) return nullptr;
    uint8_t* block =
        ModelLoaderHooks.BlockAlloc ? ModelLoaderHooks.BlockAlloc(total) : AllocMemory(total);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, total);
    auto* part = reinterpret_cast<ModelHeader*>(block);
    part->PolygonsOffset = static_cast<int16_t>(polygonsAt);
    part->PolygonCount = static_cast<uint8_t>(n);
    part->VertexCount = static_cast<uint8_t>(2 * n);
    part->TextureOffset = static_cast<uint16_t>(texturesAt);
    part->Radius = 4096;
    part->NextOffset = 0;
    uint8_t* vertices = block + MODEL_HEADER_SIZE;
    for (uint32_t i = 0; i < n; ++i) {
        // A full turn is 4096 units: with 16 segments, vertex pair 4 stands at 1024, a quarter
        // turn.
        const int32_t a = static_cast<int32_t>(i * 4096 / n);
        for (uint32_t k = 0; k < 2; ++k) {
            uint8_t* v = vertices + PACKED_VERTEX_SIZE * (2 * i + k);
            PutLe16(v, static_cast<uint16_t>(FixedCos(a)));
            PutLe16(v + 2, static_cast<uint16_t>(FixedSin(a)));
            PutLe16(v + 4, static_cast<uint16_t>(k == 0 ? low : high));
        }
    }
    const SpriteFrame& frame = SpriteTable[sprite];
    auto texel = [](int32_t t) { return (static_cast<float>(t) + 0.5f) / 256.0f; };
    TextureRecord record{};
    record.Page = frame.Page;
    // Same corner order as the polygon word below: low edge first, then high edge. Texture rows 1
    // to 63 thus spread from `low` to `high`.
    const int32_t corners[4][2] = {{frame.X, frame.Y + 1},
                                   {frame.X + 63, frame.Y + 1},
                                   {frame.X, frame.Y + 63},
                                   {frame.X + 63, frame.Y + 63}};
    for (int c = 0; c < 4; ++c) {
        record.UV.UV[2 * c] = texel(corners[c][0]);
        record.UV.UV[2 * c + 1] = texel(corners[c][1]);
    }
    for (uint32_t i = 0; i < n; ++i) {
        // The last segment joins back to vertex pair 0, which closes the band.
        const uint32_t j = (i + 1) % n;
        const uint32_t word = PolygonWord(2 * i, 2 * j, 2 * i + 1, 2 * j + 1);
        std::memcpy(block + polygonsAt + 4 * i, &word, 4);
        std::memcpy(block + texturesAt + sizeof(TextureRecord) * i, &record, sizeof record);
        std::memset(block + lightsAt + 4 * i, 127, 4);
    }
    SetPartLightCodes(part, block + lightsAt);
    return part;
}

// Only clears pointers and counts and frees nothing; the world file, the light buffer and the
// dome's block remain with whoever allocated them.
void ResetWorld() {
    World.TrackSections = nullptr;
    World.SectionCount = 0;
    World.Columns = World.Rows = 0;
    for (SceneCell& cell : World.Cells) cell = SceneCell{};
    LightBuffer = {};
    SkyDome = nullptr;
    UVTable = nullptr;
}
