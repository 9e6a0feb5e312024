// The car models of a race and the tables the drawing code finds them by.
#include "engine3d/car_models.h"

#include <cstdio>
#include <cstring>

#include "engine3d/car_wheels.h"
#include "host/host.h"
#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/textures.h"

// Loads the car models of a race and keeps the tables that lead from a team and level to a model
// and its geometry. InitializeModels runs the whole load: it resets the model table, adds the near
// and far models of each team, then the minimal ones, the start lights, the wheels and the helmet,
// and last the effect sprites. A model's index comes from ModelTable.Count at the time it is
// loaded, so the order of the steps decides the indices. A failed step leaves its message in
// CarModelError and stops the load, and LoadRaceModels then ends the program.
const CarModelData DefaultCarModelData = {
    4,
    {{-130, -30, 156}, {130, -30, 156}, {-130, -30, -190}, {130, -30, -190}},
    {0, -90, 75, 0},
    {0, 0, -240, 0},
    {{-112, 30, -240, 0},
     {-62, 30, -240, 0},
     {112, 30, -240, 0},
     {62, 30, -240, 0},
     {-112, 30, 146, 0},
     {-62, 30, 146, 0},
     {112, 30, 146, 0},
     {62, 30, 146, 0}},
};

CarModelData* CarModelTable[MODEL_TABLE_SIZE] = {};
uint16_t TeamCarModels[CAR_TEAM_COUNT][3] = {};
int16_t StartLightsModel = 0;
int16_t WheelMeshBase = 0;
int16_t HelmetModel = 0;
int16_t CarSpriteBase = 0;
int32_t RacelineSprite = 0;
int32_t CarModelWeather = 0;
uint16_t EffectSprites[EFFECT_SPRITE_COUNT] = {};
char CarModelError[128] = "";

const char* const TeamCarModelNames[CAR_TEAM_COUNT][3] = {
    {"CAR00", "CAR00F", "CAR00M"}, {"CAR01", "CAR01F", "CAR01M"}, {"CAR02", "CAR02F", "CAR02M"},
    {"CAR03", "CAR03F", "CAR03M"}, {"CAR04", "CAR04F", "CAR04M"}, {"CAR05", "CAR05F", "CAR05M"},
    {"CAR06", "CAR06F", "CAR06M"}, {"CAR07", "CAR07F", "CAR07M"}, {"CAR08", "CAR08F", "CAR08M"},
    {"CAR09", "CAR09F", "CAR09M"}, {"CAR10", "CAR10F", "CAR10M"}, {"CAR11", "CAR11F", "CAR11M"},
    {"CAR12", "CAR12F", "CAR12M"},
};
const char* const HELMET_SPRITE = "HELMET";

namespace {

const char* const CAR_MODEL_SET = "CARMODS";

// A lateral value moved `by` units toward the centre line; 0 counts as positive.
int16_t Inward(int16_t lateral, int16_t by) {
    return static_cast<int16_t>(lateral >= 0 ? lateral - by : lateral + by);
}

int16_t Add(int16_t v, int32_t d) {
    return static_cast<int16_t>(v + d);
}

CarPoint Point(int16_t lateral, int16_t up, int16_t forward) {
    return {lateral, up, forward, 0};
}

int32_t Fail(const char* what, const char* name) {
    std::snprintf(CarModelError, sizeof CarModelError, "%s %.60s", what, name);
    return -1;
}

bool Refuse(const char* what, const char* name) {
    Fail(what, name);
    return false;
}

}  // namespace

