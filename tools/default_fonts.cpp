// The default fonts: DejaVu glyphs rendered with FreeType, outlined, into .FNT files.
#include "tools/default_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>

#include "tools/whole_file.h"

namespace tools {

const char FONT_CHARACTER_ORDER[FNT_GLYPH_COUNT + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 "
    "!\"#$%&'()*+,-./:;<=>?@[\\]^_{|}";
static_assert(sizeof(FONT_CHARACTER_ORDER) == FNT_GLYPH_COUNT + 1);
const char FRONT_END_CHARACTER_ORDER[FNT_GLYPH_COUNT + 1] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 "
    "!\"`$%&'()*+,-./:;<=>?@[\\~^_{|}";
static_assert(sizeof(FRONT_END_CHARACTER_ORDER) == FNT_GLYPH_COUNT + 1);

const char* CharacterOrder(const FontStyle& style) {
    return style.frontEndAccents ? FRONT_END_CHARACTER_ORDER : FONT_CHARACTER_ORDER;
}

namespace {

constexpr int SMALL_FIRST = 26;  // glyphs 26 to 51: the small letters
constexpr int SMALL_LAST = 51;
constexpr uint8_t INDEX_OUTLINE = 1;
constexpr uint8_t INDEX_INK_FIRST = 2;  // 2 to 15: ink from faint to full
constexpr int INK_LEVELS = 14;
constexpr int PAGE_SIDE = 256;

// A glyph as FreeType drew it: coverage 0 to 255, and its place against the pen.
struct Drawn {
    int left = 0, top = 0, width = 0, rows = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};

// The accented letter a stand-in character draws in this style, or 0.
uint32_t StandIn(const FontStyle& style, char c) {
    if (!style.frontEndAccents) return 0;
    const uint32_t letter = FrontEndLetter(c);
    return letter != static_cast<uint8_t>(c) ? letter : 0;
}

uint32_t CodePoint(const FontStyle& style, char c) {
    const uint32_t letter = StandIn(style, c);
    return letter != 0 ? letter : static_cast<uint8_t>(c);
}

bool Present(const FontStyle& style, int glyph) {
    return !(style.capitalsOnly && glyph >= SMALL_FIRST && glyph <= SMALL_LAST);
}

bool DrawGlyph(FT_Face face, uint32_t code, Drawn* out) {
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0) return false;
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->width = static_cast<int>(bitmap.width);
    out->rows = static_cast<int>(bitmap.rows);
    out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    out->coverage.assign(static_cast<size_t>(out->width) * out->rows, 0);
    for (int y = 0; y < out->rows; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        std::copy(row, row + out->width, out->coverage.begin() + y * out->width);
    }
    return true;
}

// The style's scales, the vertical one squeezed further by `squeeze`.
void SetScale(FT_Face face, const FontStyle& style, float squeeze = 1.0f) {
    FT_Matrix scale{static_cast<FT_Fixed>(std::lround(style.horizontalScale * 65536)), 0, 0,
                    static_cast<FT_Fixed>(std::lround(style.verticalScale * squeeze * 65536))};
    FT_Set_Transform(face, &scale, nullptr);
}

// Every glyph of the style at one pixel size.
bool DrawAll(FT_Face face, const FontStyle& style, int pixels, std::vector<Drawn>* glyphs) {
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) return false;
    SetScale(face, style);
    glyphs->assign(FNT_GLYPH_COUNT, Drawn{});
    for (int i = 0; i < FNT_GLYPH_COUNT; ++i) {
        if (!Present(style, i)) continue;
        if (!DrawGlyph(face, CodePoint(style, CharacterOrder(style)[i]), &(*glyphs)[i])) {
            return false;
        }
    }
    return true;
}

// The rows above and below the baseline that the inked glyphs reach.
void Extent(const FontStyle& style, const std::vector<Drawn>& glyphs, int* above, int* below) {
    *above = 0;
    *below = 0;
    for (int i = 0; i < FNT_GLYPH_COUNT; ++i) {
        if (!Present(style, i) || glyphs[i].rows == 0) continue;
        if (StandIn(style, CharacterOrder(style)[i]) != 0) continue;  // fitted in afterwards
        *above = std::max(*above, glyphs[i].top);
        *below = std::max(*below, glyphs[i].rows - glyphs[i].top);
    }
}

// The capital and the accent an accented capital is drawn from; base 0 for any other letter.
struct CapitalParts {
    uint32_t base = 0, accent = 0;
};
CapitalParts PartsOf(uint32_t letter) {
    switch (letter) {
        case 0xC0:
            return {'A', 0x60};  // grave
        case 0xC4:
            return {'A', 0xA8};  // diaeresis
        case 0xC9:
            return {'E', 0xB4};  // acute
        case 0xD1:
            return {'N', 0x2DC};  // small tilde
        case 0xD6:
            return {'O', 0xA8};
        case 0xDC:
            return {'U', 0xA8};
        default:
            return {};
    }
}

// Rows an accent keeps over a capital that has to make room for it.
constexpr int ACCENT_ROWS = 2;

// Draws `code` squeezed upright, by steps, until its top is at most `top` and it is at most `rows`
// rows tall.
bool DrawSqueezed(FT_Face face, const FontStyle& style, uint32_t code, int top, int rows,
                  Drawn* out) {
    for (float squeeze = 1.0f; squeeze >= 0.2f; squeeze -= 0.02f) {
        SetScale(face, style, squeeze);
        if (!DrawGlyph(face, code, out)) return false;
        if (out->top <= top && out->rows <= rows) return true;
    }
    return false;
}

// An accented capital that does not fit the rows of the other glyphs: the capital squeezed just
// enough to leave ACCENT_ROWS over it, up to the row above the others' tops (the outline's, which
// the accent takes), and the accent flattened into them, centred over the capital's ink.
bool ComposeCapital(FT_Face face, const FontStyle& style, CapitalParts parts, int above,
                    Drawn* out) {
    Drawn base, accent;
    if (!DrawSqueezed(face, style, parts.base, above + 1 - ACCENT_ROWS, 1 << 16, &base) ||
        !DrawSqueezed(face, style, parts.accent, 1 << 16, ACCENT_ROWS, &accent)) {
        return false;
    }
    accent.left = base.left + (base.width - accent.width) / 2;
    accent.top = base.top + accent.rows;
    Drawn d;
    d.left = std::min(base.left, accent.left);
    d.top = accent.top;
    d.width = std::max(base.left + base.width, accent.left + accent.width) - d.left;
    d.rows = accent.top - (base.top - base.rows);
    d.advance = base.advance;
    d.coverage.assign(static_cast<size_t>(d.width) * d.rows, 0);
    for (const Drawn* part : {&base, &accent}) {
        for (int y = 0; y < part->rows; ++y) {
            for (int x = 0; x < part->width; ++x) {
                uint8_t& to = d.coverage[static_cast<size_t>(d.top - part->top + y) * d.width +
                                         part->left - d.left + x];
                to = std::max(to, part->coverage[static_cast<size_t>(y) * part->width + x]);
            }
        }
    }
    *out = std::move(d);
    return true;
}

// Accented letters reach above the other glyphs: each stand-in that does not fit the rows they
// use is drawn again to fit, so that the whole font need not shrink. A capital keeps nearly its
// height under a flattened accent (squeezed whole it would pass for a small letter); a small
// letter is squeezed upright until it fits.
bool FitStandIns(FT_Face face, const FontStyle& style, int above, int below,
                 std::vector<Drawn>* glyphs) {
    bool ok = true;
    for (int i = 0; i < FNT_GLYPH_COUNT && ok; ++i) {
        const uint32_t letter = StandIn(style, CharacterOrder(style)[i]);
        if (letter == 0 || !Present(style, i)) continue;
        Drawn& d = (*glyphs)[i];
        const CapitalParts parts = PartsOf(letter);
        if (parts.base != 0 && d.top > above) {
            ok = ComposeCapital(face, style, parts, above, &d);
            continue;
        }
        for (float squeeze = 0.95f; ok && (d.top > above || d.rows - d.top > below);
             squeeze -= 0.05f) {
            if (squeeze < 0.5f) return false;
            SetScale(face, style, squeeze);
            ok = DrawGlyph(face, letter, &d);
        }
    }
    SetScale(face, style);
    return ok;
}

// The cell of one glyph: the skipped first column and row, a black outline round the ink, the
// ink white. Returns the glyph's width (its advance on the screen).
int PlaceGlyph(const Drawn& d, int baseline, uint16_t cellWidth, uint16_t height,
               std::vector<uint8_t>* bitmap) {
    bitmap->assign(size_t{cellWidth} * height, 0);
    if (d.width == 0) return d.advance;
    const int boxLeft = std::min(0, d.left - 1);
    const int boxRight = std::max(d.advance, d.left + d.width + 1);
    const int originX = 1 + d.left - boxLeft;  // cell column of the bitmap's left edge
    const int originY = baseline - d.top;
    const auto ink = [&](int x, int y) -> int {  // coverage at a cell texel
        const int bx = x - originX, by = y - originY;
        if (bx < 0 || by < 0 || bx >= d.width || by >= d.rows) return 0;
        return d.coverage[static_cast<size_t>(by) * d.width + bx];
    };
    for (int y = 1; y < height; ++y) {
        for (int x = 1; x < cellWidth; ++x) {
            const int c = ink(x, y);
            uint8_t index = 0;
            if (c >= 24) {
                index = static_cast<uint8_t>(INDEX_INK_FIRST + (c - 24) * (INK_LEVELS - 1) / 231);
            } else {
                for (int dy = -1; dy <= 1 && index == 0; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (ink(x + dx, y + dy) >= 96) {
                            index = INDEX_OUTLINE;
                            break;
                        }
                    }
                }
            }
            (*bitmap)[static_cast<size_t>(y) * cellWidth + x] = index;
        }
    }
    return boxRight - boxLeft;
}

