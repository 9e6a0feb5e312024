// The circuit validator: the built files loaded as the race loads them, then checked.
#include "tools/circuit_validator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/display/track_cameras.h"
#include "platform/memory_pool.h"
#include "race/circuit_data.h"
#include "race/circuit_table.h"
#include "race/racing_lines.h"
#include "race/section_groups.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "tools/track_writer.h"

namespace tools {
namespace {

// World units to the metre, so 640 units are 5 m; positions and distances are divided by it to
// give metres.
constexpr double UNITS = 128.0;
// Speeds are stored as world units per step, so Speed * 30 / 128 gives metres per second: a Speed
// of 256 is 60 m/s.
constexpr double STEPS_PER_SECOND = 30.0;
constexpr int32_t HEIGHT_TOLERANCE = 32;   // a node within a quarter metre of the ground
constexpr int32_t BRIDGE_CLEARANCE = 640;  // overlapping sections at least 5 m apart in height
constexpr int32_t LANE_SEPARATION = 385;   // lanes further apart than the drivers' lane test
// Headings run 4096 to the turn, so 64 allows a slot to stand about 5.6 degrees off the track's
// direction.
constexpr int32_t GRID_HEADING_TOLERANCE = 64;
constexpr double LATERAL_LIMIT = 30.0;    // m/s^2 no target speed may ask for more
constexpr double BRAKING_LIMIT = 16.0;    // m/s^2 no fall of the target speeds may ask for more
// By the two scales above this is about 97 m/s, or 349 km/h.
constexpr double SIXTH_GEAR_TOP = 414.0;  // world units per step
// Half a metre. Segments are cut into whole steps, so samples of a longer segment lie from 64 to
// just under 128 units apart; a region half thinner than that along the path could be stepped
// over.
constexpr int32_t SAMPLE_STEP = 64;       // along a path when looking for line crossings
// A trackside camera stands beside the road: this far from the nearest racing-line node at the
// least and at the most, above the ground there; and it watches its zone's nodes from no further.
constexpr double CAMERA_NEAREST = 6.0, CAMERA_FURTHEST = 120.0, CAMERA_REACH = 450.0;  // metres

// Formats a reason into `error` and returns false.
bool Fail(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(std::string& error, const char* format, ...) {
    // Longer reasons are cut to 255 characters. The result is false every time, so a check can end
    // with `return Fail(...)` and set the reason in the same statement.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error = text;
    return false;
}

// Finds an entry by its exact name, case included, and gives the first match or null. The pointer
// leads into the set itself, so it holds only while the set is left unchanged.
const std::vector<uint8_t>* Entry(const std::vector<ResourceEntry>& set, const std::string& name) {
    for (const ResourceEntry& e : set)
        if (e.name == name) return &e.bytes;
    return nullptr;
}

// The memory the loaders take: the pool as it is, or one of our own while there is none.
class PoolScope {
public:
    PoolScope() {
        // A pool that is already set up is shared, not replaced; own_ then stays empty, which is
        // how the destructor tells the two cases apart.
        if (Pool.Base == nullptr) {
            own_.assign(size_t{8} * 1024 * 1024, 0);
            // The size is given in units of 1024 bytes here: 8 * 1024 of them cover the 8 MiB just
            // assigned.
            InitMemoryPool(own_.data(), 8 * 1024);
        }
        // An allocation of nothing marks the present top, to which the destructor returns, giving
        // back whatever the loaders took in between.
        mark_ = AllocMemory(0);
    }
    ~PoolScope() {
        // The top goes back while the pool still has its memory; only then is a pool of our own
        // forgotten, and own_ itself is freed after this body ends.
        SetMemoryTop(mark_);
        if (!own_.empty()) {
            InitMemoryPool(nullptr, 0);
            ForgetMemoryPool();
        }
    }
    // A copy would reset the pool a second time from the same mark, so copying is ruled out.
    PoolScope(const PoolScope&) = delete;
    PoolScope& operator=(const PoolScope&) = delete;

private:
    std::vector<uint8_t> own_;
    uint8_t* mark_ = nullptr;
};

// The loaded tables are left empty whatever the outcome.
struct TablesScope {
    // A copy of the whole record, because ValidateCircuit writes the checked circuit's grid
    // offsets into CurrentCircuit; the destructor puts it back on each way out, failures included.
    CircuitRecord saved = CurrentCircuit;
    ~TablesScope() {
        ClearComputerLines();
        ClearTrackSections();
        CurrentCircuit = saved;
    }
};

struct Ground {
    int32_t height = 0;
    // Callers must test the code before they use the height, which stays 0 when no section was
    // found.
    int32_t code = -1;  // -1: on no section
};

// The ground under a point, on the section nearest in height to y.
Ground GroundExactlyAt(int32_t x, int32_t z, int32_t y) {
    Ground best;
    int64_t bestGap = INT64_MAX;
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        TrackSection& s = TrackSections.Sections[i];
        // The differences are taken in 64 bits and must fit in 16, as the grid search takes
        // section-relative int16 coordinates. Without the range test a far point would wrap round
        // and could seem to lie on the section.
        const int64_t rx = int64_t{x} - s.X, rz = int64_t{z} - s.Z;
        if (rx < INT16_MIN || rx > INT16_MAX || rz < INT16_MIN || rz > INT16_MAX) continue;
        const uint32_t packed = PointInSectionGrid(
            SectionGrid(s), s.Columns, s.Rows, static_cast<int16_t>(rx), static_cast<int16_t>(rz));
        if (packed == 0) continue;
        // The packed answer holds four fields from the low end: 4 bits, 4 bits, 12 bits and 12
        // bits. Zero was taken above as no cell at all.
        SurfaceLocator locator{
            &s, static_cast<int32_t>(packed & 15), static_cast<int32_t>(packed >> 4 & 15),
            static_cast<int32_t>(packed >> 8 & 0xFFF), static_cast<int32_t>(packed >> 20)};
        if (LocateInCell(locator, LongVector{x, z, y}) != 0) continue;
        const int32_t h = GroundHeight(locator);
        // Where two sections lie over one another, y picks the level: with ground at 0 and at
        // -700, a y of -650 has gaps of 650 and 50 and takes the -700. On equal gaps the earlier
        // section stays.
        const int64_t gap = std::llabs(int64_t{h} - y);
        if (gap < bestGap) {
            bestGap = gap;
            best = {h, SurfaceCode(locator)};
        }
    }
    return best;
}

// The same, a unit aside when the point lies exactly on the edge between two sections (the edge
// tests' borrow between x and z puts such a point outside both).
Ground GroundAt(int32_t x, int32_t z, int32_t y) {
    // The point itself comes first, then one unit to either side in z and in x. All five are
    // tried, and a later one replaces an earlier only if its ground is strictly nearer to y, so
    // the exact point wins a tie.
    static constexpr int32_t ASIDE[][2] = {{0, 0}, {0, 1}, {0, -1}, {1, 0}, {-1, 0}};
    Ground best;
    for (const auto& d : ASIDE) {
        const Ground g = GroundExactlyAt(x + d[0], z + d[1], y);
        if (g.code >= 0 && (best.code < 0 || std::abs(g.height - y) < std::abs(best.height - y)))
            best = g;
    }
    return best;
}

bool CheckWorld(const BuiltCircuit& c, std::string& error) {
    if (const char* fault = CheckWorldFile(c.world.data(), static_cast<uint32_t>(c.world.size())))
        return Fail(error, "world.wpc: %s", fault);
    // Both tag searches find the same TRACKDAT, and both count rules give the same sections.
    const char* tag = "TRACKDAT";
    // This search accepts the tag at any byte offset, while FindTag has its own limit and rule.
    // FindTag's pointer lies just past the 8 letters, hence the 8 taken off when the two offsets
    // are compared.
    const auto any = std::search(c.world.begin(), c.world.end(), tag, tag + 8);
    std::vector<uint8_t> copy = c.world;
    const uint8_t* aligned =
        FindTag(copy.data(), static_cast<uint32_t>(copy.size()), TAG_SEARCH_LIMIT, tag);
    if (aligned == nullptr || any == c.world.end() ||
        aligned - copy.data() - 8 != any - c.world.begin())
        return Fail(error, "world.wpc: the TRACKDAT tag is found at two places");
    // Read with memcpy, since the field need not be aligned for a uint32_t. It is the first grid's
    // offset, and the section records must fill the space before it exactly, so it has to be a
    // multiple of their size.
    uint32_t firstGrid;
    std::memcpy(&firstGrid, aligned + 44, 4);
    if (firstGrid % sizeof(TrackSection) != 0)
        return Fail(error, "world.wpc: the section array is not a whole number of records");
    // The texture names the loader reads, each in the TEXTURES set.
    char names[64][TEXTURE_NAME_SLOT + 1];
    // The array has room for 64 names, so the loop below is bounded by 64 as well as by the count
    // that comes back.
    const int32_t count = ReadWorldTextureNames(
        c.world.data(), static_cast<uint32_t>(c.world.size()), nullptr, names, 64);
    if (count == 0) return Fail(error, "world.wpc names no world texture");
    bool sky = false, rain = false, sea = false;
    for (int32_t k = 0; k < count && k < 64; ++k) {
        std::string entry = names[k];
        // These tests use the name as the world file spells it, before it is put in capitals.
        // \"rainsky\" does not begin with \"sky\", so it cannot stand in for the plain sky.
        sky = sky || entry.rfind("sky", 0) == 0;
        rain = rain || entry == "rainsky";
        sea = sea || entry == "sea1";
        // The TEXTURES entries are in capitals, and Entry compares case: \"sea1\" is looked up as
        // \"SEA1.SPR\". The cast to unsigned char is needed because toupper is undefined for
        // negative values.
        for (char& ch : entry) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (Entry(c.textures, entry + ".SPR") == nullptr)
            return Fail(error, "TEXTURES lacks %s.SPR", names[k]);
    }
    if (!sky || !rain || !sea)
        return Fail(error, "world.wpc lacks the sky, rain sky or sea texture");
    return true;
}

// A point on the ground, world units.
struct Point {
    int32_t x, z;
};

// The border of a section's grid, all the way round.
std::vector<Point> Outline(const TrackSection& s) {
    const GridVertex* g = SectionGrid(s);
    // Grid vertices are stored row by row and relative to the section's origin; this turns one
    // into a world point.
    auto at = [&](int32_t r, int32_t c) {
        const GridVertex& v = g[r * s.Columns + c];
        return Point{s.X + v.X, s.Z + v.Z};
    };
    std::vector<Point> out;
    // Each of the four legs stops before its last corner, which the next leg adds, so no corner
    // appears twice: a 3 by 3 grid gives 2 + 2 + 2 + 2 = 8 points. The first point is not repeated
    // at the end; users close the ring themselves.
    for (int32_t c = 0; c < s.Columns - 1; ++c) out.push_back(at(0, c));
    for (int32_t r = 0; r < s.Rows - 1; ++r) out.push_back(at(r, s.Columns - 1));
    for (int32_t c = s.Columns - 1; c > 0; --c) out.push_back(at(s.Rows - 1, c));
    for (int32_t r = s.Rows - 1; r > 0; --r) out.push_back(at(r, 0));
    return out;
}

double Orient(Point a, Point b, Point c) {
    // Twice the signed area of the triangle abc: the sign tells on which side of the line ab the
    // point c lies, and zero means on the line. Doubles are used because the products of world
    // coordinates outgrow 32 bits.
    return (double(b.x) - a.x) * (double(c.z) - a.z) - (double(b.z) - a.z) * (double(c.x) - a.x);
}

// Two outlines overlap when an edge of one cuts an edge of the other (touching is not cutting),
// or one lies wholly inside the other.
bool OutlinesOverlap(const std::vector<Point>& a, const std::vector<Point>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const Point p = a[i], q = a[(i + 1) % a.size()];
        for (size_t j = 0; j < b.size(); ++j) {
            const Point r = b[j], t = b[(j + 1) % b.size()];
            // A cut needs the ends of each edge strictly on opposite sides of the other. A shared
            // corner or an end lying on the other edge makes a product zero and does not count.
            if (Orient(p, q, r) * Orient(p, q, t) < 0 && Orient(r, t, p) * Orient(r, t, q) < 0)
                return true;
        }
    }
    // Even-odd test: counts the polygon's edges that a ray from p towards greater x meets, an odd
    // count meaning inside.
    auto inside = [](const std::vector<Point>& poly, Point p) {
        bool odd = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            const Point u = poly[i], v = poly[j];
            // Comparing with > at both ends counts a corner at p's height once for the two edges
            // that go on past it. It also leaves out level edges, for which the division below
            // would be by zero.
            if ((u.z > p.z) != (v.z > p.z) &&
                p.x < u.x + (double(v.x) - u.x) * (double(p.z) - u.z) / (double(v.z) - u.z))
                odd = !odd;
        }
        return odd;
    };
    // With no edges cutting, one point of each outline is enough to tell whether it lies inside
    // the other. Both outlines must have at least one point.
    return inside(b, a[0]) || inside(a, b[0]);
}

