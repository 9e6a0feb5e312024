// Sprites and two lines of text in the default fonts in a rendered headless frame, for the race's
// and the front end's shifts, compared with an image the test composes from the pages itself.
// KESTREL_TWOD_PNG_DIR=DIR writes each frame as DIR/two_d_<program>.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/display.h"
#include "host/files.h"
#include "host/headless/display_controls.h"
#include "platform/fonts.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "platform/resource_set.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/textures.h"
#include "tests/support/support.h"
#include "tests/support/two_d.h"
#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"

namespace {

using tools::SprColour;

// Its channels 16, 32 and 66 are 2, 8 and 8 in 5:6:5 widened again by repeating the high bits, so
// pixels nobody draws on can be compared for equality.
constexpr uint32_t BACKGROUND = 0x102042;  // exact in 5:6:5
constexpr int W = 640, H = 480;

// A panel: a blue gradient with a light rim and rounded corners left transparent.
tools::SprImage Panel() {
    // Index 0 keeps the palette value 0 for the corners, 1 to 14 hold the gradient and 15 the rim.
    tools::SprImage image;
    image.form = tools::SprForm::Colours16;
    image.width = 250;
    image.height = 24;
    image.palette.assign(16, 0);
    for (uint32_t i = 1; i < 15; ++i) image.palette[i] = SprColour(2 + i, 6 + i, 12 + i);
    image.palette[15] = SprColour(28, 30, 31);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Distances to the nearest side edge and to the nearest top or bottom edge, so that
            // one test serves all four corners.
            const int dx = std::min(x, image.width - 1 - x), dy = std::min(y, image.height - 1 - y);
            // Row 0 gives 1 and row 23 gives 1 + 299 / 24 = 13, so the gradient never runs into
            // the rim's index 15.
            uint16_t index = static_cast<uint16_t>(1 + y * 13 / image.height);
            // Tested before the rim, which would otherwise fill the ends of the cut. Each corner
            // loses 4 + 3 + 2 + 1 = 10 pixels.
            if (dx + dy < 4)
                index = 0;
            else if (dx == 0 || dy == 0)
                index = 15;
            image.pixels.push_back(index);
        }
    }
    return image;
}

// A chequered flag of 24 x 16.
tools::SprImage Flag() {
    tools::SprImage image;
    image.form = tools::SprForm::Colours16;
    image.width = 24;
    image.height = 16;
    // Index 0 is a light colour here, unlike the panel's 0, so both kinds of square have a colour
    // of their own.
    image.palette = std::vector<uint16_t>(16, SprColour(30, 30, 30));
    image.palette[1] = SprColour(2, 2, 2);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x)
            image.pixels.push_back(static_cast<uint16_t>((x / 4 + y / 4) % 2));
    }
    return image;
}

// The device texel of a work-page texel as 8-bit RGB, or -1 when it is not drawn.
int64_t TexelRgb(uint16_t texel) {
    // In mode 1 one key value marks a transparent texel; in the other modes a clear top bit does.
    if (ColourKeyMode == 1 ? texel == COLOUR_KEY : (texel & 0x8000) == 0) return -1;
    // Repeats the high bits below, so that 31 becomes 255 and not 248; 16 becomes 132.
    const auto expand = [](uint32_t c) { return c << 3 | c >> 2; };
    return static_cast<int64_t>(expand(texel >> 10 & 31) << 16 | expand(texel >> 5 & 31) << 8 |
                                expand(texel & 31));
}

// Each channel is scaled by colour / 255 and rounded down: 247 under 200 gives 193, and 255 leaves
// a channel as it is.
uint32_t Modulate(uint32_t rgb, uint32_t colour) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        out |= ((rgb >> shift & 255) * (colour >> shift & 255) / 255) << shift;
    }
    return out;
}

