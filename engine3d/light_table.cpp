// The light table, the normal codes, the shade maps under the sun and the per-object light fade.
#include "engine3d/light_table.h"

#include <cmath>
#include <utility>

// Sun shading is worked out once, into a map of azimuth rows by polar columns, and then reused for
// every object. Turning an object only shifts which rows are read, so no normal is lit again per
// object. LightTable is shared state: SetLightFade overwrites all of it, and object shading stays
// there until InitLightTable runs.
float LightTable[256];
float ShadeMap[SHADE_MAP_ROWS][SHADE_MAP_COLUMNS];
NormalEntry NormalTable[256];
LongVector SunDirection;

namespace {

bool shadeMapsBuilt = false;

// The direction of azimuth a and polar angle b (angle units), 4.12.
LongVector Direction(int32_t azimuth, int32_t polar) {
    const int32_t sinPolar = FixedSin(polar);
    return {(FixedCos(azimuth) * sinPolar) >> 12, FixedCos(polar),
            (FixedSin(azimuth) * sinPolar) >> 12};
}

LongVector Sun() {
    const float x = 2096.0f, y = -4096.0f, z = 2096.0f;
    const float scale = 4096.0f / std::sqrt(x * x + y * y + z * z);
    return {TruncToInt(x * scale), TruncToInt(y * scale), TruncToInt(z * scale)};
}

}  // namespace

void InitLightTable() {
    for (int i = 0; i < 256; ++i) LightTable[i] = static_cast<float>(i);
}

// Folds the direction into one octant, with each XOR mirroring the sector number to match. For a =
// -1000, c = 3000: s becomes 7, the swap makes it 4, and 1000 > 1500 fails, so the sector stays 4.
uint8_t PackNormalCode(int32_t a, int32_t b, int32_t c) {
    int32_t s = 0;
    if (a < 0) {
        s = 7;
        a = WrapNeg(a);
    }
    if (c < 0) {
        s ^= 15;
        c = WrapNeg(c);
    }
    if (a < c) {
        s ^= 3;
        std::swap(a, c);
    }
    if (c > a / 2) s ^= 1;
    int32_t t = DivTrunc(WrapAdd(WrapMul(16, b), 65536), 8192);
    t = t < 0 ? 0 : (t > 15 ? 15 : t);
    return static_cast<uint8_t>(16 * s + t);
}

void UnpackNormalCode(uint8_t code, LongVector& out) {
    out = Direction(256 * (code >> 4), 128 * (code & 15));
}

void BuildShadeMaps() {
    if (shadeMapsBuilt) return;
    SunDirection = Sun();
    const LongVector& l = SunDirection;
    for (int32_t r = 0; r < SHADE_MAP_ROWS; ++r) {
        for (int32_t k = 0; k < SHADE_MAP_COLUMNS; ++k) {
            const LongVector n = Direction(16 * r, 128 * k);
            const int32_t d = (n.y * l.y + l.x * n.x + l.z * n.z) >> 12;
            // A normal at right angles to the sun has d = 0, giving 127 - 80 = 47 and then 47 *
            // 255 / 175 = 68.
            int32_t v = TruncToInt(static_cast<float>(d) * 0.031005859375f + 127.0f) - 80;
            v = (v * 255) / 175;
            if (v < 32) v = 32;
            if (v > 255) v = 255;
            ShadeMap[r][k] = static_cast<float>(v);
        }
    }
    for (int32_t code = 0; code < 256; ++code) {
        LongVector n;
        UnpackNormalCode(static_cast<uint8_t>(code), n);
        NormalTable[code] = {static_cast<float>(n.x) / 4096.0f, static_cast<float>(n.y) / 4096.0f,
                             static_cast<float>(n.z) / 4096.0f};
    }
    shadeMapsBuilt = true;
}

void SetLightFade(const FixedMatrix& object, int32_t light) {
    BuildShadeMaps();
    const int32_t h = DivTrunc(WrapMul(FixedAtan2(object.M[0][2], object.M[1][2]), 256), 4096);
    const float f = static_cast<float>(light) / 128.0f;
    for (int32_t j = 0; j < 16; ++j) {
        // One code sector spans 16 map rows. The sum can pass 255, and h itself is 256 when the
        // angle comes back as 4096, so the row must wrap.
        const float* row = ShadeMap[ModNonNeg(h + 16 * j, SHADE_MAP_ROWS)];
        for (int32_t i = 0; i < 16; ++i) {
            // Light 64 halves the shade; levels above 128 do not brighten it.
            float value = f < 1.0f ? row[i] * f : row[i];
            if (value < 16.0f) value = 16.0f;
            LightTable[16 * j + i] = value;
        }
    }
}

void ProjectCarShadow(const FixedMatrix&) {}