// Every cell winds as the section search expects, every vertex lies in the scenery grid, and
// sections overlap only where one passes over the other.
bool CheckSections(const std::vector<uint8_t>& world, bool crosses, std::string& error) {
    // The world file's bytes 2 and 3 give the size of the scenery grid in cells.
    const int32_t columns = world[2], rows = world[3];
    const int32_t n = TrackSections.Count;
    struct Box {
        int64_t minX, minZ, maxX, maxZ;
        int32_t minY, maxY;
    };
    std::vector<Box> boxes(static_cast<size_t>(n));
    std::vector<std::vector<Point>> outlines(static_cast<size_t>(n));
    int32_t bridged = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        const GridVertex* g = SectionGrid(s);
        // The height range comes from SectionBoundsTable, so BuildSectionBounds must have run for
        // these sections; the x and z range is gathered from the grid's vertices below.
        Box b{INT64_MAX,
              INT64_MAX,
              INT64_MIN,
              INT64_MIN,
              SectionBoundsTable[i].MinY,
              SectionBoundsTable[i].MaxY};
        for (int32_t k = 0; k < s.Columns * s.Rows; ++k) {
            const int64_t x = int64_t{s.X} + g[k].X, z = int64_t{s.Z} + g[k].Z;
            b.minX = std::min(b.minX, x);
            b.maxX = std::max(b.maxX, x);
            b.minZ = std::min(b.minZ, z);
            b.maxZ = std::max(b.maxZ, z);
        }
        // Cells are 16384 units (128 m) square, and the first is centred on the origin, so the
        // grid begins at -8192. With 10 columns x may run from -8192 up to, but not including,
        // 155648.
        if (b.minX < -8192 || b.minZ < -8192 || b.maxX >= columns * 16384 - 8192 ||
            b.maxZ >= rows * 16384 - 8192)
            return Fail(error, "section %d lies outside the scenery grid", i);
        boxes[static_cast<size_t>(i)] = b;
        outlines[static_cast<size_t>(i)] = Outline(s);
        for (int32_t r = 0; r + 1 < s.Rows; ++r) {
            for (int32_t c = 0; c + 1 < s.Columns; ++c) {
                const GridVertex& a = g[r * s.Columns + c];
                const GridVertex& bb = g[r * s.Columns + c + 1];
                const GridVertex& cc = g[(r + 1) * s.Columns + c + 1];
                const GridVertex& d = g[(r + 1) * s.Columns + c];
                // The mean of the four corners serves as the cell's middle. The sums are made in
                // int, so only the mean has to fit in 16 bits.
                const int16_t px = static_cast<int16_t>((a.X + bb.X + cc.X + d.X) / 4);
                const int16_t pz = static_cast<int16_t>((a.Z + bb.Z + cc.Z + d.Z) / 4);
                const PackedPoint pa = PackPoint(a.X, a.Z), pb = PackPoint(bb.X, bb.Z);
                const PackedPoint pc = PackPoint(cc.X, cc.Z), pd = PackPoint(d.X, d.Z);
                const PackedPoint p = PackPoint(px, pz);
                // The middle must lie strictly on the inner side of all four edges taken in turn.
                // A cell wound the other way gives negative values, and one with an edge of no
                // length gives zero; both are refused.
                if (Cross2D(pa, pb, p) <= 0 || Cross2D(pb, pc, p) <= 0 || Cross2D(pc, pd, p) <= 0 ||
                    Cross2D(pd, pa, p) <= 0)
                    return Fail(error, "cell (%d, %d) of section %d winds the wrong way", c, r, i);
            }
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        // Neighbours share a border and may bend into one another's boxes, so pairs start two
        // apart.
        for (int32_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // the lap's last section meets its first
            const Box& a = boxes[static_cast<size_t>(i)];
            const Box& b = boxes[static_cast<size_t>(j)];
            // A cheap test that spares most distant pairs the edge-by-edge comparison; boxes that
            // only touch are passed over too.
            if (a.maxX <= b.minX || b.maxX <= a.minX || a.maxZ <= b.minZ || b.maxZ <= a.minZ)
                continue;
            const bool overlap =
                OutlinesOverlap(outlines[static_cast<size_t>(i)], outlines[static_cast<size_t>(j)]);
            if (!overlap) continue;
            // The pair fails when neither section clears the other by 640 units. Heights of 0 to
            // 100 against -800 to -700 leave 0 - (-700) = 700, enough for a bridge.
            if (a.minY - b.maxY < BRIDGE_CLEARANCE && b.minY - a.maxY < BRIDGE_CLEARANCE)
                return Fail(error, "sections %d and %d overlap on one level", i, j);
            ++bridged;
        }
    }
    // Only the circuit that crosses itself has a bridge, and it has one.
    if ((bridged > 0) != crosses)
        return Fail(error, "%d pairs of sections pass over one another", bridged);
    if (!crosses) return true;
    // The race groups the sections of the crossing: each grouped section lies over or under a
    // section of the other group from another part of the lap, not a neighbour on a slope.
    GroupMeshBounds(TrackSections.Sections, n);
    // LevelGroup is what GroupMeshBounds has just written into the sections; 0 marks a section in
    // no group.
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t group = TrackSections.Sections[i].LevelGroup;
        if (group == 0) continue;
        bool real = false;
        for (int32_t j = 0; j < n && !real; ++j) {
            const uint32_t other = TrackSections.Sections[j].LevelGroup;
            // The distance counted the shorter way round the lap: with 100 sections, 1 and 99 are
            // 2 apart, not 98. It must be over 3 for the other section to count as another part of
            // the lap.
            const int32_t apart = std::min(std::abs(i - j), n - std::abs(i - j));
            const Box& a = boxes[static_cast<size_t>(i)];
            const Box& b = boxes[static_cast<size_t>(j)];
            real = other != 0 && other != group && apart > 3 && a.maxX >= b.minX &&
                   b.maxX >= a.minX && a.maxZ >= b.minZ && b.maxZ >= a.minZ;
        }
        if (!real) return Fail(error, "section %d is grouped with a neighbour on a slope", i);
    }
    return true;
}

