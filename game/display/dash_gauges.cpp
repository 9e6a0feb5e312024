// The rev counter, the duel bars and the fuel bar.
#include "game/display/dash_gauges.h"

#include "engine3d/geometry.h"
#include "game/display/race_texts.h"
#include "host/display.h"
#include "platform/triangle_emit.h"
#include "race/game_vars_block.h"

namespace {

// The arc runs from 3400 over 24 segments of 32 units each and so ends at 4168; changing
// REV_SEGMENTS moves its end, not its start.
constexpr int32_t REV_START_ANGLE = 3400;
constexpr int32_t REV_SEGMENT_ANGLE = 32;
constexpr float GAUGE_Z = 0.015f;

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

host::TLVertex Corner(int32_t x, int32_t y, uint32_t colour) {
    return host::TLVertex{
        static_cast<float>(x), static_cast<float>(y), GAUGE_Z, 1.0f, colour, 0, 0.0f, 0.0f};
}

// A quad of corners top-left, top-right, bottom-right, bottom-left, opaque and shaded between
// its corner colours.
void ShadedQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t left, uint32_t right) {
    SelectWhitePage();
    host::TLVertex a = Corner(x0, y0, left), b = Corner(x1, y0, right);
    host::TLVertex c = Corner(x1, y1, right), d = Corner(x0, y1, left);
    DrawQuadScaled(&a, &b, &c, &d);
    RestoreTexturePage();
}

}  // namespace

int32_t LitRevSegments() {
    const int32_t revs = GameVars.EngineRevs < 0 ? 0 : GameVars.EngineRevs;
    const int32_t lit = revs / REVS_PER_SEGMENT;
    // Whole segments only: 1299 revs light one, 1300 light two, and 15600 or more light all 24.
    return lit > REV_SEGMENTS ? REV_SEGMENTS : lit;
}

void DrawRevCounter(int32_t x, int32_t y) {
    const int32_t cx = 2 * x, cy = 2 * y;
    const int32_t lit = LitRevSegments();
    // Half transparent: the blended page.
    SelectSolidPage();
    for (int32_t i = 0; i < REV_SEGMENTS; ++i) {
        // Each segment ends at the angle where the next begins, so the arc has no gaps.
        const int32_t a = REV_START_ANGLE + REV_SEGMENT_ANGLE * i, b = a + REV_SEGMENT_ANGLE;
        // Lit segments go from green to red: segment 0 has red 0 and green 96, segment 23 has red
        // 230 and green 4. With more than 25 segments the green would fall below zero before the
        // cast to unsigned.
        const uint32_t colour =
            i < lit ? Argb(128, static_cast<uint32_t>(10 * i), static_cast<uint32_t>(96 - 4 * i), 0)
                    : Argb(128, 0, 0, 0);
        const int32_t sa = FixedSin(a), ca = FixedCos(a), sb = FixedSin(b), cb = FixedCos(b);
        // Screen y grows downwards, so the cosine part is subtracted. The outer edge is 94 by 90
        // and the inner 86 by 82, a band 8 thick.
        host::TLVertex outerA = Corner(cx + (94 * sa >> 11), cy - (90 * ca >> 11), colour);
        host::TLVertex outerB = Corner(cx + (94 * sb >> 11), cy - (90 * cb >> 11), colour);
        host::TLVertex innerB = Corner(cx + (86 * sb >> 11), cy - (82 * cb >> 11), colour);
        host::TLVertex innerA = Corner(cx + (86 * sa >> 11), cy - (82 * ca >> 11), colour);
        DrawQuadScaled(&outerA, &outerB, &innerB, &innerA);
    }
    RestoreTexturePage();
}

void DrawDashPanel() {
    const uint32_t orange = Argb(255, 240, 192, 0), darkRed = Argb(255, 32, 0, 0);
    // The two bars mirror each other about x = 320, with the orange ends outwards.
    ShadedQuad(100, 370, 240, 386, orange, darkRed);
    ShadedQuad(400, 370, 540, 386, darkRed, orange);
    DrawPanelTags();
}

void DrawBarGauge(int32_t x, int32_t y, int32_t value) {
    const uint32_t red = Argb(255, 240, 32, 32);
    if (value < 0) value = 0;
    if (value > 50) value = 50;  // never above the item it stands on
    // The bar grows upwards from a fixed foot. With y = 100 the foot is at 284, and a value of 30
    // puts the top at 224.
    const int32_t bottom = 2 * y + 84;
    ShadedQuad(2 * x + 46, bottom - 2 * value, 2 * x + 64, bottom, red, red);
}
