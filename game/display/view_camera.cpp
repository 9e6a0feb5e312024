// The race's view camera: the 15 presets, the ease between them, the view from the viewed car,
// look-back, the roving camera and the view buttons.
#include "game/display/view_camera.h"

#include <algorithm>
#include <cstdlib>

#include "game/display/track_cameras.h"
#include "platform/game_record.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/wing_damage.h"

// Builds the race's view in ViewCamera, from the viewed car's body or from a trackside camera.
// InitViewingCameras fills the preset table and must run before InitViewCamera, which starts from
// its first entry. Buttons change ViewState and the viewed car; EaseViewCamera then moves the live
// offsets towards the chosen preset, and ViewFromBody turns them into a position and matrix. Snap
// is the shared signal that the next car view takes its heading and pitch at once, so abrupt
// changes of view set it. Angles count 4096 to the turn.
ViewCameraRecord ViewCamera{};
CameraPreset CameraPresets[CAMERA_PRESET_COUNT]{};
ViewCameraState ViewState{};

namespace {

// Copied into CameraPresets at set-up, because the custom entry there is overwritten from the game
// record and by editing.
constexpr CameraPreset DEFAULT_PRESETS[CAMERA_PRESET_COUNT] = {
    {0, 120, 118, -270, 1},   {0, 216, 202, 26, 1},    {0, 64, 122, 506, 0},
    {0, 120, 110, 680, 0},    {0, 256, 64, 680, 0},    {0, 348, 46, 1064, 0},
    {0, 0, 0, 0, 0},          {0, 1024, 46, 736, 0},   {0, 1024, 46, 3136, 0},
    {0, 1024, 46, 1236, 0},   {0, 1024, 46, 736, 0},   {2048, 312, 46, 1736, 0},
    {2048, 104, 104, 636, 0}, {2348, 60, 104, 736, 0}, {1748, 60, 104, 736, 0},
};

constexpr int32_t YAW_RATE_DEAD_ZONE = 4096;
constexpr int32_t ROLL_LIMIT = 512;

// A difference of angles wrapped to -2048..2047.
int32_t WrapAngle(int32_t a) {
    // Adding half a turn before the modulus centres the result: 4000 becomes -96, and 2048 becomes
    // -2048.
    return ModNonNeg(a + 2048, 4096) - 2048;
}

uint16_t CheatBits() {
    return GameVars.Record != nullptr ? GameVars.Record->CheatMode : 0;
}

// The preset is held in two places; changes go through here so that they agree.
void SetPreset(int32_t preset) {
    ViewState.Preset = preset;
    CurrentCameraPreset = static_cast<uint32_t>(preset);
}

// The view from a car's body, the angles eased or (with the snap flag) taken at once.
void ViewFromBody(const CarBody& body, bool inPitStop) {
    ViewCameraState& s = ViewState;
    const FixedRotation& m = body.Rotation;
    // Look-back turns only the drawn yaw by half a turn, so the stored heading goes on following
    // the car. During a pit stop the half turn is left out.
    const int32_t yawOffset = s.LookBack != 0 && !inPitStop ? 2048 : 0;
    int32_t r = body.YawRate();
    // The dead zone is subtracted, not just tested, so the swing grows from 0 without a jump.
    r = r > YAW_RATE_DEAD_ZONE    ? r - YAW_RATE_DEAD_ZONE
        : r < -YAW_RATE_DEAD_ZONE ? r + YAW_RATE_DEAD_ZONE
                                  : 0;
    // A square that keeps its sign: a yaw rate of 12288 leaves 8192, a swing of 32768 and, after
    // the shift by 9 below, 64 units of roll. Large rates need the 64-bit product.
    int32_t swing = static_cast<int32_t>((int64_t{r} * std::abs(int64_t{r})) >> 11);

    // Heading from the forward axis, or from the way the car moves.
    int32_t targetYaw = FixedAtan2(m[0][2], m[1][2]) & 4095;
    if (GameVars.CameraLocked == 0 && body.Speed > 0) {
        // Adding the forward axis to the velocity makes a slow car's view follow where it points
        // and a fast car's where it moves.
        const int32_t vx = WrapAdd(body.Velocity64.x, m[0][2]);
        const int32_t vz = WrapAdd(body.Velocity64.y, m[1][2]);
        if (vx != 0 || vz != 0) targetYaw = FixedAtan2(vx, vz) & 4095;
    }
    int32_t targetPitch = ArcSin(m[2][2]);
    // The bank: the side axis's height, the way that turns the view with the car.
    int32_t targetRoll = WrapNeg(ArcSin(m[2][0]));
    // Seen backwards, slope and bank change sign.
    if (s.LookBack != 0) {
        swing = -swing;
        targetPitch = -targetPitch;
        targetRoll = -targetRoll;
    }
    if (s.Swing != 0) targetRoll += swing >> 9;
    targetRoll = std::clamp(WrapAngle(targetRoll), -ROLL_LIMIT, ROLL_LIMIT);

    // Roll is not eased and needs no snap. With yaw and pitch set to their targets, the steps
    // below come to 0.
    if (s.Snap != 0) {
        ViewCamera.Yaw = static_cast<int16_t>(targetYaw);
        ViewCamera.Pitch = static_cast<int16_t>(targetPitch);
        s.Snap = 0;
    }
    // The wrapped difference takes the short way round: from 4000 to 100 it is 196, so without
    // swing the step is 49 and the yaw 4049. Division cuts towards zero, so a difference smaller
    // than the divisor remains.
    const int32_t yawStep = WrapAngle(targetYaw - ViewCamera.Yaw) / (s.Swing != 0 ? 2 : 4);
    ViewCamera.Yaw = static_cast<int16_t>(ModNonNeg(ViewCamera.Yaw + yawStep, 4096));
    ViewCamera.Pitch =
        static_cast<int16_t>(ViewCamera.Pitch + WrapAngle(targetPitch - ViewCamera.Pitch) / 8);
    ViewCamera.Roll = static_cast<int16_t>(GameVars.ScreenTilt != 0 ? targetRoll : 0);

    // The offsets go into the matrix alone; stored in ViewCamera.Yaw or Pitch they would feed back
    // into the next call's easing.
    const int32_t yaw = ViewCamera.Yaw + yawOffset + s.YawOffset;
    ViewRotation(yaw, ViewCamera.Pitch + s.Pitch, ViewCamera.Roll, ViewCamera.Matrix);
    // Back from the car along the view axis and up along the view's up axis.
    const FixedRotation& v = ViewCamera.Matrix;
    LongVector eye{};
    int32_t* axes[3] = {&eye.x, &eye.y, &eye.z};
    const LongVector& car = body.Position;
    const int32_t at[3] = {car.x, car.y, car.z};
    for (int k = 0; k < 3; ++k) {
        // Row 1 points down and row 2 forward, with 4096 as one, so subtracting raises the eye by
        // Height and moves it back by Distance. A negative Distance puts it ahead of the car's
        // position.
        const int64_t offset = int64_t{v[1][k]} * s.Height + int64_t{v[2][k]} * s.Distance;
        *axes[k] = WrapSub(at[k], static_cast<int32_t>(offset >> 12));
    }
    ViewCamera.X = eye.x;
    // The record keeps the height in Y and the negated ground axis in Z; ViewEye reverses this.
    ViewCamera.Y = eye.z;
    ViewCamera.Z = WrapNeg(eye.y);
}

// The live value moved towards its target by the largest shift of n, n - 1, .., 0 that moves it.
int32_t Ease(int32_t value, int32_t target, int32_t n) {
    const int32_t diff = value - target;
    if (diff == 0) return value;
    int32_t d = 0;
    // Smaller shifts are tried until the step is not 0, so the value arrives exactly: with n = 4 a
    // difference of 96 moves 6, and one of 5 moves 1. Shift 0 gives the whole difference, so the
    // target is not overshot.
    for (int32_t k = n; k >= 0 && d == 0; --k) d = diff >> k;
    return value - d;
}

// This machine's pad buttons, active high.
uint16_t HeldButtons(const PadPacket& pad) {
    // A pressed button reads as a 0 bit, hence the inversion; an absent pad counts as nothing
    // held.
    return pad.Status == PAD_STATUS_PRESENT ? static_cast<uint16_t>(~pad.Buttons) : 0;
}

int32_t CarAtPosition(int32_t position) {
    for (int32_t c = 0; c < GameVars.NumCars && c < MAX_CARS; ++c)
        if (CarAIs[c].Position == position) return c;
    return -1;
}

}  // namespace

