// The speech codec's table and encoder.
#include "tools/speech_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/bytes.h"

namespace tools {
namespace {

// The step of each code, in units of the scale's quantum: a zero step, fine steps near it and
// coarse ones for attacks.
constexpr double LEVELS[16] = {-9.0, -6.0, -4.0, -2.6, -1.6, -0.9, -0.4, 0.0,
                               0.4,  0.9,  1.6,  2.6,  4.0,  6.0,  9.0,  13.0};

double Quantum(uint32_t scale) {
    return 1.5 * std::pow(1.033, static_cast<double>(scale));
}

// Every step of the table, worked out once.
struct StepTable {
    int32_t steps[256][16];
    StepTable() {
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t n = 0; n < 16; ++n)
                steps[s][n] = static_cast<int32_t>(std::lround(Quantum(s) * LEVELS[n]));
    }
};

const StepTable& Steps() {
    static const StepTable table;
    return table;
}

// The codes of one stream's 8 samples of a block under a scale, from the running value; the
// squared error of the result.
double Quantise(const int32_t* target, uint32_t scale, int32_t& acc, uint8_t* codes) {
    const int32_t* steps = Steps().steps[scale & 255];
    double error = 0.0;
    for (int j = 0; j < 8; ++j) {
        uint8_t best = 7;
        int64_t bestError = INT64_MAX;
        for (uint8_t n = 0; n < 16; ++n) {
            const int64_t v = static_cast<int64_t>(acc) + steps[n];
            if (v < -32768 || v > 32767) continue;
            const int64_t e = std::llabs(v - target[j]);
            if (e < bestError) {
                bestError = e;
                best = n;
            }
        }
        acc += steps[best];
        codes[j] = best;
        error += static_cast<double>(bestError) * static_cast<double>(bestError);
    }
    return error;
}

}  // namespace

int32_t SpeechStep(uint32_t scale, uint32_t code) {
    return Steps().steps[scale & 255][code & 15];
}

std::vector<uint8_t> SpeechDeltaTableFile() {
    std::vector<uint8_t> out;
    for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t n = 0; n < 16; ++n) AppendLE32(out, static_cast<uint32_t>(SpeechStep(s, n)));
    return out;
}

std::vector<uint8_t> EncodeSpeech(const std::vector<int16_t>& samples) {
    const size_t blocks = (samples.size() + 31) / 32;
    std::vector<uint8_t> out;
    out.reserve(blocks * 18);
    int32_t acc[2] = {0, 0};
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t codes[2][8];
        uint8_t scales[2];
        for (int stream = 0; stream < 2; ++stream) {
            // Stream 0 takes samples 0, 2, 4 ... of the block (16 of them: two per data unit).
            int32_t target[16];
            int32_t steepest = 1;
            int32_t last = acc[stream];
            for (int j = 0; j < 16; ++j) {
                const size_t at = b * 32 + 2 * static_cast<size_t>(j) + static_cast<size_t>(stream);
                target[j] = at < samples.size() ? samples[at] : 0;
                steepest = std::max(steepest, std::abs(target[j] - last));
                last = target[j];
            }
            // The scale whose largest step about matches the steepest move, and its neighbours.
            const int guess = static_cast<int>(std::log(steepest / (9.0 * 1.5)) / std::log(1.033));
            double bestError = -1.0;
            for (int s = std::max(0, guess - 4); s <= std::min(255, guess + 4); ++s) {
                int32_t trial = acc[stream];
                uint8_t trialCodes[16];
                const double error = Quantise(target, static_cast<uint32_t>(s), trial, trialCodes) +
                                     Quantise(target + 8, static_cast<uint32_t>(s), trial, trialCodes + 8);
                if (bestError < 0.0 || error < bestError) {
                    bestError = error;
                    scales[stream] = static_cast<uint8_t>(s);
                }
            }
            uint8_t all[16];
            Quantise(target, scales[stream], acc[stream], all);
            Quantise(target + 8, scales[stream], acc[stream], all + 8);
            for (int j = 0; j < 8; ++j) codes[stream][j] = static_cast<uint8_t>((all[2 * j] << 4) | all[2 * j + 1]);
        }
        out.push_back(scales[0]);
        out.push_back(scales[1]);
        for (int j = 0; j < 8; ++j) {
            out.push_back(codes[0][j]);
            out.push_back(codes[1][j]);
        }
    }
    return out;
}

std::vector<uint8_t> CompressedWave(const std::vector<int16_t>& samples, uint32_t rate) {
    const std::vector<uint8_t> code = EncodeSpeech(samples);
    const uint32_t decodedBytes = static_cast<uint32_t>((code.size() / 18) * 64);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    AppendLE32(out, static_cast<uint32_t>(44 + code.size()));  // the code ends at this offset
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'c', 'm', 'p', ' '});
    AppendLE32(out, 16);
    AppendLE16(out, 1);
    AppendLE16(out, 1);
    AppendLE32(out, rate);
    AppendLE32(out, rate * 2);
    AppendLE16(out, 2);
    AppendLE16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    AppendLE32(out, decodedBytes);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

}  // namespace tools
