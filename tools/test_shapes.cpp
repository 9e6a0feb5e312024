// The test shapes.
#include "tools/test_shapes.h"

#include <cmath>
#include <numbers>

namespace tools {
namespace {

// The cylinder's side from segment `first` to `last` (exclusive) as one part.
WmfPart CylinderSide(int segments, int first, int last, int16_t radius, int16_t half) {
    WmfPart part;
    auto ring = [&](int i) {
        // The angle is measured on the whole circle, not within the part, so two parts that meet
        // at a segment compute the same seam positions.
        const double a = 2.0 * std::numbers::pi * i / segments;
        const auto x = static_cast<int16_t>(std::lround(radius * std::cos(a)));
        const auto z = static_cast<int16_t>(std::lround(radius * std::sin(a)));
        const uint8_t top = AddVertex(part, x, static_cast<int16_t>(-half), z);
        AddVertex(part, x, half, z);
        return top;
    };
    // One ring more than there are segments. A full cylinder therefore repeats its first ring at
    // the end instead of wrapping its indices: 8 segments give 9 rings and 18 vertices.
    for (int i = first; i <= last; ++i) ring(i);
    for (int i = first; i < last; ++i) {
        // Each ring adds its upper vertex and then its lower one, so ring i starts at 2 x (i -
        // first) and the lower vertex is one higher. Indices are 8-bit, which limits a part to 127
        // segments (128 rings, 256 vertices).
        const auto t0 = static_cast<uint8_t>(2 * (i - first)), t1 = static_cast<uint8_t>(t0 + 2);
        // The outward direction is taken at the middle of the segment and scaled by 100 to survive
        // rounding to integers: the first of 8 segments gives (92, 0, 38).
        const double a = 2.0 * std::numbers::pi * (i + 0.5) / segments;
        const WmfVertex out{static_cast<int16_t>(std::lround(100 * std::cos(a))), 0,
                            static_cast<int16_t>(std::lround(100 * std::sin(a)))};
        part.polygons.push_back(FacingQuad(part, t0, t1, static_cast<uint8_t>(t1 + 1),
                                           static_cast<uint8_t>(t0 + 1), out));
    }
    return part;
}

// The eight corners and six faces of a box; face f faces along axis f / 2, negative when f is
// even.
WmfPart Box(int16_t half) {
    WmfPart part;
    // The bits of i choose the sign on x, y and z in turn, so corner 5 is (half, -half, half). The
    // faces below rely on this numbering.
    for (int i = 0; i < 8; ++i) {
        AddVertex(part, (i & 1) ? half : static_cast<int16_t>(-half),
                  (i & 2) ? half : static_cast<int16_t>(-half),
                  (i & 4) ? half : static_cast<int16_t>(-half));
    }
    for (int axis = 0; axis < 3; ++axis) {
        // u and v are the corner bits of the other two axes. Adding them in the order base, u, u +
        // v, v walks round the face: the positive x face is 1, 3, 7, 5.
        const int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3), bit = 1 << axis;
        for (int side = 0; side < 2; ++side) {
            const int base = side ? bit : 0;
            WmfVertex out{};
            const int16_t sign = side ? 1 : -1;
            if (axis == 0) out.x = sign;
            if (axis == 1) out.y = sign;
            if (axis == 2) out.z = sign;
            part.polygons.push_back(FacingQuad(
                part, static_cast<uint8_t>(base), static_cast<uint8_t>(base + u),
                static_cast<uint8_t>(base + u + v), static_cast<uint8_t>(base + v), out));
        }
    }
    return part;
}

}  // namespace

WmfModel CubeModel(int16_t half) {
    WmfModel model;
    model.parts.push_back(Box(half));
    model.textureBlock = false;
    return model;
}

WmfModel CylinderModel(int segments, int16_t radius, int16_t half) {
    WmfModel model;
    model.parts.push_back(CylinderSide(segments, 0, segments, radius, half));
    model.textureBlock = false;
    return model;
}

WmfModel SplitCylinderModel(int segments, int16_t radius, int16_t half) {
    WmfModel model;
    // The division rounds down, so with an odd count the second part takes the extra quad: 9
    // segments split into 4 and 5.
    model.parts.push_back(CylinderSide(segments, 0, segments / 2, radius, half));
    model.parts.push_back(CylinderSide(segments, segments / 2, segments, radius, half));
    model.textureBlock = false;
    return model;
}

WmfModel TexturedBoxModel(int16_t half) {
    WmfModel model;
    model.parts.push_back(Box(half));
    model.textures = {"TESTA", "TESTB"};
    for (WmfPolygon& polygon : model.parts[0].polygons) {
        const auto& v = model.parts[0].vertices;
        const std::array<uint8_t, 4> edge = EdgeOrder(polygon);
        // Top and bottom faces: every corner at the same height.
        const bool level = v[edge[0]].y == v[edge[1]].y && v[edge[0]].y == v[edge[2]].y;
        // Texture numbers count from 1 in the order of model.textures.
        polygon.texture = level ? 1 : 2;
        // The corners go round the texture, matching the walk round the face that edge holds.
        static constexpr uint8_t CORNER_UV[4][2] = {{1, 1}, {62, 1}, {62, 62}, {1, 62}};
        for (int k = 0; k < 4; ++k) {
            // Corner edge[k] takes the k-th texture corner, stored at its index position.
            const int index = k == 2 ? 3 : (k == 3 ? 2 : k);
            // The polygon stores its last two corners the other way round from the walk, so (62,
            // 62) goes to slot 3 and (1, 62) to slot 2.
            polygon.uv[static_cast<size_t>(index)] = {CORNER_UV[k][0], CORNER_UV[k][1]};
        }
    }
    return model;
}

}  // namespace tools
