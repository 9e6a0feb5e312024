// Writer of CAMERAS.DAT.
#include "tools/cameras_writer.h"

namespace tools {
namespace {

void Put(std::vector<uint8_t>& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

}  // namespace

std::vector<uint8_t> BuildCamerasFile(const std::vector<CameraPoint>& cameras, int32_t cameraCount,
                                      const std::vector<CameraZone>& zones, int32_t zoneCount) {
    std::vector<uint8_t> out;
    Put(out, cameraCount);
    for (const CameraPoint& c : cameras) {
        Put(out, c.x);
        Put(out, c.y);
        Put(out, c.z);
    }
    Put(out, zoneCount);
    for (const CameraZone& zone : zones) {
        for (int k = 0; k < 4; ++k) {
            Put(out, zone.x[k]);
            Put(out, zone.z[k]);
        }
        Put(out, zone.camera);
    }
    return out;
}

CameraZone ZoneOf(int32_t minX, int32_t minZ, int32_t maxX, int32_t maxZ, int32_t camera) {
    CameraZone zone;
    const int32_t xs[4] = {minX, maxX, minX, maxX}, zs[4] = {minZ, minZ, maxZ, maxZ};
    for (int k = 0; k < 4; ++k) {
        zone.x[k] = xs[k];
        zone.z[k] = zs[k];
    }
    zone.camera = camera;
    return zone;
}

}  // namespace tools
