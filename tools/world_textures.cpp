// The world textures: each a ramp of 256 colours between a few key colours, and a picture of
// indices into it made from value noise, stripes and joints.
#include "tools/world_textures.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

#include "tools/spr_writer.h"

namespace tools {
namespace {

// Each requested name is turned into a look, meaning a few key colours plus a function from texel
// position to a value. The key colours are stretched into a 256-entry palette, and the function is
// sampled at every texel and rounded to an index into it. The randomness comes from hashing
// coordinates with fixed seeds, so the same names and palette number give the same pictures. The
// palette number changes only grass and gravel.
constexpr int32_t SIDE = WORLD_TEXTURE_SIDE;

struct Rgb {
    double r, g, b;  // 0 to 1
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

constexpr Rgb Hex(uint32_t rgb) {
    return {(rgb >> 16 & 255) / 255.0, (rgb >> 8 & 255) / 255.0, (rgb & 255) / 255.0};
}

// Rounds each channel to five bits, after clamping so that it cannot spill past 31: 0x2F is 47 /
// 255 = 0.184, times 31 is 5.7, stored as 6.
uint16_t ToSpr(Rgb c) {
    auto five = [](double v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 31));
    };
    return SprColour(five(c.r), five(c.g), five(c.b));
}

// A ramp of 256 colours through the given stops, evenly spaced.
std::vector<uint16_t> Ramp(const std::vector<Rgb>& stops) {
    // Needs at least two stops, since the unsigned size() - 2 would wrap with fewer.
    std::vector<uint16_t> out(256);
    for (int32_t i = 0; i < 256; ++i) {
        const double t = i / 255.0 * static_cast<double>(stops.size() - 1);
        // The last entry lands exactly on the final stop, so k is held one below it to keep k + 1
        // in range. With three stops, i = 255 gives t = 2, k = 1 and a full blend into stops[2].
        const size_t k = std::min(static_cast<size_t>(t), stops.size() - 2);
        out[static_cast<size_t>(i)] =
            ToSpr(Mix(stops[k], stops[k + 1], t - static_cast<double>(k)));
    }
    return out;
}

// Repeatable noise in 0..1 for integer coordinates: a splitmix of the packed coordinates.
double Hash(int32_t x, int32_t y, uint32_t seed) {
    // Going through uint32_t stops a negative y from sign-extending over the half that holds x.
    uint64_t h =
        (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y)) +
        seed * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    // The top 24 bits over 2^24 - 1, so both 0 and 1 can occur.
    return static_cast<double>(h >> 40) / 16777215.0;
}

