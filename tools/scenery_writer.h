// Writers of a circuit's scenery: the world parts of the world file's scenery grid (textured
// through the UV table), the object set files INSTS.DAT and MEDIUM.DAT and the far scenery file
// FARSTUFF.DAT.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/wmf_writer.h"

namespace tools {

// A polygon of a world part: vertex indices b0..b3 (edge b0, b1, b3, b2; a triangle repeats
// b2), its UV entry and its shade level (7 normal brightness, 0 black, 15 about twice as bright).
struct WorldPolygon {
    std::array<uint8_t, 4> corners{};
    uint16_t uvEntry = 0;
    uint8_t shade = 7;
};

// One part of a scenery cell: vertices (x, z, y relative to the centre) and polygons; the centre
// in units of 256 world units relative to the cell's centre.
struct WorldPart {
    std::vector<WmfVertex> vertices;  // at most 255
    std::vector<WorldPolygon> polygons;
    std::array<int16_t, 3> centre{};
};

// Appends each cell's chain of parts to a world file (after its last block) and points the
// scenery grid at them; cells[k] is cell k in row order. False with the reason for a cell past
// the grid, a part over 255 vertices or polygons, an empty part or a polygon naming a missing
// vertex.
bool AddSceneryCells(std::vector<uint8_t>& worldFile,
                     const std::vector<std::vector<WorldPart>>& cells, std::string* error);

// A placed object as the game sees it: position in world units, scale of each axis (128 = 1.0),
// heading in 128 steps per turn, its model (index into the file's models), and whether it goes
// to the first cell whatever its position.
struct PlacedObject {
    int32_t x = 0, z = 0, y = 0;
    uint8_t scaleX = 128, scaleZ = 128, scaleY = 128;
    uint8_t model = 0;
    uint8_t heading = 0;
    bool firstCell = false;
};

// A scenery model as it is to be seen: one part, every polygon drawn on the side its corner
// normals point away from (as FacingQuad builds them), texture 1 = the first world texture, v in
// texels. The writers store it as the loaders expect it, every polygon turned over.
using SceneryModel = WmfPart;

// INSTS.DAT / MEDIUM.DAT: the records, a u32 0, the model list and the models. False with the
// reason when a model cannot be stored or an object names a model that is not there.
bool BuildObjectSetFile(const std::vector<PlacedObject>& objects,
                        const std::vector<SceneryModel>& models, std::vector<uint8_t>& out,
                        std::string* error);

// FARSTUFF.DAT: the count, then the models, each placed at the world origin in units of 16 world
// units.
bool BuildFarSceneryFile(const std::vector<SceneryModel>& models, std::vector<uint8_t>& out,
                         std::string* error);

}  // namespace tools
