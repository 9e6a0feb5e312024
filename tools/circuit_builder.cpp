// The circuit builder: centre line, cross-section, track sections, racing lines, pit lane and the
// circuit data files, from a polygon of rounded corners.
#include "tools/circuit_builder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "race/circuit_table.h"
#include "race/racing_lines.h"
#include "tools/cameras_writer.h"
#include "tools/circuit_files_writer.h"
#include "tools/circuit_scenery.h"
#include "tools/track_writer.h"
#include "tools/world_textures.h"

namespace tools {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double UNITS = 128.0;  // world units to the metre
constexpr double STEPS_PER_SECOND = 30.0;

// The cross-section.
constexpr double KERB = 1.0;         // the strip between the tarmac and the verge
constexpr double LANE_INSET = 2.2;   // lanes 0 and 2 lie this far inside the tarmac's edges
constexpr double MIN_VERGE = 0.6;    // the narrowest verge before the wall
constexpr double INSIDE_ROOM = 2.5;  // what a corner's inner verge leaves before its centre
constexpr double APRON = 16.5;       // the pit apron beyond the kerb
constexpr double FAST_LANE = 5.0;    // the pit lane, beyond the kerb
constexpr double BOX_LANE = 10.5;    // the boxes, beyond the kerb
constexpr double BLEND = 30.0;       // verges, banking and widths change over this length
constexpr double KERB_REACH = 15.0;  // kerbs run on this far past each corner
constexpr int32_t ACROSS = 11;       // vertices across a section

// Rows and sections of the track.
constexpr double STRAIGHT_ROW = 8.0;
constexpr double ARC_ROW_DEGREES = 4.0;
constexpr double SECTION_LENGTH = 32.0;

// The racing lines.
constexpr double LINE_SPACING = 14.5;
constexpr int BAND_ITERATIONS = 700;  // over-relaxed passes that pull the racing line tight
constexpr double BAND_RELAXATION = 1.8;
constexpr double LATERAL_GRIP = 27.0;  // m/s^2 the cars hold through a corner
constexpr double BRAKING = 14.0;       // m/s^2 the target speeds fall by before a corner
constexpr double TOP_SPEED = 88.0;     // m/s, short of sixth gear's 97
constexpr double PIT_SPEED = 22.0;

// The pit lane, in metres from the start line (negative before it).
constexpr double PIT_LEAVES = -192.0;    // the pit lane leaves the track here...
constexpr double PIT_REACHED = -84.0;    // ...is in its lane from here, where box 0 stands...
constexpr double PIT_RETURNS = 96.0;     // ...leaves its lane from here...
constexpr double PIT_REJOINS = 204.0;    // ...and is back on the track here
constexpr double PIT_STEP = 12.0;        // between pit-lane nodes and between boxes
constexpr double PIT_APRON_RAMP = 30.0;  // the apron is full width this far before and after
constexpr double GRID_FIRST = 6.0;       // pole position behind the start line
constexpr double GRID_STEP = 8.0;
constexpr double GRID_OFF_LINE = 0.25;            // metres
constexpr double PLAYER_SLOTS[2] = {84.0, 96.0};  // slot 31 and slot 30, in the pit lane
// The trackside cameras: stretches of the lap (one zone and one camera each), how far the zones
// reach past their stretch and beyond the verges, and where the cameras stand (metres).
constexpr int32_t TRACKSIDE_STRETCHES = 40;
constexpr double ZONE_OVERLAP = 4.0, ZONE_SAMPLE = 2.0, ZONE_MARGIN = 10.0;
constexpr double CAMERA_SET_BACK = 14.0, CAMERA_HEIGHT = 6.0;

const std::vector<std::string> TEXTURE_NAMES = {"tarmac", "kerb", "apron", "grass",   "gravel",
                                                "wall",   "sky0", "sky1",  "rainsky", "sea1"};

// Surface codes of the cells, which are also their UV entries (texture = code + 1).
enum : uint8_t { TARMAC = 0, KERB_CODE = 1, PAVED = 2, GRASS = 3, GRAVEL = 4 };

struct Vec {
    double x = 0, z = 0;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.z - b.z};
}
Vec operator*(Vec a, double k) {
    return {a.x * k, a.z * k};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.z * b.z;
}
double Length(Vec a) {
    return std::sqrt(Dot(a, a));
}
// Heading h moves along (sin h, cos h); the right of it (lane 0's side) is (cos h, -sin h).
Vec Forward(double h) {
    return {std::sin(h), std::cos(h)};
}
Vec Right(double h) {
    return {std::cos(h), -std::sin(h)};
}
double HeadingOf(Vec d) {
    return std::atan2(d.x, d.z);
}
double WrapAngle(double a) {
    while (a > PI) a -= 2 * PI;
    while (a <= -PI) a += 2 * PI;
    return a;
}
double Smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}
int32_t Units(double metres) {
    return static_cast<int32_t>(std::lround(metres * UNITS));
}
int16_t SpeedUnits(double metresPerSecond) {
    return static_cast<int16_t>(std::lround(metresPerSecond * UNITS / STEPS_PER_SECOND));
}
// A driver's heading (moving along (sin h, -cos h), 4096 per turn) for a direction.
int16_t DriverHeading(Vec d) {
    double h = std::atan2(d.x, -d.z) / (2 * PI) * 4096;
    if (h < 0) h += 4096;
    return static_cast<int16_t>(std::lround(h) & 4095);
}

// One piece of the centre line: a straight (the edge leaving a corner) or a corner's arc.
struct Piece {
    bool arc = false;
    int32_t corner = 0;  // the corner of the arc, or the corner the straight leaves
    double u0 = 0, length = 0;
    Vec start;
    double heading = 0;
    double curvature = 0;  // 1 / radius, positive turning right
};

struct Pose {
    Vec at;
    double heading = 0;
    int32_t piece = 0;
};

