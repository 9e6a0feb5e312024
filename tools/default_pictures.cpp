// The title and loading pictures: a sky, hills, a circuit in perspective, a car seen from behind
// and the game's name lettered in the default fonts' bold face, drawn point by point and written
// as 5:6:5.
#include "tools/default_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/default_fonts.h"
#include "tools/picture_writer.h"

namespace tools {
namespace {

// Lettering masks are drawn at this density too, so one sample step across the picture equals one
// texel of a text block. Rendering cost grows with its square: 3 means nine SceneColour calls a
// pixel.
constexpr int SAMPLES = 3;  // samples per pixel along each axis

struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}
Rgb Mix(Rgb a, Rgb b, float t) {
    return a * (1.0f - t) + b * t;
}
float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Also works with e0 greater than e1, which turns the ramp round: SkyColour passes radius + 1 and
// radius - 1, so for radius 22 a distance of 23 gives 0, 22 gives 0.5 and 21 gives 1. The two
// edges must differ, since their difference is the divisor.
float Smooth(float e0, float e1, float v) {
    const float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
constexpr Rgb Hex(uint32_t rgb) {
    return {static_cast<float>(rgb >> 16 & 255) / 255.0f,
            static_cast<float>(rgb >> 8 & 255) / 255.0f, static_cast<float>(rgb & 255) / 255.0f};
}

// A repeatable value in 0..1 for integer coordinates.
float Hash(int32_t x, int32_t y, uint32_t seed) {
    // The casts to unsigned make negative coordinates and overflowing products wrap in a defined
    // way. The seed keeps the uses apart: 1 to 3 for stars, 7 for asphalt grain, 11 for grass.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // Only the low 24 bits are kept, which a float holds exactly, so the largest value divides to
    // exactly 1 and both ends of the range can occur.
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

// ---- Lettering ----------------------------------------------------------------------------------

struct Point {
    float x = 0, y = 0;
};

struct TextStyle {
    float capHeight = 60;  // pixels from the baseline to the top of a capital
    float slant = 0.22f;   // italic: x moves right by this per unit of height
    float outline = 2.5f;  // outline width in pixels
    Point shadow{5, 6};    // drop shadow offset in pixels
    Rgb top, bottom;       // fill, top to bottom of the capitals
    Rgb edge;              // outline
    float shadowDark = 0.55f;
};

// One line of text: its shapes drawn by FreeType at SAMPLES texels a pixel, as the inside and
// the distance from it (in texels), placed on the picture.
struct TextBlock {
    TextStyle style;
    float left = 0, top = 0;  // the picture position of texel (0, 0)
    int width = 0, height = 0;
    std::vector<uint8_t> inside;
    std::vector<float> distance;
    float capTop = 0;                                    // the picture row of the capitals' top
    float inkWidth = 0;                                  // in pixels
    // Starts inside out, with the minimum above the maximum, so a block that was never laid out
    // fails the bounds test in SceneColour for each sample and draws nothing.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;  // what the block may cover

    float Distance(int x, int y) const {
        // Outside the block counts as infinitely far. The shadow lookup in SceneColour relies on
        // this, because it shifts the texel by the shadow offset and may land off the grid.
        if (x < 0 || y < 0 || x >= width || y >= height) return 1e9f;
        return distance[static_cast<size_t>(y) * width + x];
    }
};

// Two passes of a 3-4 chamfer: distances to the nearest inside texel, near enough to Euclidean
// for an outline.
void Chamfer(TextBlock& b) {
    const int w = b.width, h = b.height;
    std::vector<int> d(static_cast<size_t>(w) * h);
    // 1 << 28 stands for "not reached yet". It is far larger than any real distance here and still
    // leaves room to add 3 or 4 without overflowing an int.
    for (size_t i = 0; i < d.size(); ++i) d[i] = b.inside[i] ? 0 : 1 << 28;
    const auto at = [&](int x, int y) -> int& { return d[static_cast<size_t>(y) * w + x]; };
    // The first pass carries distances right and down, reading only neighbours it has already
    // settled; the second does the same from the opposite corner. Both are needed, as a texel
    // above or to the left of a letter gets its distance only from the second.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int& v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + 3);
            if (y > 0) {
                v = std::min(v, at(x, y - 1) + 3);
                if (x > 0) v = std::min(v, at(x - 1, y - 1) + 4);
                if (x + 1 < w) v = std::min(v, at(x + 1, y - 1) + 4);
            }
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            int& v = at(x, y);
            if (x + 1 < w) v = std::min(v, at(x + 1, y) + 3);
            if (y + 1 < h) {
                v = std::min(v, at(x, y + 1) + 3);
                if (x + 1 < w) v = std::min(v, at(x + 1, y + 1) + 4);
                if (x > 0) v = std::min(v, at(x - 1, y + 1) + 4);
            }
        }
    }
    b.distance.resize(d.size());
    // A straight step costs 3 and a diagonal 4, so dividing by 3 gives texels: 1.0 straight, about
    // 1.33 diagonal. Inside texels stay exactly 0, which SceneColour tests with an equality.
    for (size_t i = 0; i < d.size(); ++i) b.distance[i] = static_cast<float>(d[i]) / 3.0f;
}

// The line drawn in the bold face with its ink's left edge at `left` and the capitals' top at
// `top`. The face is one of Debian's, so it is always there when the builder runs; without it
// the picture has no lettering.
TextBlock LayOut(const std::string& text, float left, float top, const TextStyle& style) {
    TextBlock block;
    block.style = style;
    // Converts the wanted capital height into the pixel size for the font, in texels: a capHeight
    // of 82 gives 82 * 3 / 0.729, rounded to 337.
    const int pixels = static_cast<int>(std::lround(style.capHeight * SAMPLES / 0.729f));
    const std::optional<TextMask> mask =
        RenderTextMask(DEJAVU_SANS_BOLD, text, pixels, style.slant);
    // The empty block keeps its inside-out bounds. Banners placed from its x0 end up with a left
    // edge near 1e9, so they disappear along with the text.
    if (!mask || mask->width == 0) return block;
    // Space round the ink for the outline and the shadow, since SceneColour draws nothing of the
    // text beyond the block. For the 82-pixel title the outline is 3.69 and the larger shadow
    // offset 7.38, so the margin is ceil(33.21) + 2 = 36 texels, or 12 pixels a side.
    const int margin = static_cast<int>(std::ceil(
                           (style.outline + std::max(style.shadow.x, style.shadow.y)) * SAMPLES)) +
                       2;
    block.width = mask->width + 2 * margin;
    block.height = mask->height + 2 * margin;
    block.inside.assign(static_cast<size_t>(block.width) * block.height, 0);
    for (int y = 0; y < mask->height; ++y) {
        for (int x = 0; x < mask->width; ++x) {
            // Coverage is cut at half to a plain yes or no, because the distance pass needs a hard
            // edge. Smooth edges come back when Render averages its samples.
            block.inside[static_cast<size_t>(y + margin) * block.width + x + margin] =
                mask->coverage[static_cast<size_t>(y) * mask->width + x] >= 128;
        }
    }
    Chamfer(block);
    const float texel = 1.0f / SAMPLES;
    block.left = left - static_cast<float>(margin) * texel;
    block.capTop = top;
    // The capitals' top lies at texel row margin + baseline - capHeight of the block, so moving
    // the block up by that many texels puts it exactly on `top`.
    block.top = top - static_cast<float>(margin + mask->baseline - mask->capHeight) * texel;
    block.inkWidth = static_cast<float>(mask->width) * texel;
    block.x0 = block.left;
    block.y0 = block.top;
    block.x1 = block.left + static_cast<float>(block.width) * texel;
    block.y1 = block.top + static_cast<float>(block.height) * texel;
    return block;
}

// The ink width is known only after layout, so the line is laid out at 0 and then moved. left, x0
// and x1 must move together: the bounds decide which samples are looked at and left decides which
// texel they read.
TextBlock LayOutCentred(const std::string& text, float centreX, float top, const TextStyle& style) {
    TextBlock block = LayOut(text, 0, top, style);
    const float shift = centreX - block.inkWidth / 2;
    block.left += shift;
    block.x0 += shift;
    block.x1 += shift;
    return block;
}

// ---- The scene ---------------------------------------------------------------------------------

struct Cloud {
    float x, y, rx, ry;
};

// The coordinates are those of the bottom edge; SceneColour moves higher rows to the right. alpha
// is the strength of the fill over the scene, while the stripe is painted solid along the top and
// bottom three pixels.
struct Banner {
    float x0, y0, x1, y1;  // a slanted band behind a line of text
    Rgb colour;
    float alpha;
    Rgb stripe;
};

struct Scene {
    // Sky and light.
    Rgb skyTop, skyHorizon;
    float skyCurve = 1.0f;  // how quickly the top colour gives way to the horizon colour
    Rgb sun;
    // A radius of 0 switches off both the disc and its glow, whatever the other sun values hold.
    float sunX = -1000, sunY = 0, sunRadius = 0, sunGlow = 0;
    bool stars = false;
    Rgb cloudLit, cloudShade;
    std::vector<Cloud> clouds;
    // Land.
    float horizon = 262;
    Rgb hillFar, hillNear, haze;
    // Added to the phases of the sine waves in HillHeight, so each value gives a different skyline
    // from the same formulas.
    float hillSeed = 0;
    bool mesas = false;
    Rgb grassA, grassB, asphalt, kerbA{Hex(0xD42020)}, kerbB{Hex(0xF2F2F2)}, paint{Hex(0xF0F0F0)};
    // Distance in metres over which haze builds up: at z equal to fog about 63 percent of the
    // ground colour has turned to haze. A smaller value means thicker air.
    float fog = 110;
    float lightFalloff = 0;  // night: the road darkens with distance
    // The circuit.
    float curve = 0.004f;  // lateral offset per square metre of distance
    // Sideways camera position in metres. GroundColour subtracts it from the road's centre, so a
    // negative value moves the road to the right in the picture.
    float camX = 0;
    bool startLine = false;
    // The car.
    bool car = true;
    // carX and carBase are the picture position of the point on the road below the car's middle;
    // carScale is the number of pixels in one car unit, so the car is a little over twice that
    // wide.
    float carX = 320, carBase = 452, carScale = 104;
    Rgb livery, livery2;
    // Writing.
    std::vector<Banner> banners;
    std::vector<TextBlock> text;
    float vignette = 0.28f;
};

constexpr float FOCAL = 430;
constexpr float CAMERA_HEIGHT = 2.6f;
constexpr float ROAD_HALF = 4.6f;
constexpr float KERB = 0.75f;

// Height of the skyline above the horizon in pixels. The near hills range from -1 to 21; where
// they dip below zero the ground simply covers them, because SceneColour tests the ground first.
float HillHeight(const Scene& s, float x, bool near) {
    const float p = s.hillSeed;
    if (near) {
        return 10 + 7 * std::sin(x * 0.017f + 2.0f + p) + 4 * std::sin(x * 0.043f + 1.0f + p * 2);
    }
    if (s.mesas) {
        const float m = std::sin(x * 0.012f + p) + 0.5f * std::sin(x * 0.029f + 1.7f * p);
        // The narrow step from 0.2 to 0.45 turns a smooth wave into flat tops at 40 and flat
        // floors at 14, with steep sides between.
        return 14 + 26 * Smooth(0.2f, 0.45f, m);
    }
    // One minus the absolute sine makes sharp peaks where the sine crosses zero, and squaring it
    // narrows them and widens the valleys.
    const float ridge = 1.0f - std::fabs(std::sin(x * 0.0105f + p));
    return 16 + 26 * ridge * ridge + 7 * std::sin(x * 0.037f + 0.4f + p) +
           3 * std::sin(x * 0.09f + p);
}

Rgb SkyColour(const Scene& s, float x, float y) {
    const float t = Clamp01(y / s.horizon);
    // An exponent above 1 holds the top colour longer: halfway down, 1.6 gives only 33 percent of
    // the horizon colour, where 1.0 would give 50.
    Rgb c = Mix(s.skyTop, s.skyHorizon, std::pow(t, s.skyCurve));
    // One possible star in each 14-pixel cell, lit in roughly 45 percent of them. The centre stays
    // between 0.2 and 0.8 of the cell, at least 2.8 pixels from its border, so a star of radius
    // 1.2 never crosses into the next cell and only the sample's own cell needs checking.
    if (s.stars && y < s.horizon - 30) {
        const int32_t cx = static_cast<int32_t>(std::floor(x / 14)),
                      cy = static_cast<int32_t>(std::floor(y / 14));
        const float sx = (static_cast<float>(cx) + 0.2f + 0.6f * Hash(cx, cy, 1)) * 14;
        const float sy = (static_cast<float>(cy) + 0.2f + 0.6f * Hash(cx, cy, 2)) * 14;
        const float bright = Hash(cx, cy, 3);
        const float d = std::hypot(x - sx, y - sy);
        if (bright > 0.55f) c = Mix(c, Hex(0xFFF8E8), Clamp01(1.2f - d) * (bright - 0.3f));
    }
    if (s.sunRadius > 0) {
        const float d = std::hypot(x - s.sunX, y - s.sunY);
        // The glow is added and may push a channel above 1; Render clamps it at the end. It falls
        // to 37 percent at three radii from the centre.
        c = c + s.sun * (s.sunGlow * std::exp(-d / (s.sunRadius * 3.0f)));
        c = Mix(c, s.sun, Smooth(s.sunRadius + 1, s.sunRadius - 1, d));
    }
    float density = 0;
    for (const Cloud& cl : s.clouds) {
        const float dx = (x - cl.x) / cl.rx, dy = (y - cl.y) / cl.ry;
        // Summing the soft ellipses lets neighbouring clouds merge into one shape instead of
        // overlapping with visible edges.
        density += std::exp(-(dx * dx + dy * dy) * 2.2f);
    }
    if (density > 0.01f) {
        const float shade = Clamp01(0.5f + density * 0.25f - 0.5f * Clamp01((y - 60) / 200));
        // A lone cloud starts to show at density 0.45, about 0.6 of its radii from the centre, and
        // is full at 0.85, about 0.27. So the radii in the scenes are larger than the cloud looks.
        c = Mix(c, Mix(s.cloudShade, s.cloudLit, shade), Smooth(0.45f, 0.85f, density) * 0.92f);
    }
    return c;
}

Rgb GroundColour(const Scene& s, float x, float y) {
    // Perspective of a flat plane: 1118 / (y - horizon) metres. Callers must pass y below the
    // horizon line, as y equal to it would divide by zero. The samples lie at sixths and halves of
    // a pixel and the horizon is the whole number 262, so the two never meet.
    const float z = CAMERA_HEIGHT * FOCAL / (y - s.horizon);
    const float centre = s.curve * z * z - s.camX;
    // The column is turned into metres at that distance, then measured from the road's centre. The
    // absolute value makes the road symmetrical, so one test serves both edges.
    const float u = std::fabs((x - 320) * z / FOCAL - centre);
    // Stripes get thinner than a sample far away and would flicker into moiré, so their contrast
    // falls in a straight line, to half at 80 metres and none at 160, leaving the average of the
    // two colours.
    const float contrast = Clamp01(1.0f - z / 160);
    const auto band = [z](float length) {
        return static_cast<int64_t>(std::floor(z / length)) % 2 == 0;
    };
    Rgb c;
    if (u < ROAD_HALF) {
        const float grain = Hash(static_cast<int32_t>(x * 2), static_cast<int32_t>(y * 2), 7);
        c = s.asphalt * (0.94f + 0.1f * grain * contrast);
        if (u > ROAD_HALF - 0.28f && u < ROAD_HALF - 0.12f) c = s.paint;
        if (u < 0.09f && band(5.0f)) c = Mix(c, s.paint, 0.9f);
        // With the horizon at 262 this band of distance covers roughly rows 368 to 386 of the
        // picture.
        if (s.startLine && z > 9.0f && z < 10.6f) {
            const float q = 0.8f;
            const bool chequer =
                (static_cast<int64_t>(std::floor(((x - 320) * z / FOCAL - centre) / q)) +
                 static_cast<int64_t>(std::floor(z / q))) %
                    2 ==
                0;
            c = chequer ? Hex(0xF4F4F4) : Hex(0x141414);
        }
    } else if (u < ROAD_HALF + KERB) {
        c = band(2.0f) ? s.kerbA : s.kerbB;
        c = Mix(Mix(s.kerbA, s.kerbB, 0.5f), c, contrast);
    } else {
        c = band(7.0f) ? s.grassA : s.grassB;
        c = Mix(Mix(s.grassA, s.grassB, 0.5f), c, contrast);
        c = c * (0.95f + 0.08f * Hash(static_cast<int32_t>(x), static_cast<int32_t>(y), 11));
    }
    // Darkening comes before the haze, so the far road fades to the haze colour and not to black.
    // At night, 45 metres away, the surface keeps 37 percent of its light and is then mixed with
    // 20 percent haze.
    if (s.lightFalloff > 0) c = c * std::exp(-z / s.lightFalloff);
    return Mix(c, s.haze, 1.0f - std::exp(-z / s.fog));
}

// Signed distance to a box with rounded corners (negative inside).
float RoundBox(float x, float y, float cx, float cy, float hx, float hy, float r) {
    const float qx = std::fabs(x - cx) - hx + r, qy = std::fabs(y - cy) - hy + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           r;
}

// The car seen from behind, in its own units: x across (-1 to 1), y up from the road.
bool CarColour(const Scene& s, float px, float py, Rgb& out) {
    const float x = (px - s.carX) / s.carScale, y = (s.carBase - py) / s.carScale;
    // Folding the left half onto the right means each wheel, end plate and side pod is described
    // once.
    const float ax = std::fabs(x);
    if (ax > 1.25f || y < -0.2f || y > 1.2f) return false;
    const Rgb dark = Hex(0x17181C), rubber = Hex(0x0C0C0E);
    const float lift = 0.82f + 0.3f * Clamp01(y);  // light from above
    // Rain light.
    if (RoundBox(x, y, 0, 0.24f, 0.07f, 0.035f, 0.015f) < 0) {
        out = Hex(0xFF3020);
        return true;
    }
    // Rear wing: main plane, flap, end plates and the pillar.
    if (ax > 0.76f && ax < 0.84f && y > 0.5f && y < 1.08f) {
        out = s.livery * (lift * 0.8f);
        return true;
    }
    if (ax < 0.77f && y > 0.93f && y < 1.04f) {
        out = Mix(s.livery2, Hex(0xFFFFFF), Smooth(1.0f, 1.04f, y) * 0.35f) * lift;
        return true;
    }
    if (ax < 0.77f && y > 0.84f && y < 0.905f) {
        out = s.livery * lift;
        return true;
    }
    if (ax < 0.035f && y > 0.45f && y <= 0.93f) {
        out = dark;
        return true;
    }
    // Rear tyres, with a lighter shoulder and the tread bands.
    if (RoundBox(ax, y, 0.81f, 0.33f, 0.19f, 0.33f, 0.09f) < 0) {
        const float shoulder = Smooth(0.66f, 0.98f, ax) * 0.18f;
        out = rubber + Rgb{shoulder, shoulder, shoulder * 1.1f};
        if (std::fabs(y - 0.33f) < 0.012f) out = Hex(0x303036);
        return true;
    }
    // Diffuser with its fences.
    if (ax < 0.5f && y > 0.02f && y < 0.17f) {
        // Adding 0.05 before the remainder puts the fences at 0.05, 0.15, 0.25 and so on from the
        // middle, each 0.018 wide.
        out = std::fmod(ax + 0.05f, 0.1f) < 0.018f ? Hex(0x3A3C44) : Hex(0x202228);
        return true;
    }
    // Engine cover and air box, tapering upwards, with a stripe down the middle.
    const float coverHalf = 0.36f - 0.27f * Clamp01((y - 0.17f) / 0.78f);
    if (y > 0.17f && y < 0.98f && ax < coverHalf) {
        const bool stripe = ax < coverHalf * 0.28f;
        out = (stripe ? s.livery2 : s.livery) * (lift * (1.0f - 0.25f * ax / coverHalf));
        if (y > 0.86f && ax < 0.06f) out = dark;  // the intake
        return true;
    }
    // Side pods between the wheels.
    if (ax < 0.64f && y > 0.1f && y < 0.42f - 0.1f * Clamp01((ax - 0.36f) / 0.28f)) {
        out = s.livery * (lift * 0.85f);
        return true;
    }
    // Front tyres, farther away and partly hidden.
    if (RoundBox(ax, y, 0.62f, 0.5f, 0.13f, 0.17f, 0.06f) < 0) {
        out = rubber + Rgb{0.03f, 0.03f, 0.035f};
        return true;
    }
    // Shadow on the road.
    const float sx = x / 1.15f, sy = (y + 0.01f) / 0.08f;
    if (sx * sx + sy * sy < 1.0f) {
        // Ordinary colours here have no negative channel, so a negative red can serve as a signal.
        // SceneColour must check for it before using the colour; it then keeps 35 percent of the
        // ground's brightness.
        out = Rgb{-1, 0, 0};  // marks "darken what lies below"
        return true;
    }
    return false;
}

// Colour of one sample point, built from back to front: land or sky, car, banners, text, then the
// vignette over everything. Later layers read the colour below them, so changing the order changes
// the picture.
Rgb SceneColour(const Scene& s, float x, float y) {
    Rgb c;
    const float farHill = s.horizon - HillHeight(s, x, false);
    const float nearHill = s.horizon - HillHeight(s, x, true);
    // The tests run from near to far, so the ground hides the hills and the near hills hide the
    // far ones, even where the far skyline is the lower.
    if (y >= s.horizon) {
        c = GroundColour(s, x, y);
    } else if (y >= nearHill) {
        c = Mix(s.hillNear, s.haze, 0.25f * Clamp01((s.horizon - y) / 30));
    } else if (y >= farHill) {
        c = Mix(s.hillFar, s.haze, 0.35f + 0.3f * Clamp01((y - farHill) / 40));
    } else {
        c = SkyColour(s, x, y);
    }
    if (s.car) {
        Rgb car;
        if (CarColour(s, x, y, car)) c = car.r < 0 ? c * 0.35f : car;
    }
    for (const Banner& b : s.banners) {
        // The band leans like the italic text: no shift at the bottom edge, 0.35 pixels more for
        // each row above it. The 46-pixel loading banner is 16.1 pixels farther right at its top.
        const float lean = (b.y1 - y) * 0.35f;
        if (y >= b.y0 && y < b.y1 && x >= b.x0 + lean && x < b.x1 + lean) {
            c = Mix(c, b.colour, b.alpha);
            if (y < b.y0 + 3 || y >= b.y1 - 3) c = b.stripe;
        }
    }
    for (const TextBlock& t : s.text) {
        if (x < t.x0 || x >= t.x1 || y < t.y0 || y >= t.y1) continue;
        // The bounds test above ensures that x is not left of the block, so the cast, which cuts
        // towards zero, rounds down as needed.
        const int mx = static_cast<int>((x - t.left) * SAMPLES);
        const int my = static_cast<int>((y - t.top) * SAMPLES);
        // Distances are stored in texels, so the outline width has to be scaled as well: 3.69
        // pixels become about 11 texels.
        const float reach = t.style.outline * SAMPLES;
        const float d = t.Distance(mx, my);
        if (d == 0.0f) {
            const float v = Clamp01((y - t.capTop) / t.style.capHeight);
            c = Mix(t.style.top, t.style.bottom, v);
            if (std::fabs(v - 0.5f) < 0.02f) c = c * 0.88f;  // a chrome line across the middle
        } else if (d <= reach) {
            // The letter is tested first, then its outline, then the shadow. The shadow repeats
            // the outlined shape by looking up the texel one shadow offset up and to the left, and
            // it only darkens what is already there.
            c = t.style.edge;
        } else if (t.Distance(mx - static_cast<int>(t.style.shadow.x * SAMPLES),
                              my - static_cast<int>(t.style.shadow.y * SAMPLES)) <= reach) {
            c = c * (1.0f - t.style.shadowDark);
        }
    }
    // In the corners the sum of squares is 0.64 + 0.64 = 1.28, so the default vignette of 0.28
    // leaves about 64 percent of the brightness there.
    const float dx = (x - 320) / 400, dy = (y - 240) / 300;
    return c * (1.0f - s.vignette * (dx * dx + dy * dy));
}

// Renders the scene with supersampling and an ordered dither into 5:6:5.
std::vector<uint16_t> Render(const Scene& s) {
    static constexpr std::array<float, 16> bayer = {0, 8,  2, 10, 12, 4, 14, 6,
                                                    3, 11, 1, 9,  15, 7, 13, 5};
    std::vector<uint16_t> pixels(PICTURE_PIXELS);
    for (uint32_t py = 0; py < PICTURE_HEIGHT; ++py) {
        for (uint32_t px = 0; px < PICTURE_WIDTH; ++px) {
            Rgb sum;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    const float x =
                        static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / SAMPLES;
                    const float y =
                        static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / SAMPLES;
                    sum = sum + SceneColour(s, x, y);
                }
            }
            const Rgb c = sum * (1.0f / (SAMPLES * SAMPLES));
            // Gives sixteen evenly spaced offsets from about -0.47 to 0.47, one for each place in
            // a 4 by 4 tile. A level of 10.25 is rounded up to 11 only where the offset reaches
            // 0.25, in 4 of 16 pixels, so the tile averages 10.25.
            const float d = (bayer[(py % 4) * 4 + px % 4] + 0.5f) / 16.0f - 0.5f;
            const auto level = [d](float v, int levels) {
                // Offsets stay below half a level, so pure black and pure white come out even,
                // without dither dots. Values above 1 from the sun's glow are cut off first.
                return static_cast<uint32_t>(
                    std::clamp(std::floor(Clamp01(v) * static_cast<float>(levels) + 0.5f + d), 0.0f,
                               static_cast<float>(levels)));
            };
            pixels[py * PICTURE_WIDTH + px] =
                static_cast<uint16_t>(level(c.r, 31) << 11 | level(c.g, 63) << 5 | level(c.b, 31));
        }
    }
    return pixels;
}

