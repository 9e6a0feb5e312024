// The synthesiser's buffers and filters.
#include "tools/sound_synth.h"

#include <algorithm>
#include <cmath>

namespace tools::synth {

// Generates, filters, shapes and mixes sound held as doubles, and converts it to 16-bit samples at
// the end. The filters and envelopes work in place, so the order of calls shapes the result.
// Levels may pass 1 on the way, because ToSamples scales by the loudest value it finds.
size_t Frames(double seconds) {
    return static_cast<size_t>(std::lround(seconds * RATE));
}

Buffer WhiteNoise(size_t frames, uint32_t seed) {
    Noise noise(seed);
    Buffer b(frames);
    for (double& v : b) v = noise.Next();
    return b;
}

namespace {

double OnePoleCoefficient(double cutoff) {
    // The share of the gap to the input closed per frame: a cutoff of 1000 Hz gives about 0.25.
    return 1.0 - std::exp(-TAU * cutoff / RATE);
}

}  // namespace

void LowPass(Buffer& b, double cutoff, bool circular) {
    const double a = OnePoleCoefficient(cutoff);
    double y = 0.0;
    // In circular mode pass 0 only settles y on the unchanged buffer; pass 1 then writes, starting
    // from the state at the loop's end.
    for (int pass = circular ? 0 : 1; pass < 2; ++pass)
        for (double& v : b) {
            y += a * (v - y);
            if (pass == 1) v = static_cast<double>(y);
        }
}

void HighPass(Buffer& b, double cutoff, bool circular) {
    // The low part is filtered in a copy, since the subtraction still needs the original.
    Buffer low = b;
    LowPass(low, cutoff, circular);
    for (size_t i = 0; i < b.size(); ++i) b[i] -= low[i];
}

void BandPass(Buffer& b, double centre, double q, bool circular) {
    // The centre is capped at RATE / 6 = 3675 Hz, where f reaches 1; larger values would bring
    // this filter form towards instability.
    const double f = 2.0 * std::sin(TAU * 0.5 * std::min(centre, RATE / 6.0) / RATE);
    const double damping = 1.0 / q;
    double low = 0.0, band = 0.0;
    for (int pass = circular ? 0 : 1; pass < 2; ++pass)
        for (double& v : b) {
            const double high = v - low - damping * band;
            band += f * high;
            low += f * band;
            if (pass == 1) v = static_cast<double>(band);
        }
}

void Decay(Buffer& b, double seconds, size_t from) {
    // The factor per frame; after the given seconds the gain is 1/e, about 0.37.
    const double k = std::exp(-1.0 / (seconds * RATE));
    double g = 1.0;
    for (size_t i = from; i < b.size(); ++i) {
        b[i] = static_cast<double>(b[i] * g);
        g *= k;
    }
}

void Fade(Buffer& b, double attack, double release) {
    // Ramps are cut to the buffer's length; where they overlap, both gains apply.
    const size_t a = std::min(b.size(), Frames(attack));
    const size_t r = std::min(b.size(), Frames(release));
    for (size_t i = 0; i < a; ++i) b[i] *= static_cast<double>(i) / static_cast<double>(a);
    for (size_t i = 0; i < r; ++i) b[b.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(r);
}

void AddInto(Buffer& dst, const Buffer& src, size_t at, double gain) {
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

std::vector<int16_t> ToSamples(const Buffer& b, double peak) {
    double top = 0.0;
    for (const double v : b) top = std::max(top, std::fabs(v));
    // A silent or empty buffer gets scale 0 instead of a division by zero. With a top of 2 and a
    // peak of 0.5 the scale is 8191.75, so the loudest sample becomes 16384.
    const double scale = top > 0.0 ? peak * 32767.0 / top : 0.0;
    std::vector<int16_t> out(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(b[i] * scale), -32767L, 32767L));
    return out;
}

}  // namespace tools::synth
