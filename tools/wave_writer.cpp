// RIFF WAVE images of samples.
#include "tools/wave_writer.h"

#include <cstddef>

namespace tools {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Appends a chunk tag's letters (without the terminating zero).
template <size_t N>
void PutTag(std::vector<uint8_t>& out, const char (&tag)[N]) {
    for (size_t i = 0; i + 1 < N; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> WaveImage(const std::vector<int16_t>& samples,
                               const WaveImageOptions& options) {
    const uint32_t bytesPerSample = options.bits == 8 ? 1 : 2;
    const auto dataBytes = static_cast<uint32_t>(samples.size() * bytesPerSample);
    const uint32_t blockAlign = options.channels * bytesPerSample;
    std::vector<uint8_t> out;
    out.reserve(28 + options.formatChunkBytes + dataBytes);
    PutTag(out, "RIFF");
    Put32(out, 20 + options.formatChunkBytes + dataBytes);
    PutTag(out, "WAVEfmt ");
    Put32(out, options.formatChunkBytes);
    Put16(out, 1);
    Put16(out, options.channels);
    Put32(out, options.rate);
    Put32(out, options.rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, options.bits);
    for (uint32_t i = 16; i < options.formatChunkBytes; ++i) out.push_back(0);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (const int16_t s : samples) {
        if (options.bits == 8) {
            out.push_back(static_cast<uint8_t>((s >> 8) + 128));
        } else {
            Put16(out, static_cast<uint16_t>(s));
        }
    }
    return out;
}

}  // namespace tools
