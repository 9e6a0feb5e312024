// The car models of a race and the tables the drawing code finds them by.
#include "engine3d/car_models.h"

#include <cstdio>

#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/textures.h"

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

namespace {

const char* const CAR_MODEL_SET = "CARMODS";

int16_t I16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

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

}  // namespace

bool ConvertCarData(const uint8_t* data, uint32_t size, CarModelData& block) {
    if (data == nullptr || size < CAR_DATA_FILE_BYTES) return false;
    ShortVector p[10];
    for (int k = 0; k < 10; ++k) {
        const uint8_t* at = data + 2 + 6 * k;
        p[k] = {I16(at), I16(at + 2), I16(at + 4)};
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

uint8_t* LoadCarModsFile(const char* name, uint32_t* size) {
    uint8_t* block = LoadResource(CAR_MODEL_SET, name, RES_POOL);
    if (block == nullptr) return nullptr;
    *size = static_cast<uint32_t>(AllocMemory(0) - block);
    return block;
}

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
        block->HelmetPos.Up = static_cast<int16_t>(-block->HelmetPos.Up - 15);
    } else {
        CarModelTable[index] = index > 0 ? CarModelTable[index - 1] : nullptr;
    }
    return index;
}

void TrackLoadHook() {}
