// The rasterizer's pixel rules: coverage, colour key, alpha test, depth, blending, shading,
// filtering and perspective.
#include "host/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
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
    // The target holds raw pointers into the two vectors above. Moving a Canvas hands over the
    // same heap buffers, so one that is moved, as when a vector of them grows, still draws into
    // its own pixels. A copied Canvas would draw into the pixels of the one it was copied from.
    host::raster::Target target;

    // Every pixel starts as the background and every depth as 0xFFFF, the farthest 16-bit value. A
    // triangle at z 0.5, held as 32767, therefore passes a less test on a fresh canvas.
    Canvas(int32_t w, int32_t h, uint16_t background = 0)
        : width(w), height(h), colour(size_t(w) * h, background), depth(size_t(w) * h, 0xFFFF) {
        target.colour = reinterpret_cast<uint8_t*>(colour.data());
        // Pitches count bytes, not pixels: a row of 8 pixels at two bytes each gives 16.
        target.colourPitch = w * 2;
        target.depth = reinterpret_cast<uint8_t*>(depth.data());
        target.depthPitch = w * 2;
        target.width = w;
        target.height = h;
        // The right and bottom clip bounds are exclusive, so the full width and height admit the
        // last column and row. The left and top bounds keep the defaults of the target type until
        // a test sets them.
        target.clipRight = w;
        target.clipBottom = h;
    }
    // There is no range check, so x and y must lie within the surface. The index is widened to
    // size_t before the multiplication.
    uint16_t At(int x, int y) const { return colour[size_t(y) * width + x]; }
    // The three field readers assume 5:6:5 and take no notice of the target's layout. Red and blue
    // run from 0 to 31 and green from 0 to 63. Tests that give the target another layout have to
    // compare whole words instead.
    uint32_t Red(int x, int y) const { return At(x, y) >> 11; }
    uint32_t Green(int x, int y) const { return (At(x, y) >> 5) & 63; }
    uint32_t Blue(int x, int y) const { return At(x, y) & 31; }
    // '#' where the pixel differs from the background.
    std::vector<std::string> Picture(uint16_t background = 0) const {
        std::vector<std::string> rows;
        for (int y = 0; y < height; ++y) {
            std::string row;
            // A pixel drawn in the background's own colour shows as '.', so a picture tells
            // coverage only when the triangles use a different colour, such as the default white
            // over 0.
            for (int x = 0; x < width; ++x) row += At(x, y) != background ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

// The defaults give an opaque white corner at middle depth with a reciprocal w of 1, so a test
// spells out only what it varies. With the same reciprocal w at every corner, perspective has no
// effect on the texture coordinates.
Vertex V(float x, float y, uint32_t colour = 0xFFFFFFFF, float u = 0, float v = 0, float z = 0.5f,
         float rhw = 1.0f) {
    // The struct takes z and the reciprocal w straight after x and y, while this helper takes them
    // last, so the arguments are reordered here.
    return Vertex{x, y, z, rhw, colour, u, v};
}

// Switching the depth test off leaves the z-buffer out of the result, so overlapping draws are not
// hidden by earlier ones. Everything else keeps its default.
RenderState Plain() {
    RenderState s;
    s.zEnable = false;
    return s;
}

// The default settings with some changed.
template <class Change>
RenderState With(Change change) {
    RenderState s;
    // The callable edits the state in place through a reference, and the finished state is
    // returned by value. That lets a whole render state be written inside an initializer list.
    change(s);
    return s;
}

// The quad is split along the diagonal from a to d. Both triangles start with corner a, so under
// flat shading, which takes the first corner's colour, the whole quad has one colour. The canvas
// can be const because the pixels are written through the pointers in its target.
void Quad(const Canvas& c, const RenderState& s, const Vertex& a, const Vertex& b, const Vertex& d,
          const Vertex& e) {  // corners in order around the quad
    host::raster::DrawTriangle(c.target, s, a, b, d);
    host::raster::DrawTriangle(c.target, s, a, d, e);
}

// A pixel is covered when its centre, half a pixel in from its corner, lies inside the triangle.
// The square from 1 to 5 holds the centres 1.5 to 4.5. The one from 1.5 to 5.5 has centres on all
// four edges: 1.5 counts as it is on a left or top edge, 5.5 does not, so both squares give the
// same picture.
TEST(RasterCoverage, PixelCentresAndTopLeftRule) {
    struct Case {
        const char* name;
        std::vector<Vertex> corners;  // a triangle, or a quad drawn as two
        std::vector<std::string> picture;
    };
    // In the right triangle the slanted edge is x + y = 5. Pixel 4 of row 0 has its centre at
    // (4.5, 0.5), exactly on that edge, so it is left out and the row keeps four pixels. The
    // reversed winding must give the same picture, because the default state draws both windings.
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
        // Each case gets a fresh canvas, so no picture depends on an earlier case.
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
    // Adding source and destination at full weight turns the surface into a hit counter. An opaque
    // draw would hide a pixel that two neighbouring triangles both claim.
    RenderState add = Plain();
    add.blend = true;
    add.srcBlend = host::BLEND_ONE;
    add.destBlend = host::BLEND_ONE;
    // The 8-bit red 0x20 is 32, and 32 >> 3 is 4. A crack therefore reads 0, a single hit 4 and a
    // double hit 8.
    const uint32_t hitColour = 0xFF200000;  // red 0x20: 5-bit field 4 per hit

    constexpr int cells = 8;
    // The same two bounds serve for x and y. Both are whole sixteenths and lie off the pixel
    // centres, so the outline itself raises no question of ties.
    const float x0 = 2.25f, x1 = 60.75f;
    std::mt19937 random(7);
    // A jitter of 40 sixteenths is 2.5 pixels, against a cell of 58.5 / 8 = 7.3125 pixels.
    // Sixteenths are exact in a float, so triangles that share a corner get identical coordinates
    // for it.
    std::uniform_int_distribution<int> jitter(-40, 40);  // sixteenths of a pixel
    float px[cells + 1][cells + 1], py[cells + 1][cells + 1];
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const float gx = x0 + (x1 - x0) * float(i) / cells;
            const float gy = x0 + (x1 - x0) * float(j) / cells;
            // Border points stay put across the border but may still slide along it. The outline
            // thus remains a straight rectangle, which is what lets the expected pixels be worked
            // out without knowing the mesh.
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
            // One random bit picks the diagonal that cuts the cell and another the winding, so
            // shared edges are met in both directions and from both kinds of neighbour.
            const bool flip = random() & 1, reverse = random() & 1;
            // Without flip the cell is cut from a to c, giving a b c and a c d. With flip it is
            // cut from b to d, giving a b d and b c d. Either way the two triangles share exactly
            // the diagonal.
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
            // Column 2 has its centre at 2.5, past the left edge at 2.25, and column 60 at 60.5,
            // short of 60.75. Columns 2 to 60 make 59, and the same holds for the rows.
            const bool inside = x >= 2 && x <= 60 && y >= 2 && y <= 60;  // centres in [2.25, 60.75)
            const uint32_t red = canvas.Red(x, y);
            // The first count takes the pixels hit exactly once. The second takes gaps, double
            // hits and hits outside the rectangle alike, so it is the one that would point to a
            // stray pixel beyond the outline.
            covered += red == 4;
            wrong += red != (inside ? 4u : 0u);
        }
    }
    EXPECT_EQ(covered, 59 * 59);
    EXPECT_EQ(wrong, 0);
}

// The quad reaches far past the surface on every side, yet only columns 2 to 5 and rows 2 to 4 may
// change, since the right and bottom bounds are exclusive.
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
    // A corner that is not a number, one at 1e30 and one at 20000 must each make the whole
    // triangle vanish rather than be clamped or drawn in part. The quad above shows that corners
    // 100 pixels out are still accepted.
    const float nan = std::nanf(""), huge = 1e30f;
    host::raster::DrawTriangle(untouched.target, Plain(), V(nan, 0), V(8, 0), V(0, 8));
    host::raster::DrawTriangle(untouched.target, Plain(), V(0, 0), V(huge, 0), V(0, 8));
    host::raster::DrawTriangle(untouched.target, Plain(), V(0, 0), V(20000, 0), V(0, 8));
    EXPECT_EQ(untouched.Picture(), Canvas(8, 8).Picture());

    // Nonsense depth, reciprocal w and texture coordinates still draw the triangle's pixels.
    Canvas odds(8, 8);
    // Only the position decides coverage here. The depth test is off, so the bad z hides nothing,
    // and the texture has a single opaque white texel, so the huge coordinate still has to land on
    // it.
    Vertex odd = V(0, 0);
    odd.z = nan;
    odd.rhw = 0;
    odd.u = huge;
    RenderState textured = Plain();
    const uint16_t texel = 0xFFFF;
    TextureImage image{&texel, 0, 0, false, false};
    textured.texture = &image;
    host::raster::DrawTriangle(odds.target, textured, odd, V(8, 0), V(0, 8));
    // The slanted edge is x + y = 8. Pixel 7 of row 0 has its centre at (7.5, 0.5), on that edge,
    // so seven pixels are drawn and the last is not.
    EXPECT_EQ(odds.Picture()[0], "#######.");
}

