// The default car body and its livery: lofted sections for the tub, the engine cover and the side
// pods, boxes for the wings, the floor and the gearbox, all mapped onto one 256 x 128 livery.
#include "tools/default_car.h"
#include "tools/team_cars.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace tools {
namespace {

// ---- Building the body -------------------------------------------------------------------------

struct Point2 {
    int x, y;  // lateral, up
};

// A cross-section at a forward position: the right half from the top, across and down the side to
// the bottom (x > 0 throughout); the left half mirrors it.
struct Station {
    int z;
    std::vector<Point2> half;
};

int16_t Coordinate(int v) {
    return static_cast<int16_t>(std::clamp(v, -32768, 32767));
}

uint8_t Vertex(WmfPart& part, int x, int y, int z) {
    return AddVertex(part, Coordinate(x), Coordinate(y), Coordinate(z));
}

void Quad(WmfPart& part, uint8_t a, uint8_t b, uint8_t c, uint8_t d, int ox, int oy, int oz) {
    part.polygons.push_back(
        FacingQuad(part, a, b, c, d, {Coordinate(ox), Coordinate(oy), Coordinate(oz)}));
}

// The band of quads between two rings of the same size. Each quad faces away from the inside of
// its ring, found from the ring's winding (so hollows such as the cockpit's face the right way).
void LoftBand(WmfPart& part, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const auto& v = part.vertices;
    int64_t area = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const WmfVertex& p = v[a[i]];
        const WmfVertex& q = v[a[(i + 1) % a.size()]];
        area += int64_t{p.x} * q.y - int64_t{q.x} * p.y;
    }
    const int sign = area >= 0 ? 1 : -1;
    for (size_t i = 0; i < a.size(); ++i) {
        const size_t j = (i + 1) % a.size();
        const int dx = v[a[j]].x - v[a[i]].x, dy = v[a[j]].y - v[a[i]].y;
        Quad(part, a[i], a[j], b[j], b[i], sign * dy, -sign * dx, 0);
    }
}

// A loft through mirrored sections. The ring of a section runs R0 .. Rk down the right side, then
// Lk .. L0 back up the left. Caps close the first and the last section when asked.
void MirroredLoft(WmfPart& part, const std::vector<Station>& stations, bool capFirst,
                  bool capLast) {
    std::vector<std::vector<uint8_t>> rings;
    for (const Station& s : stations) {
        std::vector<uint8_t> ring;
        for (const Point2& p : s.half) ring.push_back(Vertex(part, p.x, p.y, s.z));
        for (auto p = s.half.rbegin(); p != s.half.rend(); ++p) {
            ring.push_back(Vertex(part, -p->x, p->y, s.z));
        }
        rings.push_back(ring);
    }
    for (size_t s = 0; s + 1 < stations.size(); ++s) LoftBand(part, rings[s], rings[s + 1]);
    auto cap = [&part](const std::vector<uint8_t>& ring, int oz) {
        const size_t n = ring.size();
        for (size_t i = 0; i + 1 < n / 2; ++i) {
            Quad(part, ring[i], ring[i + 1], ring[n - 2 - i], ring[n - 1 - i], 0, 0, oz);
        }
    };
    const int firstDirection = stations.front().z > stations.back().z ? 1 : -1;
    if (capFirst) cap(rings.front(), firstDirection);
    if (capLast) cap(rings.back(), -firstDirection);
}

// A loft of four-point rings, each given whole, closed at both ends.
void RingLoft(WmfPart& part, const std::vector<int>& zs,
              const std::vector<std::array<Point2, 4>>& rings, int side) {
    std::vector<std::array<uint8_t, 4>> indices;
    for (size_t s = 0; s < zs.size(); ++s) {
        std::array<uint8_t, 4> ring{};
        for (int k = 0; k < 4; ++k)
            ring[k] = Vertex(part, side * rings[s][k].x, rings[s][k].y, zs[s]);
        indices.push_back(ring);
    }
    for (size_t s = 0; s + 1 < zs.size(); ++s) {
        LoftBand(part, {indices[s].begin(), indices[s].end()},
                 {indices[s + 1].begin(), indices[s + 1].end()});
    }
    const auto& f = indices.front();
    const auto& b = indices.back();
    const int direction = zs.front() > zs.back() ? 1 : -1;
    Quad(part, f[0], f[1], f[2], f[3], 0, 0, direction);
    Quad(part, b[0], b[1], b[2], b[3], 0, 0, -direction);
}

