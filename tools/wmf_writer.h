// Writer of .wmf model files: a chain of parts (vertex records and polygon lists), then the
// SHADEMAP block and the TEXTURES block with its per-polygon records and texture names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct WmfVertex {
    int16_t x = 0, y = 0, z = 0;
};

// One polygon: the vertex indices b0, b1, b2, b3 within its part (its edge runs b0, b1, b3, b2;
// a triangle repeats b2 as b3); its texture number (1 = the model's first texture); and u, v
// of each corner in texels of that texture (v 0 to 127: the file stores twice the texel).
struct WmfPolygon {
    std::array<uint8_t, 4> corners{};
    uint8_t texture = 1;
    std::array<std::array<uint8_t, 2>, 4> uv{};
};

struct WmfPart {
    std::vector<WmfVertex> vertices;   // at most 255
    std::vector<WmfPolygon> polygons;  // at most 255
    std::array<int16_t, 3> centre{};   // centre x, z, y in units of 256 (world and scenery parts)
};

struct WmfModel {
    std::vector<WmfPart> parts;
    std::vector<std::string> textures;  // names of at most 8 characters
    bool shadeMap = true;               // write the SHADEMAP block
    bool textureBlock = true;           // write the TEXTURES block
};

// The file's bytes, or nothing with the reason in `error` (when given) for a model the format
// cannot hold: no parts, a count over 255, an index outside its part, a texture number without a
// name, a v over 127, a name over 8 characters or more than 63 names, a part over 32 KB.
std::optional<std::vector<uint8_t>> BuildWmf(const WmfModel& model, std::string* error = nullptr);

// Helpers for building models in code.

// Adds a vertex to a part and returns its index.
uint8_t AddVertex(WmfPart& part, int16_t x, int16_t y, int16_t z);

// A quad whose corners i0, i1, i2, i3 go around its edge, turned so that it faces `outward` (a
// direction pointing out of the model): the side the drawn polygons show.
WmfPolygon FacingQuad(const WmfPart& part, uint8_t i0, uint8_t i1, uint8_t i2, uint8_t i3,
                      const WmfVertex& outward);
// A triangle the same way (its third corner repeated).
WmfPolygon FacingTriangle(const WmfPart& part, uint8_t i0, uint8_t i1, uint8_t i2,
                          const WmfVertex& outward);

// The corners of a polygon in edge order b0, b1, b3, b2.
std::array<uint8_t, 4> EdgeOrder(const WmfPolygon& polygon);

}  // namespace tools