TEST(RasterTexture, ColourKeyLeavesTheBackground) {
    // 2 x 2 texels magnified onto 8 x 8 pixels; the top-right texel is keyed.
    const uint16_t texels[4] = {0xFC00, host::raster::TEXEL_KEY, 0x83E0, 0x801F};
    // The two sizes are base-2 logarithms, so 1 and 1 mean 2 x 2 texels. The flags that follow are
    // keyed and then has-alpha.
    TextureImage image{texels, 1, 1, true, false};
    RenderState s = Plain();
    s.texture = &image;
    Canvas canvas(8, 8);
    Quad(canvas, s, V(0, 0, 0xFFFFFFFF, 0, 0), V(8, 0, 0xFFFFFFFF, 1, 0), V(8, 8, 0xFFFFFFFF, 1, 1),
         V(0, 8, 0xFFFFFFFF, 0, 1));
    // Texels are 1:5:5:5 and the surface is 5:6:5, so the red texel 0xFC00 comes out as 0xF800.
    // Pixel 1 samples u = 1.5 / 8, which is texel coordinate 0.375 and so texel 0. Pixel 6 samples
    // 6.5 / 8, coordinate 1.625, and so texel 1.
    EXPECT_EQ(canvas.At(1, 1), 0xF800);  // red
    EXPECT_EQ(canvas.At(6, 1), 0x0000);  // keyed: background
    EXPECT_EQ(canvas.At(1, 6), 0x07E0);  // green
    EXPECT_EQ(canvas.At(6, 6), 0x001F);  // blue

    // The key is only a key in a keyed texture.
    image.keyed = false;
    // The render state points at the image rather than holding one, so clearing the flag above is
    // enough to change this draw. A new canvas is needed because the first already holds the other
    // three colours.
    Canvas plain(8, 8);
    Quad(plain, s, V(0, 0, 0xFFFFFFFF, 0, 0), V(8, 0, 0xFFFFFFFF, 1, 0), V(8, 8, 0xFFFFFFFF, 1, 1),
         V(0, 8, 0xFFFFFFFF, 0, 1));
    EXPECT_EQ(plain.At(6, 1), 0xF81F);  // magenta
}

// The alpha tested comes from the texel when the texture has an alpha bit, and from the vertices
// otherwise. The texel 0x7FFF has its top bit clear and fails in spite of a vertex alpha of 255,
// while 0xFFFF passes with a vertex alpha of 0. The pairs 119 and 120 straddle the reference.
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
        // The image points straight at the case's own texel, so the case must outlive the draw.
        // Sizes of 0 and 0 mean a single texel.
        TextureImage image{&test.texel, 0, 0, false, test.texture == 1};
        RenderState s = Plain();
        s.alphaTest = true;
        s.alphaFunc = host::CMP_GREATEREQUAL;
        s.alphaRef = 120;
        if (test.texture) s.texture = &image;
        Canvas canvas(4, 4);
        const uint32_t colour = test.vertexAlpha << 24 | 0xFFFFFF;
        Quad(canvas, s, V(0, 0, colour), V(4, 0, colour), V(4, 4, colour), V(0, 4, colour));
        // The vertex colour is white in every case, so a drawn pixel cannot be mistaken for the
        // black background.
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
    // A z of 0.2 is held as 13107 and 0.6 as 39321. Without depth writes the buffer stays at
    // 0xFFFF, so the farther second quad also passes. A z of 1.0 becomes 65535, which is not less
    // than the cleared 65535, so neither quad is drawn.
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
    // This check leaves the state at its defaults, so it also relies on them testing and writing
    // depth.
    Canvas canvas(4, 4);
    Quad(canvas, s, V(0, 0, 0xFFFFFFFF, 0, 0, 0.25f), V(4, 0, 0xFFFFFFFF, 0, 0, 0.25f),
         V(4, 4, 0xFFFFFFFF, 0, 0, 0.25f), V(0, 4, 0xFFFFFFFF, 0, 0, 0.25f));
    // 0.25 x 65535 is 16383.75, and the fraction is dropped, not rounded. Index 5 is pixel (1, 1)
    // of the surface, which is four pixels wide.
    EXPECT_EQ(canvas.depth[5], 16383);
}

TEST(RasterBlend, SourceAlphaAndOneOverInverseSourceAlpha) {
    // Destination fields are widened to 8 bits by repeating their top bits at the bottom: red 16
    // becomes 128 + 4 = 132, and green 32 becomes 128 + 2 = 130.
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
        // The bytes are alpha, red, green and blue from the top: 0x80 is 128, 0xC8 is 200, 0x64 is
        // 100, and blue is 0.
        const uint32_t colour = 0x80C86400;
        Quad(canvas, s, V(0, 0, colour), V(4, 0, colour), V(4, 4, colour), V(0, 4, colour));
        // Storing a pixel drops the low bits, so for the source-alpha case 166, 114 and 65 become
        // the fields 20, 28 and 8.
        EXPECT_EQ(canvas.At(2, 2), test.expected) << test.srcFactor;
    }
}