// Reads ten points of three 16-bit values, from byte 2 to byte 61, and leaves block untouched when
// it refuses the data. Points 5 and 7 are not used, because the arms of the other side come from
// mirroring.
bool ConvertCarData(const uint8_t* data, uint32_t size, CarModelData& block) {
    if (data == nullptr || size < CAR_DATA_FILE_BYTES) return false;
    ShortVector p[10];
    for (int k = 0; k < 10; ++k) {
        const uint8_t* at = data + 2 + 6 * k;
        p[k] = {GetLEI16(at), GetLEI16(at + 2), GetLEI16(at + 4)};
    }
    block.ArmPairCount = CAR_ARM_PAIRS;
    for (int k = 0; k < 4; ++k) block.WheelPos[k] = p[k];
    block.HelmetPos.Lateral = p[8].x;
    block.HelmetPos.Up = p[8].y;
    block.HelmetPos.Forward = p[8].z;
    block.SparePoint.Lateral = p[9].x;
    block.SparePoint.Up = p[9].y;
    block.SparePoint.Forward = p[9].z;

    const ShortVector& f = p[0];  // front wheel
    const ShortVector& c = p[4];  // inner end of the front arms
    const ShortVector& r = p[2];  // rear wheel
    const ShortVector& d = p[6];  // inner end of the rear arms
    const int16_t fx = Inward(f.x, 21);
    const int16_t rx = Inward(r.x, 23);
    struct Pair {
        CarPoint outer, inner;
    };
    // Inner ends take their height from the wheel and not from c or d, so an arm runs level,
    // except the fifth and tenth, which slope by 32 units. A front wheel at (-130, -30, 156) puts
    // the first outer end at (-109, -35, 160).
    const Pair pairs[10] = {
        {Point(fx, Add(f.y, -5), Add(f.z, 4)), Point(c.x, Add(f.y, -5), Add(c.z, 23))},
        {Point(fx, Add(f.y, -5), Add(f.z, -4)), Point(c.x, Add(f.y, -5), Add(c.z, -23))},
        {Point(fx, Add(f.y, 17), Add(f.z, 4)), Point(c.x, Add(f.y, 17), Add(c.z, 23))},
        {Point(fx, Add(f.y, 17), Add(f.z, -4)), Point(c.x, Add(f.y, 17), Add(c.z, -23))},
        {Point(fx, Add(f.y, 14), f.z), Point(c.x, Add(f.y, -18), c.z)},
        {Point(rx, Add(r.y, -1), Add(r.z, 20)), Point(d.x, Add(r.y, -1), Add(d.z, 35))},
        {Point(rx, Add(r.y, -12), Add(r.z, -20)), Point(d.x, Add(r.y, -12), Add(d.z, -25))},
        {Point(rx, Add(r.y, 1), Add(r.z, 20)), Point(d.x, Add(r.y, 1), Add(d.z, 35))},
        {Point(rx, Add(r.y, 12), Add(r.z, -20)), Point(d.x, Add(r.y, 12), Add(d.z, -25))},
        {Point(rx, Add(r.y, 16), r.z), Point(d.x, Add(r.y, -16), d.z)},
    };
    // Pair k fills points 2k and 2k + 1, and its mirror 2k + 20 and 2k + 21, so ArmPoints needs
    // room for 40 points: pair 3 goes to 6 and 7, its mirror to 26 and 27.
    for (int k = 0; k < 10; ++k) {
        block.ArmPoints[2 * k] = pairs[k].outer;
        block.ArmPoints[2 * k + 1] = pairs[k].inner;
        for (int end = 0; end < 2; ++end) {
            CarPoint mirrored = block.ArmPoints[2 * k + end];
            mirrored.Lateral = static_cast<int16_t>(-mirrored.Lateral);
            block.ArmPoints[2 * (k + 10) + end] = mirrored;
        }
    }
    return true;
}

// The size is the distance from the block to the pool's current top, taken from AllocMemory(0), so
// it must be read before anything else is allocated. On failure size is not written.
uint8_t* LoadCarModsFile(const char* name, uint32_t* size) {
    uint8_t* block = LoadResource(CAR_MODEL_SET, name, RES_POOL);
    if (block == nullptr) return nullptr;
    *size = static_cast<uint32_t>(AllocMemory(0) - block);
    return block;
}

// Returns the model's index, or -1 with CarModelError set. LoadModel appends to ModelTable, so the
// new model is at Count - 1.
int32_t LoadCarModel(const char* name, bool withGeometry) {
    WetShading = CarModelWeather;
    ModelLoaderHooks.FileLoader = LoadCarModsFile;
    char file[64];
    if (std::snprintf(file, sizeof file, "%s.wmf", name) >= static_cast<int>(sizeof file))
        return Fail("car model name too long:", name);
    if (ModelTable.Count >= MODEL_TABLE_SIZE) return Fail("model table full at", file);
    // A missing model must not leave the team drawing the model loaded before it.
    if (LoadModel(file) == nullptr) return Fail("cannot load car model", file);
    const int32_t index = ModelTable.Count - 1;

    if (withGeometry) {
        std::snprintf(file, sizeof file, "%s.dat", name);
        const uint8_t* data = LoadResource(CAR_MODEL_SET, file, RES_POOL);
        auto* block =
            reinterpret_cast<CarModelData*>(ModelLoaderHooks.BlockAlloc != nullptr
                                                ? ModelLoaderHooks.BlockAlloc(sizeof(CarModelData))
                                                : AllocMemory(sizeof(CarModelData)));
        if (data == nullptr || block == nullptr || !ConvertCarData(data, ResSize, *block)) {
            CarModelTable[index] = nullptr;
            return Fail("cannot load car geometry", file);
        }
        CarModelTable[index] = block;
        // A file height of 30 is stored as -45, and DrawCarBody negates it again to 45.
        block->HelmetPos.Up = static_cast<int16_t>(-block->HelmetPos.Up - 15);
    } else {
        // The entry before is shared, not copied, so a far model must be loaded directly after its
        // near model to get the geometry of its own team.
        CarModelTable[index] = index > 0 ? CarModelTable[index - 1] : nullptr;
    }
    return index;
}