// How often a path crosses a region from its 1 half to its -1 half, and back.
struct Crossings {
    // inside counts the samples that fall in either half, so it shows that a path touches a region
    // even where it does not cross it.
    int32_t forward = 0, backward = 0, inside = 0;
};
Crossings CountCrossings(const std::vector<Point>& path, bool closed, const SplitRegion& region) {
    Crossings out;
    // The half the previous sample lay in, 0 when it lay outside. A crossing is counted only
    // between two successive samples, so a path that leaves the region and comes back in on the
    // other half adds nothing.
    int8_t side = 0;
    bool first = true;
    // An open path must hold at least one point, as size() - 1 would wrap round on an empty one.
    const size_t segments = closed ? path.size() : path.size() - 1;
    for (size_t k = 0; k < segments; ++k) {
        const Point a = path[k], b = path[(k + 1) % path.size()];
        const double length = std::hypot(double(b.x) - a.x, double(b.z) - a.z);
        // At least one sample even for a segment of no length, which also keeps the division by
        // steps sound. A segment of 200 units gives 3 samples, at 0, 66 and 133 units; its end is
        // sampled as the start of the next segment.
        const int32_t steps = std::max(1, static_cast<int32_t>(length / SAMPLE_STEP));
        for (int32_t t = 0; t < steps; ++t) {
            const int32_t x = static_cast<int32_t>(a.x + (double(b.x) - a.x) * t / steps);
            const int32_t z = static_cast<int32_t>(a.z + (double(b.z) - a.z) * t / steps);
            const int8_t now = PointInRegion(x, z, region);
            if (now != 0) ++out.inside;
            if (!first && side == 1 && now == -1) ++out.forward;
            if (!first && side == -1 && now == 1) ++out.backward;
            side = now;
            first = false;
        }
    }
    // A closed path ends where it began.
    if (closed && !path.empty()) {
        // The loop stops a step short of the first point, so a crossing within that last step is
        // counted here.
        const int8_t now = PointInRegion(path[0].x, path[0].z, region);
        if (side == 1 && now == -1) ++out.forward;
        if (side == -1 && now == 1) ++out.backward;
    }
    return out;
}

