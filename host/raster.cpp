// The card's software rasterizer: exact integer edge walking, attribute planes and span kernels.
#include "host/raster.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::raster {
namespace {

constexpr double COORD_LIMIT = 16384.0;
constexpr float TEXEL_LIMIT = 4096.0f;  // a multiple of every texture size

constexpr uint8_t STIPPLE[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
    int64_t q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}
int64_t CeilDiv(int64_t n, int64_t d) {
    return -FloorDiv(-n, d);
}

float LimitTexel(float t) {
    t = t > -TEXEL_LIMIT ? t : -TEXEL_LIMIT;  // NaN becomes the lower limit
    return t < TEXEL_LIMIT ? t : TEXEL_LIMIT;
}
// floor(t) for a texel coordinate, offset by a multiple of every texture size (wraps the same).
uint32_t TexelIndex(float t) {
    return static_cast<uint32_t>(static_cast<int32_t>(LimitTexel(t) + TEXEL_LIMIT));
}
// floor(t * 256), offset likewise: texel index in the high bits, 8-bit fraction in the low.
uint32_t TexelFixed8(float t) {
    return static_cast<uint32_t>(static_cast<int32_t>((LimitTexel(t) + TEXEL_LIMIT) * 256.0f));
}

uint32_t Expand5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

bool Compare(uint32_t func, uint32_t left, uint32_t right) {
    switch (func) {
        case CMP_NEVER:
            return false;
        case CMP_LESS:
            return left < right;
        case CMP_EQUAL:
            return left == right;
        case CMP_LESSEQUAL:
            return left <= right;
        case CMP_GREATER:
            return left > right;
        case CMP_NOTEQUAL:
            return left != right;
        case CMP_GREATEREQUAL:
            return left >= right;
        default:
            return true;
    }
}

uint32_t BlendFactor(uint32_t factor, uint32_t alpha) {
    switch (factor) {
        case BLEND_ZERO:
            return 0;
        case BLEND_SRCALPHA:
            return alpha;
        case BLEND_INVSRCALPHA:
            return 255 - alpha;
        default:
            return 255;
    }
}

struct Plane {
    float base = 0, dx = 0, dy = 0;  // value at the origin vertex and its gradients
};

// Everything a span kernel needs, made once per triangle.
struct SpanState {
    uint8_t* colourBase;
    int32_t colourPitch;
    uint8_t* depthBase;
    int32_t depthPitch;
    uint32_t redShift, greenShift, blueShift, redBits, greenBits, blueBits;
    // A channel times 256 (16 bits) becomes its field by a right shift and a mask.
    uint32_t redDrop, greenDrop, blueDrop, redMask, greenMask, blueMask;
    float ox, oy;
    Plane z, w, u, v;
    alignas(16) float shadeBase[4], shadeDx[4], shadeDy[4];  // red, green, blue, alpha
    const uint16_t* texels;
    uint32_t widthLog2, widthMask, heightMask;
    uint32_t keyValue;  // 0x10000 (never a texel) when the texture is not keyed
    bool hasAlpha;
    uint8_t alphaDrop[2];  // nearest texel alpha 0 / 255 fails the alpha test
    bool alphaTest;
    uint32_t alphaFunc, alphaRef;
    bool blend, stipple, zWrite;
    uint32_t srcBlend, destBlend, zFunc;
};

uint16_t* Row16(uint8_t* base, int32_t pitch, int32_t y) {
    return reinterpret_cast<uint16_t*>(base + static_cast<intptr_t>(y) * pitch);
}

// A channel stepped along a span in 16.16 fixed point between its values at the first and the
// last pixel, each limited to lo..hi first; the limits keep the stepped values within range.
struct Stepped {
    uint32_t value, step;
};
Stepped StepChannel(const Plane& p, float ex0, float ex1, float ey, float inv, float lo, float hi) {
    float first = p.base + ex0 * p.dx + ey * p.dy;
    float last = p.base + ex1 * p.dx + ey * p.dy;
    first = first > lo ? first : lo;  // NaN becomes lo
    first = first < hi ? first : hi;
    last = last > lo ? last : lo;
    last = last < hi ? last : hi;
    const auto step = static_cast<int64_t>((last - first) * inv * 65536.0f);
    return {static_cast<uint32_t>(first * 65536.0f), static_cast<uint32_t>(step)};
}
constexpr float COLOUR_LO = 1.0f / 64.0f, COLOUR_HI = 255.98f;
constexpr float DEPTH_LO = 1.0f / 64.0f, DEPTH_HI = 65535.98f;

// StepChannel for the four colour channels at once where the processor allows (same bits).
void StepColours(const SpanState& s, float ex0, float ex1, float ey, float inv, Stepped* out) {
#if defined(__SSE2__)
    const __m128 base = _mm_load_ps(s.shadeBase), dx = _mm_load_ps(s.shadeDx);
    const __m128 dy = _mm_mul_ps(_mm_set1_ps(ey), _mm_load_ps(s.shadeDy));
    const __m128 lo = _mm_set1_ps(COLOUR_LO), hi = _mm_set1_ps(COLOUR_HI);
    const __m128 scale = _mm_set1_ps(65536.0f);
    __m128 first = _mm_add_ps(_mm_add_ps(base, _mm_mul_ps(_mm_set1_ps(ex0), dx)), dy);
    __m128 last = _mm_add_ps(_mm_add_ps(base, _mm_mul_ps(_mm_set1_ps(ex1), dx)), dy);
    first = _mm_min_ps(_mm_max_ps(first, lo), hi);
    last = _mm_min_ps(_mm_max_ps(last, lo), hi);
    const __m128i step =
        _mm_cvttps_epi32(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(last, first), _mm_set1_ps(inv)), scale));
    const __m128i value = _mm_cvttps_epi32(_mm_mul_ps(first, scale));
    alignas(16) uint32_t steps[4], values[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(steps), step);
    _mm_store_si128(reinterpret_cast<__m128i*>(values), value);
    for (int k = 0; k < 4; ++k) out[k] = {values[k], steps[k]};
