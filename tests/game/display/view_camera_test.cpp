// The view camera: the presets the player steps through, the ease between presets, look-back,
// the roll with screen tilt on and off, the roving camera and the view buttons.
#include "game/display/view_camera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/display/track_cameras.h"
#include "platform/game_record.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "tools/cameras_writer.h"

namespace {

class ViewCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        record = GameRecord{};
        record.CameraPreset = 3;
        GameVars = GameVarsBlock{};
        GameVars.Record = &record;
        GameVars.NumCars = 4;
        for (int32_t c = 0; c < MAX_CARS; ++c) {
            Cars[c] = Car{};
            LevelRotation(0, Cars[c].Body.Rotation);
            Cars[c].Body.Position = {1000 * c, 5000, -100};
            CarAIs[c] = CarAI{};
        }
        // Running order: car 2 leads, then 0, 3, 1.
        const uint8_t positions[4] = {2, 4, 1, 3};
        for (int32_t c = 0; c < 4; ++c) CarAIs[c].Position = positions[c];
        ViewState = ViewCameraState{};
        InitViewingCameras();
        Press(0);
    }
    void TearDown() override {
        Press(0);
        GameVars = GameVarsBlock{};
    }
    // This machine's pad holding `buttons` (active high) and the view buttons `view`.
    static void Press(uint16_t buttons, uint16_t view = 0) {
        PadPacket pad = IdlePadPacket();
        pad.Buttons = static_cast<uint16_t>(~buttons);
        pad.AnalogueBits = view;
        LocalPads[0].Store(pad);
    }
    // One displayed frame with the buttons held.
    static void Frame(uint16_t buttons) {
        Press(buttons);
        ViewCameraInput();
    }

    GameRecord record{};
};

// A car stands in its pit stop only while in the pit lane and standing in its box; a car number
// outside the field never does.
TEST_F(ViewCameraTest, OnlyACarStandingInItsBoxIsInAPitStop) {
    struct Case {
        uint8_t inPitLane, pitState;
        bool stopped;
    };
    const Case cases[] = {{1, PIT_STANDING, true}, {0, PIT_STANDING, false}, {1, 0, false}};
    for (const Case& c : cases) {
        Cars[1].InPitLane = c.inPitLane;
        CarAIs[1].PitState = c.pitState;
        EXPECT_EQ(CarInPitStop(1), c.stopped) << int(c.inPitLane) << " " << int(c.pitState);
    }
    for (int32_t car = 0; car < MAX_CARS; ++car) {
        Cars[car].InPitLane = 1;
        CarAIs[car].PitState = PIT_STANDING;
    }
    for (const int32_t car : {0, 1, MAX_CARS - 1}) EXPECT_TRUE(CarInPitStop(car)) << car;
    for (const int32_t bad : {-1, MAX_CARS, MAX_CARS + 1}) EXPECT_FALSE(CarInPitStop(bad)) << bad;
}

TEST_F(ViewCameraTest, ThePresetsThePlayerStepsThrough) {
    for (const bool roving : {false, true}) {
        record.CheatMode = roving ? ROVING_CAMERA : 0;
        record.CameraPreset = 0;
        InitViewingCameras();
        const int32_t last = roving ? 6 : 5;
        EXPECT_EQ(ViewState.Selectable, last + 1);
        for (int32_t k = 0; k < 12; ++k) {
            Frame(PAD_R1);
            Frame(0);
        }
        EXPECT_EQ(ViewState.Preset, last) << "R1 on the last selectable preset does nothing";
        Frame(PAD_R1);
        Frame(PAD_R1);
        EXPECT_EQ(ViewState.Preset, last) << "held, it does nothing more";
        Frame(0);
        Frame(PAD_L1);
        EXPECT_EQ(ViewState.Preset, last - 1);
        EXPECT_EQ(ViewState.EaseShift, 1);
    }
}

TEST_F(ViewCameraTest, TheRecordsPresetIsHeldToThePresetsThereAre) {
    for (const uint8_t stored : {uint8_t{0}, uint8_t{14}, uint8_t{15}, uint8_t{255}}) {
        record.CameraPreset = stored;
        InitViewingCameras();
        EXPECT_EQ(ViewState.Preset, stored < 15 ? stored : 14) << int{stored};
    }
    record.CustomCamera[0] = 2048;
    record.CustomCamera[1] = 348;
    record.CustomCamera[2] = 46;
    record.CustomCamera[3] = 1064;
    InitViewingCameras();
    const CameraPreset& custom = CameraPresets[CUSTOM_CAMERA_PRESET];
    EXPECT_EQ(custom.Yaw, 2048);
    EXPECT_EQ(custom.Distance, 1064);
    EXPECT_EQ(CameraPresets[5].Distance, 1064);
    EXPECT_EQ(CameraPresets[13].Yaw, 2348);
}