// What lies beside the tarmac on one side: the verge's width and kind.
struct Side {
    double width = 0;
    Verge verge = Verge::Grass;
};

class Circuit {
public:
    Circuit(const CircuitDesign& design) : d_(design) {}

    bool Lay(std::string& error);
    double LapLength() const { return length_; }
    double Scale() const { return scale_; }
    Pose At(double u) const;
    const std::vector<Piece>& Pieces() const { return pieces_; }
    const CircuitDesign& Design() const { return d_; }

    // Lap positions: s metres from the start line.
    double UOf(double s) const { return Wrap(startU_ + s); }
    double Wrap(double u) const {
        u = std::fmod(u, length_);
        return u < 0 ? u + length_ : u;
    }

    double HalfWidth() const { return d_.halfWidth; }
    double Height(double u) const;              // metres
    double CrossSlope(double u) const;          // radians, the right side lower when positive
    Side Verges(double u, int32_t side) const;  // side 1 right, -1 left
    bool NearCorner(double u) const;
    // Height of the ground (world y, larger lower) at lateral offset `lat` (metres, right
    // positive) across the centre line at u.
    double GroundY(double u, double lat) const {
        return (-Height(u) + std::tan(CrossSlope(u)) * lat) * UNITS;
    }
    Vec Place(double u, double lat) const {
        const Pose p = At(u);
        return p.at + Right(p.heading) * lat;
    }
    const Piece& PieceAt(double u) const { return pieces_[static_cast<size_t>(At(u).piece)]; }
    const Piece& Previous(int32_t piece) const {
        return pieces_[static_cast<size_t>((piece + pieces_.size() - 1) % pieces_.size())];
    }
    const Piece& Following(int32_t piece) const {
        return pieces_[static_cast<size_t>((piece + 1) % pieces_.size())];
    }

private:
    bool BuildPieces(const std::vector<CornerSpec>& corners, std::string& error);
    Side PieceSide(const Piece& piece, int32_t side) const;
    template <typename F>
    double Blended(double u, F valueOf) const;

    CircuitDesign d_;
    std::vector<CornerSpec> corners_;  // scaled
    std::vector<Piece> pieces_;
    std::vector<double> knotU_;  // middle of each corner's arc
    double length_ = 0;
    double scale_ = 1;
    double startU_ = 0;
};

bool Circuit::BuildPieces(const std::vector<CornerSpec>& corners, std::string& error) {
    const size_t n = corners.size();
    std::vector<double> turn(n), tangent(n);
    std::vector<Vec> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = {corners[i].x, corners[i].z};
    for (size_t i = 0; i < n; ++i) {
        const Vec in = v[i] - v[(i + n - 1) % n], out = v[(i + 1) % n] - v[i];
        turn[i] = WrapAngle(HeadingOf(out) - HeadingOf(in));
        tangent[i] = corners[i].radius * std::tan(std::fabs(turn[i]) / 2);
    }
    pieces_.clear();
    knotU_.assign(n, 0);
    double u = 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = k, j = (k + 1) % n;  // the straight from corner i, then corner j's arc
        const Vec dir = (v[j] - v[i]) * (1 / Length(v[j] - v[i]));
        const double straight = Length(v[j] - v[i]) - tangent[i] - tangent[j];
        if (straight < 1.0) {
            error = "the arcs of corners " + std::to_string(i) + " and " + std::to_string(j) +
                    " leave no straight between them";
            return false;
        }
        Piece s;
        s.corner = static_cast<int32_t>(i);
        s.u0 = u;
        s.length = straight;
        s.start = v[i] + dir * tangent[i];
        s.heading = HeadingOf(dir);
        pieces_.push_back(s);
        u += straight;
        Piece a;
        a.arc = true;
        a.corner = static_cast<int32_t>(j);
        a.u0 = u;
        a.length = corners[j].radius * std::fabs(turn[j]);
        a.start = v[j] - dir * tangent[j];
        a.heading = s.heading;
        a.curvature = (turn[j] >= 0 ? 1.0 : -1.0) / corners[j].radius;
        pieces_.push_back(a);
        knotU_[j] = u + a.length / 2;
        u += a.length;
    }
    length_ = u;
    return true;
}

bool Circuit::Lay(std::string& error) {
    if (d_.corners.size() < 3) {
        error = "a circuit needs at least three corners";
        return false;
    }
    for (const CornerSpec& c : d_.corners) {
        if (c.radius < d_.halfWidth + KERB + MIN_VERGE + INSIDE_ROOM) {
            error = "a corner's radius is too small for the track";
            return false;
        }
    }
    if (!BuildPieces(d_.corners, error)) return false;
    // The lap is linear in the polygon's scale: scale once to the length asked for.
    scale_ = d_.lapMetres / length_;
    corners_ = d_.corners;
    const double turn = d_.rotation * PI / 180;
    for (CornerSpec& c : corners_) {
        const double x = c.x * scale_, z = c.z * scale_;
        c.x = x * std::cos(turn) + z * std::sin(turn);
        c.z = -x * std::sin(turn) + z * std::cos(turn);
        c.radius *= scale_;
    }
    if (!BuildPieces(corners_, error)) return false;
    startU_ = d_.startAt;
    const double pitStraight = pieces_[0].length;
    if (startU_ + PIT_LEAVES - PIT_APRON_RAMP < 0 ||
        startU_ + PIT_REJOINS + PIT_APRON_RAMP > pitStraight) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "the pit straight (%.0f m, start line at %.0f m) is too short for the pit "
                      "lane",
                      pitStraight, startU_);
        error = text;
        return false;
    }
    return true;
}

