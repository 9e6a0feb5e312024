// Fonts: the .FNT reader, the glyphs' places in the texture pages, the current font.
#include "platform/fonts.h"

#include <cstdio>
#include <cstring>

#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "platform/prim_buffers.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"
#include "platform/text_objects.h"
#include "platform/texture_space.h"
#include "platform/textures.h"

// Packs the glyphs of a font file into a texture page and keeps the tables that lead from a
// character code to its place there. LoadFont looks the name up in FontTable; for a new name it
// takes a zeroed record from the memory pool, lets PlaceFont fill it and ends in SelectFont, which
// copies the record to the Font globals. PlaceFont checks the sizes, measures the rows, reserves
// the area and only then converts bitmaps, so a refused file writes no texels. InitFonts forgets
// the records without freeing them.
Font* FontTable[FONT_TABLE_SIZE] = {};
int16_t FontCount = 0;
Font* CurrentFont = nullptr;

uint8_t* FontCharMap = nullptr;
uint8_t* FontGlyphWidth = nullptr;
uint8_t* FontGlyphU = nullptr;
uint8_t* FontGlyphV = nullptr;
uint16_t FontHeight = 0;
uint16_t FontOriginX = 0;
uint16_t FontOriginY = 0;
uint16_t FontPage = 0;

namespace {

// One pool block holds the record, the character map and the three glyph tables for width, U and
// V.
constexpr uint32_t FONT_RECORD_BYTES = sizeof(Font) + FONT_CHARACTERS + 3 * FONT_GLYPH_TABLE;
constexpr int32_t FALLBACK_FIRST = 26;  // glyphs 26 to 51: the lower-case letters
constexpr int32_t FALLBACK_LAST = 51;
constexpr int32_t FALLBACK_CODE_SHIFT = 71;  // glyph 26 + 71 = character code 97, "a"
// The widest even cell that still fits the first place of a row under the row test in PlaceFont.
constexpr uint32_t MAX_CELL_WIDTH = 254;

uint32_t RoundUp4(uint32_t n) {
    // For example 15 becomes 16, and 16 stays 16.
    return (n + 3) & ~3u;
}

bool SameName(const char* stored, const char* name) {
    // Stored names were cut to the same length, so the requested name is cut too; otherwise a long
    // name would never match and would be loaded again.
    char cut[FONT_NAME_LENGTH] = {};
    std::strncpy(cut, name, FONT_NAME_LENGTH - 1);
    return std::strcmp(stored, cut) == 0;
}

// A new font record with its four tables, all zero, from the pool.
Font* NewFont(const char* name) {
    uint8_t* block = AllocAlignedMemory(FONT_RECORD_BYTES);
    std::memset(block, 0, FONT_RECORD_BYTES);
    auto* font = reinterpret_cast<Font*>(block);
    uint8_t* tables = block + sizeof(Font);
    font->CharMap = tables;
    font->GlyphWidth = tables + FONT_CHARACTERS;
    font->GlyphU = font->GlyphWidth + FONT_GLYPH_TABLE;
    font->GlyphV = font->GlyphU + FONT_GLYPH_TABLE;
    // The block is zeroed and the last byte is never written, so the name is always terminated.
    std::strncpy(font->Name, name, FONT_NAME_LENGTH - 1);
    return font;
}

// Reads the file into the font and the pages; false (with the reason as debug text) when the
// glyphs cannot be placed.
bool PlaceFont(Font* font, const char* name) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%.10s.FNT", name);
    uint8_t* data = LoadResource("FONTS", entry, RES_SCRATCH);
    if (data == nullptr) {
        DebugPrint("font %s not found", entry);
        return false;
    }
    const uint32_t length = ResSize;
    if (TextureLoadOpen == 0 || TextureLoadOpen == -1) {
        TextureLoadOpen = -1;
        DebugPrint("%s: texture loading is closed", entry);
        return false;
    }
    char file[sizeof entry + sizeof ResourceDir + 16];
    std::snprintf(file, sizeof file, "%s in %sFONTS", entry, ResourceDir);
    if (length < FNT_BITMAPS) {
        ReportRefusedFile(file, "it holds %u bytes, fewer than its %u-byte header", length,
                          FNT_BITMAPS);
        return false;
    }
    const uint32_t mode = GetLE16(data + 2) & 15u;
    font->Colours = mode == 1 ? 16 : mode == 2 ? 256 : 32768;
    const uint32_t cellWidth = GetLE16(data + 6);
    const uint32_t height = GetLE16(data + 8);
    // Two pixels share a byte: a cell of 6 x 5 takes 3 * 5 = 15 bytes. Each glyph starts on a
    // multiple of 4, so the next one follows after 16.
    const uint32_t bitmapBytes = cellWidth / 2 * height;
    const uint32_t paletteAt = RoundUp4(FNT_BITMAPS + FONT_GLYPHS * RoundUp4(bitmapBytes));
    // Only 16-colour fonts of even cells: the bitmaps are 4 bits a pixel, two to a byte.
    if (font->Colours != 16) {
        ReportRefusedFile(file, "it has %u colours; fonts are read in 16",
                          static_cast<unsigned>(font->Colours));
        return false;
    }
    if (cellWidth % 2 != 0) {
        ReportRefusedFile(file, "its cell width %u is odd", cellWidth);
        return false;
    }
    if (cellWidth > MAX_CELL_WIDTH || height > TEXTURE_PAGE_SIDE) {
        ReportRefusedFile(file, "its cells of %u x %u texels do not fit a texture page", cellWidth,
                          height);
        return false;
    }
    // This test relies on the cell limits above, since huge cells could overflow the 32-bit
    // product behind paletteAt.
    if (paletteAt + 2 * 16 > length) {
        ReportRefusedFile(file, "its glyphs and palette need %u bytes and it holds %u",
                          paletteAt + 2 * 16, length);
        return false;
    }
    DebugPrint("font %s: %d characters", entry, GetLE16(data + 4));

