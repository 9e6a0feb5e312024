// The view camera of the race: behind or inside the viewed car at one of 15 presets, easing
// between them, looking back on demand, or placed by the trackside cameras; the player's buttons
// that step the presets, change the viewed car and edit the custom preset.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"
#include "platform/game_record.h"  // CAMERA_PRESET_COUNT

struct CarBody;

constexpr int32_t CUSTOM_CAMERA_PRESET = 6;
constexpr int32_t LOOK_BACK_FRAMES = 10;   // a look-back lasts at least this many frames
constexpr int32_t VIEW_START_BACK = 2000;  // the view starts this much further back and eases in
constexpr uint16_t ROVING_CAMERA = 0x400;  // the hidden mode's bit of GameRecord.CheatMode
// The look-back button: the cross button is the accelerator, so the view looks back on triangle.
constexpr uint16_t LOOK_BACK_BUTTON = 0x1000;  // PAD_FACE_UP

// The one view camera. X is across, Y the height (growing towards the ground, as the world's)
// and Z the ground axis stored negated; the angles are 4096 to the turn (yaw along (sin, cos) of
// x and the ground axis, pitch positive looking down). Matrix is the rotation world to view built
// from them: its rows are the view's side, down and forward axes in world order (x, ground, y).
struct ViewCameraRecord {
    int32_t X, Y, Z;
    int16_t Yaw, Roll, Pitch;
    FixedRotation Matrix;
};
extern ViewCameraRecord ViewCamera;

struct CameraPreset {
    int32_t Yaw;       // added to the view's yaw; 2048 looks back
    int32_t Pitch;     // added to the pitch; positive looks down
    int32_t Height;    // above the car along the view's up axis
    int32_t Distance;  // behind the car along the view axis; negative ahead
    uint16_t Swing;    // 1: the roll follows the car's yaw rate and the yaw eases faster
};
extern CameraPreset CameraPresets[CAMERA_PRESET_COUNT];

// The camera's state between frames.
struct ViewCameraState {
    int32_t Preset;      // the current preset
    int32_t Selectable;  // presets the player steps through: 6, or 7 with the roving camera
    // The live values that ease towards the current preset.
    int32_t YawOffset, Pitch, Height, Distance;
    uint16_t Swing;
    int32_t EaseShift;  // 0 = settled
    uint8_t Snap;       // the next view update takes the angles at once
    uint8_t LookBack;
    int32_t LookBackState;  // -1 = not looking back
    int32_t LookBackTimer;
    uint16_t HeldButtons;   // the view pad's buttons (active high) seen last frame
    uint16_t HeldViewBits;  // the view buttons of this machine's pad seen last frame
};
extern ViewCameraState ViewState;

// The rotation world to view for a yaw, pitch and roll (the rows as Matrix holds them).
void ViewRotation(int32_t yaw, int32_t pitch, int32_t roll, FixedRotation& out);
// The viewed car's eye position in world order (x, ground, y), from the view camera.
LongVector ViewEye();
// True while the viewed car stands in its pit box for a stop (the view stays forwards).
bool CarInPitStop(int32_t car);

// Fills the presets, preset 6 from the record's custom camera; the current preset from the
// record, held to the presets there are. Called when a circuit is loaded.
void InitViewingCameras();
// At every session start: the view snaps to the viewed car from 2000 further back and eases in.
void InitViewCamera();
// First in every game step: the live values move towards the current preset.
void EaseViewCamera();
// Every game step after the cars moved: the trackside cameras or the view from the viewed car.
void UpdateViewCamera();
// The view from a car's body by the live values: yaw, pitch and roll, then the position.
void CarRelativeView(const CarBody& body);
// Once per displayed frame: the custom camera, look-back and the preset buttons of the view pad.
void ViewCameraInput();
// The roving camera: with the hidden mode on and L2 and R2 held, the pad edits preset 6.
void EditCustomCamera(uint16_t held);
// Once per displayed frame: the replay speed and the viewed car from this machine's pad.
void ReplayAndViewInput();
// The view buttons (edge only): car ahead, car behind, back to the player's car, camera mode.
void SelectViewedCar(uint16_t viewBits);
