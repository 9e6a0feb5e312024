// The dressing of a circuit: its scenery cells, object sets, far scenery and backdrop, drawn in
// code from the track the builder laid.
#include "tools/circuit_scenery.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

#include "race/circuit_table.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "tools/scenery_writer.h"
#include "tools/spr_writer.h"

namespace tools {
namespace {

// Dresses a finished circuit with scenery, working from the track found in its world file.
// ReadTrack turns the sections into rows of world points, and Near buckets those rows to answer
// how high the ground is and whether a spot is free. From these come the ground and road parts of
// each scenery cell, the placed objects and the far hills, while textures and backdrop are
// computed from hashes. DressCircuit runs the steps in order: names and tunnels must be known
// before parts are built, and the track's pointers into the world bytes are used up before scenery
// is added to them.
constexpr double PI = 3.14159265358979323846;
constexpr int32_t CELL = 16384;          // world units between scenery cell centres
constexpr int32_t GROUND_STEP = 4096;    // the ground's quads
constexpr int32_t GROUND_DROP = 40;      // the ground lies this far below the track near it
constexpr int32_t NEAR_TRACK = 6144;     // track vertices within this reach shape the ground
constexpr int32_t WALL_HEIGHT = 140;
constexpr int32_t TUNNEL_HEIGHT = 700;
constexpr int32_t SIDE = 64;

// DressCircuit requires every one of these in the world file and replaces the circuit textures
// that bear these names. A new name also needs its branch in SceneryTexture, or it is drawn as
// hills.
const std::vector<std::string> NAMES = {"foliage", "bark",  "stand", "building",
                                        "advert",  "concrete", "roof", "hills"};

// --- Small geometry ----------------------------------------------------------------------------

struct P {
    // The height comes last, so in a braced list the third number is y. Heights grow downwards:
    // {0, 0, -1} points up.
    double x = 0, z = 0, y = 0;
};
P operator+(P a, P b) {
    return {a.x + b.x, a.z + b.z, a.y + b.y};
}
P operator-(P a, P b) {
    return {a.x - b.x, a.z - b.z, a.y - b.y};
}
P operator*(P a, double k) {
    return {a.x * k, a.z * k, a.y * k};
}
// Length on the ground plane; the height difference is ignored.
double Flat(P a) {
    return std::sqrt(a.x * a.x + a.z * a.z);
}
P FlatUnit(P a) {
    const double l = Flat(a);
    // Two points at the same place have no direction, so +x stands in and the division by zero is
    // avoided.
    return l > 0 ? P{a.x / l, a.z / l, 0} : P{1, 0, 0};
}

// Repeatable randomness for one circuit.
class Random {
public:
    // A xorshift state of zero would stay zero for ever; the 1 added here lets seed 0 start at
    // state 1.
    explicit Random(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        // The top 53 bits divided by 2^53 give a value from 0 up to but not including 1, each
        // exact in a double.
        return static_cast<double>(s_ >> 11) / 9007199254740992.0;
    }

private:
    uint64_t s_;
};

int16_t I16(double v) {
    // Values outside 16 bits are held at the limit and do not wrap: 40000 becomes 32767.
    return static_cast<int16_t>(std::clamp<long>(std::lround(v), INT16_MIN, INT16_MAX));
}

// --- The track as the world file holds it --------------------------------------------------------

struct Row {
    std::vector<P> v;  // left to right
    int32_t section = 0;
    // The middle vertex, not the mean of the edges: a row of seven gives index 3. The row must not
    // be empty.
    P Centre() const { return v[v.size() / 2]; }
    double HalfWidth() const {
        // The middle vertex need not lie halfway across, so the farther edge counts.
        return std::max(Flat(v.front() - Centre()), Flat(v.back() - Centre()));
    }
};

// `sections` and `block` point into the world file's bytes and last only as long as that vector is
// left unchanged. `rows` and `maxY` are copies and stay usable afterwards.
struct Track {
    std::vector<const TrackSection*> sections;
    const uint8_t* block = nullptr;
    std::vector<Row> rows;  // every section's rows, in driving order
    int32_t maxY = INT32_MIN;
};

bool ReadTrack(const std::vector<uint8_t>& world, Track& track, std::string& error) {
    uint8_t* file = const_cast<uint8_t*>(world.data());
    const auto size = static_cast<uint32_t>(world.size());
    const uint8_t* block = FindTag(file, size, TAG_SEARCH_LIMIT, "TRACKDAT");
    if (block == nullptr) {
        error = "the world file has no track";
        return false;
    }
    track.block = block;
    const auto* first = reinterpret_cast<const TrackSection*>(block);
    // The number of sections is worked out from the first grid's offset, as the 48-byte section
    // records fill the space before it. An offset of 480 means 10 sections; the 47 rounds a
    // partial record up.
    const uint32_t count = (first->Grid + 47) / 48;
    for (uint32_t i = 0; i < count; ++i) {
        const auto* s = first + i;
        track.sections.push_back(s);
        const auto* grid = reinterpret_cast<const GridVertex*>(block + s->Grid);
        for (int32_t r = 0; r < s->Rows; ++r) {
            Row row;
            row.section = static_cast<int32_t>(i);
            for (int32_t c = 0; c < s->Columns; ++c) {
                const GridVertex& g = grid[r * s->Columns + c];
                // x and z are relative to the section, but the height in the grid is used as it
                // stands.
                row.v.push_back({static_cast<double>(s->X + g.X), static_cast<double>(s->Z + g.Z),
                                 static_cast<double>(g.Y)});
                // Heights grow downwards, so the maximum is the lowest point of the track.
                // FarModels lays its plain below it.
                track.maxY = std::max<int32_t>(track.maxY, g.Y);
            }
            track.rows.push_back(row);
        }
    }
    return true;
}

// Where the track lies, bucketed for the questions the scenery asks of it.
class Near {
public:
    explicit Near(const Track& track) : track_(track) {
        for (size_t k = 0; k < track.rows.size(); ++k) {
            const P c = track.rows[k].Centre();
            buckets_[Key(c.x, c.z)].push_back(k);
        }
    }
    // The ground height at (x, z): just below the lowest track vertex near it, else a blend of
    // the track's heights by distance.
    double Ground(double x, double z) const {
        double lowest = -1e18;
        bool found = false;
        // The buckets know only row centres while the test below is on single vertices. The extra
        // 4000 brings in rows whose centre is out of reach but whose edge is not.
        ForRows(x, z, NEAR_TRACK + 4000, [&](const Row& row) {
            for (const P& v : row.v) {
                if (std::hypot(v.x - x, v.z - z) <= NEAR_TRACK) {
                    // The greatest y is the lowest vertex. Taking it keeps the ground beneath the
                    // lower of two roads where one crosses over the other.
                    lowest = std::max(lowest, v.y);
                    found = true;
                }
            }
        });
        if (found) return lowest + GROUND_DROP;
        // Far from the track, every fourth row pulls the height with weight 1 / distance squared.
        // The 1e6 in d2 limits the pull of a close row. Two rows equally far, at heights 0 and
        // 400, give 200 and then 240 with the drop.
        double sum = 0, weight = 0;
        for (size_t k = 0; k < track_.rows.size(); k += 4) {
            const P c = track_.rows[k].Centre();
            const double d2 = (c.x - x) * (c.x - x) + (c.z - z) * (c.z - z) + 1e6;
            sum += c.y / d2;
            weight += 1 / d2;
        }
        return sum / weight + GROUND_DROP;
    }
    // Whether a point keeps `margin` clear of the track and its verges.
    bool Clear(double x, double z, double margin) const {
        bool clear = true;
        // Measures to row centres and adds each row's own half width. ForRows looks two buckets to
        // either side here, so it covers at least 8192 units; half width plus margin must stay
        // below that for the answer to hold.
        ForRows(x, z, 8000, [&](const Row& row) {
            if (std::hypot(row.Centre().x - x, row.Centre().z - z) < row.HalfWidth() + margin)
                clear = false;
        });
        return clear;
    }

private:
    static int64_t Key(double x, double z) {
        // The x bucket fills the upper 32 bits and the z bucket the lower. z goes through uint32_t
        // so that a negative bucket does not spread its sign over the x half. floor keeps -1 in
        // bucket -1, where a plain cast would give 0. ForRows builds its keys the same way and
        // must stay in step.
        return (static_cast<int64_t>(std::floor(x / 4096)) << 32) ^
               static_cast<int64_t>(static_cast<uint32_t>(static_cast<int32_t>(std::floor(z / 4096))));
    }
    // Calls f for every row in the buckets that could lie within reach, and for some beyond it.
    // Callers must test the distance themselves.
    template <typename F>
    void ForRows(double x, double z, double reach, F f) const {
        const int32_t span = static_cast<int32_t>(reach / 4096) + 1;
        const int32_t bx = static_cast<int32_t>(std::floor(x / 4096)),
                      bz = static_cast<int32_t>(std::floor(z / 4096));
        for (int32_t i = -span; i <= span; ++i)
            for (int32_t j = -span; j <= span; ++j) {
                const auto it = buckets_.find((static_cast<int64_t>(bx + i) << 32) ^
                                              static_cast<int64_t>(static_cast<uint32_t>(bz + j)));
                if (it == buckets_.end()) continue;
                for (size_t k : it->second) f(track_.rows[k]);
            }
    }
    const Track& track_;
    std::map<int64_t, std::vector<size_t>> buckets_;
};

// --- World parts ------------------------------------------------------------------------------

struct CellMap {
    int32_t columns, rows;
    int32_t CellOf(double x, double z) const {
        // Cells are centred on multiples of CELL, hence rounding and not flooring: x = 20000 is
        // 1.22 cells and goes to column 1, x = 25000 is 1.53 and goes to column 2. Points off the
        // grid fall into the border cells.
        const int32_t c = std::clamp(static_cast<int32_t>(std::lround(x / CELL)), 0, columns - 1);
        const int32_t r = std::clamp(static_cast<int32_t>(std::lround(z / CELL)), 0, rows - 1);
        return r * columns + c;
    }
};

// Builds a part around an absolute centre (units of 256) in cell `cell`.
struct PartBuilder {
    WorldPart part;
    double cx, cz;  // absolute centre, world units
    uint8_t Add(P p) {
        // x and z are stored relative to the part's centre, the height as an absolute value. The
        // index returned is one byte, so a part can hold at most 256 vertices.
        part.vertices.push_back({I16(p.x - cx), I16(p.z - cz), I16(p.y)});
        return static_cast<uint8_t>(part.vertices.size() - 1);
    }
    // A quad through the four vertices in order around it, drawn on the side `toward` faces.
    void Quad(uint8_t a, uint8_t b, uint8_t c, uint8_t d, P toward, uint16_t entry, uint8_t shade) {
        // FacingQuad works on a model, so the vertices are copied into a temporary one and only
        // the corner order it finds is kept. The direction is scaled by 100 because it is rounded
        // to whole numbers: 0.3 would otherwise become 0.
        WmfPart shape;
        shape.vertices = part.vertices;
        const WmfPolygon p = FacingQuad(shape, a, b, c, d,
                                        {I16(toward.x * 100), I16(toward.z * 100), I16(toward.y * 100)});
        part.polygons.push_back({p.corners, entry, shade});
    }
};

// Gives the UV table entry of a texture by its name. An unknown name makes at() throw, which is
// why DressCircuit checks the names before it builds parts.
struct Entries {
    size_t first;
    std::map<std::string, uint16_t> texture;  // 1-based texture numbers by name
    uint16_t Uv(const std::string& name) const {
        // The table holds one entry per texture in number order from `first` on. With first = 4,
        // texture 3 uses entry 4 + 3 - 1 = 6.
        return static_cast<uint16_t>(first + texture.at(name) - 1);
    }
};

// In the order of the surface codes in the track grid; higher codes are drawn as the last one.
constexpr const char* SURFACE_NAMES[5] = {"tarmac", "kerb", "apron", "grass", "gravel"};

WorldPart SectionPart(const Track& track, int32_t index, bool tunnel, const Entries& uv,
                      int32_t cellX, int32_t cellZ) {
    const TrackSection& s = *track.sections[static_cast<size_t>(index)];
    const auto* grid = reinterpret_cast<const GridVertex*>(track.block + s.Grid);
    PartBuilder b;
    // A part's centre is kept in units of 256 relative to its cell, and the remainder moves into
    // the vertices. With s.X = 20000 and cellX = 16384, pcx is 78 - 64 = 14, b.cx is 19968 and a
    // vertex at 20000 is stored as 32.
    const int32_t pcx = s.X / 256 - cellX / 256, pcz = s.Z / 256 - cellZ / 256;
    b.part.centre = {static_cast<int16_t>(pcx), static_cast<int16_t>(pcz), 0};
    b.cx = cellX + 256.0 * pcx;
    b.cz = cellZ + 256.0 * pcz;
    const int32_t C = s.Columns, R = s.Rows;
    auto at = [&](int32_t r, int32_t c) {
        const GridVertex& g = grid[r * C + c];
        return P{static_cast<double>(s.X + g.X), static_cast<double>(s.Z + g.Z),
                 static_cast<double>(g.Y)};
    };
    // The grid goes in first, row by row, so that vertex r * C + c is grid point (r, c); the quads
    // and the feet of the walls rely on it. With the wall tops the part takes R * (C + 2)
    // vertices, which must fit the one-byte indexes.
    for (int32_t r = 0; r < R; ++r)
        for (int32_t c = 0; c < C; ++c) b.Add(at(r, c));
    const P up{0, 0, -1};
    for (int32_t r = 0; r + 1 < R; ++r)
        for (int32_t c = 0; c + 1 < C; ++c) {
            const uint32_t code = (grid[r * C + c].Info >> 12) & 7;
            const auto i = static_cast<uint8_t>(r * C + c);
            const auto i2 = static_cast<uint8_t>((r + 1) * C + c);
            b.Quad(i, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i2 + 1), i2, up,
                   uv.Uv(SURFACE_NAMES[std::min<uint32_t>(code, 4)]), code == 1 ? 8 : 7);
        }
    // Walls along both borders, both faces; in a tunnel they carry the roof.
    const int32_t height = tunnel ? TUNNEL_HEIGHT : WALL_HEIGHT;
    // One raised vertex per row on each side. The walls and, in a tunnel, the roof share them, so
    // the two meet without a seam.
    std::array<std::vector<uint8_t>, 2> tops;
    for (int side = 0; side < 2; ++side) {
        const int32_t c = side == 0 ? 0 : C - 1;
        for (int32_t r = 0; r < R; ++r) tops[side].push_back(b.Add(at(r, c) + P{0, 0, -1.0 * height}));
        for (int32_t r = 0; r + 1 < R; ++r) {
            const auto lo0 = static_cast<uint8_t>(r * C + c), lo1 = static_cast<uint8_t>((r + 1) * C + c);
            // Points from the border column to its neighbour, towards the road. It needs at least
            // two columns.
            const P in = FlatUnit(at(r, side == 0 ? 1 : C - 2) - at(r, c));
            b.Quad(lo0, lo1, tops[side][r + 1], tops[side][r], in, uv.Uv(tunnel ? "concrete" : "wall"),
                   tunnel ? 5 : 7);
            // The same four vertices again, facing outwards, so the wall can be seen from both
            // sides.
            b.Quad(lo0, lo1, tops[side][r + 1], tops[side][r], in * -1, uv.Uv("concrete"), 6);
        }
    }
    if (tunnel)
        for (int32_t r = 0; r + 1 < R; ++r)
            b.Quad(tops[0][r], tops[1][r], tops[1][r + 1], tops[0][r + 1], {0, 0, 1},
                   uv.Uv("concrete"), 5);
    return b.part;
}

WorldPart GroundPart(const Near& near, int32_t cellX, int32_t cellZ, const Entries& uv) {
    PartBuilder b;
    b.cx = cellX;
    b.cz = cellZ;
    // Four quads a side make 5 x 5 = 25 vertices and 16 quads.
    constexpr int32_t N = CELL / GROUND_STEP;  // quads a side
    for (int32_t j = 0; j <= N; ++j)
        for (int32_t i = 0; i <= N; ++i) {
            // Heights are asked for at absolute positions, so two neighbouring cells get the same
            // height along their common edge and the ground has no steps. The cell at 16384 spans
            // 8192 to 24576.
            const double x = cellX - CELL / 2 + i * GROUND_STEP, z = cellZ - CELL / 2 + j * GROUND_STEP;
            b.Add({x, z, near.Ground(x, z)});
        }
    for (int32_t j = 0; j < N; ++j)
        for (int32_t i = 0; i < N; ++i) {
            const auto a = static_cast<uint8_t>(j * (N + 1) + i);
            const auto d = static_cast<uint8_t>((j + 1) * (N + 1) + i);
            b.Quad(a, static_cast<uint8_t>(a + 1), static_cast<uint8_t>(d + 1), d, {0, 0, -1},
                   uv.Uv("grass"), 6);
        }
    return b.part;
}

// --- Object models ----------------------------------------------------------------------------

// Builds a model around its base: x across, z its front (+z faces the track), y up negative.
struct ModelBuilder {
    SceneryModel m;
    uint8_t V(double x, double z, double y) { return AddVertex(m, I16(x), I16(z), I16(y)); }
    // A face through four vertices in order around it, drawn towards `out`, the texture's
    // (u0, v0) at the first vertex and (u1, v1) at the third.
    void Face(uint8_t a, uint8_t b, uint8_t c, uint8_t d, P out, uint8_t texture, int u0 = 0,
              int v0 = 0, int u1 = 63, int v1 = 63) {
        // FacingQuad may return the corners in another order than a, b, c, d so that the face
        // looks towards `out`. The direction is scaled by 100 to keep its fractions through the
        // rounding.
        WmfPolygon p = FacingQuad(m, a, b, c, d, {I16(out.x * 100), I16(out.z * 100), I16(out.y * 100)});
        const std::array<uint8_t, 4> loop = {a, b, c, d};
        const std::array<std::array<int, 2>, 4> uv = {{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}};
        for (int k = 0; k < 4; ++k) {
            // Finds which of the four given vertices ended up at corner k, so that the texture
            // stays fixed to the vertices whatever the winding. The four must be different, or the
            // first match is taken for both.
            const auto at = std::find(loop.begin(), loop.end(), p.corners[k]) - loop.begin();
            p.uv[k] = {static_cast<uint8_t>(uv[at][0]), static_cast<uint8_t>(uv[at][1])};
        }
        p.texture = texture;
        m.polygons.push_back(p);
    }
    void Triangle(uint8_t a, uint8_t b, uint8_t c, P out, uint8_t texture) {
        WmfPolygon p = FacingTriangle(m, a, b, c, {I16(out.x * 100), I16(out.z * 100), I16(out.y * 100)});
        p.uv = {{{32, 0}, {0, 63}, {63, 63}, {63, 63}}};
        p.texture = texture;
        m.polygons.push_back(p);
    }
    // A box from (x0, z0, y0) to (x1, z1, y1), y1 the top (more negative); `top` and `sides`
    // textures, the front (+z) face `front`.
    void Box(double x0, double x1, double z0, double z1, double y0, double y1, uint8_t sides,
             uint8_t top, uint8_t front, bool bottom = false) {
        // a to d go round the base and e to h stand above them in the same order.
        const uint8_t a = V(x0, z0, y0), b = V(x1, z0, y0), c = V(x1, z1, y0), d = V(x0, z1, y0);
        const uint8_t e = V(x0, z0, y1), f = V(x1, z0, y1), g = V(x1, z1, y1), h = V(x0, z1, y1);
        Face(e, f, g, h, {0, 0, -1}, top);
        // Left out by default, since a box standing on the ground never shows its underside.
        if (bottom) Face(a, b, c, d, {0, 0, 1}, sides);
        // The side faces name their two upper vertices first, so v = 0, the top row of the
        // texture, lies along the upper edge.
        Face(h, g, c, d, {0, 1, 0}, front);
        Face(f, e, a, b, {0, -1, 0}, sides);
        Face(e, h, d, a, {-1, 0, 0}, sides);
        Face(g, f, b, c, {1, 0, 0}, sides);
    }
};

// The order matters: models before GRANDSTAND go into the trees' file and the rest into the other
// file, where DressCircuit subtracts GRANDSTAND from the numbers. A new kind of tree must come
// before it.
enum Model : uint8_t { CONIFER, BROADLEAF, GRANDSTAND, PIT_BUILDING, MARSHAL_POST, HOARDING, PIER, MODEL_COUNT };

std::vector<SceneryModel> ObjectModels(const Entries& e) {
    auto t = [&e](const char* name) { return static_cast<uint8_t>(e.texture.at(name)); };
    // One slot per enum value; each block below fills its own, so the blocks may stand in any
    // order.
    std::vector<SceneryModel> out(MODEL_COUNT);
    {  // a conifer: a pyramid over a short trunk
        ModelBuilder b;
        // The trunk ends at 200 above the ground and the crown begins at 150, so the overlap hides
        // the joint.
        b.Box(-28, 28, -28, 28, 0, -200, t("bark"), t("bark"), t("bark"));
        const uint8_t apex = b.V(0, 0, -1000);
        const uint8_t c[4] = {b.V(-230, -230, -150), b.V(230, -230, -150), b.V(230, 230, -150),
                              b.V(-230, 230, -150)};
        // Outward directions of the four sides, in the order in which the edges c[k] to c[k + 1]
        // run round the base; the -0.3 tilts them upwards as the slopes are. Both lists must be
        // changed together.
        const P faces[4] = {{0, -1, -0.3}, {1, 0, -0.3}, {0, 1, -0.3}, {-1, 0, -0.3}};
        for (int k = 0; k < 4; ++k) b.Triangle(c[k], c[(k + 1) % 4], apex, faces[k], t("foliage"));
        b.Face(c[0], c[1], c[2], c[3], {0, 0, 1}, t("foliage"));
        out[CONIFER] = b.m;
    }
    {  // a broadleaf: an eight-sided crown on a trunk
        ModelBuilder b;
        b.Box(-35, 35, -35, 35, 0, -330, t("bark"), t("bark"), t("bark"));
        // Crown points above and below a ring of six vertices, which gives twelve triangles in
        // all. The lower point at 300 lies inside the trunk, which reaches 330.
        const uint8_t top = b.V(0, 0, -900), bottom = b.V(0, 0, -300);
        uint8_t ring[6];
        for (int k = 0; k < 6; ++k)
            ring[k] = b.V(330 * std::cos(k * PI / 3), 330 * std::sin(k * PI / 3), -580);
        for (int k = 0; k < 6; ++k) {
            // The direction through the middle of the side between ring points k and k + 1, 30
            // degrees for k = 0.
            const double a = (k + 0.5) * PI / 3;
            b.Triangle(ring[k], ring[(k + 1) % 6], top, {std::cos(a), std::sin(a), -0.7}, t("foliage"));
            b.Triangle(ring[k], ring[(k + 1) % 6], bottom, {std::cos(a), std::sin(a), 0.7}, t("foliage"));
        }
        out[BROADLEAF] = b.m;
    }
    {  // a grandstand: stepped seating under a roof, its back and ends closed
        ModelBuilder b;
        // Half the length, the full depth, the height of the seating's back edge and that of the
        // roof's back edge.
        const double L = 2048, D = 1280, H = 1100, R = 1450;
        const uint8_t f0 = b.V(-L, D / 2, -120), f1 = b.V(L, D / 2, -120);
        const uint8_t k0 = b.V(-L, -D / 2, -H), k1 = b.V(L, -D / 2, -H);
        // The seating is one sloping face from the back edge at 1100 down to the front edge at
        // 120; its steps are only in the texture.
        b.Face(k0, k1, f1, f0, {0, 0.8, -1}, t("stand"), 0, 0, 63, 63);
        const uint8_t g0 = b.V(-L, D / 2, 0), g1 = b.V(L, D / 2, 0), h0 = b.V(-L, -D / 2, 0),
                      h1 = b.V(L, -D / 2, 0);
        b.Face(g0, g1, f1, f0, {0, 1, 0}, t("concrete"));
        b.Face(h0, h1, k1, k0, {0, -1, 0}, t("concrete"));
        b.Face(h0, g0, f0, k0, {-1, 0, 0}, t("concrete"));
        b.Face(h1, g1, f1, k1, {1, 0, 0}, t("concrete"));
        // The roof overhangs on all sides and its front edge hangs 150 lower than the back, at
        // 1300.
        const uint8_t r0 = b.V(-L - 100, -D / 2 - 100, -R), r1 = b.V(L + 100, -D / 2 - 100, -R),
                      r2 = b.V(L + 100, D / 2 + 200, -R + 150), r3 = b.V(-L - 100, D / 2 + 200, -R + 150);
        b.Face(r0, r1, r2, r3, {0, 0, -1}, t("roof"));
        // Drawn a second time facing down, as spectators' side and track see the roof from below.
        b.Face(r0, r1, r2, r3, {0, 0, 1}, t("roof"));
        const uint8_t p0 = b.V(-L, -D / 2, -R), p1 = b.V(L, -D / 2, -R);
        // Closes the back between the top of the seating and the roof, seen from the front.
        b.Face(k0, k1, p1, p0, {0, 1, 0}, t("concrete"));
        out[GRANDSTAND] = b.m;
    }
    {  // pit garages: a long low block, doors towards the pit lane
        ModelBuilder b;
        // 6000 long and 1400 deep. DressCircuit spaces the garages 6400 apart and sets them 1000
        // behind the verge, so both figures there depend on this size.
        b.Box(-3000, 3000, -700, 700, 0, -760, t("concrete"), t("roof"), t("building"));
        out[PIT_BUILDING] = b.m;
    }
    {  // a marshal post
        ModelBuilder b;
        b.Box(-130, 130, -130, 130, 0, -300, t("concrete"), t("roof"), t("concrete"));
        out[MARSHAL_POST] = b.m;
    }
    {  // an advertising hoarding on two legs, printed on both faces
        ModelBuilder b;
        const uint8_t a = b.V(-640, 0, -60), c = b.V(640, 0, -60), d = b.V(640, 0, -380),
                      f = b.V(-640, 0, -380);
        // Both faces use the same four vertices, and the upper pair comes first so that the print
        // stands upright.
        b.Face(f, d, c, a, {0, 1, 0}, t("advert"));
        b.Face(f, d, c, a, {0, -1, 0}, t("advert"));
        b.Box(-560, -530, -15, 15, 0, -60, t("concrete"), t("concrete"), t("concrete"));
        b.Box(530, 560, -15, 15, 0, -60, t("concrete"), t("concrete"), t("concrete"));
        out[HOARDING] = b.m;
    }
    {  // a bridge pier, 8 m at scale 1
        ModelBuilder b;
        // The height of 1024 is the divisor with which DressCircuit scales a pier to the gap it
        // has to fill.
        b.Box(-90, 90, -90, 90, 0, -1024, t("concrete"), t("concrete"), t("concrete"));
        out[PIER] = b.m;
    }
    return out;
}

// The heading byte that turns a model's front (+z) towards the direction (dx, dz).
uint8_t HeadingTowards(double dx, double dz) {
    // The front of a placed model points along (-sin a, cos a) with a = -32 x heading.
    const double a = std::atan2(-dx, dz) / (2 * PI) * 4096;
    // There are 128 headings to a turn, and the mask brings negative ones into 0 to 127. Direction
    // (1, 0) gives a = -1024 and heading 32; direction (-1, 0) gives a = 1024, then -32, which
    // becomes 96.
    return static_cast<uint8_t>(static_cast<int32_t>(std::lround(-a / 32)) & 127);
}

// The base height comes from `ground`; the y of `at` is not used.
PlacedObject Place(P at, double ground, uint8_t model, uint8_t heading, double scale = 1) {
    PlacedObject o;
    o.x = static_cast<int32_t>(std::lround(at.x));
    o.z = static_cast<int32_t>(std::lround(at.z));
    o.y = static_cast<int32_t>(std::lround(ground));
    o.model = model;
    o.heading = heading;
    // Scale is held in 128ths within one byte: 0.8 becomes 102 and 1.99 becomes 255. Without the
    // clamp a scale of 2 would be 256 and wrap to 0.
    const auto s = static_cast<uint8_t>(std::clamp(std::lround(128 * scale), 16l, 255l));
    o.scaleX = o.scaleZ = o.scaleY = s;
    return o;
}

// --- Textures ---------------------------------------------------------------------------------

double Hash(int32_t x, int32_t y, uint32_t seed) {
    // x and y fill separate halves of the word, so each texel has its own input, and the seed
    // shifts the whole pattern. The result depends on nothing else, so a texture comes out the
    // same each time.
    uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32 | static_cast<uint32_t>(y)) +
                 seed * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    // The top 24 bits divided by 2^24 - 1 give 0 to 1 with both ends included, so a table index
    // made from it has to allow for exactly 1.
    return static_cast<double>((h ^ (h >> 31)) >> 40) / 16777215.0;
}