    const uint8_t* codes = data + FNT_CODES;
    const uint8_t* widths = data + FNT_WIDTHS;
    for (int32_t i = 0; i < FONT_GLYPHS; ++i) {
        // A code past the 128-entry map names no character: the glyph is only placed.
        if (codes[i] < FONT_CHARACTERS) font->CharMap[codes[i]] = static_cast<uint8_t>(i);
        font->GlyphWidth[i] = widths[i];
    }

    // A trial run of the packing, without drawing, to learn the area needed. Cells 16 wide fit 15
    // to a row: the sixteenth would reach 256 and starts a new one. The sums are even, so the test
    // against 255 here and the one against 256 below break the rows at the same glyphs.
    uint32_t x = 0, total = height;
    bool wrapped = false;
    for (int32_t i = 0; i < FONT_GLYPHS; ++i) {
        if (widths[i] == FONT_GLYPH_ABSENT) continue;
        if (x + cellWidth >= 255) {
            total += height;
            x = 0;
            wrapped = true;
        }
        x += cellWidth;
    }
    const int32_t place =
        AllocTextureSpace(static_cast<int32_t>(wrapped ? 255 : x), static_cast<int32_t>(total + 2));
    if (place == -1) {
        DebugPrint("out of texture space");
        return false;
    }
    // The place packs x in the low byte, y in the next and the page above them: 0x30A10 is x 16, y
    // 10 on page 3, so OriginY becomes 11.
    if (place >> 16 >= TEXTURE_PAGE_COUNT) {
        DebugPrint("tpage out of range!!!\n");
        return false;
    }
    font->Height = static_cast<uint16_t>(height);
    font->OriginX = static_cast<uint16_t>(place & 255);
    font->OriginY = static_cast<uint16_t>((place >> 8 & 255) + 1);
    font->Page = static_cast<uint16_t>(place >> 16);

