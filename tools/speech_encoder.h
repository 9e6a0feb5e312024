// The speech codec's table and encoder: LOOKUP.DAT (16 steps for each of 256 scales, growing
// geometrically) and compressed WAVE images of 16-bit mono sounds, each block's two streams given
// the scale that follows them best.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// The step for scale s and code n.
int32_t SpeechStep(uint32_t scale, uint32_t code);
// LOOKUP.DAT: the 4,096 steps, little-endian.
std::vector<uint8_t> SpeechDeltaTableFile();

// The code of the samples (padded with silence to a whole number of 32-sample blocks): 18 bytes a
// block.
std::vector<uint8_t> EncodeSpeech(const std::vector<int16_t>& samples);
// A compressed WAVE image: "RIFF", "WAVE", the "cmp " chunk with the decoded sound's PCM format
// (mono, 16 bits, at `rate`), "data" with the decoded size, then the code.
std::vector<uint8_t> CompressedWave(const std::vector<int16_t>& samples, uint32_t rate = 22050);

}  // namespace tools