// ---- The pictures ------------------------------------------------------------------------------

TextStyle TitleStyle(float capHeight) {
    TextStyle t;
    t.capHeight = capHeight;
    t.top = Hex(0xFFF6D8);
    t.bottom = Hex(0xFF9A1E);
    t.edge = Hex(0x0D0F1C);
    t.outline = std::max(2.0f, capHeight * 0.045f);
    t.shadow = {capHeight * 0.07f, capHeight * 0.09f};
    return t;
}

TextStyle PlainStyle(float capHeight, Rgb fill) {
    TextStyle t;
    t.capHeight = capHeight;
    t.slant = 0.18f;
    t.top = fill;
    t.bottom = Mix(fill, Hex(0xB8C0D0), 0.45f);
    t.edge = Hex(0x0B0C14);
    t.outline = std::max(1.6f, capHeight * 0.06f);
    t.shadow = {capHeight * 0.07f, capHeight * 0.08f};
    return t;
}

// The base for the title and the loading pictures. LoadingScene overrides fields of it, so a
// change here also shows in each picture that does not set that field itself, above all number 3.
Scene SunsetScene() {
    Scene s;
    s.skyTop = Hex(0x141A4A);
    s.skyHorizon = Hex(0xFF9A50);
    s.skyCurve = 1.6f;
    s.sun = Hex(0xFFE3A0);
    s.sunX = 468;
    s.sunY = 238;
    s.sunRadius = 22;
    s.sunGlow = 0.55f;
    s.cloudLit = Hex(0xFFB888);
    s.cloudShade = Hex(0x6A4A78);
    s.clouds = {{120, 150, 110, 14}, {210, 162, 90, 10}, {520, 118, 120, 12}, {600, 170, 70, 9}};
    s.hillFar = Hex(0x5B3D6E);
    s.hillNear = Hex(0x2E2440);
    s.haze = Hex(0xE08A6A);
    s.grassA = Hex(0x3E6A2A);
    s.grassB = Hex(0x345C24);
    s.asphalt = Hex(0x4A4652);
    s.livery = Hex(0xC8141E);
    s.livery2 = Hex(0xF4F4F4);
    return s;
}

