// The world file's blocks and texture names, and LoadWorld, which loads a circuit in its 17 steps.
#include "race/world_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/host.h"
#include "host/settings.h"
#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "race/circuit_data.h"
#include "race/circuit_table.h"
#include "race/game_vars_block.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"

// Brings one circuit into memory and refuses to go on with data that does not fit. LoadWorld
// drives the work: the world file goes into the pool and is checked, and only then do the track
// sections, shading, textures, scenery, racing lines and sky take what they need from it.
// CurrentWorld carries the file and its derived pointers between steps, while SpriteCount,
// TextureHalving and the cached resource set are shared state that makes the order of the steps
// matter. The engine's parts are reached through WorldLoaders, and a fault in a required part ends
// in StopLoading, which does not return.
LoadedWorldFile CurrentWorld;
int32_t SkyTexture = 0;
int32_t SeaTexture = 0;

// Each hook gets a callable body because LoadWorld calls them without a null test. Those that
// answer return nullptr, which LoadWorld takes as success, so a circuit can load with no engine
// installed.
WorldLoaderHooks EmptyWorldLoaders() {
    WorldLoaderHooks hooks;
    hooks.ShadeWorld = [](uint8_t*, uint32_t, uint8_t*) -> const char* { return nullptr; };
    hooks.GenerateUVTable = [](uint8_t*, int32_t) -> const char* { return nullptr; };
    hooks.ResetSceneObjects = [] {};
    hooks.LoadObjectSet = [](uint8_t*, uint32_t, int32_t) -> const char* { return nullptr; };
    hooks.FixObjectSets = [] {};
    hooks.LoadFarScenery = [](uint8_t*, uint32_t) -> const char* { return nullptr; };
    hooks.ResetTrackCameras = [] {};
    hooks.LoadTrackCameras = [] {};
    hooks.InitBackdrop = [] {};
    hooks.UsePoolForModels = [] {};
    hooks.BuildDomeMesh = [](int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {};
    return hooks;
}

// InstallWorldLoaders overwrites single members, so a hook it does not assign, such as
// ResetTrackCameras, keeps its empty body from here.
WorldLoaderHooks WorldLoaders = EmptyWorldLoaders();

namespace {

constexpr char TRACK_TAG[] = "TRACKDAT";
constexpr char UV_TAG[] = "UV_TABLE";
constexpr uint32_t TAG_BYTES = 8;
constexpr uint32_t GRID_HEADER_BYTES = 4;

// The free bytes between the pool's top and the trash floor. Unset or crossed pointers count as no
// room, which also keeps the unsigned result from wrapping to a huge size.
uint32_t PoolRoom() {
    if (Pool.TrashFloor == nullptr || Pool.PoolTop == nullptr || Pool.PoolTop > Pool.TrashFloor)
        return 0;
    return static_cast<uint32_t>(Pool.TrashFloor - Pool.PoolTop);
}

// The circuit cannot be raced: the reason goes to the debug output and to standard error, and the
// program ends with a failure status.
[[noreturn]] __attribute__((format(printf, 1, 2))) void StopLoading(const char* format, ...) {
    // A longer message is cut to 159 characters and still ends in a zero byte.
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugPrint("%s", text);
    if (!host::CurrentSettings().debugEcho) std::fprintf(stderr, "kestrel: %s\n", text);
    host::ExitProgram(1);
}

// The number of UV entries before the all-zero entry, or -1 when the bytes end first.
int32_t CountUVEntries(const uint8_t* entries, uint64_t bytes) {
    static constexpr uint8_t END[UV_ENTRY_BYTES] = {};
    // Only whole 12-byte entries are compared: with 30 bytes left, k reaches 1 and the last 6
    // bytes are not looked at.
    for (uint64_t k = 0; (k + 1) * UV_ENTRY_BYTES <= bytes; ++k) {
        if (std::memcmp(entries + k * UV_ENTRY_BYTES, END, UV_ENTRY_BYTES) == 0)
            return k > INT32_MAX ? INT32_MAX : static_cast<int32_t>(k);
    }
    return -1;
}

// The first tag at any byte position.
const uint8_t* FindTagAnywhere(const uint8_t* data, uint32_t size, const char* tag) {
    // Unlike FindTag, this steps by single bytes and returns the address of the tag itself,
    // because ReadWorldTextureNames walks backwards from there. Data shorter than a tag never
    // enters the loop.
    for (uint32_t at = 0; at + TAG_BYTES <= size; ++at)
        if (std::memcmp(data + at, tag, TAG_BYTES) == 0) return data + at;
    return nullptr;
}

// Where the UV table of a file ends (after its zero entry), or nullptr.
const uint8_t* UVTableEnd(const uint8_t* file, uint32_t size) {
    const uint8_t* uv = FindTag(const_cast<uint8_t*>(file), size, TAG_SEARCH_LIMIT, UV_TAG);
    if (uv == nullptr) return nullptr;
    const int32_t entries = CountUVEntries(uv, static_cast<uint64_t>(file + size - uv));
    if (entries < 0) return nullptr;
    // The extra 1 steps over the zero entry: 10 entries put the end 132 bytes after the tag.
    return uv + (static_cast<uint64_t>(entries) + 1) * UV_ENTRY_BYTES;
}

// A scenery file of the RESOURCE set, or nullptr when it is missing or empty (its first two
// bytes both 0).
uint8_t* LoadSceneryFile(const char* name, uint32_t* size) {
    uint8_t* data = LoadResource("RESOURCE", name, RES_POOL);
    if (data == nullptr) return nullptr;
    *size = ResSize;
    // LoadWorld treats nullptr as a set to skip, not as a failure, so an empty scenery file is
    // allowed.
    if (ResSize < 2 || (data[0] == 0 && data[1] == 0)) return nullptr;
    return data;
}

}  // namespace

uint8_t* LoadWholeFile(const char* path, uint32_t* size) {
    *size = 0;
    const int32_t slot = OpenFile(path, 0);
    if (slot < 0) return nullptr;
    const int32_t length = SeekFile(slot, 0, 2);
    // The room is tested before AllocMemory is called; a file that exactly fills the room still
    // passes.
    if (length < 0 || static_cast<uint32_t>(length) > PoolRoom()) {
        CloseFile(slot);
        return nullptr;
    }
    uint8_t* block = AllocMemory(static_cast<uint32_t>(length));
    // Measuring the length left the position at the end, so it must go back to 0 before the read.
    // An empty file skips the read and counts as a success.
    const bool read = SeekFile(slot, 0, 0) == 0 &&
                      (length == 0 || ReadFile(slot, block, static_cast<uint32_t>(length)) == 1);
    CloseFile(slot);
    if (!read) {
        // Moving the top back to the block's start releases it; this works because nothing else
        // was allocated after it.
        SetMemoryTop(block);
        return nullptr;
    }
    *size = static_cast<uint32_t>(length);
    return block;
}

// The 64-bit offset keeps at + 8 from wrapping for sizes near the 32-bit limit. A tag in the last
// 8 bytes gives a pointer just past the data, so callers must work out the bytes left before
// reading.
uint8_t* FindTag(uint8_t* data, uint32_t size, uint32_t limit, const char* tag) {
    if (data == nullptr) return nullptr;
    for (uint64_t at = 0; at <= limit && at + TAG_BYTES <= size; at += 4)
        if (std::memcmp(data + at, tag, TAG_BYTES) == 0) return data + at + TAG_BYTES;
    return nullptr;
}

const char* CheckWorldFile(const uint8_t* file, uint32_t size) {
    // The returned text may lie in this buffer, which the next call overwrites, so use it before
    // checking another file.
    static char reason[96];
    if (file == nullptr || size < GRID_HEADER_BYTES) return "too short for its scenery grid";
    // Two bytes multiply to at most 65025, so the product cannot overflow. A grid of 18 by 18
    // makes 324 cells and just passes.
    const int32_t cells = file[2] * file[3];
    if (cells > SCENERY_CELL_LIMIT) {
        std::snprintf(reason, sizeof reason, "a scenery grid of %d cells, at most %d fit", cells,
                      SCENERY_CELL_LIMIT);
        return reason;
    }
    // The offset table must fit before the loop below reads it; 324 cells need 4 + 1296 = 1300
    // bytes.
    if (GRID_HEADER_BYTES + 4ull * static_cast<uint64_t>(cells) > size)
        return "its scenery grid runs past the end of the file";
    for (int32_t k = 0; k < cells; ++k) {
        if (GetLE32(file + GRID_HEADER_BYTES + 4 * k) >= size) {
            std::snprintf(reason, sizeof reason, "scenery cell %d lies past the end of the file",
                          k);
            return reason;
        }
    }
    const uint8_t* uv = FindTag(const_cast<uint8_t*>(file), size, TAG_SEARCH_LIMIT, UV_TAG);
    if (uv == nullptr) return "no UV_TABLE block";
    const int32_t entries = CountUVEntries(uv, static_cast<uint64_t>(file + size - uv));
    if (entries < 0) return "its UV table runs past the end of the file";
    // The closing zero entry is not in the count, so a table of exactly 4096 entries plus its end
    // passes.
    if (entries > UV_ENTRY_LIMIT) {
        std::snprintf(reason, sizeof reason, "a UV table of %d entries, at most %d fit", entries,
                      UV_ENTRY_LIMIT);
        return reason;
    }
    const uint8_t* track = FindTag(const_cast<uint8_t*>(file), size, TAG_SEARCH_LIMIT, TRACK_TAG);
    if (track == nullptr) return "no TRACKDAT block";
    if (const char* fault = CheckTrackSections(track, static_cast<uint32_t>(file + size - track))) {
        std::snprintf(reason, sizeof reason, "TRACKDAT: %s", fault);
        return reason;
    }
    return nullptr;
}

int32_t FindTrackData(uint8_t* worldFile, uint32_t size) {
    uint8_t* block = FindTag(worldFile, size, TAG_SEARCH_LIMIT, TRACK_TAG);
    if (block == nullptr) {
        ClearTrackSections();
        DebugPrint("TRACKDAT: no block in the world file");
        return -1;
    }
    const int32_t count =
        InstallTrackSections(block, static_cast<uint32_t>(worldFile + size - block));
    // A count of 0 is passed on as a success; LoadWorld stops only on a negative answer.
    if (count < 0) return -1;
    DebugPrint("TRACK INITIALIZED: %d SECTIONS; ", count);
    return count;
}

int32_t ReadWorldTextureNames(const uint8_t* file, uint32_t size, const uint8_t* uvTableEnd,
                              char (*names)[TEXTURE_NAME_SLOT + 1], int32_t capacity) {
    const uint8_t* tag = FindTagAnywhere(file, size, TRACK_TAG);
    if (tag == nullptr) return 0;
    // The names lie between the UV table (or the start of the file) and the tag.
    const uint8_t* floor = uvTableEnd != nullptr && uvTableEnd <= tag ? uvTableEnd : file;
    // With the tag at offset 1000, names[0] comes from bytes 984 to 991 and names[1] from 976 to
    // 983, so the name nearest the tag comes first. Fewer than 16 bytes above the floor give no
    // names.
    int32_t count = 0;
    // The 8 bytes right before the tag are not a name.
    for (uint64_t back = 2 * TEXTURE_NAME_SLOT; back <= static_cast<uint64_t>(tag - floor);
         back += TEXTURE_NAME_SLOT) {
        const uint8_t* slot = tag - back;
        if (slot[0] == 0) break;
        if (count < capacity) {
            std::memcpy(names[count], slot, TEXTURE_NAME_SLOT);
            // A name may fill all 8 bytes without a zero of its own, hence the ninth byte.
            names[count][TEXTURE_NAME_SLOT] = '\0';
        }
        // Names past the capacity are counted but not stored, so the caller must bound its loop by
        // both numbers, as LoadWorldTextures does.
        ++count;
    }
    return count;
}

void LoadWorldTextures(uint8_t* worldFile, uint32_t size) {
    std::snprintf(TextureSet, sizeof TextureSet, "%s", "TEXTURES");
    CacheResourceSet("TEXTURES");
    static char names[SPRITE_TABLE_SIZE][TEXTURE_NAME_SLOT + 1];
    const int32_t found = ReadWorldTextureNames(worldFile, size, UVTableEnd(worldFile, size), names,
                                                SPRITE_TABLE_SIZE);
    for (int32_t k = 0; k < found && k < SPRITE_TABLE_SIZE; ++k) {
        // Sprites loaded earlier already take up part of the table, so it can fill before the
        // names run out.
        if (SpriteCount < 0 || SpriteCount >= SPRITE_TABLE_SIZE) {
            DebugPrint("Too Many SPRITES Loaded");
            break;
        }
        const TextureRect* rect = GetTexture(names[k]);
        // Entries are appended in name order, so name k lands at CurrentWorld.FirstWorldTexture +
        // k when called from LoadWorld.
        std::memcpy(&SpriteTable[SpriteCount], rect, sizeof(TextureRect));
        ++SpriteCount;
    }
    UncacheResourceSet();
    SetTextureDir("ingame");
    // Any weather other than 0 selects the rain sky; otherwise a SkyNumber of 3 gives "sky3".
    char sky[16];
    if (GameVars.Weather != 0)
        std::snprintf(sky, sizeof sky, "rainsky");
    else
        std::snprintf(sky, sizeof sky, "sky%d", CurrentCircuit.SkyNumber);
    SkyTexture = FindTexture(sky);
    SeaTexture = FindTexture("sea1");
}

void LoadWorld() {
    // 1, 2. The circuit's record and directory.
    SelectCircuit();
    const CircuitRecord& circuit = CurrentCircuit;
    char directory[64];
    std::snprintf(directory, sizeof directory, "INGAME\\%s", circuit.Directory);
    SetResourceDir(directory);
    CurrentWorld = LoadedWorldFile{};
    // Must be taken before LoadWorldTextures raises SpriteCount; the UV conversion and the
    // engine's scenery loaders use it as their base.
    CurrentWorld.FirstWorldTexture = SpriteCount;

    // 3. The world file, checked against its tables before anything reads it.
    char path[96];
    std::snprintf(path, sizeof path, "ingame\\%s\\world.wpc", circuit.Directory);
    uint32_t size = 0;
    uint8_t* file = LoadWholeFile(path, &size);
    if (file == nullptr) StopLoading("could not load %s", path);
    if (const char* fault = CheckWorldFile(file, size)) StopLoading("%s: %s", path, fault);
    CurrentWorld.File = file;
    CurrentWorld.Size = size;

    // 4, 5. Shading for the weather, and the model light buffer.
    WetShading = GameVars.Weather;
    if (PoolRoom() < MODEL_LIGHT_BUFFER_BYTES)
        StopLoading("could not allocate %u", MODEL_LIGHT_BUFFER_BYTES);
    CurrentWorld.LightBuffer = AllocMemory(MODEL_LIGHT_BUFFER_BYTES);
    std::memset(CurrentWorld.LightBuffer, 0, MODEL_LIGHT_BUFFER_BYTES);

    // 6, 7. The UV table, the track sections and their bounds, the world's shading.
    CurrentWorld.UVTable = FindTag(file, size, TAG_SEARCH_LIMIT, UV_TAG);
    if (FindTrackData(file, size) < 0) StopLoading("%s: its track sections cannot be used", path);
    // The sections must be installed first; the shading hook also walks them, marking the UV
    // entries their grids use.
    BuildSectionBounds();
    if (const char* why = WorldLoaders.ShadeWorld(file, size, CurrentWorld.LightBuffer))
        StopLoading("%s: %s", path, why);

    // 8, 9. The world textures (at half height) and the UV records for them.
    TextureHalving = HALVE_HEIGHT;
    LoadWorldTextures(file, size);
    // The hook takes the index before the first world texture: a first texture of 40 is passed as
    // 39.
    if (const char* why =
            WorldLoaders.GenerateUVTable(CurrentWorld.UVTable, CurrentWorld.FirstWorldTexture - 1))
        StopLoading("%s: %s", path, why);

    // 10, 11. The scenery object sets, handed over from memory, from the cached RESOURCE set.
    CacheResourceSet("RESOURCE");
    WorldLoaders.ResetSceneObjects();
    for (const char* name : {"INSTS.DAT", "MEDIUM.DAT"}) {
        uint32_t bytes = 0;
        if (uint8_t* data = LoadSceneryFile(name, &bytes))
            if (const char* why = WorldLoaders.LoadObjectSet(data, bytes, 0))
                StopLoading("%s: %s", name, why);
    }
    // Runs once, after both set files have been handed over.
    WorldLoaders.FixObjectSets();
    uint32_t farBytes = 0;
    if (uint8_t* far = LoadSceneryFile("FARSTUFF.DAT", &farBytes))
        if (const char* why = WorldLoaders.LoadFarScenery(far, farBytes))
            StopLoading("FARSTUFF.DAT: %s", why);

    // 12. The racing lines, at the difficulty's speeds and the race's step rate.
    ClearComputerLines();
    char linesName[32];
    std::snprintf(linesName, sizeof linesName, "%s.AI", circuit.Directory);
    // Loaded as trash because it is needed only for this step, while the scenery files stay in the
    // pool.
    uint8_t* lines = LoadResource("RESOURCE", linesName, RES_TRASH);
    if (lines == nullptr) StopLoading("could not load %s", linesName);
    // Difficulty 0 gives 110 percent, 2 gives 100 and 4 gives 90.
    const int32_t percent = 100 + 5 * (2 - GameVars.Difficulty);
    // A FrameStep of 2 gives 30 steps a second and 3 gives 20; the test avoids a division by zero.
    const int32_t rate = FrameStep > 0 ? 60 / FrameStep : 30;
    if (!LoadComputerLines(lines, ResSize, percent, rate)) {
        // The check is run again only to get a reason; if it finds none, the file was sound and
        // the lines had no room.
        const char* fault = CheckComputerLines(lines, ResSize);
        StopLoading("%s: %s", linesName, fault != nullptr ? fault : "no room for the racing lines");
    }
    PrepPitLane();
    FreeTrash(lines);

    // 13. The circuit data files and the trackside cameras.
    LoadSplits();
    LoadGridPositions();
    LoadPitLines();
    LoadTunnels();
    LoadCrowdNulls();
    WorldLoaders.ResetTrackCameras();
    WorldLoaders.LoadTrackCameras();
    UncacheResourceSet();

    // 14 to 16. The backdrop (at half width), the model blocks from the pool, the sky dome.
    TextureHalving = HALVE_WIDTH;
    WorldLoaders.InitBackdrop();
    // Back to 0 so that the halving does not carry over to later texture loads.
    TextureHalving = 0;
    WorldLoaders.UsePoolForModels();
    // The backdrop's 16 sprites are the last in the table, so with SpriteCount at 200 the dome
    // starts at 184. No sprite may be added between InitBackdrop and this call.
    WorldLoaders.BuildDomeMesh(SpriteCount - 16, 255, 255, 16, circuit.DomeLow, circuit.DomeHigh);

    // 17.
    WetShading = 0;
}