void ViewRotation(int32_t yaw, int32_t pitch, int32_t roll, FixedRotation& out) {
    const int64_t sy = FixedSin(yaw), cy = FixedCos(yaw);
    const int64_t sp = FixedSin(pitch), cp = FixedCos(pitch);
    // Forward, then the view's down axis at right angles to it, then side = down x forward.
    const int64_t f[3] = {sy * cp >> 12, cy * cp >> 12, sp};
    const int64_t d[3] = {-(sy * sp) >> 12, -(cy * sp) >> 12, cp};
    // At yaw 0 and pitch 0 forward is (0, 4096, 0), down (0, 0, 4096) and side (-4096, 0, 0).
    const int64_t side[3] = {(d[1] * f[2] - d[2] * f[1]) >> 12, (d[2] * f[0] - d[0] * f[2]) >> 12,
                             (d[0] * f[1] - d[1] * f[0]) >> 12};
    for (int k = 0; k < 3; ++k) {
        // The shifts round down, so each element is held to one, 4096, before it is narrowed to 16
        // bits.
        out[0][k] = static_cast<int16_t>(std::clamp<int64_t>(side[k], -4096, 4096));
        out[1][k] = static_cast<int16_t>(std::clamp<int64_t>(d[k], -4096, 4096));
        out[2][k] = static_cast<int16_t>(std::clamp<int64_t>(f[k], -4096, 4096));
    }
    if (roll != 0) RotateMatrixZ(roll, out);
}

