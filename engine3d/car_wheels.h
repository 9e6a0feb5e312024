// The cars' wheels: four lathe meshes of decreasing detail built at each circuit load, lit by a
// moving bright band written straight into their vertices so they look as if they turn.
#pragma once

#include <cstdint>

#include "engine3d/model.h"

// A point of a wheel's profile: along the axle and the radius.
struct WheelProfilePoint {
    int16_t Lateral, Radius;
};

extern const WheelProfilePoint WheelProfileA[6];
extern const WheelProfilePoint WheelProfileB[4];
extern const WheelProfilePoint WheelProfileC[2];

constexpr int32_t WHEEL_MESH_COUNT = 4;

// One untextured part from the memory pool: the profile turned through n segments (n + 1 rings,
// the last on top of the first), closed by caps on its first and last profile points.
ModelHeader* LatheMesh(const WheelProfilePoint* profile, int32_t points, int32_t segments);
// Builds the four wheel meshes and appends them to ModelTable from WheelMeshBase on. False when
// the table has no room for them.
bool BuildWheelMeshes();

// The vertex lights of a wheel mesh of profile A, B or C turned to `spin` (0 to 4095), written
// into VertexBuffer ring by ring.
void LightWheel6(int32_t spin, int32_t segments);
void LightWheel4(int32_t spin, int32_t segments);
void LightWheel2(int32_t spin, int32_t segments);

// Lights and draws wheel mesh `level` (above 3 draws mesh 3) at the current matrix.
void DrawWheel(int32_t spin, int32_t level);