namespace {

// The teams in the order their near and far models load, and the order of the minimal models.
const int32_t NEAR_FAR_ORDER[CAR_TEAM_COUNT] = {0, 1, 10, 6, 3, 2, 5, 4, 8, 9, 7, 12, 11};
// Both orders name each of the 13 teams once. A team left out would not get its TeamCarModels
// entry set by this load.
const int32_t MINIMAL_ORDER[CAR_TEAM_COUNT] = {4, 8, 7, 10, 9, 0, 1, 5, 3, 12, 2, 6, 11};

bool LoadTeamModel(int32_t team, int32_t level, bool withGeometry) {
    const int32_t index = LoadCarModel(TeamCarModelNames[team][level], withGeometry);
    if (index < 0) return false;
    TeamCarModels[team][level] = static_cast<uint16_t>(index);
    return true;
}

}  // namespace

bool LoadedFlatColourChainFits(const uint8_t* block, uint32_t size) {
    if (block == nullptr) return false;
    uint32_t at = 0;
    for (uint32_t parts = 0; parts < MODEL_PART_LIMIT; ++parts) {
        // The size is compared with the header size before the subtraction, since unsigned
        // arithmetic would wrap for a block smaller than one header.
        if (at % 4 != 0 || size < MODEL_HEADER_SIZE || at > size - MODEL_HEADER_SIZE) return false;
        ModelHeader header;
        std::memcpy(&header, block + at, sizeof header);
        const uint32_t rest = size - at;
        const uint32_t vertexEnd = MODEL_HEADER_SIZE + PACKED_VERTEX_SIZE * header.VertexCount;
        const auto polygons = static_cast<uint32_t>(header.PolygonsOffset);
        if (header.PolygonsOffset < 0 || polygons % 4 != 0 || polygons < vertexEnd || polygons > rest)
            return false;
        // The list up to its zero word, every corner one of the part's vertices, and a colour
        // word for every polygon.
        uint32_t count = 0;
        for (;; ++count) {
            // Makes sure the next word lies in the block before it is read: with 8 bytes from the
            // list's start to the block's end, words 0 and 1 are read, and if neither is zero the
            // third pass refuses the model.
            if (rest - polygons < 4 * (count + 1)) return false;
            const uint32_t word = GetLE32(block + at + polygons + 4 * count);
            if (word == 0) break;
            for (int k = 0; k < 4; ++k)
                if (WordByte(word, k) >= header.VertexCount) return false;
        }
        // The count leaves out the zero word, so three polygons need 12 bytes of colours.
        if (header.TextureOffset > rest || (rest - header.TextureOffset) / 4 < count) return false;
        if (header.NextOffset == 0) return true;
        if (header.NextOffset < 0) return false;  // chains run forward only
        at += static_cast<uint32_t>(header.NextOffset);
    }
    return false;
}

namespace {

// The start lights are stored ready to draw: their parts already in loaded form.
bool LoadStartLights() {
    const char* const name = "ingame\\startlt.wmf";
    if (ModelTable.Count >= MODEL_TABLE_SIZE) return Refuse("model table full at", name);
    uint32_t size = 0;
    uint8_t* block = wLoadData(name, &size);
    if (block == nullptr) return Refuse("cannot load", name);
    // Drawn as it is stored: a damaged chain must not be drawn.
    if (!LoadedFlatColourChainFits(block, size)) return Refuse("damaged model", name);
    // The table keeps a pointer to the loaded block and no copy, so the block must stay allocated
    // while the model can be drawn.
    StartLightsModel = static_cast<int16_t>(ModelTable.Count);
    ModelTable.Models[ModelTable.Count++] = reinterpret_cast<ModelHeader*>(block);
    return true;
}

}  // namespace