struct Rgb {
    double r, g, b;
};
uint16_t Colour(Rgb c, bool opaque = true) {
    // Clamping comes first because Shade may push a channel above 1, which would not fit the five
    // bits.
    auto five = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 31)); };
    return SprColour(five(c.r), five(c.g), five(c.b), opaque);
}
Rgb Hex(uint32_t v) {
    // Takes 0xRRGGBB: 0xFF8000 gives 1, 0.502 and 0.
    return {(v >> 16 & 255) / 255.0, (v >> 8 & 255) / 255.0, (v & 255) / 255.0};
}
Rgb Shade(Rgb c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}

// A 64 x 64 image of direct colours from a function of the texel.
template <typename F>
std::vector<uint8_t> Texture(F colourAt) {
    SprImage image;
    image.form = SprForm::Colours256;
    image.width = SIDE;
    image.height = SIDE;
    // Maps a colour to its palette index. Colours receive their index in the order in which they
    // first appear.
    std::map<uint16_t, uint16_t> index;
    for (int32_t y = 0; y < SIDE; ++y)
        for (int32_t x = 0; x < SIDE; ++x) {
            const uint16_t c = colourAt(x, y);
            auto it = index.find(c);
            if (it == index.end()) {
                // With the palette full, a new colour repeats the pixel before it. A pixel is
                // stored in any case, since the image needs exactly SIDE x SIDE of them.
                if (image.palette.size() == 256) {
                    image.pixels.push_back(image.pixels.empty() ? 0 : image.pixels.back());
                    continue;
                }
                it = index.emplace(c, static_cast<uint16_t>(image.palette.size())).first;
                image.palette.push_back(c);
            }
            image.pixels.push_back(it->second);
        }
    // Images with fewer colours are filled up to the full 256 entries.
    image.palette.resize(256, 0x8000);
    return *BuildSpriteSpr(image);
}

