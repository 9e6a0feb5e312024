// Frame words, the screen picture and the C library's random range (placeholder until pictures exist).
#pragma once

#include <cstdint>

extern uint32_t DisplayBuffer;
extern uint32_t DrawBuffer;
extern uint32_t FrameCounter;

int32_t CreateScreenPicture();
void FreeScreenPicture();
int32_t LoadScreenPicture(const char* entryName);
void ShowScreenPicture();
void CopyScreenPicture();
void PresentTwice();
void LoadLoadingScreen(int32_t number);
int16_t RandomRange(int16_t low, int16_t high);
// The picture buffer (640 x 480 x 16 bits) and its size, or nullptr when it could not be made.
uint8_t* ScreenPictureBuffer();
uint32_t ScreenPictureSize();
