// The front end's art, drawn in code: every picture is built from filled shapes and text masks on
// a canvas of layout texels, then cut into the tiles the sprite sets name.
#include "tools/frontend_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <span>

#include "frontend/engine/sprite_sets.h"
#include "race/rosters.h"
#include "tools/default_circuits.h"
#include "tools/default_fonts.h"
#include "tools/default_menus.h"
#include "tools/team_car_pictures.h"
#include "tools/team_cars.h"

namespace tools {
namespace {

constexpr double PI = 3.14159265358979323846;
// The step of the tile grid in texels, across and down. Tiles narrower or lower than this are
// still cut at multiples of it.
constexpr int TILE = 64;

// The look: the title picture's night blue, its red accent and its cream-to-orange lettering.
constexpr uint32_t GLASS = 0x0A0C18;
constexpr uint32_t GLASS_LIGHT = 0x1C2440;
constexpr uint32_t ACCENT = 0xD42020;
constexpr uint32_t EDGE = 0x8C9CC0;
constexpr uint32_t CREAM = 0xFFF6D8;
constexpr uint32_t ORANGE = 0xFF9A1E;
constexpr uint32_t INK = 0x0D0F1C;
constexpr uint32_t WHITE = 0xF2F2F2;

// A whole position in layout texels, where one row counts as one unit. Point counts the same row
// as two, so values must not pass from one to the other without doubling or halving y.
struct LayoutPointArt {
    int x, y;
};

struct Point {
    double x, y;  // screen pixels: x one per texel, y two per texel row
};

// Mixes from black towards the colour. MixColour clamps k to 0 to 1, so this can darken a colour
// but not brighten it. Scale(EDGE, 0.8) turns 0x8C9CC0 into 0x707D9A.
uint32_t Scale(uint32_t c, double k) {
    return MixColour(0, c, k);
}

// Fills the shape `inside` (a test in screen pixels) with a colour given per texel, sampled 4 x 8
// times per texel for smooth edges.
void FillShape(ArtCanvas& c, const std::function<bool(double, double)>& inside,
               const std::function<uint32_t(int, int)>& colour, double opacity = 1.0) {
    // Every texel of the canvas is tested, however small the shape, so `inside` runs 32 times per
    // texel and its cost grows with the canvas.
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            int hits = 0;
            // A texel is one screen pixel wide and two high, so 4 columns by 8 rows put the
            // samples a quarter pixel apart both ways. The half offsets keep them off the texel's
            // borders.
            for (int sy = 0; sy < 8; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5) / 4, 2 * y + (sy + 0.5) / 4)) ++hits;
            // Coverage becomes opacity: 16 hits of 32 at full opacity paint at 0.5. `colour` takes
            // whole texels, not screen pixels, so gradients count rows while shapes count half
            // rows.
            if (hits > 0) PaintArt(c, x, y, colour(x, y), opacity * hits / 32.0);
        }
    }
}

std::function<uint32_t(int, int)> Flat(uint32_t rgb) {
    return [rgb](int, int) { return rgb; };
}