TEST_F(ViewCameraTest, APresetChangeEasesByHalfTheRemainderAndEndsOnTheTarget) {
    record.CameraPreset = 5;
    InitViewingCameras();
    ViewState.Distance = CameraPresets[5].Distance;
    ViewState.Height = CameraPresets[5].Height;
    ViewState.Pitch = CameraPresets[5].Pitch;
    ViewState.YawOffset = 0;
    Frame(PAD_L1);
    ASSERT_EQ(ViewState.Preset, 4);
    EaseViewCamera();
    EXPECT_EQ(ViewState.Distance, 1064 - 192);
    EXPECT_EQ(ViewState.Height, 46 + 9) << "64 - 46 = 18, halved";
    int32_t steps = 1;
    for (; ViewState.EaseShift != 0 && steps < 40; ++steps) {
        EXPECT_GE(ViewState.Distance, 680) << "never past the target";
        EaseViewCamera();
    }
    EXPECT_EQ(ViewState.Distance, 680);
    EXPECT_EQ(ViewState.Pitch, 256);
    EXPECT_EQ(ViewState.Swing, 0);
    EXPECT_LT(steps, 15);
}

TEST_F(ViewCameraTest, TheSessionStartsFurtherBackAndEasesIn) {
    InitViewCamera();
    EXPECT_EQ(ViewState.Distance, CameraPresets[0].Distance + 2000);
    EXPECT_EQ(ViewState.EaseShift, 4);
    EXPECT_EQ(ViewState.Snap, 0) << "the first view took the car's angles at once";
    for (int32_t k = 0; k < 400 && ViewState.EaseShift != 0; ++k) EaseViewCamera();
    EXPECT_EQ(ViewState.Distance, CameraPresets[3].Distance);
    EXPECT_EQ(ViewState.EaseShift, 0);
}

TEST_F(ViewCameraTest, ALookBackLastsTenFramesHoweverShortThePress) {
    Frame(LOOK_BACK_BUTTON);
    ASSERT_EQ(ViewState.LookBack, 1);
    int32_t frames = 1;
    while (ViewState.LookBack != 0 && frames < 30) {
        Frame(0);
        ++frames;
    }
    EXPECT_EQ(frames, 11) << "released, it ends at the first frame after ten";
    // Held with the brake the view does not look back; the accelerator never starts it.
    Frame(LOOK_BACK_BUTTON | PAD_FACE_LEFT);
    EXPECT_EQ(ViewState.LookBack, 0);
    Frame(PAD_FACE_DOWN);
    EXPECT_EQ(ViewState.LookBack, 0);
    // While looking back the presets do not change.
    Frame(LOOK_BACK_BUTTON);
    const int32_t preset = ViewState.Preset;
    Frame(LOOK_BACK_BUTTON | PAD_R1);
    EXPECT_EQ(ViewState.Preset, preset);
}

TEST_F(ViewCameraTest, LookingBackTurnsTheViewRound) {
    GameVars.ViewedCar = 0;
    InitViewCamera();
    UpdateViewCamera();
    const int16_t ahead = ViewCamera.Matrix[2][1];
    Frame(LOOK_BACK_BUTTON);
    UpdateViewCamera();
    EXPECT_GT(ahead, 2000) << "heading 0 looks along the ground axis";
    EXPECT_LT(ViewCamera.Matrix[2][1], -2000) << "looking back";
}

TEST_F(ViewCameraTest, WithScreenTiltOffTheViewNeverRolls) {
    // The viewed car heading along the ground axis, banked by about 20 degrees about it.
    FixedRotation& m = Cars[0].Body.Rotation;
    LevelRotation(0, m);
    RotateMatrixY(230, m);
    GameVars.ViewedCar = 0;
    for (const uint8_t tilt : {uint8_t{0}, uint8_t{1}}) {
        GameVars.ScreenTilt = tilt;
        InitViewCamera();
        for (int32_t k = 0; k < 20; ++k) {
            EaseViewCamera();
            UpdateViewCamera();
            if (tilt == 0) {
                ASSERT_EQ(ViewCamera.Roll, 0) << k;
            }
        }
        if (tilt == 0) {
            EXPECT_NEAR(ViewCamera.Matrix[0][2], 0, 2) << "the side axis stays level";
        } else {
            EXPECT_NE(ViewCamera.Roll, 0) << "with tilt on the view banks with the car";
        }
    }
}