// One lane's nodes in lap order, without the first repeated at the end; it is meant to be counted
// as a closed path.
std::vector<Point> LanePath(int32_t lane) {
    std::vector<Point> path;
    for (int32_t s = 0; s < FileSectionCount; ++s)
        path.push_back({LineSections[s].Lanes[lane].X, LineSections[s].Lanes[lane].Z});
    return path;
}

// An open path. It takes in the track nodes where the lane leaves and rejoins, so the pit lines
// are also found if they lie on the joining stretches.
std::vector<Point> PitPath() {
    std::vector<Point> path = {{PitEntryNode->X, PitEntryNode->Z}};
    for (int32_t k = 0; k < PitNodeCount; ++k)
        path.push_back({PitLaneNodes[k].X, PitLaneNodes[k].Z});
    path.push_back({PitExitNode->X, PitExitNode->Z});
    return path;
}

// Checks the loaded lines against the installed sections, so both must be in their tables first,
// and PrepPitLane must have run before the pit nodes and boxes are looked at.
bool CheckLines(std::string& error) {
    if (SectionCount != FileSectionCount)
        return Fail(error, "the last line section repeats the first");
    const int32_t n = FileSectionCount;
    for (int32_t s = 0; s < n; ++s) {
        const LineSection& section = LineSections[s];
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            const LineNode& node = section.Lanes[lane];
            const Ground g = GroundAt(node.X, node.Z, node.Y);
            // Code 0 is the tarmac. The test also catches the -1 of a point on no section, so the
            // height compared next is a real one.
            if (g.code != 0)
                return Fail(error, "lane %d of line section %d at (%d, %d) is not on the tarmac",
                            lane, s, node.X, node.Z);
            if (std::abs(g.height - node.Y) > HEIGHT_TOLERANCE)
                return Fail(error, "lane %d of line section %d is %d off the ground", lane, s,
                            node.Y - g.height);
        }
        // TrackT falls from lane 0 to lane 2, so the differences are taken in that order and a
        // swapped pair fails as well. Values of 800, 400 and 0 pass, each gap being 400.
        if (section.Lanes[0].TrackT - section.Lanes[1].TrackT <= LANE_SEPARATION ||
            section.Lanes[1].TrackT - section.Lanes[2].TrackT <= LANE_SEPARATION)
            return Fail(error, "the lanes of line section %d are not apart across the track", s);
        // The gate of each section: its lane-1 node lies on it, the next one ahead of it.
        const LineNode& middle = section.Lanes[1];
        // A track position holds the section number above the low 12 bits and the way through the
        // section, in 4096ths, within them.
        const uint32_t here =
            FindTrackPosition(middle.X, middle.Z, s, static_cast<uint32_t>(s) << 12);
        const uint32_t gate = static_cast<uint32_t>(s) << 12;
        const uint32_t lap = static_cast<uint32_t>(n) << 12;
        // The shorter way round the lap, so that a reading just behind gate 0 counts as near it.
        // With 100 sections the lap is 409600: a reading of 409590 for gate 0 is 10 off, not
        // 409590. The limit of 64 is a 64th of a section.
        const uint32_t off = std::min((here - gate + lap) % lap, (gate - here + lap) % lap);
        if (off > 64) return Fail(error, "line section %d does not lie on its own gate", s);
    }
    // A point driven round the racing line moves forward through the gates all the lap.
    uint32_t previous = 0;
    // Counts each time the position falls. Passing the start line does so once; a step backwards
    // anywhere else adds another, so any total but 1 is refused.
    int32_t wraps = 0;
    for (int32_t s = 0; s < n; ++s) {
        const LineNode* a = nullptr;
        // The racing line moves from lane to lane, and in each section it is the node whose Cost
        // is 0.
        for (const LineNode& node : LineSections[s].Lanes)
            if (node.Cost == 0) a = &node;
        const LineNode* b = NextNode(a);
        for (int32_t k = 0; k < 8; ++k) {
            // Eight points from this node towards the next, leaving out the next node, which
            // begins the following section's run. Each search starts from the position found
            // before, as for a car under way.
            const int32_t x = a->X + (b->X - a->X) * k / 8, z = a->Z + (b->Z - a->Z) * k / 8;
            const uint32_t p = FindTrackPosition(x, z, s, previous);
            if (p < previous) ++wraps;
            previous = p;
        }
    }
    // Back past the start line.
    const LineNode& home = LineSections[0].Lanes[1];
    // The loop ends an eighth of a segment short of section 0. This point lies an eighth past it
    // on lane 1, so it brings in the wrap at the start line.
    const LineNode& on = LineSections[1].Lanes[1];
    const int32_t homeX = home.X + (on.X - home.X) / 8, homeZ = home.Z + (on.Z - home.Z) / 8;
    if (FindTrackPosition(homeX, homeZ, 0, previous) < previous) ++wraps;
    if (wraps != 1)
        return Fail(error, "the racing line wraps round the gates %d times a lap", wraps);

    // The pit lane: on the ground, its nodes a sensible way apart, the boxes beside them.
    for (int32_t k = 0; k < PitNodeCount; ++k) {
        const LineNode& node = PitLaneNodes[k];
        const Ground g = GroundAt(node.X, node.Z, node.Y);
        // Codes 0 to 2 are accepted as paved here, where the racing lanes had to have 0.
        if (g.code < 0 || g.code > 2 || std::abs(g.height - node.Y) > HEIGHT_TOLERANCE)
            return Fail(error, "pit-lane node %d is not on the paved ground", k);
        if (PrevNode(&node) == nullptr) return Fail(error, "pit-lane node %d has no section", k);
        const LineNode* next = NextNode(&node);
        const double gap = std::hypot(double(next->X) - node.X, double(next->Z) - node.Z) / UNITS;
        if (gap < 4 || gap > 30)
            return Fail(error, "pit-lane node %d is %.1f m from the next", k, gap);
    }
    for (int32_t k = 0; k < PIT_BOX_COUNT; ++k) {
        const LineNode& box = PitBoxes[k];
        const Ground g = GroundAt(box.X, box.Z, box.Y);
        if (g.code < 0 || g.code > 2 || std::abs(g.height - box.Y) > HEIGHT_TOLERANCE)
            return Fail(error, "pit box %d is not on the paved ground", k);
        // Alt1 of a pit box leads to its node in the pit lane, which may be at most 8 m away.
        const LineNode* beside = Alt1Node(&box);
        if (std::hypot(double(beside->X) - box.X, double(beside->Z) - box.Z) > 8 * UNITS)
            return Fail(error, "pit box %d is not beside its pit-lane node", k);
    }
    return true;
}

