// The rasterizer's pixel rules: coverage, colour key, alpha test, depth, blending, shading,
// filtering and perspective.
#include "host/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using host::raster::RenderState;
using host::raster::TextureImage;
using host::raster::Vertex;

// A small 5:6:5 colour surface with a z-buffer.
struct Canvas {
    int32_t width, height;
    std::vector<uint16_t> colour, depth;
    host::raster::Target target;

    Canvas(int32_t w, int32_t h, uint16_t background = 0)
        : width(w), height(h), colour(size_t(w) * h, background), depth(size_t(w) * h, 0xFFFF) {
        target.colour = reinterpret_cast<uint8_t*>(colour.data());
        target.colourPitch = w * 2;
        target.depth = reinterpret_cast<uint8_t*>(depth.data());
        target.depthPitch = w * 2;
        target.width = w;
        target.height = h;
        target.clipRight = w;
        target.clipBottom = h;
    }
    uint16_t At(int x, int y) const { return colour[size_t(y) * width + x]; }
    uint32_t Red(int x, int y) const { return At(x, y) >> 11; }
    uint32_t Green(int x, int y) const { return (At(x, y) >> 5) & 63; }
    uint32_t Blue(int x, int y) const { return At(x, y) & 31; }
    // '#' where the pixel differs from the background.
    std::vector<std::string> Picture(uint16_t background = 0) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            for (int x = 0; x < width; ++x) row += At(x, y) != background ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

Vertex V(float x, float y, uint32_t colour = 0xFFFFFFFF, float u = 0, float v = 0, float z = 0.5f,
         float rhw = 1.0f) {
    return Vertex{x, y, z, rhw, colour, u, v};
}

RenderState Plain() {
    RenderState s;
    s.zEnable = false;
    return s;
}

void Quad(const Canvas& c, const RenderState& s, const Vertex& a, const Vertex& b, const Vertex& d,
          const Vertex& e) {  // corners in order around the quad
    host::raster::DrawTriangle(c.target, s, a, b, d);
    host::raster::DrawTriangle(c.target, s, a, d, e);
}

TEST(RasterCoverage, PixelCentresAndTopLeftRule) {
    struct Case {
        const char* name;
        std::vector<Vertex> corners;  // a triangle, or a quad drawn as two
        std::vector<std::string> picture;
    };
    const std::vector<Case> cases = {
        {"square on pixel corners",
         {V(1, 1), V(5, 1), V(5, 5), V(1, 5)},
         {"........", ".####...", ".####...", ".####...", ".####...", "........"}},
        {"square through pixel centres: top and left edges count, right and bottom do not",
         {V(1.5f, 1.5f), V(5.5f, 1.5f), V(5.5f, 5.5f), V(1.5f, 5.5f)},
         {"........", ".####...", ".####...", ".####...", ".####...", "........"}},
        {"centres on the slanted right edge are left out",
         {V(0.5f, 0.5f), V(4.5f, 0.5f), V(0.5f, 4.5f)},
         {"####....", "###.....", "##......", "#.......", "........", "........"}},
        {"the same triangle wound the other way",
         {V(0.5f, 0.5f), V(0.5f, 4.5f), V(4.5f, 0.5f)},
         {"####....", "###.....", "##......", "#.......", "........", "........"}},
        {"a sliver between centres covers nothing",
         {V(1.6f, 1.0f), V(1.9f, 1.0f), V(1.9f, 5.0f)},
         {"........", "........", "........", "........", "........", "........"}},
        {"all three corners on one line",
         {V(0, 0), V(3, 3), V(6, 6)},
         {"........", "........", "........", "........", "........", "........"}},
    };
    for (const Case& test : cases) {
        Canvas canvas(8, 6);
        const auto& c = test.corners;
        if (c.size() == 3) {
            host::raster::DrawTriangle(canvas.target, Plain(), c[0], c[1], c[2]);
        } else {
            Quad(canvas, Plain(), c[0], c[1], c[2], c[3]);
        }
        EXPECT_EQ(canvas.Picture(), test.picture) << test.name;
    }
}

// A jittered mesh tiling a rectangle, drawn additively: every pixel whose centre lies inside
// the rectangle is hit exactly once, whatever the slopes and windings of the shared edges.
TEST(RasterCoverage, SharedEdgesHaveNoCracksAndNoDoubleHits) {
    Canvas canvas(64, 64);
    RenderState add = Plain();
    add.blend = true;
    add.srcBlend = host::BLEND_ONE;
    add.destBlend = host::BLEND_ONE;
    const uint32_t hitColour = 0xFF200000;  // red 0x20: 5-bit field 4 per hit

    constexpr int cells = 8;
    const float x0 = 2.25f, x1 = 60.75f;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(-40, 40);  // sixteenths of a pixel
    float px[cells + 1][cells + 1], py[cells + 1][cells + 1];
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const float gx = x0 + (x1 - x0) * float(i) / cells;
            const float gy = x0 + (x1 - x0) * float(j) / cells;
            const bool edgeX = i == 0 || i == cells, edgeY = j == 0 || j == cells;
            px[j][i] = std::round(gx * 16) / 16 + (edgeX ? 0.0f : float(jitter(random)) / 16);
            py[j][i] = std::round(gy * 16) / 16 + (edgeY ? 0.0f : float(jitter(random)) / 16);
        }
    }
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const Vertex a = V(px[j][i], py[j][i], hitColour);
            const Vertex b = V(px[j][i + 1], py[j][i + 1], hitColour);
            const Vertex c = V(px[j + 1][i + 1], py[j + 1][i + 1], hitColour);
            const Vertex d = V(px[j + 1][i], py[j + 1][i], hitColour);
            const bool flip = random() & 1, reverse = random() & 1;
            const Vertex tri[2][3] = {{a, b, flip ? d : c}, {flip ? b : a, c, d}};
            for (const auto& t : tri) {
                if (reverse) {
                    host::raster::DrawTriangle(canvas.target, add, t[0], t[2], t[1]);
                } else {
                    host::raster::DrawTriangle(canvas.target, add, t[0], t[1], t[2]);
                }
            }
        }
    }
    int covered = 0, wrong = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 2 && x <= 60 && y >= 2 && y <= 60;  // centres in [2.25, 60.75)
            const uint32_t red = canvas.Red(x, y);
            covered += red == 4;
            wrong += red != (inside ? 4u : 0u);
        }
    }
    EXPECT_EQ(covered, 59 * 59);
    EXPECT_EQ(wrong, 0);
}