Pose Circuit::At(double u) const {
    u = Wrap(u);
    const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), u,
                                     [](double v, const Piece& p) { return v < p.u0; });
    const size_t index = static_cast<size_t>(std::max<ptrdiff_t>(0, it - pieces_.begin() - 1));
    const Piece& p = pieces_[index];
    const double t = std::min(u - p.u0, p.length);
    Pose pose;
    pose.piece = static_cast<int32_t>(index);
    if (!p.arc) {
        pose.at = p.start + Forward(p.heading) * t;
        pose.heading = p.heading;
        return pose;
    }
    const double k = p.curvature;
    const double h = p.heading + k * t;
    pose.at = {p.start.x + (std::cos(p.heading) - std::cos(h)) / k,
               p.start.z + (std::sin(h) - std::sin(p.heading)) / k};
    pose.heading = h;
    return pose;
}

template <typename F>
double Circuit::Blended(double u, F valueOf) const {
    u = Wrap(u);
    const int32_t index = At(u).piece;
    const Piece& p = pieces_[static_cast<size_t>(index)];
    const double here = valueOf(p);
    const double t = u - p.u0, left = p.length - t;
    const Piece& before = Previous(index);
    const Piece& after = Following(index);
    const double in = std::min({BLEND, p.length / 2, before.length / 2});
    if (t < in / 2) return valueOf(before) + (here - valueOf(before)) * Smooth(0.5 + t / in);
    const double out = std::min({BLEND, p.length / 2, after.length / 2});
    if (left < out / 2) return valueOf(after) + (here - valueOf(after)) * Smooth(0.5 + left / out);
    return here;
}

double Circuit::Height(double u) const {
    u = Wrap(u);
    const size_t n = corners_.size();
    // Knots in lap order: corners 1, 2, ..., n - 1, then 0 at the end of the lap.
    for (size_t k = 0; k < n; ++k) {
        const size_t a = (k + 1) % n, b = (k + 2) % n;
        double ua = knotU_[a], ub = knotU_[b];
        if (ub < ua) ub += length_;
        double w = u;
        if (w < ua) w += length_;
        if (w >= ua && w <= ub)
            return corners_[a].height +
                   (corners_[b].height - corners_[a].height) * Smooth((w - ua) / (ub - ua));
    }
    return corners_[0].height;
}

double Circuit::CrossSlope(double u) const {
    const double degrees = Blended(u, [this](const Piece& p) {
        if (p.arc) return corners_[static_cast<size_t>(p.corner)].bank * (p.curvature > 0 ? 1 : -1);
        return p.corner == 0 ? d_.camber : 0.0;
    });
    return degrees * PI / 180;
}

Side Circuit::PieceSide(const Piece& p, int32_t side) const {
    const uint32_t edge = corners_[static_cast<size_t>(p.corner)].edge;
    if (!p.arc && p.corner == 0 && side == d_.pitSide) return {APRON, Verge::Apron};
    if (d_.style == CircuitStyle::Street) return {MIN_VERGE, Verge::Barrier};
    if (!p.arc) {
        if (edge & (EDGE_BRIDGE | EDGE_TUNNEL)) return {1.0, Verge::Barrier};
        return {12.0, Verge::Grass};
    }
    const bool inside = (p.curvature > 0) == (side > 0);
    if (d_.style == CircuitStyle::Modern)
        return inside ? Side{8.0, Verge::Runoff} : Side{22.0, Verge::Runoff};
    return inside ? Side{8.0, Verge::Grass} : Side{18.0, Verge::Gravel};
}

Side Circuit::Verges(double u, int32_t side) const {
    Side s = PieceSide(PieceAt(u), side);
    s.width = Blended(u, [this, side](const Piece& p) { return PieceSide(p, side).width; });
    // Inside a corner the verge stops short of the corner's centre.
    for (const Piece& p : pieces_) {
        if (!p.arc || (p.curvature > 0) != (side > 0)) continue;
        double gap = std::fabs(Wrap(u - (p.u0 + p.length / 2)));
        gap = std::min(gap, length_ - gap) - p.length / 2;
        if (gap > BLEND) continue;
        const double room = 1 / std::fabs(p.curvature) - d_.halfWidth - KERB - INSIDE_ROOM;
        s.width = std::min(s.width, room);
    }
    s.width = std::max(s.width, MIN_VERGE);
    return s;
}

bool Circuit::NearCorner(double u) const {
    for (const Piece& p : pieces_) {
        if (!p.arc) continue;
        double gap = std::fabs(Wrap(u - (p.u0 + p.length / 2)));
        gap = std::min(gap, length_ - gap) - p.length / 2;
        if (gap < KERB_REACH) return true;
    }
    return false;
}

// The inner part of a verge (nearest the kerb) and the codes of its two cells.
struct VergeCells {
    double inner;
    uint8_t innerCode, outerCode;
};
VergeCells CellsOf(const Side& s) {
    switch (s.verge) {
        case Verge::Grass:
            return {std::min(4.0, s.width / 2), GRASS, GRASS};
        case Verge::Gravel:
            return {std::min(3.0, s.width / 2), GRASS, GRAVEL};
        case Verge::Apron:
            return {std::min(8.0, s.width / 2), PAVED, PAVED};
        case Verge::Runoff:
        case Verge::Barrier:
            break;
    }
    return {s.width / 2, PAVED, PAVED};
}

// One row of a section: the vertices across the track at u, left wall to right wall.
struct Row {
    std::array<Vec, ACROSS> at;
    std::array<double, ACROSS> y;
    std::array<uint8_t, ACROSS> code;
};

