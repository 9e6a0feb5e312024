// The hiscore program's pages: glyph lists, the Arcade table pages, the Grand Prix entry cards and
// the Grand Prix table pages.
#include "frontend/hiscore/hiscore_pages.h"

#include <cstdio>
#include <cstring>

#include "frontend/engine/text_helpers.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "platform/fonts.h"
#include "platform/sprites.h"
#include "race/rosters.h"

// Turns the hiscore tables, the rosters and the pending result into lists of textured quads, which
// are filled here but not drawn. SetGlyphRoom supplies the arrays and ClearGlyphs restarts them; a
// page builder then selects a font, measures headings to place its columns and sends each text
// through DrawGlyphString, AddGlyph and AddQuad, which share the count in this block. Positions in
// page units are doubled to screen pixels on the way, while text widths stay in pixels. Measuring
// and drawing both use the font selected last. The builders append without clearing, so a page
// that is to stand alone needs ClearGlyphs first.
GlyphLists HiscoreGlyphs{};
// Indices into the font table, replaced with what LoadFont returns when the program starts;
// SelectHiscoreFont checks them before use.
int32_t HiscoreFonts[3] = {0, 1, 2};
// Written by the Arcade builders when they meet the new row; a build without one leaves the
// earlier mark in place.
NewRowMark ArcadeNewRowMark{};

namespace {

// Indexed with the result of HiscoreCircuit without a further check, so the order and number of
// titles must follow the circuit numbering.
constexpr const char* CIRCUIT_TITLES[CIRCUIT_COUNT] = {
    "PORTO ISTRA",       "NORVALE PARK",       "AUTODROMO ALMERON", "DRAVENBURG RING",
    "SOLANCE HARBOUR",   "CIRCUITO MARISCA",   "CORVALLE RACEWAY",  "ORVIENNE CIRCUIT",
    "HAVERGARD RING",    "GLENMARRA PARK",     "BELLASCO FOREST",   "AUTODROMO MIRALTA",
    "EASTREACH CIRCUIT", "NOVASTRA AUTODROME", "PELICARA BAY",      "JASKARA CROSSING",
    "ARDENHOLT CIRCUIT", "BONUS TRACK"};

// The title sprites and, beside each, a second name that is never loaded.
constexpr const char* TITLE_SPRITES[20][2] = {
    {"P_ISTRA", "Q_ISTRA"},   {"P_NORVAL", "Q_NORVAL"}, {"P_ALMER", "Q_ALMER"},
    {"P_DRAVEN", "Q_DRAVEN"}, {"P_SOLANC", "Q_SOLANC"}, {"P_MARISC", "Q_MARISC"},
    {"P_CORVAL", "Q_CORVAL"}, {"P_ORVIEN", "Q_ORVIEN"}, {"P_HAVERG", "Q_HAVERG"},
    {"P_GLENMA", "Q_GLENMA"}, {"P_BELLAS", "Q_BELLAS"}, {"P_MIRALT", "Q_MIRALT"},
    {"P_EASTRE", "Q_EASTRE"}, {"P_NOVAST", "Q_NOVAST"}, {"P_PELICA", "Q_PELICA"},
    {"P_JASKAR", "Q_JASKAR"}, {"P_ARDENH", "Q_ARDENH"}, {"P_BONUS", "Q_BONUS"},
    {"P_LADDER", "Q_LADDER"}, {"P_CHAMP", "Q_CHAMP"}};

// The product is formed in int before the division, so it does not wrap: 255 at level 64 gives
// 16320 / 256 = 63, and at level 256 it stays 255.
Rgb Level(Rgb c, int32_t level) {
    return Rgb{static_cast<uint8_t>(c.R * level / 256), static_cast<uint8_t>(c.G * level / 256),
               static_cast<uint8_t>(c.B * level / 256)};
}

// Adds a quad of screen corners (x0, y0) to (x1, y1) with its texel rectangle; false when the
// lists are full or absent.
bool AddQuad(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t page, int32_t u0, int32_t v0,
             int32_t u1, int32_t v1, Rgb base, int32_t level) {
    GlyphLists& g = HiscoreGlyphs;
    // A full list drops further quads and keeps the ones it has; with no room set, nothing is
    // written at all.
    if (g.Quads == nullptr || g.Count < 0 || g.Count >= MAX_GLYPHS) return false;
    Prim& q = g.Quads[g.Count];
    q = Prim{};
    // The corners run top left, top right, bottom left, bottom right, in the quad and in its
    // source points alike.
    const int32_t xs[4] = {x0, x1, x0, x1};
    const int32_t ys[4] = {y0, y0, y1, y1};
    const Rgb shown = Level(base, level);
    for (int32_t i = 0; i < 4; ++i) {
        PrimVertex& v = q.Corner[i];
        v.X = static_cast<float>(xs[i]);
        v.Y = static_cast<float>(ys[i]);
        v.Z = GLYPH_DEPTH;
        v.R = shown.R;
        v.G = shown.G;
        v.B = shown.B;
        v.Alpha = 255.0f;
        // The source points are optional. They repeat the screen corners as 16-bit values at depth
        // 0.
        if (g.Sources != nullptr) {
            g.Sources[g.Count].Corner[i][0] = static_cast<int16_t>(xs[i]);
            g.Sources[g.Count].Corner[i][1] = static_cast<int16_t>(ys[i]);
            g.Sources[g.Count].Corner[i][2] = 0;
        }
    }
    q.Page = page;
    SetPrimUV4(&q, u0, v0, u1, v1);
    // The colour is stored before scaling, so another brightness can be worked out from the base
    // instead of from an already darkened value.
    if (g.Colours != nullptr) g.Colours[g.Count] = base;
    // One index serves all three arrays, so they have to stay in step; the slot counts as used
    // only from here on.
    ++g.Count;
    return true;
}

// Null for a number outside the roster, so a row with a bad driver number still gives a page; the
// callers put placeholders in its place.
const DriverRosterEntry* Driver(int32_t driver) {
    return driver >= 0 && driver < DRIVER_COUNT ? &DriverRoster[driver] : nullptr;
}

const char* TeamName(int32_t driver) {
    const DriverRosterEntry* d = Driver(driver);
    if (d == nullptr || d->Team >= TEAM_COUNT || TeamRoster[d->Team].Name == nullptr) return "---";
    return TeamRoster[d->Team].Name;
}

// Measures in the font selected at that moment, in screen pixels. A width of 80 covers 40 page
// units, hence half a width for an extent and a quarter for centring.
int32_t Width(const char* text) {
    return MeasureText(text);
}

// Text centred on the Arcade page's middle.
void Centred(int32_t y, const char* text, Rgb colour, int32_t level) {
    // x 0 is the middle of the Arcade page, so a text 80 pixels wide starts at -20.
    DrawGlyphString(-(Width(text) / 4), y, text, colour, level);
}

}  // namespace