// A rounded rectangle in screen pixels.
std::function<bool(double, double)> RoundRect(double x0, double y0, double x1, double y1,
                                              double r) {
    return [=](double x, double y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        // The clamp finds the nearest point of the rectangle shrunk by r on every side. Along the
        // straight edges that differs in one axis and in the corners in both, which rounds just
        // the corners. With r = 0 the point is its own nearest and the shape is a plain rectangle.
        const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

std::function<bool(double, double)> Disc(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

std::function<bool(double, double)> Ring(double cx, double cy, double r0, double r1) {
    return [=](double x, double y) {
        // Squared distances are compared on both sides, which saves a square root per sample. Both
        // rims belong to the ring.
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d >= r0 * r0 && d <= r1 * r1;
    };
}

// Counts the edges crossed by a ray going right from the sample; an odd count means inside. The
// points may run either way round and the shape may be concave. The list is copied into the
// closure, so the result outlives the caller's vector.
std::function<bool(double, double)> Polygon(std::vector<Point> points) {
    return [points](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            // An edge counts when its ends lie on different sides of the sample's row. This also
            // shuts out level edges, whose b.y - a.y of zero would be the divisor, and counts a
            // corner shared by two edges consistently.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        return in;
    };
}

// A thick open or closed line through points.
std::function<bool(double, double)> Stroke(std::vector<Point> points, double width, bool closed) {
    return [points, width, closed](double x, double y) {
        const size_t n = points.size();
        // A closed line has one more segment, from the last point back to the first, which the
        // modulo below supplies. An open line needs at least one point, because n - 1 is unsigned.
        const size_t segments = closed ? n : n - 1;
        const double h = width / 2;
        for (size_t i = 0; i < segments; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % n];
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double len = dx * dx + dy * dy;
            // t is the sample's projection on the segment, 0 at a and 1 at b. Two equal points
            // give t = 0, which avoids a division by zero and draws a dot.
            double t = len > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len : 0;
            // Clamping to the segment's ends measures samples beyond them from the end point
            // itself. That gives round caps, and joints without gaps where two segments meet.
            t = std::clamp(t, 0.0, 1.0);
            const double px = a.x + t * dx - x, py = a.y + t * dy - y;
            if (px * px + py * py <= h * h) return true;
        }
        return false;
    };
}

// A vertical gradient over the canvas rows y0 to y1 (texel rows).
std::function<uint32_t(int, int)> Vertical(uint32_t top, uint32_t bottom, int y0, int y1) {
    return [=](int, int y) {
        // Rows above y0 or below y1 keep the end colours, since MixColour clamps its weight. Equal
        // rows give the top colour instead of dividing by zero. From 46 to 54, row 50 is the even
        // mix.
        return MixColour(top, bottom, y1 > y0 ? double(y - y0) / (y1 - y0) : 0);
    };
}

// Text: a mask drawn by the face at `pixels` on the screen, halved down the rows; an outline of
// `edge` round it and the fill from `top` to `bottom`. (x, top) is the text's top-left corner in
// texels; align 0 left, 1 centred on x. Returns the width drawn.
int DrawText(ArtCanvas& c, const std::string& text, const char* face, int pixels, int x, int y,
             uint32_t top, uint32_t bottom, uint32_t edge, int align = 0, float slant = 0.18f,
             float widthScale = 1.0f) {
    std::optional<TextMask> mask = RenderTextMask(face, text, pixels, slant, nullptr, widthScale);
    // Without a mask, or with an empty one, nothing is painted and the width is 0; callers that
    // place something after the text then put it at the text's start.
    if (!mask || mask->width == 0) return 0;
    // The mask is in screen pixels, so two of its rows make one texel row. The rounding up keeps
    // an odd last row: 23 mask rows give 12 texel rows.
    const int w = mask->width, h = (mask->height + 1) / 2;
    std::vector<double> cover(static_cast<size_t>(w) * h, 0.0);
    for (int ty = 0; ty < h; ++ty)
        for (int tx = 0; tx < w; ++tx) {
            double sum = 0;
            for (int k = 0; k < 2; ++k) {
                const int my = 2 * ty + k;
                // The second row may lie past an odd mask's end and then adds nothing, so the last
                // texel row reaches half cover at most.
                if (my < mask->height) sum += mask->coverage[static_cast<size_t>(my) * w + tx];
            }
            // Two rows of at most 255 each sum to 510, which brings the cover to 0 to 1.
            cover[static_cast<size_t>(ty) * w + tx] = sum / 510.0;
        }
    const int x0 = align == 1 ? x - w / 2 : x;
    // The outline: the mask grown by a texel each way.
    PaintLettering(
        c, x0, y, w, h, [&](int tx, int ty) { return cover[static_cast<size_t>(ty) * w + tx]; }, 1,
        1.6, edge, top, bottom);
    return w;
}

// Glass: a rounded panel of the night blue, lighter at its top, with a fine edge.
void Glass(ArtCanvas& c, double x0, double y0, double x1, double y1, double r) {
    // The edge is a full panel in the edge colour with the body painted over it, inset by 1.5
    // pixels at the sides and 3 at top and bottom. The body must come second or it would be
    // hidden.
    FillShape(c, RoundRect(x0, y0, x1, y1, r), Flat(EDGE));
    FillShape(c, RoundRect(x0 + 1.5, y0 + 3, x1 - 1.5, y1 - 3, std::max(1.0, r - 2)),
              Vertical(GLASS_LIGHT, GLASS, static_cast<int>(y0 / 2), static_cast<int>(y1 / 2)));
}

// Cuts a canvas into named tiles.
void AddTile(std::vector<ResourceEntry>& out, const std::string& name, const ArtCanvas& c, int x,
             int y, int w, int h) {
    // When BuildSpr gives nothing the tile is left out of the list and no error is raised, so a
    // missing entry in a set points back to here.
    std::optional<std::vector<uint8_t>> bytes = BuildSpr(CutImage(c, x, y, w, h));
    if (bytes) out.push_back({name + ".SPR", std::move(*bytes)});
}

// The tiles of a tiled picture: columns x rows from `base`, tile (i, j) of size w x rowHeight[j].
void AddTiles(std::vector<ResourceEntry>& out, const char* base, const ArtCanvas& c, int columns,
              const std::vector<int>& rowHeights, int tileWidth = TILE) {
    // Numbers run along a row and then on to the next, without restarting: with three columns the
    // second row begins at tile 3.
    int tile = 0, y = 0;
    for (int h : rowHeights) {
        for (int i = 0; i < columns; ++i, ++tile) {
            char name[16];
            TileName(name, sizeof name, base, tile);
            // The tile's left edge is a multiple of TILE, not of tileWidth, so a smaller tileWidth
            // trims the right side of each tile without moving the next.
            AddTile(out, name, c, i * TILE, y, tileWidth, h);
        }
        // The next row starts a full TILE further down even after a lower row. Rows of {64, 16}
        // are therefore cut at y = 0 and y = 64.
        y += TILE;
    }
}

std::string Numbered(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// ---- BACKGRND -----------------------------------------------------------------------------------

// The size of a panel piece: 38 wide in the first column of the main panel, 64 elsewhere; 16
// rows in the top row, 64 below.
struct PieceBox {
    int x, y, w, h;
};
PieceBox PieceAt(const PiecePlace& p, bool narrowFirst) {
    // The top row is 16 high and the first column may be 38 wide, judged by the piece's own place
    // being 0. PanelPicture's canvases add up the same way: 358 is 38 + 5 x 64, 384 is 6 x 64 and
    // 208 is 16 + 3 x 64.
    return {p.X, p.Y, narrowFirst && p.X == 0 ? 38 : TILE, p.Y == 0 ? 16 : TILE};
}

bool Covers(const PiecePlace* pieces, bool narrowFirst, int x, int y) {
    for (int i = 0; i < PANEL_PIECES; ++i) {
        const PieceBox b = PieceAt(pieces[i], narrowFirst);
        // The boxes are half open: the left and top edges belong to the piece, the right and
        // bottom ones do not. Two pieces side by side therefore do not both claim the shared
        // column.
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) return true;
    }
    return false;
}

// The screen at rest, in two layers: the buttons' glass and the help line's strip on the left,
// the information glass on the right (layout units, 640 x 240).
ArtCanvas LeftLayer() {
    // The canvas counts rows while Glass and the shapes count screen pixels, so y values here are
    // twice the layout row: the first glass, 108 to 368, covers rows 54 to 184.
    ArtCanvas c(640, 240);
    Glass(c, 63, 108, 253, 368, 10);
    FillShape(c, RoundRect(63, 120, 68, 356, 2), Flat(ACCENT));
    Glass(c, 79, 372, 393, 406, 6);
    FillShape(c, RoundRect(79, 374, 84, 404, 2), Flat(ACCENT));
    return c;
}

// Drawn on a full-screen canvas like the left layer, so that PanelPicture can look up both at the
// same layout position.
ArtCanvas RightLayer() {
    ArtCanvas c(640, 240);
    Glass(c, 256, 84, 540, 358, 10);
    FillShape(c, RoundRect(262, 92, 534, 108, 4), Vertical(0x2A3460, GLASS_LIGHT, 46, 54));
    FillShape(c, Polygon({{488, 84}, {540, 84}, {540, 124}}), Flat(ACCENT));
    return c;
}

// A panel's picture cut from the two layers: its own layer wherever its pieces reach, and the
// other panel's layer where that panel has no piece.
ArtCanvas PanelPicture(bool main) {
    const ArtCanvas left = LeftLayer(), right = RightLayer();
    // The panels' top-left corners on the 640 x 240 layout, in texels. They overlap on the screen:
    // the main picture spans columns 57 to 414 and the right one starts at 218.
    const LayoutPointArt mainAt{57, 53}, rightAt{218, 32};
    const LayoutPointArt at = main ? mainAt : rightAt;
    ArtCanvas c(main ? 358 : 384, 208);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const int ax = at.x + x, ay = at.y + y;
            // The main picture hangs over the bottom of the layout: 53 + 208 is 261, so its rows
            // from 187 on find no layer and stay clear.
            if (ax >= 640 || ay >= 240) continue;
            // Each panel's pieces are placed from that panel's own corner, so the shared layout
            // position is made relative to each corner before the test.
            const bool inMain = Covers(MainPanelPieces, true, ax - mainAt.x, ay - mainAt.y);
            const bool inRight = Covers(RightPanelPieces, false, ax - rightAt.x, ay - rightAt.y);
            uint32_t p = 0;
            const uint32_t own = main ? left.At(ax, ay) : right.At(ax, ay);
            const uint32_t other = main ? right.At(ax, ay) : left.At(ax, ay);
            if (own >> 24) p = own;
            // Takes over the other layer where the other panel has no piece to show it. Where that
            // panel does have a piece, the texel is left to it, so the same glass is not drawn in
            // both pictures. At layout (300, 100) the right glass goes into the main picture just
            // when no right-hand piece covers that spot.
            if ((other >> 24) && !(main ? inRight : inMain)) p = other;
            c.pixels[static_cast<size_t>(y) * c.width + x] = p;
        }
    return c;
}

void CutPanel(std::vector<ResourceEntry>& out, const char* prefix, const ArtCanvas& c,
              const PiecePlace* pieces, bool narrowFirst) {
    // The entry's number is the piece's index in the place table, so picture and place stay
    // matched as long as both use the same table and the same narrowFirst as PanelPicture's Covers
    // calls.
    for (int i = 0; i < PANEL_PIECES; ++i) {
        const PieceBox b = PieceAt(pieces[i], narrowFirst);
        AddTile(out, Numbered(prefix, i), c, b.x, b.y, b.w, b.h);
    }
}
// The words of the title pictures in each language (the second English set as the first): the
// sub-titles by kind, the section titles by section number.
struct TitleText {
    // The key that TitleWords searches for, not a position in the table: the section numbers jump
    // from 7 to 10 and then to 15.
    int number;
    // Indexed by language, so the order of the six words must be the same in each row.
    const char* words[6];
};
constexpr TitleText SUBTITLE_WORDS[] = {
    {0, {"KESTREL", "KESTREL", "KESTREL", "KESTREL", "KESTREL", "KESTREL"}},
    {1, {"ARCADE", "ARCADE", "ARCADE", "ARCADE", "ARCADE", "ARCADE"}},
    {2, {"GRAND PRIX", "GRAND PRIX", "GRAND PRIX", "GRAN PREMIO", "GRAN PREMIO", "GRAND PRIX"}},
};
constexpr TitleText SECTION_WORDS[] = {
    {0,
     {"MAIN MENU", "MENU PRINCIPAL", "HAUPTMEN\u00dc", "MEN\u00da PRINCIPAL", "MENU PRINCIPALE",
      "MAIN MENU"}},
    {1, {"GAME MODE", "MODE DE JEU", "SPIELMODUS", "MODO DE JUEGO", "MODALIT\u00c0", "GAME MODE"}},
    {2, {"GAME TYPE", "TYPE DE JEU", "SPIELART", "TIPO DE JUEGO", "TIPO DI GIOCO", "GAME TYPE"}},
    {3, {"RACE", "COURSE", "RENNEN", "CARRERA", "GARA", "RACE"}},
    {4, {"DRIVERS", "PILOTES", "FAHRER", "PILOTOS", "PILOTI", "DRIVERS"}},
    {5, {"CIRCUITS", "CIRCUITS", "STRECKEN", "CIRCUITOS", "CIRCUITI", "CIRCUITS"}},
    {6,
     {"QUALIFYING", "QUALIFICATIONS", "QUALIFIKATION", "CLASIFICACI\u00d3N", "QUALIFICHE",
      "QUALIFYING"}},
    {7, {"OPTIONS", "OPTIONS", "OPTIONEN", "OPCIONES", "OPZIONI", "OPTIONS"}},
    {10,
     {"CAR SET-UP", "R\u00c9GLAGES AUTO", "WAGEN-SETUP", "AJUSTE COCHE", "ASSETTO AUTO",
      "CAR SET-UP"}},
    {15,
     {"RACE SET-UP", "CONDITIONS", "RENN-SETUP", "AJUSTE CARRERA", "IMPOSTA GARA", "RACE SET-UP"}},
};

}  // namespace

const char* TitleWords(int number, bool section, int language) {
    // An unknown language number falls back to the first column, which keeps the index inside the
    // six words.
    if (language < 0 || language > 5) language = 0;
    // The two tables differ in length and so in type; as spans they share one type, which the
    // conditional operator needs.
    for (const TitleText& t : section ? std::span<const TitleText>(SECTION_WORDS)
                                      : std::span<const TitleText>(SUBTITLE_WORDS)) {
        if (t.number == number) return t.words[language];
    }
    // A number without a row gives an empty string, not a null pointer, so the result can go
    // straight into a std::string.
    return "";
}