TEST(RasterCoverage, ClipRectangleAndBadCoordinates) {
    Canvas canvas(8, 8);
    canvas.target.clipLeft = 2;
    canvas.target.clipTop = 2;
    canvas.target.clipRight = 6;
    canvas.target.clipBottom = 5;
    Quad(canvas, Plain(), V(-100, -100), V(100, -100), V(100, 100), V(-100, 100));
    EXPECT_EQ(canvas.Picture(),
              (std::vector<std::string>{"........", "........", "..####..", "..####..", "..####..",
                                        "........", "........", "........"}));

    Canvas untouched(8, 8);
    const float nan = std::nanf(""), huge = 1e30f;
    host::raster::DrawTriangle(untouched.target, Plain(), V(nan, 0), V(8, 0), V(0, 8));
    host::raster::DrawTriangle(untouched.target, Plain(), V(0, 0), V(huge, 0), V(0, 8));
    host::raster::DrawTriangle(untouched.target, Plain(), V(0, 0), V(20000, 0), V(0, 8));
    EXPECT_EQ(untouched.Picture(), Canvas(8, 8).Picture());

    // Nonsense depth, reciprocal w and texture coordinates still draw the triangle's pixels.
    Canvas odds(8, 8);
    Vertex odd = V(0, 0);
    odd.z = nan;
    odd.rhw = 0;
    odd.u = huge;
    RenderState textured = Plain();
    const uint16_t texel = 0xFFFF;
    TextureImage image{&texel, 0, 0, false, false};
    textured.texture = &image;
    host::raster::DrawTriangle(odds.target, textured, odd, V(8, 0), V(0, 8));
    EXPECT_EQ(odds.Picture()[0], "#######.");
}

