// The span loops themselves, written once over groups of LANES pixels in the compiler's vector
// types; raster_span_sse2.cpp and raster_span_avx2.cpp build them for their instruction sets.
// Include once per file, inside the file's own unnamed namespace, with SPAN_LANES defined and
// <cstring>, <utility> and (for SSE2 and AVX2) <immintrin.h> included; no include guard.

constexpr int LANES = SPAN_LANES;

typedef uint32_t VU __attribute__((vector_size(4 * LANES)));
typedef int32_t VI __attribute__((vector_size(4 * LANES)));
typedef float VF __attribute__((vector_size(4 * LANES)));
typedef uint16_t VH __attribute__((vector_size(2 * LANES)));

constexpr float TEXEL_LIMIT = 4096.0f;  // a multiple of every texture size
constexpr float COLOUR_LO = 1.0f / 64.0f, COLOUR_HI = 255.98f;
constexpr float DEPTH_LO = 1.0f / 64.0f, DEPTH_HI = 65535.98f;
constexpr uint8_t STIPPLE[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The same bits as another type of the same size.
template <class To, class From>
inline To Bits(From v) {
    static_assert(sizeof(To) == sizeof(From));
    To out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}
template <class From>
inline VU AsU(From v) {
    return Bits<VU>(v);
}
template <class From>
inline VI AsI(From v) {
    return Bits<VI>(v);
}
template <class From>
inline VF AsF(From v) {
    return Bits<VF>(v);
}

inline VU Iota() {
    VU v{};
    for (int k = 0; k < LANES; ++k) v[k] = static_cast<uint32_t>(k);
    return v;
}
inline VU Splat(uint32_t x) {
    return VU{} + x;
}
inline VF SplatF(float x) {
    return VF{} + x;
}
// a where the mask's lane is set, b where it is clear (every lane all ones or all zeros).
inline VU Select(VU mask, VU a, VU b) {
#if defined(__AVX2__) && SPAN_LANES == 8
    return AsU(_mm256_blendv_epi8(Bits<__m256i>(b), Bits<__m256i>(a), Bits<__m256i>(mask)));
#else
    return (a & mask) | (b & ~mask);
#endif
}
inline VF SelectF(VU mask, VF a, VF b) {
    return AsF(Select(mask, AsU(a), AsU(b)));
}
inline bool AllLanes(VU mask) {
#if defined(__AVX2__) && SPAN_LANES == 8
    return _mm256_movemask_ps(Bits<__m256>(mask)) == 0xFF;
#elif defined(__SSE2__) && SPAN_LANES == 4
    return _mm_movemask_ps(Bits<__m128>(mask)) == 0xF;
#else
    uint32_t all = ~0u;
    for (int k = 0; k < LANES; ++k) all &= mask[k];
    return all != 0;
#endif
}
inline bool AnyLane(VU mask) {
#if defined(__AVX2__) && SPAN_LANES == 8
    return _mm256_movemask_ps(Bits<__m256>(mask)) != 0;
#elif defined(__SSE2__) && SPAN_LANES == 4
    return _mm_movemask_ps(Bits<__m128>(mask)) != 0;
#else
    uint32_t any = 0;
    for (int k = 0; k < LANES; ++k) any |= mask[k];
    return any != 0;
#endif
}
// Lane masks of a compare of values below 2^31 by a function given as three masks.
inline VU Compare(const CompareMasks& f, VU left, VU right) {
    const VU lt = AsU(AsI(left) < AsI(right)), gt = AsU(AsI(left) > AsI(right));
    return (lt & f.less) | (gt & f.greater) | (~(lt | gt) & f.equal);
}
// x limited to lo .. hi by the processor's max and min: NaN becomes lo.
inline VF Clamp(VF x, float lo, float hi) {
    const VF l = SplatF(lo), h = SplatF(hi);
#if defined(__AVX2__) && SPAN_LANES == 8
    return AsF(_mm256_min_ps(_mm256_max_ps(Bits<__m256>(x), Bits<__m256>(l)), Bits<__m256>(h)));
#elif defined(__SSE2__) && SPAN_LANES == 4
    return AsF(_mm_min_ps(_mm_max_ps(Bits<__m128>(x), Bits<__m128>(l)), Bits<__m128>(h)));
#else
    x = SelectF(AsU(x > l), x, l);
    return SelectF(AsU(x < h), x, h);
#endif
}
inline VF LimitTexel(VF t) {
    return Clamp(t, -TEXEL_LIMIT, TEXEL_LIMIT);
}
inline VU ToU32(VF f) {  // truncation; every value here lies in 0 .. 2^31
    return AsU(__builtin_convertvector(f, VI));
}

// Sixteen-bit values of a row into lanes, and back.
inline VU LoadLanes(const uint16_t* p) {
#if defined(__AVX2__) && SPAN_LANES == 8
    return AsU(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#elif defined(__SSE2__) && SPAN_LANES == 4
    return AsU(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_setzero_si128()));
#else
    VH h;
    std::memcpy(&h, p, sizeof h);
    return __builtin_convertvector(h, VU);
#endif
}
inline void StoreLanes(uint16_t* p, VU v) {  // every lane below 65536
#if defined(__AVX2__) && SPAN_LANES == 8
    const __m256i x = Bits<__m256i>(v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packus_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1)));
#elif defined(__SSE2__) && SPAN_LANES == 4
    // SSE2 packs signed: move the values down by 32768 and back up afterwards.
    const __m128i x = _mm_sub_epi32(Bits<__m128i>(v), _mm_set1_epi32(32768));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                     _mm_add_epi16(_mm_packs_epi32(x, x), _mm_set1_epi16(-32768)));
#else
    const VH h = __builtin_convertvector(v, VH);
    std::memcpy(p, &h, sizeof h);
#endif
}
// A group that would reach past the row moves only its own n pixels.
inline VU LoadRow(const uint16_t* p, int32_t n, bool whole) {
    if (whole) return LoadLanes(p);
    uint16_t part[LANES] = {};
    std::memcpy(part, p, sizeof(uint16_t) * static_cast<size_t>(n));
    return LoadLanes(part);
}
inline void StoreRow(uint16_t* p, VU v, int32_t n, bool whole) {
    if (whole) return StoreLanes(p, v);
    uint16_t part[LANES];
    StoreLanes(part, v);
    std::memcpy(p, part, sizeof(uint16_t) * static_cast<size_t>(n));
}

// The texels at the lanes' indices (only the lanes of want need be right: the others may read
// nothing). With AVX2, pairs of texels from even indices: a texture of more than one texel has
// an even number of them, so no read leaves it (one of a single texel has every index 0).
inline VU Gather(const uint16_t* texels, VU index, VU want) {
#if defined(__AVX2__) && SPAN_LANES == 8
    const __m256i i = Bits<__m256i>(index), one = _mm256_set1_epi32(1);
    const __m256i pairs =
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(texels),
                                    _mm256_andnot_si256(one, i), Bits<__m256i>(want), 2);
    const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(i, one), 4);
    return AsU(_mm256_srlv_epi32(pairs, shift)) & 0xFFFF;
#else
    (void)want;
    uint32_t at[LANES];
    std::memcpy(at, &index, sizeof at);
    VU out;
    for (int k = 0; k < LANES; ++k) out[k] = texels[at[k]];
    return out;