Row RowAt(const Circuit& c, double u) {
    const double hw = c.HalfWidth();
    const Side left = c.Verges(u, -1), right = c.Verges(u, 1);
    const VergeCells l = CellsOf(left), r = CellsOf(right);
    const uint8_t kerb = c.NearCorner(u) ? KERB_CODE : PAVED;
    const std::array<double, ACROSS> lat = {-(hw + KERB + left.width),
                                            -(hw + KERB + l.inner),
                                            -(hw + KERB),
                                            -hw,
                                            -hw / 2,
                                            0,
                                            hw / 2,
                                            hw,
                                            hw + KERB,
                                            hw + KERB + r.inner,
                                            hw + KERB + right.width};
    const std::array<uint8_t, ACROSS> code = {l.outerCode, l.innerCode, kerb,       TARMAC,
                                              TARMAC,      TARMAC,      TARMAC,     kerb,
                                              r.innerCode, r.outerCode, r.outerCode};
    Row row;
    for (int32_t k = 0; k < ACROSS; ++k) {
        row.at[k] = c.Place(u, lat[k]);
        row.y[k] = c.GroundY(u, lat[k]);
        row.code[k] = code[k];
    }
    return row;
}

// The stations along the lap at which rows of vertices stand.
std::vector<double> Stations(const Circuit& c) {
    std::vector<double> out;
    for (const Piece& p : c.Pieces()) {
        int32_t steps = static_cast<int32_t>(std::ceil(p.length / STRAIGHT_ROW));
        if (p.arc) {
            const double degrees = p.length * std::fabs(p.curvature) * 180 / PI;
            steps = std::max(steps, static_cast<int32_t>(std::ceil(degrees / ARC_ROW_DEGREES)));
        }
        steps = std::max(steps, 1);
        for (int32_t j = 0; j < steps; ++j) out.push_back(p.u0 + p.length * j / steps);
    }
    return out;
}

struct Placed {
    double offsetX = 0, offsetZ = 0;  // metres added to every ground position
    int32_t X(Vec v) const { return Units(v.x + offsetX); }
    int32_t Z(Vec v) const { return Units(v.z + offsetZ); }
};

bool Fits16(int64_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

// The track sections, rows grouped into sections of at most 17 rows and SECTION_LENGTH metres.
bool BuildSections(const Circuit& c, const std::vector<double>& stations, const Placed& place,
                   TrackDataBuilder& track, std::string& error) {
    const size_t n = stations.size();
    size_t first = 0;
    while (first < n) {
        size_t last = first + 1;
        while (last < n && last - first < 16 &&
               stations[last + 1 < n ? last + 1 : 0] + (last + 1 < n ? 0 : c.LapLength()) -
                       stations[first] <=
                   SECTION_LENGTH)
            ++last;
        if (last > n) last = n;
        std::vector<Row> rows;
        for (size_t k = first; k <= last; ++k) rows.push_back(RowAt(c, k < n ? stations[k] : 0));
        SectionSpec spec;
        spec.columns = ACROSS;
        spec.rows = static_cast<int32_t>(rows.size());
        int64_t minX = INT64_MAX, maxX = INT64_MIN, minZ = INT64_MAX, maxZ = INT64_MIN;
        for (const Row& r : rows)
            for (const Vec& v : r.at) {
                minX = std::min<int64_t>(minX, place.X(v));
                maxX = std::max<int64_t>(maxX, place.X(v));
                minZ = std::min<int64_t>(minZ, place.Z(v));
                maxZ = std::max<int64_t>(maxZ, place.Z(v));
            }
        spec.x = static_cast<int32_t>((minX + maxX) / 2);
        spec.z = static_cast<int32_t>((minZ + maxZ) / 2);
        for (const Row& r : rows) {
            for (int32_t k = 0; k < ACROSS; ++k) {
                const int64_t x = place.X(r.at[k]) - spec.x, z = place.Z(r.at[k]) - spec.z;
                const int64_t y = std::lround(r.y[k]);
                if (!Fits16(x) || !Fits16(z) || !Fits16(y)) {
                    error = "a track vertex lies beyond the 16-bit range of its section";
                    return false;
                }
                const uint16_t info = static_cast<uint16_t>(r.code[k] << 12 | r.code[k]);
                spec.grid.push_back({static_cast<int16_t>(x), static_cast<int16_t>(z),
                                     static_cast<int16_t>(y), info});
            }
        }
        const int index = track.AddSection(spec);
        if (index < 0) {
            error = track.Error();
            return false;
        }
        track.SetWall(index, Border::FirstColumn);
        track.SetWall(index, Border::LastColumn);
        first = last;
    }
    return true;
}

// Menger curvature of three points (1 / radius).
double Curvature(Vec a, Vec b, Vec c) {
    const double ab = Length(b - a), bc = Length(c - b), ca = Length(a - c);
    const double cross = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    const double d = ab * bc * ca;
    return d > 1e-9 ? 2 * std::fabs(cross) / d : 0;
}

// Target speeds round a closed polyline: what the grip holds, lowered ahead of each corner by
// what braking can lose.
std::vector<double> SpeedProfile(const std::vector<Vec>& path) {
    const size_t n = path.size();
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double k = Curvature(path[(i + n - 1) % n], path[i], path[(i + 1) % n]);
        v[i] = k > 1e-9 ? std::min(TOP_SPEED, std::sqrt(LATERAL_GRIP / k)) : TOP_SPEED;
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < n; ++k) {
            const size_t i = n - 1 - k, j = (i + 1) % n;
            const double reach = std::sqrt(v[j] * v[j] + 2 * BRAKING * Length(path[j] - path[i]));
            v[i] = std::min(v[i], reach);
        }
    }
    return v;
}

// The lap time of a polyline driven at its target speeds, accelerating as a car can.
double LapSeconds(const std::vector<Vec>& path, const std::vector<double>& target) {
    const size_t n = path.size();
    std::vector<double> v = target;
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            const double accel = std::max(1.0, 10.0 * (1 - v[i] / 97.0));
            v[j] =
                std::min(target[j], std::sqrt(v[i] * v[i] + 2 * accel * Length(path[j] - path[i])));
        }
    }
    double t = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        t += 2 * Length(path[j] - path[i]) / (v[i] + v[j]);
    }
    return t;
}

