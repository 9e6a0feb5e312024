// The trackside cameras of CAMERAS.DAT: the file read and checked, the zone search and the view
// beside the car.
#include "game/display/track_cameras.h"

#include <algorithm>
#include <cstdio>

#include "engine3d/geometry.h"
#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/resource_set.h"
#include "race/world_file.h"

TrackCamera TrackCameras[TRACK_CAMERA_LIMIT]{};
CameraBox CameraBoxes[CAMERA_BOX_LIMIT + 1]{};
int32_t TrackCameraCount = 0;
int32_t CameraBoxCount = 0;
int32_t ClosingBox = 0;
int32_t CurrentBox = 0;
int32_t CurrentCamera = 0;
int32_t CurrentCameraNumber = 0;

namespace {

constexpr int32_t VIEW_RAISE = 256;  // the view stands this much above the line to the camera

// The file cannot be used: no trackside view. A file that is there but damaged is said as well;
// a missing one has its debug line only.
bool Refuse(const char* why, bool present = true) {
    DebugPrint("CAMERAS.DAT %s: no trackside view", why);
    if (present) {
        char file[sizeof ResourceDir + 32];
        std::snprintf(file, sizeof file, "CAMERAS.DAT in %sRESOURCE", ResourceDir);
        ReportRefusedFile(file, "it %s; there is no trackside view", why);
    }
    TrackCameraCount = 0;
    CameraBoxCount = 0;
    ClosingBox = 0;
    return false;
}

bool Contains(const CameraBox& box, int32_t x, int32_t z) {
    return box.X[0] <= x && x <= box.X[1] && box.Z[2] <= z && z <= box.Z[0];
}

// A zone whose camera the file does not hold watches nothing.
bool Usable(int32_t box) {
    const int32_t camera = CameraBoxes[box].Camera;
    return camera >= 0 && camera < TrackCameraCount;
}

}  // namespace

void ResetTrackCameras() {
    CurrentCameraNumber = 0;
    CurrentCamera = 1;
    CurrentBox = 1;
    CameraBoxCount = 0;
    TrackCameraCount = 0;
    ClosingBox = 0;
}

bool ReadTrackCameras(const uint8_t* data, uint32_t size) {
    if (data == nullptr) return Refuse("is missing", false);
    if (size < 4) return Refuse("is too short for its camera count");
    const int32_t n = GetLEI32(data);
    if (n < 0) return Refuse("has a negative camera count");
    const uint64_t zonesAt = 4 + uint64_t{CAMERA_RECORD_BYTES} * static_cast<uint32_t>(n);
    if (zonesAt + 4 > size) return Refuse("is shorter than its cameras");
    const int32_t m = GetLEI32(data + zonesAt);
    if (m < 0) return Refuse("has a negative zone count");
    if (zonesAt + 4 + uint64_t{CAMERA_BOX_RECORD_BYTES} * static_cast<uint32_t>(m) > size)
        return Refuse("is shorter than its zones");
    if (n > TRACK_CAMERA_LIMIT) DebugPrint("Too Many (%d) Cameras", n);
    if (m > CAMERA_BOX_LIMIT) DebugPrint("Too Many (%d) Camera Boxes", m);

    TrackCameraCount = std::min(n, TRACK_CAMERA_LIMIT);
    for (int32_t i = 0; i < TrackCameraCount; ++i) {
        const uint8_t* p = data + 4 + CAMERA_RECORD_BYTES * static_cast<uint32_t>(i);
        TrackCameras[i] =
            TrackCamera{GetLEI32(p), GetLEI32(p + 4), WrapNeg(GetLEI32(p + 8)), 1, 0, 0, 0};
    }
    const int32_t zones = std::min(m, CAMERA_BOX_LIMIT);
    for (int32_t j = 0; j < zones; ++j) {
        const uint8_t* p = data + zonesAt + 4 + CAMERA_BOX_RECORD_BYTES * static_cast<uint32_t>(j);
        int32_t minX = GetLEI32(p), maxX = minX, minZ = GetLEI32(p + 4), maxZ = minZ;
        for (int32_t k = 1; k < 4; ++k) {
            minX = std::min(minX, GetLEI32(p + 8 * k));
            maxX = std::max(maxX, GetLEI32(p + 8 * k));
            minZ = std::min(minZ, GetLEI32(p + 8 * k + 4));
            maxZ = std::max(maxZ, GetLEI32(p + 8 * k + 4));
        }
        const int32_t camera = GetLEI32(p + 32);
        CameraBoxes[j] =
            CameraBox{{minX, maxX, minX, maxX},
                      {WrapNeg(minZ), WrapNeg(minZ), WrapNeg(maxZ), WrapNeg(maxZ)},
                      static_cast<int16_t>(camera >= 0 && camera < TrackCameraCount ? camera : -1)};
    }
    CameraBoxes[zones] = CameraBox{};
    ClosingBox = zones;
    CameraBoxCount = zones + 1;
    // The start state names a zone and a camera that were filled.
    if (CurrentBox >= CameraBoxCount) CurrentBox = ClosingBox;
    if (CurrentCamera >= TrackCameraCount) CurrentCamera = 0;
    return true;
}