// Looks for the largest lettering that fits `room` texels. At each size the full width is tried
// first, then narrower letters, and after that the size drops by 2. Larger narrowed letters thus
// win over smaller ones at full width.
TitleLettering TitleLetteringFor(const std::string& text, int pixels, int room) {
    const auto width = [&](int size, float scale) {
        std::optional<TextMask> mask =
            RenderTextMask(DEJAVU_SANS_BOLD, text, size, TITLE_SLANT, nullptr, scale);
        // The 2 is the outline, which PaintLettering grows by one texel on each side. A mask that
        // cannot be made counts as one texel too wide, so it is never taken as fitting.
        return mask ? mask->width + 2 : room + 1;
    };
    for (; pixels > TITLE_SMALLEST_PIXELS; pixels -= 2) {
        const int whole = width(pixels, 1.0f);
        if (whole <= room) return {pixels, 1.0f};
        // Narrowed just enough, by steps, while the letters keep most of their width.
        for (float scale =
                 std::floor(100.0f * static_cast<float>(room) / static_cast<float>(whole)) / 100.0f;
             scale >= TITLE_NARROWEST; scale -= 0.01f) {
            // The scale starts from the ratio rounded down to a hundredth and falls by 0.01, so
            // the first fit is the widest of the steps tried. With room 180 and a full width of
            // 200 it starts at 0.90. The measurement is repeated because the width need not shrink
            // exactly with the scale.
            if (width(pixels, scale) <= room) return {pixels, scale};
        }
    }
    // The last resort: the size the loop ended on, at the narrowest scale. This one is not
    // measured against the room.
    return {pixels, TITLE_NARROWEST};
}

namespace {


// A title of four 64-wide tiles: the words in the title picture's lettering, a red underline.
ArtCanvas TitleBanner(const std::string& text, int firstColumn, int pixels, int room) {
    // The size is settled before drawing, with the same face and slant that DrawText gets below.
    // Measuring with other values would break the fit.
    const TitleLettering lettering = TitleLetteringFor(text, pixels, room);
    ArtCanvas c(256, 24);
    const int w = DrawText(c, text, DEJAVU_SANS_BOLD, lettering.pixels, firstColumn, 2, CREAM,
                           ORANGE, INK, 0, TITLE_SLANT, lettering.widthScale);
    // The underline follows the drawn width w and leans like the letters: its lower edge lies 8
    // pixels left of its upper one. The heights 40 to 46 are screen pixels, which is rows 20 to 22
    // of the 24.
    FillShape(c, Polygon({{firstColumn - 4.0, 40}, {firstColumn + w + 12.0, 40},
                          {firstColumn + w + 4.0, 46}, {firstColumn - 12.0, 46}}),
              Flat(ACCENT));
    return c;
}

// Builds the panel pieces first and then both kinds of title. The panels are the same in each
// language; the words of the titles are what `language` changes.
std::vector<ResourceEntry> BackgroundEntries(int language) {
    std::vector<ResourceEntry> out;
    CutPanel(out, "P16L", PanelPicture(true), MainPanelPieces, true);
    CutPanel(out, "P16R", PanelPicture(false), RightPanelPieces, false);
    for (int kind = 0; kind < 3; ++kind) {
        AddTiles(out, SubtitleTiles[kind],
                 TitleBanner(TitleWords(kind, false, language), 14, SUBTITLE_PIXELS, SUBTITLE_ROOM),
                 4, {24});
    }
    // The first three tiles of a section title are numbered on from the title's First name, while
    // the fourth has a full name of its own. That is why these titles do not go through AddTiles.
    for (const SectionTitleTiles& title : SectionTitlePictures) {
        const ArtCanvas c = TitleBanner(TitleWords(title.Section, true, language), 24,
                                        SECTION_TITLE_PIXELS, SECTION_TITLE_ROOM);
        for (int tile = 0; tile < 3; ++tile) {
            char name[16];
            TileName(name, sizeof name, title.First, tile);
            AddTile(out, name, c, tile * TILE, 0, TILE, 24);
        }
        AddTile(out, title.Last, c, 3 * TILE, 0, TILE, 24);
    }
    return out;
}

// ---- TEAM ---------------------------------------------------------------------------------------

void Helmet(ArtCanvas& c, double cx, double cy, double r, uint32_t base, uint32_t stripe) {
    FillShape(c, Disc(cx, cy, r + 1.5), Flat(INK));
    FillShape(c, Disc(cx, cy, r), [&](int, int y) {
        // 2 * y brings the texel row to screen pixels, the unit of cy and r. The shade reaches the
        // plain base colour 80% of the way down: with cy = 64 and r = 40 it runs from 24 to 88,
        // and below that MixColour's clamp holds it.
        return MixColour(MixColour(base, WHITE, 0.35), base, (2 * y - (cy - r)) / (1.6 * r));
    });
    // The disc test keeps the stripe on the shell. The term in y tilts it: ten pixels below the
    // centre the stripe's middle lies two pixels further left.
    FillShape(c, [&](double x, double y) { return Disc(cx, cy, r)(x, y) && std::fabs(x - cx + y * 0.2 - cy * 0.2) < r * 0.18; },
              Flat(stripe));
    FillShape(c, RoundRect(cx - r * 0.15, cy - r * 0.25, cx + r * 0.95, cy + r * 0.2, r * 0.18),
              Vertical(0x384058, 0x0C0E16, static_cast<int>((cy - r * 0.25) / 2),
                       static_cast<int>((cy + r * 0.2) / 2)));
    FillShape(c, RoundRect(cx - r * 0.05, cy - r * 0.2, cx + r * 0.5, cy - r * 0.1, 1),
              Flat(0x8090B8));
}

// The pictures' places on the team pages: every car picture and portrait stands 2 texels right
// of and 1 below the corner of its panel box, whose border takes 3 texels on the left and right
// and a row at the top and bottom. A car's box is 162 x 33, a portrait's 67 x 36.
constexpr int CAR_ROOM_X = 1, CAR_ROOM_W = 156, CAR_ROOM_H = 31;
constexpr int PORTRAIT_ROOM_X = 1, PORTRAIT_ROOM_W = 62, PORTRAIT_ROOM_H = 34;

// The half axes are divisors, so both must be above zero.
std::function<bool(double, double)> Ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1;
    };
}

// The team's car as the engine draws it, laid on the panel's glass: edges blended into the glass
// so that the picture's one-bit clear shows no fringe.
ArtCanvas CarPictureCanvas(const CarPicture& car) {
    // Three full tiles wide although the car takes 156 texels after the first column, because
    // AddTiles cuts at multiples of 64. The clear columns on the right are dropped again by
    // CutImage.
    ArtCanvas c(3 * TILE, CAR_ROOM_H);
    // Rows past the canvas are dropped here, but columns are not checked: car.width plus
    // CAR_ROOM_X must stay within 192. TeamEntries asks for pictures of CAR_ROOM_W, which keeps
    // this.
    for (int y = 0; y < car.height && y < c.height; ++y)
        for (int x = 0; x < car.width; ++x) {
            const uint32_t p = car.At(x, y);
            const double cover = (p >> 24) / 255.0;
            if (cover < 0.4) continue;
            // Half-covered edge pixels become a solid mix with the glass colour. An alpha of 128
            // is a cover of 0.50, mixed at 0.58 and stored fully opaque, so CutImage's alpha limit
            // leaves it in. Above a cover of about 0.87 the car's own colour is used whole.
            const uint32_t colour = MixColour(GLASS, p & 0xFFFFFF, std::min(1.0, cover * 1.15));
            c.pixels[static_cast<size_t>(y) * c.width + CAR_ROOM_X + x] = 0xFF000000 | colour;
        }
    return c;
}

// What makes one driver's face his own, chosen from his number.
struct Face {
    uint32_t skin, hair;
    int style;  // 0 short, 1 side parting, 2 curls, 3 long, 4 receding, 5 helmet
    int beard;  // 0 none, 1 moustache, 2 full beard
    bool glasses;
    double width;  // the head's half width in screen pixels
};

// The same number gives the same face on each run, since all choices come from arithmetic on it.
// Driver 1 gets skin entry 2, hair entry 1, the side parting, a moustache, no glasses and a half
// width of 11.5.
Face FaceOf(int driver) {
    static const uint32_t SKINS[] = {0xF2C9A6, 0xE0AC84, 0xC68A60, 0x9C6840, 0x6E4628, 0xF6D8C0};
    static const uint32_t HAIRS[] = {0x1C1410, 0x3A2618, 0x6A4628, 0xC8A050, 0x8C3A1C, 0x9A9894};
    // The multiplication wraps at 32 bits and spreads neighbouring numbers far apart. The traits
    // below read different shifts of h, so that they do not change in step.
    const uint32_t h = static_cast<uint32_t>(driver) * 2654435761u;
    Face f{};
    f.skin = SKINS[(driver * 5 + (h >> 7)) % 6];
    // The style goes round with the number, so six drivers in a row have six different styles and
    // each sixth one wears the helmet.
    f.style = driver % 6;
    f.hair = HAIRS[(driver * 7 + (h >> 11) % 3) % 6];
    // Of five equally placed remainders one gives a full beard, one a moustache and three a bare
    // face.
    f.beard = (h >> 15) % 5 == 0 ? 2 : ((h >> 15) % 5 == 1 ? 1 : 0);
    f.glasses = (h >> 19) % 7 == 0;
    f.width = 10.5 + (h >> 23) % 3;
    return f;
}

