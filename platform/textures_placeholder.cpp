// Stand-ins for the texture pages until they exist.
#include "platform/textures.h"

int32_t WetShading = 0;
namespace {
uint8_t* TextureMemory = nullptr;
}
void SetTextureMemory(uint8_t* address) { TextureMemory = address; }