// Blended triangles of one colour and alpha take a quicker loop; an alpha test that always passes
// sends the same triangles through the general loop, which must draw the very same pixels.
TEST(RasterBlend, OneColourTrianglesAsTheGeneralLoopDrawsThem) {
    using host::raster::InstructionSet;
    // The flags choose a depth test, a 5:5:5 layout and shading between the corners. The clip
    // bounds are absolute, so a case that should cover the whole 53 x 37 surface has to give 0, 0,
    // 53, 37.
    struct Case {
        const char* name;
        std::vector<Vertex> corners;  // a triangle, or a quad drawn as two
        uint32_t srcFactor, destFactor;
        bool depth, layout555, gouraud;
        int32_t clipLeft, clipTop, clipRight, clipBottom;
    };
    const uint32_t c = 0x80C86432;
    // These corners lie outside the 53 x 37 surface on all sides, so the quad reaches every pixel
    // and the clip rectangle alone sets the width of its spans.
    const Vertex quad[4] = {V(-3, -2, c), V(60, -2, c), V(60, 40, c), V(-3, 40, c)};
    const std::vector<Vertex> full(quad, quad + 4);
    const std::vector<Vertex> slanted = {V(2.3f, 1.7f, c), V(50.6f, 12.2f, c), V(9.1f, 35.4f, c)};
    const std::vector<Vertex> sliver = {V(0.2f, 0.4f, c), V(52.9f, 1.1f, c), V(0.6f, 1.3f, c)};
    // The vertices are taken by value, so the shared lists stay as they were. One colour is read
    // per vertex with no check, so the list must have at least as many colours as there are
    // vertices.
    auto coloured = [](std::vector<Vertex> v, std::initializer_list<uint32_t> colours) {
        auto it = colours.begin();
        for (Vertex& x : v) x.colour = *it++;
        return v;
    };
    // The corners run top left, top right, bottom right, bottom left. Equal colours in the first
    // pair and in the second make the colour change downwards only, while the ramp below pairs the
    // left corners and the right ones instead.
    const std::vector<Vertex> upDown = coloured(
        full, {0x10FF0000, 0x10FF0000, 0xF000FF80, 0xF000FF80});  // the same along each row
    const std::vector<Vertex> ramp = coloured(
        full, {0x10FF0000, 0xF000FF80, 0xF000FF80, 0x10FF0000});  // different along each row
    std::vector<Vertex> tilted = full;                            // depth changes along each row
    // The right-hand corners move to 0.9 while the left ones keep the default 0.5, so the depth
    // changes along each row and cannot be treated as constant over a span.
    tilted[1].z = tilted[2].z = 0.9f;
    std::vector<Vertex> clear = full, solid = full, black = full;
    for (Vertex& x : clear) x.colour = 0x00FFFFFF;
    for (Vertex& x : solid) x.colour = 0xFF8040C0;
    for (Vertex& x : black) x.colour = 0x80000000;
    const uint32_t SA = host::BLEND_SRCALPHA, ISA = host::BLEND_INVSRCALPHA;
    const uint32_t ONE = host::BLEND_ONE, ZERO = host::BLEND_ZERO;
    const Case cases[] = {
        {"a band over every pixel", full, SA, ISA, true, false, false, 0, 0, 53, 37},
        {"odd widths on slanted edges", slanted, SA, ISA, true, false, false, 0, 0, 53, 37},
        {"spans of one and two pixels", sliver, SA, ISA, true, false, false, 0, 0, 53, 37},
        {"clipped on every side", slanted, SA, ISA, true, false, false, 5, 4, 31, 29},
        {"clipped to a column", full, SA, ISA, true, false, false, 17, 0, 18, 37},
        {"without depth", slanted, SA, ISA, false, false, false, 0, 0, 53, 37},
        {"in 5:5:5", slanted, SA, ISA, true, true, false, 0, 0, 53, 37},
        {"in 5:5:5 without depth", full, SA, ISA, false, true, false, 3, 1, 50, 30},
        {"sums past 65535: one over inverse alpha", full, ONE, ISA, true, false, false, 0, 0, 53,
         37},
        {"sums past 65535: one over one", slanted, ONE, ONE, false, false, false, 0, 0, 53, 37},
        {"zero over source alpha", full, ZERO, SA, true, false, false, 0, 0, 53, 37},
        {"alpha 0", clear, SA, ISA, true, false, false, 0, 0, 53, 37},
        {"alpha 255", solid, SA, ISA, true, false, false, 0, 0, 53, 37},
        {"channels of 0", black, SA, ISA, true, false, false, 0, 0, 53, 37},
        {"shaded from row to row", upDown, SA, ISA, true, false, true, 0, 0, 53, 37},
        {"shaded along the rows", ramp, SA, ISA, true, false, true, 0, 0, 53, 37},
        {"depth along the rows", tilted, SA, ISA, true, false, false, 0, 0, 53, 37},
    };
    for (InstructionSet set : {InstructionSet::SSE2, InstructionSet::AVX2}) {
        // A set the processor cannot run is refused and skipped. The choice is not tied to a
        // canvas and stays in force for later draws, which is why the best set is chosen again
        // after the loop.
        if (!host::raster::UseInstructionSet(set)) continue;
        for (const Case& test : cases) {
            std::vector<Canvas> canvases;
            for (int k = 0; k < 2; ++k) {
                // The reference is used only within this round, because the next emplace_back may
                // move the canvas elsewhere.
                Canvas& canvas = canvases.emplace_back(53, 37);
                // Both canvases start from the same seed and hence the same pixels and depths, so
                // the way the triangles are drawn is the only difference between them.
                uint32_t seed = 12345;
                for (size_t i = 0; i < canvas.colour.size(); ++i) {
                    seed = seed * 1103515245u + 12345u;
                    canvas.colour[i] = uint16_t(seed >> 16);
                    // About half of the pixels get the farthest depth. The others get 0x6000 plus
                    // the pixel index, 24576 to 26536, which is nearer than the quads' 0.5, held
                    // as 32767. Under a less test the spans are therefore broken up by hidden
                    // pixels.
                    canvas.depth[i] = uint16_t(seed >> 8 & 0x8000 ? 0xFFFF : 0x6000 + (i & 0x3FFF));
                }
                canvas.target.clipLeft = test.clipLeft;
                canvas.target.clipTop = test.clipTop;
                canvas.target.clipRight = test.clipRight;
                canvas.target.clipBottom = test.clipBottom;
                if (test.layout555) canvas.target.layout = {10, 5, 5, 5, 0, 5};
                RenderState s = Plain();
                s.zEnable = test.depth;
                s.gouraud = test.gouraud;
                s.blend = true;
                s.srcBlend = test.srcFactor;
                s.destBlend = test.destFactor;
                // An alpha is at least 0, so greater-or-equal to 0 rejects nothing. The test
                // changes the path through the rasterizer and not the result.
                s.alphaTest = k == 1;  // always passes: the general loop
                s.alphaFunc = host::CMP_GREATEREQUAL;
                s.alphaRef = 0;
                const std::vector<Vertex>& v = test.corners;
                if (v.size() == 4) {
                    Quad(canvas, s, v[0], v[1], v[2], v[3]);
                } else {
                    host::raster::DrawTriangle(canvas.target, s, v[0], v[1], v[2]);
                }
            }
            // Whole surfaces are compared, not just the triangle's area, so a write outside the
            // clip rectangle or past the end of a span fails as well.
            EXPECT_EQ(canvases[0].colour, canvases[1].colour)
                << test.name << " (set " << uint32_t(set) << ")";
            EXPECT_EQ(canvases[0].depth, canvases[1].depth)
                << test.name << " (set " << uint32_t(set) << ")";
        }
    }
    host::raster::UseBestInstructionSet();
}

// An alpha of 0x80 is 128, and 16 x B + 8 stays within it up to B = 7, where it is 120. B = 8
// gives 136 and fails. The eight low values of a sixteen-value pattern are thus drawn, here as a
// checkerboard.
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
        // The exact value is floored to 8 bits but not to a field, which is why the tolerance is
        // one. For x = 10 it is 10.5 x 255 / 64 = 41.8, so 41 / 8 = 5.125 is compared with field
        // 5.
        EXPECT_NEAR(double(red), std::floor(exact) / 8.0, 1.0) << x;
        previous = red;
    }
    EXPECT_EQ(canvas.Red(0, 0), 0u);
    // At the last pixel the red is 63.5 x 255 / 64, about 253, and 253 >> 3 is 31. At the first it
    // is about 1.99, which leaves field 0.
    EXPECT_EQ(canvas.Red(63, 1), 31u);

    RenderState flat = Plain();
    flat.gouraud = false;
    Canvas flatCanvas(8, 2);
    // Only the first corner is green, so red or blue anywhere would show that another corner's
    // colour had been used. At the centre of row 0 the slanted edge is at x = 6, so pixel 5 below
    // is still inside.
    host::raster::DrawTriangle(flatCanvas.target, flat, V(0, 0, 0xFF00FF00), V(8, 0, 0xFFFF0000),
                               V(0, 2, 0xFF0000FF));
    EXPECT_EQ(flatCanvas.At(0, 0), 0x07E0);
    EXPECT_EQ(flatCanvas.At(5, 0), 0x07E0);
}

// Each channel of the texel is multiplied by the vertex channel plus one and divided by 256. The
// extra one makes a vertex channel of 255 leave the texel unchanged, where 255 x 255 >> 8 would
// darken it to 254.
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
    // The draw is repeated with the magnification filter as the only change. A texel spans four
    // pixels, so that filter is the one that applies, and the texture is one texel high, so
    // vertical filtering mixes the row with itself.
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
    // The index sits in the red field of the 1:5:5:5 texel, and the top bit is set. Reading red
    // back from the surface then tells which texel was sampled.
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
            // Both u x rhw and rhw are linear across the screen: 0.25 t and 1 - 0.75 t. Their
            // quotient is the true u. Halfway across it is 0.125 / 0.625 = 0.2, which is texel 3,
            // while the affine draw is at texel 8.
            const double u = perspective ? 0.25 * t / (1.0 - 0.75 * t) : t;
            const double texel = u * 16.0;
            // Within a thousandth of a texel of a border, float rounding may choose either
            // neighbour, so such pixels are not judged.
            if (std::fabs(texel - std::round(texel)) < 1e-3) continue;  // on a texel border
            const uint32_t expected = uint32_t(std::floor(texel));
            // The index is widened to 8 bits and cut back to 5, which returns the same index. It
            // follows the path a texel's red takes to the surface under a white vertex colour.
            const uint32_t red = (expected << 3 | expected >> 2) >> 3;
            mismatches += canvas.Red(x, 0) != red;
        }
        EXPECT_EQ(mismatches, 0) << (perspective ? "perspective" : "affine");
    }
}

TEST(RasterTarget, FiveFiveFiveLayoutAndFill) {
    Canvas canvas(4, 4);
    // The layout is three pairs of shift and width, for red, green and blue. Five bits each leave
    // the top bit of the word unused, so white is 0x7FFF and not 0xFFFF.
    canvas.target.layout = {10, 5, 5, 5, 0, 5};
    Quad(canvas, Plain(), V(0, 0, 0xFFFFFFFF), V(4, 0, 0xFFFFFFFF), V(4, 4, 0xFFFFFFFF),
         V(0, 4, 0xFFFFFFFF));
    EXPECT_EQ(canvas.At(0, 0), 0x7FFF);
    // The bottom bound of 100 lies far below the four rows and has to be cut to the surface.
    // Colour and depth are filled in the same call, each under its own flag. Column 0 is left of
    // the rectangle and must keep its white.
    host::raster::FillRect(canvas.target, 1, 1, 3, 100, true, 0x1234, true, 7);
    EXPECT_EQ(canvas.At(1, 3), 0x1234);
    EXPECT_EQ(canvas.At(0, 3), 0x7FFF);
    EXPECT_EQ(canvas.depth[3 * 4 + 2], 7);
    // Field 31 of 5 bits widens to 248 + 7 = 255. Field 1 of 6 bits widens to 4, as its top bits,
    // which are repeated at the bottom, are 0.
    EXPECT_EQ(host::raster::ExpandField(0x7C00, 10, 5), 255u);
    EXPECT_EQ(host::raster::ExpandField(0x0020, 5, 6), 4u);
}

}  // namespace