Scene TitleScene() {
    Scene s = SunsetScene();
    s.curve = 0.0035f;
    s.camX = -0.4f;
    s.startLine = true;
    s.carBase = 446;
    s.carScale = 112;
    TextStyle big = TitleStyle(82.0f);
    s.text.push_back(LayOutCentred("KESTREL", 320, 60, big));
    TextStyle sub = PlainStyle(26.0f, Hex(0xFFFFFF));
    // Laid out before the banner, which takes its width from the text's bounds. Banners are drawn
    // before all text, so the order of the two lists does not matter.
    const TextBlock subtitle = LayOutCentred("GRAND PRIX", 320, 176, sub);
    s.banners.push_back(
        {subtitle.x0 - 46, 164, subtitle.x1 + 34, 214, Hex(0x0A0C18), 0.62f, Hex(0xD42020)});
    s.text.push_back(subtitle);
    return s;
}

Scene LoadingScene(int number) {
    Scene s = SunsetScene();
    switch (number) {
        // Any other number falls into the morning scene.
        default:
        case 1:  // morning
            s.skyTop = Hex(0x3C78D8);
            s.skyHorizon = Hex(0xD8E6F0);
            s.skyCurve = 0.9f;
            s.sun = Hex(0xFFFBEA);
            s.sunX = 560;
            s.sunY = 84;
            s.sunRadius = 18;
            s.sunGlow = 0.8f;
            s.cloudLit = Hex(0xFFFFFF);
            s.cloudShade = Hex(0xA8B8CC);
            s.clouds = {{330, 110, 130, 16}, {420, 96, 80, 12}, {560, 150, 100, 10}};
            s.hillFar = Hex(0x6C8CA8);
            s.hillNear = Hex(0x3E6A46);
            s.haze = Hex(0xC8D8E4);
            s.grassA = Hex(0x4C8A32);
            s.grassB = Hex(0x427C2C);
            s.asphalt = Hex(0x55585E);
            s.curve = -0.004f;
            s.livery = Hex(0x1E50C8);
            s.livery2 = Hex(0xF4F4F4);
            break;
        case 2:  // noon, on the grid
            s.skyTop = Hex(0x1A4EB8);
            s.skyHorizon = Hex(0xA8CCEC);
            s.skyCurve = 0.8f;
            // No sun in this scene, so the sunset's sun colour, position and glow stay in the
            // fields without effect.
            s.sunRadius = 0;
            s.cloudLit = Hex(0xFFFFFF);
            s.cloudShade = Hex(0xB0C0D8);
            s.clouds = {{140, 80, 120, 18}, {500, 140, 140, 14}};
            s.hillFar = Hex(0x7896B0);
            s.hillNear = Hex(0x3A6A3A);
            s.haze = Hex(0xB8D0E4);
            s.grassA = Hex(0x4E9634);
            s.grassB = Hex(0x448630);
            s.asphalt = Hex(0x5A5C62);
            s.curve = 0.0025f;
            s.startLine = true;
            s.livery = Hex(0xF0C814);
            s.livery2 = Hex(0x18181C);
            s.hillSeed = 1.3f;
            break;
        case 3:  // sunset
            s.curve = -0.0045f;
            s.sunX = 150;
            s.livery = Hex(0x127A3A);
            s.livery2 = Hex(0xE8C040);
            s.hillSeed = 2.1f;
            break;
        case 4:  // dusk
            s.skyTop = Hex(0x1A1034);
            s.skyHorizon = Hex(0xE0709A);
            s.skyCurve = 1.3f;
            s.sun = Hex(0xFFC0B0);
            s.sunX = 380;
            s.sunY = 250;
            s.sunRadius = 16;
            s.sunGlow = 0.4f;
            s.cloudLit = Hex(0xF0A0B8);
            s.cloudShade = Hex(0x3A2A58);
            s.clouds = {{250, 140, 150, 10}, {480, 190, 90, 7}};
            s.hillFar = Hex(0x3C2A5A);
            s.hillNear = Hex(0x1C1630);
            s.haze = Hex(0xB06A8C);
            s.grassA = Hex(0x2E4A30);
            s.grassB = Hex(0x284228);
            s.asphalt = Hex(0x3E3C48);
            s.curve = 0.005f;
            s.livery = Hex(0xB8BCC8);
            s.livery2 = Hex(0xD01830);
            s.hillSeed = 0.7f;
            break;
        case 5:  // night under the lights
            s.skyTop = Hex(0x03040E);
            s.skyHorizon = Hex(0x1C2444);
            s.skyCurve = 1.0f;
            s.stars = true;
            s.sun = Hex(0xE8ECFF);
            s.sunX = 520;
            s.sunY = 70;
            s.sunRadius = 14;
            s.sunGlow = 0.25f;
            s.clouds.clear();
            s.hillFar = Hex(0x10142A);
            s.hillNear = Hex(0x080A16);
            s.haze = Hex(0x141A30);
            s.grassA = Hex(0x2C5830);
            s.grassB = Hex(0x264C2A);
            s.asphalt = Hex(0x5C6070);
            s.lightFalloff = 45;
            s.fog = 200;
            s.curve = -0.003f;
            s.livery = Hex(0xF2F2F6);
            s.livery2 = Hex(0x2040D0);
            s.hillSeed = 3.3f;
            break;
        case 6:  // overcast
            s.skyTop = Hex(0x59606C);
            s.skyHorizon = Hex(0xB4BAC2);
            s.skyCurve = 0.9f;
            s.sunRadius = 0;
            s.cloudLit = Hex(0xC8CCD2);
            s.cloudShade = Hex(0x6A707C);
            s.clouds = {{100, 60, 200, 26}, {420, 90, 220, 22}, {300, 170, 180, 12}};
            s.hillFar = Hex(0x6A7480);
            s.hillNear = Hex(0x3C4A40);
            s.haze = Hex(0xA6ACB4);
            s.grassA = Hex(0x3E6A3A);
            s.grassB = Hex(0x386036);
            s.asphalt = Hex(0x3A3C42);
            s.curve = 0.0038f;
            s.fog = 70;
            s.livery = Hex(0xF07818);
            s.livery2 = Hex(0x1A3A8C);
            s.hillSeed = 4.0f;
            break;
        case 7:  // desert
            s.skyTop = Hex(0x2E6CC0);
            s.skyHorizon = Hex(0xF4D8A4);
            s.skyCurve = 1.1f;
            s.sun = Hex(0xFFF8E0);
            s.sunX = 560;
            s.sunY = 60;
            s.sunRadius = 18;
            s.sunGlow = 0.5f;
            s.clouds.clear();
            s.mesas = true;
            s.hillFar = Hex(0xB0603A);
            s.hillNear = Hex(0x8A4A2C);
            s.haze = Hex(0xE8C89A);
            s.grassA = Hex(0xD2A468);
            s.grassB = Hex(0xC8985E);
            s.asphalt = Hex(0x5A5450);
            s.curve = -0.0035f;
            s.livery = Hex(0xE8E8EC);
            s.livery2 = Hex(0xC81E1E);
            s.hillSeed = 5.2f;
            break;
    }
    TextStyle logo = TitleStyle(38.0f);
    s.text.push_back(LayOut("KESTREL", 34, 30, logo));
    TextStyle label = PlainStyle(21.0f, Hex(0xFFFFFF));
    TextBlock loading = LayOut("LOADING...", 0, 423, label);
    // Aligns the ink's right edge at column 586, whatever the width of the text. As in
    // LayOutCentred, left, x0 and x1 take the same shift.
    const float shift = 586 - loading.inkWidth;
    loading.left += shift;
    loading.x0 += shift;
    loading.x1 += shift;
    // Reads the bounds after the shift, so the band starts 30 pixels left of the block's final
    // position.
    s.banners.push_back({loading.x0 - 30, 410, 700, 456, Hex(0x0A0C18), 0.66f, Hex(0xD42020)});
    s.text.push_back(std::move(loading));
    // Set after the switch, so these three values replace anything a single scene would assign to
    // them.
    s.carX = number % 2 == 0 ? 236 : 262;
    s.carBase = 440;
    s.carScale = 96;
    return s;
}

}  // namespace