bool InitializeModels() {
    DebugPrint("INITIALIZE MODELS\n");
    CarModelError[0] = 0;
    SetResourceDir("INGAME");
    ModelLoaderHooks.BlockAlloc = AllocMemory;
    ResetModelTable();
    SetTextureDir("CARS");
    ModelLoaderHooks.TextureLoader = LoadSpriteResource;

    // Near and far load as a pair so that the far model shares the near one's geometry. Starting
    // from an empty table, team 10, third in the order, gets indices 4 and 5, and the minimal
    // models begin at 26.
    for (const int32_t team : NEAR_FAR_ORDER) {
        if (!LoadTeamModel(team, 0, true) || !LoadTeamModel(team, 1, false)) return false;
    }
    for (const int32_t team : MINIMAL_ORDER) {
        if (!LoadTeamModel(team, 2, false)) return false;
    }
    if (!LoadStartLights()) return false;

    WheelMeshBase = static_cast<int16_t>(ModelTable.Count);
    if (!BuildWheelMeshes()) return Refuse("model table full at", "the wheels");

    TextureHalving = 0;
    ModelLoaderHooks.TextureLoader = LoadSpriteFile;
    ModelLoaderHooks.BlockAlloc = AllocMemory;
    SetTextureDir("extra");
    CarSpriteBase = static_cast<int16_t>(SpriteCount);
    ShadowPalette = 1;
    // DrawCarBody adds 0 to 3 to CarSpriteBase, so the order matters: whole car, front wing lost,
    // rear wing lost, both lost.
    for (const char* shadow : {"car_shdw", "car01", "car10", "car11"}) LoadSpriteFile(shadow);
    ShadowPalette = 0;

    CacheResourceSet("SPRITES");
    SetTextureDir("SPRITES");
    const int32_t helmetSprite = LoadSpriteResource(HELMET_SPRITE);
    HelmetModel = static_cast<int16_t>(ModelTable.Count);
    // The count is tested first, so a full table never reaches the load. The set cached above has
    // to be released on this way out as well as at the end.
    if (ModelTable.Count >= MODEL_TABLE_SIZE ||
        LoadModelFile("ingame\\helmet.wmf", helmetSprite) == nullptr) {
        UncacheResourceSet();
        HelmetModel = 0;
        return Refuse("cannot load", "ingame\\helmet.wmf");
    }

    const int32_t raceline = LoadSpriteResource("raceline");
    EffectSprites[EFFECT_TYRE_TRACK] = static_cast<uint16_t>(raceline);
    RacelineSprite = raceline;
    const int32_t glow = LoadSpriteResource("GLOW");
    EffectSprites[EFFECT_GLOW] = EffectSprites[7] = EffectSprites[8] = static_cast<uint16_t>(glow);
    DebugPrint(">>LIGHT0:tx,tpage:%d,%d\n", glow, SpriteTable[glow].Page);
    const int32_t pointer = LoadSpriteResource("POINTER");
    EffectSprites[EFFECT_POINTER] = static_cast<uint16_t>(pointer);
    // The pointer's image has a 2-texel border that must not show.
    SpriteFrame& frame = SpriteTable[pointer];
    // A 16 by 16 image becomes 12 by 12, moved in by 2. Below 4 the subtraction would wrap in 8
    // bits to a huge size, so such a frame is left alone.
    if (frame.W >= 4 && frame.H >= 4) {
        frame.X = static_cast<uint8_t>(frame.X + 2);
        frame.Y = static_cast<uint8_t>(frame.Y + 2);
        frame.W = static_cast<uint8_t>(frame.W - 4);
        frame.H = static_cast<uint8_t>(frame.H - 4);
    }
    UncacheResourceSet();
    TextureHalving = 0;
    return true;
}

void LoadRaceModels() {
    if (InitializeModels()) return;
    // The race cannot be drawn: the load ends as for a circuit that cannot be loaded.
    DebugPrint("%s", CarModelError);
    // Printed directly only when debugEcho is off, so that the message is not given twice.
    if (!host::CurrentSettings().debugEcho) std::fprintf(stderr, "kestrel: %s\n", CarModelError);
    host::ExitProgram(1);
}

void TrackLoadHook() {}