// Value noise that tiles every SIDE texels, cells of `cell` texels.
double Noise(double x, double y, int32_t cell, uint32_t seed) {
    // The cell size must divide SIDE, or the lattice would not meet itself at the edge.
    const int32_t cells = SIDE / cell;
    const double fx = x / cell, fy = y / cell;
    const int32_t x0 = static_cast<int32_t>(std::floor(fx)),
                  y0 = static_cast<int32_t>(std::floor(fy));
    const double tx = fx - x0, ty = fy - y0;
    // Wraps lattice points, negative ones included. With cells of 16, x = 60 blends points 3 and
    // 4, and 4 wraps to 0, matching the left edge.
    auto at = [&](int32_t cx, int32_t cy) {
        return Hash(((cx % cells) + cells) % cells, ((cy % cells) + cells) % cells, seed);
    };
    // Smoothstep weights flatten the slope at lattice points, which hides the creases of a
    // straight blend.
    const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Noise of several scales, 0..1.
double Grain(int32_t x, int32_t y, uint32_t seed) {
    // The weights sum to 1, which keeps the result in range. Seeds seed to seed + 2 are used.
    return (Noise(x, y, 16, seed) * 0.45 + Noise(x, y, 4, seed + 1) * 0.35 +
            Hash(x, y, seed + 2) * 0.2);
}

struct Look {
    std::vector<Rgb> ramp;
    std::function<double(int32_t x, int32_t y)> value;  // 0..1 into the ramp
};

// Names match exactly, in lower case. The returned functions outlive this call, so they must not
// capture locals by reference.
Look LookOf(const std::string& name, uint32_t palette) {
    static const Rgb grass[WORLD_PALETTES][2] = {{Hex(0x2F5A1E), Hex(0x5E8F32)},
                                                 {Hex(0x6B6A2E), Hex(0xA39A52)},
                                                 {Hex(0x1E4A1A), Hex(0x3F7A2A)},
                                                 {Hex(0x54522A), Hex(0x86783C)}};
    static const Rgb gravel[WORLD_PALETTES][2] = {{Hex(0x8A7B62), Hex(0xD2C3A2)},
                                                  {Hex(0x9A6E48), Hex(0xDDB284)},
                                                  {Hex(0x7C7466), Hex(0xC4BBA8)},
                                                  {Hex(0x8C7A5C), Hex(0xCDB692)}};
    const uint32_t p = palette % WORLD_PALETTES;
    if (name == "tarmac")
        return {{Hex(0x2E2E31), Hex(0x4A4A4E), Hex(0x6C6C70)}, [](int32_t x, int32_t y) {
                    return Grain(x, y, 11) * 0.85 + Hash(x, y, 12) * 0.15;
                }};
    if (name == "kerb")
        return {{Hex(0xA01818), Hex(0xD83A30), Hex(0xD8D8D0), Hex(0xFFFFFF)},
                [](int32_t x, int32_t y) {
                    const bool white = (y / 16) % 2 == 1;
                    // Red stripes span 0 to 0.36 and white ones 0.62 to 0.98, skipping most of the
                    // ramp's red-to-white blend.
                    return (white ? 0.62 : 0.0) + Grain(x, y, 21) * 0.36;
                }};
    if (name == "apron")
        return {{Hex(0x5A5A5C), Hex(0x8C8C8E), Hex(0xB0B0B2)}, [](int32_t x, int32_t y) {
                    if (x % 32 == 0 || y % 32 == 0) return 0.1;  // joints
                    return 0.35 + Grain(x, y, 31) * 0.6;
                }};
    if (name == "grass")
        return {{grass[p][0], grass[p][1]}, [](int32_t x, int32_t y) {
                    const double mown = (x / 16) % 2 == 0 ? 0.18 : 0.0;
                    return std::clamp(Grain(x, y, 41) * 0.8 + mown, 0.0, 1.0);
                }};
    if (name == "gravel")
        return {{gravel[p][0], gravel[p][1]}, [](int32_t x, int32_t y) {
                    return Hash(x, y, 51) * 0.6 + Noise(x, y, 8, 52) * 0.4;
                }};
    if (name == "wall")
        return {{Hex(0x6E6E6A), Hex(0xB8B8B0), Hex(0x1C4FA0), Hex(0xE8E8E8)},
                [](int32_t x, int32_t y) {
                    // Tested before the joints so the band runs unbroken across them. 0.66 of a
                    // four-stop ramp is position 1.98, almost exactly the blue third stop.
                    if (y >= 40 && y < 48) return 0.66 + 0.0 * x;  // a painted band
                    if (x % 32 == 0) return 0.05;                  // panel joints
                    return 0.2 + Grain(x, y, 61) * 0.45;
                }};
    if (name == "sky0" || name == "sky1") {
        const bool hazy = name == "sky1";
        return {{hazy ? Hex(0xE8D8B8) : Hex(0xCFE4F4), hazy ? Hex(0x8FA8C8) : Hex(0x5C92D0),
                 hazy ? Hex(0x3E5C94) : Hex(0x1E4C9A)},
                [hazy](int32_t x, int32_t y) {
                    // Row 0 takes the last, deepest stop and the bottom row the palest.
                    const double height = 1.0 - y / static_cast<double>(SIDE - 1);
                    // Only noise above 0.62 makes cloud, pulling the value towards the pale end by
                    // at most 0.38 * 1.6 = 0.61.
                    const double cloud = std::max(0.0, Noise(x, y, 16, hazy ? 71 : 72) - 0.62);
                    return std::clamp(height - cloud * 1.6, 0.0, 1.0);
                }};
    }
    if (name == "rainsky")
        return {{Hex(0xA4A6AA), Hex(0x6E7074), Hex(0x44464C)}, [](int32_t x, int32_t y) {
                    const double height = 1.0 - y / static_cast<double>(SIDE - 1);
                    return std::clamp(height * 0.6 + Noise(x, y, 16, 81) * 0.4, 0.0, 1.0);
                }};
    if (name == "sea1")
        return {{Hex(0x0E2E5A), Hex(0x1E5A8E), Hex(0x9CC8E4)}, [](int32_t x, int32_t y) {
                    // Noise shifts the phase by up to 16 texels, one whole wave, bending the
                    // crests. Four waves fit in SIDE, so the edges still meet.
                    const double wave =
                        std::sin((x + 2 * Noise(x, y, 16, 91) * 8) * 6.2831853 / 16);
                    // About 3% of texels get a glint of 0.4, which can push the sum to 1.25, hence
                    // the clamp.
                    return std::clamp(0.4 + wave * 0.15 + Noise(x, y, 8, 92) * 0.3 +
                                          (Hash(x, y, 93) > 0.97 ? 0.4 : 0.0),
                                      0.0, 1.0);
                }};
    return {{Hex(0x606060), Hex(0x909090)}, [](int32_t x, int32_t y) { return Hash(x, y, 1); }};
}

}  // namespace

std::vector<ResourceEntry> BuildWorldTextures(const std::vector<std::string>& names,
                                              uint32_t palette) {
    std::vector<ResourceEntry> out;
    // Entries keep the order of names, and a repeated name yields a repeated entry.
    for (const std::string& name : names) {
        const Look look = LookOf(name, palette);
        SprImage image;
        image.form = SprForm::Colours256;
        image.width = SIDE;
        image.height = SIDE;
        image.palette = Ramp(look.ramp);
        // Pixels are appended row by row, so y must stay the outer loop.
        for (int32_t y = 0; y < SIDE; ++y)
            for (int32_t x = 0; x < SIDE; ++x)
                image.pixels.push_back(static_cast<uint16_t>(
                    std::lround(std::clamp(look.value(x, y), 0.0, 1.0) * 255)));
        std::string entry = name;
        // The unsigned char cast matters because toupper is undefined for negative values.
        for (char& ch : entry) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        out.push_back({entry + ".SPR", *BuildSpriteSpr(image)});
    }
    return out;
}

}  // namespace tools