// An unknown number selects font 0. If the chosen slot holds no valid font index, the current font
// stays selected and later measuring and drawing go on with it.
void SelectHiscoreFont(int32_t font) {
    if (font < 0 || font > 2) font = 0;
    if (HiscoreFonts[font] >= 0 && HiscoreFonts[font] < FontCount) SelectFont(HiscoreFonts[font]);
}

// Both counts start again at zero. Each array that is given needs space for MAX_GLYPHS entries,
// the limit AddQuad tests.
void SetGlyphRoom(Prim* quads, GlyphSource* sources, Rgb* colours) {
    HiscoreGlyphs = GlyphLists{quads, sources, colours, 0, 0};
}

void ClearGlyphs() {
    HiscoreGlyphs.Count = 0;
    HiscoreGlyphs.HeadingCount = 0;
}

// Finds the character's cell through the current font's map and adds it as one quad. The position
// is doubled before the width is added, because the width is already in pixels.
int32_t AddGlyph(int32_t x, int32_t y, char c, Rgb colour, int32_t level) {
    if (FontCharMap == nullptr || FontGlyphWidth == nullptr) return 0;
    // Taken as unsigned, since a char above 127 can be negative and would index in front of the
    // map; codes beyond the map use its last entry.
    const auto code = static_cast<uint8_t>(c);
    const uint8_t glyph = FontCharMap[code < FONT_CHARACTERS ? code : FONT_CHARACTERS - 1];
    if (glyph >= FONT_GLYPH_TABLE) return 0;
    const int32_t w = FontGlyphWidth[glyph];
    const int32_t u = FontGlyphU[glyph], v = FontGlyphV[glyph];
    AddQuad(2 * x, 2 * y, 2 * x + w, 2 * y + FontHeight, FontPage, u + 1, v + 1, u + w + 1,
            v + FontHeight, colour, level);
    return w;
}

