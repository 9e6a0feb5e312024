// The car models of a race: the three levels of each team's car, their geometry blocks, the
// start lights, wheels, helmet, shadow sprites and effect sprites, loaded at each circuit load.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"
#include "engine3d/model.h"

// Car-local coordinates are (lateral, up, forward) in world units.
struct CarPoint {
    int16_t Lateral, Up, Forward, Unused;
};

constexpr uint32_t CAR_ARM_PAIRS = 20;

// The geometry the car drawing places wheels, arms and helmet by.
struct CarModelData {
    uint32_t ArmPairCount;                  // arm pairs drawn: 20 for a loaded car
    ShortVector WheelPos[4];                // 0 and 1 front, 2 and 3 rear
    CarPoint HelmetPos;                     // up stored negated (see LoadCarModel)
    CarPoint SparePoint;                    // carried over from the file, read by nothing
    CarPoint ArmPoints[2 * CAR_ARM_PAIRS];  // pairs of (outer end, inner end)
};

// The geometry used for a car drawn without any.
extern const CarModelData DefaultCarModelData;

// One geometry block per entry of ModelTable; a model loaded without geometry shares the
// entry of the model before it.
extern CarModelData* CarModelTable[MODEL_TABLE_SIZE];

// The car geometry file: a u16 and then ten points of three i16.
constexpr uint32_t CAR_DATA_FILE_BYTES = 62;

// Model indices handed to the other parts of the race.
constexpr int32_t CAR_TEAM_COUNT = 13;
extern uint16_t TeamCarModels[CAR_TEAM_COUNT][3];  // near, far, minimal per team
extern int16_t StartLightsModel;
extern int16_t WheelMeshBase;
extern int16_t HelmetModel;    // 0 = no helmet
extern int16_t CarSpriteBase;  // "car_shdw"; "car01", "car10", "car11" follow it
extern int32_t RacelineSprite;

// The weather the car models are shaded for; the race's track loader sets it before loading.
extern int32_t CarModelWeather;

// Sprite indices of the effects; the entries not named stay 0.
constexpr int EFFECT_SPRITE_COUNT = 11;
constexpr int EFFECT_GLOW = 1;
constexpr int EFFECT_TYRE_TRACK = 6;  // the "raceline" sprite
constexpr int EFFECT_POINTER = 10;
extern uint16_t EffectSprites[EFFECT_SPRITE_COUNT];

// The reason the last car model load failed, for the race load's message.
extern char CarModelError[128];

// Builds a geometry block from a car geometry file's bytes; false, leaving the block alone, when
// the file is shorter than CAR_DATA_FILE_BYTES.
bool ConvertCarData(const uint8_t* data, uint32_t size, CarModelData& block);

// The FileLoader of the car models: the file from the CARMODS set in a new pool block, its size
// up to the pool's top.
uint8_t* LoadCarModsFile(const char* name, uint32_t* size);

// Loads name.wmf from CARMODS and appends it; with geometry also name.dat as its geometry block.
// Returns the new model's index, or -1 (with CarModelError set) when the model or its geometry
// cannot be loaded or the model table is full.
int32_t LoadCarModel(const char* name, bool withGeometry);

// Whether a block holds a chain of parts in loaded form that the flat-colour drawer can draw
// safely: every header, vertex, polygon (up to its zero word) and colour word inside the block,
// every corner one of its part's vertices, the chain running forward and ending.
bool LoadedFlatColourChainFits(const uint8_t* block, uint32_t size);

// Each team's near, far and minimal model names (the near name also names its .dat).
extern const char* const TeamCarModelNames[CAR_TEAM_COUNT][3];
// The helmet's sprite in the SPRITES set.
extern const char* const HELMET_SPRITE;

// Once per circuit load, after the world: empties the model table and loads every team's three
// models with the near models' geometry, the start lights, the wheel meshes, the shadow and
// effect sprites and the helmet, filling TeamCarModels and the indices above. False, with
// CarModelError set, when a model file, a geometry file, the start lights or the helmet cannot
// be loaded or the model table fills up: the race cannot be drawn and its load fails.
bool InitializeModels();

// The race's load of the models, right after its circuit: InitializeModels, and when that fails
// the reason goes to the debug output and standard error and the program ends with status 1, as
// for a circuit that cannot be loaded.
void LoadRaceModels();

// Called after the models are loaded when the cheat bit asks for it; nothing to do.
void TrackLoadHook();