TEST_F(ViewCameraTest, TheViewHangsBehindAndAboveTheCar) {
    GameVars.ViewedCar = 1;
    record.CameraPreset = 5;
    InitViewingCameras();
    InitViewCamera();
    for (int32_t k = 0; k < 60; ++k) {
        EaseViewCamera();
        UpdateViewCamera();
    }
    const LongVector eye = ViewEye();
    const LongVector& car = Cars[1].Body.Position;
    EXPECT_LT(eye.y, car.y - 500) << "behind the car heading along the ground axis";
    EXPECT_LT(eye.z, car.z - 200) << "above it (heights grow towards the ground)";
    EXPECT_NEAR(eye.x, car.x, 8);
}

TEST_F(ViewCameraTest, TheRovingCameraEditsTheCustomPreset) {
    Frame(PAD_L2 | PAD_R2 | PAD_UP);
    EXPECT_EQ(ViewState.Preset, 3) << "without the hidden mode nothing is edited";
    record.CheatMode = ROVING_CAMERA;
    InitViewingCameras();
    const int32_t pitch = ViewState.Pitch;
    Frame(PAD_L2 | PAD_R2 | PAD_UP | PAD_FACE_LEFT);
    EXPECT_EQ(ViewState.Preset, 6);
    EXPECT_EQ(ViewState.Pitch, pitch - 8);
    EXPECT_EQ(CameraPresets[CUSTOM_CAMERA_PRESET].Pitch, pitch - 8);
    EXPECT_EQ(CameraPresets[CUSTOM_CAMERA_PRESET].Distance, ViewState.Distance);
    EXPECT_EQ(ViewState.LookBack, 0) << "editing with triangle raises the camera, not a look-back";
}

TEST_F(ViewCameraTest, TheViewButtons) {
    GameVars.ListenerCar = 3;
    GameVars.ViewedCar = 1;  // last of the four
    const struct {
        const char* what;
        uint16_t bit;
        uint16_t viewed;
    } steps[] = {
        {"behind the last car: the leader", PAD_EXTRA_DELETE, 2},
        {"ahead of the leader: the last car", PAD_EXTRA_INSERT, 1},
        {"ahead of fourth: third", PAD_EXTRA_INSERT, 3},
        {"ahead of third: second", PAD_EXTRA_INSERT, 0},
        {"back to the player's car", PAD_EXTRA_HOME, 3},
    };
    for (const auto& s : steps) {
        Press(0, s.bit);
        ReplayAndViewInput();
        EXPECT_EQ(GameVars.ViewedCar, s.viewed) << s.what;
        ReplayAndViewInput();
        EXPECT_EQ(GameVars.ViewedCar, s.viewed) << s.what << ": held, once";
        Press(0);
        ReplayAndViewInput();
    }
    ResetTrackCameras();
    Press(0, PAD_EXTRA_END);
    ReplayAndViewInput();
    EXPECT_EQ(GameVars.CameraMode, CAMERA_TRACKSIDE);
    EXPECT_EQ(CurrentBox, ClosingBox) << "entering trackside mode searches afresh";
    Press(0);
    ReplayAndViewInput();
    // Home brings the player's car back and leaves the trackside cameras on.
    Press(0, PAD_EXTRA_INSERT);
    ReplayAndViewInput();
    ASSERT_NE(GameVars.ViewedCar, 3);
    Press(0, PAD_EXTRA_HOME);
    ReplayAndViewInput();
    EXPECT_EQ(GameVars.ViewedCar, 3);
    EXPECT_EQ(GameVars.CameraMode, CAMERA_TRACKSIDE);
    Press(0);
    ReplayAndViewInput();
    Press(0, PAD_EXTRA_END);
    ReplayAndViewInput();
    EXPECT_EQ(GameVars.CameraMode, CAMERA_CAR);
}