// Colours quantised to 5 bits per channel first, so that the palette stays within 256.
uint16_t Q(Rgb c) {
    // Steps of 1/15 leave at most 16 levels for a channel up to 1. A channel of 0.5 becomes 7/15
    // and ends as 14 of 31.
    return Colour({std::floor(c.r * 15) / 15, std::floor(c.g * 15) / 15, std::floor(c.b * 15) / 15});
}

// `name` picks the pattern, `palette` the leaf colour shared by foliage and hills, and `id` the
// colours of the hoardings. The hashes use a different seed for each pattern, so they do not
// resemble one another.
std::vector<uint8_t> SceneryTexture(const std::string& name, uint32_t palette, int32_t id) {
    static const uint32_t LEAVES[4] = {0x2C5A24, 0x5C6A2A, 0x1F5026, 0x7A5A22};
    const Rgb leaf = Hex(LEAVES[palette % 4]);
    if (name == "foliage")
        return Texture([&](int32_t x, int32_t y) {
            // Clumps of 3 x 3 texels with finer noise over them; together the brightness runs from
            // 0.55 to 1.35.
            const double n = Hash(x / 3, y / 3, 7) * 0.5 + Hash(x, y, 8) * 0.3;
            return Q(Shade(leaf, 0.55 + n));
        });
    if (name == "bark")
        return Texture([](int32_t x, int32_t y) {
            // Dividing y by more than x stretches the noise into upright streaks, 2 texels wide
            // and 8 high.
            return Q(Shade(Hex(0x5A3C22), 0.7 + 0.3 * Hash(x / 2, y / 8, 9)));
        });
    if (name == "stand")
        return Texture([](int32_t x, int32_t y) {
            if (y % 8 < 2) return Q(Hex(0x9A9A96));  // the steps
            const double h = Hash(x / 2, y / 4, 10);
            static const uint32_t SHIRTS[6] = {0xC8302A, 0xE8D040, 0x2A50B8, 0xF0F0F0, 0x30903A, 0x202020};
            // Each spectator is a patch of 2 x 4 texels. The modulo brings the hash value 1, which
            // gives 6, back to entry 0.
            return Q(Hex(SHIRTS[static_cast<int>(h * 6) % 6]));
        });
    if (name == "building")
        return Texture([](int32_t x, int32_t y) {
            // Bays of 16 texels, so four doors fit the 64 and the pattern carries on over the edge
            // of the texture.
            const int32_t bay = x % 16;
            if (y < 12) return Q(Shade(Hex(0xD8D8D4), 0.9 + 0.1 * Hash(x, y, 11)));  // the fascia
            if (y < 14 || bay < 2) return Q(Hex(0x3A3A3E));
            return Q(Shade(Hex(0x7A8088), 0.8 + ((y / 3) % 2) * 0.15));  // roller doors
        });
    if (name == "advert") {
        static const uint32_t BOARDS[6][2] = {{0xC81E1E, 0xF8F8F0}, {0x1840A0, 0xF8D020},
                                              {0x101010, 0x40C040}, {0xF08010, 0x101010},
                                              {0xF0F0F0, 0x1850C8}, {0x6A1A8A, 0xF8F8F8}};
        // Circuits whose ids differ by a multiple of 6 share a colour pair: board first, lettering
        // and margin second.
        const auto& b = BOARDS[id % 6];
        return Texture([&b](int32_t x, int32_t y) {
            const bool band = y > 18 && y < 46;
            // Every other strip of 5 texels may carry a letter, and the hash leaves out about a
            // quarter of them, which makes gaps like those between words.
            const bool letter = band && x > 6 && x < 58 && (x / 5) % 2 == 0 && y > 24 && y < 40 &&
                                Hash(x / 5, 0, 12) > 0.25;
            return Q(Hex(letter ? b[1] : (band ? b[0] : b[1])));
        });
    }
    if (name == "concrete")
        return Texture([](int32_t x, int32_t y) {
            if (y % 32 == 0 || x % 32 == 0) return Q(Hex(0x6A6A66));
            return Q(Shade(Hex(0xA8A8A2), 0.85 + 0.15 * Hash(x, y, 13)));
        });
    if (name == "roof")
        return Texture([](int32_t x, int32_t) { return Q(Shade(Hex(0x707A84), x % 4 < 2 ? 1.0 : 0.8)); });
    // hills: grass on the slopes, a dark line of woods along the top
    return Texture([&](int32_t x, int32_t y) {
        const double n = Hash(x / 4, y / 4, 14) * 0.3;
        // The lower edge of the woods wanders between rows 10 and 16 in steps 3 texels wide.
        if (y < 10 + static_cast<int32_t>(Hash(x / 3, 0, 15) * 6)) return Q(Shade(leaf, 0.4 + n));
        return Q(Shade(leaf, 0.75 + n));
    });
}