// Rows of the glyph area the loader sizes for this font.
int AreaRows(const FntFont& font) {
    int x = 0, total = font.height;
    for (int i = 0; i < FNT_GLYPH_COUNT; ++i) {
        if (font.widths[i] == FNT_ABSENT) continue;
        if (x + font.cellWidth >= 255) {
            total += font.height;
            x = 0;
        }
        x += font.cellWidth;
    }
    return total + 2;
}

// The code point of the UTF-8 sequence at `at`, which moves past it; a byte that starts no
// sequence stands for itself.
uint32_t NextCodePoint(const std::string& text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(at);
    const int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    if (more == 0 || at + more >= text.size()) {
        ++at;
        return first;
    }
    uint32_t code = first & (0x3F >> more);
    for (int k = 1; k <= more; ++k) code = code << 6 | (byte(at + k) & 0x3F);
    at += static_cast<size_t>(more) + 1;
    return code;
}

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

// FreeType and one face, closed again in the right order.
struct OpenFace {
    std::unique_ptr<FT_LibraryRec_, LibraryCloser> library;
    std::unique_ptr<FT_FaceRec_, FaceCloser> face;
    OpenFace(const char* path, std::string* error) {
        FT_Library raw = nullptr;
        if (FT_Init_FreeType(&raw) != 0) {
            SetError(error, "FreeType cannot start");
            return;
        }
        library.reset(raw);
        FT_Face rawFace = nullptr;
        if (FT_New_Face(library.get(), path, 0, &rawFace) != 0) {
            SetError(error, std::string("cannot read the face ") + path);
            return;
        }
        face.reset(rawFace);
    }
};

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace

