// The 3-D device as the rest of the program sees it (placeholder until the device exists).
#pragma once

#include <cstdint>

// 1 when the texture pages carry the colour key 0x7C1F, 0 when their alpha bit decides.
extern uint32_t ColourKeyMode;
// The display's pixel format: red shift, red bits, green shift, green bits, blue shift, blue bits.
extern uint32_t ScreenFormat[6];

void InitGraphics();
void CloseGraphics();
void SetBackgroundColour(float red, float green, float blue);
void SetTextureFilter(int32_t mode);
void FlushAllExecuteBuffers();
void SetViewportSize(int32_t width, int32_t height);
