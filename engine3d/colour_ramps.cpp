// Colour blending, the hue cycle and the depth-cue ramps.
#include "engine3d/colour_ramps.h"

#include <algorithm>
#include <cstdint>

#include "platform/polygon_backend.h"

// Mixes colours and fills the depth-cue ramps. BuildColourRamp gets its colour from
// HueCycleColour, which chains three BlendColour calls, and leaves colour and ramps in the shared
// ColourRamps. The SelectRamp functions then pass on one of those ramps, but only while InUse is
// set, which nothing here does.
const ColourWord HueTable[6] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF};

ColourRampSet ColourRamps{};

ColourWord BlendColour(ColourWord c1, ColourWord c2, int32_t t) {
    const float k = static_cast<float>(t) / 255.0f;
    const float tf = static_cast<float>(t);
    ColourWord out = 0xFF000000u;
    for (int b = 0; b < 3; ++b) {
        const float a = static_cast<float>(c1 >> (8 * b) & 0xFF);
        const float c = static_cast<float>(c2 >> (8 * b) & 0xFF);
        // a t / 255 rather than a (t / 255): whole results stay whole.
        const float mixed = a * tf / 255.0f + c * (1.0f - k);
        const int32_t v = std::clamp(static_cast<int32_t>(mixed), 0, 255);
        out |= static_cast<ColourWord>(v) << (8 * b);
    }
    return out;
}

ColourWord HueCycleColour(int32_t position, int32_t whiteness, int32_t brightness) {
    // The unsigned cast keeps negative positions in range: -1 becomes 255 and then 63, which is
    // step 3 with a weight of 240.
    const int32_t p = (static_cast<uint32_t>(position) % 256) % 96;
    const int32_t s = p / 16;
    const int32_t f = 16 * (p % 16);
    ColourWord c = BlendColour(HueTable[s], HueTable[(s + 1) % 6], f);
    c = BlendColour(c, 0xFFFFFF, 255 - whiteness);
    c = BlendColour(c, 0x000000, brightness);
    return c | 0xFF000000u;
}

void BuildColourRamp(float scale, int32_t position, int32_t whiteness, int32_t brightness) {
    ColourRamps.RampColour = HueCycleColour(position, whiteness, brightness) | 0xFF000000u;
    GpuStubC(ColourRamps.RampColour);
    // Entry 0 is skipped and keeps its value, 0 from static initialisation. The first ramp keeps
    // only the low byte, so at i = 63 a scale of 32 still fits (252); the second reaches 255 at i
    // = 51.
    for (int i = 1; i < RAMP_SIZE; ++i) {
        const float step = static_cast<float>(i) * scale * 0.125f;
        ColourRamps.Ramps[0][i] = static_cast<uint8_t>(static_cast<int32_t>(step));
        ColourRamps.Ramps[1][i] = static_cast<uint8_t>(std::min(5 * i, 255));
        ColourRamps.Ramps[2][i] = 255;
    }
    GpuStubC(reinterpret_cast<uintptr_t>(ColourRamps.Ramps[0]));
}

void SelectRampA() {
    if (ColourRamps.InUse) GpuStubC(reinterpret_cast<uintptr_t>(ColourRamps.Ramps[2]));
}

void SelectRampB() {
    if (ColourRamps.InUse) GpuStubC(reinterpret_cast<uintptr_t>(ColourRamps.Ramps[0]));
}
