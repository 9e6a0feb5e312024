// The trackside cameras of CAMERAS.DAT.
#include "game/track_cameras.h"

// Holds the trackside cameras' tables and the current selection, value-initialised at start; the
// functions change none of it, and ReadTrackCameras answers false for any input.
TrackCamera TrackCameras[TRACK_CAMERA_LIMIT]{};
CameraBox CameraBoxes[CAMERA_BOX_LIMIT + 1]{};
int32_t TrackCameraCount = 0;
int32_t CameraBoxCount = 0;
int32_t ClosingBox = 0;
int32_t CurrentBox = 0;
int32_t CurrentCamera = 0;
int32_t CurrentCameraNumber = 0;

void ResetTrackCameras() {}
void LoadTrackCameras() {}
bool ReadTrackCameras(const uint8_t*, uint32_t) {
    return false;
}
void SelectTrackCamera(int32_t, int32_t, int32_t) {}
void ForceTrackCameraSearch() {}
