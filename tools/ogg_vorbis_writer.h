// Ogg Vorbis files of music: interleaved 16-bit samples encoded at a chosen quality.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// The whole file; empty when the encoder refuses the format. quality -0.1 (smallest) to 1.0.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, uint32_t rate,
                                     uint16_t channels, float quality);

}  // namespace tools