std::vector<uint16_t> DrawTitlePicture() {
    return Render(TitleScene());
}

std::vector<uint16_t> DrawLoadingPicture(int number) {
    // An out-of-range number draws picture 1 and reports no error.
    if (number < 1 || number > LOADING_PICTURE_COUNT) number = 1;
    return Render(LoadingScene(number));
}

std::vector<ResourceEntry> DefaultPictureEntries() {
    std::vector<ResourceEntry> entries;
    entries.push_back({"LICENSE.SPR", *BuildPicture(DrawTitlePicture())});
    for (int n = 1; n <= LOADING_PICTURE_COUNT; ++n) {
        // "LOADING" and ".SPR" take 11 characters, which leaves room for a number of four digits
        // and the terminator.
        char name[16];
        std::snprintf(name, sizeof name, "LOADING%d.SPR", n);
        entries.push_back({name, *BuildPicture(DrawLoadingPicture(n))});
    }
    return entries;
}

// All pictures are rendered and built in memory before the call that writes them. The result and
// the error text are those of WriteResourceSet.
bool WriteDefaultPictures(const std::string& dataRoot, std::string* error) {
    return WriteResourceSet(dataRoot + "/INGAME", "PICTURES", DefaultPictureEntries(), error);
}

}  // namespace tools