// The 16 backdrop images of a letter, each 64 x 64 stored at double width: sky left clear above a
// skyline that repeats every 64 texels (the dome wraps the first image round the view), fields
// below it. The skyline is hills, woods or a town by the letter.
std::vector<ResourceEntry> Backdrop(char letter, uint32_t palette, int32_t horizonRow) {
    std::vector<ResourceEntry> out;
    // A gives hills, B woods, C a town, D hills again; letters are expected to be capitals.
    const int kind = (letter - 'A') % 3;
    static const uint32_t LAND[4] = {0x3E6A34, 0x7A7440, 0x2E6030, 0x7A6432};
    const Rgb land = Hex(LAND[palette % 4]);
    for (int32_t k = 1; k <= 16; ++k) {
        SprImage image;
        image.form = SprForm::Colours256;
        image.width = 2 * SIDE;
        image.height = SIDE;
        image.palette.assign(256, 0x8000);
        image.palette[0] = SprColour(0, 0, 0, false);  // clear: the sky shows through
        // The palette is split in two: 1 to 127 run through the land's shades and 128 to 255
        // through the greys of buildings. The values computed below must keep to their half.
        for (int32_t i = 1; i < 128; ++i) image.palette[i] = Colour(Shade(land, 0.35 + i / 254.0));
        for (int32_t i = 128; i < 256; ++i)
            image.palette[i] = Colour(Shade(Hex(0x6A7480), 0.5 + (i - 128) / 200.0));
        // Each of the 16 images gets its own seed, so their skylines differ.
        const uint32_t seed = static_cast<uint32_t>(letter) * 131 + static_cast<uint32_t>(k);
        const double phase = Hash(1, 0, seed) * 2 * PI, phase2 = Hash(2, 0, seed) * 2 * PI;
        for (int32_t y = 0; y < SIDE; ++y) {
            for (int32_t x = 0; x < SIDE; ++x) {
                // One full turn over the 64 texels. sin(t) and sin(3t) both complete whole cycles,
                // so the right edge meets the left when the image repeats.
                const double t = 2 * PI * x / SIDE;
                // Smaller rows are higher up. The two waves place the skyline between 6 and 22
                // rows above the horizon.
                double top = horizonRow - 6 - 5 * (1 + std::sin(t + phase)) - 3 * (1 + std::sin(3 * t + phase2));
                bool town = false;
                if (kind == 1) top -= 3 * Hash(x / 2, 0, seed);  // woods: a ragged line
                // Strips of 5 texels share one hash, so a building has a flat roof; a bit more
                // than half of the strips are built on.
                if (kind == 2 && Hash(x / 5, 1, seed) > 0.45) {   // a town's blocks
                    top = horizonRow - 4 - 14 * Hash(x / 5, 2, seed);
                    town = true;
                }
                // Index 0 is the clear entry, so whatever lies above the skyline lets the sky
                // through.
                uint16_t value = 0;
                if (y >= top) {
                    const double depth = (y - top) / 40.0;
                    // Buildings reach at most 140 + 60 + 40 = 240 and land is clamped to 1 to 127,
                    // so neither leaves its part of the palette and land never turns clear.
                    value = town && y < horizonRow
                                ? static_cast<uint16_t>(140 + 60 * Hash(x / 2, y / 3, seed) +
                                                        ((x % 3 == 0 && y % 3 == 1) ? 40 : 0))
                                : static_cast<uint16_t>(std::clamp(20 + 60 * depth + 30 * Hash(x, y, seed), 1.0, 127.0));
                }
                // Stored twice, since the image is twice as wide as it is computed.
                image.pixels.push_back(value);
                image.pixels.push_back(value);
            }
        }
        char name[16];
        // Letter A and k = 1 give ABAK01.SPR.
        std::snprintf(name, sizeof name, "%cBAK%02d.SPR", letter, k);
        out.push_back({name, *BuildSpr(image)});
    }
    return out;
}