// Menger radius of three nodes, metres (huge on a straight).
double RadiusOf(const LineNode& a, const LineNode& b, const LineNode& c) {
    // Metres throughout, so the radius can be used directly with limits in m/s^2.
    const double ax = a.X / UNITS, az = a.Z / UNITS, bx = b.X / UNITS, bz = b.Z / UNITS;
    const double cx = c.X / UNITS, cz = c.Z / UNITS;
    const double cross = (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
    const double d =
        std::hypot(bx - ax, bz - az) * std::hypot(cx - bx, cz - bz) * std::hypot(ax - cx, az - cz);
    // The radius is the product of the sides over four times the area, and cross is already twice
    // the area. Sides 3, 4 and 5 give 60 / (2 * 12) = 2.5. Nodes in a line, or two at one place,
    // have no area and count as a straight.
    return std::fabs(cross) < 1e-9 ? 1e9 : d / (2 * std::fabs(cross));
}

// Tests each lane on its own, node by node, with the neighbours taken round the end of the lap:
// the speed against the gearing, against the corner through the three nodes, and against the
// braking needed to reach the next node's speed.
bool CheckSpeeds(std::string& error) {
    const int32_t n = FileSectionCount;
    for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
        for (int32_t s = 0; s < n; ++s) {
            const LineNode& a = LineSections[(s + n - 1) % n].Lanes[lane];
            const LineNode& b = LineSections[s].Lanes[lane];
            const LineNode& c = LineSections[(s + 1) % n].Lanes[lane];
            const double v = b.Speed * STEPS_PER_SECOND / UNITS,
                         next = c.Speed * STEPS_PER_SECOND / UNITS;
            if (b.Speed <= 0 || b.Speed > SIXTH_GEAR_TOP)
                return Fail(error, "lane %d of line section %d asks for speed %d", lane, s,
                            b.Speed);
            // The racing line cuts across the lanes, so its corners are wider than the lane's.
            const double allowance = b.Cost == 0 ? 1.6 : 1.02;
            // From v^2 = a * r, with half a metre per second to spare. A radius of 120 m gives
            // sqrt(30 * 120) = 60 m/s, so a lane may ask for 61.7 and the racing line for 96.5.
            if (v > allowance * std::sqrt(LATERAL_LIMIT * RadiusOf(a, b, c)) + 0.5)
                return Fail(error, "lane %d of line section %d is faster than its corner allows",
                            lane, s);
            const double run = std::hypot(double(c.X) - b.X, double(c.Z) - b.Z) / UNITS;
            // From v^2 - u^2 = 2 * a * s. Slowing from 60 to 50 m/s takes off 1100, which needs a
            // run of at least (1100 - 4) / 32 = 34.25 m. Where the speed rises the left side is
            // negative and the test passes.
            if (v * v - next * next > 2 * BRAKING_LIMIT * run + 4)
                return Fail(error,
                            "lane %d of line section %d brakes harder than a car can (%.1f to %.1f "
                            "m/s in %.1f m)",
                            lane, s, v, next, run);
        }
    }
    return true;
}

