// The menus' background: the .spr tile read and checked, placed in a texture page, and drawn
// repeated over the screen under the corner gradient.
#include "frontend/engine/background.h"

#include <cstring>

#include "host/display.h"
#include "platform/debug.h"
#include "platform/draw_modes.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"
#include "platform/texture_space.h"
#include "platform/triangle_emit.h"

// Turns one small picture file into texels of a shared texture page, then tiles them over the
// screen. Loading measures the file, reads it into pool memory, checks its layout, widens its
// pixels to four bytes, packs them into 16-bit texels and releases the pool memory again.
// BackgroundTexture is the only link to drawing: its page number tells the draw routine whether to
// use the tile or a white page. Loading must come while texture space can still be allocated;
// drawing works whether or not it succeeded.
TextureRect BackgroundTexture{0, 0, 0, 0, 0, TEXTURE_PAGE_COUNT};

namespace {

// Bits tested in the file's flag word; if both palette bits are set, the 16-colour form wins.
enum : uint16_t { FORM_16 = 1, FORM_256 = 2, FORM_DIRECT = 4 };

constexpr int32_t SCREEN_W = 640;
constexpr int32_t SCREEN_H = 480;
constexpr int32_t REPEATS_X = 8;
constexpr int32_t REPEATS_Y = 6;

// The rows of an image: where the first starts, the bytes from one to the next, the pixels
// taken from each, and how a pixel is read.
struct RowLayout {
    uint32_t first;
    uint32_t stride;
    uint32_t pixels;
    int bits;  // 4, 8 or 16
    uint32_t paletteEntries;
};

constexpr uint32_t RoundUp4(uint32_t offset) {
    return (offset + 3) & ~3u;
}

// Checks every size before ConvertSprImage touches pixels, so its loops need no bounds tests.
// False leaves out partly filled.
bool Layout(const uint8_t* data, uint32_t length, RowLayout& out) {
    if (length < 8) return false;
    const uint16_t flags = GetLE16(data + 2);
    uint32_t block = 0;
    if (flags & (FORM_16 | FORM_256)) {
        const bool four = (flags & FORM_16) != 0;
        out.paletteEntries = four ? 16 : 256;
        // Without its palette a palette image has no colours to show.
        if (GetLE16(data + 6) != 1) return false;
        block = 10 + 2 * out.paletteEntries;
        out.bits = four ? 4 : 8;
    } else if (flags & FORM_DIRECT) {
        out.paletteEntries = 0;
        block = 6;
        out.bits = 16;
    } else {
        return false;
    }
    // The 64-bit sum covers the 16-bit read at block; a palette file can pass the 8-byte test and
    // still end inside its palette.
    if (uint64_t{block} + 4 > length) return false;
    const uint32_t lastPixel = GetLE16(data + block);
    // Pixels start on a 4-byte boundary: with 16 colours block is 42, and 46 rounds up to 48.
    out.first = RoundUp4(block + 4);
    switch (out.bits) {
        case 4:
            // Only this form takes its width from the file. A last pixel of 49 gives 50 pixels and
            // 25 bytes, made 26 below; wider rows are cut to 64 pixels but keep their full stride.
            out.pixels = lastPixel + 1 < BACKGROUND_SIDE ? lastPixel + 1 : BACKGROUND_SIDE;
            out.stride = (lastPixel + 2) / 2;
            break;
        case 8:
            out.pixels = BACKGROUND_SIDE;
            out.stride = BACKGROUND_SIDE;
            break;
        default:
            out.pixels = BACKGROUND_SIDE;
            out.stride = 2 * BACKGROUND_SIDE;
            break;
    }
    out.stride += out.stride & 1;  // rows start at even offsets
    // All 64 rows must fit: a 64-pixel-wide 16-colour file needs 48 + 32 * 64 = 2096 bytes.
    return uint64_t{out.first} + uint64_t{out.stride} * BACKGROUND_SIDE <= length;
}

// The channels stay in 0 to 31, unscaled, because BackgroundTexel adds them up without masking.
void PutPixel(uint8_t* destination, uint16_t colour) {
    destination[0] = static_cast<uint8_t>(colour >> 10 & 31);
    destination[1] = static_cast<uint8_t>(colour >> 5 & 31);
    destination[2] = static_cast<uint8_t>(colour & 31);
    destination[3] = (colour & 0x8000) ? 0xFF : 0;
}

// The corner colours of the gradient, top-left, top-right, bottom-right, bottom-left.
struct Rgb {
    int32_t r, g, b;
};
constexpr Rgb CORNERS[4] = {{80, 160, 100}, {0, 0, 0}, {80, 80, 180}, {0, 0, 0}};

// The gradient's colour at a point of the screen (bilinear over the four corners).
uint32_t GradientAt(int32_t x, int32_t y) {
    const int64_t fx = x, fy = y, W = SCREEN_W, H = SCREEN_H;
    // Weights the corners by distance; they sum to W * H, so the division restores the range. At
    // (320, 240) each corner counts a quarter, giving 40, 60, 70. Points must lie within 0 to 640
    // and 0 to 480, edges included, or weights turn negative.
    auto mix = [&](int32_t tl, int32_t tr, int32_t br, int32_t bl) {
        const int64_t top = tl * (W - fx) + tr * fx;
        const int64_t bottom = bl * (W - fx) + br * fx;
        return static_cast<uint32_t>((top * (H - fy) + bottom * fy) / (W * H));
    };
    const uint32_t r = mix(CORNERS[0].r, CORNERS[1].r, CORNERS[2].r, CORNERS[3].r);
    const uint32_t g = mix(CORNERS[0].g, CORNERS[1].g, CORNERS[2].g, CORNERS[3].g);
    const uint32_t b = mix(CORNERS[0].b, CORNERS[1].b, CORNERS[2].b, CORNERS[3].b);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

bool ConvertSprImage(uint8_t* destination, const uint8_t* data, uint32_t length) {
    RowLayout layout{};
    if (data == nullptr || !Layout(data, length, layout)) return false;
    const uint8_t* palette = data + 8;
    // Columns beyond a narrow 16-colour row keep these zeros.
    std::memset(destination, 0, BACKGROUND_PIXEL_BYTES);
    for (int32_t y = 0; y < BACKGROUND_SIDE; ++y) {
        const uint8_t* row = data + layout.first + layout.stride * static_cast<uint32_t>(y);
        for (uint32_t x = 0; x < layout.pixels; ++x) {
            uint16_t colour = 0;
            if (layout.bits == 4) {
                // Even pixels are in the low half of a byte, odd ones in the high half: pixel 5 is
                // the high half of byte 2.
                const uint8_t index = (row[x / 2] >> (x & 1 ? 4 : 0)) & 15;
                colour = GetLE16(palette + 2 * index);
            } else if (layout.bits == 8) {
                colour = GetLE16(palette + 2 * row[x]);
            } else {
                colour = GetLE16(row + 2 * x);
            }
            PutPixel(destination + 4 * (y * BACKGROUND_SIDE + static_cast<int32_t>(x)), colour);
        }
    }
    return true;
}

// The outer channels swap places on the way: file colour 0x7C00 becomes bytes 31, 0, 0 and then
// texel 0x001F.
uint16_t BackgroundTexel(const uint8_t* pixel) {
    return static_cast<uint16_t>(pixel[0] + pixel[1] * 32 + pixel[2] * 1024 +
                                 (pixel[3] != 0 ? 0x8000 : 0));
}

void LoadFrontEndPicture(const char* name) {
    char path[96];
    std::snprintf(path, sizeof path, "frontend\\%s.spr", name != nullptr ? name : "");
    const int32_t file = OpenFile(path, 0);
    if (file < 0) {
        DebugPrint("file not found");
        return;
    }
    const int32_t length = SeekFile(file, 0, 2);
    if (length > 0 && !PoolHasRoom(static_cast<uint32_t>(length))) {
        // Only its length was taken: a tile padded to any size costs no more than that.
        CloseFile(file);
        DebugPrint("file not found");
        ReportRefusedFile(path, "it holds %d bytes, more than the %u of memory left for it",
                          static_cast<int>(length), static_cast<unsigned>(PoolBytesFree()));
        return;
    }
    // Both buffers below come from the pool after this mark, so resetting the top to it frees them
    // together.
    uint8_t* mark = Pool.PoolTop;
    uint8_t* data = length > 0 ? AllocMemory(static_cast<uint32_t>(length)) : nullptr;
    // Measuring the length moved the file position, so it must go back to the start before the
    // read.
    const bool read = data != nullptr && SeekFile(file, 0, 0) == 0 &&
                      ReadFile(file, data, static_cast<uint32_t>(length)) == 1;
    CloseFile(file);
    uint8_t* pixels = read ? AllocMemory(BACKGROUND_PIXEL_BYTES) : nullptr;
    if (pixels == nullptr || !ConvertSprImage(pixels, data, static_cast<uint32_t>(length))) {
        // Not a picture the menus can show: the same as no file at all, and said as a fault.
        DebugPrint("file not found");
        // Pixels exist only if the read succeeded, so this report is kept for files whose content
        // was refused.
        if (pixels != nullptr)
            ReportRefusedFile(path, "it is not a %d x %d picture in its %d bytes", BACKGROUND_SIDE,
                              BACKGROUND_SIDE, static_cast<int>(length));
        if (mark != nullptr) SetMemoryTop(mark);
        return;
    }
    // SetupFrontEndSystems opens texture loading before calling here, and SetupFrontEndResources
    // closes it after the pages are downloaded.
    const int32_t place = TexturePages != nullptr && TextureLoadOpen == 1
                              ? AllocTextureSpace(BACKGROUND_SIDE, BACKGROUND_SIDE)
                              : -1;
    if (place >= 0 && (place >> 16) < TEXTURE_PAGE_COUNT) {
        // The place packs page, y and x: 0x00034080 is page 3, y 64, x 128.
        const int32_t page = place >> 16, x0 = place & 255, y0 = place >> 8 & 255;
        TexturePage& texels = *TexturePages->Pages[page];
        for (int32_t y = 0; y < BACKGROUND_SIDE; ++y)
            for (int32_t x = 0; x < BACKGROUND_SIDE; ++x)
                texels.Texels[y0 + y][x0 + x] =
                    BackgroundTexel(pixels + 4 * (y * BACKGROUND_SIDE + x));
        // Set only once the texels are in place; a failed load leaves the earlier value.
        BackgroundTexture = TextureRect{static_cast<uint8_t>(x0), static_cast<uint8_t>(y0), 0,
                                        BACKGROUND_SIDE, BACKGROUND_SIDE,
                                        static_cast<uint16_t>(page)};
    } else {
        DebugPrint(".SPR cannot be allocated");
    }
    if (mark != nullptr) SetMemoryTop(mark);
}

void DrawFrontEndPicture() {
    SetDrawMode2D();
    const bool textured = BackgroundTexture.Page < TEXTURE_PAGE_COUNT;
    if (textured)
        SelectTexturePage(BackgroundTexture.Page);
    else
        SelectWhitePage();
    const float z = 0.015f;
    // Coordinates are fractions of a 256-texel page: a tile at x 128 runs from 0.5 to 0.75.
    const float u0 = BackgroundTexture.X / 256.0f, v0 = BackgroundTexture.Y / 256.0f;
    const float u1 = (BackgroundTexture.X + BACKGROUND_SIDE) / 256.0f;
    const float v1 = (BackgroundTexture.Y + BACKGROUND_SIDE) / 256.0f;
    // One quad per repeat of the picture, each corner shaded as the whole-screen gradient is
    // there.
    const int32_t w = SCREEN_W / REPEATS_X, h = SCREEN_H / REPEATS_Y;
    for (int32_t j = 0; j < REPEATS_Y; ++j) {
        // Each repeat covers 80 x 80 units, so the 64-texel tile is stretched. Neighbours compute
        // the same colour at shared corners, which keeps the gradient free of seams.
        for (int32_t i = 0; i < REPEATS_X; ++i) {
            const int32_t x0 = i * w, y0 = j * h, x1 = x0 + w, y1 = y0 + h;
            auto corner = [&](int32_t x, int32_t y, float u, float v) {
                return host::TLVertex{static_cast<float>(x), static_cast<float>(y), z, 1.0f / z,
                                      GradientAt(x, y), 0, u, v};
            };
            host::TLVertex a = corner(x0, y0, u0, v0), b = corner(x1, y0, u1, v0);
            host::TLVertex c = corner(x1, y1, u1, v1), d = corner(x0, y1, u0, v1);
            DrawQuadScaled(&a, &b, &c, &d);
        }
    }
    if (!textured) RestoreTexturePage();
}
