// Stand-ins for the 3-D device until it exists: every call succeeds and draws nothing.
#include "platform/graphics.h"

uint32_t ColourKeyMode = 1;
uint32_t ScreenFormat[6] = {11, 5, 5, 6, 0, 5};

void InitGraphics() {}
void CloseGraphics() {}
void SetBackgroundColour(float, float, float) {}
void SetTextureFilter(int32_t) {}
void FlushAllExecuteBuffers() {}
void SetViewportSize(int32_t, int32_t) {}
