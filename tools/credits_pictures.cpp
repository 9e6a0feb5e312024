// The credits' pictures, drawn in code on square texels: each team's car from the side with its
// driver's helmet in the cockpit, each circuit's plan from its corners, and the three logos
// lettered in the bold face and cut into their left and right halves.
#include "tools/credits_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "frontend/credits/credits.h"
#include "tools/default_circuits.h"
#include "tools/default_fonts.h"
#include "tools/frontend_art.h"
#include "tools/spr_writer.h"
#include "tools/team_cars.h"

namespace tools {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int SEASON_CIRCUITS = 17;  // the bonus circuit stays a secret
constexpr uint32_t OPAQUE = 0xFF000000u;
constexpr uint32_t NIGHT = 0x0A0C18;
constexpr uint32_t NIGHT_LIGHT = 0x1C2440;
constexpr uint32_t FRAME = 0x8C9CC0;
constexpr uint32_t INK = 0x0D0F1C;
constexpr uint32_t WHITE = 0xF2F2F2;
constexpr uint32_t RED = 0xD42020;
constexpr uint32_t TYRE = 0x1A1A1E;
constexpr uint32_t VISOR = 0x202838;

using Inside = std::function<bool(double, double)>;

// Covers the shape with a colour, 4 x 4 samples a texel for smooth edges; the canvas stays opaque.
void Fill(ArtCanvas& c, const Inside& inside, uint32_t rgb) {
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
            if (hits == 0) continue;
            uint32_t& p = c.pixels[static_cast<size_t>(y) * c.width + x];
            p = OPAQUE | MixColour(p & 0xFFFFFF, rgb, hits / 16.0);
        }
}