#endif
}

// Texels row | c0 and row | c1 (c1 the column after c0, wrapped): with AVX2 one read for both
// where they are neighbours, that is where c0 is not the last column.
inline void GatherPair(const uint16_t* texels, VU row, VU c0, VU c1, VU widthMask, VU want,
                       VU& first, VU& second) {
#if defined(__AVX2__) && SPAN_LANES == 8
    const VU wraps = AsU(c0 == widthMask);
    const VU both = AsU(
        _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(texels),
                                    Bits<__m256i>(row | c0), Bits<__m256i>(~wraps), 2));
    first = both & 0xFFFF;
    second = both >> 16;
    if (AnyLane(want & wraps)) {
        first = Select(wraps, Gather(texels, row | c0, want & wraps), first);
        second = Select(wraps, Gather(texels, row | c1, want & wraps), second);
    }
#else
    (void)widthMask;
    first = Gather(texels, row | c0, want);
    second = Gather(texels, row | c1, want);
#endif
}

// Asks for the cache lines of the pixels below row's first and last (addresses only: a
// prefetch never faults, even below the surface).
inline void Prefetch(const uint16_t* row, int32_t pitch, int32_t count) {
    const uintptr_t below = reinterpret_cast<uintptr_t>(row) + static_cast<uintptr_t>(pitch);
    __builtin_prefetch(reinterpret_cast<const void*>(below), 1);
    __builtin_prefetch(reinterpret_cast<const void*>(below + 2 * static_cast<uintptr_t>(count)), 1);
}

// The pixel at column x of row y of a surface.
inline uint16_t* PixelAt(uint8_t* base, int32_t pitch, int32_t y, int32_t x) {
    return reinterpret_cast<uint16_t*>(base + static_cast<intptr_t>(y) * pitch) + x;
}

// A 5-bit field to 8 bits, in lanes or in one value.
template <class T>
inline T Expand5(T c) {
    return (c << 3) | (c >> 2);
}
// A field of a pixel to 8 bits, for any layout.
inline VU ExpandAny(VU pixel, uint32_t shift, uint32_t bits) {
    const VU c = (pixel >> shift) & ((1u << bits) - 1);
    VU out = c << (8 - bits);
    for (uint32_t filled = bits; filled < 8; filled += bits) out |= out >> bits;
    return out & 255;
}

// What each span of a batch starts from: where it is, and its stepped values (16.16 fixed
// point) and texture coordinates at its first pixel.
constexpr int32_t BATCH = 16;  // a multiple of LANES
struct SpanBatch {
    int32_t y[BATCH], x0[BATCH], count[BATCH];
    uint32_t zValue[BATCH], zStep[BATCH];
    uint32_t value[4][BATCH], step[4][BATCH];  // red, green, blue, alpha
    float u0[BATCH], v0[BATCH], w0[BATCH];
    uint32_t texelFirst[BATCH], texelLast[BATCH];  // about where its texels are, to prefetch
};

