// The hiscore program's pictures: lettering from the bold face over simple drawn shapes, one
// texel per screen pixel (the hiscore program shows its textures at texel size).
#include "tools/hiscore_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "tools/default_fonts.h"
#include "tools/frontend_art.h"
#include "tools/spr_writer.h"

namespace tools {
namespace {

constexpr uint32_t CREAM = 0xFFF2D8;
constexpr uint32_t ORANGE = 0xFF9A1E;
constexpr uint32_t RUBBER = 0x1A1A1E;
constexpr uint32_t NIGHT = 0x0B1430;
constexpr uint32_t EDGE = 0x05070E;

void Fill(ArtCanvas& c, int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            PaintArt(c, x, y,
                     MixColour(top, bottom, y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0), 1.0);
}

// Lettering at (x, y) (its top left; centred on x when `centre`), with a dark outline. Returns
// the width drawn.
int Letter(ArtCanvas& c, const std::string& text, int pixels, int x, int y, uint32_t top,
           uint32_t bottom, bool centre = false, float slant = 0.12f) {
    std::optional<TextMask> mask = RenderTextMask(DEJAVU_SANS_BOLD, text, pixels, slant);
    if (!mask || mask->width == 0) return 0;
    const int w = mask->width, h = mask->height;
    const int x0 = centre ? x - w / 2 : x;
    PaintLettering(
        c, x0, y, w, h,
        [&](int tx, int ty) { return mask->coverage[static_cast<size_t>(ty) * w + tx] / 255.0; }, 2,
        1.5, EDGE, top, bottom);
    return w;
}

void Add(std::vector<ResourceEntry>& out, const std::string& name, const ArtCanvas& c) {
    std::optional<std::vector<uint8_t>> bytes = BuildSpr(CutImage(c, 0, 0, c.width, c.height));
    if (bytes) out.push_back({name + ".SPR", std::move(*bytes)});
}

// A prompt: a short line of lettering on a dark rounded strip.
// `from` leaves the strip's left part clear (a prompt placed partly off the left edge).
ArtCanvas Prompt(const std::string& text, int width, int from = 0) {
    ArtCanvas c(width, 22);
    Fill(c, from + 2, 2, width - 2, 20, 0x26324F, NIGHT);
    Letter(c, text, 14, (from + width) / 2, 3, CREAM, ORANGE, true, 0.0f);
    return c;
}

// A letter of the tyre: moulded white on the rubber, "!" for any other character.
ArtCanvas TyreLetter(char letter) {
    ArtCanvas c(32, 40);
    Fill(c, 0, 0, 32, 40, 0x2A2A30, RUBBER);
    Letter(c, std::string(1, letter), 34, 16, 1, 0xFFFFFF, 0xC8C8C8, true, 0.0f);
    return c;
}

// A Grand Prix letter cell in one of three styles.
ArtCanvas CellLetter(char letter, int style) {
    static constexpr uint32_t TOPS[3] = {0xFFFFFF, 0xFFE27A, 0x9AF0FF};
    static constexpr uint32_t BOTTOMS[3] = {0xB8C4D8, ORANGE, 0x2C9CC8};
    ArtCanvas c(24, 32);
    Fill(c, 0, 0, 24, 32, 0x1C2640, NIGHT);
    Letter(c, std::string(1, letter), 28, 12, 1, TOPS[style], BOTTOMS[style], true, 0.0f);
    return c;
}

// The backdrop: night sky over a chequered band and speed lines, cut in four quarters that the
// program stretches over the screen.
void Backdrop(std::vector<ResourceEntry>& out) {
    constexpr int W = 162, H = 121;
    ArtCanvas whole(2 * W, 2 * H);
    Fill(whole, 0, 0, 2 * W, 2 * H, 0x16285A, 0x03050C);
    for (int y = 150; y < 190; ++y)
        for (int x = 0; x < 2 * W; ++x) {
            const bool dark = ((x / 10) + (y - 150) / 10) % 2 == 0;
            PaintArt(whole, x, y, dark ? 0x101218 : 0x9098A8, 0.55);
        }
    for (int line = 0; line < 9; ++line) {
        const int y = 20 + line * 13;
        for (int x = line * 17 % 60; x < 2 * W - 20; x += 1)
            if ((x + line * 31) % 97 < 60) PaintArt(whole, x, y, 0x3A5AA0, 0.35);
    }
    for (int i = 0; i < 4; ++i) {
        const int x0 = (i % 2) * W, y0 = (i / 2) * H;
        ArtCanvas quarter(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                quarter.pixels[static_cast<size_t>(y) * W + x] = whole.At(x0 + x, y0 + y);
        Add(out, "BACK" + std::to_string(i + 1), quarter);
    }
}

std::vector<ResourceEntry> ArcadeEntries() {
    std::vector<ResourceEntry> out;
    Add(out, "DIR1A", Prompt("UP / DOWN", 140, 44));
    Add(out, "DIR1B", Prompt("LETTER", 100));
    Add(out, "DIR2A", Prompt("ENTER", 100));
    Add(out, "DIR2B", Prompt("NEXT", 100));
    for (char c = 'A'; c <= 'Z'; ++c) Add(out, std::string(1, c), TyreLetter(c));
    Add(out, "!", TyreLetter('*'));
    Backdrop(out);
    return out;
}

// The title sprites: the short words of the circuits, then the ladder and the championship.
struct TitleWord {
    const char* name;
    const char* text;
};
constexpr TitleWord TITLES[] = {
    {"P_ISTRA", "PORTO ISTRA"}, {"P_NORVAL", "NORVALE"},    {"P_ALMER", "ALMERON"},
    {"P_DRAVEN", "DRAVENBURG"}, {"P_SOLANC", "SOLANCE"},    {"P_MARISC", "MARISCA"},
    {"P_CORVAL", "CORVALLE"},   {"P_ORVIEN", "ORVIENNE"},   {"P_HAVERG", "HAVERGARD"},
    {"P_GLENMA", "GLENMARRA"},  {"P_BELLAS", "BELLASCO"},   {"P_MIRALT", "MIRALTA"},
    {"P_EASTRE", "EASTREACH"},  {"P_NOVAST", "NOVASTRA"},   {"P_PELICA", "PELICARA"},
    {"P_JASKAR", "JASKARA"},    {"P_ARDENH", "ARDENHOLT"},  {"P_BONUS", "BONUS TRACK"},
    {"P_LADDER", "THE LADDER"}, {"P_CHAMP", "CHAMPIONSHIP"}};

ArtCanvas TitleSprite(const char* text) {
    ArtCanvas c(240, 36);
    Fill(c, 0, 30, 240, 33, ORANGE, 0xB04010);
    Letter(c, text, 26, 120, 1, CREAM, ORANGE, true);
    return c;
}

ArtCanvas Logo() {
    ArtCanvas c(200, 64);
    Fill(c, 0, 46, 200, 50, 0xD02020, 0x801010);
    Letter(c, "KESTREL", 40, 100, 0, CREAM, ORANGE, true);
    Letter(c, "HALL OF FAME", 12, 100, 50, 0xFFFFFF, 0xC0C8D8, true, 0.0f);
    return c;
}

// The place column beside the Grand Prix table's rows: 1 to 8, a row of the page apart.
ArtCanvas PlaceColumn() {
    ArtCanvas c(24, 8 * 28);
    for (int i = 0; i < 8; ++i)
        Letter(c, std::to_string(i + 1), 20, 12, i * 28 + 2, 0xFFFFFF, 0xE0E0E0, true, 0.0f);
    return c;
}

std::vector<ResourceEntry> GrandPrixEntries() {
    std::vector<ResourceEntry> out;
    Add(out, "DIR1A", Prompt("UP / DOWN", 140, 44));
    Add(out, "DIR1B", Prompt("LETTER", 100));
    Add(out, "DIR2A", Prompt("ENTER", 100));
    Add(out, "DIR2B", Prompt("NEXT", 100));
    Add(out, "TAGA", Prompt("PRESS ENTER", 150));
    Add(out, "TAGB", Prompt("TO GO ON", 150));
    Add(out, "LOGO", Logo());
    Add(out, "NOBG", PlaceColumn());
    for (char c = 'A'; c <= 'Z'; ++c)
        for (int style = 0; style < 3; ++style)
            Add(out, std::string(1, c) + std::to_string(style), CellLetter(c, style));
    for (const TitleWord& t : TITLES) Add(out, t.name, TitleSprite(t.text));
    return out;
}

}  // namespace

std::vector<ResourceEntry> HiscoreArtEntries(const std::string& set) {
    if (set == "ARCSTUFF") return ArcadeEntries();
    if (set == "GPSTUFF") return GrandPrixEntries();
    return {};
}

bool WriteHiscoreArt(const std::string& dataRoot, std::string* error) {
    const std::string dir = dataRoot + "/HISCORE";
    for (const char* set : {"ARCSTUFF", "GPSTUFF"})
        if (!WriteResourceSet(dir, set, HiscoreArtEntries(set), error)) return false;
    return true;
}

}  // namespace tools