void DrawGlyphString(int32_t x, int32_t y, const char* text, Rgb colour, int32_t level) {
    if (text == nullptr) return;
    for (const char* c = text; *c != '\0'; ++c) {
        const auto code = static_cast<uint8_t>(*c);
        int32_t w = 0;
        // The width is looked up apart from the drawing, so the advance does not depend on whether
        // the quad found room.
        if (FontCharMap != nullptr && FontGlyphWidth != nullptr) {
            const uint8_t glyph = FontCharMap[code < FONT_CHARACTERS ? code : FONT_CHARACTERS - 1];
            if (glyph < FONT_GLYPH_TABLE) w = FontGlyphWidth[glyph];
        }
        AddGlyph(x, y, *c, colour, level);
        // Integer halving drops an odd pixel: a 13-pixel glyph advances 6 units, which is 12
        // pixels, so a long text can end a little left of where half its width would put it.
        x += w / 2;
    }
}

void AddTextureQuad(int32_t x, int32_t y, bool centred, const TextureRect* texture, Rgb colour) {
    if (texture == nullptr) return;
    const int32_t w = texture->W, h = texture->H;
    // With x 160 and a texture 100 wide, the centred left edge is 320 - 50 = 270 pixels and the
    // right edge 370.
    const int32_t x0 = centred ? 2 * x - w / 2 : 2 * x;
    // The texel rectangle is drawn in by one on each side, which leaves out the outermost texels.
    AddQuad(x0, 2 * y, x0 + w, 2 * y + h, texture->Page, texture->X + 1, texture->Y + 1,
            texture->X + w - 1, texture->Y + h - 1, colour, FULL_LEVEL);
}

void FormatLapGap(char* destination, uint32_t milliseconds) {
    // The minutes are written as a single character below, so this limit has to stay under ten
    // minutes.
    const uint32_t ms = milliseconds > RECORD_TIME_LIMIT_MS ? RECORD_TIME_LIMIT_MS : milliseconds;
    const uint32_t minutes = ms / 60000, seconds = ms / 1000 % 60, thousandths = ms % 1000;
    char* out = destination;
    if (minutes != 0) {
        *out++ = static_cast<char>('0' + minutes);
        *out++ = ':';
    }
    // For 61031 ms the text "1:" is followed by a forced tens digit "0" and then "1.031". Without
    // minutes the tens digit appears only when it is not zero: 12345 gives "12.345" and 301 gives
    // "0.301".
    if (seconds / 10 != 0 || minutes != 0) *out++ = static_cast<char>('0' + seconds / 10);
    // Six bytes hold one digit, the point, three digits and the terminator.
    std::snprintf(out, 6, "%u.%03u", seconds % 10, thousandths);
}

// The full name is written first, cut to the given size, and the first name is then lowered in
// place, so "ANNA" becomes "Anna".
void GpDriverName(char* destination, int32_t size, int32_t driver) {
    if (size <= 0) return;
    const DriverRosterEntry* d = Driver(driver);
    if (d == nullptr) {
        std::snprintf(destination, static_cast<size_t>(size), "---");
        return;
    }
    std::snprintf(destination, static_cast<size_t>(size), "%s %s", d->First ? d->First : "",
                  d->Surname ? d->Surname : "");
    // Only within the first name: with none, the surname stays as it is.
    const size_t first = d->First != nullptr ? std::strlen(d->First) : 0;
    // Starting at 1 keeps the capital. The scan stops at a space, so a first name of two words is
    // lowered only in the first of them, and the terminator test covers a name cut short by the
    // size.
    for (size_t i = 1; i < first && destination[i] != '\0' && destination[i] != ' '; ++i)
        if (destination[i] >= 'A' && destination[i] <= 'Z')
            destination[i] = static_cast<char>(destination[i] - 'A' + 'a');
}

const char* CircuitTitle(int32_t circuit) {
    return CIRCUIT_TITLES[HiscoreCircuit(circuit)];
}

const char* TitleSpriteName(int32_t index) {
    // A number outside 0 to 19 falls back to the first circuit's sprite, so the caller gets a name
    // in every case.
    return index >= 0 && index < 20 ? TITLE_SPRITES[index][0] : TITLE_SPRITES[0][0];
}