// A head-and-shoulders portrait filling the room of a portrait's box: a studio backdrop tinted
// with the team's colour, shoulders in the team's overalls, and the face (or a helmet in the
// team's colours with its visor up).
ArtCanvas Portrait(int driver, const LiveryColours& livery) {
    // Column 0 is left clear, since the room starts at PORTRAIT_ROOM_X. The layers follow from
    // back to front: backdrop, long hair, overalls, neck, collar, head. Changing their order
    // changes what hides what.
    ArtCanvas c(PORTRAIT_ROOM_X + PORTRAIT_ROOM_W, PORTRAIT_ROOM_H);
    const double x0 = PORTRAIT_ROOM_X, x1 = PORTRAIT_ROOM_X + PORTRAIT_ROOM_W;
    // The room's height in screen pixels, 68 for 34 rows. The shapes below use this unit, the
    // gradients' last two arguments use rows.
    const double bottom = 2.0 * PORTRAIT_ROOM_H;
    const double cx = (x0 + x1) / 2;
    const Face f = FaceOf(driver);
    FillShape(c, RoundRect(x0, 0, x1 - 0.01, bottom - 0.01, 0),
              Vertical(MixColour(GLASS_LIGHT, livery.base, 0.35), GLASS, 0, PORTRAIT_ROOM_H - 1));
    // A faint pool of light on the backdrop. At 0.08 it tints the colour under it, and PaintArt
    // keeps the higher alpha, so the backdrop stays opaque.
    FillShape(c, Disc(cx - 10, 14, 22), Flat(WHITE), 0.08);
    // Long hair falls behind the shoulders.
    const double headY = 29, rx = f.width, ry = f.width * 1.3;
    if (f.style == 3)
        FillShape(c, RoundRect(cx - rx - 2.5, headY - ry * 0.6, cx + rx + 2.5, headY + ry + 6, 6),
                  Flat(f.hair));
    // Overalls: the shoulders, the collar in the accent colour, a stripe of the trim.
    FillShape(c, RoundRect(cx - 27, 52, cx + 27, bottom + 20, 13),
              Vertical(MixColour(livery.base, WHITE, 0.2), Scale(livery.base, 0.75), 26,
                       PORTRAIT_ROOM_H));
    FillShape(c, Polygon({{cx - 27, 62}, {cx - 18, 55}, {cx - 16, bottom}, {cx - 27, bottom}}),
              Flat(livery.accent));
    FillShape(c, Polygon({{cx + 27, 62}, {cx + 18, 55}, {cx + 16, bottom}, {cx + 27, bottom}}),
              Flat(livery.accent));
    // The neck goes over the overalls and under the collar, and the head then covers its top. The
    // darker skin sets it off from the chin.
    FillShape(c, RoundRect(cx - 8.5, 47, cx + 8.5, 57, 3), Flat(Scale(f.skin, 0.8)));
    FillShape(
        c,
        Polygon({{cx - 10, 51}, {cx, 60}, {cx + 10, 51}, {cx + 11, 56}, {cx, 65}, {cx - 11, 56}}),
        Flat(livery.trim));
    // A helmeted driver gets neither hair, features, beard nor glasses; those belong to the other
    // branch, whatever FaceOf chose for them.
    if (f.style == 5) {
        // The helmet: a shell in the team's base colour with a stripe, the visor up over the eyes.
        FillShape(c, Ellipse(cx, headY - 1, rx + 5, ry + 5), Flat(INK));
        // The shade runs from screen row 8 to 44, taken from the texel row by doubling it.
        FillShape(c, Ellipse(cx, headY - 1, rx + 4, ry + 4), [&](int, int y) {
            return MixColour(MixColour(livery.base, WHITE, 0.35), livery.base, (2.0 * y - 8) / 36);
        });
        FillShape(
            c,
            [&](double x, double y) {
                return Ellipse(cx, headY - 1, rx + 4, ry + 4)(x, y) && std::fabs(x - cx) < 2.2;
            },
            Flat(livery.accent));
        FillShape(c, RoundRect(cx - rx + 1, headY - 6, cx + rx - 1, headY + 5, 3), Flat(f.skin));
        FillShape(c, RoundRect(cx - rx - 1, headY - 11, cx + rx + 1, headY - 6, 2), Flat(0x202838));
        FillShape(c, RoundRect(cx - rx + 2, headY + 7, cx + rx - 2, headY + 13, 3),
                  Flat(livery.trim));
    } else {
        // The ears are drawn before the head, which then covers their inner halves.
        FillShape(c, Disc(cx - rx, headY + 2, 3), Flat(Scale(f.skin, 0.9)));
        FillShape(c, Disc(cx + rx, headY + 2, 3), Flat(Scale(f.skin, 0.9)));
        // The skin darkens from the middle to 82% at the sides, which makes the head look round.
        FillShape(c, Ellipse(cx, headY, rx, ry), [&](int x, int) {
            return MixColour(f.skin, Scale(f.skin, 0.82), std::fabs(x - cx) / rx);
        });
        // The top of the head in screen pixels. The hairlines below are measured from it, so they
        // move with heads of different size.
        const double top = headY - ry;
        switch (f.style) {
            case 0:  // short
                FillShape(
                    c,
                    [&](double x, double y) {
                        return Ellipse(cx, headY - 2, rx + 1, ry + 1)(x, y) && y < top + 8;
                    },
                    Flat(f.hair));
                break;
            // The hairline slopes by 0.35 of a pixel for each pixel across, so the fringe hangs
            // lower on the right than on the left.
            case 1:  // parted on one side, a fringe across
                FillShape(
                    c,
                    [&](double x, double y) {
                        return Ellipse(cx, headY - 2, rx + 1.5, ry + 1.5)(x, y) &&
                               y < top + 7 + (x - cx) * 0.35;
                    },
                    Flat(f.hair));
                break;
            case 2:  // curls
                // Seven discs run from one side of the head to the other, a third of its half
                // width apart. At the widest head, 12.5, the step is about 4.2 pixels, the same as
                // the radius, so they still overlap. Odd ones sit two pixels lower.
                for (int k = 0; k < 7; ++k)
                    FillShape(c, Disc(cx - rx + k * rx / 3, top + 3 + (k % 2) * 2, 4.2),
                              Flat(f.hair));
                break;
            // Two areas in one test: the cap above the hairline and a strip down each side of the
            // face. The part that falls behind the shoulders was painted earlier.
            case 3:  // long
                FillShape(
                    c,
                    [&](double x, double y) {
                        return Ellipse(cx, headY - 2, rx + 2, ry + 1)(x, y) &&
                               (y < top + 7 || std::fabs(x - cx) > rx - 2.5);
                    },
                    Flat(f.hair));
                break;
            // Style 4 comes here: FaceOf keeps the style below 6, and 5 was handled in the helmet
            // branch.
            default:  // receding, hair at the sides
                FillShape(
                    c,
                    [&](double x, double y) {
                        return Ellipse(cx, headY, rx + 1, ry + 0.5)(x, y) && y < headY + 2 &&
                               std::fabs(x - cx) > rx - 3;
                    },
                    Flat(f.hair));
                break;
        }
        // Brows, eyes, nose and mouth.
        for (int side : {-1, 1}) {
            const double ex = cx + side * rx * 0.42;
            FillShape(c,
                      Stroke({{ex - 3, headY - 5 + side * 0.3}, {ex + 3, headY - 5}}, 1.6, false),
                      Flat(Scale(f.hair, 0.8)));
            FillShape(c, Ellipse(ex, headY - 1, 2.4, 1.6), Flat(WHITE));
            FillShape(c, Disc(ex + 0.3, headY - 1, 1.1), Flat(0x201810));
            if (f.glasses) FillShape(c, Ring(ex, headY - 1, 3.2, 4.2), Flat(0x303030));
        }
        FillShape(c,
                  Stroke({{cx, headY}, {cx + 1.2, headY + 5}, {cx - 0.8, headY + 6}}, 1.4, false),
                  Flat(Scale(f.skin, 0.7)));
        // Fills the lower part of the face's own ellipse, so the beard follows the jaw. It must
        // precede the mouth, which would otherwise be covered.
        if (f.beard == 2)
            FillShape(
                c,
                [&](double x, double y) {
                    return Ellipse(cx, headY, rx, ry)(x, y) && y > headY + 6;
                },
                Flat(MixColour(f.hair, f.skin, 0.2)));
        // A full beard passes this test too and gets the moustache on top, in the unmixed hair
        // colour.
        if (f.beard >= 1)
            FillShape(c, RoundRect(cx - 5, headY + 8, cx + 5, headY + 10, 1), Flat(f.hair));
        const double smile = driver % 3 == 0 ? 1.5 : 0.5;
        FillShape(c,
                  Stroke({{cx - 4, headY + 11}, {cx, headY + 11 + smile}, {cx + 4, headY + 11}},
                         1.4, false),
                  Flat(0x8A3A30));
    }
    return c;
}

