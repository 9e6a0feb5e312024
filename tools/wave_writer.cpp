// RIFF WAVE images of samples.
#include "tools/wave_writer.h"

#include <cstddef>

#include "platform/bytes.h"

namespace tools {
namespace {

// Appends a chunk tag's letters (without the terminating zero).
template <size_t N>
void PutTag(std::vector<uint8_t>& out, const char (&tag)[N]) {
    // N counts the literal's terminating zero, so "RIFF" goes out as 4 bytes and "WAVEfmt " as 8.
    for (size_t i = 0; i + 1 < N; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

}  // namespace

std::vector<uint8_t> WaveImage(const std::vector<int16_t>& samples,
                               const WaveImageOptions& options) {
    const uint32_t bytesPerSample = options.bits == 8 ? 1 : 2;
    // The vector already holds the samples of all channels, so the channel count enters blockAlign
    // but not this size.
    const auto dataBytes = static_cast<uint32_t>(samples.size() * bytesPerSample);
    const uint32_t blockAlign = options.channels * bytesPerSample;
    std::vector<uint8_t> out;
    out.reserve(28 + options.formatChunkBytes + dataBytes);
    PutTag(out, "RIFF");
    // The image is 28 + formatChunkBytes + dataBytes long and this field leaves out its first 8
    // bytes: 100 mono 16-bit samples make 244 bytes and give 236 here.
    AppendLE32(out, 20 + options.formatChunkBytes + dataBytes);
    PutTag(out, "WAVEfmt ");
    AppendLE32(out, options.formatChunkBytes);
    AppendLE16(out, 1);
    AppendLE16(out, options.channels);
    AppendLE32(out, options.rate);
    AppendLE32(out, options.rate * blockAlign);
    AppendLE16(out, blockAlign);
    AppendLE16(out, options.bits);
    for (uint32_t i = 16; i < options.formatChunkBytes; ++i) out.push_back(0);
    PutTag(out, "data");
    AppendLE32(out, dataBytes);
    for (const int16_t s : samples) {
        if (options.bits == 8) {
            // The shift leaves -128 to 127, so silence becomes 128, -32768 becomes 0 and 32767
            // becomes 255.
            out.push_back(static_cast<uint8_t>((s >> 8) + 128));
        } else {
            AppendLE16(out, static_cast<uint16_t>(s));
        }
    }
    return out;
}

}  // namespace tools