const std::vector<FontSetSpec>& DefaultFontSets() {
    static const std::vector<FontSetSpec> sets = {
        // The race: glyphs at texel size on the 640 x 480 screen. The race's pages set their lines
        // 12 layout units (24 pixels) apart and their last line 9 units above the prompt's tags:
        // the Arcade font's glyphs are drawn within 20 rows so that no line meets the next.
        {"INGAME",
         {{"BRISKO3A", DEJAVU_SANS_BOLD, 18},
          {"ARCADE3", DEJAVU_SANS_BOLD, 20, 1.0f, true},
          {"TIMENUMS", DEJAVU_SANS_BOLD, 16}}},
        // The front end: glyphs drawn at double height, so drawn here at half; narrowed, as the
        // menus' lines have little room between their arrows and beside each other.
        {"FRONTEND",
         {{"NEWCGO", DEJAVU_SANS, 12, 0.5f, false, true, 0.66f},
          {"NEWCGO8", DEJAVU_SANS_BOLD, 14, 0.5f, false, true, 0.74f}}},
        // The credits (double height) and the hiscores (texel size) share these.
        {"HISCORE",
         {{"TIME1", DEJAVU_SANS_BOLD, 18, 0.75f},
          {"CREDFONT", DEJAVU_SANS, 16, 0.75f},
          {"HIDISP1", DEJAVU_SANS_BOLD, 28, 1.0f, true},
          {"HIDISP2", DEJAVU_SANS_BOLD, 22}}},
    };
    return sets;
}