TEST(RasterTexture, ColourKeyLeavesTheBackground) {
    // 2 x 2 texels magnified onto 8 x 8 pixels; the top-right texel is keyed.
    const uint16_t texels[4] = {0xFC00, host::raster::TEXEL_KEY, 0x83E0, 0x801F};
    TextureImage image{texels, 1, 1, true, false};
    RenderState s = Plain();
    s.texture = &image;
    Canvas canvas(8, 8);
    Quad(canvas, s, V(0, 0, 0xFFFFFFFF, 0, 0), V(8, 0, 0xFFFFFFFF, 1, 0), V(8, 8, 0xFFFFFFFF, 1, 1),
         V(0, 8, 0xFFFFFFFF, 0, 1));
    EXPECT_EQ(canvas.At(1, 1), 0xF800);  // red
    EXPECT_EQ(canvas.At(6, 1), 0x0000);  // keyed: background
    EXPECT_EQ(canvas.At(1, 6), 0x07E0);  // green
    EXPECT_EQ(canvas.At(6, 6), 0x001F);  // blue

    // The key is only a key in a keyed texture.
    image.keyed = false;
    Canvas plain(8, 8);
    Quad(plain, s, V(0, 0, 0xFFFFFFFF, 0, 0), V(8, 0, 0xFFFFFFFF, 1, 0), V(8, 8, 0xFFFFFFFF, 1, 1),
         V(0, 8, 0xFFFFFFFF, 0, 1));
    EXPECT_EQ(plain.At(6, 1), 0xF81F);  // magenta
}

TEST(RasterTexture, AlphaTestGreaterOrEqual120) {
    struct Case {
        const char* name;
        int texture;  // 0 none, 1 with an alpha bit, 2 without
        uint16_t texel;
        uint32_t vertexAlpha;
        bool drawn;
    };
    const Case cases[] = {
        {"untextured, alpha 119", 0, 0, 119, false},
        {"untextured, alpha 120", 0, 0, 120, true},
        {"alpha texel, transparent", 1, 0x7FFF, 255, false},
        {"alpha texel, opaque, vertex alpha ignored", 1, 0xFFFF, 0, true},
        {"texture without alpha, vertex alpha 119", 2, 0xFFFF, 119, false},
        {"texture without alpha, vertex alpha 120", 2, 0xFFFF, 120, true},
    };
    for (const Case& test : cases) {
        TextureImage image{&test.texel, 0, 0, false, test.texture == 1};
        RenderState s = Plain();
        s.alphaTest = true;
        s.alphaFunc = host::CMP_GREATEREQUAL;
        s.alphaRef = 120;
        if (test.texture) s.texture = &image;
        Canvas canvas(4, 4);
        const uint32_t colour = test.vertexAlpha << 24 | 0xFFFFFF;
        Quad(canvas, s, V(0, 0, colour), V(4, 0, colour), V(4, 4, colour), V(0, 4, colour));
        EXPECT_EQ(canvas.At(2, 2) != 0, test.drawn) << test.name;
    }
}

TEST(RasterDepth, NearerWinsWhateverTheOrder) {
    struct Case {
        const char* name;
        float firstZ, secondZ;
        bool zWrite;
        uint16_t expected;  // red first, blue second
    };
    const Case cases[] = {
        {"near first", 0.2f, 0.6f, true, 0xF800},
        {"near second", 0.6f, 0.2f, true, 0x001F},
        {"equal depths: less keeps the first", 0.4f, 0.4f, true, 0xF800},
        {"no depth writes: the second draws over", 0.2f, 0.6f, false, 0x001F},
        {"depth 1.0 never passes against a cleared buffer", 1.0f, 1.0f, true, 0x0000},
    };
    for (const Case& test : cases) {
        RenderState s;
        s.zEnable = true;
        s.zWrite = test.zWrite;
        s.zFunc = host::CMP_LESS;
        Canvas canvas(4, 4);
        auto draw = [&](float z, uint32_t colour) {
            Quad(canvas, s, V(0, 0, colour, 0, 0, z), V(4, 0, colour, 0, 0, z),
                 V(4, 4, colour, 0, 0, z), V(0, 4, colour, 0, 0, z));
        };
        draw(test.firstZ, 0xFFFF0000);
        draw(test.secondZ, 0xFF0000FF);
        EXPECT_EQ(canvas.At(1, 1), test.expected) << test.name;
    }
    // The z-buffer holds floor(z x 65535).
    RenderState s;
    Canvas canvas(4, 4);
    Quad(canvas, s, V(0, 0, 0xFFFFFFFF, 0, 0, 0.25f), V(4, 0, 0xFFFFFFFF, 0, 0, 0.25f),
         V(4, 4, 0xFFFFFFFF, 0, 0, 0.25f), V(0, 4, 0xFFFFFFFF, 0, 0, 0.25f));
    EXPECT_EQ(canvas.depth[5], 16383);
}