struct Lines {
    std::vector<std::array<LineNode, LINE_LANES>> sections;
    std::vector<double> s;  // lap position of each section, metres
    double spacing = 0;
    double lapSeconds = 0;
};

LineNode NodeAt(const Circuit& c, const Placed& place, double u, double lat, Vec direction) {
    LineNode node{};
    const Vec at = c.Place(u, lat);
    node.X = place.X(at);
    node.Z = place.Z(at);
    node.Y = static_cast<int16_t>(std::lround(c.GroundY(u, lat)));
    const Vec d = direction * (1 / Length(direction));
    node.Heading = DriverHeading(d);
    node.DirX = static_cast<int16_t>(std::lround(d.x * 4096));
    node.DirZ = static_cast<int16_t>(std::lround(d.z * 4096));
    return node;
}

// Lateral of a node as the drivers measure it from a racing-line node p.
int32_t LateralFrom(const LineNode& p, const LineNode& node) {
    return static_cast<int32_t>(((int64_t{p.DirZ} * (node.X - p.X)) >> 12) -
                                ((int64_t{p.DirX} * (node.Z - p.Z)) >> 12));
}

Lines BuildLines(const Circuit& c, const Placed& place) {
    Lines lines;
    const double lap = c.LapLength();
    const int32_t n = std::max(3, static_cast<int32_t>(std::lround(lap / LINE_SPACING)));
    lines.spacing = lap / n;
    const double inset = c.HalfWidth() - LANE_INSET;
    std::vector<Vec> centre(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        lines.s.push_back(i * lines.spacing);
        const Pose p = c.At(c.UOf(i * lines.spacing));
        centre[i] = p.at;
        right[i] = Right(p.heading);
    }

    // The racing line: a band pulled tight between the outer lanes, which takes the inside of
    // every corner and the outside before and after it.
    std::vector<double> e(static_cast<size_t>(n), 0.0);
    auto point = [&](int32_t i) { return centre[i] + right[i] * (e[i] * inset); };
    for (int iteration = 0; iteration < BAND_ITERATIONS; ++iteration) {
        for (int32_t i = 0; i < n; ++i) {
            const Vec mid = (point((i + n - 1) % n) + point((i + 1) % n)) * 0.5;
            e[i] = std::clamp(e[i] + BAND_RELAXATION * Dot(mid - point(i), right[i]) / inset, -1.0,
                              1.0);
        }
    }
    std::vector<int32_t> lane(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) lane[i] = e[i] > 0.34 ? 0 : e[i] < -0.34 ? 2 : 1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t a = lane[(i + n - 1) % n], b = lane[(i + 1) % n];
        if (a == b && lane[i] != a) lane[i] = a;  // no single-section visits
    }
    std::vector<Vec> band(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) band[i] = point(i);
    const std::vector<double> bandSpeed = SpeedProfile(band);
    lines.lapSeconds = LapSeconds(band, bandSpeed);

    const double offsets[LINE_LANES] = {inset, 0, -inset};
    std::array<std::vector<double>, LINE_LANES> laneSpeed;
    for (int32_t k = 0; k < LINE_LANES; ++k) {
        std::vector<Vec> path(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) path[i] = centre[i] + right[i] * offsets[k];
        laneSpeed[k] = SpeedProfile(path);
    }
    // Each lane's speeds, as the nodes will hold them, fall no faster than braking allows.
    std::array<std::vector<double>, LINE_LANES> nodeSpeed;
    for (int32_t k = 0; k < LINE_LANES; ++k) {
        nodeSpeed[k].resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            nodeSpeed[k][i] = k == lane[i] ? bandSpeed[i] : std::min(bandSpeed[i], laneSpeed[k][i]);
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t j = n - 1; j >= 0; --j) {
                const int32_t next = (j + 1) % n;
                const double run = Length((centre[next] + right[next] * offsets[k]) -
                                          (centre[j] + right[j] * offsets[k]));
                nodeSpeed[k][j] = std::min(
                    nodeSpeed[k][j],
                    std::sqrt(nodeSpeed[k][next] * nodeSpeed[k][next] + 2 * BRAKING * run));
            }
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const double u = c.UOf(lines.s[i]);
        const Pose p = c.At(u);
        std::array<LineNode, LINE_LANES> section{};
        for (int32_t k = 0; k < LINE_LANES; ++k) {
            LineNode node = NodeAt(c, place, u, offsets[k], Forward(p.heading));
            node.TrackS = Units(lines.s[i]);
            node.LapDistance = node.TrackS;
            node.Cost = static_cast<uint8_t>(std::abs(k - lane[i]));
            node.Lane = static_cast<uint8_t>(k);
            node.Speed = SpeedUnits(nodeSpeed[k][i]);
            section[k] = node;
        }
        lines.sections.push_back(section);
    }
    // Across the track as the drivers measure it: from the racing-line node before.
    for (int32_t i = 0; i < n; ++i) {
        const auto& before = lines.sections[static_cast<size_t>((i + n - 1) % n)];
        const LineNode& p = before[static_cast<size_t>(lane[(i + n - 1) % n])];
        for (LineNode& node : lines.sections[i]) node.TrackT = LateralFrom(p, node);
    }
    return lines;
}

// Where the pit lane runs across the track at lap position s (metres from the centre line, on
// the pit side), and whether s lies along the boxes.
double PitLateral(const Circuit& c, double s) {
    const double side = c.Design().pitSide;
    const double lane = side * (c.HalfWidth() - LANE_INSET);
    const double fast = side * (c.HalfWidth() + KERB + FAST_LANE);
    if (s <= PIT_LEAVES || s >= PIT_REJOINS) return lane;
    if (s < PIT_REACHED)
        return lane + (fast - lane) * Smooth((s - PIT_LEAVES) / (PIT_REACHED - PIT_LEAVES));
    if (s <= PIT_RETURNS) return fast;
    return fast + (lane - fast) * Smooth((s - PIT_RETURNS) / (PIT_REJOINS - PIT_RETURNS));
}