TEST_F(ViewCameraTest, InTracksideModeTheZonesCameraPlacesTheViewAndOutsideEveryZoneItStays) {
    // Camera 0 at (-500, height -800, ground 5000); one zone round car 0 at (0, ground 5000).
    const std::vector<uint8_t> file = tools::BuildCamerasFile(
        {{-500, -800, 5000}}, 1, {tools::ZoneOf(-100, 4000, 100, 6000, 0)}, 1);
    ResetTrackCameras();
    ASSERT_TRUE(ReadTrackCameras(file.data(), static_cast<uint32_t>(file.size())));
    GameVars.ViewedCar = 0;
    GameVars.CameraMode = CAMERA_TRACKSIDE;
    ViewCamera = ViewCameraRecord{};
    ViewCamera.Roll = 300;
    UpdateViewCamera();
    EXPECT_EQ(ViewCamera.X, -(2 * 500 / 14)) << "a seventh of the way towards the camera";
    EXPECT_EQ(ViewCamera.Z, -5000);
    EXPECT_EQ(ViewCamera.Yaw, 1024) << "looking along +x, at the car";
    EXPECT_GT(ViewCamera.Pitch, 0) << "looking down at it";
    EXPECT_EQ(ViewCamera.Roll, 0) << "a trackside camera stands level";
    // Driven out of every zone, the view stays where the last camera put it.
    Cars[0].Body.Position.y = 9000;
    ViewCamera.X = 1234;
    UpdateViewCamera();
    EXPECT_EQ(ViewCamera.X, 1234);
    EXPECT_EQ(ViewCamera.Roll, 0);
    ResetTrackCameras();
}

// The fifteen presets: yaw, pitch, height, distance behind and swing of each, the custom one
// from the record.
TEST_F(ViewCameraTest, EachPresetHangsTheViewWhereItsTableSays) {
    record.CustomCamera[0] = 12;
    record.CustomCamera[1] = 34;
    record.CustomCamera[2] = 56;
    record.CustomCamera[3] = 78;
    InitViewingCameras();
    const int32_t expected[CAMERA_PRESET_COUNT][5] = {
        {0, 120, 118, -270, 1},   {0, 216, 202, 26, 1},    {0, 64, 122, 506, 0},
        {0, 120, 110, 680, 0},    {0, 256, 64, 680, 0},    {0, 348, 46, 1064, 0},
        {12, 34, 56, 78, 0},      {0, 1024, 46, 736, 0},   {0, 1024, 46, 3136, 0},
        {0, 1024, 46, 1236, 0},   {0, 1024, 46, 736, 0},   {2048, 312, 46, 1736, 0},
        {2048, 104, 104, 636, 0}, {2348, 60, 104, 736, 0}, {1748, 60, 104, 736, 0},
    };
    for (int32_t i = 0; i < CAMERA_PRESET_COUNT; ++i) {
        const CameraPreset& p = CameraPresets[i];
        const int32_t got[5] = {p.Yaw, p.Pitch, p.Height, p.Distance, p.Swing};
        for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(got[k], expected[i][k]) << "preset " << i;
    }
}

// With the roving camera and L2 and R2 held, each button edits one value a frame: the yaw by 16
// (a turn wraps), the pitch by 8, the height and the distance by 16; the custom preset takes them.
TEST_F(ViewCameraTest, EachEditButtonMovesItsValue) {
    record.CheatMode = ROVING_CAMERA;
    struct Case {
        uint16_t button;
        int32_t yaw, pitch, height, distance;  // the change
    };
    const Case cases[] = {
        {PAD_RIGHT, -16, 0, 0, 0},     {PAD_LEFT, 16, 0, 0, 0},      {PAD_UP, 0, -8, 0, 0},
        {PAD_DOWN, 0, 8, 0, 0},        {PAD_FACE_UP, 0, 0, 16, 0},   {PAD_FACE_RIGHT, 0, 0, -16, 0},
        {PAD_FACE_LEFT, 0, 0, 0, -16}, {PAD_FACE_DOWN, 0, 0, 0, 16},
    };
    for (const Case& c : cases) {
        InitViewingCameras();
        ViewState.YawOffset = 8;
        const ViewCameraState before = ViewState;
        EditCustomCamera(static_cast<uint16_t>(PAD_L2 | PAD_R2 | c.button));
        const CameraPreset& custom = CameraPresets[CUSTOM_CAMERA_PRESET];
        const int32_t yaw = (before.YawOffset + c.yaw + 4096) % 4096;
        EXPECT_EQ(ViewState.YawOffset, yaw) << c.button;
        EXPECT_EQ(ViewState.Pitch, before.Pitch + c.pitch) << c.button;
        EXPECT_EQ(ViewState.Height, before.Height + c.height) << c.button;
        EXPECT_EQ(ViewState.Distance, before.Distance + c.distance) << c.button;
        EXPECT_EQ(ViewState.Preset, 6) << c.button;
        EXPECT_EQ(custom.Yaw, yaw) << c.button;
        EXPECT_EQ(custom.Pitch, ViewState.Pitch) << c.button;
        EXPECT_EQ(custom.Height, ViewState.Height) << c.button;
        EXPECT_EQ(custom.Distance, ViewState.Distance) << c.button;
    }
    // One of L2 and R2 alone edits nothing.
    InitViewingCameras();
    const int32_t height = ViewState.Height;
    EditCustomCamera(static_cast<uint16_t>(PAD_L2 | PAD_FACE_UP));
    EditCustomCamera(static_cast<uint16_t>(PAD_R2 | PAD_FACE_UP));
    EXPECT_EQ(ViewState.Height, height);
}