// A six-faced block from its eight corners: corner i has the high x when bit 0 is set, the high
// y (lower) with bit 1 and the high z (further forward) with bit 2.
void Block(WmfPart& part, const std::array<std::array<int, 3>, 8>& corners) {
    std::array<uint8_t, 8> v{};
    for (int i = 0; i < 8; ++i) v[i] = Vertex(part, corners[i][0], corners[i][1], corners[i][2]);
    for (int axis = 0; axis < 3; ++axis) {
        const int u = 1 << ((axis + 1) % 3), w = 1 << ((axis + 2) % 3), bit = 1 << axis;
        for (int side = 0; side < 2; ++side) {
            const int base = side ? bit : 0;
            const int sign = side ? 1 : -1;
            Quad(part, v[base], v[base + u], v[base + u + w], v[base + w], axis == 0 ? sign : 0,
                 axis == 1 ? sign : 0, axis == 2 ? sign : 0);
        }
    }
}

void Box(WmfPart& part, int x0, int x1, int y0, int y1, int z0, int z1) {
    std::array<std::array<int, 3>, 8> c{};
    for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? z1 : z0};
    Block(part, c);
}

// A box and its mirror image across the centre line.
void BoxPair(WmfPart& part, int x0, int x1, int y0, int y1, int z0, int z1) {
    Box(part, x0, x1, y0, y1, z0, z1);
    Box(part, -x1, -x0, y0, y1, z0, z1);
}

WmfPart RearWing() {
    WmfPart part;
    Box(part, -92, 92, -116, -106, -300, -258);    // main plane
    Box(part, -92, 92, -128, -119, -294, -270);    // upper flap
    BoxPair(part, 92, 98, -130, -50, -308, -248);  // endplates
    Box(part, -5, 5, -106, -60, -286, -262);       // pylon
    Box(part, -62, 62, -62, -54, -294, -270);      // beam wing
    return part;
}

WmfPart FrontWing() {
    WmfPart part;
    Box(part, -150, 150, -16, -8, 252, 318);  // main plane
    for (int side : {1, -1}) {
        // The flap, its trailing edge raised.
        const int in = 36 * side, out = 148 * side;
        std::array<std::array<int, 3>, 8> c{};
        for (int i = 0; i < 8; ++i) {
            const bool high = (i & 1) != 0, low = (i & 2) != 0, front = (i & 4) != 0;
            const int x = (high == (side > 0)) ? out : in;
            const int y = front ? (low ? -17 : -24) : (low ? -28 : -36);
            c[i] = {x, y, front ? 282 : 254};
        }
        Block(part, c);
    }
    BoxPair(part, 150, 156, -46, -4, 244, 326);  // endplates
    return part;
}

// The tub from the nose tip to the front of the cockpit opening.
WmfPart Nose() {
    WmfPart part;
    MirroredLoft(part,
                 {{332, {{5, -27}, {8, -26}, {10, -22}, {10, -16}, {6, -13}}},
                  {300, {{7, -32}, {11, -31}, {15, -26}, {15, -16}, {8, -12}}},
                  {250, {{10, -40}, {16, -38}, {22, -32}, {22, -16}, {12, -11}}},
                  {200, {{13, -48}, {20, -46}, {28, -40}, {29, -16}, {16, -10}}},
                  {150, {{16, -56}, {25, -54}, {34, -48}, {35, -15}, {20, -9}}}},
                 true, false);
    return part;
}

// The cockpit: the opening dips between rims at -60, the headrest rises behind it.
WmfPart Cockpit() {
    WmfPart part;
    MirroredLoft(part,
                 {{150, {{16, -56}, {25, -54}, {34, -48}, {35, -15}, {20, -9}}},
                  {110, {{17, -60}, {27, -58}, {37, -52}, {38, -14}, {22, -8}}},
                  {92, {{14, -46}, {27, -50}, {37, -60}, {40, -36}, {24, -8}}},
                  {40, {{14, -44}, {27, -48}, {37, -60}, {40, -36}, {24, -8}}},
                  {-8, {{14, -46}, {27, -50}, {36, -62}, {40, -36}, {24, -8}}},
                  {-30, {{14, -66}, {26, -68}, {34, -64}, {40, -36}, {24, -8}}}},
                 false, false);
    // Mirrors on their stalks.
    BoxPair(part, 42, 56, -66, -56, 96, 110);
    return part;
}