    uint8_t* palette = data + paletteAt;
    KeyPalette(palette, 16);
    const uint8_t* bitmap = data + FNT_BITMAPS;
    x = 0;
    uint32_t y = 0;
    // The bitmap pointer advances for absent glyphs too, as the file keeps a slot for each glyph.
    for (int32_t i = 0; i < FONT_GLYPHS; ++i, bitmap += RoundUp4(bitmapBytes)) {
        if (widths[i] == FONT_GLYPH_ABSENT) {
            // An absent glyph 26 to 51 borrows the width and place of the glyph 26 before it,
            // which this loop has already handled. If glyph 26 is missing, code 97 maps to it and
            // shows glyph 0. If glyph 0 is absent as well, the borrowed width is 0.
            if (i >= FALLBACK_FIRST && i <= FALLBACK_LAST) {
                font->GlyphWidth[i] = font->GlyphWidth[i - FALLBACK_FIRST];
                font->GlyphU[i] = font->GlyphU[i - FALLBACK_FIRST];
                font->GlyphV[i] = font->GlyphV[i - FALLBACK_FIRST];
                font->CharMap[i + FALLBACK_CODE_SHIFT] = static_cast<uint8_t>(i);
            } else {
                font->GlyphWidth[i] = 0;  // drawn as nothing rather than 255 texels of the page
            }
            continue;
        }
        if (x + cellWidth >= 256) {
            x = 0;
            y += height;
        }
        // U and V are positions in the page, with the font's origin already added.
        font->GlyphU[i] = static_cast<uint8_t>(font->OriginX + x);
        font->GlyphV[i] = static_cast<uint8_t>(font->OriginY + y);
        // Row by row: a glyph's rows follow each other with no pad byte, even when a row is an
        // odd number of bytes.
        for (uint32_t row = 0; row < height; ++row) {
            ConvertImage(16, bitmap + row * (cellWidth / 2),
                         static_cast<int32_t>(font->OriginX + x),
                         static_cast<int32_t>(font->OriginY + y + row),
                         static_cast<int32_t>(cellWidth), 1, font->Page, palette, 0);
        }
        x += cellWidth;
    }
    DebugPrint("read in font");
    return true;
}

}  // namespace

void InitFonts() {
    // The old entries in FontTable stay but are out of reach, because lookups stop at FontCount.
    FontCount = 0;
    CurrentFont = nullptr;
    FontCharMap = FontGlyphWidth = FontGlyphU = FontGlyphV = nullptr;
    FontHeight = FontOriginX = FontOriginY = FontPage = 0;
    TextR = TextG = TextB = TEXT_START_COLOUR;
    TextLayer = 1;
    TextAlpha = 255;
}

int32_t LoadFont(const char* name) {
    for (int32_t i = 0; i < FontCount; ++i) {
        if (SameName(FontTable[i]->Name, name)) {
            CurrentFont = FontTable[i];
            return i;
        }
    }
    if (FontCount >= FONT_TABLE_SIZE) {
        DebugPrint("Too many fonts: %.10s", name);
        return -1;
    }
    Font* font = NewFont(name);
    const int32_t index = FontCount;
    FontTable[FontCount++] = font;
    CurrentFont = font;
    // The result is not needed here: a font that could not be placed keeps its index with height,
    // origin and page 0, and asking for the same name again finds this record instead of reading
    // the file again.
    PlaceFont(font, name);
    return SelectFont(index);
}

int32_t SelectFont(int32_t index) {
    // A bad index is handed back unchanged and the current selection stays.
    if (index < 0 || index >= FontCount) return index;
    Font* font = FontTable[index];
    CurrentFont = font;
    FontCharMap = font->CharMap;
    FontGlyphWidth = font->GlyphWidth;
    FontGlyphU = font->GlyphU;
    FontGlyphV = font->GlyphV;
    // Height, origin and page are copied by value, so PlaceFont has to finish before the font is
    // selected. The four tables above are shared with the record.
    FontHeight = font->Height;
    FontOriginX = font->OriginX;
    FontOriginY = font->OriginY;
    FontPage = font->Page;
    return index;
}
