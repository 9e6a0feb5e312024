// The world's UV table pointer and its UV records.
#include "engine3d/uv_table.h"

UVTableEntry* UVTable = nullptr;
UVRecord UVRecords[UV_RECORD_COUNT];
