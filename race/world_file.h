// The world file of a circuit and the loading of everything the race needs of that circuit: the
// world file's blocks and track sections, the world textures, the racing lines and the circuit
// data files, with the later loaders of the scenery, shading, sky and cameras called through hooks.
#pragma once

#include <cstdint>

constexpr uint32_t TAG_SEARCH_LIMIT = 819200;  // the last offset at which a tag may start
constexpr uint32_t MODEL_LIGHT_BUFFER_BYTES = 800000;
constexpr int32_t SCENERY_CELL_LIMIT = 324;
constexpr int32_t UV_ENTRY_LIMIT = 4096;
constexpr uint32_t UV_ENTRY_BYTES = 12;
constexpr uint32_t TEXTURE_NAME_SLOT = 8;

// The circuit's world file as loaded: the bytes, where its UV table lies and the buffers the
// shading works in.
struct LoadedWorldFile {
    uint8_t* File;
    uint32_t Size;
    uint8_t* UVTable;           // the entries after the "UV_TABLE" tag
    uint8_t* LightBuffer;       // the model light buffer, MODEL_LIGHT_BUFFER_BYTES, cleared
    int32_t FirstWorldTexture;  // sprite index of the first world texture
};
extern LoadedWorldFile CurrentWorld;

// The sky and sea textures the scene drawing selects before the sky.
extern int32_t SkyTexture;
extern int32_t SeaTexture;

// The loaders that belong to the 3-D engine and the race program, called by LoadWorld in order.
// Each does nothing until its owner installs it. Those that answer give nullptr when done, else
// why the circuit cannot be used (LoadWorld then stops with that reason).
struct WorldLoaderHooks {
    // Builds the scenery cells from the world file and shades them into the light buffer.
    const char* (*ShadeWorld)(uint8_t* worldFile, uint32_t size, uint8_t* lightBuffer);
    // Converts the UV table's entries once the world textures are loaded.
    const char* (*GenerateUVTable)(uint8_t* uvTable, int32_t firstTextureLessOne);
    // The scenery object sets: cleared, then each set file handed over, then fixed up.
    void (*ResetSceneObjects)();
    const char* (*LoadObjectSet)(uint8_t* data, uint32_t size, int32_t setType);
    void (*FixObjectSets)();
    const char* (*LoadFarScenery)(uint8_t* data, uint32_t size);
    // The trackside cameras.
    void (*ResetTrackCameras)();
    void (*LoadTrackCameras)();
    // The sky colours and the 16 backdrop sprites.
    void (*InitBackdrop)();
    // The model loader's blocks come from the pool from here on.
    void (*UsePoolForModels)();
    // The sky dome from the first backdrop sprite, the two unused 255s, the segment count and
    // the dome's two heights.
    void (*BuildDomeMesh)(int32_t sprite, int32_t unused1, int32_t unused2, int32_t segments,
                          int32_t low, int32_t high);
};
extern WorldLoaderHooks WorldLoaders;

// The hooks that do nothing.
WorldLoaderHooks EmptyWorldLoaders();

// Reads a game file whole into a new pool block; its length goes to *size. nullptr (with nothing
// left allocated) when it cannot be opened or read, or the pool has no room for it.
uint8_t* LoadWholeFile(const char* path, uint32_t* size);

// The address just after an 8-character tag that starts on a multiple of 4 bytes, at most `limit`
// bytes from the start, searching only within `size` bytes; nullptr when there is none.
uint8_t* FindTag(uint8_t* data, uint32_t size, uint32_t limit, const char* tag);

// Checks a world file against its tables: the scenery grid against its 324 cells and the file,
// the UV table's entries against their 4096 records and their end, and a TRACKDAT tag within the
// search limit. nullptr when it is sound, else the reason.
const char* CheckWorldFile(const uint8_t* file, uint32_t size);

// Finds the TRACKDAT block and takes its sections as the circuit's track; prints
// "TRACK INITIALIZED: %d SECTIONS; ". Returns the section count, or -1 when the block is missing
// or its sections do not fit their tables.
int32_t FindTrackData(uint8_t* worldFile, uint32_t size);

// Loads the world textures named before the TRACKDAT tag from the circuit's TEXTURES set into
// the sprite table, then looks up the sky and sea textures.
void LoadWorldTextures(uint8_t* worldFile, uint32_t size);

// The texture names before the first TRACKDAT tag (at any byte), read backwards in 8-byte slots
// until a slot starting with a zero byte, the start of the file or the end of the UV table
// (nullptr: none). Returns how many there are; names[k] gets the k-th, up to `capacity`.
int32_t ReadWorldTextureNames(const uint8_t* file, uint32_t size, const uint8_t* uvTableEnd,
                              char (*names)[TEXTURE_NAME_SLOT + 1], int32_t capacity);

// Loads the current circuit (GameVars.Circuit, difficulty and weather). A world file, racing-line
// file or track that cannot be used ends the program with a message and exit status 1.
void LoadWorld();