// Gives the car plates, then the driver portraits, then the helmet. The rosters are set up first
// because the portrait loop reads each driver's team from DriverRoster.
bool TeamEntries(std::vector<ResourceEntry>& out, std::string& error) {
    InitTeamRoster();
    InitDriverRoster();
    // Each team's picture is its car; the page's title and lines name the team.
    std::vector<CarPicture> cars;
    // The one step here that can fail. It comes before any tile is added, so a failure leaves
    // `out` as it was passed in.
    if (!DrawTeamCarPictures(CAR_ROOM_W, CAR_ROOM_H, cars, error)) return false;
    // Stops at the shorter of the team count and the pictures delivered, so a short list leaves
    // teams without a plate and does not read past its end.
    for (int team = 0; team < TEAM_COUNT && team < static_cast<int>(cars.size()); ++team) {
        char name[16];
        TeamPlateName(name, sizeof name, team);
        AddTiles(out, name, CarPictureCanvas(cars[static_cast<size_t>(team)]), 3, {CAR_ROOM_H});
    }
    for (int driver = 0; driver < DRIVER_COUNT; ++driver) {
        // A driver whose team number is not below TEAM_COUNT wears the colours of team 0, which
        // keeps the number passed to TeamLivery in range.
        const int team = DriverRoster[driver].Team < TEAM_COUNT ? DriverRoster[driver].Team : 0;
        char name[16];
        DriverPortraitName(name, sizeof name, driver);
        AddTile(out, name, Portrait(driver, TeamLivery(team)), 0, 0,
                PORTRAIT_ROOM_X + PORTRAIT_ROOM_W, PORTRAIT_ROOM_H);
    }
    ArtCanvas helmet(64, 32);
    Helmet(helmet, 30, 32, 26, ACCENT, WHITE);
    AddTile(out, "HELMET", helmet, 0, 0, 64, 32);
    return true;
}

// ---- INFO1 and INFO2 ----------------------------------------------------------------------------

// A picture of 3 x 2 tiles: a glass card of 192 x 64 with its drawing, and a strip of 16 rows
// below it holding the card's reflection.
void Card(ArtCanvas& c, int w = 184) {
    Glass(c, 2, 2, w, 126, 8);
}

// The strip below a card: a thin red line under it, the rest left clear.
void Underline(ArtCanvas& c, int w = 184) {
    // On the 80-row cards the line at 130 to 133 falls in texel rows 65 and 66, just under the
    // first row of tiles. It shows only in tiles cut from y = 64, so a card cut with {64} alone
    // does not carry it.
    FillShape(c, RoundRect(12, c.height > 66 ? 130 : 100, w - 10, c.height > 66 ? 133 : 103, 1),
              Flat(ACCENT));
}

void Car(ArtCanvas& c, double x, double y, double s, uint32_t body) {
    // Side view: nose to the right; (x, y) the rear wheel's foot, s pixels per unit.
    auto P = [&](double px, double py) { return Point{x + px * s, y - py * s}; };
    FillShape(c, Polygon({P(-0.4, 0.5), P(1.2, 0.55), P(2.0, 0.9), P(3.3, 0.6), P(4.1, 0.35),
                          P(4.2, 0.2), P(-0.5, 0.2)}),
              Flat(body));
    FillShape(c, Polygon({P(-0.6, 0.5), P(-0.2, 0.5), P(-0.2, 1.3), P(-0.7, 1.3)}), Flat(body));
    FillShape(c, Polygon({P(3.9, 0.2), P(4.5, 0.2), P(4.5, 0.35), P(3.9, 0.35)}), Flat(body));
    FillShape(c, Disc(x + 1.75 * s, y - 0.95 * s, 0.28 * s), Flat(0xF2D000));
    // The wheels come last so that they cover the lower edge of the body.
    for (double wx : {0.0, 3.4}) {
        FillShape(c, Disc(x + wx * s, y - 0.45 * s, 0.5 * s), Flat(0x101014));
        FillShape(c, Disc(x + wx * s, y - 0.45 * s, 0.2 * s), Flat(0x9098A8));
    }
}

void Chequer(ArtCanvas& c, double x0, double y0, double size, int columns, int rows) {
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            // Each column edge is shifted by a sine of its own index. A square's right edge uses i
            // + 1, the same value as its neighbour's left edge, so the waving squares join without
            // gaps.
            const double wave = std::sin(i * 0.9) * 4;
            FillShape(c, Polygon({{x0 + i * size, y0 + j * size + wave},
                                  {x0 + (i + 1) * size, y0 + j * size + std::sin((i + 1) * 0.9) * 4},
                                  {x0 + (i + 1) * size, y0 + (j + 1) * size + std::sin((i + 1) * 0.9) * 4},
                                  {x0 + i * size, y0 + (j + 1) * size + wave}}),
                      Flat((i + j) % 2 ? INK : WHITE));
        }
}

void Trophy(ArtCanvas& c, double cx, double top, double s) {
    // One gradient over the whole trophy, in rows, shared by the cup and both handles. Made
    // separately for each part, the shades would not match where they meet.
    const auto gold = Vertical(0xFFE890, 0xC08020, static_cast<int>(top / 2),
                               static_cast<int>((top + 4.2 * s) / 2));
    FillShape(c, Polygon({{cx - 1.2 * s, top}, {cx + 1.2 * s, top}, {cx + 0.8 * s, top + 1.6 * s},
                          {cx + 0.2 * s, top + 2.1 * s}, {cx + 0.2 * s, top + 3.2 * s},
                          {cx + 0.9 * s, top + 3.6 * s}, {cx - 0.9 * s, top + 3.6 * s},
                          {cx - 0.2 * s, top + 3.2 * s}, {cx - 0.2 * s, top + 2.1 * s},
                          {cx - 0.8 * s, top + 1.6 * s}}),
              gold);
    FillShape(c, Ring(cx - 1.15 * s, top + 0.7 * s, 0.35 * s, 0.6 * s), gold);
    FillShape(c, Ring(cx + 1.15 * s, top + 0.7 * s, 0.35 * s, 0.6 * s), gold);
    FillShape(c, RoundRect(cx - 1.1 * s, top + 3.6 * s, cx + 1.1 * s, top + 4.2 * s, 2),
              Flat(0x3A2A20));
}

void Watch(ArtCanvas& c, double cx, double cy, double r) {
    // The button is drawn first, so the case covers its lower end. The white dial at 0.86 of the
    // radius then leaves the rim: about 5 pixels for a radius of 36.
    FillShape(c, RoundRect(cx - r * 0.2, cy - r * 1.35, cx + r * 0.2, cy - r * 0.9, 2), Flat(EDGE));
    FillShape(c, Disc(cx, cy, r), Flat(EDGE));
    FillShape(c, Disc(cx, cy, r * 0.86), Flat(WHITE));
    for (int k = 0; k < 12; ++k) {
        // Twelve marks 30 degrees apart, each a short stroke between 0.7 and 0.8 of the radius.
        const double a = k * PI / 6;
        FillShape(c, Stroke({{cx + std::cos(a) * r * 0.7, cy + std::sin(a) * r * 0.7},
                             {cx + std::cos(a) * r * 0.8, cy + std::sin(a) * r * 0.8}},
                            2, false),
                  Flat(INK));
    }
    FillShape(c, Stroke({{cx, cy}, {cx + r * 0.45, cy - r * 0.5}}, 3, false), Flat(ACCENT));
}

void Speaker(ArtCanvas& c, double cx, double cy, double s, int waves) {
    FillShape(c, Polygon({{cx - s, cy - 0.4 * s}, {cx - 0.4 * s, cy - 0.4 * s}, {cx + 0.3 * s, cy - s},
                          {cx + 0.3 * s, cy + s}, {cx - 0.4 * s, cy + 0.4 * s}, {cx - s, cy + 0.4 * s}}),
              Vertical(WHITE, EDGE, static_cast<int>((cy - s) / 2), static_cast<int>((cy + s) / 2)));
    for (int w = 1; w <= waves; ++w) {
        // Each wave is a band 3 pixels thick. For s = 30 the radii are 28.5, 42 and 55.5.
        const double r = s * (0.5 + 0.45 * w);
        FillShape(c, [&, r](double x, double y) {
            // The ring is limited to what lies right of the cone and inside a widening wedge,
            // which leaves arcs in front of the speaker instead of whole circles.
            return x > cx + 0.45 * s && Ring(cx + 0.1 * s, cy, r - 2, r + 1)(x, y) &&
                   std::fabs(y - cy) < (x - cx) * 1.3;
        }, Flat(ORANGE));
    }
}