LongVector ViewEye() {
    return {ViewCamera.X, WrapNeg(ViewCamera.Z), ViewCamera.Y};
}

bool CarInPitStop(int32_t car) {
    if (car < 0 || car >= MAX_CARS) return false;
    return Cars[car].InPitLane != 0 && CarAIs[car].PitState == PIT_STANDING;
}

void InitViewingCameras() {
    std::copy(std::begin(DEFAULT_PRESETS), std::end(DEFAULT_PRESETS), CameraPresets);
    const GameRecord* record = GameVars.Record;
    if (record != nullptr) {
        CameraPreset& custom = CameraPresets[CUSTOM_CAMERA_PRESET];
        custom.Yaw = static_cast<int16_t>(record->CustomCamera[0]);
        custom.Pitch = static_cast<int16_t>(record->CustomCamera[1]);
        custom.Height = static_cast<int16_t>(record->CustomCamera[2]);
        custom.Distance = static_cast<int16_t>(record->CustomCamera[3]);
        custom.Swing = 0;
    }
    // R1 stops below this count, so it reaches the custom preset only with the cheat on.
    ViewState.Selectable =
        (CheatBits() & ROVING_CAMERA) != 0 ? CUSTOM_CAMERA_PRESET + 1 : CUSTOM_CAMERA_PRESET;
    const int32_t preset = record != nullptr ? record->CameraPreset : 0;
    // The clamp is to the whole table, not to Selectable: the record may start the race on a
    // preset that R1 cannot reach.
    SetPreset(std::clamp(preset, 0, CAMERA_PRESET_COUNT - 1));
}

void InitViewCamera() {
    ViewCameraState& s = ViewState;
    const CameraPreset& first = CameraPresets[0];
    s.Snap = 1;
    s.YawOffset = first.Yaw;
    s.Pitch = first.Pitch;
    s.Height = first.Height;
    s.Swing = first.Swing;
    // The view starts off the first preset's distance and, with a shift of 4, closes about a
    // sixteenth of the remaining way to the chosen preset per call.
    s.Distance = first.Distance + VIEW_START_BACK;
    s.EaseShift = 4;
    s.LookBack = 0;
    s.LookBackState = -1;
    s.LookBackTimer = 0;
    // Snap is set above, so this first view is taken at once and not eased from old angles.
    if (GameVars.ViewedCar < MAX_CARS)
        ViewFromBody(Cars[GameVars.ViewedCar].Body, CarInPitStop(GameVars.ViewedCar));
}