template <class V>
inline V LoadLanes32(const void* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
inline void StoreLanes32(void* p, V v) {
    std::memcpy(p, &v, sizeof v);
}
// (uint32_t)(int64_t)x for |x| < 2^32: the lanes' conversion covers only 32 signed bits, and
// floats this large are whole numbers, so moving them by 2^32 is exact.
inline VU WideToU32(VF x) {
    const VF big = SplatF(2147483648.0f), wrap = SplatF(4294967296.0f);
    const VF inRange = SelectF(AsU(x >= big), x - wrap, SelectF(AsU(x < -big), x + wrap, x));
    return AsU(__builtin_convertvector(inRange, VI));
}

// Each channel is evaluated at the span's first and last pixel centre, limited, and stepped
// linearly between the two; texture coordinates are evaluated at the first (and, to prefetch,
// roughly where the span's texels lie).
template <bool DEPTHS_, bool TEXTURED, bool PERSPECTIVE, bool ALPHA>
void SetUpBatch(const SpanState& s, SpanBatch& b, int32_t n, bool texelPrefetch) {
    for (int32_t k = n; k % LANES != 0; ++k) {  // the last group's spare lanes copy a span
        b.y[k] = b.y[n - 1];
        b.x0[k] = b.x0[n - 1];
        b.count[k] = b.count[n - 1];
    }
    for (int32_t k = 0; k < n; k += LANES) {
        const VI count = LoadLanes32<VI>(b.count + k);
        const VF ex0 = (__builtin_convertvector(LoadLanes32<VI>(b.x0 + k), VF) + 0.5f) - s.ox;
        const VF ex1 = ex0 + __builtin_convertvector(count - 1, VF);
        const VF ey = (__builtin_convertvector(LoadLanes32<VI>(b.y + k), VF) + 0.5f) - s.oy;
        const VF inv =
            SelectF(AsU(count > 1), 1.0f / __builtin_convertvector(count - 1, VF), SplatF(0.0f));
        // Colour values and steps lie within +-2^24: the lanes' own conversion is exact for them.
        auto step = [&](const Plane& p, float lo, float hi, uint32_t* value, uint32_t* stepOut,
                        auto convert) {
            const VF first = Clamp((p.base + ex0 * p.dx) + ey * p.dy, lo, hi);
            const VF last = Clamp((p.base + ex1 * p.dx) + ey * p.dy, lo, hi);
            StoreLanes32(value + k, convert(first * 65536.0f));
            StoreLanes32(stepOut + k, convert(((last - first) * inv) * 65536.0f));
        };
        auto narrow = [](VF x) { return AsU(__builtin_convertvector(x, VI)); };
        if constexpr (DEPTHS_) step(s.z, DEPTH_LO, DEPTH_HI, b.zValue, b.zStep, WideToU32);
        for (int c = 0; c < (ALPHA ? 4 : 3); ++c) {
            const Plane shade{s.shadeBase[c], s.shadeDx[c], s.shadeDy[c]};
            step(shade, COLOUR_LO, COLOUR_HI, b.value[c], b.step[c], narrow);
        }
        if constexpr (TEXTURED) {
            const VF u0 = (s.u.base + ex0 * s.u.dx) + ey * s.u.dy;
            const VF v0 = (s.v.base + ex0 * s.v.dx) + ey * s.v.dy;
            StoreLanes32(b.u0 + k, u0);
            StoreLanes32(b.v0 + k, v0);
            if (!texelPrefetch) {
                if constexpr (PERSPECTIVE) {
                    StoreLanes32(b.w0 + k, (s.w.base + ex0 * s.w.dx) + ey * s.w.dy);
                }
                continue;
            }
            VF tu0 = u0, tv0 = v0;
            VF tu1 = u0 + (ex1 - ex0) * s.u.dx, tv1 = v0 + (ex1 - ex0) * s.v.dx;
            if constexpr (PERSPECTIVE) {
                const VF w0 = (s.w.base + ex0 * s.w.dx) + ey * s.w.dy;
                StoreLanes32(b.w0 + k, w0);
                const VF iw0 = 1.0f / w0, iw1 = 1.0f / (w0 + (ex1 - ex0) * s.w.dx);
                tu0 *= iw0;
                tv0 *= iw0;
                tu1 *= iw1;
                tv1 *= iw1;
            }
            auto texel = [&](VF tu, VF tv) {
                const VU iu = ToU32(LimitTexel(tu) + TEXEL_LIMIT) & s.widthMask;
                const VU iv = ToU32(LimitTexel(tv) + TEXEL_LIMIT) & s.heightMask;
                return iu | (iv << s.widthLog2);
            };
            StoreLanes32(b.texelFirst + k, texel(tu0, tv0));
            StoreLanes32(b.texelLast + k, texel(tu1, tv1));
        }
    }
}

template <int FORMAT>
inline VU Pack(const SpanState& s, VU red, VU green, VU blue) {  // channels times 256
    if constexpr (FORMAT == FORMAT_565) {
        return (red & 0xF800) | ((green >> 5) & 0x07E0) | (blue >> 11);
    } else if constexpr (FORMAT == FORMAT_555) {
        return ((red >> 1) & 0x7C00) | ((green >> 6) & 0x03E0) | (blue >> 11);
    } else {
        return ((red >> s.drop[0]) & s.mask[0]) | ((green >> s.drop[1]) & s.mask[1]) |
               ((blue >> s.drop[2]) & s.mask[2]);
    }
}
template <int FORMAT>
inline void Unpack(const SpanState& s, VU pixel, VU& red, VU& green, VU& blue) {  // 8 bits
    if constexpr (FORMAT == FORMAT_565) {
        red = Expand5(pixel >> 11);
        const VU g = (pixel >> 5) & 63;
        green = (g << 2) | (g >> 4);
        blue = Expand5(pixel & 31);
    } else if constexpr (FORMAT == FORMAT_555) {
        red = Expand5((pixel >> 10) & 31);
        green = Expand5((pixel >> 5) & 31);
        blue = Expand5(pixel & 31);
    } else {
        red = ExpandAny(pixel, s.shift[0], s.bits[0]);
        green = ExpandAny(pixel, s.shift[1], s.bits[1]);
        blue = ExpandAny(pixel, s.shift[2], s.bits[2]);
    }
}

#if defined(__SSE2__)
// Sixteen-bit lanes, for loops whose every value fits in them: sixteen pixels a group with AVX2,
// eight with SSE2.
#if defined(__AVX2__) && SPAN_LANES == 8
using VW = __m256i;
constexpr int WIDE = 16;
inline VW WLoad(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const VW*>(p));
}
inline void WStore(uint16_t* p, VW v) {
    _mm256_storeu_si256(reinterpret_cast<VW*>(p), v);
}
inline VW WSplat(uint32_t x) {
    return _mm256_set1_epi16(static_cast<short>(x));
}
inline VW WAnd(VW a, VW b) {
    return _mm256_and_si256(a, b);
}
inline VW WOr(VW a, VW b) {
    return _mm256_or_si256(a, b);
}
inline VW WXor(VW a, VW b) {
    return _mm256_xor_si256(a, b);
}
inline VW WSelect(VW mask, VW a, VW b) {
    return _mm256_blendv_epi8(b, a, mask);
}
inline VW WGreater(VW a, VW b) {  // signed
    return _mm256_cmpgt_epi16(a, b);
}
inline VW WEqual(VW a, VW b) {
    return _mm256_cmpeq_epi16(a, b);
}
template <int N>
inline VW WShl(VW a) {
    return _mm256_slli_epi16(a, N);
}
template <int N>
inline VW WShr(VW a) {
    return _mm256_srli_epi16(a, N);
}
inline VW WMul(VW a, VW b) {  // the low 16 bits of the products
    return _mm256_mullo_epi16(a, b);
}
inline VW WMulHigh(VW a, VW b) {  // unsigned: the high 16 bits of the products
    return _mm256_mulhi_epu16(a, b);
}
inline VW WAddLimited(VW a, VW b) {  // unsigned, at most 65535
    return _mm256_adds_epu16(a, b);
}
inline VW WMin(VW a, VW b) {  // signed
    return _mm256_min_epi16(a, b);
}
#else
using VW = __m128i;
constexpr int WIDE = 8;
inline VW WLoad(const uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const VW*>(p));
}
inline void WStore(uint16_t* p, VW v) {
    _mm_storeu_si128(reinterpret_cast<VW*>(p), v);
}
inline VW WSplat(uint32_t x) {
    return _mm_set1_epi16(static_cast<short>(x));
}
inline VW WAnd(VW a, VW b) {
    return _mm_and_si128(a, b);
}
inline VW WOr(VW a, VW b) {
    return _mm_or_si128(a, b);
}
inline VW WXor(VW a, VW b) {
    return _mm_xor_si128(a, b);
}
inline VW WSelect(VW mask, VW a, VW b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline VW WGreater(VW a, VW b) {
    return _mm_cmpgt_epi16(a, b);
}
inline VW WEqual(VW a, VW b) {
    return _mm_cmpeq_epi16(a, b);
}
template <int N>
inline VW WShl(VW a) {
    return _mm_slli_epi16(a, N);
}
template <int N>
inline VW WShr(VW a) {
    return _mm_srli_epi16(a, N);
}
inline VW WMul(VW a, VW b) {
    return _mm_mullo_epi16(a, b);
}
inline VW WMulHigh(VW a, VW b) {
    return _mm_mulhi_epu16(a, b);
}
inline VW WAddLimited(VW a, VW b) {
    return _mm_adds_epu16(a, b);
}
inline VW WMin(VW a, VW b) {
    return _mm_min_epi16(a, b);
}
#endif

// A blended span of one colour and one alpha (and one depth): the source terms are the same at
// every pixel, so only the destination's are worked out, sixteen bits a channel. A source term
// and a destination term are each at most 255 x 255; where their sum passes 65535 the limited
// sum still gives a quotient above 255, which becomes 255 as the unlimited one does.
template <int FORMAT, int DEPTH>
void FlatBlendSpan(const SpanState& s, uint16_t* colour, uint16_t* depth, int32_t count,
                   uint32_t z16, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    const uint32_t sf = (alpha & s.srcAnd) ^ s.srcXor, df = (alpha & s.destAnd) ^ s.destXor;
    const VW srcR = WSplat(red * sf), srcG = WSplat(green * sf), srcB = WSplat(blue * sf);
    const VW destFactor = WSplat(df), reciprocal = WSplat(0x8081u), top = WSplat(255);
    const VW sign = WSplat(0x8000u), zNow = WSplat(z16), zNowSigned = WXor(zNow, sign);
    auto mix = [&](VW src, VW dest) {
        return WMin(WShr<7>(WMulHigh(WAddLimited(src, WMul(dest, destFactor)), reciprocal)), top);
    };
    auto group = [&](uint16_t * c, uint16_t * d) __attribute__((always_inline)) {
        VW pass = WSplat(0xFFFFu), zOld{};
        if constexpr (DEPTH != DEPTH_NONE) {
            zOld = WLoad(d);
            pass = WGreater(WXor(zOld, sign), zNowSigned);
        }
        const VW old = WLoad(c);
        VW r, g, b;
        auto expand5 = [](VW x) { return WOr(WShl<3>(x), WShr<2>(x)); };
        if constexpr (FORMAT == FORMAT_565) {
            r = expand5(WShr<11>(old));
            const VW g6 = WAnd(WShr<5>(old), WSplat(63));
            g = WOr(WShl<2>(g6), WShr<4>(g6));
            b = expand5(WAnd(old, WSplat(31)));
        } else {
            r = expand5(WAnd(WShr<10>(old), WSplat(31)));
            g = expand5(WAnd(WShr<5>(old), WSplat(31)));
            b = expand5(WAnd(old, WSplat(31)));
        }
        r = mix(srcR, r);
        g = mix(srcG, g);
        b = mix(srcB, b);
        VW out;
        if constexpr (FORMAT == FORMAT_565) {
            out = WOr(WOr(WAnd(WShl<8>(r), WSplat(0xF800)), WAnd(WShl<3>(g), WSplat(0x07E0))),
                      WShr<3>(b));
        } else {
            out = WOr(WOr(WAnd(WShl<7>(r), WSplat(0x7C00)), WAnd(WShl<2>(g), WSplat(0x03E0))),
                      WShr<3>(b));
        }
        WStore(c, WSelect(pass, out, old));
        if constexpr (DEPTH != DEPTH_NONE) WStore(d, WSelect(pass, zNow, zOld));
    };
    int32_t i = 0;
    for (; i + WIDE <= count; i += WIDE)
        group(colour + i, DEPTH != DEPTH_NONE ? depth + i : nullptr);
    if (i < count) {  // the last pixels through a group of their own
        const size_t bytes = sizeof(uint16_t) * static_cast<size_t>(count - i);
        uint16_t c[WIDE] = {}, d[WIDE] = {};
        std::memcpy(c, colour + i, bytes);
        if constexpr (DEPTH != DEPTH_NONE) std::memcpy(d, depth + i, bytes);
        group(c, d);
        std::memcpy(colour + i, c, bytes);
        if constexpr (DEPTH != DEPTH_NONE) std::memcpy(depth + i, d, bytes);
    }
}
#endif

// Short spans of the plain nearest and untextured loops, a pixel at a time: a group's set-up
// costs more than its few pixels. Every value is worked out by the same operations, in the same
// order and precision, as in the lanes, so the pixels are the same. Past two pixels a group is
// quicker: a pixel at a time branches on each pixel's depth test, which the cars' thin spans
// pass and fail unpredictably.
constexpr int32_t SCALAR_SPAN_LIMIT = 2;

inline float ClampScalar(float x, float lo, float hi) {  // as Clamp: NaN becomes lo
#if defined(__SSE2__)
    return _mm_cvtss_f32(_mm_min_ss(_mm_max_ss(_mm_set_ss(x), _mm_set_ss(lo)), _mm_set_ss(hi)));
#else
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
#endif
}
inline uint32_t WideToU32Scalar(float x) {  // as WideToU32
    const float big = 2147483648.0f, wrap = 4294967296.0f;
    const float inRange = x >= big ? x - wrap : (x < -big ? x + wrap : x);
    return static_cast<uint32_t>(static_cast<int32_t>(inRange));
}
inline bool CompareScalar(const CompareMasks& f, uint32_t left, uint32_t right) {
    const auto l = static_cast<int32_t>(left), r = static_cast<int32_t>(right);
    return (l < r ? f.less : l > r ? f.greater : f.equal) != 0;
}
template <int FORMAT>
inline uint16_t PackScalar(const SpanState& s, uint32_t red, uint32_t green, uint32_t blue) {
    uint32_t out;
    if constexpr (FORMAT == FORMAT_565) {
        out = (red & 0xF800) | ((green >> 5) & 0x07E0) | (blue >> 11);
    } else if constexpr (FORMAT == FORMAT_555) {
        out = ((red >> 1) & 0x7C00) | ((green >> 6) & 0x03E0) | (blue >> 11);
    } else {
        out = ((red >> s.drop[0]) & s.mask[0]) | ((green >> s.drop[1]) & s.mask[1]) |
              ((blue >> s.drop[2]) & s.mask[2]);
    }
    return static_cast<uint16_t>(out);
}

// A span's stepped values (16.16) and texture coordinates at its first pixel, as a batch holds
// them.
struct SpanStart {
    uint32_t z = 0, zStep = 0;
    uint32_t value[3], step[3];  // red, green, blue
    float u0 = 0, v0 = 0, w0 = 0;
};

// One span's start as SetUpBatch makes it in its lane.
template <bool DEPTHS_, bool TEXTURED, bool PERSPECTIVE>
inline __attribute__((always_inline)) SpanStart ScalarSpanStart(const SpanState& s, int32_t y,
                                                                int32_t x0, int32_t count) {
    SpanStart out;
    const float ex0 = (static_cast<float>(x0) + 0.5f) - s.ox;
    const float ex1 = ex0 + static_cast<float>(count - 1);
    const float ey = (static_cast<float>(y) + 0.5f) - s.oy;
    const float inv = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
    auto step = [&](float base, float dx, float dy, float lo, float hi, uint32_t& value,
                    uint32_t& stepOut, auto convert) {
        const float first = ClampScalar((base + ex0 * dx) + ey * dy, lo, hi);
        const float last = ClampScalar((base + ex1 * dx) + ey * dy, lo, hi);
        value = convert(first * 65536.0f);
        stepOut = convert(((last - first) * inv) * 65536.0f);
    };
    auto narrow = [](float x) { return static_cast<uint32_t>(static_cast<int32_t>(x)); };
    if constexpr (DEPTHS_) {
        step(s.z.base, s.z.dx, s.z.dy, DEPTH_LO, DEPTH_HI, out.z, out.zStep, WideToU32Scalar);
    }
    for (int c = 0; c < 3; ++c) {
        step(s.shadeBase[c], s.shadeDx[c], s.shadeDy[c], COLOUR_LO, COLOUR_HI, out.value[c],
             out.step[c], narrow);
    }
    if constexpr (TEXTURED) {
        out.u0 = (s.u.base + ex0 * s.u.dx) + ey * s.u.dy;
        out.v0 = (s.v.base + ex0 * s.v.dx) + ey * s.v.dy;
        if constexpr (PERSPECTIVE) out.w0 = (s.w.base + ex0 * s.w.dx) + ey * s.w.dy;
    }
    return out;
}

template <int FORMAT, int TEX, int DEPTH>
inline __attribute__((always_inline)) void ScalarSpan(const SpanState& s, const SpanStart& start,
                                                      int32_t count, uint16_t* colour,
                                                      uint16_t* depth, bool zWrite) {
    constexpr bool TEXTURED = TEX != TEX_NONE;
    constexpr bool PERSPECTIVE = TEX == TEX_NEAREST_PERSPECTIVE;
    uint32_t z = start.z, red = start.value[0], green = start.value[1], blue = start.value[2];
    for (int32_t i = 0; i < count; ++i, z += start.zStep, red += start.step[0],
                 green += start.step[1], blue += start.step[2]) {
        const uint32_t zNow = z >> 16;
        if constexpr (DEPTH == DEPTH_LESS_WRITE) {
            if (!(static_cast<int32_t>(zNow) < static_cast<int32_t>(depth[i]))) continue;
        } else if constexpr (DEPTH == DEPTH_ANY) {
            if (!CompareScalar(s.zFunc, zNow, depth[i])) continue;
        }
        uint32_t outR, outG, outB;
        if constexpr (TEXTURED) {
            const auto fi = static_cast<float>(i);
            float tu = start.u0 + fi * s.u.dx, tv = start.v0 + fi * s.v.dx;
            if constexpr (PERSPECTIVE) {
                const float iw = 1.0f / (start.w0 + fi * s.w.dx);
                tu = tu * iw;
                tv = tv * iw;
            }
            auto texel = [](float t, uint32_t mask) {
                return static_cast<uint32_t>(static_cast<int32_t>(
                           ClampScalar(t, -TEXEL_LIMIT, TEXEL_LIMIT) + TEXEL_LIMIT)) &
                       mask;
            };
            const uint32_t centre =
                s.texels[texel(tu, s.widthMask) | (texel(tv, s.heightMask) << s.widthLog2)];
            const bool opaque = centre > 0x7FFF;
            if (centre == s.keyValue || (opaque ? s.dropOpaque : s.dropTransparent)) continue;
            outR = Expand5((centre >> 10) & 31) * ((red >> 16) + 1);
            outG = Expand5((centre >> 5) & 31) * ((green >> 16) + 1);
            outB = Expand5(centre & 31) * ((blue >> 16) + 1);
        } else {
            outR = (red >> 16) << 8;
            outG = (green >> 16) << 8;
            outB = (blue >> 16) << 8;
        }
        colour[i] = PackScalar<FORMAT>(s, outR, outG, outB);
        if constexpr (DEPTH != DEPTH_NONE) {
            if (zWrite) depth[i] = static_cast<uint16_t>(zNow);
        }
    }
}

// A small triangle of the plain loops: each span set up on its own and drawn a pixel at a time.
template <int FORMAT, int TEX, int DEPTH>
void SmallTriangle(const SpanState& s, const SmallSpans& spans) {
    constexpr bool PERSPECTIVE = TEX == TEX_NEAREST_PERSPECTIVE;
    const bool zWrite = DEPTH == DEPTH_LESS_WRITE || (DEPTH == DEPTH_ANY && s.zWrite);
    for (int32_t k = 0; k < spans.spans; ++k) {
        const int32_t y = spans.y[k], x0 = spans.x0[k], count = spans.count[k];
        const SpanStart start =
            ScalarSpanStart<DEPTH != DEPTH_NONE, TEX != TEX_NONE, PERSPECTIVE>(s, y, x0, count);
        uint16_t* const colour = PixelAt(s.colourBase, s.colourPitch, y, x0);
        uint16_t* const depth =
            DEPTH != DEPTH_NONE ? PixelAt(s.depthBase, s.depthPitch, y, x0) : nullptr;
        if (k + 1 < spans.spans) {
            Prefetch(colour, s.colourPitch, count);
            if constexpr (DEPTH != DEPTH_NONE) Prefetch(depth, s.depthPitch, count);
        }
        ScalarSpan<FORMAT, TEX, DEPTH>(s, start, count, colour, depth, zWrite);
    }
}

#if defined(__SSE2__)
// A span of the plain nearest loops whose texels lie along one texture row and whose depth and
// colour are the same at every pixel, such as a letter or a sprite of the overlay: the texel
// indices are worked out as in the lanes, and the rest, sixteen bits a pixel, two groups of
// lanes at a time.
struct FlatTexelSpan {
    float u0, du, v0, dv;
    VF iw;                           // perspective only: the reciprocal w of each lane
    uint32_t z16, red, green, blue;  // red, green and blue 8 bits
};
template <int FORMAT, int DEPTH, bool PERSPECTIVE>
inline void DrawFlatTexelSpan(const SpanState& s, const FlatTexelSpan& f, uint16_t* colour,
                              uint16_t* depth, int32_t x0, int32_t count, bool zWrite) {
    static_assert(WIDE == 2 * LANES);
    const VU iota = Iota();
    const VU widthMask = Splat(s.widthMask), heightMask = Splat(s.heightMask);
    const uint32_t widthLog2 = s.widthLog2;
    const uint16_t* const texels = s.texels;
    VW wideIota;
    {
        uint16_t at[WIDE];
        for (int k = 0; k < WIDE; ++k) at[k] = static_cast<uint16_t>(k);
        std::memcpy(&wideIota, at, sizeof wideIota);
    }
    const VW zero = WSplat(0), ones = WSplat(0xFFFFu), sign = WSplat(0x8000u);
    const VW zNow = WSplat(f.z16), zNowSigned = WXor(zNow, sign);
    const VW redFactor = WSplat(f.red + 1), greenFactor = WSplat(f.green + 1);
    const VW blueFactor = WSplat(f.blue + 1);
    const bool keyed = s.keyValue <= 0xFFFF;
    const VW key = WSplat(s.keyValue);
    const VW dropOpaque = WSplat(s.dropOpaque ? 0xFFFFu : 0u);
    const VW dropTransparent = WSplat(s.dropTransparent ? 0xFFFFu : 0u);
    auto index = [&](int32_t i) {
        const VF fi = __builtin_convertvector(AsI(iota + static_cast<uint32_t>(i)), VF);
        VF tu = f.u0 + fi * f.du, tv = f.v0 + fi * f.dv;
        if constexpr (PERSPECTIVE) {
            tu = tu * f.iw;
            tv = tv * f.iw;
        }
        const VU nearU = ToU32(LimitTexel(tu) + TEXEL_LIMIT) & widthMask;
        const VU nearV = ToU32(LimitTexel(tv) + TEXEL_LIMIT) & heightMask;
        return nearU | (nearV << widthLog2);
    };
    for (int32_t i = 0; i < count; i += WIDE) {
        const int32_t n = count - i < WIDE ? count - i : WIDE;
        // The texels: side by side in the texture row, one read; otherwise one at a time (every
        // index lies in the texture).
        const VU low = index(i), high = index(i + LANES);
        const uint32_t first = low[0];
        VW texel;
        if (AllLanes(AsU(low == first + iota) & AsU(high == first + LANES + iota))) {
            texel = WLoad(texels + first);
        } else {
            uint16_t at[WIDE];
            for (int k = 0; k < LANES; ++k) {
                at[k] = texels[low[k]];
                at[LANES + k] = texels[high[k]];
            }
            std::memcpy(&texel, at, sizeof texel);
        }
        const bool whole = x0 + i + WIDE <= s.width;
        uint16_t cPart[WIDE], dPart[WIDE];
        uint16_t* c = colour + i;
        uint16_t* d = DEPTH != DEPTH_NONE ? depth + i : nullptr;
        if (!whole) {
            const size_t bytes = sizeof(uint16_t) * static_cast<size_t>(n);
            std::memcpy(cPart, c, bytes);
            c = cPart;
            if constexpr (DEPTH != DEPTH_NONE) {
                std::memcpy(dPart, d, bytes);
                d = dPart;
            }
        }
        VW keep = WGreater(WSplat(static_cast<uint32_t>(n)), wideIota);
        VW zOld{};
        if constexpr (DEPTH != DEPTH_NONE) {
            zOld = WLoad(d);
            keep = WAnd(keep, WGreater(WXor(zOld, sign), zNowSigned));
        }
        const VW opaque = WGreater(zero, texel);
        VW drop = WSelect(opaque, dropOpaque, dropTransparent);
        if (keyed) drop = WOr(drop, WEqual(texel, key));
        keep = WAnd(keep, WXor(drop, ones));
        auto expand5 = [](VW x) { return WOr(WShl<3>(x), WShr<2>(x)); };
        const VW r = WMul(expand5(WAnd(WShr<10>(texel), WSplat(31))), redFactor);
        const VW g = WMul(expand5(WAnd(WShr<5>(texel), WSplat(31))), greenFactor);
        const VW b = WMul(expand5(WAnd(texel, WSplat(31))), blueFactor);
        VW out;
        if constexpr (FORMAT == FORMAT_565) {
            out = WOr(WOr(WAnd(r, WSplat(0xF800)), WAnd(WShr<5>(g), WSplat(0x07E0))), WShr<11>(b));
        } else {
            out = WOr(WOr(WAnd(WShr<1>(r), WSplat(0x7C00)), WAnd(WShr<6>(g), WSplat(0x03E0))),
                      WShr<11>(b));
        }
        WStore(c, WSelect(keep, out, WLoad(c)));
        if constexpr (DEPTH != DEPTH_NONE) {
            if (zWrite) WStore(d, WSelect(keep, zNow, zOld));
        }
        if (!whole) {
            const size_t bytes = sizeof(uint16_t) * static_cast<size_t>(n);
            std::memcpy(colour + i, cPart, bytes);
            if constexpr (DEPTH != DEPTH_NONE) std::memcpy(depth + i, dPart, bytes);
        }
    }
}
#endif

// The first n spans of a batch of one triangle, set up together (one span a lane) and drawn.
// Apart from the row walk, so that the walk keeps its edges in registers.
// ROW_TEXELS (plain nearest loops only): v and w are the same along each row.
template <int FORMAT, int TEX, int DEPTH, bool GENERAL, bool ROW_TEXELS>
__attribute__((noinline)) void DrawBatch(const SpanState& s, SpanBatch& batch, int32_t pending) {
    constexpr bool TEXTURED = TEX != TEX_NONE;
    constexpr bool PERSPECTIVE = TEX == TEX_NEAREST_PERSPECTIVE || TEX == TEX_BILINEAR_PERSPECTIVE;
    constexpr bool BILINEAR = TEX == TEX_BILINEAR || TEX == TEX_BILINEAR_PERSPECTIVE;

    // Invariants of the triangle in locals: the stores below must not make the compiler reload
    // them, and the spans do not make them again.
    const VU iota = Iota();
    const uint16_t* const texels = s.texels;
    const VU key = Splat(s.keyValue);
    const bool keyed = s.keyValue <= 0xFFFF;  // a texel value: the texture is keyed
    const VU widthMask = Splat(s.widthMask), heightMask = Splat(s.heightMask);
    const uint32_t widthLog2 = s.widthLog2;
    const VU dropTransparent = Splat(s.dropTransparent ? ~0u : 0u);
    const VU dropOpaque = Splat(s.dropOpaque ? ~0u : 0u);
    const bool texelAlpha = s.texelAlpha, alphaTest = s.alphaTest, blend = s.blend;
    const bool stipple = s.stipple && !s.blend;
    const bool zWrite = DEPTH == DEPTH_LESS_WRITE || (DEPTH == DEPTH_ANY && s.zWrite);
    // Blended spans of one colour, alpha and depth take a loop of their own.
    constexpr bool FLAT_BLEND = !TEXTURED && GENERAL && FORMAT != FORMAT_ANY && DEPTH != DEPTH_ANY;
    [[maybe_unused]] const bool flatBlend = FLAT_BLEND && blend && !alphaTest;
    // The plain nearest and untextured loops draw their short spans a pixel at a time.
    constexpr bool SCALAR_SPANS = !GENERAL && !BILINEAR;
    auto span = [&](int32_t k) __attribute__((always_inline)) {
        const int32_t y = batch.y[k], x0 = batch.x0[k], count = batch.count[k];
        uint16_t* const colour = PixelAt(s.colourBase, s.colourPitch, y, x0);
        uint16_t* const depth =
            DEPTH != DEPTH_NONE ? PixelAt(s.depthBase, s.depthPitch, y, x0) : nullptr;
#if defined(__SSE2__)
        if constexpr (FLAT_BLEND) {
            // Every stepped value the same along the span: the blend's source is too.
            if (flatBlend && batch.step[0][k] == 0 && batch.step[1][k] == 0 &&
                batch.step[2][k] == 0 && batch.step[3][k] == 0 &&
                (DEPTH == DEPTH_NONE || batch.zStep[k] == 0)) {
                const uint32_t z16 = DEPTH != DEPTH_NONE ? batch.zValue[k] >> 16 : 0;
                FlatBlendSpan<FORMAT, DEPTH>(s, colour, depth, count, z16, batch.value[0][k] >> 16,
                                             batch.value[1][k] >> 16, batch.value[2][k] >> 16,
                                             batch.value[3][k] >> 16);
                return;
            }
        }
#endif
        // The next row's span lies about here: start fetching it while this one is drawn.
        Prefetch(colour, s.colourPitch, count);
        if constexpr (DEPTH != DEPTH_NONE) Prefetch(depth, s.depthPitch, count);
        if constexpr (SCALAR_SPANS) {
            if (count <= SCALAR_SPAN_LIMIT) {
                SpanStart start;
                if constexpr (DEPTH != DEPTH_NONE)
                    start.z = batch.zValue[k], start.zStep = batch.zStep[k];
                for (int c = 0; c < 3; ++c)
                    start.value[c] = batch.value[c][k], start.step[c] = batch.step[c][k];
                if constexpr (TEXTURED) {
                    start.u0 = batch.u0[k], start.v0 = batch.v0[k];
                    if constexpr (PERSPECTIVE) start.w0 = batch.w0[k];
                }
                ScalarSpan<FORMAT, TEX, DEPTH>(s, start, count, colour, depth, zWrite);
                return;
            }
        }
#if defined(__SSE2__)
        if constexpr (ROW_TEXELS && FORMAT != FORMAT_ANY && DEPTH != DEPTH_ANY) {
            if ((DEPTH == DEPTH_NONE || batch.zStep[k] == 0) && batch.step[0][k] == 0 &&
                batch.step[1][k] == 0 && batch.step[2][k] == 0) {
                FlatTexelSpan f{batch.u0[k], s.u.dx, batch.v0[k], s.v.dx, VF{}, 0, 0, 0, 0};
                if constexpr (PERSPECTIVE) {
                    f.iw = 1.0f / (batch.w0[k] + __builtin_convertvector(AsI(iota), VF) * s.w.dx);
                }
                if constexpr (DEPTH != DEPTH_NONE) f.z16 = batch.zValue[k] >> 16;
                f.red = batch.value[0][k] >> 16;
                f.green = batch.value[1][k] >> 16;
                f.blue = batch.value[2][k] >> 16;
                DrawFlatTexelSpan<FORMAT, DEPTH, PERSPECTIVE>(s, f, colour, depth, x0, count,
                                                              zWrite);
                return;
            }
        }
#endif

        // Stepped values of the group's lanes, and what a group adds to them.
        VU zLanes{}, zGroup{};
        if constexpr (DEPTH != DEPTH_NONE) {
            zLanes = batch.zValue[k] + iota * batch.zStep[k];
            zGroup = Splat(batch.zStep[k] * LANES);
        }
        VU rLanes = batch.value[0][k] + iota * batch.step[0][k];
        VU gLanes = batch.value[1][k] + iota * batch.step[1][k];
        VU bLanes = batch.value[2][k] + iota * batch.step[2][k];
        VU aLanes{};
        if constexpr (GENERAL) aLanes = batch.value[3][k] + iota * batch.step[3][k];
        const VU rGroup = Splat(batch.step[0][k] * LANES);
        const VU gGroup = Splat(batch.step[1][k] * LANES);
        const VU bGroup = Splat(batch.step[2][k] * LANES);
        VU aGroup{};
        if constexpr (GENERAL) aGroup = Splat(batch.step[3][k] * LANES);

        float u0 = 0, du = 0, v0 = 0, dv = 0, w0 = 0, dw = 0;
        if constexpr (TEXTURED) {
            u0 = batch.u0[k], du = s.u.dx, v0 = batch.v0[k], dv = s.v.dx;
            if constexpr (PERSPECTIVE) w0 = batch.w0[k], dw = s.w.dx;
        }
        // With w the same along the row (dw zero), every group's reciprocal w is the first's:
        // fi dw is the same zero at every pixel.
        [[maybe_unused]] VF rowIw{};
        if constexpr (ROW_TEXELS && PERSPECTIVE) {
            rowIw = 1.0f / (w0 + __builtin_convertvector(AsI(iota), VF) * dw);
        }
        VU stippleLimit{};
        if (GENERAL && stipple) {
            for (int lane = 0; lane < LANES; ++lane) {  // groups start at multiples of four
                stippleLimit[lane] =
                    16u * STIPPLE[y & 3][static_cast<uint32_t>(x0 + lane) & 3] + 8u;
            }
        }
        const bool wholeRow = x0 + count <= s.width - (LANES - 1);

        for (int32_t i = 0; i < count; i += LANES) {
            const int32_t n = count - i < LANES ? count - i : LANES;
            const bool whole = wholeRow || x0 + i + LANES <= s.width;
            VU mask = AsU(AsI(iota) < n);
            const VU zNow = zLanes >> 16;
            VU zOld{};
            if constexpr (DEPTH != DEPTH_NONE) {
                zOld = LoadRow(depth + i, n, whole);
                zLanes += zGroup;
                if constexpr (DEPTH == DEPTH_LESS_WRITE) {
                    mask &= AsU(AsI(zNow) < AsI(zOld));
                } else {
                    mask &= Compare(s.zFunc, zNow, zOld);
                }
            }
            const VU red = rLanes >> 16, green = gLanes >> 16, blue = bLanes >> 16;
            VU alpha{};
            if constexpr (GENERAL) alpha = aLanes >> 16;
            rLanes += rGroup;
            gLanes += gGroup;
            bLanes += bGroup;
            if constexpr (GENERAL) aLanes += aGroup;
            if constexpr (DEPTH != DEPTH_NONE) {
                if (!AnyLane(mask)) continue;
            }

            VU outR, outG, outB;  // 16 bits: the 8-bit channel times 256
            if constexpr (TEXTURED) {
                const VF fi = __builtin_convertvector(AsI(iota + static_cast<uint32_t>(i)), VF);
                VF tu = u0 + fi * du, tv = v0 + fi * dv;
                if constexpr (PERSPECTIVE) {
                    VF iw;
                    if constexpr (ROW_TEXELS) {
                        iw = rowIw;
                    } else {
                        iw = 1.0f / (w0 + fi * dw);
                    }
                    tu = tu * iw;
                    tv = tv * iw;
                }
                // The texel under the sample point.
                auto nearest = [&]() {
                    const VU nearU = ToU32(LimitTexel(tu) + TEXEL_LIMIT) & widthMask;
                    const VU nearV = ToU32(LimitTexel(tv) + TEXEL_LIMIT) & heightMask;
                    return nearU | (nearV << widthLog2);
                };
                VU tr, tg, tb, ta;
                if constexpr (!BILINEAR) {
                    const VU index = nearest();
                    VU centre;
                    if constexpr (ROW_TEXELS) {
                        // Texels side by side in one texture row (the row does not wrap within
                        // the group): the same texels as the gather, in one read.
                        const uint32_t first = index[0];
                        if (AllLanes(AsU(index == first + iota))) {
                            centre = LoadLanes(texels + first);
                        } else {
                            centre = Gather(texels, index, mask);
                        }
                    } else {
                        centre = Gather(texels, index, mask);
                    }
                    const VU opaque = AsU(AsI(centre) > 0x7FFF);
                    mask &=
                        ~(AsU(centre == key) | (opaque & dropOpaque) | (~opaque & dropTransparent));
                    tr = Expand5((centre >> 10) & 31);
                    tg = Expand5((centre >> 5) & 31);
                    tb = Expand5(centre & 31);
                    ta = opaque & 255;
                } else {
                    const VU fu = ToU32((LimitTexel(tu - 0.5f) + TEXEL_LIMIT) * 256.0f);
                    const VU fv = ToU32((LimitTexel(tv - 0.5f) + TEXEL_LIMIT) * 256.0f);
                    const VU c0 = (fu >> 8) & widthMask, c1 = (c0 + 1) & widthMask;
                    const VU r0 = ((fv >> 8) & heightMask) << widthLog2;
                    const VU r1 = (((fv >> 8) + 1) & heightMask) << widthLog2;
                    const VU wu = fu & 255, wv = fv & 255;
                    VU t00, t01, t10, t11;
                    GatherPair(texels, r0, c0, c1, widthMask, mask, t00, t01);
                    GatherPair(texels, r1, c0, c1, widthMask, mask, t10, t11);
                    if (keyed) {
                        // The texel under the sample point decides; it is nearly always one of
                        // the four.
                        const VU nearIndex = nearest();
                        const VU at00 = AsU(nearIndex == (r0 | c0));
                        const VU at01 = AsU(nearIndex == (r0 | c1));
                        const VU at10 = AsU(nearIndex == (r1 | c0));
                        const VU at11 = AsU(nearIndex == (r1 | c1));
                        VU centre = Select(at00, t00, Select(at01, t01, Select(at10, t10, t11)));
                        const VU found = at00 | at01 | at10 | at11;
                        if (AnyLane(~found & mask)) {
                            centre =
                                Select(found, centre, Gather(texels, nearIndex, ~found & mask));
                        }
                        mask &= ~AsU(centre == key);
                        // Keyed neighbours count with the centre's colour.
                        t00 = Select(AsU(t00 == key), centre, t00);
                        t01 = Select(AsU(t01 == key), centre, t01);
                        t10 = Select(AsU(t10 == key), centre, t10);
                        t11 = Select(AsU(t11 == key), centre, t11);
                    }
                    // Red and blue in the halves of one word, green and alpha in another: a row's
                    // two texels weighted by 256 - wu and wu stay within 16 bits a channel.
                    auto redBlue = [](VU t) {
                        const VU x = ((t & 0x7C00) << 6) | (t & 0x1F);
                        return (x << 3) | ((x >> 2) & 0x00070007);
                    };
                    auto alphaGreen = [](VU t) {
                        return (AsU(AsI(t) > 0x7FFF) & 0x00FF0000) | Expand5((t >> 5) & 31);
                    };
                    // (256 - wu) a + wu b = 256 a + wu (b - a): exact in wrapping 32-bit words, the
                    // sums of both halves being at most 255 x 256.
                    auto blendPair = [&](VU a, VU b) { return (a << 8) + wu * (b - a); };
                    const VU topRB = blendPair(redBlue(t00), redBlue(t01));
                    const VU botRB = blendPair(redBlue(t10), redBlue(t11));
                    const VU topAG = blendPair(alphaGreen(t00), alphaGreen(t01));
                    const VU botAG = blendPair(alphaGreen(t10), alphaGreen(t11));
                    // (256 - wv) top + wv bottom = 256 top + wv (bottom - top), over 65536.
                    auto blendRows = [&](VU top, VU bottom) {
                        return ((top << 8) + wv * (bottom - top)) >> 16;
                    };
                    tr = blendRows(topRB >> 16, botRB >> 16);
                    tb = blendRows(topRB & 0xFFFF, botRB & 0xFFFF);
                    tg = blendRows(topAG & 0xFFFF, botAG & 0xFFFF);
                    ta = blendRows(topAG >> 16, botAG >> 16);
                }
                outR = tr * (red + 1);
                outG = tg * (green + 1);
                outB = tb * (blue + 1);
                if constexpr (GENERAL) {
                    if (texelAlpha) alpha = ta;
                } else if constexpr (BILINEAR) {
                    if (alphaTest) mask &= Compare(s.alphaFunc, ta, Splat(s.alphaRef));
                }
            } else {
                outR = red << 8;
                outG = green << 8;
                outB = blue << 8;
            }

            const VU old = LoadRow(colour + i, n, whole);
            if constexpr (GENERAL) {
                if (alphaTest) mask &= Compare(s.alphaFunc, alpha, Splat(s.alphaRef));
                if (blend) {
                    const VU sf = (alpha & s.srcAnd) ^ s.srcXor;
                    const VU df = (alpha & s.destAnd) ^ s.destXor;
                    VU destR, destG, destB;
                    Unpack<FORMAT>(s, old, destR, destG, destB);
                    // x / 255 for x up to 2 x 255 x 255 by a multiply and a shift, exact below
                    // 65535 and at least 255 above.
                    auto mix = [&](VU src, VU dest) {
                        const VU sum = ((((src >> 8) * sf + dest * df) * 0x8081u) >> 23);
                        return Select(AsU(AsI(sum) > 255), Splat(255), sum) << 8;
                    };
                    outR = mix(outR, destR);
                    outG = mix(outG, destG);
                    outB = mix(outB, destB);
                } else if (stipple) {
                    mask &= AsU(AsI(alpha) >= AsI(stippleLimit));
                }
            }
            StoreRow(colour + i, Select(mask, Pack<FORMAT>(s, outR, outG, outB), old), n, whole);
            if constexpr (DEPTH != DEPTH_NONE) {
                if (zWrite) StoreRow(depth + i, Select(mask, zNow, zOld), n, whole);
            }
        }
    };

    // The texels of spans of a group or less are not worth prefetching: they are read at once.
    int32_t longest = 0;
    for (int32_t k = 0; k < pending; ++k)
        longest = batch.count[k] > longest ? batch.count[k] : longest;
    const bool texelPrefetch = TEXTURED && longest > LANES;
    SetUpBatch<DEPTH != DEPTH_NONE, TEXTURED, PERSPECTIVE, GENERAL>(s, batch, pending,
                                                                    texelPrefetch);
    for (int32_t k = 0; k < pending; ++k) {
        if (TEXTURED && texelPrefetch) {  // the next span's texels, while this one is drawn
            const int32_t next = k + 1 < pending ? k + 1 : k;
            __builtin_prefetch(texels + batch.texelFirst[next]);
            __builtin_prefetch(texels + batch.texelLast[next]);
        }
        span(k);
    }
}

// The spans of one triangle, row by row: collected a batch at a time, then drawn.
template <int FORMAT, int TEX, int DEPTH, bool GENERAL, bool ROW_TEXELS = false>
void Triangle(const SpanState& s, const Rows& rows) {
    SpanBatch batch;
    int32_t pending = 0;
    WalkRows(rows, [&](int32_t y, int32_t x0, int32_t x1) {
        batch.y[pending] = y;
        batch.x0[pending] = x0;
        batch.count[pending] = x1 - x0;
        if (++pending == BATCH) {
            DrawBatch<FORMAT, TEX, DEPTH, GENERAL, ROW_TEXELS>(s, batch, pending);
            pending = 0;
        }
    });
    if (pending > 0) DrawBatch<FORMAT, TEX, DEPTH, GENERAL, ROW_TEXELS>(s, batch, pending);
}

template <size_t... I>
SpanLoops MakeLoops(std::index_sequence<I...>) {
    constexpr int PER_FORMAT = TEXTURINGS * DEPTHS * 2;
    SpanLoops loops{};
    ((loops.loop[I / PER_FORMAT][(I / (DEPTHS * 2)) % TEXTURINGS][(I / 2) % DEPTHS][I % 2] =
          &Triangle<static_cast<int>(I / PER_FORMAT),
                    static_cast<int>((I / (DEPTHS * 2)) % TEXTURINGS),
                    static_cast<int>((I / 2) % DEPTHS), I % 2 != 0>),
     ...);
    return loops;
}
template <size_t... I>
void AddSmallLoops(SpanLoops& loops, std::index_sequence<I...>) {
    constexpr int PER_FORMAT = SMALL_TEXTURINGS * DEPTHS;
    ((loops.small[I / PER_FORMAT][(I / DEPTHS) % SMALL_TEXTURINGS][I % DEPTHS] =
          &SmallTriangle<static_cast<int>(I / PER_FORMAT),
                         static_cast<int>((I / DEPTHS) % SMALL_TEXTURINGS),
                         static_cast<int>(I % DEPTHS)>),
     ...);
}
template <size_t... I>
void AddRowTexelLoops(SpanLoops& loops, std::index_sequence<I...>) {
    constexpr int PER_FORMAT = 2 * DEPTHS;
    ((loops.rowTexels[I / PER_FORMAT][(I / DEPTHS) % 2][I % DEPTHS] =
          &Triangle<static_cast<int>(I / PER_FORMAT),
                    static_cast<int>(TEX_NEAREST + (I / DEPTHS) % 2), static_cast<int>(I % DEPTHS),
                    false, true>),
     ...);
}
inline const SpanLoops* Loops() {
    static const SpanLoops loops = [] {
        SpanLoops made = MakeLoops(std::make_index_sequence<FORMATS * TEXTURINGS * DEPTHS * 2>());
        AddSmallLoops(made, std::make_index_sequence<FORMATS * SMALL_TEXTURINGS * DEPTHS>());
        AddRowTexelLoops(made, std::make_index_sequence<FORMATS * 2 * DEPTHS>());
        return made;
    }();
    return &loops;
}
