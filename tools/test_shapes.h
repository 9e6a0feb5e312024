// Small models for tests and benchmarks, built with the .wmf writer: a cube, a finely divided
// cylinder, a strip split into two parts that share their seam, and a textured box.
#pragma once

#include "tools/wmf_writer.h"

namespace tools {

// A cube of side 2 x half around the origin: 8 vertices, 6 quads facing out; untextured.
WmfModel CubeModel(int16_t half);

// The side of an upright cylinder (axis along y) of `segments` quads facing out, with its ends
// at y = -half and +half; untextured.
WmfModel CylinderModel(int segments, int16_t radius, int16_t half);

// The cylinder's side split into two parts of segments / 2 quads each; the parts meet at two
// seams, where each has its own vertices at the same positions.
WmfModel SplitCylinderModel(int segments, int16_t radius, int16_t half);

// A box textured with two 64 x 64 textures, "TESTA" on its top and bottom and "TESTB" on its
// sides, each face covering its texture from (1, 1) to (62, 62).
WmfModel TexturedBoxModel(int16_t half);

}  // namespace tools
