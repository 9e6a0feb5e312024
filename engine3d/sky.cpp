// The sky gradient, the horizon and the backdrop sprites.
#include "engine3d/sky.h"

#include <cstdio>
#include <cstring>

#include "host/display.h"
#include "platform/graphics_device.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "platform/triangle_emit.h"

// Paints the sky as screen-wide quads whose corner colours blend between the sky colours, and sets
// up those colours and the backdrop sprites. InitBackdrop sets the colours first, then appends
// sprites to the shared table. Per frame, FindHorizon turns the sky rotation into a tilted line,
// and the quads hang from or end on that line. Finding it replaces the current matrix, so both
// draw functions reload the camera's rotation last.
uint32_t SkyColourTop = 0;
uint32_t SkyColourHorizon = 0;
uint32_t SkyColourGround = SKY_GROUND;
char BackdropNames[BACKDROP_SPRITES][8] = {
    "SBAK01", "SBAK02", "SBAK03", "SBAK04", "SBAK05", "SBAK06", "SBAK07", "SBAK08",
    "SBAK09", "SBAK10", "SBAK11", "SBAK12", "SBAK13", "SBAK14", "SBAK15", "SBAK16"};

namespace {

// One 32768th short of 1, with SKY_RHW about its reciprocal.
constexpr float SKY_DEPTH = 0.999969482421875f;
constexpr float SKY_RHW = 1.000030517578125f;
// Carries over between frames for views without a horizon point; it starts at the middle of the
// 480-line screen.
int32_t LastHorizon = 240;

// A device vertex in a colour word's colour.
host::TLVertex SkyVertex(float x, float y, uint32_t word) {
    // Colour words hold red in the low byte while the device wants it third, so red and blue trade
    // places: 0x080C58 becomes 0xFF580C08.
    const uint32_t colour =
        0xFF000000u | (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
    return host::TLVertex{x, y, SKY_DEPTH, SKY_RHW, colour, 0, 0.0f, 0.0f};
}

// Corners run clockwise from the top left, so the last colour, bottom0, belongs to the bottom
// left.
void Quad(float x0, float y0, uint32_t top0, float x1, float y1, uint32_t top1, float x2, float y2,
          uint32_t bottom1, float x3, float y3, uint32_t bottom0) {
    host::TLVertex a = SkyVertex(x0, y0, top0), b = SkyVertex(x1, y1, top1);
    host::TLVertex c = SkyVertex(x2, y2, bottom1), d = SkyVertex(x3, y3, bottom0);
    DrawQuadScaled(&a, &b, &c, &d);
}

void DrawSky(const Horizon& h) {
    const float left = static_cast<float>(h.y + 12 - h.offset);
    const float right = static_cast<float>(h.y + 12 + h.offset);
    Quad(0, 0, SkyColourTop, 640, 0, SkyColourTop, 640, right, SkyColourHorizon, 0, left,
         SkyColourHorizon);
}

}  // namespace

void SetSkyColours(const SkySetup& setup) {
    SkyColourTop = setup.weather != 0 ? WET_SKY_TOP : setup.skyColour;
    SkyColourHorizon = setup.weather != 0 ? WET_SKY_HORIZON : setup.horizonColour;
    SkyColourGround = SKY_GROUND;
    // Must follow the weather choice, which it overrides.
    if (setup.lava) {
        SkyColourTop = LAVA_SKY_TOP;
        SkyColourHorizon = LAVA_SKY_HORIZON;
        SkyColourGround = LAVA_SKY_GROUND;
    }
    SetBackgroundColour(static_cast<float>(SkyColourHorizon & 0xFF),
                        static_cast<float>(SkyColourHorizon >> 8 & 0xFF),
                        static_cast<float>(SkyColourHorizon >> 16 & 0xFF));
}

void InitBackdrop(const SkySetup& setup) {
    SetSkyColours(setup);
    for (char* name : BackdropNames) name[0] = setup.backdropLetter;
    // The names already carry the circuit's letter here, but no sprites are appended.
    if (setup.circuit == BANDED_SKY_CIRCUIT) return;
    // The backdrop images come from the circuit's BACKGRND set.
    char textureSet[sizeof TextureSet];
    // TextureSet is global, so the caller's name is kept and put back after the lookups.
    std::memcpy(textureSet, TextureSet, sizeof textureSet);
    std::snprintf(TextureSet, sizeof TextureSet, "%s", "BACKGRND");
    CacheResourceSet("BACKGRND");
    for (const char* name : BackdropNames) {
        const TextureRect* rect = GetTextureKeyed(name);
        // A full table ends the loop rather than the function, so the set is still uncached and
        // TextureSet restored.
        if (SpriteCount < 0 || SpriteCount >= SPRITE_TABLE_SIZE) break;
        std::memcpy(&SpriteTable[SpriteCount], rect, sizeof(TextureRect));
        ++SpriteCount;
    }
    UncacheResourceSet();
    std::memcpy(TextureSet, textureSet, sizeof textureSet);
}

Horizon FindHorizon(const FixedMatrix& sky, int32_t roll) {
    FixedMatrix flat{};
    std::memcpy(flat.M, sky.M, sizeof flat.M);
    SetMatrix(flat);
    // Dropping the third component lays the viewing direction level, so its projection lands on
    // the horizon.
    const ShortVector ahead{sky.M[2][0], sky.M[2][1], 0};
    int16_t screen[2];
    if (TransformPointPersp(ahead, screen) != 0) LastHorizon = screen[1];
    // A sine of 4096 gives an offset of 320, half the screen width.
    return {LastHorizon, (640 * FixedSin(roll)) >> 13};
}

void DrawSkyGradient(const FixedMatrix& sky, int32_t roll, const FixedMatrix& camera) {
    const Horizon h = FindHorizon(sky, roll);
    SelectWhitePage();
    DrawSky(h);
    RestoreTexturePage();
    SetRotation(camera.M);
}

void DrawSkyBands(const FixedMatrix& sky, int32_t roll, const FixedMatrix& camera) {
    const Horizon h = FindHorizon(sky, roll);
    SelectWhitePage();
    DrawSky(h);
    // With y 240 and offset 10 the upper edge runs from 222 to 242 and the lower from 242 to 262,
    // where the gradient ends.
    const float bandLeft = static_cast<float>(h.y - 8 - h.offset);
    const float bandRight = static_cast<float>(h.y - 8 + h.offset);
    const float left = static_cast<float>(h.y + 12 - h.offset);
    const float right = static_cast<float>(h.y + 12 + h.offset);
    Quad(0, bandLeft, SkyColourHorizon, 640, bandRight, SkyColourHorizon, 640, right,
         SkyColourGround, 0, left, SkyColourGround);
    Quad(0, bandLeft, SkyColourGround, 640, bandRight, SkyColourGround, 640, 480, SkyColourGround,
         0, 480, SkyColourGround);
    RestoreTexturePage();
    SetRotation(camera.M);
}