Vec PitPoint(const Circuit& c, double s) {
    return c.Place(c.UOf(s), PitLateral(c, s));
}

int32_t SectionBeside(const Lines& lines, double s) {
    const int32_t n = static_cast<int32_t>(lines.sections.size());
    const double lap = lines.spacing * n;
    const double lapS = std::fmod(std::fmod(s, lap) + lap, lap);
    return static_cast<int32_t>(std::lround(lapS / lines.spacing)) % n;
}

void BuildPitLane(const Circuit& c, const Placed& place, const Lines& lines, LineFileSpec& spec) {
    const CircuitDesign& d = c.Design();
    const int32_t n = static_cast<int32_t>(lines.sections.size());
    const double lap = c.LapLength();
    spec.pitLane = d.pitSide > 0 ? 0 : 2;
    int32_t entry = 0, exit = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (lines.s[i] <= lap + PIT_LEAVES) entry = i;
        if (exit == 0 && lines.s[i] >= PIT_REJOINS) exit = i;
    }
    spec.pitEntrySection = static_cast<uint32_t>(entry + 1);
    spec.pitExitSection = static_cast<uint32_t>(exit);
    const double entrySpeed =
        lines.sections[static_cast<size_t>(entry)][spec.pitLane].Speed * STEPS_PER_SECOND / UNITS;

    std::vector<LineNode> racing;
    for (const auto& section : lines.sections)
        for (const LineNode& node : section)
            if (node.Cost == 0) racing.push_back(node);
    auto nearestRacing = [&racing](const LineNode& node) {
        const LineNode* best = &racing[0];
        int64_t bestD = INT64_MAX;
        for (const LineNode& r : racing) {
            const int64_t dx = r.X - node.X, dz = r.Z - node.Z, dd = dx * dx + dz * dz;
            if (dd < bestD) {
                bestD = dd;
                best = &r;
            }
        }
        return *best;
    };

    const int32_t first = static_cast<int32_t>(std::lround(PIT_LEAVES / PIT_STEP)) + 1;
    const int32_t last = static_cast<int32_t>(std::lround(PIT_REJOINS / PIT_STEP)) - 1;
    for (int32_t k = first; k <= last; ++k) {
        const double s = k * PIT_STEP;
        const Vec dir = PitPoint(c, s + 0.5) - PitPoint(c, s - 0.5);
        LineNode node = NodeAt(c, place, c.UOf(s), PitLateral(c, s), dir);
        node.TrackS = Units(std::fmod(s + lap, lap));
        node.LapDistance = node.TrackS;
        node.TrackT = LateralFrom(nearestRacing(node), node);
        double v = PIT_SPEED;
        if (s < PIT_REACHED - PIT_STEP)
            v = std::min(entrySpeed,
                         std::sqrt(PIT_SPEED * PIT_SPEED + 2 * 8.0 * (PIT_REACHED - PIT_STEP - s)));
        if (s > PIT_RETURNS)
            v = std::min(45.0, std::sqrt(PIT_SPEED * PIT_SPEED + 2 * 5.0 * (s - PIT_RETURNS)));
        node.Speed = SpeedUnits(v);
        node.Lane = static_cast<uint8_t>(SectionBeside(lines, s));
        node.Cost = NO_PIT_BOX;
        spec.pitNodes.push_back(node);
    }
    for (int32_t k = 0; k < PIT_BOX_COUNT; ++k) {
        const double s = PIT_REACHED + k * PIT_STEP;
        const int32_t beside = static_cast<int32_t>(std::lround(s / PIT_STEP)) - first;
        const double lat = d.pitSide * (c.HalfWidth() + KERB + BOX_LANE);
        LineNode box = NodeAt(c, place, c.UOf(s), lat, Forward(c.At(c.UOf(s)).heading));
        if (d.id == CIRCUIT_COUNT - 1)
            box.Y = 0;  // the bonus circuit aligns its boxes at the start
        box.TrackS = Units(std::fmod(s + lap, lap));
        box.LapDistance = box.TrackS;
        box.Lane = static_cast<uint8_t>(SectionBeside(lines, s));
        box.Cost = static_cast<uint8_t>(beside + 1);
        spec.boxes[static_cast<size_t>(k)] = box;
        spec.pitNodes[static_cast<size_t>(beside)].Cost = static_cast<uint8_t>(k);
    }
}

// A line across the track at lap position s, from `high` (metres right of the centre) to `low`,
// so that it is crossed driving forward.
GroundLine Across(const Circuit& c, const Placed& place, double s, double high, double low) {
    const double u = c.UOf(s);
    const Vec p = c.Place(u, high), q = c.Place(u, low);
    return {place.X(p), place.Z(p), place.X(q), place.Z(q)};
}

// A line across the pit lane where it lies `beyond` metres past the kerb, searched between two
// lap positions.
GroundLine AcrossPitLane(const Circuit& c, const Placed& place, double from, double to,
                         double beyond) {
    const double edge = c.HalfWidth() + KERB + beyond;
    double s = from;
    const double step = from < to ? 0.25 : -0.25;
    while ((to - s) * step > 0 && std::fabs(PitLateral(c, s)) < edge) s += step;
    const Vec at = PitPoint(c, s);
    const Vec dir = PitPoint(c, s + 0.5) - PitPoint(c, s - 0.5);
    const Vec right = Right(HeadingOf(dir)) * 3.5;
    const Vec p = at + right, q = at - right;
    return {place.X(p), place.Z(p), place.X(q), place.Z(q)};
}

