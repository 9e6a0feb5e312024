// The card's software rasterizer: exact integer edge walking and a triangle's attribute planes;
// the span loops are in raster_span_*.cpp.
#include "host/raster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "host/raster_span.h"

namespace host::raster {

using span::Plane;
using span::SpanState;

namespace {

constexpr double COORD_LIMIT = 16384.0;

template <class T>
T FloorDiv(T n, T d) {  // d > 0
    T q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}
int64_t FloorDiv(int64_t n, int64_t d) {
    return FloorDiv<int64_t>(n, d);
}
// The same quotients in 32 bits where both operands fit (a narrower division is much quicker).
bool Fits32(int64_t v) {
    return v >= -INT32_MAX && v <= INT32_MAX;
}
int64_t FloorDivFast(int64_t n, int64_t d) {
    if (Fits32(n) && Fits32(d)) {
        return FloorDiv<int32_t>(static_cast<int32_t>(n), static_cast<int32_t>(d));
    }
    return FloorDiv(n, d);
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

// factor(alpha) = (alpha & and) ^ xor for alpha 0..255.
void BlendMasks(uint32_t factor, uint32_t& andMask, uint32_t& xorMask) {
    switch (factor) {
        case BLEND_ZERO:
            andMask = 0, xorMask = 0;
            break;
        case BLEND_SRCALPHA:
            andMask = ~0u, xorMask = 0;
            break;
        case BLEND_INVSRCALPHA:
            andMask = ~0u, xorMask = 255;
            break;
        default:
            andMask = 0, xorMask = 255;
            break;
    }
}

uint16_t* Row16(uint8_t* base, int32_t pitch, int32_t y) {
    return reinterpret_cast<uint16_t*>(base + static_cast<intptr_t>(y) * pitch);
}

const span::SpanLoops* BestLoops() {
    if (const span::SpanLoops* avx2 = span::Avx2Loops()) {
        if (__builtin_cpu_supports("avx2")) return avx2;
    }
    return span::Sse2Loops();
}
std::atomic<const span::SpanLoops*> chosenLoops{BestLoops()};

// The first pixel column (or row) whose centre lies at or beyond v (1/16 pixel): ceil((v - 8) /
// 16).
int32_t FirstCentre(int32_t v) {
    return (v + 7) >> 4;
}

// An edge from (xa, ya) to (xb, yb) (1/16 pixel, ya < yb) at the given row: the column
// ceil(((xa - 8) dy + (16 row + 8 - ya) dx) / 16 dy), and, when it is stepped to further rows,
// how it steps from row to row.
inline __attribute__((always_inline)) span::Edge MakeEdge(int32_t xa, int32_t ya, int32_t xb,
                                                          int32_t yb, int32_t row, bool steps) {
    span::Edge e;
    const int32_t dx = xb - xa, dy = yb - ya;  // within +-2^19
    e.den = 16 * static_cast<int64_t>(dy);
    const int64_t n =
        (static_cast<int64_t>(xa) - 8) * dy + (static_cast<int64_t>(row) * 16 + 8 - ya) * dx;
    e.x = -FloorDivFast(-n, e.den);
    e.rem = e.x * e.den - n;
    if (steps) {
        // floor(16 dx / 16 dy) = floor(dx / dy), and the remainder is 16 times dx's.
        const int32_t q = FloorDiv<int32_t>(dx, dy);
        e.stepQ = q;
        e.stepR = 16 * (static_cast<int64_t>(dx) - static_cast<int64_t>(q) * dy);
    }
    return e;
}

struct Snapped {
    int32_t x, y;  // 1/16 pixel
};

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));

// Four coordinates rounded to 1/16 pixel (halves away from zero); false when one is not finite
// or beyond the limit. c x 16 is exact in float, so is its whole part t, and so is c x 16 - t
// (the two are within a factor of two of each other, or t is 0): the rounding is exact.
bool Snap4(F4 c, I4& out) {
    const F4 limit = F4{} + static_cast<float>(COORD_LIMIT);
    const I4 inside = (c <= limit) & (c >= -limit);  // false for NaN
    if ((inside[0] & inside[1] & inside[2] & inside[3]) == 0) return false;
    const F4 f = c * 16.0f;
    const I4 t = __builtin_convertvector(f, I4);  // towards zero
    const F4 frac = f - __builtin_convertvector(t, F4);
    out = t - (frac >= 0.5f) + (frac <= -0.5f);  // a true compare is -1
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

// A triangle made ready for its spans: the snapped corners, its rows, the span loop and its
// state.
struct SetUpTriangle {
    Snapped p[3];
    int64_t area;  // 1/256 square pixels
    span::Rows rows;
    span::SpanLoop loop;
    span::SmallLoop small;  // the loop of a small triangle, or nullptr
};

span::Format FormatOf(const ColourLayout& l) {
    if (l.redShift == 11 && l.redBits == 5 && l.greenShift == 5 && l.greenBits == 6 &&
        l.blueShift == 0 && l.blueBits == 5) {
        return span::FORMAT_565;
    }
    if (l.redShift == 10 && l.redBits == 5 && l.greenShift == 5 && l.greenBits == 5 &&
        l.blueShift == 0 && l.blueBits == 5) {
        return span::FORMAT_555;
    }
    return span::FORMAT_ANY;
}

// The corners from the top down and the rows and columns of pixel centres their bounds hold
// within the clip rectangle: false when there are none (or a corner is bad, the triangle has no
// area or is culled).
struct Corners {
    const Snapped* top;
    const Snapped* mid;
    const Snapped* bot;
    int32_t rowStart, rowEnd, columnStart, columnEnd;
    bool longIsLeft;
};
bool SetUpCorners(const Target& target, const RenderState& settings, const Vertex* const vert[3],
                  SetUpTriangle& out, Corners& c) {
    Snapped* p = out.p;
    I4 first, last;
    if (!Snap4(F4{vert[0]->x, vert[0]->y, vert[1]->x, vert[1]->y}, first) ||
        !Snap4(F4{vert[2]->x, vert[2]->y, vert[2]->x, vert[2]->y}, last)) {
        return false;
    }
    p[0] = {first[0], first[1]};
    p[1] = {first[2], first[3]};
    p[2] = {last[0], last[1]};
    // A culled triangle or one without area is turned away first, before anything is sorted:
    // about half a car's triangles face away from the eye.
    const int64_t ex1 = p[1].x - p[0].x, ey1 = p[1].y - p[0].y;
    const int64_t ex2 = p[2].x - p[0].x, ey2 = p[2].y - p[0].y;
    const int64_t area = ex1 * ey2 - ey1 * ex2;
    // One branch for the three tests (which way it goes is as good as random).
    if ((area == 0) | ((settings.cull == CULL_CW) & (area > 0)) |
        ((settings.cull == CULL_CCW) & (area < 0))) {
        return false;
    }

    // Every pixel a triangle covers has its centre within the triangle's bounds.
    const int32_t minY = std::min({p[0].y, p[1].y, p[2].y});
    const int32_t maxY = std::max({p[0].y, p[1].y, p[2].y});
    c.rowStart = std::max(FirstCentre(minY), target.clipTop);
    c.rowEnd = std::min(FirstCentre(maxY), target.clipBottom);
    const int32_t minX = std::min({p[0].x, p[1].x, p[2].x});
    const int32_t maxX = std::max({p[0].x, p[1].x, p[2].x});
    c.columnStart = std::max(FirstCentre(minX), target.clipLeft);
    c.columnEnd = std::min(FirstCentre(maxX), target.clipRight);
    if ((c.rowStart >= c.rowEnd) | (c.columnStart >= c.columnEnd)) return false;
    out.area = area;

    // The corners from the top down (corners of equal height in either order draw the same
    // pixels: the edges and which of them is left are the same), chosen without a branch: which
    // way each comparison goes is as good as random.
    const Snapped* top = &p[0];
    const Snapped* mid = &p[1];
    const Snapped* bot = &p[2];
    auto order = [](const Snapped*& a, const Snapped*& b) __attribute__((always_inline)) {
        const bool swap = b->y < a->y;
        const Snapped* upper = swap ? b : a;
        const Snapped* lower = swap ? a : b;
        a = upper;
        b = lower;
    };
    order(top, mid);
    order(mid, bot);
    order(top, mid);
    const int64_t side = (static_cast<int64_t>(bot->x) - top->x) * (mid->y - top->y) -
                         (static_cast<int64_t>(bot->y) - top->y) * (mid->x - top->x);
    c.longIsLeft = side < 0;
    c.top = top;
    c.mid = mid;
    c.bot = bot;
    return true;
}

// The triangle's rows and their edges: false when it covers no pixel centre.
bool SetUpRows(const Target& target, const Corners& c, span::Rows& rows) {
    const Snapped* top = c.top;
    const Snapped* mid = c.mid;
    const Snapped* bot = c.bot;
    const int32_t rowStart = c.rowStart, rowEnd = c.rowEnd;
    const int32_t rowSplit = FirstCentre(mid->y);
    rows.longIsLeft = c.longIsLeft;
    rows.clipLeft = target.clipLeft;
    rows.clipRight = target.clipRight;
    rows.start = rowStart;
    rows.upperEnd = std::min(rowSplit, rowEnd);
    rows.lowerStart = std::max(rowSplit, rowStart);
    rows.end = rowEnd;
    // An edge that meets a single row is never stepped to another.
    rows.longEdge = MakeEdge(top->x, top->y, bot->x, bot->y, rowStart, rowEnd - rowStart > 1);
    if (rows.start < rows.upperEnd) {
        rows.upperEdge =
            MakeEdge(top->x, top->y, mid->x, mid->y, rowStart, rows.upperEnd - rows.start > 1);
    }
    if (rows.lowerStart < rows.end) {
        rows.lowerEdge = MakeEdge(mid->x, mid->y, bot->x, bot->y, rows.lowerStart,
                                  rows.end - rows.lowerStart > 1);
    }
    // A thin triangle of a few rows may still miss every centre: look before anything is made.
    if (rows.end - rows.start <= 4) {
        bool any = false;
        span::WalkRows(rows, [&](int32_t, int32_t, int32_t) { any = true; });
        if (!any) return false;
    }
    return true;
}

bool IsSmall(const Corners& c) {
    return c.rowEnd - c.rowStart <= span::SMALL_ROWS &&
           c.columnEnd - c.columnStart <= span::SMALL_COLUMNS;
}

// Row y's span from the bits of the columns whose centres it covers (a row covers one run of
// them, or none: then nothing is added).
inline __attribute__((always_inline)) void AddCoveredSpan(const Corners& c, int32_t y,
                                                          uint32_t covered,
                                                          span::SmallSpans& spans) {
    const int32_t start = __builtin_ctz(covered | (1u << span::SMALL_COLUMNS));
    const int32_t k = spans.spans;
    spans.y[k] = y;
    spans.x0[k] = c.columnStart + start;
    spans.count[k] = __builtin_ctz(~(covered >> start));
    spans.spans = k + (covered != 0 ? 1 : 0);
}

bool SetUpSmallSpansWide(const Corners& c, span::SmallSpans& spans);

// The spans of a small triangle, found by testing each pixel centre of its bounds against its
// edges: the same pixels as the edge walk finds (a column is right of an edge, or on it, exactly
// when it is at or past the first column the walk gives that edge). False when it covers none.
bool SetUpSmallSpans(const Corners& c, span::SmallSpans& spans) {
    // Corners within 256 pixels of each other keep every value below in 26 bits: four columns
    // are tested at once in 32-bit lanes. The test at column x of a row is x den - n >= 0, which
    // is (16 x + 8 - a.x) dy - (16 y + 8 - a.y) dx: the same integer, made from small terms.
    const int32_t minX = std::min({c.top->x, c.mid->x, c.bot->x});
    const int32_t maxX = std::max({c.top->x, c.mid->x, c.bot->x});
    if (maxX - minX >= 4096 || c.bot->y - c.top->y >= 4096) return SetUpSmallSpansWide(c, spans);
    struct Side {
        I4 at;               // the test's value at the row's first four columns
        int32_t down, four;  // what a row down takes from it, and four columns add
    };
    const I4 lanes = {0, 1, 2, 3};
    auto side = [&](const Snapped* a, const Snapped* b) {
        const int32_t dx = b->x - a->x, dy = b->y - a->y;
        const int32_t value =
            (16 * c.columnStart + 8 - a->x) * dy - (16 * c.rowStart + 8 - a->y) * dx;
        return Side{value + lanes * (16 * dy), 16 * dx, 64 * dy};
    };
    Side longSide = side(c.top, c.bot);
    Side upper = side(c.top, c.mid);
    Side lower = side(c.mid, c.bot);
    const int32_t rowSplit = FirstCentre(c.mid->y);
    const uint32_t columns = (1u << (c.columnEnd - c.columnStart)) - 1;
    auto bits = [](I4 mask) {
#if defined(__SSE2__)
        return static_cast<uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
        return static_cast<uint32_t>((mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8));
#endif
    };
    spans.spans = 0;
    for (int32_t y = c.rowStart; y < c.rowEnd; ++y) {
        const Side& shortSide = y < rowSplit ? upper : lower;
        const Side& left = c.longIsLeft ? longSide : shortSide;
        const Side& right = c.longIsLeft ? shortSide : longSide;
        const I4 low = (left.at >= 0) & (right.at < 0);
        const I4 high = (left.at + left.four >= 0) & (right.at + right.four < 0);
        const uint32_t covered = (bits(low) | bits(high) << 4) & columns;
        AddCoveredSpan(c, y, covered, spans);
        longSide.at -= longSide.down;
        upper.at -= upper.down;
        lower.at -= lower.down;
    }
    return spans.spans > 0;
}

// The same for corners further apart, in 64 bits.
bool SetUpSmallSpansWide(const Corners& c, span::SmallSpans& spans) {
    struct Side {
        int64_t n, dn, den;  // column x is right of the edge (or on it) when x den >= n
    };
    // The edge from a to b (1/16 pixel, a above b) at the first row, and its step a row.
    auto side = [&](const Snapped* a, const Snapped* b) {
        const int64_t dx = b->x - a->x, dy = b->y - a->y;
        return Side{(static_cast<int64_t>(a->x) - 8) * dy +
                        (static_cast<int64_t>(c.rowStart) * 16 + 8 - a->y) * dx,
                    16 * dx, 16 * dy};
    };
    Side longSide = side(c.top, c.bot);
    Side upper = side(c.top, c.mid);
    Side lower = side(c.mid, c.bot);
    const int32_t rowSplit = FirstCentre(c.mid->y);
    const uint32_t columns = (1u << (c.columnEnd - c.columnStart)) - 1;
    const int64_t first = c.columnStart;
    spans.spans = 0;
    for (int32_t y = c.rowStart; y < c.rowEnd; ++y) {
        const Side& shortSide = y < rowSplit ? upper : lower;
        const Side& left = c.longIsLeft ? longSide : shortSide;
        const Side& right = c.longIsLeft ? shortSide : longSide;
        // A row's covered columns are one run (the triangle is convex): every column is tested
        // without a branch, and the run's start and length come from the bits.
        int64_t l = first * left.den - left.n, r = first * right.den - right.n;
        uint32_t covered = 0;
        for (int32_t i = 0; i < span::SMALL_COLUMNS; ++i) {
            covered |= static_cast<uint32_t>((l >= 0) & (r < 0)) << i;
            l += left.den;
            r += right.den;
        }
        covered &= columns;
        AddCoveredSpan(c, y, covered, spans);
        longSide.n += longSide.dn;
        upper.n += upper.dn;
        lower.n += lower.dn;
    }
    return spans.spans > 0;
}

// What the target and the render state decide for every triangle drawn with them, made once:
// false when they draw nothing.
bool PrepareState(const Target& target, const RenderState& settings, Prepared& prep) {
    prep.target = target;
    prep.settings = settings;
    if (!target.colour) return false;
    const bool zTest = settings.zEnable && target.depth != nullptr;
    // A test that always fails leaves every pixel alone; one that always passes is no test.
    if (zTest && settings.zFunc == CMP_NEVER) return false;
    const bool alphaTest = settings.alphaTest && settings.alphaFunc != CMP_ALWAYS &&
                           settings.alphaFunc >= CMP_NEVER && settings.alphaFunc < CMP_ALWAYS;
    if (alphaTest && settings.alphaFunc == CMP_NEVER) return false;
    prep.zTest = zTest;
    prep.alphaTest = alphaTest;

    SpanState& s = prep.s;
    const ColourLayout& l = target.layout;
    prep.format = FormatOf(l);
    if (prep.format == span::FORMAT_ANY) {
        const uint32_t shifts[3] = {l.redShift, l.greenShift, l.blueShift};
        const uint32_t widths[3] = {l.redBits, l.greenBits, l.blueBits};
        for (int k = 0; k < 3; ++k) {
            if (widths[k] == 0 || widths[k] > 8 || shifts[k] + widths[k] > 16) return false;
            s.shift[k] = shifts[k];
            s.bits[k] = widths[k];
            s.drop[k] = 16 - widths[k] - shifts[k];
            s.mask[k] = ((1u << widths[k]) - 1) << shifts[k];
        }
    }
    s.colourBase = target.colour;
    s.colourPitch = target.colourPitch;
    s.depthBase = target.depth;
    s.depthPitch = target.depthPitch;
    s.width = target.width;

    const TextureImage* tex = settings.texture;
    s.texelAlpha = tex && tex->hasAlpha;
    s.blend = settings.blend;
    s.stipple = settings.stippledAlpha;
    s.zWrite = settings.zWrite;
    s.keyValue = 0x10000u;
    s.dropTransparent = s.dropOpaque = false;
    s.texels = nullptr;
    s.widthLog2 = s.widthMask = s.heightMask = 0;
    if (tex) {
        prep.texWidth = static_cast<double>(1u << tex->widthLog2);
        prep.texHeight = static_cast<double>(1u << tex->heightLog2);
        s.texels = tex->texels;
        if (tex->widthLog2 == 0 && tex->heightLog2 == 0) {
            s.singleTexel[0] = s.singleTexel[1] = tex->texels[0];
            s.texels = s.singleTexel;
        }
        s.widthLog2 = tex->widthLog2;
        s.widthMask = (1u << tex->widthLog2) - 1;
        s.heightMask = (1u << tex->heightLog2) - 1;
        s.keyValue = tex->keyed ? TEXEL_KEY : 0x10000u;
        if (alphaTest && tex->hasAlpha) {
            s.dropTransparent = !Compare(settings.alphaFunc, 0, settings.alphaRef);
            s.dropOpaque = !Compare(settings.alphaFunc, 255, settings.alphaRef);
        }
    }
    if (alphaTest) {
        s.alphaFunc = span::MakeCompareMasks(settings.alphaFunc);
        s.alphaRef = settings.alphaRef;
    }
    if (s.blend) {
        BlendMasks(settings.srcBlend, s.srcAnd, s.srcXor);
        BlendMasks(settings.destBlend, s.destAnd, s.destXor);
    }
    prep.depth = span::DEPTH_NONE;
    if (zTest) {
        prep.depth = settings.zFunc == CMP_LESS && settings.zWrite ? span::DEPTH_LESS_WRITE
                                                                   : span::DEPTH_ANY;
        if (prep.depth == span::DEPTH_ANY) s.zFunc = span::MakeCompareMasks(settings.zFunc);
    }
    prep.loops = chosenLoops.load(std::memory_order_relaxed);
    return true;
}

// The triangle's planes and its span loop.
void SetUpSpans(Prepared& prep, const Vertex* const vert[3], SetUpTriangle& out) {
    const RenderState& settings = prep.settings;
    SpanState& s = prep.s;
    const Snapped* p = out.p;
    s.ox = static_cast<float>(p[0].x) / 16.0f;
    s.oy = static_cast<float>(p[0].y) / 16.0f;

    const TextureImage* tex = settings.texture;
    const double dx1 = static_cast<double>(p[1].x - p[0].x) / 16.0;
    const double dy1 = static_cast<double>(p[1].y - p[0].y) / 16.0;
    const double dx2 = static_cast<double>(p[2].x - p[0].x) / 16.0;
    const double dy2 = static_cast<double>(p[2].y - p[0].y) / 16.0;
    const double invArea = 256.0 / static_cast<double>(out.area);
    auto plane = [&](double a0, double a1, double a2) {
        return MakePlane(a0, a1, a2, dx1, dy1, dx2, dy2, invArea);
    };

    // Texturing and filter first: they decide the loop, and the loop which planes it reads.
    bool bilinear = false, perspective = false;
    double u[3], v[3];
    if (tex) {
        for (int k = 0; k < 3; ++k) {
            u[k] = static_cast<double>(vert[k]->u) * prep.texWidth;
            v[k] = static_cast<double>(vert[k]->v) * prep.texHeight;
        }
        if (settings.bilinearMag == settings.bilinearMin) {
            bilinear = settings.bilinearMag;
        } else {
            const double texArea =
                std::fabs((u[1] - u[0]) * (v[2] - v[0]) - (v[1] - v[0]) * (u[2] - u[0]));
            const bool magnified = texArea <= std::fabs(static_cast<double>(out.area)) / 256.0;
            bilinear = magnified ? settings.bilinearMag : settings.bilinearMin;
        }
        // With every reciprocal w exactly 1 (the flat pieces of the overlay) u w is u, w is 1
        // at every pixel and dividing by it changes nothing: the plain loop draws the same.
        perspective = settings.perspective &&
                      !(vert[0]->rhw == 1.0f && vert[1]->rhw == 1.0f && vert[2]->rhw == 1.0f);
    }
    const bool alphaOnTexel = tex && tex->hasAlpha && !bilinear;
    s.alphaTest = prep.alphaTest && !alphaOnTexel;
    // The plain loops test a filtered texel alpha; the general ones every other alpha.
    const bool general = s.blend || s.stipple || (s.alphaTest && !s.texelAlpha);

    if (prep.zTest) {
        s.z = plane(static_cast<double>(SafeZ(vert[0]->z)) * 65535.0,
                    static_cast<double>(SafeZ(vert[1]->z)) * 65535.0,
                    static_cast<double>(SafeZ(vert[2]->z)) * 65535.0);
    }
    // Alpha is read from the vertices by the general loops only.
    const int shifts8[4] = {16, 8, 0, 24};
    const int channels = general ? 4 : 3;
    for (int k = 0; k < channels; ++k) {
        const int shift = shifts8[k];
        auto channel = [shift](const Vertex* vertex) {
            return static_cast<double>((vertex->colour >> shift) & 255);
        };
        if (settings.gouraud) {
            const Plane shade = plane(channel(vert[0]), channel(vert[1]), channel(vert[2]));
            s.shadeBase[k] = shade.base;
            s.shadeDx[k] = shade.dx;
            s.shadeDy[k] = shade.dy;
        } else {
            s.shadeBase[k] = static_cast<float>(channel(vert[0]));
            s.shadeDx[k] = 0;
            s.shadeDy[k] = 0;
        }
    }

    if (tex) {
        if (perspective) {
            double w[3];
            for (int k = 0; k < 3; ++k) w[k] = static_cast<double>(vert[k]->rhw);
            s.w = plane(w[0], w[1], w[2]);
            s.u = plane(u[0] * w[0], u[1] * w[1], u[2] * w[2]);
            s.v = plane(v[0] * w[0], v[1] * w[1], v[2] * w[2]);
        } else {
            s.u = plane(u[0], u[1], u[2]);
            s.v = plane(v[0], v[1], v[2]);
        }
    }

    span::Texturing texturing = span::TEX_NONE;
    if (tex) {
        texturing = bilinear ? (perspective ? span::TEX_BILINEAR_PERSPECTIVE : span::TEX_BILINEAR)
                             : (perspective ? span::TEX_NEAREST_PERSPECTIVE : span::TEX_NEAREST);
    }
    const span::SpanLoops* loops = prep.loops;
    const span::Format format = prep.format;
    const span::Depth depth = prep.depth;
    out.loop = loops->loop[format][texturing][depth][general ? 1 : 0];
    if (tex && !general && !bilinear && s.v.dx == 0.0f && (!perspective || s.w.dx == 0.0f)) {
        out.loop = loops->rowTexels[format][texturing == span::TEX_NEAREST ? 0 : 1][depth];
    }
    out.small =
        general || bilinear ? nullptr : loops->small[format][static_cast<int>(texturing)][depth];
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

bool Supported(InstructionSet set) {
    switch (set) {
        case InstructionSet::SSE2:
            return true;
        case InstructionSet::AVX2:
            return span::Avx2Loops() != nullptr && __builtin_cpu_supports("avx2");
    }
    return false;
}

bool UseInstructionSet(InstructionSet set) {
    if (!Supported(set)) return false;
    chosenLoops.store(set == InstructionSet::AVX2 ? span::Avx2Loops() : span::Sse2Loops(),
                      std::memory_order_relaxed);
    return true;
}

void UseBestInstructionSet() {
    chosenLoops.store(BestLoops(), std::memory_order_relaxed);
}

namespace span {
CompareMasks MakeCompareMasks(uint32_t func) {
    CompareMasks m;
    m.less = Compare(func, 0, 1) ? ~0u : 0u;
    m.equal = Compare(func, 0, 0) ? ~0u : 0u;
    m.greater = Compare(func, 1, 0) ? ~0u : 0u;
    return m;
}
}  // namespace span

TriangleList::TriangleList(const Target& target, const RenderState& settings) {
    draws_ = PrepareState(target, settings, prep_);
}

void TriangleList::Draw(const Vertex& a, const Vertex& b, const Vertex& c) {
    if (!draws_) return;
    const Target& target = prep_.target;
    const Vertex* const vert[3] = {&a, &b, &c};
    SetUpTriangle t;
    Corners corners;
    if (!SetUpCorners(target, prep_.settings, vert, t, corners)) return;
    if (IsSmall(corners)) {
        span::SmallSpans spans;
        if (!SetUpSmallSpans(corners, spans)) return;
        SetUpSpans(prep_, vert, t);
        if (t.small != nullptr) return t.small(prep_.s, spans);
        if (SetUpRows(target, corners, t.rows)) t.loop(prep_.s, t.rows);
        return;
    }
    if (SetUpRows(target, corners, t.rows)) {
        SetUpSpans(prep_, vert, t);
        t.loop(prep_.s, t.rows);
    }
}

void DrawTriangle(const Target& target, const RenderState& settings, const Vertex& a,
                  const Vertex& b, const Vertex& c) {
    TriangleList(target, settings).Draw(a, b, c);
}

}  // namespace host::raster