#else
    for (int k = 0; k < 4; ++k) {
        const Plane p{s.shadeBase[k], s.shadeDx[k], s.shadeDy[k]};
        out[k] = StepChannel(p, ex0, ex1, ey, inv, COLOUR_LO, COLOUR_HI);
    }
#endif
}

// Texture coordinates along a span: linear (times rhw when perspective-correct).
struct TexelWalk {
    float u0, du, v0, dv, w0, dw;
    uint32_t widthMask, heightMask, widthLog2;
};

// The texel address of pixels first .. first + n - 1 of a span (and for bilinear filtering the
// coordinates themselves), four at a time where the processor allows; both ways give the same
// bits, the operations being the same.
template <bool PERSP, bool BILINEAR>
void TexelIndices(const TexelWalk& t, int32_t first, int32_t n, uint32_t* index, float* texU,
                  float* texV) {
    int32_t j = 0;
#if defined(__SSE2__)
    const __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128 u0 = _mm_set1_ps(t.u0), du = _mm_set1_ps(t.du);
    const __m128 v0 = _mm_set1_ps(t.v0), dv = _mm_set1_ps(t.dv);
    const __m128 w0 = _mm_set1_ps(t.w0), dw = _mm_set1_ps(t.dw);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 lo = _mm_set1_ps(-TEXEL_LIMIT), hi = _mm_set1_ps(TEXEL_LIMIT);
    const __m128i widthMask = _mm_set1_epi32(static_cast<int32_t>(t.widthMask));
    const __m128i heightMask = _mm_set1_epi32(static_cast<int32_t>(t.heightMask));
    const __m128i shift = _mm_cvtsi32_si128(static_cast<int32_t>(t.widthLog2));
    for (; j < n; j += 4) {  // the last group may fill up to three entries past n
        const __m128 fi = _mm_add_ps(_mm_set1_ps(static_cast<float>(first + j)), lanes);
        __m128 tu = _mm_add_ps(u0, _mm_mul_ps(fi, du));
        __m128 tv = _mm_add_ps(v0, _mm_mul_ps(fi, dv));
        if constexpr (PERSP) {
            const __m128 iw = _mm_div_ps(one, _mm_add_ps(w0, _mm_mul_ps(fi, dw)));
            tu = _mm_mul_ps(tu, iw);
            tv = _mm_mul_ps(tv, iw);
        }
        if constexpr (BILINEAR) {
            _mm_storeu_ps(texU + j, tu);
            _mm_storeu_ps(texV + j, tv);
        }
        // max returns its second operand for NaN, as LimitTexel does.
        const __m128 lu = _mm_min_ps(_mm_max_ps(tu, lo), hi);
        const __m128 lv = _mm_min_ps(_mm_max_ps(tv, lo), hi);
        const __m128i iu = _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(lu, hi)), widthMask);
        const __m128i iv = _mm_and_si128(_mm_cvttps_epi32(_mm_add_ps(lv, hi)), heightMask);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + j),
                         _mm_or_si128(iu, _mm_sll_epi32(iv, shift)));
    }