std::vector<ResourceEntry> InfoOneEntries() {
    std::vector<ResourceEntry> out;
    const std::vector<int> rows = {64, 16};
    // The glass must go down before the drawing, and the tiles are cut last, from the finished
    // canvas. Each card gives six tiles: three of 64 rows and three of 16.
    auto card = [&](const char* name, const std::function<void(ArtCanvas&)>& draw) {
        ArtCanvas c(192, 80);
        Card(c);
        draw(c);
        Underline(c);
        AddTiles(out, name, c, 3, rows);
    };
    card("1PLAYA", [](ArtCanvas& c) { Helmet(c, 92, 64, 40, ACCENT, WHITE); });
    card("QUICKA", [](ArtCanvas& c) {
        Watch(c, 64, 70, 36);
        Car(c, 104, 100, 16, ACCENT);
    });
    card("2PLAYA", [](ArtCanvas& c) {
        Helmet(c, 62, 66, 34, 0x2050C8, WHITE);
        Helmet(c, 122, 66, 34, ACCENT, WHITE);
    });
    card("ARCADEA", [](ArtCanvas& c) {
        Chequer(c, 24, 20, 14, 10, 5);
        DrawText(c, "ARCADE", DEJAVU_SANS_BOLD, 26, 93, 44, CREAM, ORANGE, INK, 1);
    });
    card("GPA", [](ArtCanvas& c) {
        Trophy(c, 92, 16, 22);
        // Two mirrored columns of five leaves, each leaf 16 pixels higher and 3 further out than
        // the one before.
        for (int side : {-1, 1})
            for (int k = 0; k < 5; ++k)
                FillShape(c, Disc(92 + side * (40 + k * 3.0), 100 - k * 16.0, 6),
                          Flat(0x58A040));
    });
    card("CARA", [](ArtCanvas& c) {
        Car(c, 30, 98, 30, ACCENT);
        FillShape(c, Stroke({{150, 20}, {172, 42}}, 6, false), Flat(EDGE));
        FillShape(c, Ring(146, 16, 4, 10), Flat(EDGE));
    });
    const struct {
        const char* name;
        bool left;
        bool on;
    } pointers[] = {{"POINTLON", true, true},
                    {"POINTRON", false, true},
                    {"POINTLOV", true, false},
                    {"POINTROV", false, false}};
    for (const auto& p : pointers) {
        ArtCanvas c(16, 12);
        const double tip = p.left ? 1 : 15, back = p.left ? 14 : 2;
        FillShape(c, Polygon({{tip, 12}, {back, 1}, {back, 23}}), Flat(INK));
        // The coloured triangle is inset from the dark one on each side, so the latter remains as
        // an outline. The signs depend on which way the tip points.
        FillShape(c, Polygon({{tip + (p.left ? 2.5 : -2.5), 12}, {back + (p.left ? -1 : 1), 4},
                              {back + (p.left ? -1 : 1), 20}}),
                  Flat(p.on ? ORANGE : EDGE));
        AddTile(out, p.name, c, 0, 0, 16, 12);
    }
    ArtCanvas letter(24, 12);
    FillShape(letter, RoundRect(0, 0, 23, 23, 3), Flat(WHITE));
    FillShape(letter, Stroke({{1, 2}, {12, 13}, {22, 2}}, 2, false), Flat(EDGE));
    AddTile(out, "LETTER", letter, 0, 0, 24, 12);
    return out;
}

std::vector<ResourceEntry> InfoTwoEntries() {
    std::vector<ResourceEntry> out;
    {
        ArtCanvas c(128, 64);
        Glass(c, 2, 2, 124, 126, 8);
        Speaker(c, 40, 64, 26, 3);
        FillShape(c, Disc(98, 74, 14), Flat(EDGE));
        FillShape(c, RoundRect(108, 20, 112, 74, 1), Flat(EDGE));
        AddTiles(out, "SONOPTA", c, 2, {64});
    }
    {
        ArtCanvas c(64, 64);
        Glass(c, 2, 2, 60, 126, 8);
        Trophy(c, 31, 22, 14);
        AddTile(out, "HISOPTA", c, 0, 0, 64, 64);
    }
    // Like the card of InfoOneEntries, but it returns the canvas, because the entries here cut the
    // strip below the card in different ways.
    auto card = [&](const std::function<void(ArtCanvas&)>& draw) {
        ArtCanvas c(192, 80);
        Card(c);
        draw(c);
        Underline(c);
        return c;
    };
    const ArtCanvas mono = card([](ArtCanvas& c) { Speaker(c, 88, 64, 30, 3); });
    AddTiles(out, "MONO_A", mono, 3, {64, 16});
    AddTiles(out, "STEREO_A", card([](ArtCanvas& c) {
                 Speaker(c, 46, 64, 24, 2);
                 Speaker(c, 128, 64, 24, 2);
             }), 3, {64});
    const ArtCanvas qsound = card([](ArtCanvas& c) {
        Speaker(c, 60, 64, 26, 3);
        FillShape(c, Ring(120, 64, 24, 30), Flat(ORANGE));
        FillShape(c, Disc(120, 64, 8), Flat(CREAM));
    });
    AddTiles(out, "QSOUND_A", qsound, 3, {64});
    // Only the middle piece of this card's strip gets an entry; the left and right ones are not
    // cut.
    AddTile(out, "QSOUND_E", qsound, 64, 64, 64, 16);
    AddTiles(out, "SRND_A", card([](ArtCanvas& c) {
                 for (int k = 0; k < 4; ++k)
                     Speaker(c, 30 + 44 * k, 64 + (k % 3 == 0 ? 24 : -24), 14, 1);
                 FillShape(c, Disc(92, 64, 10), Flat(CREAM));
             }), 3, {64, 16});
    // The CD: 128 x 64 texels cut into pieces of 64 x 16.
    ArtCanvas cd(128, 64);
    FillShape(cd, Disc(64, 64, 60), [](int x, int y) {
        // The angle round the centre, with the row doubled to match screen pixels. Its sine at
        // three times the angle gives three bright and three dark sectors.
        const double a = std::atan2(2 * y - 64.0, x - 64.0);
        return MixColour(0xB8C0D8, 0xF0E8FF, 0.5 + 0.5 * std::sin(3 * a));
    });
    FillShape(cd, Disc(64, 64, 14), Flat(0x404858));
    FillShape(cd, Disc(64, 64, 6), [](int, int) { return 0u; }, 0.0);
    FillShape(cd, Ring(64, 64, 58, 60), Flat(EDGE));
    const char* const pieces[] = {"CDA", "CDB", "CDC", "CDD", "CDE", "CDF", "CDG", "CDH"};
    // Two columns and four rows, numbered along the rows: CDF is i = 5 and comes from x = 64, y =
    // 32.
    for (int i = 0; i < 8; ++i) AddTile(out, pieces[i], cd, (i % 2) * 64, (i / 2) * 16, 64, 16);
    return out;
}

// ---- FEATURES -----------------------------------------------------------------------------------

// The centre line of a circuit's plan: each corner of the polygon rounded by its arc.
std::vector<Point> CircuitOutline(const CircuitDesign& design) {
    std::vector<Point> out;
    const size_t n = design.corners.size();
    const double turn = design.rotation * PI / 180;
    for (size_t i = 0; i < n; ++i) {
        // Adding n before the subtraction of 1 keeps the unsigned index from wrapping at the first
        // corner, whose predecessor is the last one.
        const CornerSpec& prev = design.corners[(i + n - 1) % n];
        const CornerSpec& at = design.corners[i];
        const CornerSpec& next = design.corners[(i + 1) % n];
        double ax = prev.x - at.x, az = prev.z - at.z, bx = next.x - at.x, bz = next.z - at.z;
        const double la = std::hypot(ax, az), lb = std::hypot(bx, bz);
        // A corner on the same spot as a neighbour has no direction to it, so it gives no points
        // and the division below is avoided.
        if (la <= 0 || lb <= 0) continue;
        ax /= la, az /= la, bx /= lb, bz /= lb;
        // Half the angle between the two legs. The clamp holds rounding errors inside the range
        // acos accepts.
        const double half = std::acos(std::clamp(ax * bx + az * bz, -1.0, 1.0)) / 2;
        // How far from the corner the curve starts. For a right angle half is 45 degrees and the
        // cut equals the radius: radius 50 gives 50, but with legs of 80 the limit is 40. Stopping
        // at half of each leg keeps neighbouring curves from overlapping. The floor of 0.05 avoids
        // dividing by zero where the line doubles back.
        const double cut = std::min({at.radius / std::tan(std::max(half, 0.05)), la / 2, lb / 2});
        for (int k = 0; k <= 8; ++k) {
            // A quadratic curve from the cut on the way in to the cut on the way out.
            const double t = k / 8.0;
            const Point p0{at.x + ax * cut, at.z + az * cut}, p2{at.x + bx * cut, at.z + bz * cut};
            const double x = (1 - t) * (1 - t) * p0.x + 2 * t * (1 - t) * at.x + t * t * p2.x;
            const double z = (1 - t) * (1 - t) * p0.y + 2 * t * (1 - t) * at.z + t * t * p2.y;
            // Turns the point by the design's rotation and flips the sign of the second axis,
            // since y grows downwards on the canvas. Without rotation (x, z) becomes (x, -z).
            out.push_back({x * std::cos(turn) + z * std::sin(turn),
                           -(-x * std::sin(turn) + z * std::cos(turn))});
        }
    }
    return out;
}