int32_t LoadTitleSprite(int32_t index) {
    return AddSpriteFrame(TitleSpriteName(index));
}

// x counts from the page's middle, so negative values lie to its left. The new row is recognised
// by its address, so the table passed in must be the stored array that HiscoreNewRow points into,
// not a copy.
void BuildArcadeLapPage(const HiscoreRow* table, int32_t circuit) {
    SelectHiscoreFont(0);
    const int32_t level = ARCADE_PAGE_LEVEL;
    Centred(-90, "ARCADE", YELLOW, level);
    Centred(-70, CircuitTitle(circuit), YELLOW, level);
    const int32_t x1 = -130;
    const int32_t x2 = x1 + Width("NAME") + 10;
    const int32_t x3 = x2 + Width("9:59.999") + 10;
    DrawGlyphString(x1, -50, "NAME", YELLOW, level);
    DrawGlyphString(x2, -50, "TIME", YELLOW, level);
    DrawGlyphString(x3, -50, "TEAM", YELLOW, level);
    // The rows use smaller gaps than the headings: times start 10 units left of TIME and teams 18
    // units left of TEAM.
    const int32_t timeX = x1 + Width("NAME");
    const int32_t teamX = timeX + Width("9:59.999") + 2;
    int32_t y = -30;
    // FontHeight is in pixels, so half of it is one line in page units.
    for (int32_t i = 0; i < HISCORE_ROWS; ++i, y += FontHeight / 2) {
        const HiscoreRow& row = table[i];
        const bool fresh = &row == HiscoreNewRow;
        // The new row is tested first, so it is not replaced by dashes whatever its contents are.
        if (!fresh && HiscoreRowEmpty(row)) {
            DrawGlyphString(x1, y, "---", WHITE, level);
            DrawGlyphString(timeX, y, "-:--.---", WHITE, level);
            DrawGlyphString(teamX, y, "--------", WHITE, level);
            continue;
        }
        const Rgb colour = fresh ? CYAN : WHITE;
        char text[16];
        if (fresh) {
            // The new row's initials are not put in the glyph list; only their place and colour
            // are recorded, so that they can be drawn separately.
            ArcadeNewRowMark = NewRowMark{x1, y, colour};
        } else {
            SafeInitials(text, row);
            DrawGlyphString(x1, y, text, colour, level);
        }
        FormatRecordTime(text, row.LapTime);
        DrawGlyphString(timeX, y, text, colour, level);
        DrawGlyphString(teamX, y, TeamName(row.Driver), colour, level);
    }
}

// Both kinds share one layout. Only the order of the two score columns differs, so the headings
// here and the values in the loop have to be swapped together.
void BuildArcadeSeriesPage(const HiscoreRow* table, uint8_t kind) {
    SelectHiscoreFont(0);
    const int32_t level = ARCADE_PAGE_LEVEL;
    const bool ladder = kind == RESULT_LADDER;
    Centred(-90, ladder ? "LADDER - ARCADE" : "CHAMPIONSHIP - ARCADE", YELLOW, level);
    const char* second = ladder ? "POS" : "POINTS";
    const char* third = ladder ? "POINTS" : "POS";
    const int32_t c1 = -130;
    // Half a heading's pixel width is its extent in page units, so each column starts 20 units
    // after the previous heading ends.
    const int32_t c2 = c1 + Width("NAME") / 2 + 20;
    const int32_t c3 = c2 + Width(second) / 2 + 20;
    const int32_t c4 = c3 + Width(third) / 2 + 20;
    DrawGlyphString(c1, -70, "NAME", YELLOW, level);
    DrawGlyphString(c2, -70, second, YELLOW, level);
    DrawGlyphString(c3, -70, third, YELLOW, level);
    DrawGlyphString(c4, -70, "TEAM", YELLOW, level);
    int32_t y = -50;
    for (int32_t i = 0; i < HISCORE_ROWS; ++i, y += FontHeight / 2) {
        const HiscoreRow& row = table[i];
        const bool fresh = &row == HiscoreNewRow;
        if (!fresh && HiscoreRowEmpty(row)) {
            DrawGlyphString(c1, y, "---", WHITE, level);
            DrawGlyphString(c2, y, "--", WHITE, level);
            DrawGlyphString(c3, y, "--", WHITE, level);
            DrawGlyphString(c4, y, "--------", WHITE, level);
            continue;
        }
        const Rgb colour = fresh ? CYAN : WHITE;
        char text[16];
        if (fresh) {
            ArcadeNewRowMark = NewRowMark{c1, y, colour};
        } else {
            SafeInitials(text, row);
            DrawGlyphString(c1, y, text, colour, level);
        }
        // ScoreA goes under POS and ScoreB under POINTS in both kinds: the ladder prints A then B,
        // the championship B then A. The cast makes a stored 0xFFFF appear as -1.
        const int32_t first = static_cast<int16_t>(ladder ? row.ScoreA : row.ScoreB);
        const int32_t next = static_cast<int16_t>(ladder ? row.ScoreB : row.ScoreA);
        std::snprintf(text, sizeof text, "%d", first);
        DrawGlyphString(c2, y, text, colour, level);
        std::snprintf(text, sizeof text, "%d", next);
        DrawGlyphString(c3, y, text, colour, level);
        DrawGlyphString(c4, y, TeamName(row.Driver), colour, level);
    }
}