// --- Golden frames: every colour and depth value of frames that cover every render state ---

// Random numbers the same in every build (the distributions of the standard library are not).
struct Dice {
    std::mt19937 random;
    explicit Dice(uint32_t seed) : random(seed) {}
    // The top 24 of the 32 random bits are kept, which a float holds exactly. Dividing by 2 to the
    // 24th gives values from 0 up to but not including 1, without rounding.
    float Unit() { return float(random() >> 8) * (1.0f / 16777216.0f); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    // The remainder is taken, so n must not be 0. Changing this to another way of drawing a number
    // would change the scenes and with them the golden hashes.
    uint32_t Below(uint32_t n) { return uint32_t(random()) % n; }
};

// Textures of several sizes: with alpha bits, keyed, keyed with alpha, plain (whose alpha bit is
// noise the rasterizer must ignore), one texel, and a 256 x 256 page.
struct GoldenTextures {
    // The images point into these vectors, so the vectors must live as long as any use of the
    // images. An image copied out on its own still reads the texels kept here.
    std::vector<uint16_t> texels[6];
    TextureImage image[6];
    GoldenTextures() {
        const struct {
            uint32_t widthLog2, heightLog2;
            bool keyed, hasAlpha;
        } kinds[6] = {{6, 5, false, true},  {5, 5, true, false},  {4, 4, true, true},
                      {4, 6, false, false}, {0, 0, false, false}, {8, 8, false, true}};
        Dice dice(99);
        for (int k = 0; k < 6; ++k) {
            std::vector<uint16_t>& t = texels[k];
            // The number of texels is 2 to the sum of the two logarithms: 6 and 5 give 64 x 32 =
            // 2048.
            t.resize(size_t(1) << (kinds[k].widthLog2 + kinds[k].heightLog2));
            for (uint16_t& texel : t) {
                texel = uint16_t(dice.random() & 0x7FFF);
                // With an alpha bit about three texels in four are opaque. A keyed texture without
                // alpha is opaque throughout and draws no number here, as the || stops early. The
                // remaining ones get a random bit.
                const bool opaque =
                    kinds[k].hasAlpha ? dice.Below(4) != 0 : kinds[k].keyed || (dice.random() & 1);
                if (opaque) texel |= 0x8000;
                // About one texel in six of a keyed texture becomes the key. This comes after the
                // opaque bit is set, so the key value is stored unaltered.
                if (kinds[k].keyed && dice.Below(6) == 0) texel = host::raster::TEXEL_KEY;
                // Where a texture is not keyed, a texel that happens to equal the key has its
                // lowest bit flipped. Texture 3 is exempt and may hold the key value as an
                // ordinary colour.
                if (!kinds[k].keyed && k != 3 && texel == host::raster::TEXEL_KEY) texel ^= 1;
            }
            image[k] = {t.data(), kinds[k].widthLog2, kinds[k].heightLog2, kinds[k].keyed,
                        kinds[k].hasAlpha};
        }
    }
};
// The order matches the rows of the table of kinds, since these names index the images directly.
// The last one is past the end of the array and must be tested for before indexing.
enum { ALPHA_TEX, KEYED_TEX, KEYED_ALPHA_TEX, PLAIN_TEX, TEXEL_TEX, PAGE_TEX, NO_TEX };

// One golden frame: its target and the settings of its passes (triangle i is drawn with pass
// i modulo their number, each with the texture its pass names).
struct GoldenPass {
    RenderState settings;
    int texture;
};
// The passes are used in turn over the scene's triangles, so passes with different states overlap
// and blend over one another's results. The flags select the target's layout, a missing z-buffer,
// the clip rectangle and the scene with odd values.
struct GoldenFrame {
    const char* name;
    std::vector<GoldenPass> passes;
    bool fiveFiveFive = false, noDepth = false, clip = false, nonsense = false;
};

// A random scene of overlapping triangles of every size, in and beyond the target, magnified
// and minified, some at shared depth levels (so that EQUAL finds equal depths).
std::vector<Vertex> GoldenScene(bool nonsense) {
    // The seed is fixed, and each number is drawn in its own statement or declarator, so the
    // sequence is the same in every build. Gathering the draws into the arguments of one call
    // would leave their order to the compiler and could change every triangle.
    Dice dice(2024);
    std::vector<Vertex> vertices;
    for (int i = 0; i < 240; ++i) {
        // Centres reach 16 pixels beyond the 96 x 72 target on each side, so some triangles are
        // cut by its edges or miss it.
        const float cx = dice.Range(-16, 112), cy = dice.Range(-16, 88);
        const float size = dice.Below(24) == 0 ? dice.Range(40, 120) : dice.Range(0.3f, 30);
        // The rate is divided by 64, so a texture 64 texels wide is stepped by 0.2 to 3 texels a
        // pixel, both magnified and minified. Narrower textures are stepped proportionally less,
        // and the 256-wide page four times as fast.
        const float texelsPerPixel = dice.Range(0.2f, 3.0f) / 64.0f;
        const float u0 = dice.Range(-3, 3), v0 = dice.Range(-3, 3);
        const bool level = dice.Below(2) == 0;
        // The shared levels are 0.25, 0.5 and 0.75. The level is drawn even for triangles that do
        // not use it, which keeps the draws before the corners the same for both kinds.
        const float levelZ = 0.25f * float(1 + dice.Below(3));
        for (int k = 0; k < 3; ++k) {
            Vertex v;
            v.x = cx + dice.Range(-size, size);
            v.y = cy + dice.Range(-size, size);
            // The range goes a tenth beyond 0 and 1 at both ends, so depths that have to be
            // limited occur as well.
            v.z = level ? levelZ : dice.Range(-0.1f, 1.1f);
            v.rhw = 1.0f / dice.Range(1, 10);
            v.colour = uint32_t(dice.random());
            v.u = u0 + (v.x - cx) * texelsPerPixel;
            v.v = v0 + (v.y - cy) * texelsPerPixel;
            // With nonsense off the && stops early and no number is drawn. With it on, the extra
            // draws shift the sequence, so the two scenes differ in their triangles and not just
            // in the odd values. Positions are left alone, since a bad one would drop the
            // triangle.
            if (nonsense && dice.Below(8) == 0) {
                const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 0.0f, -1.0f, 1e30f};
                const float value = odd[dice.Below(6)];
                switch (dice.Below(4)) {
                    case 0:
                        v.z = value;
                        break;
                    case 1:
                        v.rhw = value;
                        break;
                    case 2:
                        v.u = value;
                        break;
                    default:
                        v.v = value;
                        break;
                }
            }
            vertices.push_back(v);
        }
    }
    return vertices;
}

// This is the 64-bit FNV-1a step: exclusive-or a byte, then multiply by the prime. The low byte
// goes first by arithmetic, so the result does not depend on the machine's byte order. The running
// hash is a parameter so that several buffers can be chained.
uint64_t Fnv(const std::vector<uint16_t>& values, uint64_t hash) {
    for (uint16_t value : values) {
        for (int byte = 0; byte < 2; ++byte) {
            hash = (hash ^ ((value >> (8 * byte)) & 255)) * 0x100000001B3ull;
        }
    }
    return hash;
}