ArtCanvas CircuitMap(int circuit) {
    ArtCanvas c(256, 68);
    Glass(c, 2, 2, 248, 96, 8);
    std::vector<Point> line = CircuitOutline(DefaultCircuitDesign(circuit));
    // Each corner that is kept gives nine points, so an outline that gets this far has line[4],
    // the middle of the first corner's curve, which the start mark uses.
    if (line.size() >= 3) {
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        for (const Point& p : line) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        // One scale for both axes, so the plan is not stretched; the tighter side decides. A plan
        // of 1100 x 500 gets min(0.2, 0.152) and ends up about 167 x 76 pixels. The floor of 1.0
        // covers a plan without extent.
        const double k = std::min(220 / std::max(1.0, x1 - x0), 76 / std::max(1.0, y1 - y0));
        // Moves the middle of the plan to (125, 49), the middle of the glass drawn from 2 to 248
        // and from 2 to 96.
        const double ox = 125 - (x0 + x1) / 2 * k, oy = 49 - (y0 + y1) / 2 * k;
        for (Point& p : line) p = {ox + p.x * k, oy + p.y * k};
        // The wider dark line first, the white one over it, which leaves 1.5 pixels of outline on
        // either side.
        FillShape(c, Stroke(line, 7, true), Flat(INK));
        FillShape(c, Stroke(line, 4, true), Flat(WHITE));
        // The start: a red mark where the pit straight's corner is.
        FillShape(c, Disc(line[4].x, line[4].y, 5), Flat(ACCENT));
    }
    Underline(c, 240);
    return c;
}

// A label's tiles: the plain look is a slim bar at the button's left edge, the selected look an
// arrow at each end of the plate.
void LabelTiles(std::vector<ResourceEntry>& out, const MenuLabelSpec& label) {
    // The look hangs on the last character of the name: D or any later character means selected,
    // an earlier one plain. New label names must keep to this.
    const bool selected = !label.name.empty() && label.name.back() >= 'D';
    // At least one tile is made, even if the label gives zero for its size.
    const int tiles = std::max(1, label.across * label.down);
    for (int tile = 0; tile < tiles; ++tile) {
        char name[16];
        TileName(name, sizeof name, label.name.c_str(), tile);
        ArtCanvas c(16, 14);
        if (tile == 0 && !selected) {
            FillShape(c, RoundRect(2, 5, 5, 23, 1.5), Flat(EDGE));
        } else if (tile == 0) {
            FillShape(c, Polygon({{0, 2}, {12, 14}, {0, 26}}), Flat(INK));
            FillShape(c, Polygon({{1, 5}, {9, 14}, {1, 23}}), Flat(ORANGE));
        } else if (tile == 2 && selected) {
            // At 128 + 34: the right end of the plate.
            ArtCanvas right(48, 14);
            FillShape(right, Polygon({{46, 2}, {34, 14}, {46, 26}}), Flat(INK));
            FillShape(right, Polygon({{45, 5}, {37, 14}, {45, 23}}), Flat(ORANGE));
            AddTile(out, name, right, 0, 0, 48, 14);
            continue;
        } else {
            // The remaining tiles are clear. They still get an entry each, so that all the tile
            // numbers of the label exist.
            AddTile(out, name, c, 0, 0, 8, 1);
            continue;
        }
        AddTile(out, name, c, 0, 0, 16, 14);
    }
}

void Plate(std::vector<ResourceEntry>& out, const char* base, uint32_t top, uint32_t bottom) {
    ArtCanvas c(192, 14);
    // The rim is the whole plate, and the gradient goes over it inset by about a pixel.
    FillShape(c, RoundRect(0, 0, 177, 27, 6), Flat(Scale(EDGE, 0.8)));
    FillShape(c, RoundRect(1, 1.5, 176, 25.5, 5), Vertical(top, bottom, 0, 13));
    FillShape(c, RoundRect(12, 3, 166, 4.5, 1), Flat(MixColour(top, WHITE, 0.3)));
    // The third tile stops at 50 texels: 128 + 50 is 178, just past the plate's right edge at 177.
    const int widths[3] = {64, 64, 50};
    for (int tile = 0; tile < 3; ++tile) {
        char name[16];
        TileName(name, sizeof name, base, tile);
        AddTile(out, name, c, tile * TILE, 0, widths[tile], 14);
    }
}

// The slider's pieces: a track with a window the segments and knob show through, a glass line
// over them, the segments, the knob and the two arrows.
void SliderPieces(std::vector<ResourceEntry>& out) {
    for (int variant = 1; variant <= 2; ++variant) {
        const uint32_t rim = variant == 1 ? MixColour(EDGE, WHITE, 0.4) : EDGE;
        // One long track, cut into its end, a middle piece and its other end.
        ArtCanvas c(72, 16);
        FillShape(c, RoundRect(0, 2, 71, 30, 7), Flat(rim));
        FillShape(c, RoundRect(1.5, 4, 69.5, 28, 6), Vertical(GLASS_LIGHT, GLASS, 2, 14));
        // Opens the window by writing clear pixels directly, as PaintArt does not lower a pixel's
        // alpha. It must follow the track's fills, which would close it again.
        for (int y = 5; y <= 11; ++y)
            for (int x = 23; x < 49; ++x) c.pixels[static_cast<size_t>(y) * 72 + x] = 0;
        const char* prefix = variant == 1 ? "SLDR1" : "SLDR2";
        AddTile(out, std::string(prefix) + "A", c, 0, 0, 32, 16);
        // The window's columns 23 to 48 take in all of this piece and 9 columns of each end. Its
        // eight columns are alike, so copies of it set side by side show no seam.
        AddTile(out, std::string(prefix) + "B", c, 32, 0, 8, 16);
        AddTile(out, std::string(prefix) + "C", c, 40, 0, 32, 16);
    }
    for (int style = 1; style <= 2; ++style) {
        const std::string bar = style == 1 ? "BAR1" : "BAR2";
        ArtCanvas segment(8, 6);
        FillShape(segment, RoundRect(0.5, 0.5, 6.5, 11.5, 1.5), Vertical(WHITE, 0x9098A0, 0, 5));
        AddTile(out, bar + "A", segment, 0, 0, 8, 6);
        ArtCanvas knob(16, 6);
        FillShape(knob, RoundRect(0, 0, 15, 12, 3), Flat(INK));
        FillShape(knob, RoundRect(1.5, 1.5, 13.5, 10.5, 2),
                  Vertical(WHITE, style == 1 ? 0xC8C8C8 : 0xFFD8C8, 0, 5));
        // The knob is drawn whole and split down the middle, so its two halves must be shown side
        // by side.
        AddTile(out, bar + "B", knob, 0, 0, 8, 6);
        AddTile(out, bar + "C", knob, 8, 0, 8, 6);
    }
    for (int mask = 1; mask <= 4; ++mask) {
        // Selected looks (1 and 3) carry a brighter glass line over the window.
        ArtCanvas c(32, 10);
        const uint32_t line = mask % 2 == 1 ? 0xE8F0FF : 0x8090B0;
        FillShape(c, RoundRect(0, 6, 31, 7.5, 0.5), Flat(line), 0.9);
        const std::string base = "MASK" + std::to_string(mask);
        AddTile(out, base + "A", c, 0, 0, 16, 10);
        AddTile(out, base + "B", c, 16, 0, 8, 10);
        AddTile(out, base + "C", c, 24, 0, 8, 10);
    }
    for (int side = 0; side < 2; ++side) {
        ArtCanvas c(8, 6);
        if (side == 0)
            FillShape(c, Polygon({{0.5, 6}, {7, 0.5}, {7, 11.5}}), Flat(ORANGE));
        else
            FillShape(c, Polygon({{7.5, 6}, {1, 0.5}, {1, 11.5}}), Flat(ORANGE));
        AddTile(out, side == 0 ? "SLDRL" : "SLDRR", c, 0, 0, 8, 6);
    }
}

std::vector<ResourceEntry> FeatureEntries() {
    std::vector<ResourceEntry> out;
    for (int circuit = 0; circuit < CIRCUIT_COUNT; ++circuit) {
        char name[16];
        CircuitMapName(name, sizeof name, circuit);
        // The second row has height 0, for which CutImage returns its small clear picture. So each
        // map has eight entries: four with the drawing and four clear ones.
        AddTiles(out, name, CircuitMap(circuit), 4, {64, 0});
    }
    // Every language's script names the same label pictures; a name is drawn once.
    std::vector<std::string> drawn;
    for (int language = 0; language < DEFAULT_MENU_LANGUAGES; ++language) {
        for (const MenuLabelSpec& label : DefaultMenuScript(language).labels) {
            // A repeated name would put two entries of the same name into the set. The first
            // language that has the name also decides the label's tile count.
            if (std::find(drawn.begin(), drawn.end(), label.name) != drawn.end()) continue;
            drawn.push_back(label.name);
            LabelTiles(out, label);
        }
    }
    Plate(out, "LABEL1A", GLASS_LIGHT, GLASS);
    Plate(out, "LABEL2A", 0x302030, 0x140C14);
    SliderPieces(out);
    return out;
}

}  // namespace