#endif
    for (; j < n; ++j) {
        const float fi = static_cast<float>(first + j);
        float tu = t.u0 + fi * t.du, tv = t.v0 + fi * t.dv;
        if constexpr (PERSP) {
            const float iw = 1.0f / (t.w0 + fi * t.dw);
            tu = tu * iw;
            tv = tv * iw;
        }
        if constexpr (BILINEAR) {
            texU[j] = tu;
            texV[j] = tv;
        }
        index[j] =
            (TexelIndex(tu) & t.widthMask) | ((TexelIndex(tv) & t.heightMask) << t.widthLog2);
    }
}

constexpr int32_t CHUNK = 64;  // pixels whose texel addresses are worked out together

// ZMODE: 0 no depth test, 1 LESS with writes, 2 any function, writes as set.
// GENERAL: alpha test on vertex or filtered alpha, blending, stippled alpha.
template <bool TEX, bool PERSP, bool BILINEAR, int ZMODE, bool GENERAL>
void DrawSpan(const SpanState& s, int32_t y, int32_t x0, int32_t x1) {
    const int32_t count = x1 - x0;
    const float ex0 = (static_cast<float>(x0) + 0.5f) - s.ox;
    const float ex1 = ex0 + static_cast<float>(count - 1);
    const float ey = (static_cast<float>(y) + 0.5f) - s.oy;
    const float inv = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;

    uint16_t* colour = Row16(s.colourBase, s.colourPitch, y) + x0;
    uint16_t* depth = ZMODE != 0 ? Row16(s.depthBase, s.depthPitch, y) + x0 : nullptr;

    Stepped z{0, 0};
    if constexpr (ZMODE != 0) z = StepChannel(s.z, ex0, ex1, ey, inv, DEPTH_LO, DEPTH_HI);
    Stepped channel[4];
    StepColours(s, ex0, ex1, ey, inv, channel);
    Stepped r = channel[0], g = channel[1], b = channel[2], a = channel[3];
    const float u0 = s.u.base + ex0 * s.u.dx + ey * s.u.dy, du = s.u.dx;
    const float v0 = s.v.base + ex0 * s.v.dx + ey * s.v.dy, dv = s.v.dx;
    const float w0 = s.w.base + ex0 * s.w.dx + ey * s.w.dy, dw = s.w.dx;

    // Loop invariants in locals: the stores below must not make the compiler reload them.
    const uint16_t* const texels = s.texels;
    const uint32_t keyValue = s.keyValue;
    const bool dropTransparent = s.alphaDrop[0] != 0, dropOpaque = s.alphaDrop[1] != 0;
    const bool hasAlpha = s.hasAlpha;
    const uint32_t redDrop = s.redDrop, greenDrop = s.greenDrop, blueDrop = s.blueDrop;
    const uint32_t redMask = s.redMask, greenMask = s.greenMask, blueMask = s.blueMask;
    const TexelWalk walk{u0, du, v0, dv, w0, dw, s.widthMask, s.heightMask, s.widthLog2};

    for (int32_t chunk = 0; chunk < count; chunk += CHUNK) {
        const int32_t n = std::min(CHUNK, count - chunk);
        uint32_t index[CHUNK + 3];
        float texU[BILINEAR ? CHUNK + 3 : 1], texV[BILINEAR ? CHUNK + 3 : 1];
        if constexpr (TEX) TexelIndices<PERSP, BILINEAR>(walk, chunk, n, index, texU, texV);
        for (int32_t j = 0; j < n; ++j, z.value += z.step, r.value += r.step, g.value += g.step,
                     b.value += b.step, a.value += a.step) {
            const int32_t i = chunk + j;
            const uint32_t z16 = z.value >> 16;
            if constexpr (ZMODE == 1) {
                if (!(z16 < depth[i])) continue;
            } else if constexpr (ZMODE == 2) {
                if (!Compare(s.zFunc, z16, depth[i])) continue;
            }
            uint32_t alpha = a.value >> 16;
            uint32_t outR, outG, outB;  // 16-bit: the 8-bit channel times 256
            if constexpr (TEX) {
                const uint32_t centre = texels[index[j]];
                uint32_t tr, tg, tb, ta;
                if constexpr (!BILINEAR) {
                    const bool opaque = centre >> 15;
                    if ((centre == keyValue) | (opaque ? dropOpaque : dropTransparent)) continue;
                    tr = Expand5((centre >> 10) & 31);
                    tg = Expand5((centre >> 5) & 31);
                    tb = Expand5(centre & 31);
                    ta = (centre >> 15) ? 255 : 0;
                } else {
                    if (centre == keyValue) continue;
                    const uint32_t fu = TexelFixed8(texU[j] - 0.5f);
                    const uint32_t fv = TexelFixed8(texV[j] - 0.5f);
                    const uint32_t c0 = (fu >> 8) & s.widthMask, c1 = (c0 + 1) & s.widthMask;
                    const uint32_t r0 = ((fv >> 8) & s.heightMask) << s.widthLog2;
                    const uint32_t r1 = (((fv >> 8) + 1) & s.heightMask) << s.widthLog2;
                    const uint32_t wu = fu & 255, wv = fv & 255;
                    const uint32_t t[4] = {texels[r0 | c0], texels[r0 | c1], texels[r1 | c0],
                                           texels[r1 | c1]};
                    const uint32_t weight[4] = {(256 - wu) * (256 - wv), wu * (256 - wv),
                                                (256 - wu) * wv, wu * wv};
                    uint32_t sr = 0, sg = 0, sb = 0, sa = 0;
                    for (int k = 0; k < 4; ++k) {
                        const uint32_t texel = t[k] == keyValue ? centre : t[k];
                        sr += Expand5((texel >> 10) & 31) * weight[k];
                        sg += Expand5((texel >> 5) & 31) * weight[k];
                        sb += Expand5(texel & 31) * weight[k];
                        sa += ((texel >> 15) ? 255u : 0u) * weight[k];
                    }
                    tr = sr >> 16;
                    tg = sg >> 16;
                    tb = sb >> 16;
                    ta = sa >> 16;
                }
                outR = tr * ((r.value >> 16) + 1);
                outG = tg * ((g.value >> 16) + 1);
                outB = tb * ((b.value >> 16) + 1);
                if (hasAlpha) alpha = ta;
            } else {
                outR = (r.value >> 16) << 8;
                outG = (g.value >> 16) << 8;
                outB = (b.value >> 16) << 8;
            }

            if constexpr (GENERAL) {
                if (s.alphaTest && !Compare(s.alphaFunc, alpha, s.alphaRef)) continue;
                if (s.blend) {
                    const uint32_t dest = colour[i];
                    const uint32_t sf = BlendFactor(s.srcBlend, alpha);
                    const uint32_t df = BlendFactor(s.destBlend, alpha);
                    const uint32_t destR = ExpandField(dest, s.redShift, s.redBits);
                    const uint32_t destG = ExpandField(dest, s.greenShift, s.greenBits);
                    const uint32_t destB = ExpandField(dest, s.blueShift, s.blueBits);
                    outR = std::min(255u, ((outR >> 8) * sf + destR * df) / 255) << 8;
                    outG = std::min(255u, ((outG >> 8) * sf + destG * df) / 255) << 8;
                    outB = std::min(255u, ((outB >> 8) * sf + destB * df) / 255) << 8;
                } else if (s.stipple) {
                    const uint32_t px = static_cast<uint32_t>(x0 + i) & 3;
                    if (alpha < 16u * STIPPLE[y & 3][px] + 8u) continue;
                }
            }

            colour[i] = static_cast<uint16_t>(((outR >> redDrop) & redMask) |
                                              ((outG >> greenDrop) & greenMask) |
                                              ((outB >> blueDrop) & blueMask));
            if constexpr (ZMODE == 1) {
                depth[i] = static_cast<uint16_t>(z16);
            } else if constexpr (ZMODE == 2) {
                if (s.zWrite) depth[i] = static_cast<uint16_t>(z16);
            }
        }
    }
}

