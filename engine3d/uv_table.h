// The world's texture references: the UV table of the loaded circuit and one UV record per entry.
// The world loader fills both; the world-part drawers read them.
#pragma once

#include <cstdint>

#include "engine3d/pipeline.h"

#pragma pack(push, 1)
// One 12-byte entry of the UV table as the world loader leaves it.
struct UVTableEntry {
    uint16_t Corner0;  // u in the low byte, v in the high byte
    uint16_t Texture;
    uint16_t Corner1;
    uint16_t Page;  // texture page of the entry
    uint16_t Corner2;
    uint16_t Corner3;
};
#pragma pack(pop)
static_assert(sizeof(UVTableEntry) == 12);

// A world polygon's texture word selects entry and record with its low 12 bits.
constexpr uint32_t UV_RECORD_COUNT = 4096;
constexpr uint32_t UV_INDEX_MASK = 0xFFF;

// The UV table of the loaded world (nullptr while none is loaded), and its records.
extern UVTableEntry* UVTable;
extern UVRecord UVRecords[UV_RECORD_COUNT];