// Counts how each lane and the pit lane cross the regions read from the data files, so those files
// and the computer lines must be loaded first. The direction matters: a line turned round would be
// crossed the wrong way and fail.
bool CheckDataLines(int32_t id, std::string& error) {
    for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
        const std::vector<Point> path = LanePath(lane);
        const struct {
            const char* name;
            const SplitRegion* region;
        } lines[] = {{"start line", &StartLine},
                     {"split 1", &Split1Line},
                     {"split 2", &Split2Line},
                     {"finish line", &FinishLine}};
        for (const auto& line : lines) {
            const Crossings c = CountCrossings(path, true, *line.region);
            if (c.forward != 1 || c.backward != 0)
                return Fail(error, "lane %d crosses the %s %d times forward and %d back", lane,
                            line.name, c.forward, c.backward);
        }
        // The pit lines lie off the track: nobody on it is steered into the pits.
        if (CountCrossings(path, true, PitEntryLine).inside != 0 ||
            CountCrossings(path, true, PitExitLine).inside != 0)
            return Fail(error, "lane %d runs through a pit line", lane);
        for (int32_t t = 0; t < TunnelCount; ++t) {
            const Crossings in = CountCrossings(path, true, TunnelLinesA[t]);
            const Crossings out = CountCrossings(path, true, TunnelLinesB[t]);
            // The region of the second line is turned round: leaving the tunnel goes -1 to 1.
            const bool once = in.forward == 1 && out.backward == 1;
            // The region test takes only x and z. On circuit 15, whose lap passes over itself, a
            // lane may therefore meet a tunnel's line on either level, and further crossings are
            // allowed.
            const bool bridged = id == 15 && in.forward >= 1 && out.backward >= 1;
            if (!once && !bridged)
                return Fail(error, "lane %d does not pass once through tunnel %d", lane, t);
        }
    }
    const std::vector<Point> pit = PitPath();
    const Crossings in = CountCrossings(pit, false, PitEntryLine);
    const Crossings out = CountCrossings(pit, false, PitExitLine);
    if (in.forward != 1 || in.backward != 0)
        return Fail(error, "the pit lane misses its entry line");
    // The exit line lies turned round like a tunnel's second line, so leaving the pits counts as
    // backward.
    if (out.backward != 1 || out.forward != 0)
        return Fail(error, "the pit lane misses its exit line");
    if (CountCrossings(pit, false, StartLine).forward != 1)
        return Fail(error, "the pit lane does not cross the start line");
    return true;
}