TEST(RasterBlend, SourceAlphaAndOneOverInverseSourceAlpha) {
    const uint16_t background = 0x8410;  // red 16, green 32, blue 16: 8-bit 132, 130, 132
    struct Case {
        uint32_t srcFactor;
        uint16_t expected;
    };
    // Source red 200, green 100, blue 0, alpha 128:
    // SRCALPHA: red (200 x 128 + 132 x 127) / 255 = 166, green (100 x 128 + 130 x 127) / 255 = 114,
    //           blue 132 x 127 / 255 = 65.
    // ONE: red min(255, 200 + 132 x 127 / 255) = 255, green 100 + 64 = 164, blue 65.
    const Case cases[] = {
        {host::BLEND_SRCALPHA, uint16_t((166 >> 3) << 11 | (114 >> 2) << 5 | 65 >> 3)},
        {host::BLEND_ONE, uint16_t((255 >> 3) << 11 | (164 >> 2) << 5 | 65 >> 3)},
    };
    for (const Case& test : cases) {
        RenderState s = Plain();
        s.gouraud = false;
        s.blend = true;
        s.srcBlend = test.srcFactor;
        s.destBlend = host::BLEND_INVSRCALPHA;
        Canvas canvas(4, 4, background);
        const uint32_t colour = 0x80C86400;
        Quad(canvas, s, V(0, 0, colour), V(4, 0, colour), V(4, 4, colour), V(0, 4, colour));
        EXPECT_EQ(canvas.At(2, 2), test.expected) << test.srcFactor;
    }
}

TEST(RasterBlend, StippledAlphaDrawsHalfTheBlockAtHalfAlpha) {
    RenderState s = Plain();
    s.stippledAlpha = true;
    Canvas canvas(4, 4);
    const uint32_t colour = 0x80FFFFFF;
    Quad(canvas, s, V(0, 0, colour), V(4, 0, colour), V(4, 4, colour), V(0, 4, colour));
    // Drawn where 128 >= 16 x B + 8 for the pattern B of the pixel.
    EXPECT_EQ(canvas.Picture(), (std::vector<std::string>{"#.#.", ".#.#", "#.#.", ".#.#"}));
}

TEST(RasterShading, GouraudRampAndFlatFirstVertex) {
    Canvas canvas(64, 2);
    // Red from 0 at x 0 to 255 at x 64.
    Quad(canvas, Plain(), V(0, 0, 0xFF000000), V(64, 0, 0xFFFF0000), V(64, 2, 0xFFFF0000),
         V(0, 2, 0xFF000000));
    uint32_t previous = 0;
    for (int x = 0; x < 64; ++x) {
        const uint32_t red = canvas.Red(x, 0);
        EXPECT_GE(red, previous) << x;
        // 8-bit red at the pixel centre is (x + 0.5) x 255 / 64; the field keeps its top 5 bits.
        const double exact = (x + 0.5) * 255.0 / 64.0;
        EXPECT_NEAR(double(red), std::floor(exact) / 8.0, 1.0) << x;
        previous = red;
    }
    EXPECT_EQ(canvas.Red(0, 0), 0u);
    EXPECT_EQ(canvas.Red(63, 1), 31u);

    RenderState flat = Plain();
    flat.gouraud = false;
    Canvas flatCanvas(8, 2);
    host::raster::DrawTriangle(flatCanvas.target, flat, V(0, 0, 0xFF00FF00), V(8, 0, 0xFFFF0000),
                               V(0, 2, 0xFF0000FF));
    EXPECT_EQ(flatCanvas.At(0, 0), 0x07E0);
    EXPECT_EQ(flatCanvas.At(5, 0), 0x07E0);
}

TEST(RasterTexture, ModulateByVertexColour) {
    const uint16_t white = 0xFFFF;
    TextureImage image{&white, 0, 0, false, false};
    RenderState s = Plain();
    s.texture = &image;
    Canvas canvas(4, 4);
    const uint32_t colour = 0xFF80FF00;  // red 128, green 255, blue 0
    Quad(canvas, s, V(0, 0, colour), V(4, 0, colour), V(4, 4, colour), V(0, 4, colour));
    // 255 x 129 >> 8 = 128 -> field 16; 255 x 256 >> 8 = 255 -> field 63; 0.
    EXPECT_EQ(canvas.At(1, 1), uint16_t(16 << 11 | 63 << 5));
}

