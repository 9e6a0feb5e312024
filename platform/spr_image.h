// The .SPR image file: its header read and checked against the bytes that hold it.
#pragma once

#include <cstdint>

#include "platform/bytes.h"

// Colour counts of the three forms (the direct form is 15-bit colour).
enum : int32_t { SPR_COLOURS_16 = 16, SPR_COLOURS_256 = 256, SPR_DIRECT = 32768 };

constexpr uint32_t SPR_PALETTE_OFFSET = 8;

// What the loaders need of an image. Pixels is the pixel pointer that ConvertImage takes: the
// first pixel row of a palette image; for a direct image two bytes before its first pixel, which
// lies at offset 14 of the file.
struct SprInfo {
    int32_t Colours;   // 16, 256 or 32768
    uint8_t* Palette;  // the palette entries in the file, or nullptr for a direct image
    uint32_t Width;
    uint32_t Height;
    uint8_t* Pixels;
};

// Reads the header of the image in data[0 .. length) and checks that its palette and all of its
// Width x Height pixels lie inside those bytes. False for a file too short for what it declares,
// Flags naming none of the three forms, or a palette flag other than 1.
bool ReadSprInfo(uint8_t* data, uint32_t length, SprInfo* info);
// The same, with the reason for a refusal written into why (why[0 .. whySize), terminated).
bool ReadSprInfo(uint8_t* data, uint32_t length, SprInfo* info, char* why, uint32_t whySize);
