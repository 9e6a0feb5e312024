// Texture pages as the rest of the program sees them (placeholder until pages exist).
#pragma once

#include <cstdint>

extern int32_t WetShading;
void SetTextureMemory(uint8_t* address);
