// The screen picture: a 640 x 480 picture buffer for the title, the loading pictures and the
// front-end backdrops, loaded from the "PICTURES" set and copied into both screen buffers. Also
// the C library's random range.
#pragma once

#include <cstdint>

#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"

constexpr uint32_t SCREEN_PICTURE_WIDTH = 640;
constexpr uint32_t SCREEN_PICTURE_HEIGHT = 480;
constexpr uint32_t SCREEN_PICTURE_PIXELS = SCREEN_PICTURE_WIDTH * SCREEN_PICTURE_HEIGHT;
constexpr uint32_t SCREEN_PICTURE_SIZE = SCREEN_PICTURE_PIXELS * 2;

// Takes the picture buffer from the heap (it outlives pool resets): 1, or 0 when the heap
// refuses. Called once at start-up; FreeScreenPicture at shut-down.
int32_t CreateScreenPicture();
void FreeScreenPicture();

// The picture buffer (640 x 480 x 16 bits) and its size, or nullptr when it could not be made.
uint8_t* ScreenPictureBuffer();
uint32_t ScreenPictureSize();

// Loads a full-screen picture (5:6:5) from the "PICTURES" set of "INGAME" into the buffer and
// converts it to the display's pixel format: 1, or 0 when the entry is missing or there is no
// buffer (the buffer is then unchanged).
int32_t LoadScreenPicture(const char* entryName);

// Converts 5:6:5 pixels in place to a display format given as red shift, red bits, green shift,
// green bits, blue shift, blue bits; a 5-bit green field loses green's lowest bit.
void ConvertPicture(uint8_t* pixels, uint32_t count, const ScreenFormatFields& format);

// Copies the picture into the back buffer; nothing when there is no buffer or the lock fails.
void CopyScreenPicture();

// Copies the picture into both buffers of the flip chain, presenting after each copy.
void ShowScreenPicture();

// Loads "loading<number>.SPR"; when it is missing the buffer keeps its old contents.
void LoadLoadingScreen(int32_t number);

// An .SPR image from the "PICTURES" set into a pool block: its address, or 0.
uint8_t* LoadPictureSprite(const char* name);

// The clip outcode of a point against the 640 x 480 screen: 8 left, 1 above, 2 right, 4 below.
int32_t ScreenOutcode(float x, float y);