// The engine cover from the headrest, over the airbox, down to the gearbox.
WmfPart EngineCover() {
    WmfPart part;
    MirroredLoft(part,
                 {{-30, {{14, -66}, {26, -68}, {34, -64}, {40, -36}, {24, -8}}},
                  {-62, {{10, -104}, {16, -100}, {30, -72}, {40, -36}, {24, -8}}},
                  {-110, {{10, -92}, {18, -86}, {30, -62}, {38, -34}, {24, -8}}},
                  {-170, {{8, -74}, {16, -70}, {26, -52}, {30, -30}, {20, -8}}},
                  {-232, {{6, -56}, {12, -54}, {18, -44}, {20, -26}, {14, -10}}}},
                 false, true);
    return part;
}

WmfPart SidePods() {
    WmfPart part;
    const std::vector<int> zs = {72, 40, -60, -140, -200};
    const std::vector<std::array<Point2, 4>> rings = {
        {{{38, -46}, {86, -44}, {90, -14}, {38, -10}}},
        {{{38, -48}, {92, -46}, {94, -14}, {38, -10}}},
        {{{38, -46}, {90, -42}, {92, -14}, {38, -10}}},
        {{{36, -34}, {70, -30}, {72, -14}, {36, -10}}},
        {{{30, -24}, {42, -22}, {42, -12}, {30, -10}}}};
    RingLoft(part, zs, rings, 1);
    RingLoft(part, zs, rings, -1);
    return part;
}

WmfPart Floor() {
    WmfPart part;
    Box(part, -94, 94, -10, -4, -200, 100);    // the floor
    Box(part, -16, 16, -44, -10, -292, -232);  // gearbox and crash structure
    // The diffuser, rising to the rear.
    std::array<std::array<int, 3>, 8> c{};
    for (int i = 0; i < 8; ++i) {
        const bool front = (i & 4) != 0, low = (i & 2) != 0;
        c[i] = {(i & 1) ? 70 : -70, front ? (low ? -4 : -9) : (low ? -26 : -31),
                front ? -200 : -282};
    }
    Block(part, c);
    return part;
}

// ---- The far and the minimal bodies -------------------------------------------------------------

// The far body: the same outline in about a third of the polygons. The tub is one loft from the
// nose tip over the airbox to the gearbox (the cockpit opening is in the livery), each wing is a
// plane between its endplates, the side pods have three sections.
WmfPart FarRearWing() {
    WmfPart part;
    Box(part, -92, 92, -128, -106, -300, -258);    // the planes as one
    BoxPair(part, 92, 98, -130, -50, -308, -248);  // endplates
    return part;
}

WmfPart FarFrontWing() {
    WmfPart part;
    Box(part, -150, 150, -24, -8, 252, 318);
    BoxPair(part, 150, 156, -46, -4, 244, 326);
    return part;
}

WmfPart FarTub() {
    WmfPart part;
    MirroredLoft(part,
                 {{332, {{6, -27}, {10, -20}, {6, -13}}},
                  {150, {{16, -56}, {35, -40}, {20, -9}}},
                  {-30, {{14, -66}, {40, -40}, {24, -8}}},
                  {-62, {{10, -104}, {30, -72}, {24, -8}}},
                  {-232, {{6, -56}, {20, -30}, {14, -10}}}},
                 true, true);
    return part;
}

WmfPart FarSidePods() {
    WmfPart part;
    const std::vector<int> zs = {72, -60, -200};
    const std::vector<std::array<Point2, 4>> rings = {
        {{{38, -46}, {88, -46}, {92, -14}, {38, -10}}},
        {{{38, -46}, {90, -42}, {92, -14}, {38, -10}}},
        {{{30, -24}, {42, -22}, {42, -12}, {30, -10}}}};
    RingLoft(part, zs, rings, 1);
    RingLoft(part, zs, rings, -1);
    return part;
}

WmfPart FarFloor() {
    WmfPart part;
    Box(part, -94, 94, -10, -4, -282, 100);  // floor and diffuser as one slab
    return part;
}

