// The circuit plan: a small rasteriser of filled triangles, thick lines and dots over the loaded
// sections, lines and data tables.
#include "tools/circuit_plot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "race/circuit_data.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
#include "tools/track_writer.h"

namespace tools {
namespace {

// Draws the loaded circuit from above into an RGB buffer. PlotLoadedCircuit first measures the
// bounds of all section vertices, from which Canvas fixes one scale for both axes, then paints in
// layers: sections with their walls, lanes, racing line, pit lane, timing lines, grid slots and
// crowd. There is no depth test or blending, so a later call covers an earlier one and the order
// of the drawing is what decides visibility. Shapes are given in world coordinates and turned into
// pixels inside Canvas, while thicknesses and radii are in pixels throughout.
struct Colour {
    uint8_t r, g, b;
};

constexpr Colour BACKGROUND{24, 28, 32};
// Indexed by the three-bit surface code of a grid vertex, so it needs all eight entries.
constexpr Colour SURFACES[8] = {{70, 70, 76},    {200, 40, 40},  {150, 150, 150}, {52, 120, 48},
                                {196, 178, 128}, {200, 160, 60}, {120, 60, 160},  {60, 160, 200}};
constexpr Colour WALL{240, 110, 40};
constexpr Colour LANE{210, 210, 210};
constexpr Colour RACING{255, 220, 0};
constexpr Colour PIT_LANE{0, 220, 255};
constexpr Colour BOX{255, 60, 220};
constexpr Colour START{255, 255, 255};
constexpr Colour SPLIT{255, 150, 0};
constexpr Colour PIT_LINE{0, 255, 160};
constexpr Colour TUNNEL{255, 90, 90};
constexpr Colour GRID{255, 255, 255};
constexpr Colour CROWD{190, 90, 255};

class Canvas {
public:
    Canvas(uint32_t pixels, int64_t minX, int64_t minZ, int64_t maxX, int64_t maxZ) {
        const double spanX = static_cast<double>(maxX - minX),
                     spanZ = static_cast<double>(maxZ - minZ);
        // The longer side sets the scale and 20 pixels are kept for the margins. With pixels =
        // 1020 and spans of 10000 x 5000 the scale is 0.1 and the picture 1020 x 520.
        scale_ = (pixels - 20) / std::max(spanX, spanZ);
        plot_.width = static_cast<uint32_t>(spanX * scale_) + 20;
        plot_.height = static_cast<uint32_t>(spanZ * scale_) + 20;
        minX_ = static_cast<double>(minX);
        maxZ_ = static_cast<double>(maxZ);
        plot_.rgb.assign(size_t{plot_.width} * plot_.height * 3, 0);
        for (size_t i = 0; i < plot_.rgb.size(); i += 3) Set(i, BACKGROUND);
    }
    double PX(double x) const { return 10 + (x - minX_) * scale_; }
    // Rows count downwards while z grows northwards, so z is measured from maxZ_: the northernmost
    // point lands on row 10, just inside the margin.
    double PY(double z) const { return 10 + (maxZ_ - z) * scale_; }