// The view looks the way the car heads, or, unlocked and moving forwards, the way it travels: a
// car heading along the ground axis while sliding off towards heading 512 is seen as a car
// headed 512 would be; locked, standing or reversing, as a car headed 0.
TEST_F(ViewCameraTest, TheViewFollowsTheDirectionOfTravelOnlyUnlockedAndMovingForwards) {
    GameVars.ViewedCar = 0;
    const auto yawOfHeading = [](int32_t heading) {
        LevelRotation(heading, Cars[0].Body.Rotation);
        Cars[0].Body.Speed = 0;
        Cars[0].Body.Velocity64 = {};
        InitViewCamera();
        return ViewCamera.Yaw;
    };
    const int16_t alongHeading = yawOfHeading(0), alongTravel = yawOfHeading(512);
    ASSERT_NE(alongHeading, alongTravel);
    FixedRotation travel{};
    LevelRotation(512, travel);
    struct Case {
        uint8_t locked;
        int32_t speed, sign;  // the speed and which way along heading 512 it moves
        bool followsTravel;
    };
    const Case cases[] = {
        {0, 300, 1, true}, {1, 300, 1, false}, {0, 0, 1, false}, {0, -300, -1, false}};
    for (const Case& c : cases) {
        GameVars.CameraLocked = c.locked;
        LevelRotation(0, Cars[0].Body.Rotation);
        Cars[0].Body.Speed = c.speed;
        Cars[0].Body.Velocity64 = {c.sign * 2000 * travel[0][2], c.sign * 2000 * travel[1][2], 0};
        InitViewCamera();
        EXPECT_NEAR(ViewCamera.Yaw, c.followsTravel ? alongTravel : alongHeading, 2)
            << "locked " << int{c.locked} << " speed " << c.speed;
    }
    GameVars.CameraLocked = 0;
}

// L2 or R2 held alone leaves the look-back button as it is; with the roving camera, L2 and R2
// held together make it the custom preset's height button instead.
TEST_F(ViewCameraTest, OnlyTheRovingCamerasEditTakesTheLookBackButton) {
    struct Case {
        uint16_t cheat, held;
        bool looksBack;
    };
    const Case cases[] = {
        {0, PAD_L2, true},
        {0, PAD_R2, true},
        {0, PAD_L2 | PAD_R2, true},
        {ROVING_CAMERA, PAD_L2, true},
        {ROVING_CAMERA, PAD_R2, true},
        {ROVING_CAMERA, PAD_L2 | PAD_R2, false},
    };
    for (const Case& c : cases) {
        record.CheatMode = c.cheat;
        InitViewingCameras();
        ViewState.LookBack = 0;
        Frame(0);
        Frame(static_cast<uint16_t>(LOOK_BACK_BUTTON | c.held));
        EXPECT_EQ(ViewState.LookBack != 0, c.looksBack) << c.cheat << " " << c.held;
    }
}

// Once the car has turned, the view's yaw closes a quarter of the way to the new heading each
// step, half of it with the preset's swing on.
TEST_F(ViewCameraTest, TheViewTurnsAfterTheCarByAQuarterOrWithSwingByAHalf) {
    GameVars.ViewedCar = 0;
    Cars[0].Body.Speed = 0;
    const auto snapped = [](int32_t heading) {
        LevelRotation(heading, Cars[0].Body.Rotation);
        InitViewCamera();
        return int32_t{ViewCamera.Yaw};
    };
    const auto wrapped = [](int32_t a) { return ((a % 4096) + 4096 + 2048) % 4096 - 2048; };
    const int32_t from = snapped(0), turn = wrapped(snapped(800) - from);
    ASSERT_GT(std::abs(turn), 400);
    struct Case {
        uint16_t swing;
        int32_t divisor;
    };
    for (const Case& c : {Case{0, 4}, Case{1, 2}}) {
        snapped(0);
        ViewState.Swing = c.swing;
        LevelRotation(800, Cars[0].Body.Rotation);
        CarRelativeView(Cars[0].Body);
        EXPECT_NEAR(wrapped(ViewCamera.Yaw - from), turn / c.divisor, 1) << "swing " << c.swing;
    }
}

}  // namespace