// The minimal body: a box for each wing and side pod and a four-sided tub.
WmfPart MinimalTub() {
    WmfPart part;
    MirroredLoft(part,
                 {{332, {{6, -27}, {6, -13}}},
                  {110, {{20, -60}, {24, -8}}},
                  {-62, {{14, -104}, {26, -8}}},
                  {-232, {{10, -56}, {14, -10}}}},
                 true, true);
    return part;
}

WmfPart MinimalRearWing() {
    WmfPart part;
    Box(part, -98, 98, -130, -106, -304, -254);
    return part;
}

WmfPart MinimalFrontWing() {
    WmfPart part;
    Box(part, -156, 156, -24, -6, 248, 322);
    return part;
}

WmfPart MinimalSidePods() {
    WmfPart part;
    BoxPair(part, 38, 92, -46, -10, -170, 72);
    return part;
}

// ---- Texture coordinates -----------------------------------------------------------------------

// The livery's three maps: from above (u 0..127, v 0..127 over lateral and forward), from the
// side (u 128..255, v 0..63 over forward and up) and from the front or back (u 128..255,
// v 64..127 over lateral and up).
constexpr float LATERAL_MIN = -160.0f, LATERAL_SPAN = 320.0f;
constexpr float FORWARD_MAX = 335.0f, FORWARD_SPAN = 645.0f;
constexpr float UP_MIN = -130.0f, UP_SPAN = 130.0f;

enum class View { Top, Side, End };

int Texel(float value, int first, int last) {
    return std::clamp(static_cast<int>(std::lround(value)), first, last);
}

std::array<uint8_t, 2> MapCorner(View view, const WmfVertex& v) {
    const float lateral = (static_cast<float>(v.x) - LATERAL_MIN) / LATERAL_SPAN;
    const float along = (FORWARD_MAX - static_cast<float>(v.z)) / FORWARD_SPAN;
    const float up = (static_cast<float>(v.y) - UP_MIN) / UP_SPAN;
    switch (view) {
        case View::Top:
            return {static_cast<uint8_t>(Texel(lateral * 127.0f, 0, 127)),
                    static_cast<uint8_t>(Texel(along * 127.0f, 0, 127))};
        case View::Side:
            return {static_cast<uint8_t>(Texel(128.0f + along * 127.0f, 128, 255)),
                    static_cast<uint8_t>(Texel(up * 63.0f, 0, 63))};
        default:
            return {static_cast<uint8_t>(Texel(128.0f + lateral * 127.0f, 128, 255)),
                    static_cast<uint8_t>(Texel(64.0f + up * 63.0f, 64, 127))};
    }
}

// Each polygon mapped from the view its face turns to most.
void MapTexture(WmfPart& part) {
    for (WmfPolygon& polygon : part.polygons) {
        const std::array<uint8_t, 4> edge = EdgeOrder(polygon);
        const WmfVertex& a = part.vertices[edge[0]];
        const WmfVertex& b = part.vertices[edge[1]];
        const WmfVertex& c = part.vertices[edge[2]];
        const WmfVertex& d = part.vertices[edge[3]];
        const double ux = c.x - a.x, uy = c.y - a.y, uz = c.z - a.z;
        const double vx = d.x - b.x, vy = d.y - b.y, vz = d.z - b.z;
        const double nx = std::abs(uy * vz - uz * vy), ny = std::abs(uz * vx - ux * vz),
                     nz = std::abs(ux * vy - uy * vx);
        const View view = ny >= nx && ny >= nz ? View::Top : (nx >= nz ? View::Side : View::End);
        polygon.texture = 1;
        for (int k = 0; k < 4; ++k) {
            polygon.uv[static_cast<size_t>(k)] = MapCorner(view, part.vertices[polygon.corners[k]]);
        }
    }
}

// ---- The livery --------------------------------------------------------------------------------

struct Rgb {
    float r, g, b;
};

Rgb FromHex(uint32_t c) {
    return {static_cast<float>(c >> 16 & 255), static_cast<float>(c >> 8 & 255),
            static_cast<float>(c & 255)};
}