// The picture a frame should hold: every piece and glyph drawn by point sampling at pixel
// centres, nearer depths in front.
class Reference {
public:
    // Depth starts at 1, behind the 0.014 of a sprite of Depth 10 and the 0.008 of the text.
    Reference() : rgb_(W * H, BACKGROUND), z_(W * H, 1.0f), covered_(W * H, false) {}
    void Draw(const PrimNode& node, int x, int y, int w, int h, float u0, float v0, float u1,
              float v1, float z) {
        // The loops are clipped to the frame, but texels are still counted from the unclipped x
        // and y, so a piece cut by the left or top edge keeps its picture in place.
        for (int py = std::max(0, y); py < std::min(H, y + h); ++py) {
            for (int px = std::max(0, x); px < std::min(W, x + w); ++px) {
                // The half samples at the pixel's centre. With 10 texels over 20 pixels, the first
                // two pixels fall at u0 + 0.25 and u0 + 0.75, the same texel.
                const float fu =
                    u0 + (u1 - u0) * (static_cast<float>(px - x) + 0.5f) / static_cast<float>(w);
                const float fv =
                    v0 + (v1 - v0) * (static_cast<float>(py - y) + 0.5f) / static_cast<float>(h);
                const uint16_t texel =
                    TexturePages->Pages[node.Page]
                        ->Texels[static_cast<int>(fv) & 255][static_cast<int>(fu) & 255];
                const int64_t t = TexelRgb(texel);
                const size_t at = static_cast<size_t>(py) * W + px;
                // Set before the transparency and depth tests: covered means inside some
                // rectangle, even where the background shows through.
                covered_[at] = true;
                // A transparent texel leaves the depth alone, so it hides nothing drawn later. At
                // equal depths the first one drawn stays.
                if (t < 0 || z >= z_[at]) continue;
                z_[at] = z;
                rgb_[at] = Modulate(static_cast<uint32_t>(t), node.R << 16 | node.G << 8 | node.B);
            }
        }
    }
    uint32_t At(int x, int y) const { return rgb_[static_cast<size_t>(y) * W + x]; }
    bool Covered(int x, int y) const { return covered_[static_cast<size_t>(y) * W + x]; }

private:
    std::vector<uint32_t> rgb_;
    std::vector<float> z_;
    std::vector<bool> covered_;
};

bool Near(uint32_t a, uint32_t b, uint32_t tolerance) {
    for (int shift : {16, 8, 0}) {
        // Taken as signed numbers, since an unsigned difference would wrap when b is the brighter.
        const int d = static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255);
        if (static_cast<uint32_t>(std::abs(d)) > tolerance) return false;
    }
    return true;
}

class TwoDFrameTest : public testing_support::TwoDTest {
protected:
    void SetUp() override { StartTwoD(); }
    void TearDown() override {
        // Done here and not at the end of the test, because a failed ASSERT leaves the test body
        // early.
        SetStartupShifts();
        StopTwoD();
    }
};

// One pass of the test: fonts[i] writes lines[i] at height y[i], and both lines start at x.
struct Program {
    const char* name;
    void (*shifts)();
    const char* directory;
    const char* fonts[2];
    int16_t x, y[2];  // display units
    const char* lines[2];
};

