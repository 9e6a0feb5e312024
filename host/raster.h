// The card's software rasterizer: transformed-and-lit triangles into a 16-bit colour surface with a
// 16-bit z-buffer.
//
// Pixel rules (every frame is exact to the bit; tests hold us to them):
// - Vertex positions are rounded to the nearest 1/16 pixel (halves away from zero) before anything
//   else. A triangle with a coordinate that is not finite or lies beyond +-16384 pixels, and a
//   triangle of zero area, draws nothing.
// - Pixel (px, py) is covered when its centre (px + 0.5, py + 0.5) lies inside the triangle. A
//   centre exactly on an edge is covered only when the edge is a left edge or a horizontal top
//   edge (top-left rule). Two triangles sharing an edge therefore cover each pixel along it
//   exactly once: no cracks and no double hits. Both windings are drawn unless culling says
//   otherwise; a triangle is clockwise on the screen (y downwards) when (b - a) x (c - a) > 0.
// - Only pixels inside the target's clip rectangle are touched.
// - Attributes are planes through the three vertices. Texture coordinates (times rhw when
//   perspective-correct) and rhw are evaluated at the first pixel centre of each span and stepped
//   along it; at every pixel the coordinates are divided by the stepped rhw (perspective-correct)
//   or taken as they are. Depth, colour and alpha are evaluated at the first and the last pixel
//   centre of the span, limited to 1/64 .. 65535.98 (depth x 65535) and 1/64 .. 255.98, and
//   stepped linearly between the two in 16.16 fixed point. Flat shading takes colour and alpha
//   of the first vertex.
// - Depth: z16 = floor(z x 65535) limited to 0..65535; a cleared z-buffer holds 65535. The compare
//   functions take z16 on the left (LESS passes when z16 < stored value).
// - Texture coordinates are multiplied by the texture's size, limited to +-4096 texels and wrapped.
//   Nearest: the texel floor(u), floor(v). Bilinear: the four texels around (u - 0.5, v - 0.5),
//   weighted with 8-bit fractions. A triangle whose texture area is at most its screen area is
//   magnified and uses the magnification filter, any other the minification filter.
// - Colour key: a keyed texel is never drawn. With bilinear filtering the texel under the sample
//   point decides, and keyed neighbours count with that texel's colour.
// - Colour channels are 8 bits (a 5-bit texel channel c becomes c << 3 | c >> 2). Modulate:
//   out = texel x (vertex + 1) >> 8 per channel. Alpha is the texel's alpha (0 or 255, filtered
//   with bilinear) when the texture has an alpha bit, otherwise the vertex alpha.
// - Alpha test: the pixel is dropped unless alpha FUNC reference holds.
// - Blending: out = min(255, (src x srcFactor + dest x destFactor) / 255) per channel with factors
//   ZERO 0, ONE 255, SRCALPHA alpha, INVSRCALPHA 255 - alpha; other factors count as ONE. Without
//   blending but with stippled alpha, the pixel is drawn when alpha >= 16 x B + 8, B being a 4 x 4
//   ordered pattern indexed by the pixel's x and y modulo 4.
// - The result is packed into the target's fields by dropping low bits; there is no dithering.
#pragma once

#include <cstdint>

#include "host/raster_span.h"
#include "host/render_values.h"

namespace host::raster {

// Positions and widths of the colour fields of a 16-bit pixel.
struct ColourLayout {
    uint32_t redShift = 11, redBits = 5;
    uint32_t greenShift = 5, greenBits = 6;
    uint32_t blueShift = 0, blueBits = 5;
};

// What a triangle is drawn into.
struct Target {
    uint8_t* colour = nullptr;
    int32_t colourPitch = 0;   // bytes
    uint8_t* depth = nullptr;  // 16-bit z values; nullptr: no z-buffer
    int32_t depthPitch = 0;
    int32_t width = 0, height = 0;
    ColourLayout layout{};
    // Left and top inclusive, right and bottom exclusive; within the surface.
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
};

// Texels as the rasterizer reads them: bit 15 alpha (1 opaque), red 10-14, green 5-9, blue 0-4.
// In a keyed texture the value TEXEL_KEY marks a keyed texel and nothing else.
constexpr uint16_t TEXEL_KEY = 0x7C1F;
struct TextureImage {
    const uint16_t* texels = nullptr;
    uint32_t widthLog2 = 8, heightLog2 = 8;  // power-of-two sizes, 1 to 1024
    bool keyed = false;
    bool hasAlpha = false;
};

// How a triangle is drawn: the card's render state as the rasterizer reads it. Compare, blend
// and cull values are those of host/render_values.h.
struct RenderState {
    const TextureImage* texture = nullptr;  // nullptr: untextured
    bool gouraud = true;
    bool perspective = true;
    bool bilinearMag = false, bilinearMin = false;
    bool zEnable = true, zWrite = true;
    uint32_t zFunc = CMP_LESS;
    bool alphaTest = false;
    uint32_t alphaFunc = CMP_GREATEREQUAL, alphaRef = 0;
    bool blend = false;
    uint32_t srcBlend = BLEND_ONE, destBlend = BLEND_ZERO;
    bool stippledAlpha = false;
    uint32_t cull = CULL_NONE;
};

// A transformed-and-lit vertex: screen position, z 0..1, reciprocal w, colour 0xAARRGGBB, texture
// coordinates in fractions of the texture.
struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// Draws one triangle by the rules above.
void DrawTriangle(const Target& target, const RenderState& settings, const Vertex& a,
                  const Vertex& b, const Vertex& c);

// What a target and a render state decide for every triangle drawn with them, made once.
struct Prepared {
    Target target;
    RenderState settings;
    bool zTest = false, alphaTest = false;
    span::Format format = span::FORMAT_565;
    span::Depth depth = span::DEPTH_NONE;
    const span::SpanLoops* loops = nullptr;
    double texWidth = 1, texHeight = 1;
    span::SpanState s{};  // the triangle's planes are written over for each
};

// Triangles drawn with one target and one render state, which stay as they are while it lasts:
// Draw draws the same pixels as DrawTriangle with them, for less work a triangle.
class TriangleList {
public:
    TriangleList(const Target& target, const RenderState& settings);
    // The state may point into itself (a texture of one texel): a list stays where it is made.
    TriangleList(const TriangleList&) = delete;
    TriangleList& operator=(const TriangleList&) = delete;
    void Draw(const Vertex& a, const Vertex& b, const Vertex& c);

private:
    Prepared prep_;
    bool draws_ = false;
};

// Fills a rectangle (clipped to the target's clip rectangle) of the colour surface with a pixel
// value and/or of the z-buffer with a depth value.
void FillRect(const Target& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
              bool colour, uint16_t pixel, bool depth, uint16_t depthValue);

// The instruction sets the span loops are built for. Every one draws the same pixels; the best
// one the processor runs is used unless a test picks another.
enum class InstructionSet : uint32_t { SSE2, AVX2 };
bool Supported(InstructionSet set);
// Draws with the given set from now on (false, and no change, where it is not supported).
bool UseInstructionSet(InstructionSet set);
void UseBestInstructionSet();

// Packs 8-bit channels into a pixel of the layout (low bits dropped).
uint16_t PackColour(const ColourLayout& layout, uint32_t red, uint32_t green, uint32_t blue);

// Expands one field of a pixel to 8 bits (the field's bits repeated into the low bits).
uint32_t ExpandField(uint32_t pixel, uint32_t shift, uint32_t bits);

}  // namespace host::raster
