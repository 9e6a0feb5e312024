// A small synthesiser for the game's sounds and music: oscillators, noise, filters, envelopes and
// mixing on double buffers, all deterministic (noise from a seeded generator).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace tools::synth {

constexpr double RATE = 22050.0;
constexpr double TAU = 6.283185307179586;

using Buffer = std::vector<double>;

// A seeded generator of noise in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    double Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<double>(static_cast<int32_t>(state_) / 2147483648.0);
    }
    // 0..1
    double Unit() { return (Next() + 1.0) * 0.5; }

private:
    uint32_t state_;
};

// Frames for a duration in seconds.
size_t Frames(double seconds);

// White noise.
Buffer WhiteNoise(size_t frames, uint32_t seed);

// One-pole filters with a cutoff in Hz; `circular` runs the filter round the buffer twice so that
// a loop's end flows into its start.
void LowPass(Buffer& b, double cutoff, bool circular = false);
void HighPass(Buffer& b, double cutoff, bool circular = false);
// A resonant band-pass (state-variable) around `centre`.
void BandPass(Buffer& b, double centre, double q, bool circular = false);

// An exponential decay from 1 with the time constant in seconds.
void Decay(Buffer& b, double seconds, size_t from = 0);
// A linear attack over `attack` seconds and a linear release over the last `release` seconds.
void Fade(Buffer& b, double attack, double release);

// Adds src (times gain) into dst from frame `at`, growing dst when needed.
void AddInto(Buffer& dst, const Buffer& src, size_t at = 0, double gain = 1.0);

// The buffer scaled so that its peak is `peak` (of full scale) and turned into 16-bit samples.
std::vector<int16_t> ToSamples(const Buffer& b, double peak);

// A tone whose frequency follows f(t) (t in seconds), made of harmonics 1..count with amplitudes
// 1 / h^tilt (odd harmonics only when oddOnly).
template <typename F>
Buffer SweptTone(size_t frames, F frequency, int count, double tilt, bool oddOnly = false) {
    Buffer b(frames, 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double f = frequency(static_cast<double>(i) / RATE);
        phase += f / RATE;
        phase -= static_cast<double>(static_cast<int64_t>(phase));
        double v = 0.0;
        for (int h = 1; h <= count; ++h) {
            if (oddOnly && h % 2 == 0) continue;
            if (f * h > RATE * 0.45) break;
            v += std::sin(TAU * phase * h) / std::pow(h, tilt);
        }
        b[i] = static_cast<double>(v);
    }
    return b;
}

}  // namespace tools::synth
