// RIFF WAVE images of samples as the sound driver loads them: a format chunk and a data chunk.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

struct WaveImageOptions {
    uint32_t rate = 22050;
    uint16_t channels = 1;           // stereo samples are given left, right, left ...
    uint16_t bits = 16;              // 8: each sample's high byte offset by 128
    uint32_t formatChunkBytes = 16;  // 18 adds the extra-size word
};

// The whole image: "RIFF", its size (the image's length less 8), "WAVE", the format chunk, the
// data chunk with the samples little-endian.
std::vector<uint8_t> WaveImage(const std::vector<int16_t>& samples,
                               const WaveImageOptions& options = {});

}  // namespace tools