void LoadTrackCameras() {
    const uint8_t* data = LoadResource("RESOURCE", "CAMERAS.DAT", RES_SCRATCH);
    ReadTrackCameras(data, data != nullptr ? ResSize : 0);
}

void InstallTrackCameraLoaders() {
    WorldLoaders.ResetTrackCameras = ResetTrackCameras;
    WorldLoaders.LoadTrackCameras = LoadTrackCameras;
}

bool TrackCamerasAvailable() {
    return CameraBoxCount > 0 && TrackCameraCount > 0;
}

void ForceTrackCameraSearch() {
    CurrentBox = ClosingBox;
}

bool SelectTrackCamera(int32_t x, int32_t y, int32_t z, TrackCameraView& view) {
    if (CameraBoxCount <= 0 || TrackCameraCount <= 0) return false;
    // The closing zone only marks that a search is due: it never holds the car.
    if (CurrentBox < 0 || CurrentBox >= ClosingBox || !Usable(CurrentBox) ||
        !Contains(CameraBoxes[CurrentBox], x, z)) {
        int32_t found = -1;
        for (int32_t j = 0; j < ClosingBox; ++j) {
            if (Usable(j) && Contains(CameraBoxes[j], x, z)) {
                found = j;
                break;
            }
        }
        if (found < 0) return false;  // outside every zone: the view stays as it was
        CurrentBox = found;
        CurrentCamera = std::max<int32_t>(CameraBoxes[found].Camera, 0);
        CurrentCameraNumber = CurrentCamera;
    }
    if (CurrentCamera >= TrackCameraCount) return false;
    const TrackCamera& c = TrackCameras[CurrentCamera];
    const int32_t cx = WrapAdd(c.X, c.OffsetX);
    const int32_t cy = WrapAdd(c.Y, c.OffsetY);
    const int32_t cz = WrapAdd(c.Z, c.OffsetZ);
    // One seventh of the way from the car towards the camera, and a little higher.
    const int32_t vx = WrapSub(x, static_cast<int32_t>(2 * (int64_t{x} - cx) / 14));
    const int32_t vy =
        WrapSub(WrapSub(y, static_cast<int32_t>(2 * (int64_t{y} - cy) / 14)), VIEW_RAISE);
    const int32_t vz = WrapSub(z, static_cast<int32_t>(2 * (int64_t{z} - cz) / 14));
    view.X = vx;
    view.Y = vy;
    view.Z = vz;
    const int32_t dx = WrapSub(x, vx);
    const int32_t dy = WrapSub(y, vy);
    const int32_t dz = WrapSub(z, vz);
    // Our yaw runs along (sin, cos) of the ground axis, which Z holds negated.
    view.Yaw = static_cast<int16_t>(FixedAtan2(dx, WrapNeg(dz)) & 4095);
    const int32_t across = IntSqrt(
        static_cast<int32_t>(std::min<int64_t>(int64_t{dx} * dx + int64_t{dz} * dz, INT32_MAX)));
    view.Pitch = static_cast<int16_t>(FixedAtan2(dy, across));
    if (view.Pitch > 2048) view.Pitch = static_cast<int16_t>(view.Pitch - 4096);
    return true;
}