// Combines the pending result's driver with the score and place of the row just inserted, so the
// insertion has to come first. Each width is taken while the font of its text is selected; moving
// a font change across a measurement would shift the centring.
void BuildGpCard(uint8_t kind) {
    const int32_t driver = Record->PendingResult.Driver;
    const DriverRosterEntry* d = Driver(driver);
    const int32_t level = FULL_LEVEL;
    const int32_t line1 = PAGE_HEIGHT - 55, line2 = PAGE_HEIGHT - 40;
    char name[64];
    GpDriverName(name, sizeof name, driver);
    SelectHiscoreFont(1);
    DrawGlyphString(16, line1, name, WHITE, level);
    const int32_t nameWidth = Width(name);
    char text[64];
    SelectHiscoreFont(2);
    std::snprintf(text, sizeof text, "%d", d != nullptr ? d->CarNumber : 0);
    // The number is centred 10 units after the end of the name. A name 120 pixels wide ends at 16
    // + 60 = 76, and the number's middle lies at 16 + 140 / 2 = 86.
    DrawGlyphString(16 + (nameWidth + 20) / 2 - Width(text) / 4, line1, text, CYAN, level);
    SelectHiscoreFont(1);
    DrawGlyphString(16, line2, GetTeamAndEngine(d != nullptr ? d->Team : -1), CYAN, level);
    DrawGlyphString(200, line1, "RANK", ORANGE, level);
    const char* heading = kind == RESULT_LADDER         ? "QUAL/PTS"
                          : kind == RESULT_CHAMPIONSHIP ? "PTS/POS"
                                                        : "LAP TIME";
    DrawGlyphString(250, line1, heading, CYAN, level);
    // Both headings are measured in font 1, in which they are drawn; the place number further down
    // uses font 0 and relies on this saved width.
    const int32_t rankWidth = Width("RANK");
    const int32_t headingWidth = Width(heading);
    // Without a new row every kind ends in the last branch and shows HISCORE_NO_TIME in the form
    // of a time.
    const HiscoreRow* row = HiscoreNewRow;
    if (kind == RESULT_LADDER && row != nullptr)
        std::snprintf(text, sizeof text, "%d/%d", static_cast<int16_t>(row->ScoreA),
                      static_cast<int16_t>(row->ScoreB));
    else if (kind == RESULT_CHAMPIONSHIP && row != nullptr)
        std::snprintf(text, sizeof text, "%d/%d", static_cast<int16_t>(row->ScoreB),
                      static_cast<int16_t>(row->ScoreA));
    else
        FormatRecordTime(text, row != nullptr ? row->LapTime : HISCORE_NO_TIME);
    // A quarter of the heading's width leads to its middle, and a quarter of the text's own width
    // back to where it must start.
    DrawGlyphString(250 + headingWidth / 4 - Width(text) / 4, line2, text, ORANGE, level);
    char place[12];
    // HiscoreNewPlace counts from 0, so the first place prints as 1.
    std::snprintf(place, sizeof place, "%d", HiscoreNewPlace + 1);
    SelectHiscoreFont(0);
    DrawGlyphString(200 + rankWidth / 4 - Width(place) / 4, PAGE_HEIGHT - 43, place, ORANGE, level);
}