Rgb Scaled(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

constexpr uint32_t CARBON = 0x26262B;
constexpr uint32_t BLACK = 0x0E0E10;
constexpr uint32_t TAIL_LIGHT = 0xE01818;

bool Within(float v, float lo, float hi) {
    return v >= lo && v <= hi;
}

// The car from above at (lateral, forward).
Rgb TopColour(const LiveryColours& c, float x, float z) {
    const float ax = std::abs(x);
    if (z > 240.0f && ax > 26.0f) {  // front wing
        if (ax > 146.0f) return FromHex(c.accent);
        if (Within(z, 254.0f, 282.0f) && ax > 36.0f) return FromHex(ax > 138.0f ? c.trim : c.base);
        return FromHex(Within(z, 310.0f, 318.0f) ? c.trim : CARBON);
    }
    if (z < -246.0f) {  // rear wing
        if (ax > 88.0f) return FromHex(c.accent);
        if (Within(z, -294.0f, -270.0f)) return FromHex(c.accent);
        return FromHex(Within(z, -282.0f, -276.0f) ? c.trim : c.base);
    }
    if (ax > 96.0f) return FromHex(CARBON);        // floor edge
    if (ax > 38.0f && z < 74.0f && z > -200.0f) {  // side pods
        if (Within(ax, 60.0f, 68.0f)) return FromHex(c.accent);
        return FromHex(c.base);
    }
    if (ax > 38.0f) return FromHex(Within(z, 96.0f, 110.0f) && ax < 57.0f ? c.base : CARBON);
    if (z > 100.0f) {  // nose
        const float roundel = std::hypot(x, z - 215.0f);
        if (roundel < 9.0f) return FromHex(c.trim);
        if (roundel < 11.0f) return FromHex(c.accent);
        const float chevron = z - 140.0f - 1.6f * ax;
        if (Within(chevron, 0.0f, 12.0f)) return FromHex(c.accent);
        if (Within(chevron, 12.0f, 15.0f)) return FromHex(c.trim);
        return FromHex(c.base);
    }
    if (z > -18.0f) return FromHex(ax < 27.0f ? BLACK : CARBON);         // the cockpit and its rim
    if (Within(z, -64.0f, -28.0f) && ax < 12.0f) return FromHex(BLACK);  // airbox intake
    if (ax < 4.0f && z < -110.0f) return FromHex(c.accent);
    return FromHex(c.base);
}

// The car from the side at (forward, up).
Rgb SideColour(const LiveryColours& c, float z, float y) {
    if (y > -10.0f) return FromHex(CARBON);
    if (z < -246.0f) {  // rear wing endplates above the gearbox
        if (y > -50.0f) return FromHex(CARBON);
        return FromHex(Within(y, -96.0f, -90.0f) ? c.trim : c.accent);
    }
    if (Within(z, -16.0f, 100.0f) && y < -52.0f) return FromHex(BLACK);  // cockpit rim
    const float roundel = std::hypot(z + 100.0f, y + 66.0f);
    if (roundel < 12.0f) return FromHex(c.trim);
    if (roundel < 14.0f) return FromHex(c.accent);
    if (Within(y, -32.0f, -26.0f)) return FromHex(c.accent);  // the stripe along the car
    if (Within(y, -25.0f, -23.0f)) return FromHex(c.trim);
    if (y > -18.0f && z < 74.0f && z > -200.0f) return Scaled(FromHex(c.base), 0.75f);
    return FromHex(c.base);
}

// The car from the front or back at (lateral, up).
Rgb EndColour(const LiveryColours& c, float x, float y) {
    const float ax = std::abs(x);
    if (ax < 5.0f && Within(y, -36.0f, -26.0f)) return FromHex(TAIL_LIGHT);
    if (ax < 16.0f && Within(y, -106.0f, -64.0f)) return FromHex(BLACK);  // airbox
    if (ax < 28.0f && Within(y, -62.0f, -44.0f)) return FromHex(BLACK);   // cockpit opening
    if (Within(ax, 41.0f, 90.0f) && Within(y, -45.0f, -13.0f)) return FromHex(BLACK);  // intakes
    if (ax < 12.0f && Within(y, -30.0f, -12.0f)) return FromHex(c.base);               // nose tip
    if (ax > 90.0f && y < -50.0f) return FromHex(c.accent);
    if (ax < 40.0f && y < -12.0f) return FromHex(c.base);
    return FromHex(CARBON);
}

uint16_t Texel555(Rgb c) {
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f)) >> 3; };
    return SprColour(channel(c.r), channel(c.g), channel(c.b));
}

}  // namespace

bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) == bytes.size() && !ec) {
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            std::vector<uint8_t> old(bytes.size());
            const bool same =
                (bytes.empty() || std::fread(old.data(), old.size(), 1, file) == 1) && old == bytes;
            std::fclose(file);
            if (same) return true;
        }
    }
    return WriteBytes(path, bytes);
}

