// The default data set's fonts: glyphs of Debian's DejaVu faces rendered with FreeType into the
// 4-bit .FNT form, white with a black outline (the text colour tints the white), one FONTS set
// per program directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/fnt_writer.h"
#include "tools/resource_set_writer.h"

namespace tools {

// Where the faces are read from (fonts-dejavu-core).
constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* DEJAVU_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The characters of glyphs 0 to 92: the capitals (0 to 25), the small letters (26 to 51, which
// the game draws as the capitals when a font leaves them out), the digits, the space and 30
// punctuation marks ("`" and "~" have no glyph).
extern const char FONT_CHARACTER_ORDER[FNT_GLYPH_COUNT + 1];
// The front-end fonts' characters: the same, but for "`" and "~" in the places of "#" and "]",
// which no menu text uses.
extern const char FRONT_END_CHARACTER_ORDER[FNT_GLYPH_COUNT + 1];

// The front-end fonts draw accented letters in place of punctuation marks, which the French,
// German, Spanish and Italian texts use for them (frontend/content/text_table.cpp keeps the same
// list), and the question mark for "|", which the quit question ends with ("?" being a stand-in
// itself). The marks the screens show as themselves ("=" of the key list, "/" and "," of the key
// names, "(Y/N)", "%", "+", "-", ".", ":" and the apostrophe) stay plain. With every glyph of the
// font taken the menus do without the sharp s (German writes "ss"), the capitals O diaeresis and
// N tilde (no menu text needs them) and the capitals with a grave accent but A grave.
struct AccentStandIn {
    char ascii;
    uint32_t letter;  // Unicode code point drawn for it
};
constexpr AccentStandIn FRONT_END_ACCENTS[] = {
    {'<', 0xC9},   // E acute
    {'>', 0xC4},   // A diaeresis
    {'$', 0xDC},   // U diaeresis
    {'*', 0xC0},   // A grave
    {'_', 0xE9},   // e acute
    {'|', 0x3F},   // the question mark
    {'`', 0xE8},   // e grave
    {'^', 0xFB},   // u circumflex
    {'&', 0xE1},   // a acute
    {'{', 0xE0},   // a grave
    {'!', 0xE4},   // a diaeresis
    {';', 0xF6},   // o diaeresis
    {'?', 0xFC},   // u diaeresis
    {'}', 0xED},   // i acute
    {'~', 0xEC},   // i grave
    {'@', 0xF3},   // o acute
    {'"', 0xFA},   // u acute
    {'[', 0xF1},   // n tilde
    {'\\', 0xE7},  // c cedilla
};

// The code point a front-end font draws for a character: its stand-in letter, or the character.
constexpr uint32_t FrontEndLetter(char c) {
    for (const AccentStandIn& a : FRONT_END_ACCENTS) {
        if (a.ascii == c) return a.letter;
    }
    return static_cast<uint8_t>(c);
}

// How one default font looks.
struct FontStyle {
    std::string name;  // the resource name without ".FNT", at most 10 characters
    const char* face;  // a TrueType file
    uint16_t height;   // rows of each glyph in the file, the first of which is never shown
    // Vertical scale of the drawing: 0.5 for programs that show glyphs at double height.
    float verticalScale = 1.0f;
    bool capitalsOnly = false;  // the small letters left out
    // FRONT_END_ACCENTS in place of their punctuation, in FRONT_END_CHARACTER_ORDER
    bool frontEndAccents = false;
    // Horizontal scale of the drawing: below 1 for a narrower face where texts have little room.
    float horizontalScale = 1.0f;
};

// The fonts of each program directory's FONTS set.
struct FontSetSpec {
    std::string directory;  // under the data root: "INGAME", "FRONTEND", "HISCORE"
    std::vector<FontStyle> fonts;
};
const std::vector<FontSetSpec>& DefaultFontSets();

// The characters of a style's glyphs, in glyph order.
const char* CharacterOrder(const FontStyle& style);

// A line of text as FreeType covers it: coverage 0 to 255 over width x height texels, with the
// pen's start at (penX, baseline).
struct TextMask {
    int width = 0, height = 0;
    int penX = 0, baseline = 0;
    int capHeight = 0;  // rows of a capital above the baseline
    std::vector<uint8_t> coverage;
};

// Draws text (UTF-8) in a face at a pixel size, slanted by `slant` (x moves right by this per unit
// of height) and narrowed to `widthScale` of its width. Nothing, with the reason in `error` when
// given, when the face cannot be read.
std::optional<TextMask> RenderTextMask(const char* face, const std::string& text, int pixels,
                                       float slant, std::string* error = nullptr,
                                       float widthScale = 1.0f);

// Renders one font. Nothing, with the reason in `error` when given, when the face cannot be
// read or the glyphs do not fit the height or one texture page.
std::optional<FntFont> RenderFont(const FontStyle& style, std::string* error = nullptr);

// Writes dataRoot/DIR/FONTS.PTH and .DAT for every set of DefaultFontSets, leaving a set whose
// files already hold the same bytes untouched. Each set's .PTH path goes to `written` (when
// given). False, with the reason in `error` when given, on failure.
bool WriteDefaultFonts(const std::string& dataRoot, std::string* error = nullptr,
                       std::vector<std::string>* written = nullptr);

}  // namespace tools