// Where the centre line passes under another part of itself: the lap positions of the lower
// pass, found between pairs of straights.
std::vector<double> Underpasses(const Circuit& c) {
    std::vector<double> out;
    const auto& pieces = c.Pieces();
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (size_t j = i + 2; j < pieces.size(); ++j) {
            const Piece& a = pieces[i];
            const Piece& b = pieces[j];
            if (a.arc || b.arc) continue;
            const Vec da = Forward(a.heading), db = Forward(b.heading);
            const double den = da.x * db.z - da.z * db.x;
            if (std::fabs(den) < 1e-6) continue;
            const Vec w = b.start - a.start;
            const double ta = (w.x * db.z - w.z * db.x) / den;
            const double tb = (w.x * da.z - w.z * da.x) / den;
            if (ta < 0 || ta > a.length || tb < 0 || tb > b.length) continue;
            const double ua = a.u0 + ta, ub = b.u0 + tb;
            out.push_back(c.Height(ua) < c.Height(ub) ? ua : ub);
        }
    }
    return out;
}

}  // namespace

bool BuildCircuit(const CircuitDesign& design, const std::string& directory, BuiltCircuit& out,
                  std::string& error) {
    const CircuitRow* row = CircuitTableRow(design.id);
    if (row == nullptr) {
        error = "no such circuit";
        return false;
    }
    Circuit c(design);
    if (!c.Lay(error)) return false;
    const std::vector<double> stations = Stations(c);

    // Place the circuit inside the scenery grid, a cell clear of its first edges.
    double minX = 1e18, minZ = 1e18, maxX = -1e18, maxZ = -1e18;
    for (double u : stations) {
        const Row r = RowAt(c, u);
        for (const Vec& v : r.at) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minZ = std::min(minZ, v.z);
            maxZ = std::max(maxZ, v.z);
        }
    }
    Placed place;
    place.offsetX = 100 - minX;
    place.offsetZ = 100 - minZ;
    const int32_t columns = static_cast<int32_t>((Units(maxX - minX + 100) + 8192) / 16384) + 1;
    const int32_t rows = static_cast<int32_t>((Units(maxZ - minZ + 100) + 8192) / 16384) + 1;
    if (columns > 255 || rows > 255 || columns * rows > 324) {
        error = "the circuit does not fit the 324 cells of the scenery grid";
        return false;
    }

    TrackDataBuilder track;
    if (!BuildSections(c, stations, place, track, error)) return false;

    const Lines lines = BuildLines(c, place);
    LineFileSpec spec;
    spec.sections = lines.sections;
    BuildPitLane(c, place, lines, spec);

    // The timing lines, the grid and the pit lines.
    const double hw = c.HalfWidth(), edge = hw + KERB;
    const int32_t pit = design.pitSide;
    const double apronEdge = edge + APRON - 0.5;
    const GroundLine start =
        Across(c, place, 0, pit > 0 ? apronEdge : edge, pit > 0 ? -edge : -apronEdge);
    const double lap = c.LapLength();
    const GroundLine split1 = Across(c, place, lap * row->Split1 / row->ReferenceLap, edge, -edge);
    const GroundLine split2 = Across(c, place, lap * row->Split2 / row->ReferenceLap, edge, -edge);
    std::array<GroundLine, 32> grid{};
    const double poleSide = c.Pieces()[1].curvature >= 0 ? 1 : -1;
    auto gridLine = [&](int32_t slot, double s, double lat) {
        const double u = c.UOf(s);
        const Pose p = c.At(u);
        const Vec f = Forward(p.heading), across = Right(p.heading) * -1;
        const double side = slot % 2 == 0 ? row->GridSide : -row->GridSide;
        const Vec m = c.Place(u, lat) - f * (row->GridForward / UNITS) - across * (side / UNITS);
        const Vec a = m - across * 2.5, b = m + across * 2.5;
        grid[static_cast<size_t>(slot)] = {place.X(a), place.Z(a), place.X(b), place.Z(b)};
    };
    // The slots lie a little off the quarter lines of the road, where the surface mesh has its
    // column lines: the surface lookup can lose a point lying exactly on a cell edge.
    for (int32_t slot = 0; slot < 26; ++slot)
        gridLine(slot, -(GRID_FIRST + GRID_STEP * slot),
                 (slot % 2 == 0 ? 1 : -1) * poleSide * (hw / 2 + GRID_OFF_LINE));
    gridLine(31, PLAYER_SLOTS[0], pit * (edge + FAST_LANE));
    gridLine(30, PLAYER_SLOTS[1], pit * (edge + FAST_LANE));
    const uint32_t mask = 0x03FFFFFFu | 1u << 30 | 1u << 31;
    const GroundLine pitIn = AcrossPitLane(c, place, PIT_LEAVES, PIT_REACHED, 4.0);
    const GroundLine pitOut = AcrossPitLane(c, place, PIT_REJOINS, PIT_RETURNS, 4.0);

    // Tunnels: the straights marked as tunnels, and the road where it passes under a bridge.
    std::vector<std::array<GroundLine, 2>> tunnels;
    const double startU = c.UOf(0);
    auto lapS = [&](double u) { return std::fmod(u - startU + 2 * lap, lap); };
    for (const Piece& p : c.Pieces())
        if (!p.arc && (design.corners[static_cast<size_t>(p.corner)].edge & EDGE_TUNNEL))
            tunnels.push_back({Across(c, place, lapS(p.u0) + 5, edge, -edge),
                               Across(c, place, lapS(p.u0 + p.length) - 5, edge, -edge)});
    for (double u : Underpasses(c))
        tunnels.push_back({Across(c, place, lapS(u) - 20, edge, -edge),
                           Across(c, place, lapS(u) + 20, edge, -edge)});

    // The crowd: the main grandstand opposite the pits and the three tightest corners.
    std::vector<GroundPoint> crowd;
    {
        const double u = c.UOf(0);
        const Vec stand = c.Place(u, -pit * (edge + c.Verges(u, -pit).width + 6));
        crowd.push_back({place.X(stand), place.Z(stand)});
        std::vector<const Piece*> arcs;
        for (const Piece& p : c.Pieces())
            if (p.arc) arcs.push_back(&p);
        std::sort(arcs.begin(), arcs.end(), [](const Piece* a, const Piece* b) {
            return std::fabs(a->curvature) > std::fabs(b->curvature);
        });
        for (size_t k = 0; k < arcs.size() && crowd.size() < 4; ++k) {
            const double u2 = arcs[k]->u0 + arcs[k]->length / 2;
            const int32_t outside = arcs[k]->curvature > 0 ? -1 : 1;
            const Vec at = c.Place(u2, outside * (edge + c.Verges(u2, outside).width + 6));
            crowd.push_back({place.X(at), place.Z(at)});
        }
    }

    // The trackside cameras: the lap cut into stretches, each a zone from verge to verge (the pit
    // lane with it) watched by a camera beside the middle of the stretch, on the outside of a bend
    // and away from the pits on a straight, a few metres above the ground.
    std::vector<CameraPoint> cameras;
    std::vector<CameraZone> zones;
    for (int32_t k = 0; k < TRACKSIDE_STRETCHES; ++k) {
        const double s0 = lap * k / TRACKSIDE_STRETCHES, s1 = lap * (k + 1) / TRACKSIDE_STRETCHES;
        int32_t x0 = INT32_MAX, x1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN;
        for (double s = s0 - ZONE_OVERLAP; s <= s1 + ZONE_OVERLAP; s += ZONE_SAMPLE) {
            const double u = c.UOf(s);
            for (int32_t side : {-1, 1}) {
                const Vec p = c.Place(u, side * (edge + c.Verges(u, side).width + ZONE_MARGIN));
                x0 = std::min(x0, place.X(p));
                x1 = std::max(x1, place.X(p));
                z0 = std::min(z0, place.Z(p));
                z1 = std::max(z1, place.Z(p));
            }
        }
        zones.push_back(ZoneOf(x0, z0, x1, z1, k));
        const double u = c.UOf((s0 + s1) / 2);
        const Piece& piece = c.PieceAt(u);
        const int32_t side = piece.arc ? (piece.curvature > 0 ? -1 : 1) : -pit;
        const double lat = side * (edge + c.Verges(u, side).width + CAMERA_SET_BACK);
        const Vec at = c.Place(u, lat);
        cameras.push_back(
            {place.X(at),
             static_cast<int32_t>(std::lround(c.GroundY(u, lat))) - Units(CAMERA_HEIGHT),
             place.Z(at)});
    }

    std::vector<UVEntry> uv;
    for (uint16_t k = 0; k < 6; ++k)
        uv.push_back({0, 0, 63, 0, 0, 126, static_cast<uint16_t>(k + 1)});
    // The scenery's textures follow the track's, and its UV entries the ones the sections use.
    std::vector<std::string> names = TEXTURE_NAMES;
    names.insert(names.end(), SceneryTextureNames().begin(), SceneryTextureNames().end());
    const size_t sceneryEntries = uv.size();
    for (const UVEntry& e : SceneryUVEntries(names.size())) uv.push_back(e);
    out = BuiltCircuit{};
    out.directory = directory;
    out.world =
        BuildWorldFile(static_cast<uint8_t>(columns), static_cast<uint8_t>(rows), uv, names, track);
    if (out.world.empty()) {
        error = "the world file cannot be laid out";
        return false;
    }
    out.resource = {
        {directory + ".AI", BuildLineFile(spec)},
        {"SPLITS.DAT", BuildSplitsFile(start, split1, split2, GroundLine{})},
        {"GRIDPOS.DAT", BuildGridFile(mask, grid)},
        {"PITS.DAT", BuildPitsFile(pitIn, pitOut)},
        {"TUNNELS.DAT", BuildTunnelsFile(tunnels, static_cast<int32_t>(tunnels.size()))},
        {"CROWD.DAT", BuildCrowdFile(crowd, static_cast<int32_t>(crowd.size()))},
        {"CAMERAS.DAT", BuildCamerasFile(cameras, static_cast<int32_t>(cameras.size()), zones,
                                         static_cast<int32_t>(zones.size()))},
    };
    out.textures = BuildWorldTextures(names, design.palette);
    out.lapMetres = lap;
    out.scale = c.Scale();
    out.estimatedLapMs = lines.lapSeconds * 1000;
    out.trackSections = track.Count();
    out.lineSections = static_cast<int32_t>(lines.sections.size());
    return DressCircuit(design, sceneryEntries, out, error);
}