// The far scenery: a plain below the whole circuit and a ring of hills round it, in units of 16
// world units about the world's origin.
std::vector<SceneryModel> FarModels(const CellMap& cells, const Track& track, const Entries& e,
                                    uint32_t seed) {
    // Half the span between the first and last cell centres, in units of 16: five columns give 4 *
    // 16384 / 2 / 16 = 2048.
    const double cx = (cells.columns - 1) * CELL / 2.0 / 16, cz = (cells.rows - 1) * CELL / 2.0 / 16;
    const double reach = std::hypot(cells.columns * CELL / 2.0, cells.rows * CELL / 2.0) / 16;
    // The ring stands 2400 units beyond the half diagonal of the grid. The cap leaves space below
    // 32767, where V would clamp and flatten the circle, for the centre's offset and the 800 added
    // to the hilltops.
    const double ring = std::min(reach + 300 * 128 / 16.0, 20000.0);
    // Heights grow downwards, so this lies 1024 world units below the lowest track vertex. A maxY
    // of 0 gives 64.
    const double plainY = (track.maxY + 1024) / 16.0;
    const auto hills = static_cast<uint8_t>(e.texture.at("hills"));
    std::vector<SceneryModel> out;
    {
        ModelBuilder b;
        const uint8_t centre = b.V(cx, cz, plainY);
        constexpr int N = 24;
        uint8_t rim[N];
        for (int k = 0; k < N; ++k)
            rim[k] = b.V(cx + ring * std::cos(2 * PI * k / N), cz + ring * std::sin(2 * PI * k / N), plainY);
        // A fan of 24 triangles round the centre; the modulo joins the last one to the first rim
        // point.
        for (int k = 0; k < N; ++k) {
            WmfPolygon p = FacingTriangle(b.m, centre, rim[k], rim[(k + 1) % N], {0, 0, -100});
            p.texture = hills;
            p.uv = {{{20, 40}, {20, 63}, {40, 63}, {40, 63}}};
            b.m.polygons.push_back(p);
        }
        out.push_back(b.m);
    }
    {
        ModelBuilder b;
        constexpr int N = 32;
        Random random(seed);
        uint8_t base[N], top[N];
        for (int k = 0; k < N; ++k) {
            const double a = 2 * PI * k / N;
            // Heights from 320 to 1200 units of 16, one draw per hilltop.
            const double height = (40 + 110 * random.Next()) * 128 / 16.0;
            base[k] = b.V(cx + ring * std::cos(a), cz + ring * std::sin(a), plainY);
            // The tops stand 800 farther out than the feet, so the slopes lean away from the
            // circuit.
            top[k] = b.V(cx + (ring + 800) * std::cos(a), cz + (ring + 800) * std::sin(a), plainY - height);
        }
        for (int k = 0; k < N; ++k) {
            const double a = 2 * PI * (k + 0.5) / N;
            // The faces look inwards, towards the circuit. The upper pair comes first, which puts
            // the dark woods of the hills texture along the ridge.
            b.Face(top[k], top[(k + 1) % N], base[(k + 1) % N], base[k], {-std::cos(a), -std::sin(a), -0.3},
                   hills, 0, 0, 63, 63);
        }
        out.push_back(b.m);
    }
    return out;
}