// Mixes each 8-bit channel by itself and rounds to the nearest value: black and white at 0.5 give
// 0x808080. The weight is clamped, on which the gradients rely beyond their ends. The top byte of
// both inputs is ignored and comes out as 0.
uint32_t MixColour(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double ca = a >> shift & 255, cb = b >> shift & 255;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Lays a colour on one texel with weight a; places off the canvas are skipped, so shapes may hang
// over its edges. a must not exceed 1, because a * 255 has to fit the top byte.
void PaintArt(ArtCanvas& c, int x, int y, uint32_t rgb, double a) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height || a <= 0) return;
    uint32_t& p = c.pixels[static_cast<size_t>(y) * c.width + x];
    const uint32_t alpha = p >> 24;
    // A clear texel takes the new colour whole and records the cover as alpha. Mixing with the
    // black it holds would put a dark fringe round each shape.
    const uint32_t base = alpha == 0 ? rgb : (p & 0xFFFFFF);
    const uint32_t colour = MixColour(base, rgb, a);
    // Alpha keeps the highest cover so far and does not add up: a texel at 128 painted again with
    // 0.5 stays at 128, though its colour moves halfway.
    const uint32_t newAlpha =
        std::max<uint32_t>(alpha, static_cast<uint32_t>(std::lround(a * 255)));
    p = newAlpha << 24 | colour;
}

void PaintLettering(ArtCanvas& c, int x0, int y, int w, int h,
                    const std::function<double(int, int)>& cover, int grow, double strength,
                    uint32_t edge, uint32_t top, uint32_t bottom) {
    // Reads outside the lettering as empty. The outline pass needs this, since it looks up to
    // `grow` texels beyond the area, and in DrawText that would leave the cover table.
    const auto at = [&](int tx, int ty) {
        return tx < 0 || ty < 0 || tx >= w || ty >= h ? 0.0 : cover(tx, ty);
    };
    for (int ty = -grow; ty < h + grow; ++ty)
        for (int tx = -grow; tx < w + grow; ++tx) {
            // The strongest cover within `grow` texels makes the outline. With a strength of 1.6 a
            // cover of 0.5 paints at 0.8, and from 0.625 up the outline is solid.
            double grown = 0;
            for (int dy = -grow; dy <= grow; ++dy)
                for (int dx = -grow; dx <= grow; ++dx)
                    grown = std::max(grown, at(tx + dx, ty + dy));
            PaintArt(c, x0 + tx, y + ty, edge, std::min(1.0, grown * strength));
        }
    // The fill comes after the complete outline. Painting both in one pass would let the outline
    // of a later texel cover the fill of an earlier one.
    for (int ty = 0; ty < h; ++ty)
        for (int tx = 0; tx < w; ++tx)
            PaintArt(c, x0 + tx, y + ty, MixColour(top, bottom, h > 1 ? double(ty) / (h - 1) : 0),
                     at(tx, ty));
}

// Turns a canvas area into a picture with one-bit transparency. Parts of the area outside the
// canvas count as clear, and a height or width of 0 gives the clear picture below.
SprImage CutImage(const ArtCanvas& canvas, int x, int y, int w, int h) {
    SprImage image;
    image.form = SprForm::Direct;
    // The image keeps its top-left corner at the tile's; clear columns and rows past the last
    // drawn ones are left out, so that they take no texture space.
    int usedW = 0, usedH = 0;
    std::vector<uint16_t> pixels(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int cx = x + i, cy = y + j;
            if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
            const uint32_t p = canvas.At(cx, cy);
            // The limit between clear and opaque. A shape filled at full opacity needs 13 of its
            // 32 samples: 13 give an alpha of 104, 12 give 96 and the texel is lost.
            if ((p >> 24) < 100) continue;
            usedW = std::max(usedW, i + 1);
            usedH = std::max(usedH, j + 1);
            // Each channel keeps its upper five bits, red from bit 19, green from 11 and blue from
            // 3. The alpha itself is not carried over.
            pixels[static_cast<size_t>(j) * w + i] =
                SprColour(p >> 19 & 31, p >> 11 & 31, p >> 3 & 31, true);
        }
    // Nothing was drawn: a clear strip of 8 x 1 stands for the tile, so the entry still has a
    // picture.
    if (usedW == 0) {
        image.width = 8;
        image.height = 1;
        image.pixels.assign(8, 0);
        return image;
    }
    image.width = static_cast<uint16_t>(usedW);
    image.height = static_cast<uint16_t>(usedH);
    // The rows are packed again, because the trimmed picture has a stride of usedW and not w. A 64
    // x 24 tile last drawn in column 40 and row 23 becomes 41 x 24.
    image.pixels.resize(static_cast<size_t>(usedW) * usedH);
    for (int j = 0; j < usedH; ++j)
        for (int i = 0; i < usedW; ++i)
            image.pixels[static_cast<size_t>(j) * usedW + i] =
                pixels[static_cast<size_t>(j) * w + i];
    return image;
}

// An unknown set name is not an error: the list is emptied and the result is true. Of the five
// sets, TEAM can report a failure and BACKGRND depends on the language.
bool FrontEndArtEntries(const std::string& set, std::vector<ResourceEntry>& entries,
                        std::string& error, int language) {
    entries.clear();
    if (set == "TEAM") return TeamEntries(entries, error);
    if (set == "BACKGRND") entries = BackgroundEntries(language);
    if (set == "INFO1") entries = InfoOneEntries();
    if (set == "INFO2") entries = InfoTwoEntries();
    if (set == "FEATURES") entries = FeatureEntries();
    return true;
}

// The short form for callers that need no reason: a failure gives an empty list and the message is
// dropped.
std::vector<ResourceEntry> FrontEndArtEntries(const std::string& set, int language) {
    std::vector<ResourceEntry> entries;
    std::string error;
    if (!FrontEndArtEntries(set, entries, error, language)) entries.clear();
    return entries;
}

std::vector<uint8_t> FrontEndBackgroundFile() {
    // A woven carbon tile in 256 greys; the front end's gradient gives it its colour.
    SprImage image;
    image.form = SprForm::Colours256;
    image.width = 64;
    image.height = 64;
    image.palette.resize(256);
    // A grey ramp in five-bit channels, so eight neighbouring indices share a shade: 256 indices
    // make 32 greys.
    for (uint32_t i = 0; i < 256; ++i) image.palette[i] = SprColour(i / 8, i / 8, i / 8, true);
    image.pixels.resize(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Threads eight texels wide, crossing from one square to the next, dark between.
            const bool across = ((x / 8) + (y / 8)) % 2 == 0;
            // The place across the thread, from 0.0625 to 0.9375. Level threads measure it down
            // the rows, upright ones along the columns.
            const double u = ((across ? y % 8 : x % 8) + 0.5) / 8.0;
            const double profile = std::sin(u * PI);
            // The squared sine is bright in the middle of a thread and dark at its sides; every
            // fourth diagonal of squares is 8 lighter. The level stays between about 22 and 122.
            // With eight squares a side, both patterns meet themselves at the tile's edges, so it
            // repeats without a seam.
            const double level = 18 + 100 * profile * profile + ((x / 8 + y / 8) % 4 == 0 ? 8 : 0);
            image.pixels[static_cast<size_t>(y) * 64 + x] =
                static_cast<uint16_t>(std::clamp(level, 0.0, 255.0));
        }
    // A picture that cannot be built comes back as no bytes, which WriteFrontEndArt tests for.
    return BuildSpr(image).value_or(std::vector<uint8_t>{});
}

// Writes the five sets and then the background tile, which is a file of its own. It stops at the
// first failure, and what was written before that stays. `error` may be null.
bool WriteFrontEndArt(const std::string& dataRoot, int language, std::string* error) {
    const std::string dir = dataRoot + "/FRONTEND";
    for (const char* set : {"BACKGRND", "TEAM", "INFO1", "INFO2", "FEATURES"}) {
        std::vector<ResourceEntry> entries;
        std::string why;
        if (!FrontEndArtEntries(set, entries, why, language)) {
            // The set's name goes in front, since the message from the drawing code does not say
            // which set was being made.
            if (error != nullptr) *error = std::string(set) + ": " + why;
            return false;
        }
        if (!WriteResourceSet(dir, set, entries, error)) return false;
    }
    const std::vector<uint8_t> tile = FrontEndBackgroundFile();
    if (tile.empty() || !WriteBytes(dir + "/FBACK.SPR", tile)) {
        if (error != nullptr) *error = "cannot write " + dir + "/FBACK.SPR";
        return false;
    }
    return true;
}

}  // namespace tools