    void Triangle(double x0, double z0, double x1, double z1, double x2, double z2, Colour c) {
        const double ax = PX(x0), ay = PY(z0), bx = PX(x1), by = PY(z1), cx = PX(x2), cy = PY(z2);
        // The bounding box is cut to the picture before the loops, so a triangle partly outside
        // costs no work there.
        const int32_t left = std::max(0, static_cast<int32_t>(std::floor(std::min({ax, bx, cx}))));
        const int32_t right = std::min(static_cast<int32_t>(plot_.width) - 1,
                                       static_cast<int32_t>(std::ceil(std::max({ax, bx, cx}))));
        const int32_t top = std::max(0, static_cast<int32_t>(std::floor(std::min({ay, by, cy}))));
        const int32_t bottom = std::min(static_cast<int32_t>(plot_.height) - 1,
                                        static_cast<int32_t>(std::ceil(std::max({ay, by, cy}))));
        // Twice the signed area. The weights below are divided by it, so its sign cancels and both
        // windings fill alike; a triangle of almost no area is dropped before that division.
        const double area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        if (std::fabs(area) < 1e-9) return;
        for (int32_t y = top; y <= bottom; ++y) {
            for (int32_t x = left; x <= right; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // w0, w1 and w2 are the barycentric weights of the pixel's centre, which lies
                // inside when none is negative. The small tolerance lets both neighbours claim a
                // centre on their shared edge, so no gap shows between the triangles of a quad.
                const double w0 = ((bx - px) * (cy - py) - (by - py) * (cx - px)) / area;
                const double w1 = ((cx - px) * (ay - py) - (cy - py) * (ax - px)) / area;
                const double w2 = 1 - w0 - w1;
                if (w0 >= -1e-9 && w1 >= -1e-9 && w2 >= -1e-9) Pixel(x, y, c);
            }
        }
    }
    void Dot(double x, double z, double radius, Colour c) { DotPixels(PX(x), PY(z), radius, c); }
    void Line(double x0, double z0, double x1, double z1, double thickness, Colour c) {
        const double length = std::hypot(PX(x1) - PX(x0), PY(z1) - PY(z0));
        // Two dots per pixel of length leave no holes in the stroke. At least one step is taken,
        // so a line of no length still draws a dot and t never divides by zero.
        const int32_t steps = std::max(1, static_cast<int32_t>(length * 2));
        for (int32_t k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            DotPixels(PX(x0) + (PX(x1) - PX(x0)) * t, PY(z0) + (PY(z1) - PY(z0)) * t, thickness / 2,
                      c);
        }
    }
    // Moves the picture out, so the canvas must not be drawn on afterwards.
    Plot Take() { return std::move(plot_); }

private:
    void DotPixels(double cx, double cy, double radius, Colour c) {
        // Below this radius the disc test could miss every pixel centre, so one pixel is set
        // instead. Lines of thickness 1 (radius 0.5) take this path.
        if (radius < 0.75) {
            Pixel(static_cast<int32_t>(cx), static_cast<int32_t>(cy), c);
            return;
        }
        for (int32_t y = static_cast<int32_t>(cy - radius); y <= static_cast<int32_t>(cy + radius);
             ++y)
            for (int32_t x = static_cast<int32_t>(cx - radius);
                 x <= static_cast<int32_t>(cx + radius); ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <=
                    radius * radius)
                    Pixel(x, y, c);
    }
    // Clips to the picture; shapes may run past the edge, and Set itself does not check its index.
    void Pixel(int32_t x, int32_t y, Colour c) {
        if (x < 0 || y < 0 || x >= static_cast<int32_t>(plot_.width) ||
            y >= static_cast<int32_t>(plot_.height))
            return;
        Set((static_cast<size_t>(y) * plot_.width + static_cast<size_t>(x)) * 3, c);
    }
    void Set(size_t i, Colour c) {
        plot_.rgb[i] = c.r;
        plot_.rgb[i + 1] = c.g;
        plot_.rgb[i + 2] = c.b;
    }
    Plot plot_;
    double scale_ = 1, minX_ = 0, maxZ_ = 0;
};

// A section's vertex in world coordinates.
struct Ground {
    double x, z;
};
Ground VertexAt(const TrackSection& s, int32_t row, int32_t column) {
    // The grid is stored row by row and its vertices are relative to the section's own origin.
    const GridVertex& v = SectionGrid(s)[row * s.Columns + column];
    return {static_cast<double>(s.X) + v.X, static_cast<double>(s.Z) + v.Z};
}

void DrawRegion(Canvas& canvas, const SplitRegion& r, double thickness, Colour c) {
    if (r.MinX > r.MaxX) return;  // an empty region
    // The stroke starts midway between corners A and B and runs along the region's edge vector, so
    // it follows the middle of the region. The sum is made in double so that large coordinates
    // cannot overflow.
    const double px = (static_cast<double>(r.CornerAX) + r.CornerBX) / 2;
    const double pz = (static_cast<double>(r.CornerAZ) + r.CornerBZ) / 2;
    canvas.Line(px, pz, px + r.EdgeAlongX, pz + r.EdgeAlongZ, thickness, c);
}

}  // namespace

Plot PlotLoadedCircuit(uint32_t pixels) {
    if (TrackSections.Count <= 0) return {};
    // Starting from the opposite extremes lets the first vertex set all four bounds.
    int64_t minX = INT64_MAX, minZ = INT64_MAX, maxX = INT64_MIN, maxZ = INT64_MIN;
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        for (int32_t k = 0; k < s.Columns * s.Rows; ++k) {
            const Ground g = VertexAt(s, k / s.Columns, k % s.Columns);
            minX = std::min(minX, static_cast<int64_t>(g.x));
            maxX = std::max(maxX, static_cast<int64_t>(g.x));
            minZ = std::min(minZ, static_cast<int64_t>(g.z));
            maxZ = std::max(maxZ, static_cast<int64_t>(g.z));
        }
    }
    Canvas canvas(pixels, minX, minZ, maxX, maxZ);
    const double unit = 1.0;  // thickness of a thin line, pixels