std::vector<std::array<GroundLine, 2>> ReadTunnels(const BuiltCircuit& circuit) {
    std::vector<std::array<GroundLine, 2>> out;
    for (const ResourceEntry& e : circuit.resource) {
        if (e.name != "TUNNELS.DAT" || e.bytes.size() < 4) continue;
        int32_t count;
        std::memcpy(&count, e.bytes.data(), 4);
        // The count may claim more tunnels than the file holds, so the size is tested as well. A
        // file of 36 bytes gives one tunnel whatever its count. Each takes 32 bytes, copied
        // straight over two GroundLines in the order BuildTunnelsFile wrote them.
        for (int32_t k = 0; k < count && 4 + 32u * (k + 1) <= e.bytes.size(); ++k) {
            std::array<GroundLine, 2> pair{};
            std::memcpy(pair.data(), e.bytes.data() + 4 + 32 * k, 32);
            out.push_back(pair);
        }
    }
    return out;
}

std::vector<GroundPoint> ReadCrowd(const BuiltCircuit& circuit) {
    std::vector<GroundPoint> out;
    for (const ResourceEntry& e : circuit.resource) {
        if (e.name != "CROWD.DAT" || e.bytes.size() < 4) continue;
        int32_t count;
        std::memcpy(&count, e.bytes.data(), 4);
        // As for the tunnels, the size limits the count; a point takes 8 bytes.
        for (int32_t k = 0; k < count && 4 + 8u * (k + 1) <= e.bytes.size(); ++k) {
            GroundPoint p;
            std::memcpy(&p, e.bytes.data() + 4 + 8 * k, 8);
            out.push_back(p);
        }
    }
    return out;
}

int32_t NearestSection(const Track& track, double x, double z) {
    double best = 1e30;
    int32_t at = 0;
    for (const Row& row : track.rows) {
        const double d = std::hypot(row.Centre().x - x, row.Centre().z - z);
        // The strict comparison keeps the first of two equally near rows. Without any rows the
        // answer is section 0.
        if (d < best) best = d, at = row.section;
    }
    return at;
}

}  // namespace

const std::vector<std::string>& SceneryTextureNames() {
    return NAMES;
}