TEST(RasterTexture, NearestAndBilinearMagnification) {
    // Four texels in a row, black, black, white, white, over 16 pixels: 4 pixels a texel.
    const uint16_t texels[4] = {0x8000, 0x8000, 0xFFFF, 0xFFFF};
    TextureImage image{texels, 2, 0, false, false};
    auto row = [&](bool bilinear) {
        RenderState s = Plain();
        s.texture = &image;
        s.bilinearMag = bilinear;
        Canvas canvas(16, 2);
        Quad(canvas, s, V(0, 0, 0xFFFFFFFF, 0, 0), V(16, 0, 0xFFFFFFFF, 1, 0),
             V(16, 2, 0xFFFFFFFF, 1, 1), V(0, 2, 0xFFFFFFFF, 0, 1));
        std::vector<uint32_t> red;
        for (int x = 0; x < 16; ++x) red.push_back(canvas.Red(x, 0));
        return red;
    };
    EXPECT_EQ(row(false),
              (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0, 0, 31, 31, 31, 31, 31, 31, 31, 31}));
    // Sample points (x + 0.5) / 4 - 0.5, wrapping: the ramps up at the middle and down at the
    // wrap, in 8-bit weights (255 x 32 / 256 = 31 is field 3, 95 is 11, 159 is 19, 223 is 27).
    EXPECT_EQ(row(true),
              (std::vector<uint32_t>{11, 3, 0, 0, 0, 0, 3, 11, 19, 27, 31, 31, 31, 31, 27, 19}));
}

TEST(RasterTexture, PerspectiveCorrectCoordinates) {
    // Sixteen texels with their index as red; the right edge is four times as far as the left.
    uint16_t texels[16];
    for (int i = 0; i < 16; ++i) texels[i] = uint16_t(0x8000 | (i << 10));
    TextureImage image{texels, 4, 0, false, false};
    for (bool perspective : {true, false}) {
        RenderState s = Plain();
        s.texture = &image;
        s.perspective = perspective;
        Canvas canvas(64, 2);
        Quad(canvas, s, V(0, 0, 0xFFFFFFFF, 0, 0, 0.5f, 1.0f),
             V(64, 0, 0xFFFFFFFF, 1, 0, 0.5f, 0.25f), V(64, 2, 0xFFFFFFFF, 1, 1, 0.5f, 0.25f),
             V(0, 2, 0xFFFFFFFF, 0, 1, 0.5f, 1.0f));
        int mismatches = 0;
        for (int x = 0; x < 64; ++x) {
            const double t = (x + 0.5) / 64.0;
            const double u = perspective ? 0.25 * t / (1.0 - 0.75 * t) : t;
            const double texel = u * 16.0;
            if (std::fabs(texel - std::round(texel)) < 1e-3) continue;  // on a texel border
            const uint32_t expected = uint32_t(std::floor(texel));
            const uint32_t red = (expected << 3 | expected >> 2) >> 3;
            mismatches += canvas.Red(x, 0) != red;
        }
        EXPECT_EQ(mismatches, 0) << (perspective ? "perspective" : "affine");
    }
}

TEST(RasterTarget, FiveFiveFiveLayoutAndFill) {
    Canvas canvas(4, 4);
    canvas.target.layout = {10, 5, 5, 5, 0, 5};
    Quad(canvas, Plain(), V(0, 0, 0xFFFFFFFF), V(4, 0, 0xFFFFFFFF), V(4, 4, 0xFFFFFFFF),
         V(0, 4, 0xFFFFFFFF));
    EXPECT_EQ(canvas.At(0, 0), 0x7FFF);
    host::raster::FillRect(canvas.target, 1, 1, 3, 100, true, 0x1234, true, 7);
    EXPECT_EQ(canvas.At(1, 3), 0x1234);
    EXPECT_EQ(canvas.At(0, 3), 0x7FFF);
    EXPECT_EQ(canvas.depth[3 * 4 + 2], 7);
    EXPECT_EQ(host::raster::ExpandField(0x7C00, 10, 5), 255u);
    EXPECT_EQ(host::raster::ExpandField(0x0020, 5, 6), 4u);
}

}  // namespace
