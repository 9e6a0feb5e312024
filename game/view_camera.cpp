// The race's view camera and its presets.
#include "game/view_camera.h"

// Holds the view camera's record, presets and state, value-initialised at start; the functions
// have empty bodies and leave all three unchanged.
ViewCameraRecord ViewCamera{};
CameraPreset CameraPresets[CAMERA_PRESET_COUNT]{};
ViewCameraState ViewState{};

void InitViewingCameras() {}
void InitViewCamera() {}
void EaseViewCamera() {}
void UpdateViewCamera() {}
void CarRelativeView(const CarBody&) {}
void ViewCameraInput() {}
void EditCustomCamera(uint16_t) {}
void ReplayAndViewInput() {}
void SelectViewedCar(uint16_t) {}