// The body's heading of a driver's heading: (2048 - h) mod 4096.
int32_t BodyHeading(int32_t driverHeading) {
    // The remainder keeps the sign of its left side in C++, hence the second step that brings it
    // into 0 to 4095: a heading of 3000 gives -952, then 3144.
    return ((2048 - driverHeading) % 4096 + 4096) % 4096;
}

// Places each slot on the lap and tests its ground, its heading and, for the race grid, its order.
// GRIDPOS.DAT must have been read with this circuit's offsets.
bool CheckGrid(std::string& error) {
    // Higher than any position, so the first slot passes the order test.
    uint32_t previous = UINT32_MAX;
    for (int32_t slot = 0; slot < GRID_SLOT_COUNT; ++slot) {
        // Slots 0 to 25 are the race grid and those from 30 on stand in the pit lane; the four
        // between are not checked.
        if (slot >= 26 && slot <= 29) continue;
        const GridSlot& g = GridSlots[slot];
        // The search starts in the lap's last section, since the race grid stands behind the start
        // line.
        const uint32_t at = FindTrackPosition(g.X, g.Z, FileSectionCount - 1,
                                              static_cast<uint32_t>(FileSectionCount - 1) << 12);
        const LineNode& beside = LineSections[at >> 12].Lanes[1];
        // A slot is checked by x and z, so the height of the lane beside it picks the level of
        // ground meant.
        const Ground ground = GroundAt(g.X, g.Z, beside.Y);
        const bool pit = slot >= 30;
        if (pit ? (ground.code != 0 && ground.code != 2) : ground.code != 0)
            return Fail(error, "grid slot %d is not on the %s", slot, pit ? "pit lane" : "tarmac");
        int32_t turn = (g.Heading - BodyHeading(beside.Heading)) % 4096;
        // Brings the difference into half a turn either way, so headings on both sides of 0
        // compare as close: 4090 against 10 gives 4080, then -16.
        if (turn > 2048) turn -= 4096;
        if (turn < -2048) turn += 4096;
        if (std::abs(turn) > GRID_HEADING_TOLERANCE)
            return Fail(error, "grid slot %d faces %d off the track", slot, turn);
        if (pit) continue;
        // The race grid lies behind the start line, each slot behind the one before.
        if ((at >> 12) < static_cast<uint32_t>(FileSectionCount / 2) || at >= previous)
            return Fail(error, "grid slot %d is out of order behind the start line", slot);
        if (slot > 0) {
            const GridSlot& before = GridSlots[slot - 1];
            if (std::hypot(double(g.X) - before.X, double(g.Z) - before.Z) < 4 * UNITS)
                return Fail(error, "grid slots %d and %d are too close", slot - 1, slot);
        }
        previous = at;
    }
    return true;
}

// CAMERAS.DAT as the race reads it: within its limits, every zone's camera there, every camera
// beside the road, and every node of the racing lanes and the pit lane inside a zone whose camera
// is near enough to show the car there.
bool CheckCameras(const std::vector<uint8_t>& bytes, std::string& error) {
    // Clears what an earlier circuit may have left, so the checks below see this file's cameras
    // and zones.
    ResetTrackCameras();
    if (!ReadTrackCameras(bytes.data(), static_cast<uint32_t>(bytes.size())))
        return Fail(error, "CAMERAS.DAT is refused");
    auto count = [&](size_t at) {
        int32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const int32_t cameras = count(0);
    // The zone count follows the last camera record, so its place depends on the number of
    // cameras.
    const int32_t zones = count(4 + CAMERA_RECORD_BYTES * static_cast<uint32_t>(cameras));
    if (cameras < 1 || cameras > TRACK_CAMERA_LIMIT || zones < 1 || zones > CAMERA_BOX_LIMIT)
        return Fail(error, "CAMERAS.DAT has %d cameras and %d zones", cameras, zones);
    // Must come before the search further down, which uses Camera as an index into TrackCameras.
    for (int32_t j = 0; j < ClosingBox; ++j)
        if (CameraBoxes[j].Camera < 0)
            return Fail(error, "CAMERAS.DAT: zone %d names no camera there is", j);
    std::vector<const LineNode*> nodes;
    for (int32_t s = 0; s < FileSectionCount; ++s)
        for (const LineNode& node : LineSections[s].Lanes) nodes.push_back(&node);
    for (int32_t k = 0; k < PitNodeCount; ++k) nodes.push_back(&PitLaneNodes[k]);
    for (int32_t i = 0; i < TrackCameraCount; ++i) {
        const TrackCamera& cam = TrackCameras[i];
        double nearest = 1e18;
        const LineNode* closest = nullptr;
        for (const LineNode* node : nodes) {
            // Cameras hold z with the opposite sign to the nodes, so the sum is the difference: a
            // node at 5000 and a camera at -5000 are level in z.
            const double d = std::hypot(double(node->X) - cam.X, double(node->Z) + cam.Z);
            if (d < nearest) {
                nearest = d;
                closest = node;
            }
        }
        if (nearest < CAMERA_NEAREST * UNITS || nearest > CAMERA_FURTHEST * UNITS)
            return Fail(error, "CAMERAS.DAT: camera %d stands %.0f m from the road", i,
                        nearest / UNITS);
        // Heights grow downwards, so a camera above the road has the smaller Y.
        if (closest != nullptr && cam.Y >= closest->Y)
            return Fail(error, "CAMERAS.DAT: camera %d is not above the ground", i);
    }
    for (const LineNode* node : nodes) {
        bool seen = false;
        for (int32_t j = 0; j < ClosingBox && !seen; ++j) {
            const CameraBox& box = CameraBoxes[j];
            // The zones use the cameras' sign for z, with Z[2] as the lower limit and Z[0] as the
            // upper.
            const int32_t z = -node->Z;
            if (node->X < box.X[0] || node->X > box.X[1] || z < box.Z[2] || z > box.Z[0]) continue;
            const TrackCamera& cam = TrackCameras[box.Camera];
            // Zones may overlap: one that holds the node with its camera too far off does not fail
            // it, as a later zone may still show it.
            seen = std::hypot(double(node->X) - cam.X, double(node->Z) + cam.Z) <=
                   CAMERA_REACH * UNITS;
        }
        if (!seen)
            return Fail(error, "CAMERAS.DAT: no camera shows a car at (%d, %d)", node->X, node->Z);
    }
    return true;
}

}  // namespace

