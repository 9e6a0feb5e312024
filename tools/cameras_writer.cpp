// Writer of CAMERAS.DAT.
#include "tools/cameras_writer.h"

#include "platform/bytes.h"

namespace tools {
std::vector<uint8_t> BuildCamerasFile(const std::vector<CameraPoint>& cameras, int32_t cameraCount,
                                      const std::vector<CameraZone>& zones, int32_t zoneCount) {
    // Each camera takes 12 bytes and each zone 36, so one of each gives 4 + 12 + 4 + 36 = 56
    // bytes.
    std::vector<uint8_t> out;
    AppendLE32(out, cameraCount);
    for (const CameraPoint& c : cameras) {
        AppendLE32(out, c.x);
        AppendLE32(out, c.y);
        AppendLE32(out, c.z);
    }
    AppendLE32(out, zoneCount);
    for (const CameraZone& zone : zones) {
        // Corners are written as x, z pairs, not as four x values followed by four z values.
        for (int k = 0; k < 4; ++k) {
            AppendLE32(out, zone.x[k]);
            AppendLE32(out, zone.z[k]);
        }
        AppendLE32(out, zone.camera);
    }
    return out;
}

CameraZone ZoneOf(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ, int32_t camera) {
    CameraZone zone;
    // The corners go row by row, smaller z first, so they zigzag and do not walk round the edge.
    const int32_t xs[4] = {minX, maxX, minX, maxX}, zs[4] = {minZ, minZ, maxZ, maxZ};
    for (int k = 0; k < 4; ++k) {
        zone.x[k] = xs[k];
        zone.z[k] = zs[k];
    }
    zone.camera = camera;
    return zone;
}

}  // namespace tools
