// Fonts: .FNT files of up to 93 glyphs of one height, placed in the texture pages, with a map
// from character codes to glyphs; the current font that text objects are laid out in.
#pragma once

#include <cstdint>

constexpr int32_t FONT_GLYPHS = 93;
constexpr int32_t FONT_TABLE_SIZE = 8;
constexpr int32_t FONT_CHARACTERS = 128;
constexpr int32_t FONT_GLYPH_TABLE = 96;
constexpr int32_t FONT_NAME_LENGTH = 11;
constexpr uint8_t FONT_GLYPH_ABSENT = 255;

// The .FNT file's layout.
constexpr uint32_t FNT_CODES = 10;
constexpr uint32_t FNT_WIDTHS = 103;
constexpr uint32_t FNT_BITMAPS = 196;

struct Font {
    char Name[FONT_NAME_LENGTH];
    uint16_t Height;
    uint8_t* CharMap;     // 128 entries: glyph index per character code
    uint8_t* GlyphWidth;  // 96 entries each: per glyph its width, texel column and row
    uint8_t* GlyphU;
    uint8_t* GlyphV;
    uint16_t OriginX;  // top-left of the font's area in the page, one row below its first row
    uint16_t OriginY;
    uint16_t Page;
    uint16_t Colours;  // 16, 256 or 32768
};

extern Font* FontTable[FONT_TABLE_SIZE];
extern int16_t FontCount;
extern Font* CurrentFont;

// The layout values of the font last selected, which text objects are made from.
extern uint8_t* FontCharMap;
extern uint8_t* FontGlyphWidth;
extern uint8_t* FontGlyphU;
extern uint8_t* FontGlyphV;
extern uint16_t FontHeight;
extern uint16_t FontOriginX;
extern uint16_t FontOriginY;
extern uint16_t FontPage;

// At every program start: no fonts; text colour 240, 240, 240, layer 1, alpha 255.
void InitFonts();

// A loaded font of that name becomes CurrentFont (the layout values stay: callers follow with
// SelectFont) and its index is returned. Otherwise name.FNT is read from the set "FONTS" and
// placed in the pages, made current and selected, and its index returned. A font that cannot be
// placed (loading closed, no room, a missing or damaged file) is still entered, without glyphs.
// -1 when the table already holds 8 fonts.
int32_t LoadFont(const char* name);

// Makes a loaded font current and copies its layout values; returns the index.
int32_t SelectFont(int32_t index);
