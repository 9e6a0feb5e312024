// The world textures of a circuit, drawn in code: tarmac, kerbs, paved apron, grass, gravel, walls,
// the two dry skies, the rain sky and the sea, each a 64 x 64 image of 256 colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/resource_set_writer.h"

namespace tools {

constexpr int32_t WORLD_TEXTURE_SIDE = 64;

// The colours a circuit's textures take: 0 temperate, 1 dry, 2 lush, 3 autumn.
constexpr uint32_t WORLD_PALETTES = 4;

// The .SPR entries of the named textures (NAME.SPR, stored at double height as the world's
// textures are loaded at half height). Names it does not know get a plain grey image.
std::vector<ResourceEntry> BuildWorldTextures(const std::vector<std::string>& names,
                                              uint32_t palette);

}  // namespace tools