// Installs the circuit in the race's own tables and checks it in the order the data depend on one
// another: world file, sections, computer lines, then the data files and cameras, which are tested
// against the lines. The first fault ends it with its reason in `error`. It works on global
// tables, so it must not run while a race is using them.
bool ValidateCircuit(const BuiltCircuit& c, int32_t id, std::string& error) {
    const CircuitRow* row = CircuitTableRow(id);
    if (row == nullptr) return Fail(error, "no circuit %d", id);
    PoolScope pool;
    // Declared after the pool so that it is undone first: the tables are emptied while the memory
    // they were loaded into still exists.
    TablesScope tables;
    if (!CheckWorld(c, error)) return false;

    // Installing the sections needs bytes it may write to, and the built circuit is const, so a
    // copy is handed over.
    std::vector<uint8_t> world = c.world;
    if (FindTrackData(world.data(), static_cast<uint32_t>(world.size())) <= 0)
        return Fail(error, "world.wpc: its sections cannot be installed");
    // Fills the table from which CheckSections takes its heights.
    BuildSectionBounds();
    if (!CheckSections(world, id == 15, error)) return false;

    const std::vector<uint8_t>* lines = Entry(c.resource, c.directory + ".AI");
    if (lines == nullptr) return Fail(error, "RESOURCE lacks %s.AI", c.directory.c_str());
    if (!LoadComputerLines(lines->data(), static_cast<uint32_t>(lines->size()), 100, 30)) {
        // The loader only says yes or no, so the checker is asked for the reason; where it finds
        // none the message says just \"not loaded\".
        const char* fault = CheckComputerLines(lines->data(), static_cast<uint32_t>(lines->size()));
        return Fail(error, "%s.AI: %s", c.directory.c_str(), fault ? fault : "not loaded");
    }
    PrepPitLane();
    if (!CheckLines(error) || !CheckSpeeds(error)) return false;
    const double lapMetres = LapLength / UNITS;
    // ReferenceLap is in milliseconds. A lap of 5000 m in 90000 ms averages 55.6 m/s, inside the
    // 40 to 65 m/s (144 to 234 km/h) allowed.
    const double average = lapMetres / (row->ReferenceLap / 1000.0);
    if (average < 40 || average > 65)
        return Fail(error, "a %.0f m lap in %d ms averages %.0f km/h", lapMetres, row->ReferenceLap,
                    average * 3.6);

    // The data files, read with the circuit's grid offsets.
    CurrentCircuit.GridSide = row->GridSide;
    CurrentCircuit.GridForward = row->GridForward;
    const char* files[] = {"SPLITS.DAT", "GRIDPOS.DAT", "PITS.DAT", "TUNNELS.DAT", "CROWD.DAT"};
    // Paired with the names above by index, so both lists must keep the same order, and the loop's
    // 5 must match their length.
    void (*readers[])(const uint8_t*, uint32_t) = {ReadSplits, ReadGridPositions, ReadPitLines,
                                                   ReadTunnels, ReadCrowdNulls};
    for (int32_t k = 0; k < 5; ++k) {
        const std::vector<uint8_t>* bytes = Entry(c.resource, files[k]);
        if (bytes == nullptr) return Fail(error, "RESOURCE lacks %s", files[k]);
        readers[k](bytes->data(), static_cast<uint32_t>(bytes->size()));
    }
    // Circuits 4 and 15 must have a tunnel. On the others none is demanded, but CheckDataLines
    // tests those that are there.
    if ((id == 4 || id == 15) && TunnelCount == 0) return Fail(error, "the circuit has no tunnel");
    if (CrowdCount == 0) return Fail(error, "the circuit has no crowd");
    if (!CheckDataLines(id, error) || !CheckGrid(error)) return false;
    const std::vector<uint8_t>* cameras = Entry(c.resource, "CAMERAS.DAT");
    if (cameras == nullptr) return Fail(error, "RESOURCE lacks CAMERAS.DAT");
    return CheckCameras(*cameras, error);
}

}  // namespace tools