using SpanFn = void (*)(const SpanState&, int32_t, int32_t, int32_t);

template <bool TEX, bool PERSP, bool BILINEAR, int ZMODE>
SpanFn PickGeneral(bool general) {
    return general ? DrawSpan<TEX, PERSP, BILINEAR, ZMODE, true>
                   : DrawSpan<TEX, PERSP, BILINEAR, ZMODE, false>;
}
template <bool TEX, bool PERSP, bool BILINEAR>
SpanFn PickZ(int zMode, bool general) {
    switch (zMode) {
        case 1:
            return PickGeneral<TEX, PERSP, BILINEAR, 1>(general);
        case 2:
            return PickGeneral<TEX, PERSP, BILINEAR, 2>(general);
        default:
            return PickGeneral<TEX, PERSP, BILINEAR, 0>(general);
    }
}
SpanFn PickSpan(bool tex, bool persp, bool bilinear, int zMode, bool general) {
    if (!tex) return PickZ<false, false, false>(zMode, general);
    if (persp) {
        return bilinear ? PickZ<true, true, true>(zMode, general)
                        : PickZ<true, true, false>(zMode, general);
    }
    return bilinear ? PickZ<true, false, true>(zMode, general)
                    : PickZ<true, false, false>(zMode, general);
}

// One edge of a triangle: for each row, the first pixel column whose centre is right of the edge
// (or on it), by exact integer stepping of ceil(((xa - 8) dy + (16 row + 8 - ya) dx) / 16 dy).
struct Edge {
    int64_t x = 0, rem = 0, stepQ = 0, stepR = 0, den = 1;
    void Init(int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t row) {
        const int64_t dx = static_cast<int64_t>(xb) - xa, dy = static_cast<int64_t>(yb) - ya;
        den = 16 * dy;
        const int64_t n =
            (static_cast<int64_t>(xa) - 8) * dy + (static_cast<int64_t>(row) * 16 + 8 - ya) * dx;
        x = CeilDiv(n, den);
        rem = x * den - n;
        stepQ = FloorDiv(16 * dx, den);
        stepR = 16 * dx - stepQ * den;
    }
    void Step() {
        x += stepQ;
        rem -= stepR;
        if (rem < 0) {
            rem += den;
            ++x;
        }
    }
};