Inside Disc(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Inside Box(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

struct Point {
    double x, y;
};

// Even-odd test of a closed polygon.
Inside Polygon(std::vector<Point> points) {
    return [points = std::move(points)](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const Point& a = points[i];
            const Point& b = points[j];
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
}

double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    const double t =
        length > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// A closed line of the given width.
Inside Stroke(std::vector<Point> line, double width) {
    return [line = std::move(line), half = width / 2](double x, double y) {
        for (size_t i = 0; i < line.size(); ++i)
            if (SegmentDistance({x, y}, line[i], line[(i + 1) % line.size()]) <= half) return true;
        return false;
    };
}

// A photo's card: night blue getting lighter towards the top, inside a thin frame.
ArtCanvas PhotoCard() {
    ArtCanvas c(CREDITS_PHOTO_SIDE, CREDITS_PHOTO_SIDE);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.pixels[static_cast<size_t>(y) * c.width + x] =
                OPAQUE | MixColour(NIGHT_LIGHT, NIGHT, static_cast<double>(y) / c.height);
    const double e = CREDITS_PHOTO_SIDE - 0.5;
    Fill(
        c, [e](double x, double y) { return x < 1.5 || y < 1.5 || x > e - 1 || y > e - 1; }, FRAME);
    return c;
}

// Team t's car from the side, nose to the right, its driver's helmet in the cockpit.
ArtCanvas CarPhoto(int team) {
    const LiveryColours livery = TeamLivery(team);
    ArtCanvas c = PhotoCard();
    // The track under it.
    Fill(c, Box(2, 44, 62, 62), 0x30343C);
    Fill(c, Box(2, 44, 62, 45), 0x586070);
    // Rear wing, body, nose and front wing.
    Fill(c, Box(5, 20, 9, 36), INK);
    Fill(c, Box(3, 18, 13, 23), livery.accent);
    Fill(c, Polygon({{8, 34}, {14, 27}, {30, 25}, {40, 29}, {60, 35}, {60, 39}, {8, 40}}),
         livery.base);
    Fill(c, Polygon({{14, 36}, {58, 36}, {58, 38}, {14, 38}}), livery.accent);
    Fill(c, Box(52, 38, 61, 41), livery.accent);
    // The number roundel.
    Fill(c, Disc(22, 33, 4), livery.trim);
    // The helmet in the cockpit: the team's colours with a dark visor.
    Fill(c, Disc(32, 24, 5), livery.trim);
    Fill(c, Polygon({{32, 19}, {37, 21}, {37, 24}, {32, 22}}), livery.accent);
    Fill(c, Box(33, 23, 37, 25), VISOR);
    // The wheels.
    for (const double wheelX : {15.0, 51.0}) {
        Fill(c, Disc(wheelX, 40, 7), TYRE);
        Fill(c, Disc(wheelX, 40, 3), 0x808890);
    }
    return c;
}

// A circuit's plan: its corners joined, turned as the circuit is, fitted into the card; the
// start marked red.
ArtCanvas PlanPhoto(int circuit) {
    const CircuitDesign design = DefaultCircuitDesign(circuit);
    ArtCanvas c = PhotoCard();
    const double turn = design.rotation * PI / 180;
    std::vector<Point> line;
    for (const CornerSpec& corner : design.corners)
        line.push_back({corner.x * std::cos(turn) + corner.z * std::sin(turn),
                        corner.x * std::sin(turn) - corner.z * std::cos(turn)});
    if (line.size() < 3) return c;
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const Point& p : line) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const double room = CREDITS_PHOTO_SIDE - 16;
    const double k = std::min(room / std::max(1.0, x1 - x0), room / std::max(1.0, y1 - y0));
    const double mid = CREDITS_PHOTO_SIDE / 2.0;
    for (Point& p : line) p = {mid + (p.x - (x0 + x1) / 2) * k, mid + (p.y - (y0 + y1) / 2) * k};
    Fill(c, Stroke(line, 5), INK);
    Fill(c, Stroke(line, 3), WHITE);
    const Point start{(line[0].x + line[1].x) / 2, (line[0].y + line[1].y) / 2};
    Fill(c, Disc(start.x, start.y, 3), RED);
    return c;
}

// Letters the text centred on x with its top at y, as tall as it fits the width given.
void Letter(ArtCanvas& c, const std::string& text, double cx, int top, int pixels, int width,
            uint32_t rgb) {
    std::optional<TextMask> mask;
    for (; pixels > 8; --pixels) {
        mask = RenderTextMask(DEJAVU_SANS_BOLD, text, pixels, 0.12f);
        if (mask && mask->width <= width) break;
    }
    if (!mask) return;
    const int left = static_cast<int>(std::lround(cx - mask->width / 2.0));
    const int baseline = top + mask->capHeight;
    for (int y = 0; y < mask->height; ++y)
        for (int x = 0; x < mask->width; ++x) {
            const int px = left + x, py = baseline - mask->baseline + y;
            if (px < 0 || py < 0 || px >= c.width || py >= c.height) continue;
            const uint8_t a = mask->coverage[static_cast<size_t>(y) * mask->width + x];
            if (a == 0) continue;
            uint32_t& p = c.pixels[static_cast<size_t>(py) * c.width + px];
            p = OPAQUE | MixColour(p & 0xFFFFFF, rgb, a / 255.0);
        }
}

struct LogoLook {
    uint32_t top, bottom, emblem, letters;
    const char* words[2];
};

// A logo of both halves: a ground of two colours, an emblem and two lines of letters.
ArtCanvas Logo(int kind) {
    static const LogoLook looks[LOGO_KINDS] = {
        {0x101830, 0x04060C, 0xFF9A1E, 0xFFF6D8, {"KESTREL", "GRAND PRIX"}},
        {0x0C2A26, 0x020C0A, 0x40D0B0, 0xE8FFF8, {"ORRICK", "CODEWORKS"}},
        {0x2A0C28, 0x0C020A, 0xE060C0, 0xFFE8F8, {"VANTERLY", "PUBLISHING"}},
    };
    const LogoLook& look = looks[kind];
    ArtCanvas c(2 * CREDITS_LOGO_HALF_W, CREDITS_LOGO_HALF_H);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.pixels[static_cast<size_t>(y) * c.width + x] =
                OPAQUE | MixColour(look.top, look.bottom, static_cast<double>(y) / c.height);
    const double cx = c.width / 2.0;
    if (kind == LOGO_PRODUCT) {
        // A bird's wings over the name.
        Fill(c,
             Polygon(
                 {{cx, 60}, {cx - 90, 24}, {cx - 40, 62}, {cx, 78}, {cx + 40, 62}, {cx + 90, 24}}),
             look.emblem);
    } else if (kind == LOGO_DEVELOPER) {
        // An orrery: a sun and two rings of planets.
        Fill(c, Disc(cx, 52, 12), look.emblem);
        Fill(
            c,
            [cx](double x, double y) {
                const double d = std::hypot(x - cx, (y - 52) * 2);
                return std::fabs(d - 40) < 1.5 || std::fabs(d - 64) < 1.5;
            },
            look.emblem);
        Fill(c, Disc(cx + 40, 52, 5), look.letters);
        Fill(c, Disc(cx - 55, 36, 4), look.letters);
    } else {
        // A road running into the distance.
        Fill(c, Polygon({{cx - 6, 22}, {cx + 6, 22}, {cx + 60, 84}, {cx - 60, 84}}), look.emblem);
        for (int k = 0; k < 4; ++k)
            Fill(c, Box(cx - 1.5 - k, 28 + 15 * k, cx + 1.5 + k, 34 + 15 * k), look.letters);
    }
    Letter(c, look.words[0], cx, 104, 40, c.width - 24, look.letters);
    Letter(c, look.words[1], cx, 148, 20, c.width - 48, look.emblem);
    return c;
}

void Add(std::vector<ResourceEntry>& out, const char* name, const ArtCanvas& c, int x, int y, int w,
         int h) {
    std::optional<std::vector<uint8_t>> bytes = BuildSpr(CutImage(c, x, y, w, h));
    if (bytes) out.push_back({std::string(name) + ".SPR", std::move(*bytes)});
}

}  // namespace

std::vector<ResourceEntry> CreditsPictureEntries() {
    std::vector<ResourceEntry> out;
    ArtCanvas blank(8, 8);
    std::fill(blank.pixels.begin(), blank.pixels.end(), OPAQUE | NIGHT);
    Add(out, CreditPictureNames[0], blank, 0, 0, 8, 8);
    for (int k = 1; k < CREDIT_PICTURES; ++k) {
        const ArtCanvas photo =
            k <= TEAM_CAR_COUNT ? CarPhoto(k - 1) : PlanPhoto(k - 1 - TEAM_CAR_COUNT);
        Add(out, CreditPictureNames[k], photo, 0, 0, CREDITS_PHOTO_SIDE, CREDITS_PHOTO_SIDE);
    }
    for (int kind = 0; kind < LOGO_KINDS; ++kind) {
        const ArtCanvas logo = Logo(kind);
        for (int half = 0; half < 2; ++half)
            Add(out, CreditLogoNames[kind][half], logo, half * CREDITS_LOGO_HALF_W, 0,
                CREDITS_LOGO_HALF_W, CREDITS_LOGO_HALF_H);
    }
    static_assert(TEAM_CAR_COUNT + SEASON_CIRCUITS == CREDIT_PICTURES - 1);
    return out;
}

bool WriteCreditsPictures(const std::string& dataRoot, std::string* error) {
    return WriteResourceSet(dataRoot + "/HISCORE", CREDITS_PICTURE_SET, CreditsPictureEntries(),
                            error);
}

}  // namespace tools
