// The race's sprite frames, drawn in code: outlined digits in white, red, the arcade's amber and
// the dashboard's green, the player tags and place plate, the damage, tyre and fuel icons, the
// downforce bars, the start's GO, the replay caption and the game's logo.
#include "tools/race_sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "game/display/race_display.h"
#include "tools/default_fonts.h"
#include "tools/picture_writer.h"

namespace tools {
namespace {

// A picture being drawn at full resolution: 0xAARRGGBB, alpha 0 for clear.
struct Canvas {
    int width, height;
    std::vector<uint32_t> pixels;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

constexpr uint32_t WHITE = 0xFFF4F4F0, INK = 0xFF101014, RED = 0xFFE02818, DARK_RED = 0xFF801008,
                   AMBER = 0xFFFFC020, ORANGE = 0xFFE06010, GREEN = 0xFF60F070,
                   DARK_GREEN = 0xFF0C3010, GOLD = 0xFFFFD850, BRONZE = 0xFFB07010,
                   BLUE = 0xFF3080F0, GREY = 0xFF808488, RUBBER = 0xFF202024, STEEL = 0xFFC8CCD0;

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = 0;
    for (int shift : {0, 8, 16, 24}) {
        const double ca = a >> shift & 255, cb = b >> shift & 255;
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Lays a colour over the texel with the coverage given.
void Paint(Canvas& c, int x, int y, uint32_t colour, double cover) {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height || cover <= 0) return;
    uint32_t& p = c.At(x, y);
    const double a = std::min(1.0, cover) * (colour >> 24) / 255.0;
    const double old = (p >> 24) / 255.0;
    const double outA = a + old * (1 - a);
    if (outA <= 0) return;
    uint32_t rgb = 0;
    for (int shift : {0, 8, 16}) {
        const double cn = colour >> shift & 255, co = p >> shift & 255;
        rgb |= static_cast<uint32_t>(std::lround((cn * a + co * old * (1 - a)) / outA)) << shift;
    }
    p = rgb | static_cast<uint32_t>(std::lround(outA * 255)) << 24;
}

using Shape = std::function<bool(double, double)>;
using Fill = std::function<uint32_t(int, int)>;

// Texels per unit of the coordinates the shapes are given in (see DrawnLarger).
double ShapeScale = 1;

// Fills a shape, four samples a texel for smooth edges.
void FillShape(Canvas& c, const Shape& inside, const Fill& fill) {
    const double k = ShapeScale;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int n = 0;
            for (double dy : {0.25, 0.75})
                for (double dx : {0.25, 0.75}) n += inside((x + dx) / k, (y + dy) / k);
            if (n > 0)
                Paint(c, x, y, fill(static_cast<int>(x / k), static_cast<int>(y / k)), n / 4.0);
        }
}

// While alive, shapes are drawn `scale` texels to a unit of their coordinates: the pit-stop
// menu's icons are laid out in 320 x 240 units but drawn a texel to the screen pixel.
struct DrawnLarger {
    explicit DrawnLarger(double scale) { ShapeScale = scale; }
    ~DrawnLarger() { ShapeScale = 1; }
    DrawnLarger(const DrawnLarger&) = delete;
    DrawnLarger& operator=(const DrawnLarger&) = delete;
};
constexpr int PIT_ICON_SCALE = 2;

// A canvas of w x h units of the pit-stop menu's layout.
Canvas PitIcon(int w, int h) {
    return Canvas(w * PIT_ICON_SCALE, h * PIT_ICON_SCALE);
}

Fill Flat(uint32_t colour) {
    return [colour](int, int) { return colour; };
}
Fill Vertical(uint32_t top, uint32_t bottom, int y0, int y1) {
    return [=](int, int y) { return Mix(top, bottom, y1 > y0 ? double(y - y0) / (y1 - y0) : 0); };
}

Shape RoundRect(double x0, double y0, double x1, double y1, double r) {
    return [=](double x, double y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}
Shape Disc(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
Shape Ring(double cx, double cy, double r0, double r1) {
    return [=](double x, double y) {
        const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d >= r0 * r0 && d <= r1 * r1;
    };
}
struct Pt {
    double x, y;
};
Shape Polygon(std::vector<Pt> p) {
    return [p](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            if ((p[i].y > y) != (p[j].y > y) &&
                x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
                in = !in;
        return in;
    };
}

// Text of `pixels` height centred in the canvas (or at x when align is 0), filled from top to
// bottom colour, with an outline `edge` texels wide.
void Text(Canvas& c, const std::string& text, int pixels, uint32_t top, uint32_t bottom,
          uint32_t edgeColour, int edge = 1, float slant = 0.0f, int x = -1, int y = -1) {
    std::optional<TextMask> mask = RenderTextMask(DEJAVU_SANS_BOLD, text, pixels, slant);
    if (!mask || mask->width == 0) return;
    const int w = mask->width, h = mask->height;
    const int x0 = x >= 0 ? x : (c.width - w) / 2;
    const int y0 =
        y >= 0 ? y : (c.height - mask->capHeight) / 2 - (mask->baseline - mask->capHeight);
    auto at = [&](int tx, int ty) {
        return tx < 0 || ty < 0 || tx >= w || ty >= h
                   ? 0.0
                   : mask->coverage[static_cast<size_t>(ty) * w + tx] / 255.0;
    };
    if (edge > 0)
        for (int ty = -edge; ty < h + edge; ++ty)
            for (int tx = -edge; tx < w + edge; ++tx) {
                double grown = 0;
                for (int dy = -edge; dy <= edge; ++dy)
                    for (int dx = -edge; dx <= edge; ++dx)
                        grown = std::max(grown, at(tx + dx, ty + dy));
                Paint(c, x0 + tx, y0 + ty, edgeColour, std::min(1.0, grown * 1.5));
            }
    const int capTop = mask->baseline - mask->capHeight;
    for (int ty = 0; ty < h; ++ty)
        for (int tx = 0; tx < w; ++tx)
            Paint(c, x0 + tx, y0 + ty,
                  Mix(top, bottom, mask->capHeight > 1 ? double(ty - capTop) / mask->capHeight : 0),
                  at(tx, ty));
}

SprImage ToImage(const Canvas& c) {
    SprImage image;
    image.form = SprForm::Direct;
    image.width = static_cast<uint16_t>(c.width);
    image.height = static_cast<uint16_t>(c.height);
    for (uint32_t p : c.pixels)
        image.pixels.push_back((p >> 24) < 100
                                   ? SprColour(0, 0, 0, false)
                                   : SprColour(p >> 19 & 31, p >> 11 & 31, p >> 3 & 31, true));
    return image;
}

Canvas Digit(char d, int w, int h, int pixels, uint32_t top, uint32_t bottom, uint32_t edge,
             int edgeWidth, float slant) {
    Canvas c(w, h);
    Text(c, std::string(1, d), pixels, top, bottom, edge, edgeWidth, slant);
    return c;
}

// The plate behind a car's place or number: white with a dark rim.
Canvas Plate(int w, int h, uint32_t face, uint32_t rim) {
    Canvas c(w, h);
    FillShape(c, RoundRect(0, 0, w, h, 4), Flat(rim));
    FillShape(c, RoundRect(2, 2, w - 2, h - 2, 3), Vertical(face, Mix(face, rim, 0.25), 2, h - 2));
    return c;
}

Canvas Tag(char letter, uint32_t colour) {
    Canvas c(28, 18);
    FillShape(c, Polygon({{0, 0}, {22, 0}, {28, 9}, {22, 18}, {0, 18}}), Flat(INK));
    FillShape(c, Polygon({{1.5, 1.5}, {21, 1.5}, {26, 9}, {21, 16.5}, {1.5, 16.5}}),
              Vertical(Mix(colour, WHITE, 0.35), colour, 1, 17));
    Text(c, std::string(1, letter), 14, WHITE, WHITE, INK, 1, 0.0f, 6, -1);
    return c;
}

// The place plate: left blank, a gold plate the place's one or two digits (or "DNF") are
// drawn on.
Canvas FirstPlace() {
    Canvas c(58, 40);
    FillShape(c, RoundRect(0, 0, 58, 40, 6), Flat(BRONZE));
    FillShape(c, RoundRect(2, 2, 56, 38, 5), Vertical(0xFFFFF0A0, GOLD, 2, 38));
    return c;
}

// The car's nose from above: the damage icon of a lost front wing.
Canvas NoseCone() {
    const DrawnLarger larger(PIT_ICON_SCALE);
    Canvas c = PitIcon(36, 28);
    FillShape(c, Polygon({{14, 2}, {22, 2}, {24, 20}, {12, 20}}), Flat(INK));
    FillShape(c, Polygon({{15, 3}, {21, 3}, {23, 19}, {13, 19}}), Vertical(STEEL, GREY, 3, 19));
    FillShape(c, RoundRect(1, 19, 35, 27, 2), Flat(INK));
    FillShape(c, RoundRect(2.5, 20.5, 33.5, 25.5, 1.5), Vertical(AMBER, RED, 20, 26));
    return c;
}

// The rear wing from behind, on its pillars.
Canvas RearWing() {
    const DrawnLarger larger(PIT_ICON_SCALE);
    Canvas c = PitIcon(36, 28);
    FillShape(c, RoundRect(1, 2, 35, 12, 2), Flat(INK));
    FillShape(c, RoundRect(2.5, 3.5, 33.5, 10.5, 1.5), Vertical(AMBER, RED, 3, 11));
    FillShape(c, RoundRect(8, 11, 12, 26, 1), Flat(INK));
    FillShape(c, RoundRect(24, 11, 28, 26, 1), Flat(INK));
    FillShape(c, RoundRect(14, 18, 22, 27, 2), Flat(GREY));
    return c;
}

// The pit-stop menu's GO, as wide as the other icons of its grid.
Canvas Go() {
    const DrawnLarger larger(PIT_ICON_SCALE);
    Canvas c = PitIcon(32, 28);
    FillShape(c, RoundRect(0, 2, 32, 26, 6), Flat(0xFF083010));
    FillShape(c, RoundRect(2, 4, 30, 24, 5), Vertical(0xFF50F060, 0xFF108020, 4, 24));
    Text(c, "GO", 16 * PIT_ICON_SCALE, WHITE, 0xFFD0FFD0, 0xFF083010, PIT_ICON_SCALE, 0.1f);
    return c;
}

// A fuel pump with its hose.
Canvas Fuel() {
    const DrawnLarger larger(PIT_ICON_SCALE);
    Canvas c = PitIcon(32, 28);
    FillShape(c, RoundRect(7, 3, 21, 26, 2), Flat(INK));
    FillShape(c, RoundRect(8.5, 4.5, 19.5, 24.5, 1.5), Vertical(AMBER, ORANGE, 4, 25));
    FillShape(c, RoundRect(10.5, 6.5, 17.5, 11.5, 1), Flat(0xFFFFF8E0));
    FillShape(c, Polygon({{21, 8}, {27, 12}, {27, 22}, {25, 22}, {25, 13}, {21, 10.5}}), Flat(INK));
    FillShape(c, RoundRect(5, 24, 23, 27, 1), Flat(INK));
    return c;
}

Canvas Brake() {
    const DrawnLarger larger(PIT_ICON_SCALE);
    Canvas c = PitIcon(32, 28);
    FillShape(c, Ring(16, 14, 8, 13), Flat(INK));
    FillShape(c, Ring(16, 14, 9.5, 11.8), Vertical(0xFFFF8060, RED, 2, 26));
    FillShape(c, Disc(16, 14, 7), Flat(INK));
    Text(c, "!", 13 * PIT_ICON_SCALE, WHITE, 0xFFFFE0D0, INK, 0);
    return c;
}

// A tyre side on: slicks smooth and yellow-lettered, wets grooved with a blue band.
Canvas Tyre(bool wet) {
    const DrawnLarger larger(PIT_ICON_SCALE);
    Canvas c = PitIcon(32, 30);
    FillShape(c, Disc(16, 15, 14.5), Flat(INK));
    FillShape(c, Disc(16, 15, 13), Vertical(0xFF404046, RUBBER, 2, 28));
    FillShape(c, Ring(16, 15, 9.5, 10.8), Flat(wet ? BLUE : AMBER));
    FillShape(c, Disc(16, 15, 6.5), Vertical(STEEL, GREY, 8, 22));
    FillShape(c, Disc(16, 15, 2), Flat(INK));
    if (wet)
        for (int k = 0; k < 8; ++k) {
            const double a = k * 3.14159265 / 4;
            const double cx = 16 + 12 * std::cos(a), cy = 15 + 12 * std::sin(a);
            FillShape(c, Disc(cx, cy, 1.1), Flat(INK));
        }
    return c;
}

// The downforce arrows, 16 wide: drawn 8 left of their item's centre.
Canvas Arrow(bool up) {
    const DrawnLarger larger(PIT_ICON_SCALE);
    Canvas c = PitIcon(16, 16);
    const double t = up ? 1 : 15, b = up ? 15 : 1, m = (t + b) / 2, in = up ? 2 : -2;
    FillShape(c, Polygon({{8, t}, {15.5, m}, {11.5, m}, {11.5, b}, {4.5, b}, {4.5, m}, {0.5, m}}),
              Flat(INK));
    FillShape(c,
              Polygon({{8, t + in},
                       {13, m - in / 3},
                       {10, m - in / 3},
                       {10, b - in / 2},
                       {6, b - in / 2},
                       {6, m - in / 3},
                       {3, m - in / 3}}),
              Flat(up ? GREEN : RED));
    return c;
}

// Downforce: `bars` of five bars lit, rising left to right.
Canvas Downforce(int bars) {
    const DrawnLarger larger(PIT_ICON_SCALE);
    Canvas c = PitIcon(32, 20);
    for (int k = 0; k < 5; ++k) {
        const double x0 = 1 + k * 6, h = 6 + k * 3;
        FillShape(c, RoundRect(x0, 19 - h, x0 + 5.5, 19, 1), Flat(INK));
        FillShape(c, RoundRect(x0 + 1, 20 - h, x0 + 4.5, 18, 0.6),
                  k < bars ? Vertical(0xFFB0FF80, 0xFF30B020, 5, 19) : Flat(0xFF3C4040));
    }
    return c;
}

// The frame of the pit-stop menu's upright fuel bar: a rim with marks at every ten units and a
// clear inside 100 texels tall (two to the unit), through which the bar drawn behind it shows.
Canvas FuelGauge() {
    Canvas c(20, 104);
    FillShape(c, RoundRect(0, 0, 20, 104, 3), Flat(INK));
    for (int y = 2; y < 102; ++y)
        for (int x = 2; x < 18; ++x) c.At(x, y) = 0;
    for (int k = 1; k < 5; ++k)
        for (int y = 1 + 20 * k; y < 3 + 20 * k; ++y)
            for (int x = 2; x < 7; ++x) c.At(x, y) = GREY;
    return c;
}

Canvas Replay() {
    // Wide enough for the whole word and its edge after the light.
    const std::optional<TextMask> word = RenderTextMask(DEJAVU_SANS_BOLD, "REPLAY", 18, 0.12f);
    Canvas c(26 + (word ? word->width : 70) + 4, 24);
    FillShape(c, RoundRect(0, 0, 22, 24, 4), Flat(DARK_RED));
    FillShape(c, Disc(11, 12, 7), Flat(RED));
    FillShape(c, Disc(11, 12, 4), Flat(0xFFFFB0A0));
    Text(c, "REPLAY", 18, WHITE, 0xFFFFD0C8, DARK_RED, 2, 0.12f, 26, -1);
    return c;
}

// The game's logo: the name in cream over a red swept wing.
Canvas Logo() {
    Canvas c(128, 40);
    FillShape(c, Polygon({{2, 30}, {40, 8}, {126, 4}, {60, 18}, {30, 38}}), Flat(0xFF401008));
    FillShape(c, Polygon({{5, 30}, {41, 10}, {118, 6}, {59, 19}, {30, 35}}),
              Vertical(0xFFFF6040, DARK_RED, 6, 36));
    Text(c, "KESTREL", 22, 0xFFFFF4D8, ORANGE, INK, 2, 0.2f);
    return c;
}

Canvas Word(const std::string& text, int w, int h, int pixels, uint32_t top, uint32_t bottom,
            uint32_t edge, float slant) {
    Canvas c(w, h);
    Text(c, text, pixels, top, bottom, edge, 1, slant);
    return c;
}

std::optional<Canvas> Draw(const std::string& name) {
    auto digitOf = [&](const char* prefix) -> int {
        const std::string p(prefix);
        if (name.size() == p.size() + 1 && name.compare(0, p.size(), p) == 0 &&
            std::isdigit(static_cast<unsigned char>(name.back())))
            return name.back() - '0';
        return -1;
    };
    if (int d = digitOf("NUMBER"); d >= 0)
        return Digit(static_cast<char>('0' + d), 24, 32, 28, WHITE, 0xFFC8CCD0, INK, 2, 0.0f);
    if (int d = digitOf("REDNUM"); d >= 0)
        return Digit(static_cast<char>('0' + d), 24, 32, 28, 0xFFFF6048, DARK_RED, INK, 2, 0.0f);
    if (int d = digitOf("ARCNUM"); d >= 0)
        return Digit(static_cast<char>('0' + d), 26, 34, 30, 0xFFFFF080, ORANGE, 0xFF301000, 2,
                     0.2f);
    if (int d = digitOf("SMLDIGI"); d >= 0)
        return Digit(static_cast<char>('0' + d), 22, 28, 26, GREEN, 0xFF20C040, DARK_GREEN, 1,
                     0.0f);
    if (name == "WHITENUM") return Plate(32, 34, WHITE, INK);
    if (name == "ARCMPH") return Word("MPH", 44, 20, 15, 0xFFFFF080, ORANGE, 0xFF301000, 0.2f);
    if (name == "ARCKPH") return Word("KPH", 44, 20, 15, 0xFFFFF080, ORANGE, 0xFF301000, 0.2f);
    if (name == "ARCSLASH") return Word("/", 18, 34, 30, 0xFFFFF080, ORANGE, 0xFF301000, 0.2f);
    if (name == "ARCSHIFT") return Word("SHIFT", 64, 22, 16, 0xFFFF8060, RED, 0xFF300000, 0.2f);
    if (name == "TAGA") return Tag('A', BLUE);
    if (name == "TAGB") return Tag('B', RED);
    if (name == "1STPLACE") return FirstPlace();
    if (name == "SMLMPH") return Word("MPH", 40, 28, 15, GREEN, 0xFF20C040, DARK_GREEN, 0.0f);
    if (name == "SMLKPH") return Word("KPH", 40, 28, 15, GREEN, 0xFF20C040, DARK_GREEN, 0.0f);
    if (name == "SMLSHIFT") return Word("SHIFT", 40, 28, 11, 0xFFFF8060, RED, 0xFF300000, 0.0f);
    if (name == "NOSECONE") return NoseCone();
    if (name == "REARWING") return RearWing();
    if (name == "GO") return Go();
    if (name == "FUEL") return Fuel();
    if (name == "BRAKE") return Brake();
    if (name == "SLICKS") return Tyre(false);
    if (name == "WETS") return Tyre(true);
    if (name == "MORE") return Arrow(true);
    if (name == "LESS") return Arrow(false);
    if (int d = digitOf("DOWN"); d >= 1 && d <= 5) return Downforce(d);
    if (name == "FUELGAGE") return FuelGauge();
    if (name == "REPLAY") return Replay();
    if (name == "KESTREL1") return Logo();
    return std::nullopt;
}

// Every frame on one sheet, in rows 256 texels wide.
Canvas Sheet() {
    std::vector<Canvas> frames;
    for (const char* name : RaceSpriteNames) frames.push_back(*Draw(name));
    int x = 0, y = 0, row = 0;
    std::vector<Pt> at;
    for (const Canvas& f : frames) {
        if (x + f.width > 256) {
            x = 0;
            y += row + 2;
            row = 0;
        }
        at.push_back({double(x), double(y)});
        x += f.width + 2;
        row = std::max(row, f.height);
    }
    Canvas sheet(256, y + row);
    for (size_t k = 0; k < frames.size(); ++k)
        for (int j = 0; j < frames[k].height; ++j)
            for (int i = 0; i < frames[k].width; ++i)
                sheet.At(static_cast<int>(at[k].x) + i, static_cast<int>(at[k].y) + j) =
                    frames[k].At(i, j);
    return sheet;
}

}  // namespace

SprImage DrawRaceSprite(const std::string& name) {
    const std::optional<Canvas> c = Draw(name);
    return c ? ToImage(*c) : SprImage{};
}

std::vector<ResourceEntry> RaceSpriteSetEntries() {
    std::vector<ResourceEntry> out;
    out.push_back({"PARTY.SPR", BuildSpriteSpr(ToImage(Sheet())).value()});
    for (const char* name : RaceSpriteNames)
        out.push_back({std::string(name) + ".SPR", BuildSpriteSpr(DrawRaceSprite(name)).value()});
    return out;
}

bool WriteRaceSpriteSheetPng(const std::string& path) {
    Canvas sheet = Sheet();
    std::vector<uint16_t> pixels;
    for (uint32_t p : sheet.pixels) {
        // Clear texels on a dark grey, as over the track.
        const uint32_t q = (p >> 24) < 100 ? 0xFF303438 : p;
        pixels.push_back(Rgb565(q >> 16 & 255, q >> 8 & 255, q & 255));
    }
    return WritePng565(path, pixels, static_cast<uint32_t>(sheet.width),
                       static_cast<uint32_t>(sheet.height));
}

}  // namespace tools
