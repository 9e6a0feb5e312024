// The 3-D device as the rest of the program sees it (placeholder until the device exists).
#pragma once

#include <cstdint>

void InitGraphics();
void CloseGraphics();
void SetBackgroundColour(float red, float green, float blue);
void SetTextureFilter(int32_t mode);
void FlushAllExecuteBuffers();
void SetViewportSize(int32_t width, int32_t height);
