// The picture laid behind every menu: one small tile repeated over the screen under a colour
// gradient.
#pragma once

#include <cstdint>

#include "platform/textures.h"

constexpr int32_t BACKGROUND_SIDE = 64;
constexpr uint32_t BACKGROUND_PIXEL_BYTES = BACKGROUND_SIDE * BACKGROUND_SIDE * 4;

// Where the background's 64 x 64 texels lie in the texture pages; Page is TEXTURE_PAGE_COUNT
// (no page) until a picture was loaded.
extern TextureRect BackgroundTexture;

// Loads "frontend\<name>.spr" as the background's texture; the front end calls it at its start.
// A missing file, or one that is not a whole 64 x 64 picture of a known form, prints
// "file not found" and leaves the background without a picture.
void LoadFrontEndPicture(const char* name);

// Converts the file's 64 x 64 pixels into 4-byte pixels: byte 0 the colour's bits 10-14, byte 1
// bits 5-9, byte 2 bits 0-4, byte 3 0xFF where bit 15 is set, else 0. False, with the destination
// untouched, when the file has none of the three forms, a palette form without its palette, or
// sizes and offsets that run past its length.
bool ConvertSprImage(uint8_t* destination, const uint8_t* data, uint32_t length);

// The 16-bit texel of a converted pixel (bit 15 set where byte 3 is).
uint16_t BackgroundTexel(const uint8_t* pixel);

// Draws the background over the whole screen, first in every frame: the picture eight times
// across and six times down, shaded by the gradient of its four corners (plain where there is no
// picture).
void DrawFrontEndPicture();