struct Snapped {
    int32_t x, y;  // 1/16 pixel
};

bool Snap(float x, float y, Snapped& out) {
    const double dx = static_cast<double>(x), dy = static_cast<double>(y);
    if (!(std::fabs(dx) <= COORD_LIMIT) || !(std::fabs(dy) <= COORD_LIMIT)) return false;
    // Halves away from zero: exact in double for coordinates this small.
    out.x = static_cast<int32_t>(dx * 16.0 + (dx < 0 ? -0.5 : 0.5));
    out.y = static_cast<int32_t>(dy * 16.0 + (dy < 0 ? -0.5 : 0.5));
    return true;
}

float SafeZ(float z) {
    if (!(z >= -4.0f)) return -4.0f;
    return z <= 4.0f ? z : 4.0f;
}

Plane MakePlane(double a0, double a1, double a2, double dx1, double dy1, double dx2, double dy2,
                double invArea) {
    const double d1 = a1 - a0, d2 = a2 - a0;
    Plane p;
    p.base = static_cast<float>(a0);
    p.dx = static_cast<float>((d1 * dy2 - d2 * dy1) * invArea);
    p.dy = static_cast<float>((d2 * dx1 - d1 * dx2) * invArea);
    return p;
}

}  // namespace

uint16_t PackColour(const ColourLayout& layout, uint32_t red, uint32_t green, uint32_t blue) {
    return static_cast<uint16_t>(((red >> (8 - layout.redBits)) << layout.redShift) |
                                 ((green >> (8 - layout.greenBits)) << layout.greenShift) |
                                 ((blue >> (8 - layout.blueBits)) << layout.blueShift));
}