namespace {

// Writes bytes to a file unless it already holds exactly them.
bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::vector<std::string>& written, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        const std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        if (old == bytes) return true;
    }
    if (!WriteBytes(path, bytes)) {
        error = "cannot write " + path;
        return false;
    }
    written.push_back(path);
    return true;
}

}  // namespace

bool WriteCircuit(const std::string& outDir, const BuiltCircuit& circuit,
                  std::vector<std::string>& written, std::string& error) {
    const std::string dir = outDir + "/INGAME/" + circuit.directory;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot create " + dir;
        return false;
    }
    for (const auto& [name, entries] : {std::pair{std::string("RESOURCE"), &circuit.resource},
                                        std::pair{std::string("TEXTURES"), &circuit.textures},
                                        std::pair{std::string("BACKGRND"), &circuit.backdrop}}) {
        if (entries->empty()) continue;
        const std::optional<ResourceSetFiles> set = BuildResourceSet(*entries);
        if (!set) {
            error = "cannot lay out the set " + name;
            return false;
        }
        if (!WriteIfChanged(dir + "/" + name + ".PTH", set->pth, written, error)) return false;
        if (!WriteIfChanged(dir + "/" + name + ".DAT", set->dat, written, error)) return false;
    }
    return WriteIfChanged(dir + "/world.wpc", circuit.world, written, error);
}

}  // namespace tools