// Draws a golden frame: a 96 x 72 target over a random background and part-filled z-buffer;
// with lists, each pass's triangles through one triangle list made before the first is drawn.
uint64_t DrawGoldenFrame(const GoldenFrame& frame, const GoldenTextures& textures,
                         const std::vector<Vertex>& scene, bool lists = false) {
    Canvas canvas(96, 72);
    Dice dice(7);
    for (uint16_t& pixel : canvas.colour) pixel = uint16_t(dice.random());
    for (uint16_t& z : canvas.depth) z = dice.Below(3) == 0 ? uint16_t(dice.random()) : 0xFFFF;
    // The layout, z-buffer and clip rectangle must be settled before any triangle list is made
    // below, because a list takes the target when it is constructed.
    if (frame.fiveFiveFive) canvas.target.layout = {10, 5, 5, 5, 0, 5};
    if (frame.noDepth) canvas.target.depth = nullptr;
    if (frame.clip) {
        canvas.target.clipLeft = 9;
        canvas.target.clipTop = 7;
        canvas.target.clipRight = 81;
        canvas.target.clipBottom = 60;
    }
    std::vector<RenderState> settings;
    // A deque adds lists at its end without moving those already there.
    std::deque<host::raster::TriangleList> passLists;
    for (const GoldenPass& pass : frame.passes) {
        settings.push_back(pass.settings);
        // The pass names its texture by number and the pointer is filled in here, so one table of
        // frames works with whichever textures the caller passes.
        if (pass.texture != NO_TEX) settings.back().texture = &textures.image[pass.texture];
        if (lists) passLists.emplace_back(canvas.target, settings.back());
    }
    for (size_t i = 0; i + 2 < scene.size(); i += 3) {
        // Every third vertex starts a triangle, and the triangle's number modulo the passes picks
        // the state. With three passes, triangles 0, 3 and 6 share the first one.
        const size_t pass = (i / 3) % frame.passes.size();
        if (lists) {
            passLists[pass].Draw(scene[i], scene[i + 1], scene[i + 2]);
        } else {
            host::raster::DrawTriangle(canvas.target, settings[pass], scene[i], scene[i + 1],
                                       scene[i + 2]);
        }
    }
    // The colours are hashed first from the FNV starting value, and the depths continue from that
    // result. The canvas's depths are hashed even when the target has no z-buffer, so a stray
    // depth write would show.
    return Fnv(canvas.depth, Fnv(canvas.colour, 0xCBF29CE484222325ull));
}

// The position of a frame in this list pairs it with its hash, so frames must not be reordered or
// inserted without moving the hashes too. Even a change to a pass's state alters what its hash
// stands for.
std::vector<GoldenFrame> GoldenFrames() {
    using namespace host;
    const RenderState game = With([](RenderState& s) {
        s.alphaTest = true;
        s.alphaRef = 120;
    });
    RenderState bilinear = game;
    bilinear.bilinearMag = bilinear.bilinearMin = true;
    std::vector<GoldenFrame> frames;
    frames.push_back({"the game's textures: nearest, Gouraud, perspective, z less, alpha test",
                      {{game, ALPHA_TEX}, {game, PAGE_TEX}},
                      false,
                      false,
                      false,
                      false});
    frames.push_back({"the same, bilinear",
                      {{bilinear, ALPHA_TEX}, {bilinear, PAGE_TEX}},
                      false,
                      false,
                      false,
                      false});
    frames.push_back({"keyed, flat, no z writes",
                      {{With([](RenderState& s) {
                            s.gouraud = false;
                            s.zWrite = false;
                        }),
                        KEYED_TEX},
                       {With([](RenderState& s) { s.gouraud = false; }), KEYED_ALPHA_TEX}},
                      false,
                      false,
                      false,
                      false});
    frames.push_back({"keyed, bilinear magnified and nearest minified, and the other way",
                      {{With([](RenderState& s) { s.bilinearMag = true; }), KEYED_TEX},
                       {With([](RenderState& s) { s.bilinearMin = true; }), KEYED_TEX},
                       {With([](RenderState& s) {
                            s.bilinearMag = s.bilinearMin = true;
                            s.alphaTest = true;
                            s.alphaRef = 120;
                        }),
                        KEYED_ALPHA_TEX}},
                      false,
                      false,
                      false,
                      false});
    GoldenFrame depth{
        "every depth function, with and without writes", {}, false, false, false, false};
    GoldenFrame alpha{
        "every alpha function on vertex, texel and filtered alpha", {}, false, false, false, false};
    // The bits of the function number switch depth writes, blending and the texture, so
    // neighbouring functions run under different states without a pass for every combination.
    for (uint32_t func = CMP_NEVER; func <= CMP_ALWAYS; ++func) {
        depth.passes.push_back({With([&](RenderState& s) {
                                    s.zFunc = func;
                                    s.zWrite = func & 1;
                                    s.blend = func & 4;
                                    s.srcBlend = BLEND_SRCALPHA;
                                    s.destBlend = BLEND_INVSRCALPHA;
                                }),
                                func & 2 ? PLAIN_TEX : NO_TEX});
        for (int texture : {NO_TEX, PLAIN_TEX, ALPHA_TEX}) {
            alpha.passes.push_back({With([&](RenderState& s) {
                                        s.alphaTest = true;
                                        s.alphaFunc = func;
                                        // The reference is spread over the byte range by the
                                        // multiplication: function number 3 gets 3 x 37 = 111. The
                                        // filter switches with the lowest bit, so filtered alpha
                                        // meets only some of the functions.
                                        s.alphaRef = (func * 37) & 255;
                                        s.bilinearMag = s.bilinearMin = func & 1;
                                    }),
                                    texture});
        }
    }
    frames.push_back(depth);
    frames.push_back(alpha);
    auto blend = [&](uint32_t src, uint32_t dest, bool filter) {
        return With([&](RenderState& s) {
            s.blend = true;
            s.srcBlend = src;
            s.destBlend = dest;
            s.bilinearMag = s.bilinearMin = filter;
        });
    };
    frames.push_back({"blending: both of the game's, and the other factors",
                      {{blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA, true), ALPHA_TEX},
                       {blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA, false), NO_TEX},
                       {blend(BLEND_ONE, BLEND_INVSRCALPHA, false), ALPHA_TEX},
                       {blend(BLEND_ONE, BLEND_INVSRCALPHA, true), PLAIN_TEX},
                       {blend(BLEND_ZERO, BLEND_ONE, false), KEYED_TEX},
                       {blend(BLEND_INVSRCALPHA, BLEND_SRCALPHA, true), KEYED_ALPHA_TEX},
                       {blend(3, 9, false), PLAIN_TEX}},
                      false,
                      false,
                      false,
                      false});
    auto stipple = [&](bool filter, bool blended) {
        return With([&](RenderState& s) {
            s.stippledAlpha = true;
            s.blend = blended;
            s.srcBlend = BLEND_SRCALPHA;
            s.destBlend = BLEND_INVSRCALPHA;
            s.bilinearMag = s.bilinearMin = filter;
        });
    };
    frames.push_back({"stippled alpha",
                      {{stipple(false, false), NO_TEX},
                       {stipple(false, false), ALPHA_TEX},
                       {stipple(true, false), ALPHA_TEX},
                       {stipple(false, false), PLAIN_TEX},
                       {stipple(true, true), KEYED_ALPHA_TEX}},
                      false,
                      false,
                      false,
                      false});
    auto affine = [&](bool filter, bool shaded) {
        return With([&](RenderState& s) {
            s.perspective = false;
            s.gouraud = shaded;
            s.bilinearMag = s.bilinearMin = filter;
        });
    };
    frames.push_back({"affine, on a 5:5:5 target",
                      {{affine(false, true), ALPHA_TEX},
                       {affine(true, true), ALPHA_TEX},
                       {affine(false, false), KEYED_TEX},
                       {affine(true, false), PAGE_TEX},
                       {affine(false, true), NO_TEX},
                       {With([](RenderState& s) {
                            s.perspective = false;
                            s.blend = true;
                            s.srcBlend = BLEND_SRCALPHA;
                            s.destBlend = BLEND_INVSRCALPHA;
                        }),
                        ALPHA_TEX}},
                      true,
                      false,
                      false,
                      false});
    // The scene's corners are random and so come in both windings. Each culling mode therefore
    // drops some triangles and keeps others, and the pass without culling keeps both kinds.
    auto cull = [&](uint32_t mode, bool filter) {
        return With([&](RenderState& s) {
            s.cull = mode;
            s.bilinearMag = s.bilinearMin = filter;
        });
    };
    // The depth test stays at its default here while the target has no z-buffer, so the frame
    // covers that pairing as well as the clip rectangle.
    frames.push_back({"no z-buffer, a clip rectangle and culling",
                      {{cull(CULL_CW, false), ALPHA_TEX},
                       {cull(CULL_CCW, true), PLAIN_TEX},
                       {cull(CULL_NONE, false), NO_TEX},
                       {blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA, true), ALPHA_TEX},
                       {stipple(false, false), NO_TEX}},
                      false,
                      true,
                      true,
                      false});
    frames.push_back({"depth test off over a z-buffer",
                      {{With([](RenderState& s) { s.zEnable = false; }), ALPHA_TEX},
                       {With([](RenderState& s) {
                            s.zEnable = false;
                            s.bilinearMag = true;
                        }),
                        KEYED_TEX}},
                      false,
                      false,
                      false,
                      false});
    frames.push_back({"small and wrapped textures",
                      {{game, TEXEL_TEX},
                       {bilinear, TEXEL_TEX},
                       {game, PLAIN_TEX},
                       {bilinear, PLAIN_TEX},
                       {bilinear, KEYED_ALPHA_TEX}},
                      false,
                      false,
                      false,
                      false});
    frames.push_back({"nonsense depths, reciprocal w and texture coordinates",
                      {{game, ALPHA_TEX},
                       {bilinear, KEYED_TEX},
                       {affine(true, true), PLAIN_TEX},
                       {blend(BLEND_SRCALPHA, BLEND_INVSRCALPHA, true), ALPHA_TEX}},
                      false,
                      false,
                      false,
                      true});
    return frames;
}