bool WriteSetIfChanged(const std::string& directory, const std::string& name,
                       const std::vector<ResourceEntry>& entries, std::string* error) {
    const auto files = BuildResourceSet(entries);
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (!files || ec || !WriteIfChanged(directory + "/" + name + ".PTH", files->pth) ||
        !WriteIfChanged(directory + "/" + name + ".DAT", files->dat)) {
        if (error != nullptr) *error = "cannot write " + directory + "/" + name;
        return false;
    }
    return true;
}

void AddBox(WmfPart& part, int x0, int x1, int y0, int y1, int z0, int z1) {
    Box(part, x0, x1, y0, y1, z0, z1);
}

WmfModel DefaultCarBody(const std::string& liveryName) {
    WmfModel model;
    model.parts = {RearWing(), FrontWing(), Nose(), Cockpit(), EngineCover(), SidePods(), Floor()};
    model.textures = {liveryName};
    for (WmfPart& part : model.parts) MapTexture(part);
    return model;
}

WmfModel FarCarBodyModel(const std::string& liveryName) {
    WmfModel model;
    model.parts = {FarRearWing(), FarTub(), FarFrontWing(), FarSidePods(), FarFloor()};
    model.textures = {liveryName};
    for (WmfPart& part : model.parts) MapTexture(part);
    return model;
}

WmfModel MinimalCarBodyModel(const std::string& liveryName) {
    WmfModel model;
    model.parts = {MinimalRearWing(), MinimalFrontWing(), MinimalTub(), MinimalSidePods()};
    model.textures = {liveryName};
    for (WmfPart& part : model.parts) MapTexture(part);
    return model;
}

SprImage DrawCarLivery(const LiveryColours& colours) {
    SprImage image;
    image.form = SprForm::Direct;
    image.width = LIVERY_WIDTH;
    image.height = LIVERY_HEIGHT;
    image.pixels.resize(size_t{LIVERY_WIDTH} * LIVERY_HEIGHT);
    for (int v = 0; v < LIVERY_HEIGHT; ++v) {
        for (int u = 0; u < LIVERY_WIDTH; ++u) {
            Rgb colour;
            if (u < 128) {
                const float x = LATERAL_MIN + static_cast<float>(u) / 127.0f * LATERAL_SPAN;
                const float z = FORWARD_MAX - static_cast<float>(v) / 127.0f * FORWARD_SPAN;
                colour = TopColour(colours, x, z);
            } else if (v < 64) {
                const float z = FORWARD_MAX - static_cast<float>(u - 128) / 127.0f * FORWARD_SPAN;
                const float y = UP_MIN + static_cast<float>(v) / 63.0f * UP_SPAN;
                colour = SideColour(colours, z, y);
            } else {
                const float x = LATERAL_MIN + static_cast<float>(u - 128) / 127.0f * LATERAL_SPAN;
                const float y = UP_MIN + static_cast<float>(v - 64) / 63.0f * UP_SPAN;
                colour = EndColour(colours, x, y);
            }
            image.pixels[static_cast<size_t>(v) * LIVERY_WIDTH + static_cast<size_t>(u)] =
                Texel555(colour);
        }
    }
    return image;
}

std::vector<ResourceEntry> DefaultCarModelEntries() {
    return {{DEFAULT_CAR_MODEL, BuildWmf(DefaultCarBody()).value()}};
}

std::vector<ResourceEntry> DefaultCarTextureEntries() {
    return {{std::string(DEFAULT_LIVERY_NAME) + ".SPR", BuildSpriteSpr(DrawCarLivery()).value()}};
}

bool WriteDefaultCarModels(const std::string& dataRoot, std::string* error) {
    const std::string directory = dataRoot + "/INGAME";
    std::vector<ResourceEntry> models = DefaultCarModelEntries();
    std::vector<ResourceEntry> textures = DefaultCarTextureEntries();
    for (ResourceEntry& entry : TeamCarModelEntries()) models.push_back(std::move(entry));
    for (ResourceEntry& entry : TeamCarTextureEntries()) textures.push_back(std::move(entry));
    return WriteSetIfChanged(directory, "CARMODS", models, error) &&
           WriteSetIfChanged(directory, "CARS", textures, error);
}

}  // namespace tools