void EaseViewCamera() {
    ViewCameraState& s = ViewState;
    const int32_t n = s.EaseShift;
    if (n <= 0) return;
    const CameraPreset& target = CameraPresets[std::clamp(s.Preset, 0, CAMERA_PRESET_COUNT - 1)];
    // Swing cannot be eased, so it switches only on arrival; the shift of 0 then makes later calls
    // return early.
    if (s.Height == target.Height && s.Pitch == target.Pitch && s.Distance == target.Distance &&
        s.YawOffset == target.Yaw) {
        s.Swing = target.Swing;
        s.EaseShift = 0;
        return;
    }
    s.Height = Ease(s.Height, target.Height, n);
    s.Pitch = Ease(s.Pitch, target.Pitch, n);
    s.Distance = Ease(s.Distance, target.Distance, n);
    s.YawOffset = Ease(s.YawOffset, target.Yaw, n);
}

void UpdateViewCamera() {
    const int32_t car = GameVars.ViewedCar;
    if (car >= MAX_CARS) return;
    const CarBody& body = Cars[car].Body;
    if (GameVars.CameraMode == CAMERA_TRACKSIDE && TrackCamerasAvailable()) {
        TrackCameraView view{};
        // When no zone holds the car, the last view stays; the car view is used in this mode only
        // when the circuit has no cameras.
        if (SelectTrackCamera(body.Position.x, body.Position.z, WrapNeg(body.Position.y), view)) {
            ViewCamera.X = view.X;
            ViewCamera.Y = view.Y;
            ViewCamera.Z = view.Z;
            ViewCamera.Yaw = view.Yaw;
            ViewCamera.Pitch = view.Pitch;
            ViewCamera.Roll = 0;
        }
        return;
    }
    CarRelativeView(body);
}

void CarRelativeView(const CarBody& body) {
    // The pit check is the viewed car's, whichever body is passed.
    ViewFromBody(body, CarInPitStop(GameVars.ViewedCar));
}

void ViewCameraInput() {
    ViewCameraState& s = ViewState;
    const uint16_t held = HeldButtons(LocalPads[0].Load());
    EditCustomCamera(held);
    // Only buttons that were up at the last call count as pressed, so a held R1 or L1 moves one
    // preset.
    const uint16_t pressed = static_cast<uint16_t>(held & ~s.HeldButtons);
    s.HeldButtons = held;
    if (s.LookBackTimer > 0) --s.LookBackTimer;

    // The editing hold must not start look-back as well.
    const bool editing =
        (CheatBits() & ROVING_CAMERA) != 0 && (held & PAD_L2) != 0 && (held & PAD_R2) != 0;
    if (!editing && (held & LOOK_BACK_BUTTON) != 0 &&
        (held & (PAD_FACE_LEFT | PAD_FACE_RIGHT)) == 0) {
        if (s.LookBack == 0) {
            s.LookBack = 1;
            s.LookBackState = 0;
            s.LookBackTimer = LOOK_BACK_FRAMES;
            s.Snap = 1;
        }
    } else if (s.LookBack != 0 && s.LookBackTimer == 0) {
        // A short tap still shows the rear view until the timer runs out; a longer hold ends on
        // release.
        s.LookBack = 0;
        s.LookBackState = -1;
        s.Snap = 1;
    }
    // A preset press during look-back is dropped, not kept for later, since HeldButtons already
    // includes it.
    if (s.LookBack != 0) return;
    if ((pressed & PAD_R1) != 0 && s.Preset + 1 < s.Selectable) {
        SetPreset(s.Preset + 1);
        // A shift of 1 covers about half the remaining way per call, far quicker than the opening
        // ease.
        s.EaseShift = 1;
    }
    if ((pressed & PAD_L1) != 0 && s.Preset > 0) {
        SetPreset(std::min(s.Preset - 1, CAMERA_PRESET_COUNT - 1));
        s.EaseShift = 1;
    }
}

