// The trackside cameras: fixed points beside the road and rectangular zones on the ground, read
// from the circuit's CAMERAS.DAT; while the viewed car is inside a zone, that zone's camera
// watches it.
#pragma once

#include <cstdint>

constexpr int32_t TRACK_CAMERA_LIMIT = 40;
constexpr int32_t CAMERA_BOX_LIMIT = 44;  // zones read from the file; the closing zone follows

// CAMERAS.DAT: little-endian i32 values: n, n cameras of x, y, z, m, m zones of four corners
// (x, z) and a camera index. y is the world's height (growing towards the ground).
constexpr uint32_t CAMERA_RECORD_BYTES = 12;
constexpr uint32_t CAMERA_BOX_RECORD_BYTES = 36;

struct TrackCamera {
    int32_t X, Y, Z;                    // Z negated on loading
    int32_t Active;                     // 1
    int32_t OffsetX, OffsetY, OffsetZ;  // added to the position when the camera is used
};

// A zone's corners (minX, -minZ), (maxX, -minZ), (minX, -maxZ), (maxX, -maxZ).
struct CameraBox {
    int32_t X[4], Z[4];
    int16_t Camera;
};

extern TrackCamera TrackCameras[TRACK_CAMERA_LIMIT];
extern CameraBox CameraBoxes[CAMERA_BOX_LIMIT + 1];
extern int32_t TrackCameraCount;  // cameras read
extern int32_t CameraBoxCount;    // zones including the closing zone; 0 = no trackside view
extern int32_t ClosingBox;        // zones read from the file: the closing zone's index
extern int32_t CurrentBox;
extern int32_t CurrentCamera;        // the camera of the current zone
extern int32_t CurrentCameraNumber;  // read by the race sound

// Camera number 0, current camera 1, current zone 1, no zones.
void ResetTrackCameras();
// Reads CAMERAS.DAT of the circuit's RESOURCE set. A file that is missing, short of its counts
// or has a negative count gives a debug line and no trackside view.
void LoadTrackCameras();
// Parses a CAMERAS.DAT image into the tables; false (with a debug line) when it is refused.
bool ReadTrackCameras(const uint8_t* data, uint32_t size);
// Where a trackside camera puts the view: the view camera's position and angles (no roll).
struct TrackCameraView {
    int32_t X, Y, Z;
    int16_t Yaw, Pitch;
};

// Every game step in trackside mode with the viewed car's x, height and negated z: the zone and
// camera that hold the car, and the view one seventh of the way from the car to the camera.
// False, with `view` untouched, when no zone holds the car: the view stays as it was.
bool SelectTrackCamera(int32_t x, int32_t y, int32_t z, TrackCameraView& view);
// True when the circuit's file gave zones and cameras to watch from.
bool TrackCamerasAvailable();
// Entering trackside mode: the closing zone becomes current so that the next step searches.
void ForceTrackCameraSearch();
// Makes the world loader read the trackside cameras (the race display's set-up calls it).
void InstallTrackCameraLoaders();