// The hashes of the golden frames, in order, as the first rasterizer drew them.
constexpr uint64_t GOLDEN_HASHES[] = {
    0xe903f2dad1a8cb4d, 0xf035f060a19b7fc5, 0x28164fb19ddad3d2, 0x14a5c2e39927e584,
    0x2103f87abcd4933e, 0x8838d9bedf7e7e44, 0x854d846a86cf4bf4, 0x96e9742a49d0393f,
    0xf9419df1d6c19abf, 0x27808049ddb014a9, 0xfaa3bcc2d1049f6d, 0xd1b9627c5096e74c,
    0xc9c0ebcd0ac3c4f8,
};

// Every golden frame through every instruction set the processor runs, drawn triangle by
// triangle or through triangle lists: the same frames, bit for bit.
void ExpectGoldenFrames(bool throughLists) {
    using host::raster::InstructionSet;
    const GoldenTextures textures;
    const std::vector<Vertex> scene = GoldenScene(false), odd = GoldenScene(true);
    const std::vector<GoldenFrame> frames = GoldenFrames();
    // A failed ASSERT returns from this function at once. It stands before the instruction set is
    // touched, so leaving early does not skip the reset at the end, and the loop cannot index past
    // the hashes.
    ASSERT_EQ(frames.size(), std::size(GOLDEN_HASHES));
    for (InstructionSet set : {InstructionSet::SSE2, InstructionSet::AVX2}) {
        if (!host::raster::UseInstructionSet(set)) continue;
        for (size_t i = 0; i < frames.size(); ++i) {
            const uint64_t hash = DrawGoldenFrame(frames[i], textures,
                                                  frames[i].nonsense ? odd : scene, throughLists);
            // Both instruction sets and both ways of drawing are held to one hash per frame. The
            // message prints the hash that was obtained, in hexadecimal as in the table.
            EXPECT_EQ(hash, GOLDEN_HASHES[i])
                << frames[i].name << " (set " << uint32_t(set) << ")" << std::hex << ": 0x" << hash;
        }
    }
    host::raster::UseBestInstructionSet();
}

TEST(RasterGolden, EveryPixelOfEveryFrameAsFirstDrawn) {
    ExpectGoldenFrames(false);
    // The loop skips sets that are refused, so with none available it would pass without drawing
    // anything. Requiring SSE2 makes sure that at least one set was put to the test.
    EXPECT_TRUE(host::raster::Supported(host::raster::InstructionSet::SSE2));
}

// A triangle list settles its target and render state once and then draws each triangle as
// DrawTriangle does, whichever lists are drawn with in turn.
TEST(RasterGolden, TriangleListsDrawEveryFrameAsFirstDrawn) {
    ExpectGoldenFrames(true);
}

// The 2-D pieces of the overlay: quads at one depth (one reciprocal w), one texel a pixel or
// stretched, over a keyed 256 x 256 page and a small wrapping texture, some reaching past the
// texture's last column or the target's right edge. Hashes as the first rasterizer drew them.
TEST(RasterGolden, FlatDepthSpritesAsFirstDrawn) {
    using host::raster::InstructionSet;
    const GoldenTextures textures;
    // The image is a copy, so turning its key on does not affect the shared texture. The texels
    // are copied too before keys are written into them.
    TextureImage keyedPage = textures.image[PAGE_TEX];
    keyedPage.keyed = true;
    std::vector<uint16_t> keyedTexels = textures.texels[PAGE_TEX];
    // Every seventh texel becomes the key, beginning with index 0. That makes the page's first
    // texel transparent, which the two sprites with a zero reciprocal w depend on.
    for (size_t i = 0; i < keyedTexels.size(); i += 7) keyedTexels[i] = host::raster::TEXEL_KEY;
    keyedPage.texels = keyedTexels.data();
    struct Sprite {
        const char* name;
        float x, y, w, h;    // on the screen
        float u, v, tw, th;  // in texels
        float z, rhw;
        const TextureImage* texture;
        bool draws;  // a reciprocal w of zero reads the page's first texel, a keyed one
    };
    const float z = 0.015f;
    const Sprite sprites[] = {
        {"one texel a pixel", 3, 2, 60, 20, 0, 0, 60, 20, z, 1 / z, &keyedPage, true},
        {"across the page's last column", 10, 30, 40, 9, 230, 40, 40, 9, z, 1 / z, &keyedPage,
         true},
        {"past the target's right edge", 70, 44, 40, 8, 17, 3, 40, 8, z, 1 / z, &keyedPage, true},
        {"doubled", 1, 50, 48, 20, 100, 100, 24, 10, z, 1 / z, &keyedPage, true},
        {"doubled at the page's last texels", 60, 20, 24, 8, 244, 252, 12, 4, z, 1 / z, &keyedPage,
         true},
        {"a small texture many times over", 40, 0, 50, 30, -5, -7, 50, 30, 0.2f, 5,
         &textures.image[ALPHA_TEX], true},
        {"zero reciprocal w", 0, 60, 30, 10, 0, 0, 30, 10, z, 0.0f, &keyedPage, false},
        {"negative zero reciprocal w", 32, 60, 30, 10, 0, 0, 30, 10, z, -0.0f, &keyedPage, false},
    };
    const uint64_t hashes[] = {0xb4ed05c30a6eb428, 0x3bba04108712b9dc, 0x157688133637e40e,
                               0x45b81c07cf3fc57d, 0x1e70b0ad08944715, 0xee11557fdd45ffe2,
                               0x6834a468f64c5125, 0x6834a468f64c5125};
    RenderState settings;
    settings.alphaTest = true;
    settings.alphaRef = 120;
    for (InstructionSet set : {InstructionSet::SSE2, InstructionSet::AVX2}) {
        if (!host::raster::UseInstructionSet(set)) continue;
        for (size_t i = 0; i < std::size(sprites); ++i) {
            const Sprite& s = sprites[i];
            Canvas canvas(96, 72, 0x1234);
            settings.texture = s.texture;
            // Sprites are given in texels, while a vertex takes fractions of the texture, so the
            // corners divide by the size. For the doubled sprite the right edge is (100 + 24) /
            // 256 = 0.484375 over 48 pixels, half a texel a pixel.
            const float su = float(1u << s.texture->widthLog2);
            const float sv = float(1u << s.texture->heightLog2);
            auto corner = [&](float dx, float dy) {
                return V(s.x + dx * s.w, s.y + dy * s.h, 0xFFF0F0F0, (s.u + dx * s.tw) / su,
                         (s.v + dy * s.th) / sv, s.z, s.rhw);
            };
            Quad(canvas, settings, corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1));
            const uint64_t hash = Fnv(canvas.depth, Fnv(canvas.colour, 0xCBF29CE484222325ull));
            // Pixels that differ from the filled background show whether the sprite drew at all,
            // separately from the hash. The two sprites that draw nothing share one hash, that of
            // the untouched canvas.
            const auto drawn = std::count_if(canvas.colour.begin(), canvas.colour.end(),
                                             [](uint16_t pixel) { return pixel != 0x1234; });
            EXPECT_EQ(drawn > 0, s.draws) << s.name;
            EXPECT_EQ(hash, hashes[i])
                << s.name << " (set " << uint32_t(set) << ")" << std::hex << ": 0x" << hash;
        }
    }
    host::raster::UseBestInstructionSet();
}