void EditCustomCamera(uint16_t held) {
    if ((CheatBits() & ROVING_CAMERA) == 0) return;
    if ((held & PAD_L2) == 0 || (held & PAD_R2) == 0) return;
    ViewCameraState& s = ViewState;
    const ViewCameraState before = s;
    if (held & PAD_RIGHT) s.YawOffset = ModNonNeg(s.YawOffset - 16, 4096);
    if (held & PAD_LEFT) s.YawOffset = ModNonNeg(s.YawOffset + 16, 4096);
    if (held & PAD_UP) s.Pitch -= 8;
    if (held & PAD_DOWN) s.Pitch += 8;
    if (held & PAD_FACE_UP) s.Height += 16;
    if (held & PAD_FACE_RIGHT) s.Height -= 16;
    if (held & PAD_FACE_LEFT) s.Distance -= 16;
    if (held & PAD_FACE_DOWN) s.Distance += 16;
    // Opposite buttons cancel out, and the current preset then stays in force.
    if (s.YawOffset == before.YawOffset && s.Pitch == before.Pitch && s.Height == before.Height &&
        s.Distance == before.Distance)
        return;
    SetPreset(CUSTOM_CAMERA_PRESET);
    CameraPreset& custom = CameraPresets[CUSTOM_CAMERA_PRESET];
    // Editing starts from the live view; copying that view into the preset leaves a running ease
    // nothing to move.
    custom.Yaw = s.YawOffset;
    custom.Pitch = s.Pitch;
    custom.Height = s.Height;
    custom.Distance = s.Distance;
}

void ReplayAndViewInput() {
    const PadPacket pad = LocalPads[0].Load();
    const uint16_t held = HeldButtons(pad);
    int16_t speed = 1;
    if (ReplayMode.load() == REPLAY_PLAYBACK && (held & PAD_FACE_DOWN) != 0) speed = 2;
    // Stored on every call, so the speed returns to 1 once the button is released.
    ReplaySpeed.store(speed);
    const uint16_t viewBits = pad.Status == PAD_STATUS_PRESENT && PadType(pad) == PAD_TYPE_DIGITAL
                                  ? static_cast<uint16_t>(pad.AnalogueBits & 0x0F)
                                  : 0;
    const uint16_t pressed = static_cast<uint16_t>(viewBits & ~ViewState.HeldViewBits);
    // Updated before the pit-stop return, so a button still held when the stop ends is not a new
    // press.
    ViewState.HeldViewBits = viewBits;
    if (CarInPitStop(GameVars.ListenerCar)) return;
    SelectViewedCar(pressed);
}

void SelectViewedCar(uint16_t pressed) {
    ViewCameraState& s = ViewState;
    const int32_t cars = std::clamp<int32_t>(GameVars.NumCars, 1, MAX_CARS);
    const int32_t viewed = GameVars.ViewedCar < MAX_CARS ? GameVars.ViewedCar : 0;
    // Read once before the buttons are handled: Delete and Insert pressed together from third give
    // second, not third again.
    const int32_t position = CarAIs[viewed].Position;
    auto view = [&](int32_t car) {
        // With no car at the wanted position the view stays where it is, without a snap.
        if (car < 0) return;
        GameVars.ViewedCar = static_cast<uint16_t>(car);
        s.Snap = 1;
    };
    if (pressed & PAD_EXTRA_DELETE) view(CarAtPosition(position >= cars ? 1 : position + 1));
    if (pressed & PAD_EXTRA_INSERT) view(CarAtPosition(position <= 1 ? cars : position - 1));
    if (pressed & PAD_EXTRA_END) {
        GameVars.CameraMode = GameVars.CameraMode == CAMERA_CAR ? CAMERA_TRACKSIDE : CAMERA_CAR;
        // The zone kept from earlier may be out of date, so the next update has to search.
        if (GameVars.CameraMode == CAMERA_TRACKSIDE) ForceTrackCameraSearch();
        s.Snap = 1;
    }
    // Handled last, so it overrides a Delete or Insert pressed in the same call.
    if (pressed & PAD_EXTRA_HOME) view(GameVars.ListenerCar);
}