TEST_F(TwoDFrameTest, SpritesAndTwoLinesOfTextInTheDefaultFonts) {
    const Program programs[] = {
        {"race",
         SetRaceShifts,
         "INGAME",
         {"BRISKO3A", "ARCADE3"},
         24,
         {30, 52},
         {"Lap 3/12  Best 1:24.531", "FINAL LAP!"}},
        {"frontend",
         SetFrontEndShifts,
         "FRONTEND",
         {"NEWCGO", "NEWCGO8"},
         48,
         {30, 52},
         {"Championship: Round 4 of 17", "SELECT CIRCUIT"}},
    };
    const char* dumpDir = std::getenv("KESTREL_TWOD_PNG_DIR");
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        // SetUp has already started the platform, and the second pass follows the first, so each
        // program stops it and begins afresh.
        StopTwoD();
        StartTwoD();
        host::SetDataRoot(testing_support::SharedDefaultData());
        CurrentSet[0] = '\0';
        ASSERT_TRUE(tools::WriteResourceSet(
            testing_support::SharedDefaultData(), "TEXTURES",
            {{"PANEL.SPR", *tools::BuildSpr(Panel())}, {"FLAG.SPR", *tools::BuildSpr(Flag())}}));
        InitSprites(
            [] {
                // The order fixes the frame numbers used below: 0 for the panel, 1 for the flags.
                AddSpriteFrame("PANEL");
                AddSpriteFrame("FLAG");
                AddSubFrame("FLAG", 30, 0);
            },
            16, 4);
        program.shifts();
        SetResourceDir(program.directory);
        InitFonts();
        const int32_t first = LoadFont(program.fonts[0]);
        const int32_t second = LoadFont(program.fonts[1]);
        ASSERT_EQ(first, 0);
        ASSERT_EQ(second, 1);
        // Comes after the sprites and both fonts, so that their texels are in the pages by then.
        DownloadAllTPages();
        TextureLoadOpen = 0;
        InitStrings(UpdateNothing, 8);

        SpriteNode* panel = AddUpdatingSprite(0, program.x - 8, program.y[0] - 4, 10, 255);
        SpriteNode* flags = AddUpdatingSprite(1, program.x + 200, program.y[1] + 30, 10, 255);
        // A tint other than white, so that the modulation is compared too.
        SetSpriteRGB(flags, 255, 200, 200);
        SelectFont(first);
        TextR = 255;
        TextG = 214;
        TextB = 60;
        StringNode* line1 = AddUpdatingString(program.lines[0], program.x, program.y[0], 1, 255);
        SelectFont(second);
        TextR = TextG = TextB = 255;
        StringNode* line2 = AddUpdatingString(program.lines[1], program.x, program.y[1], 1, 255);

        SetBackgroundColour(BACKGROUND >> 16, BACKGROUND >> 8 & 255, BACKGROUND & 255);
        FlushDrawing();
        FlushDrawing();
        DrawSprites();
        DrawStrings();
        FlushDrawing();
        const host::DisplayFrame* frame = host::RecentFrame();
        ASSERT_NE(frame, nullptr);
        // Written before the comparison, so the image is there to look at when the pixels do not
        // match.
        if (dumpDir != nullptr) {
            host::WriteFramePng(*frame, std::string(dumpDir) + "/two_d_" + program.name + ".png");
        }

        // The same picture from the pages and the nodes' places.
        Reference expected;
        for (SpriteNode* sprite : {panel, flags}) {
            // The shifts enlarge only the size on the screen; the texel range stays W by H.
            const int sw = SizeShiftW, sh = SizeShiftH;
            PrimNode* piece = sprite->FirstPrim;
            for (int i = 0; i < sprite->PrimCount; ++i, piece = piece->Next) {
                expected.Draw(*piece, piece->SX, piece->SY, piece->W << sw, piece->H << sh,
                              piece->U, piece->V, piece->U + piece->W, piece->V + piece->H,
                              0.015f - sprite->Depth * 0.0001f);
            }
        }
        int inked = 0;
        for (StringNode* text : {line1, line2}) {
            PrimNode* glyph = text->FirstPrim;
            for (int i = 0; i < text->Length; ++i, glyph = glyph->Next) {
                // The glyph's texels start one in from U and V. Across, W texels are sampled, but
                // down only H - 1 are spread over the full height: with H = 8 and no shift, rows 3
                // and 4 both take texel row V + 4.
                expected.Draw(*glyph, glyph->SX, glyph->SY, glyph->W << GlyphShiftW,
                              glyph->H << GlyphShiftH, glyph->U + 1.0f, glyph->V + 1.0f,
                              glyph->U + glyph->W + 1.0f, glyph->V + static_cast<float>(glyph->H),
                              0.008f);
            }
        }
        int drawn = 0, wrong = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint32_t got = frame->Rgb(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                if (!expected.Covered(x, y)) {
                    ASSERT_EQ(got, BACKGROUND) << "nothing drawn at " << x << "," << y;
                    continue;
                }
                ++drawn;
                // Counted from the composed picture, so that blank pages matching a blank frame
                // cannot pass.
                if (expected.At(x, y) != BACKGROUND) ++inked;
                // A 5-bit channel moves in steps of 8 or 9, so 12 lets it be one step off but not
                // two.
                if (!Near(got, expected.At(x, y), 12)) ++wrong;
            }
        }
        EXPECT_GT(inked, 2000) << "the text and the sprites are there";
        EXPECT_LE(wrong, drawn / 100) << "of " << drawn << " pixels drawn";
    }
}

}  // namespace