// Triangles whose reciprocal w are all 1 (the overlay's flat pieces) are drawn without the
// perspective divide; those of reciprocal w 2 still take it, and every value of theirs is twice
// the other's exactly (a power of two), so the two must draw the same pixels to the bit.
TEST(RasterTexture, UnitReciprocalWDrawsAsThePerspectiveLoop) {
    using host::raster::InstructionSet;
    const GoldenTextures textures;
    const std::vector<Vertex> scene = GoldenScene(false);
    const struct {
        const char* name;
        int texture;
        RenderState settings;
    } cases[] = {
        {"nearest, alpha texels, alpha test", ALPHA_TEX, With([](RenderState& s) {
             s.alphaTest = true;
             s.alphaRef = 120;
         })},
        {"nearest, keyed", KEYED_TEX, RenderState{}},
        {"bilinear, keyed with alpha", KEYED_ALPHA_TEX, With([](RenderState& s) {
             s.bilinearMag = s.bilinearMin = true;
             s.alphaTest = true;
             s.alphaRef = 200;
         })},
        {"bilinear when magnified, plain texels", PLAIN_TEX,
         With([](RenderState& s) { s.bilinearMag = true; })},
        {"one texel, flat", TEXEL_TEX, With([](RenderState& s) { s.gouraud = false; })},
        {"keyed page, blended", PAGE_TEX, With([](RenderState& s) {
             s.blend = true;
             s.srcBlend = host::BLEND_SRCALPHA;
             s.destBlend = host::BLEND_INVSRCALPHA;
         })},
        {"alpha texels, stippled, no depth", ALPHA_TEX, With([](RenderState& s) {
             s.zEnable = false;
             s.stippledAlpha = true;
         })},
    };
    TextureImage keyedPage = textures.image[PAGE_TEX];
    keyedPage.keyed = true;
    // Every corner's reciprocal w is replaced by the one given. Two calls thus draw the same
    // positions, colours and coordinates and differ in that value alone.
    auto draw = [&](const RenderState& settings, float rhw) {
        Canvas canvas(96, 72, 0x1234);
        for (size_t i = 0; i + 2 < scene.size(); i += 3) {
            Vertex corner[3] = {scene[i], scene[i + 1], scene[i + 2]};
            for (Vertex& v : corner) v.rhw = rhw;
            host::raster::DrawTriangle(canvas.target, settings, corner[0], corner[1], corner[2]);
        }
        return canvas;
    };
    for (InstructionSet set : {InstructionSet::SSE2, InstructionSet::AVX2}) {
        if (!host::raster::UseInstructionSet(set)) continue;
        for (const auto& c : cases) {
            // The state is copied because the perspective flag is cleared further down, and the
            // case is used again for the next instruction set.
            RenderState settings = c.settings;
            settings.texture = c.texture == PAGE_TEX ? &keyedPage : &textures.image[c.texture];
            const Canvas unit = draw(settings, 1.0f), twice = draw(settings, 2.0f);
            settings.perspective = false;
            // A third draw has perspective switched off by the state. It must match the other two,
            // since equal reciprocals make the perspective divide cancel out.
            const Canvas plain = draw(settings, 1.0f);
            // Comparing canvases proves little if nothing was drawn, so more than 500 of the 6912
            // pixels must have changed.
            EXPECT_GT(std::count_if(unit.colour.begin(), unit.colour.end(),
                                    [](uint16_t pixel) { return pixel != 0x1234; }),
                      500)
                << c.name;
            EXPECT_TRUE(unit.colour == twice.colour && unit.depth == twice.depth)
                << c.name << " (set " << uint32_t(set) << ")";
            EXPECT_TRUE(plain.colour == twice.colour && plain.depth == twice.depth)
                << c.name << " (set " << uint32_t(set) << ")";
        }
    }
    host::raster::UseBestInstructionSet();
}

// Draws the same triangles on two canvases of the same random pixels and depths (a third of the
// depths random, the rest `depth`): through the plain loops, and through the general ones by
// blending one over zero. Both must give the very same colours and depths, and the plain draw
// must change more than one pixel in `share`. `prepare` sets a canvas's target up; `draw(target,
// settings, dice)` draws the triangles.
template <class Prepare, class Draw>
void ExpectPlainAsGeneral(const std::string& name, int32_t width, int32_t height, uint32_t seed,
                          uint16_t depth, size_t share, const RenderState& settings,
                          Prepare&& prepare, Draw&& draw) {
    Canvas canvases[2] = {Canvas(width, height), Canvas(width, height)};
    std::vector<uint16_t> before;
    for (int k = 0; k < 2; ++k) {
        Canvas& canvas = canvases[k];
        // The dice start from the same seed in both rounds and go on from the fill into the
        // triangles. Both canvases therefore get the same contents and the same corners, provided
        // the callable draws the same numbers each time.
        Dice dice(seed);
        for (uint16_t& pixel : canvas.colour) pixel = uint16_t(dice.random());
        for (uint16_t& z : canvas.depth) z = dice.Below(3) == 0 ? uint16_t(dice.random()) : depth;
        before = canvas.colour;
        prepare(canvas.target);
        RenderState drawn = settings;
        if (k == 1) {  // the same pixels through the general loop
            // One over zero gives source x 1 + destination x 0, which is the source itself. Any
            // blending in the given settings would be overwritten here, so this comparison suits
            // unblended states only.
            drawn.blend = true;
            drawn.srcBlend = host::BLEND_ONE;
            drawn.destBlend = host::BLEND_ZERO;
        }
        draw(canvas.target, drawn, dice);
    }
    size_t changed = 0;
    for (size_t i = 0; i < before.size(); ++i) changed += canvases[0].colour[i] != before[i];
    // On a 48 x 40 canvas with a share of 8 more than 1920 / 8 = 240 pixels must change. Without
    // this bound two canvases left untouched would compare as equal.
    EXPECT_GT(changed, before.size() / share) << name;
    EXPECT_TRUE(canvases[0].colour == canvases[1].colour) << name;
    EXPECT_TRUE(canvases[0].depth == canvases[1].depth) << name;
}

// Small triangles and short spans of the plain loops are drawn a pixel at a time. Blending one
// over zero sends the same triangles through the general loop, which draws them a group of pixels
// at a time and must give the very same pixels: thousands of small and thin triangles at random
// sub-pixel places, clipped and not, on every texturing and depth test the plain loops take.
TEST(RasterSmall, PixelAtATimeAsTheGroupLoopsDrawIt) {
    using host::raster::InstructionSet;
    const GoldenTextures textures;
    TextureImage keyedPage = textures.image[PAGE_TEX];
    keyedPage.keyed = true;
    const struct {
        const char* name;
        int texture;
        RenderState settings;
        bool fiveFiveFive, otherLayout, clip;
    } cases[] = {
        {"perspective, alpha texels, alpha test", ALPHA_TEX, With([](RenderState& s) {
             s.alphaTest = true;
             s.alphaRef = 120;
         }),
         false, false, false},
        {"perspective, keyed, clipped", KEYED_TEX, RenderState{}, false, false, true},
        {"perspective, keyed with alpha, in 5:5:5", KEYED_ALPHA_TEX, RenderState{}, true, false,
         false},
        {"perspective, keyed page, alpha test failing opaque texels", PAGE_TEX,
         With([](RenderState& s) {
             s.alphaTest = true;
             s.alphaFunc = host::CMP_LESS;
             s.alphaRef = 120;
         }),
         false, false, false},
        {"affine, plain texels, flat", PLAIN_TEX, With([](RenderState& s) {
             s.perspective = false;
             s.gouraud = false;
         }),
         false, false, false},
        {"one texel, other layout", TEXEL_TEX, RenderState{}, false, true, false},
        {"untextured", NO_TEX, RenderState{}, false, false, true},
        {"untextured, depth less or equal, no writes", NO_TEX, With([](RenderState& s) {
             s.zFunc = host::CMP_LESSEQUAL;
             s.zWrite = false;
         }),
         false, false, false},
        {"textured, depth greater, writes", ALPHA_TEX,
         With([](RenderState& s) { s.zFunc = host::CMP_GREATER; }), false, false, false},
        {"untextured, no depth", NO_TEX, With([](RenderState& s) { s.zEnable = false; }), false,
         false, false},
    };
    for (InstructionSet set : {InstructionSet::SSE2, InstructionSet::AVX2}) {
        if (!host::raster::UseInstructionSet(set)) continue;
        for (const auto& c : cases) {
            RenderState settings = c.settings;
            // The page is replaced by its keyed copy, and a null texture means that the triangles
            // are drawn from the vertex colours alone.
            settings.texture = c.texture == NO_TEX     ? nullptr
                               : c.texture == PAGE_TEX ? &keyedPage
                                                       : &textures.image[c.texture];
            auto prepare = [&](host::raster::Target& target) {
                if (c.fiveFiveFive) target.layout = {10, 5, 5, 5, 0, 5};
                // Again pairs of shift and width: red has 4 bits at 12, green 5 at 6 and blue 6 at
                // 0, with bit 11 unused. The fields differ from both usual layouts in place and in
                // width.
                if (c.otherLayout) target.layout = {12, 4, 6, 5, 0, 6};
                if (c.clip) {
                    target.clipLeft = 5;
                    target.clipTop = 3;
                    target.clipRight = 41;
                    target.clipBottom = 35;
                }
            };
            auto draw = [](const host::raster::Target& target, const RenderState& drawn,
                           Dice& dice) {
                for (int i = 0; i < 3000; ++i) {
                    // Mostly triangles within a few pixels, some long and thin, some larger.
                    const float cx = dice.Range(-4, 52), cy = dice.Range(-4, 44);
                    // Kinds 0 to 4 give small triangles, 5 and 6 wide flat ones and 7 narrow tall
                    // ones. The proportions are therefore five, two and one in eight.
                    const uint32_t kind = dice.Below(8);
                    const float w = kind < 5 ? dice.Range(0.2f, 5) : kind < 7 ? 14 : 1.5f;
                    const float h = kind < 5 ? dice.Range(0.2f, 5) : kind < 7 ? 1.5f : 14;
                    Vertex corner[3];
                    for (Vertex& v : corner) {
                        // Several numbers are drawn within one argument list, whose order the
                        // language leaves open. That does no harm here, because both canvases run
                        // this same code and no stored hash depends on it.
                        v = V(cx + dice.Range(-w, w), cy + dice.Range(-h, h),
                              uint32_t(dice.random()), dice.Range(-2, 2), dice.Range(-2, 2),
                              dice.Range(-0.1f, 1.1f), 1.0f / dice.Range(1, 10));
                    }
                    host::raster::DrawTriangle(target, drawn, corner[0], corner[1], corner[2]);
                }
                // Triangles reaching far past the bottom right corner, whose few rows and
                // columns within the target make them small all the same.
                for (int i = 0; i < 400; ++i) {
                    const float x = dice.Range(40, 47), y = dice.Range(36, 39);
                    // The first corner is near the bottom right of the 48 x 40 surface, and the
                    // other two are up to 900 pixels further right and down. A triangle's size on
                    // the target thus has to be judged after clipping, not from its corners.
                    const float ends[3][2] = {{0, 0},
                                              {dice.Range(300, 900), dice.Range(0, 900)},
                                              {dice.Range(0, 900), dice.Range(300, 900)}};
                    Vertex corner[3];
                    for (int k = 0; k < 3; ++k) {
                        corner[k] = V(x + ends[k][0], y + ends[k][1], uint32_t(dice.random()),
                                      dice.Range(-2, 2), dice.Range(-2, 2), dice.Range(-0.1f, 1.1f),
                                      1.0f / dice.Range(1, 10));
                    }
                    host::raster::DrawTriangle(target, drawn, corner[0], corner[1], corner[2]);
                }
            };
            // The canvas's remaining depths are 0xFFFF, which no 16-bit depth exceeds. The case
            // with a greater test can thus draw only on the third that is random, about 640
            // pixels, and still has to pass the bound of 240.
            ExpectPlainAsGeneral(
                std::string(c.name) + " (set " + std::to_string(uint32_t(set)) + ")", 48, 40, 31,
                0xFFFF, 8, settings, prepare, draw);
        }
    }
    host::raster::UseBestInstructionSet();
}

