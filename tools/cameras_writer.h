// Writer of CAMERAS.DAT, a circuit's trackside cameras: the camera points and the zones on the
// ground that each camera watches.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

struct CameraPoint {
    int32_t x = 0, y = 0, z = 0;  // y is the world's height (growing towards the ground)
};

// A zone: four corners (x, z) on the ground and the camera that watches it.
struct CameraZone {
    int32_t x[4] = {}, z[4] = {};
    int32_t camera = 0;
};

// The file: the camera count, the cameras, the zone count, the zones. The counts may differ from
// the records given (for files that claim more or fewer than they hold).
std::vector<uint8_t> BuildCamerasFile(const std::vector<CameraPoint>& cameras, int32_t cameraCount,
                                      const std::vector<CameraZone>& zones, int32_t zoneCount);

// A zone from its smallest and largest x and z, corners in the order the game lists them.
CameraZone ZoneOf(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ, int32_t camera);

}  // namespace tools