// Reads its table straight from the record, picking the lap table by the pending result's circuit.
// A kind that is neither ladder nor championship is treated as lap times.
void BuildGpTablePage(uint8_t kind) {
    const GameRecord& r = *Record;
    const HiscoreRow* table =
        kind == RESULT_LADDER ? r.Hiscores.GrandPrixLadder
        : kind == RESULT_CHAMPIONSHIP
            ? r.Hiscores.GrandPrixChampionship
            : r.Hiscores.GrandPrixLaps[HiscoreCircuit(r.PendingResult.Circuit)];
    const bool laps = kind != RESULT_LADDER && kind != RESULT_CHAMPIONSHIP;
    const int32_t level = FULL_LEVEL;
    SelectHiscoreFont(1);
    DrawGlyphString(168, 32,
                    laps ? CircuitTitle(r.PendingResult.Circuit)
                         : (kind == RESULT_LADDER ? "Ladder" : "Championship"),
                    ORANGE, level);
    DrawGlyphString(168, 48, laps ? "Single Race" : "Positions", ORANGE, level);
    if (laps) DrawGlyphString(168, 64, "Fastest Laps", ORANGE, level);
    const char* column = laps ? "Lap Time" : (kind == RESULT_LADDER ? "Qual/Pnts" : "Points/Pos");
    DrawGlyphString(168, 85, "Initials", WHITE, level);
    DrawGlyphString(230, 85, column, WHITE, level);
    const int32_t columnWidth = Width(column);
    // Glyphs below this index are headings and those from it on belong to the rows, so this has to
    // stay between the two parts.
    HiscoreGlyphs.HeadingCount = HiscoreGlyphs.Count;
    // The first filled row shows its full time and sets the reference; the filled rows after it
    // show their gap to that time.
    bool timed = false;
    uint32_t best = 0;
    for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
        const HiscoreRow& row = table[i];
        const int32_t y = 100 + 14 * i;
        char text[48];
        if (HiscoreRowEmpty(row)) {
            DrawGlyphString(38, y, "---------", ORANGE, level);
            DrawGlyphString(168, y, "---", ORANGE, level);
            if (laps) {
                DrawGlyphString(PAGE_WIDTH - 24 - Width("-:--.---"), y, "-:--.---", ORANGE, level);
            } else {
                DrawGlyphString(230 + columnWidth / 4 - Width("-/-") / 4, y, "-/-", ORANGE, level);
            }
            continue;
        }
        const DriverRosterEntry* d = Driver(row.Driver);
        const char* first = d != nullptr && d->First != nullptr ? d->First : "-";
        // A missing or empty first name gives "-" as the initial.
        std::snprintf(text, sizeof text, "%c. %s", first[0] != '\0' ? first[0] : '-',
                      d != nullptr && d->Surname != nullptr ? d->Surname : "---");
        DrawGlyphString(38, y, text, WHITE, level);
        SafeInitials(text, row);
        DrawGlyphString(168, y, text, WHITE, level);
        if (laps) {
            if (!timed) {
                FormatRecordTime(text, row.LapTime);
                best = row.LapTime;
                timed = true;
            } else {
                // The times are unsigned, so a row faster than the reference would wrap to a huge
                // gap; it shows 0 instead. With a best of 83456 and a row of 84000 the text is
                // "0.544".
                FormatLapGap(text, row.LapTime >= best ? row.LapTime - best : 0);
            }
            // Half the pixel width is the text's extent in page units, so the times are
            // right-aligned at about 284.
            DrawGlyphString(PAGE_WIDTH - 36 - Width(text) / 2, y, text, ORANGE, level);
        } else {
            const int32_t a = static_cast<int16_t>(row.ScoreA),
                          b = static_cast<int16_t>(row.ScoreB);
            std::snprintf(text, sizeof text, "%d/%d", kind == RESULT_LADDER ? a : b,
                          kind == RESULT_LADDER ? b : a);
            DrawGlyphString(230 + columnWidth / 4 - Width(text) / 4, y, text, ORANGE, level);
        }
    }
    // Added last, so its index comes after those of the row texts; a missing texture adds nothing.
    AddTextureQuad(22, 99, false, GetTexture("NOBG"), ORANGE);
}