std::vector<UVEntry> SceneryUVEntries(size_t textures) {
    std::vector<UVEntry> out;
    // Entry k stands for texture k + 1. Entries::Uv counts on this order, so the entries must lie
    // unbroken in the world's table from the `firstEntry` given to DressCircuit.
    for (size_t k = 0; k < textures; ++k) out.push_back({0, 0, 63, 0, 0, 126, static_cast<uint16_t>(k + 1)});
    return out;
}

// Needs a world file that already holds the track, every texture name and the UV entries, as well
// as a resource list with the splits, tunnel and crowd files, which it reads back. On failure it
// returns false with the reason in `error`.
bool DressCircuit(const CircuitDesign& design, size_t firstEntry, BuiltCircuit& circuit,
                  std::string& error) {
    Track track;
    if (!ReadTrack(circuit.world, track, error)) return false;
    Entries entries{firstEntry, {}};
    {
        char names[64][TEXTURE_NAME_SLOT + 1];
        const int32_t count = ReadWorldTextureNames(circuit.world.data(),
                                                    static_cast<uint32_t>(circuit.world.size()),
                                                    nullptr, names, 64);
        // Texture numbers start at 1, so the name at index 0 becomes 1.
        for (int32_t k = 0; k < count && k < 64; ++k) entries.texture[names[k]] = static_cast<uint16_t>(k + 1);
        // The names SectionPart needs beyond those in NAMES. Checking them here turns a missing
        // one into an error message instead of an exception later.
        for (const char* need : {"tarmac", "kerb", "apron", "grass", "gravel", "wall"})
            if (!entries.texture.count(need)) {
                error = std::string("the world file does not name ") + need;
                return false;
            }
        for (const std::string& need : NAMES)
            if (!entries.texture.count(need)) {
                error = "the world file does not name " + need;
                return false;
            }
    }
    // Columns and rows stand in bytes 2 and 3, where BuildWorldFile puts them.
    const CellMap cells{circuit.world[2], circuit.world[3]};
    const Near near(track);
    // All the draws for the trees come from this one sequence, so an added or removed draw changes
    // every tree after it.
    Random random(static_cast<uint64_t>(design.id) + 77);

    // Tunnels: the sections between the entry and exit lines of the straights built as tunnels
    // (TUNNELS.DAT lists those first, then the roads under bridges).
    std::vector<bool> tunnel(track.sections.size(), false);
    {
        // Only as many lines as there are tunnel straights are used; the later ones in the file
        // are roads under bridges and get no roof.
        size_t tunnels = 0;
        for (const CornerSpec& c : design.corners)
            if (c.edge & EDGE_TUNNEL) ++tunnels;
        const auto lines = ReadTunnels(circuit);
        const auto n = static_cast<int32_t>(track.sections.size());
        for (size_t k = 0; k < tunnels && k < lines.size(); ++k) {
            const GroundLine& in = lines[k][0];
            const GroundLine& out = lines[k][1];
            int32_t a = NearestSection(track, (in.x1 + in.x2) / 2.0, (in.z1 + in.z2) / 2.0);
            const int32_t b = NearestSection(track, (out.x1 + out.x2) / 2.0, (out.z1 + out.z2) / 2.0);
            // Goes forward from the entry section to the exit section, both included, and over the
            // end of the lap: with 40 sections, 38 to 1 marks 38, 39, 0 and 1. The guard ends the
            // walk after one lap.
            for (int32_t guard = 0; guard < n; ++guard, a = (a + 1) % n) {
                tunnel[static_cast<size_t>(a)] = true;
                if (a == b) break;
            }
        }
    }

    // The scenery cells: each cell's ground, then the track sections standing in it.
    std::vector<std::vector<WorldPart>> parts(static_cast<size_t>(cells.columns * cells.rows));
    for (int32_t r = 0; r < cells.rows; ++r)
        for (int32_t c = 0; c < cells.columns; ++c)
            parts[static_cast<size_t>(r * cells.columns + c)].push_back(GroundPart(near, c * CELL, r * CELL, entries));
    for (size_t i = 0; i < track.sections.size(); ++i) {
        const TrackSection& s = *track.sections[i];
        // A section belongs wholly to the cell nearest its origin, even where its road runs on
        // into the next.
        const int32_t cell = cells.CellOf(s.X, s.Z);
        const int32_t cellX = (cell % cells.columns) * CELL, cellZ = (cell / cells.columns) * CELL;
        parts[static_cast<size_t>(cell)].push_back(
            SectionPart(track, static_cast<int32_t>(i), tunnel[i], entries, cellX, cellZ));
    }
    // Nothing below this call may use track.sections or track.block, since they point into the
    // vector that is handed over here. The code that follows keeps to track.rows and track.maxY.
    if (!AddSceneryCells(circuit.world, parts, &error)) return false;

    // The objects: trees all round, grandstands, pit garages, posts, hoardings and bridge piers.
    std::vector<PlacedObject> trees, medium;
    const double treeShare = design.style == CircuitStyle::Street ? 0.25 : 0.75;
    const auto n = track.rows.size();
    for (size_t k = 0; k + 1 < n; k += 3) {
        const Row& row = track.rows[k];
        if (tunnel[static_cast<size_t>(row.section)]) continue;
        const P along = FlatUnit(track.rows[k + 1].Centre() - row.Centre());
        // The direction of travel turned a quarter to the right: (0, 1) gives (1, 0).
        const P right{along.z, -along.x, 0};
        for (int side = -1; side <= 1; side += 2) {
            if (random.Next() > treeShare) continue;
            const P edge = side < 0 ? row.v.front() : row.v.back();
            // From 700 to 4300 beyond the road's edge and up to 600 ahead. On the left side the
            // factor is negative: a draw of 0.5 gives 2500 to the left.
            const P at = edge + right * (side * (700 + random.Next() * 3600)) + along * (random.Next() * 600);
            // The spot is clear of its own row, but another stretch of the track may pass close
            // by.
            if (!near.Clear(at.x, at.z, 800)) continue;
            const uint8_t model = random.Next() < 0.55 ? CONIFER : BROADLEAF;
            trees.push_back(Place(at, near.Ground(at.x, at.z) - GROUND_DROP, model,
                                  static_cast<uint8_t>(random.Next() * 128), 0.8 + random.Next() * 0.6));
        }
    }
    // Grandstands at the crowd's places, facing the nearest road, and beside the first.
    const auto crowd = ReadCrowd(circuit);
    for (size_t k = 0; k < crowd.size(); ++k) {
        const P at{static_cast<double>(crowd[k].x), static_cast<double>(crowd[k].z), 0};
        double best = 1e30;
        P towards{};
        for (const Row& row : track.rows) {
            const double d = Flat(row.Centre() - at);
            if (d < best) best = d, towards = row.Centre() - at;
        }
        const P dir = FlatUnit(towards);
        // The stand is set 1200 behind the crowd's place, away from the road.
        const P back = at - dir * 1200;
        const P side{dir.z, -dir.x, 0};
        // The first place gets three stands in a row and the others one. Stands are 4096 long, so
        // a spacing of 4400 leaves 304 between them.
        for (int32_t j = (k == 0 ? -1 : 0); j <= (k == 0 ? 1 : 0); ++j) {
            const P spot = back + side * (j * 4400.0);
            if (!near.Clear(spot.x, spot.z, 900)) continue;
            medium.push_back(Place(spot, near.Ground(spot.x, spot.z) - GROUND_DROP, GRANDSTAND,
                                   HeadingTowards(dir.x, dir.z)));
        }
    }
    // Pit garages behind the apron: rows near the start line whose pit-side verge is the
    // apron's width.
    {
        GroundLine start{};
        // The first 16 bytes are the start line, as BuildSplitsFile writes it.
        for (const ResourceEntry& e : circuit.resource)
            if (e.name == "SPLITS.DAT" && e.bytes.size() >= 16) std::memcpy(&start, e.bytes.data(), 16);
        const P line{(start.x1 + start.x2) / 2.0, (start.z1 + start.z2) / 2.0, 0};
        size_t startRow = 0;
        double best = 1e30;
        for (size_t k = 0; k < n; ++k) {
            const double d = Flat(track.rows[k].Centre() - line);
            if (d < best) best = d, startRow = k;
        }
        std::vector<double> along(n, 0);  // distance from the start row, either way round
        // Adds up the distances between row centres once round from the start row, which itself
        // stays at 0.
        for (size_t j = 1; j < n; ++j) {
            const size_t k = (startRow + j) % n, before = (startRow + j - 1) % n;
            along[k] = along[before] + Flat(track.rows[k].Centre() - track.rows[before].Centre());
        }
        const double lap = along[(startRow + n - 1) % n];
        double last = -1e9;
        for (size_t j = 0; j < n; ++j) {
            // Starting half a lap back makes s rise steadily from negative to positive. The
            // spacing test against `last` needs that order.
            const size_t k = (startRow + n - n / 2 + j) % n;  // from half a lap back
            // Rows in the second half of the lap count as lying before the start: with a lap of
            // 100000, a row at 95000 has s = -5000.
            const double s = along[k] > lap / 2 ? along[k] - lap : along[k];
            // With 128 units to the metre, garages stay within 200 m of the start line, and 6400
            // between them leaves room for their length of 6000.
            if (std::fabs(s) > 200 * 128 || s - last < 6400) continue;
            const Row& row = track.rows[k];
            // The third vertex from the outside, so the distance to the edge covers two columns. A
            // verge narrower than 12 m is taken not to be the apron.
            const P kerb = design.pitSide > 0 ? row.v[row.v.size() - 3] : row.v[2];
            const P edge = design.pitSide > 0 ? row.v.back() : row.v.front();
            if (Flat(edge - kerb) < 12 * 128) continue;
            const P out = FlatUnit(edge - kerb);
            const P spot = edge + out * 1000;
            if (!near.Clear(spot.x, spot.z, 500)) continue;
            last = s;
            // The doors are on the model's front, so it is turned against `out`, towards the road.
            medium.push_back(Place(spot, near.Ground(spot.x, spot.z) - GROUND_DROP, PIT_BUILDING,
                                   HeadingTowards(-out.x, -out.z)));
        }
    }
    // Marshal posts and hoardings on the outside of the corners; piers under raised road.
    int32_t cornerRows = 0, adverts = 0;
    for (size_t k = 1; k + 1 < n; ++k) {
        const Row& row = track.rows[k];
        const P a = FlatUnit(row.Centre() - track.rows[k - 1].Centre());
        const P b = FlatUnit(track.rows[k + 1].Centre() - row.Centre());
        // Both directions have length 1, so this is the sine of the angle between them; the limit
        // of 0.035 below is about 2 degrees from one row to the next.
        const double turn = a.x * b.z - a.z * b.x;  // > 0 turning left
        const bool tunnelled = tunnel[static_cast<size_t>(row.section)];
        if (std::fabs(turn) > 0.035 && !tunnelled) {
            ++cornerRows;
            // The outside of a left turn is the right edge, which is the last vertex of the row.
            const P edge = turn > 0 ? row.v.back() : row.v.front();
            const P out = FlatUnit(edge - row.Centre());
            // Corner rows are counted over the whole lap, not per corner. Posts fall on the 4th,
            // 13th, 22nd and so on, hoardings on the 1st, 6th, 11th; where both would fall, as on
            // the 31st, the post wins.
            if (cornerRows % 9 == 4) {
                const P spot = edge + out * 380;
                if (near.Clear(spot.x, spot.z, 120))
                    medium.push_back(Place(spot, near.Ground(spot.x, spot.z) - GROUND_DROP,
                                           MARSHAL_POST, HeadingTowards(-out.x, -out.z)));
            } else if (cornerRows % 5 == 1) {
                const P spot = edge + out * 520;
                if (near.Clear(spot.x, spot.z, 200))
                    medium.push_back(Place(spot, near.Ground(spot.x, spot.z) - GROUND_DROP, HOARDING,
                                           HeadingTowards(-out.x, -out.z)));
                ++adverts;
            }
        }
        if (k % 2 == 0) {
            // Ground gives the lowest track vertex nearby plus the drop; taking the drop away
            // again leaves the height of that road itself.
            const double ground = near.Ground(row.Centre().x, row.Centre().z) - GROUND_DROP;
            // The ground under raised road is the road beneath it: piers carry the deck.
            double lowest = -1e18;
            for (const P& v : row.v) lowest = std::max(lowest, v.y);
            const double rise = ground - lowest;
            // Up to 320 units, 2.5 m, the row does not count as raised. Above that both edges get
            // a pier as tall as the gap: a rise of 768 gives scale 0.75. The limit of 1.99 stays
            // inside the one-byte scale.
            if (rise > 320)
                for (const P& v : {row.v.front(), row.v.back()})
                    medium.push_back(Place(v, ground, PIER, 0, std::min(rise / 1024, 1.99)));
        }
    }
    // The trees' file holds the two trees, the other file the rest of the models.
    const std::vector<SceneryModel> models = ObjectModels(entries);
    const std::vector<SceneryModel> treeModels(models.begin(), models.begin() + GRANDSTAND);
    const std::vector<SceneryModel> otherModels(models.begin() + GRANDSTAND, models.end());
    // The second file's models are numbered from 0, so GRANDSTAND becomes 0 and PIER 4. This must
    // come before the file is built.
    for (PlacedObject& o : medium) o.model = static_cast<uint8_t>(o.model - GRANDSTAND);
    std::vector<uint8_t> insts, mediumFile, farFile;
    if (!BuildObjectSetFile(trees, treeModels, insts, &error) ||
        !BuildObjectSetFile(medium, otherModels, mediumFile, &error) ||
        !BuildFarSceneryFile(FarModels(cells, track, entries, static_cast<uint32_t>(design.id)), farFile,
                             &error))
        return false;
    // The resource list, the textures and the backdrop are changed only from here on, after all
    // three files have been built.
    circuit.resource.push_back({"INSTS.DAT", insts});
    circuit.resource.push_back({"MEDIUM.DAT", mediumFile});
    circuit.resource.push_back({"FARSTUFF.DAT", farFile});

    // The scenery's textures in place of the builder's plain ones, and the backdrop.
    for (ResourceEntry& e : circuit.textures) {
        // FOLIAGE.SPR becomes foliage. Names not in NAMES, such as tarmac, keep the image they
        // have.
        std::string name = e.name.substr(0, e.name.find('.'));
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (std::find(NAMES.begin(), NAMES.end(), name) != NAMES.end())
            e.bytes = SceneryTexture(name, design.palette, design.id);
    }
    const CircuitRow* row = CircuitTableRow(design.id);
    const double low = row->DomeLow * 16.0, high = (row->DomeHigh + 12) * 16.0;
    // The image row at which height 0 falls when 64 rows span `low` to `high`. With low = -320 and
    // high = 640 that is 64 * 320 / 960, rounded to 21. The clamp to 20 to 60 leaves room for the
    // skyline above it and some land below.
    const int32_t horizon = static_cast<int32_t>(std::lround(64 * -low / (high - low)));
    circuit.backdrop = Backdrop(row->BackdropLetter, design.palette, std::clamp(horizon, 20, 60));
    return true;
}

}  // namespace tools