uint32_t ExpandField(uint32_t pixel, uint32_t shift, uint32_t bits) {
    if (bits == 0) return 0;
    const uint32_t c = (pixel >> shift) & ((1u << bits) - 1);
    uint32_t out = c << (8 - bits);
    for (uint32_t filled = bits; filled < 8; filled += bits) out |= out >> bits;
    return out & 255;
}

void FillRect(const Target& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
              bool colour, uint16_t pixel, bool depth, uint16_t depthValue) {
    left = std::max(left, target.clipLeft);
    top = std::max(top, target.clipTop);
    right = std::min(right, target.clipRight);
    bottom = std::min(bottom, target.clipBottom);
    if (left >= right || top >= bottom) return;
    for (int32_t y = top; y < bottom; ++y) {
        if (colour && target.colour) {
            uint16_t* row = Row16(target.colour, target.colourPitch, y);
            std::fill(row + left, row + right, pixel);
        }
        if (depth && target.depth) {
            uint16_t* row = Row16(target.depth, target.depthPitch, y);
            std::fill(row + left, row + right, depthValue);
        }
    }
}

void DrawTriangle(const Target& target, const RenderState& settings, const Vertex& va,
                  const Vertex& vb, const Vertex& vc) {
    if (!target.colour) return;
    for (uint32_t bits : {target.layout.redBits, target.layout.greenBits, target.layout.blueBits}) {
        if (bits == 0 || bits > 8) return;
    }
    if (target.layout.redShift + target.layout.redBits > 16 ||
        target.layout.greenShift + target.layout.greenBits > 16 ||
        target.layout.blueShift + target.layout.blueBits > 16) {
        return;
    }
    const Vertex* vert[3] = {&va, &vb, &vc};
    Snapped p[3];
    for (int k = 0; k < 3; ++k) {
        if (!Snap(vert[k]->x, vert[k]->y, p[k])) return;
    }
    const int64_t ex1 = p[1].x - p[0].x, ey1 = p[1].y - p[0].y;
    const int64_t ex2 = p[2].x - p[0].x, ey2 = p[2].y - p[0].y;
    const int64_t area = ex1 * ey2 - ey1 * ex2;  // 1/256 square pixels
    if (area == 0) return;
    if (settings.cull == CULL_CW && area > 0) return;
    if (settings.cull == CULL_CCW && area < 0) return;

    SpanState s{};
    s.colourBase = target.colour;
    s.colourPitch = target.colourPitch;
    s.depthBase = target.depth;
    s.depthPitch = target.depthPitch;
    s.redShift = target.layout.redShift;
    s.greenShift = target.layout.greenShift;
    s.blueShift = target.layout.blueShift;
    s.redBits = target.layout.redBits;
    s.greenBits = target.layout.greenBits;
    s.blueBits = target.layout.blueBits;
    const ColourLayout& l = target.layout;
    s.redDrop = 16 - l.redBits - l.redShift;
    s.greenDrop = 16 - l.greenBits - l.greenShift;
    s.blueDrop = 16 - l.blueBits - l.blueShift;
    s.redMask = ((1u << l.redBits) - 1) << l.redShift;
    s.greenMask = ((1u << l.greenBits) - 1) << l.greenShift;
    s.blueMask = ((1u << l.blueBits) - 1) << l.blueShift;
    s.ox = static_cast<float>(p[0].x) / 16.0f;
    s.oy = static_cast<float>(p[0].y) / 16.0f;

    const double dx1 = static_cast<double>(ex1) / 16.0, dy1 = static_cast<double>(ey1) / 16.0;
    const double dx2 = static_cast<double>(ex2) / 16.0, dy2 = static_cast<double>(ey2) / 16.0;
    const double invArea = 256.0 / static_cast<double>(area);
    auto plane = [&](double a0, double a1, double a2) {
        return MakePlane(a0, a1, a2, dx1, dy1, dx2, dy2, invArea);
    };
    auto channel = [](const Vertex* v, int shift) {
        return static_cast<double>((v->colour >> shift) & 255);
    };

    const bool zTest = settings.zEnable && target.depth != nullptr;
    if (zTest) {
        s.z = plane(static_cast<double>(SafeZ(va.z)) * 65535.0,
                    static_cast<double>(SafeZ(vb.z)) * 65535.0,
                    static_cast<double>(SafeZ(vc.z)) * 65535.0);
    }
    const int shifts[4] = {16, 8, 0, 24};
    for (int k = 0; k < 4; ++k) {
        Plane shade;
        if (settings.gouraud) {
            shade = plane(channel(vert[0], shifts[k]), channel(vert[1], shifts[k]),
                          channel(vert[2], shifts[k]));
        } else {
            shade.base = static_cast<float>(channel(vert[0], shifts[k]));
        }
        s.shadeBase[k] = shade.base;
        s.shadeDx[k] = shade.dx;
        s.shadeDy[k] = shade.dy;
    }

    const TextureImage* tex = settings.texture;
    bool bilinear = false;
    if (tex) {
        const double tw = static_cast<double>(1u << tex->widthLog2);
        const double th = static_cast<double>(1u << tex->heightLog2);
        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = static_cast<double>(vert[k]->u) * tw;
            v[k] = static_cast<double>(vert[k]->v) * th;
        }
        const double texArea =
            std::fabs((u[1] - u[0]) * (v[2] - v[0]) - (v[1] - v[0]) * (u[2] - u[0]));
        const bool magnified = texArea <= std::fabs(static_cast<double>(area)) / 256.0;
        bilinear = magnified ? settings.bilinearMag : settings.bilinearMin;
        if (settings.perspective) {
            double w[3];
            for (int k = 0; k < 3; ++k) w[k] = static_cast<double>(vert[k]->rhw);
            s.w = plane(w[0], w[1], w[2]);
            s.u = plane(u[0] * w[0], u[1] * w[1], u[2] * w[2]);
            s.v = plane(v[0] * w[0], v[1] * w[1], v[2] * w[2]);
        } else {
            s.u = plane(u[0], u[1], u[2]);
            s.v = plane(v[0], v[1], v[2]);
        }
        s.texels = tex->texels;
        s.widthLog2 = tex->widthLog2;
        s.widthMask = (1u << tex->widthLog2) - 1;
        s.heightMask = (1u << tex->heightLog2) - 1;
        s.keyValue = tex->keyed ? TEXEL_KEY : 0x10000u;
        s.hasAlpha = tex->hasAlpha;
        if (settings.alphaTest && tex->hasAlpha) {
            s.alphaDrop[0] = Compare(settings.alphaFunc, 0, settings.alphaRef) ? 0 : 1;
            s.alphaDrop[1] = Compare(settings.alphaFunc, 255, settings.alphaRef) ? 0 : 1;
        }
    }
    s.alphaTest = settings.alphaTest;
    s.alphaFunc = settings.alphaFunc;
    s.alphaRef = settings.alphaRef;
    s.blend = settings.blend;
    s.srcBlend = settings.srcBlend;
    s.destBlend = settings.destBlend;
    s.stipple = settings.stippledAlpha;
    s.zWrite = settings.zWrite;
    s.zFunc = settings.zFunc;

    int zMode = 0;
    if (zTest) zMode = (settings.zFunc == CMP_LESS && settings.zWrite) ? 1 : 2;
    const bool alphaOnTexel = tex && tex->hasAlpha && !bilinear;
    const bool general =
        settings.blend || settings.stippledAlpha || (settings.alphaTest && !alphaOnTexel);
    const SpanFn span = PickSpan(tex != nullptr, settings.perspective, bilinear, zMode, general);

    // Rows from the top vertex down, split at the middle vertex.
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int i, int j) { return p[i].y < p[j].y; });
    const Snapped& top = p[order[0]];
    const Snapped& mid = p[order[1]];
    const Snapped& bot = p[order[2]];
    int32_t rowStart = static_cast<int32_t>(CeilDiv(top.y - 8, 16));
    const int32_t rowSplit = static_cast<int32_t>(CeilDiv(mid.y - 8, 16));
    int32_t rowEnd = static_cast<int32_t>(CeilDiv(bot.y - 8, 16));
    rowStart = std::max(rowStart, target.clipTop);
    rowEnd = std::min(rowEnd, target.clipBottom);
    if (rowStart >= rowEnd) return;

    const int64_t side = (static_cast<int64_t>(bot.x) - top.x) * (mid.y - top.y) -
                         (static_cast<int64_t>(bot.y) - top.y) * (mid.x - top.x);
    const bool longIsLeft = side < 0;

    auto drawRows = [&](Edge& longEdge, Edge& shortEdge, int32_t from, int32_t to) {
        Edge& left = longIsLeft ? longEdge : shortEdge;
        Edge& right = longIsLeft ? shortEdge : longEdge;
        for (int32_t y = from; y < to; ++y) {
            const int64_t xl = std::max<int64_t>(left.x, target.clipLeft);
            const int64_t xr = std::min<int64_t>(right.x, target.clipRight);
            if (xl < xr) span(s, y, static_cast<int32_t>(xl), static_cast<int32_t>(xr));
            left.Step();
            right.Step();
        }
    };

    Edge longEdge;
    longEdge.Init(top.x, top.y, bot.x, bot.y, rowStart);
    const int32_t upperEnd = std::min(rowSplit, rowEnd);
    if (rowStart < upperEnd) {
        Edge shortEdge;
        shortEdge.Init(top.x, top.y, mid.x, mid.y, rowStart);
        drawRows(longEdge, shortEdge, rowStart, upperEnd);
    }
    const int32_t lowerStart = std::max(rowSplit, rowStart);
    if (lowerStart < rowEnd) {
        Edge shortEdge;
        shortEdge.Init(mid.x, mid.y, bot.x, bot.y, lowerStart);
        drawRows(longEdge, shortEdge, lowerStart, rowEnd);
    }
}

}  // namespace host::raster