// Screen-aligned quads whose texture rows run along the screen's rows, as the overlay's sprites
// and letters are drawn: their groups read side-by-side texels at once and divide by w once a
// span. The general loop (blending one over zero) gathers every texel and divides at every pixel,
// and must give the same pixels: one to one, magnified, minified, mirrored, wrapping across the
// texture's edge, cut by the clip rectangle and the surface's right edge.
TEST(RasterRowTexels, SideBySideTexelsAsTheGatherReadsThem) {
    using host::raster::InstructionSet;
    const GoldenTextures textures;
    const struct {
        const char* name;
        int texture;
        RenderState settings;
        float rhw;  // the same at every corner
        bool fiveFiveFive, clip, shaded;
    } cases[] = {
        {"perspective, alpha texels, alpha test (the overlay's own)", PAGE_TEX,
         With([](RenderState& s) {
             s.alphaTest = true;
             s.alphaRef = 120;
         }),
         71.43f, false, false, false},
        {"reciprocal w 1: the plain loop", ALPHA_TEX, RenderState{}, 1.0f, true, false, false},
        {"affine, keyed, depth less or equal without writes", KEYED_TEX, With([](RenderState& s) {
             s.perspective = false;
             s.zFunc = host::CMP_LESSEQUAL;
             s.zWrite = false;
         }),
         0.37f, false, true, false},
        {"a narrow texture that wraps within a group, shaded corners, no depth", PLAIN_TEX,
         With([](RenderState& s) { s.zEnable = false; }), 0.5f, false, false, true},
        {"keyed with alpha, depth greater", KEYED_ALPHA_TEX,
         With([](RenderState& s) { s.zFunc = host::CMP_GREATER; }), 9.0f, false, true, false},
        {"keyed, one colour, depth less with writes", KEYED_TEX, RenderState{}, 3.0f, false, true,
         false},
        {"alpha texels, alpha test failing opaque texels, no depth, in 5:5:5", ALPHA_TEX,
         With([](RenderState& s) {
             s.zEnable = false;
             s.alphaTest = true;
             s.alphaFunc = host::CMP_LESS;
             s.alphaRef = 120;
         }),
         2.0f, true, false, false},
    };
    // The steps are one to one, magnified twice, minified twice, mirrored, magnified three times,
    // and just off one to one. The last drifts by only 0.009 texel over 90 pixels, so it nearly
    // matches the plain step without being equal to it.
    const float texelsPerPixel[] = {1.0f, 0.5f, 2.0f, -1.0f, 1.0f / 3.0f, 1.0001f};
    for (InstructionSet set : {InstructionSet::SSE2, InstructionSet::AVX2}) {
        if (!host::raster::UseInstructionSet(set)) continue;
        for (const auto& c : cases) {
            const TextureImage& image = textures.image[c.texture];
            const float tw = float(1u << image.widthLog2), th = float(1u << image.heightLog2);
            RenderState settings = c.settings;
            settings.texture = &image;
            auto prepare = [&](host::raster::Target& target) {
                if (c.fiveFiveFive) target.layout = {10, 5, 5, 5, 0, 5};
                if (c.clip) {
                    target.clipLeft = 7;
                    target.clipTop = 2;
                    target.clipRight = 131;
                    target.clipBottom = 37;
                }
            };
            auto draw = [&](const host::raster::Target& target, const RenderState& drawn,
                            Dice& dice) {
                for (int i = 0; i < 400; ++i) {
                    const float x0 = dice.Range(-12, 150), y0 = dice.Range(-6, 38);
                    const float w = dice.Range(2, 90), h = dice.Range(1, 16);
                    // The step in texels a pixel times the width gives the texels crossed, and
                    // dividing by the texture's width turns that into u. A step of 2 over 64
                    // pixels on a texture 32 wide gives 4, so it wraps four times.
                    const float du = texelsPerPixel[dice.Below(6)] * w / tw;
                    const float u0 = dice.Range(-1, 1), v0 = dice.Range(-1, 1);
                    const float v1 = v0 + dice.Range(-2, 2) * h / th;
                    const float z = dice.Range(0.05f, 0.95f);
                    uint32_t colour[4];
                    // Only the first corner is forced to be opaque. Unless the case is shaded, the
                    // others take its colour, which leaves one opaque colour for the whole quad.
                    colour[0] = uint32_t(dice.random()) | 0xFF000000u;
                    for (int k = 1; k < 4; ++k) {
                        colour[k] = c.shaded ? uint32_t(dice.random()) : colour[0];
                    }
                    // Top and bottom corners on the same side share u, and left and right corners
                    // in the same row share v. Along a row of pixels v is therefore constant, and
                    // with equal z and reciprocal w the depth is too.
                    const Vertex a = V(x0, y0, colour[0], u0, v0, z, c.rhw);
                    const Vertex b = V(x0 + w, y0, colour[1], u0 + du, v0, z, c.rhw);
                    const Vertex d = V(x0 + w, y0 + h, colour[2], u0 + du, v1, z, c.rhw);
                    const Vertex e = V(x0, y0 + h, colour[3], u0, v1, z, c.rhw);
                    host::raster::DrawTriangle(target, drawn, a, b, d);
                    host::raster::DrawTriangle(target, drawn, a, d, e);
                }
            };
            // The fixed depth of 0x8000 is in the middle of the sprites' range, 0.05 to 0.95 or
            // about 3276 to 62258. Less and greater tests therefore each pass for some quads and
            // fail for others. More than 6000 / 4 = 1500 pixels must change.
            ExpectPlainAsGeneral(
                std::string(c.name) + " (set " + std::to_string(uint32_t(set)) + ")", 150, 40, 57,
                0x8000, 4, settings, prepare, draw);
        }
    }
    host::raster::UseBestInstructionSet();
}