std::optional<FntFont> RenderFont(const FontStyle& style, std::string* error) {
    OpenFace open(style.face, error);
    if (!open.face) return std::nullopt;
    const std::unique_ptr<FT_FaceRec_, FaceCloser>& face = open.face;

    // The largest pixel size whose inked glyphs, outlined, fit below the skipped first row.
    std::vector<Drawn> glyphs;
    int above = 0, below = 0;
    int pixels = static_cast<int>(std::ceil(style.height / style.verticalScale));
    for (; pixels > 4; --pixels) {
        if (!DrawAll(face.get(), style, pixels, &glyphs)) {
            SetError(error, style.name + ": a glyph cannot be drawn");
            return std::nullopt;
        }
        Extent(style, glyphs, &above, &below);
        if (1 + 1 + above + below + 1 <= style.height) break;
    }
    if (!FitStandIns(face.get(), style, above, below, &glyphs)) {
        SetError(error, style.name + ": an accented letter does not fit the height");
        return std::nullopt;
    }
    const int baseline = 2 + above;

    FntFont font;
    font.height = style.height;
    int widest = 0;
    for (int i = 0; i < FNT_GLYPH_COUNT; ++i) {
        const Drawn& d = glyphs[i];
        widest = std::max(widest, d.width == 0 ? d.advance
                                               : std::max(d.advance, d.left + d.width + 1) -
                                                     std::min(0, d.left - 1));
    }
    font.cellWidth = static_cast<uint16_t>((widest + 2) / 2 * 2);
    for (int i = 0; i < FNT_GLYPH_COUNT; ++i) {
        font.codes[i] = static_cast<uint8_t>(CharacterOrder(style)[i]);
        if (!Present(style, i)) {
            font.widths[i] = FNT_ABSENT;
            continue;
        }
        font.widths[i] = static_cast<uint8_t>(
            PlaceGlyph(glyphs[i], baseline, font.cellWidth, font.height, &font.bitmaps[i]));
    }
    font.palette[0] = 0x0000;              // transparent
    font.palette[INDEX_OUTLINE] = 0x8000;  // opaque black
    for (int k = 0; k < INK_LEVELS; ++k) {
        const uint32_t v = static_cast<uint32_t>(std::lround(31.0 * (k + 1) / INK_LEVELS));
        font.palette[INDEX_INK_FIRST + k] = static_cast<uint16_t>(0x8000 | v << 10 | v << 5 | v);
    }
    if (AreaRows(font) > PAGE_SIDE) {
        SetError(error, style.name + ": the glyphs do not fit one texture page");
        return std::nullopt;
    }
    return font;
}

std::optional<TextMask> RenderTextMask(const char* faceFile, const std::string& text, int pixels,
                                       float slant, std::string* error, float widthScale) {
    OpenFace open(faceFile, error);
    if (!open.face) return std::nullopt;
    FT_Face face = open.face.get();
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        SetError(error, "the face has no such size");
        return std::nullopt;
    }
    FT_Matrix shear{static_cast<FT_Fixed>(std::lround(widthScale * 65536)),
                    static_cast<FT_Fixed>(std::lround(slant * 65536)), 0, 0x10000};
    FT_Set_Transform(face, &shear, nullptr);
    // The glyphs and their places along the line, then the box round them.
    std::vector<Drawn> glyphs;
    std::vector<int> pens;
    int pen = 0, left = 0, right = 0, above = 0, below = 0;
    for (size_t at = 0; at < text.size();) {
        Drawn d;
        if (!DrawGlyph(face, NextCodePoint(text, at), &d)) {
            SetError(error, "a glyph cannot be drawn");
            return std::nullopt;
        }
        left = std::min(left, pen + d.left);
        right = std::max(right, pen + d.left + d.width);
        above = std::max(above, d.top);
        below = std::max(below, d.rows - d.top);
        pens.push_back(pen);
        pen += d.advance;
        glyphs.push_back(std::move(d));
    }
    TextMask mask;
    mask.width = right - left;
    mask.height = above + below;
    mask.penX = -left;
    mask.baseline = above;
    mask.coverage.assign(static_cast<size_t>(mask.width) * mask.height, 0);
    for (size_t g = 0; g < glyphs.size(); ++g) {
        const Drawn& d = glyphs[g];
        const int x0 = mask.penX + pens[g] + d.left, y0 = mask.baseline - d.top;
        for (int y = 0; y < d.rows; ++y) {
            for (int x = 0; x < d.width; ++x) {
                uint8_t& to = mask.coverage[static_cast<size_t>(y0 + y) * mask.width + x0 + x];
                to = std::max(to, d.coverage[static_cast<size_t>(y) * d.width + x]);
            }
        }
    }
    Drawn capital;
    if (DrawGlyph(face, 'H', &capital)) mask.capHeight = capital.top;
    return mask;
}

bool WriteDefaultFonts(const std::string& dataRoot, std::string* error,
                       std::vector<std::string>* written) {
    for (const FontSetSpec& set : DefaultFontSets()) {
        std::vector<ResourceEntry> entries;
        for (const FontStyle& style : set.fonts) {
            std::optional<FntFont> font = RenderFont(style, error);
            if (!font) return false;
            std::optional<std::vector<uint8_t>> bytes = BuildFnt(*font);
            if (!bytes) {
                SetError(error, style.name + ": not a valid font");
                return false;
            }
            entries.push_back({style.name + ".FNT", std::move(*bytes)});
        }
        const std::string directory = dataRoot + "/" + set.directory;
        const std::optional<ResourceSetFiles> files = BuildResourceSet(entries);
        if (!files) {
            SetError(error, "cannot build " + directory + "/FONTS");
            return false;
        }
        if (written != nullptr) written->push_back(directory + "/FONTS.PTH");
        if (ReadFile(directory + "/FONTS.PTH") == files->pth &&
            ReadFile(directory + "/FONTS.DAT") == files->dat) {
            continue;  // already as it would be written
        }
        if (!WriteResourceSet(directory, "FONTS", entries, error)) return false;
    }
    return true;
}

}  // namespace tools
