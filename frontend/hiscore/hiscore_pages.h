// The hiscore program's pages: glyph lists built from the fonts and textures of the HISCORE sets,
// the Arcade table pages shown behind the tyre, the Grand Prix entry cards and table pages.
#pragma once

#include <cstdint>

#include "platform/game_record.h"
#include "platform/prim_buffers.h"
#include "platform/textures.h"

constexpr int32_t MAX_GLYPHS = 500;
constexpr int32_t PAGE_WIDTH = 320;  // page units: half a screen pixel
constexpr int32_t PAGE_HEIGHT = 240;
constexpr float GLYPH_DEPTH = 200.0f;
constexpr int32_t ARCADE_PAGE_LEVEL = 64;
constexpr int32_t FULL_LEVEL = 256;

struct Rgb {
    uint8_t R, G, B;
};
constexpr Rgb YELLOW{255, 223, 0};
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb CYAN{0, 255, 255};
constexpr Rgb ORANGE{192, 128, 0};

// A glyph's corners as 3-D points (x, y, depth) for the Arcade page's perspective drawing.
struct GlyphSource {
    int16_t Corner[4][3];
    int16_t Pad;
};

// The page's glyphs: ready-made screen quads, their corners as points and their base colours.
struct GlyphLists {
    Prim* Quads;
    GlyphSource* Sources;
    Rgb* Colours;
    int32_t Count;
    int32_t HeadingCount;  // Grand Prix table pages: glyphs of the headings, the rows follow
};
extern GlyphLists HiscoreGlyphs;

// The fonts of the pages: 0 "TIME1", 1 and 2 the display fonts (indices of the font table).
extern int32_t HiscoreFonts[3];
void SelectHiscoreFont(int32_t font);

// Where the Arcade page keeps the new row's initials (page units) and their colour.
struct NewRowMark {
    int32_t X, Y;
    Rgb Colour;
};
extern NewRowMark ArcadeNewRowMark;

// Points the glyph lists at their room (null for none: every glyph is then dropped).
void SetGlyphRoom(Prim* quads, GlyphSource* sources, Rgb* colours);
void ClearGlyphs();

// One glyph of the current font at page point (x, y): its base colour, drawn at level / 256.
// Returns the glyph's width in screen pixels (0 when dropped or not in the font).
int32_t AddGlyph(int32_t x, int32_t y, char c, Rgb colour, int32_t level);

// A glyph per character, x advancing by half each character's width; nothing for an empty or
// absent text.
void DrawGlyphString(int32_t x, int32_t y, const char* text, Rgb colour, int32_t level);

// A textured quad of the texture's own size at (2x, 2y), or with its middle at 2x when centred,
// counted as a glyph.
void AddTextureQuad(int32_t x, int32_t y, bool centred, const TextureRect* texture, Rgb colour);

// The gap form of a time: no leading zeros (0.301, 1:01.031). Ten bytes at most.
void FormatLapGap(char* destination, uint32_t milliseconds);

// "Firstname SURNAME": the first name in title case, the surname as it stands.
void GpDriverName(char* destination, int32_t size, int32_t driver);

// The upper-case title of a circuit (18 of them, the bonus circuit's "BONUS TRACK").
const char* CircuitTitle(int32_t circuit);

// The title sprites: index 0 to 17 the circuits, 18 the ladder, 19 the championship. Loads the
// sprite and returns its frame (-1 when it cannot be made).
constexpr int32_t TITLE_LADDER = 18;
constexpr int32_t TITLE_CHAMPIONSHIP = 19;
const char* TitleSpriteName(int32_t index);
int32_t LoadTitleSprite(int32_t index);

// The Arcade pages of the table that received the result, built at level 64.
void BuildArcadeLapPage(const HiscoreRow* table, int32_t circuit);
void BuildArcadeSeriesPage(const HiscoreRow* table, uint8_t kind);

// The Grand Prix entry card of the new row, and the Grand Prix table page of a result kind.
void BuildGpCard(uint8_t kind);
void BuildGpTablePage(uint8_t kind);
