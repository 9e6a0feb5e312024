// The engine's world loaders wired into LoadWorld with what the race knows of the circuit.
#include "race/world_loaders.h"

#include <cstring>

#include "engine3d/model.h"
#include "engine3d/scenery.h"
#include "engine3d/sky.h"
#include "engine3d/world_shading.h"
#include "race/game_vars_block.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "race/circuit_table.h"
#include "race/track_sections.h"
#include "race/world_file.h"

namespace {

// The hidden mode of GameRecord.CheatMode that gives the sky a colour of its own.
constexpr uint16_t LAVA_MODE = 0x004;

// The track sections' load bytes 28 to 43 cleared, and the UV entries their vertex grids select
// (the vertices that begin a cell) marked as grid entries.
const char* ShadeTheWorld(uint8_t* file, uint32_t size, uint8_t* lightBuffer) {
    static GridEntrySet grid;
    grid = GridEntrySet{};
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        TrackSection& section = TrackSections.Sections[i];
        std::memset(section.LoadScratch, 0, sizeof section.LoadScratch);
        section.LevelGroup = 0;
        const GridVertex* vertices = SectionGrid(section);
        for (int32_t r = 0; r + 1 < section.Rows; ++r)
            for (int32_t c = 0; c + 1 < section.Columns; ++c)
                grid.Mark(vertices[r * section.Columns + c].Info);
    }
    ResetWorld();
    World.TrackSections = TrackSections.Sections;
    World.SectionCount = TrackSections.Count;
    return ShadeWorld(file, size, lightBuffer, MODEL_LIGHT_BUFFER_BYTES, grid);
}

const char* ConvertUVTable(uint8_t* uvTable, int32_t base) {
    const uint8_t* end = CurrentWorld.File + CurrentWorld.Size;
    if (uvTable == nullptr || uvTable < CurrentWorld.File || uvTable > end) return "no UV table";
    return GenerateUVTable(uvTable, static_cast<uint32_t>(end - uvTable), base);
}

const char* LoadSet(uint8_t* data, uint32_t size, int32_t setType) {
    return LoadObjectSet(data, size, setType, CurrentWorld.FirstWorldTexture, World);
}

const char* LoadFar(uint8_t* data, uint32_t size) {
    return LoadFarScenery(data, size, CurrentWorld.FirstWorldTexture, World);
}

void SetUpSky() {
    const bool lava = Record != nullptr && (Record->CheatMode & LAVA_MODE) != 0;
    InitBackdrop({GameVars.Circuit, GameVars.Weather, CurrentCircuit.SkyColour,
                  CurrentCircuit.HorizonColour, CurrentCircuit.BackdropLetter, lava});
}

void UsePool() {
    ModelLoaderHooks.BlockAlloc = AllocMemory;
}

// The circuit drawn with the sky bands has no backdrop sprites, so no dome either.
void BuildDome(int32_t sprite, int32_t, int32_t, int32_t segments, int32_t low, int32_t high) {
    SkyDome = GameVars.Circuit == BANDED_SKY_CIRCUIT ? nullptr
                                                     : BuildDomeMesh(sprite, segments, low, high);
}

}  // namespace

void InstallWorldLoaders() {
    WorldLoaders.ShadeWorld = ShadeTheWorld;
    WorldLoaders.GenerateUVTable = ConvertUVTable;
    WorldLoaders.ResetSceneObjects = ResetSceneObjects;
    WorldLoaders.LoadObjectSet = LoadSet;
    WorldLoaders.FixObjectSets = FixObjectSets;
    WorldLoaders.LoadFarScenery = LoadFar;
    WorldLoaders.InitBackdrop = SetUpSky;
    WorldLoaders.UsePoolForModels = UsePool;
    WorldLoaders.BuildDomeMesh = BuildDome;
}