    // Lower sections first, so that a bridge lies over the road beneath it.
    std::vector<int32_t> order(static_cast<size_t>(TrackSections.Count));
    for (int32_t i = 0; i < TrackSections.Count; ++i) order[static_cast<size_t>(i)] = i;
    // Heights grow downwards, so the largest MinY is the lowest section and is painted first. The
    // sort is stable, which leaves sections of equal height in file order.
    std::stable_sort(order.begin(), order.end(), [](int32_t a, int32_t b) {
        return SectionBoundsTable[a].MinY > SectionBoundsTable[b].MinY;
    });
    for (int32_t i : order) {
        const TrackSection& s = TrackSections.Sections[i];
        const GridVertex* grid = SectionGrid(s);
        for (int32_t r = 0; r + 1 < s.Rows; ++r) {
            for (int32_t c = 0; c + 1 < s.Columns; ++c) {
                const Ground a = VertexAt(s, r, c), b = VertexAt(s, r, c + 1);
                const Ground cc = VertexAt(s, r + 1, c + 1), d = VertexAt(s, r + 1, c);
                // Bits 12 to 14 hold the surface: an Info of 0x3000 gives 3, the green entry. A
                // quad takes the code of its corner with the smaller row and column.
                const Colour colour = SURFACES[(grid[r * s.Columns + c].Info >> 12) & 7];
                canvas.Triangle(a.x, a.z, b.x, b.z, cc.x, cc.z, colour);
                canvas.Triangle(a.x, a.z, cc.x, cc.z, d.x, d.z, colour);
            }
        }
        // The walls of its first and last column.
        for (const Border border : {Border::FirstColumn, Border::LastColumn}) {
            const int32_t column = border == Border::FirstColumn ? 0 : s.Columns - 1;
            for (int32_t k = 0; k + 1 < s.Rows; ++k) {
                const WallBit w = WallBitOf(border, s.Columns, s.Rows, k);
                // Each border segment has one bit, kept either in SideWalls or in EndWalls, as
                // WallBitOf says. Walls are drawn within the section loop, so a bridge also covers
                // the walls of the road below.
                if (((w.sideWalls ? s.SideWalls : s.EndWalls) & w.bit) == 0) continue;
                const Ground a = VertexAt(s, k, column), b = VertexAt(s, k + 1, column);
                canvas.Line(a.x, a.z, b.x, b.z, 2 * unit, WALL);
            }
        }
    }

    // The lanes, then the racing line over them.
    for (int32_t s = 0; s < FileSectionCount && LineSections != nullptr; ++s) {
        // The modulo joins the last section to the first, which closes the lap.
        const int32_t t = (s + 1) % FileSectionCount;
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            const LineNode& a = LineSections[s].Lanes[lane];
            const LineNode& b = LineSections[t].Lanes[lane];
            canvas.Line(a.X, a.Z, b.X, b.Z, unit, LANE);
        }
    }
    for (int32_t s = 0; s < FileSectionCount && LineSections != nullptr; ++s) {
        for (int32_t lane = 0; lane < LINE_LANES; ++lane) {
            const LineNode& a = LineSections[s].Lanes[lane];
            // Only nodes of cost 0 belong to the racing line. Its next node may lie in another
            // lane, hence the link instead of the same lane index.
            if (a.Cost != 0) continue;
            if (const LineNode* b = NextNode(&a))
                canvas.Line(a.X, a.Z, b->X, b->Z, 2.5 * unit, RACING);
        }
    }
    if (PitLaneNodes != nullptr && PitEntryNode != nullptr) {
        // The pit lane is a chain from the entry node through every pit node to the exit node,
        // with `from` as the end of the last stroke.
        const LineNode* from = PitEntryNode;
        for (int32_t k = 0; k < PitNodeCount; ++k) {
            canvas.Line(from->X, from->Z, PitLaneNodes[k].X, PitLaneNodes[k].Z, 2 * unit, PIT_LANE);
            from = &PitLaneNodes[k];
        }
        canvas.Line(from->X, from->Z, PitExitNode->X, PitExitNode->Z, 2 * unit, PIT_LANE);
        for (const LineNode& box : PitBoxes) canvas.Dot(box.X, box.Z, 3, BOX);
    }

    DrawRegion(canvas, StartLine, 3 * unit, START);
    DrawRegion(canvas, Split1Line, 3 * unit, SPLIT);
    DrawRegion(canvas, Split2Line, 3 * unit, SPLIT);
    DrawRegion(canvas, PitEntryLine, 3 * unit, PIT_LINE);
    DrawRegion(canvas, PitExitLine, 3 * unit, PIT_LINE);
    for (int32_t k = 0; k < TunnelCount; ++k) {
        DrawRegion(canvas, TunnelLinesA[k], 3 * unit, TUNNEL);
        DrawRegion(canvas, TunnelLinesB[k], 3 * unit, TUNNEL);
    }
    // Grid slots as a car's length along the heading (the body's: along (sin h, cos h)).
    for (int32_t slot = 0; slot < GRID_SLOT_COUNT; ++slot) {
        if (slot >= 26 && slot <= 29) continue;
        const GridSlot& g = GridSlots[slot];
        // A full turn is 4096 units: heading 1024 is a quarter turn, so fx = 256 and fz is about
        // 0, pointing along +x.
        const double h = g.Heading * 6.283185307179586 / 4096;
        const double fx = std::sin(h) * 256, fz = std::cos(h) * 256;
        canvas.Line(g.X - fx, g.Z - fz, g.X + fx, g.Z + fz, 2 * unit, GRID);
        // The dot marks the front end of the slot; slots 30 and 31 get the pit lane's colour.
        canvas.Dot(g.X + fx, g.Z + fz, 2, slot >= 30 ? PIT_LANE : RACING);
    }
    for (int32_t k = 0; k < CrowdCount; ++k) canvas.Dot(CrowdNulls[k].X, CrowdNulls[k].Z, 5, CROWD);
    return canvas.Take();
}

}  // namespace tools
