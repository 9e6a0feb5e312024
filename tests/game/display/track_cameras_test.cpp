// The trackside cameras: CAMERAS.DAT refused when it lies about its counts, read up to the tables'
// limits, zones with no camera inert; the zone search at the edges, outside every zone and where
// zones overlap; the view one seventh of the way from the car towards the camera.
#include "game/display/track_cameras.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/display/view_camera.h"
#include "platform/resource_set.h"
#include "tests/support/support.h"
#include "tools/cameras_writer.h"

namespace {

using tools::BuildCamerasFile;
using tools::CameraPoint;
using tools::CameraZone;
using tools::ZoneOf;

bool Read(const std::vector<uint8_t>& bytes) {
    ResetTrackCameras();
    return ReadTrackCameras(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Two cameras; zone 0 from (0, 0) to (1000, 1000) with camera 0, zone 1 from (500, 0) to
// (2000, 1000) with camera 1.
std::vector<uint8_t> TwoZones() {
    return BuildCamerasFile({{-500, -800, 500}, {2500, -800, 500}}, 2,
                            {ZoneOf(0, 0, 1000, 1000, 0), ZoneOf(500, 0, 2000, 1000, 1)}, 2);
}

TEST(TrackCameras, FilesThatLieAboutTheirCountsAreRefused) {
    const std::vector<uint8_t> good = TwoZones();
    std::vector<uint8_t> negativeCameras = good, negativeZones = good;
    negativeCameras[3] = 0xFF;
    negativeZones[4 + 24 + 3] = 0xFF;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;  // the debug line
        const char* why;   // what the refusal says of the file
    } cases[] = {
        {"two bytes",
         {1, 0},
         "CAMERAS.DAT is too short for its camera count: no trackside view",
         "it is too short for its camera count"},
        {"negative cameras", negativeCameras,
         "CAMERAS.DAT has a negative camera count: no trackside view",
         "it has a negative camera count"},
        {"negative zones", negativeZones,
         "CAMERAS.DAT has a negative zone count: no trackside view",
         "it has a negative zone count"},
        {"short of its cameras", BuildCamerasFile({{1, 2, 3}}, 3, {}, 0),
         "CAMERAS.DAT is shorter than its cameras: no trackside view",
         "it is shorter than its cameras"},
        {"short of its zones", std::vector<uint8_t>(good.begin(), good.end() - 1),
         "CAMERAS.DAT is shorter than its zones: no trackside view",
         "it is shorter than its zones"},
    };
    SetResourceDir("INGAME\\CIRCUIT");
    for (const auto& c : cases) {
        testing_support::DebugCapture debug;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Read(c.bytes)) << c.name;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(debug.text.find(c.line), std::string::npos) << c.name << ": " << debug.text;
        // The file is said once as refused, on standard error and in the debug output.
        const std::string refused =
            std::string("CAMERAS.DAT in INGAME\\CIRCUIT\\RESOURCE cannot be used: ") + c.why +
            "; there is no trackside view";
        EXPECT_EQ(said, "kestrel: " + refused + "\n") << c.name;
        EXPECT_NE(debug.text.find(refused), std::string::npos) << c.name << ": " << debug.text;
        EXPECT_FALSE(TrackCamerasAvailable()) << c.name;
        TrackCameraView view{};
        EXPECT_FALSE(SelectTrackCamera(100, 0, -100, view)) << c.name;
        EXPECT_EQ(view.X, 0) << c.name << ": no trackside view moves the camera";
    }
    // A missing file has its debug line only.
    testing_support::DebugCapture debug;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadTrackCameras(nullptr, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(debug.text.find("CAMERAS.DAT is missing"), std::string::npos);
    SetResourceDir("");
}

TEST(TrackCameras, TheTablesHoldFortyCamerasAndFortyFourZones) {
    std::vector<CameraPoint> cameras(45);
    for (int32_t i = 0; i < 45; ++i) cameras[static_cast<size_t>(i)] = {i, -100, 2 * i};
    std::vector<CameraZone> zones;
    for (int32_t j = 0; j < 50; ++j) zones.push_back(ZoneOf(j * 10, 0, j * 10 + 9, 9, j % 45));
    testing_support::DebugCapture debug;
    ASSERT_TRUE(Read(BuildCamerasFile(cameras, 45, zones, 50)));
    EXPECT_NE(debug.text.find("Too Many (45) Cameras"), std::string::npos);
    EXPECT_NE(debug.text.find("Too Many (50) Camera Boxes"), std::string::npos);
    EXPECT_EQ(TrackCameraCount, 40);
    EXPECT_EQ(ClosingBox, 44);
    EXPECT_EQ(CameraBoxCount, 45);
    EXPECT_EQ(TrackCameras[39].X, 39);
    EXPECT_EQ(TrackCameras[39].Z, -78) << "z is negated on loading";
    // Zones 40 to 43 name cameras 40 to 43, which the table does not hold: they watch nothing.
    EXPECT_EQ(CameraBoxes[41].Camera, -1);
    TrackCameraView view{};
    ForceTrackCameraSearch();
    EXPECT_FALSE(SelectTrackCamera(415, 0, -5, view));
    EXPECT_EQ(CurrentBox, ClosingBox) << "an inert zone is never chosen";
    EXPECT_TRUE(SelectTrackCamera(395, 0, -5, view));
    EXPECT_EQ(CurrentBox, 39);
    EXPECT_EQ(CurrentCamera, 39);
}

// A file of exactly 40 cameras and 44 zones is read whole, without a word.
TEST(TrackCameras, FortyCamerasAndFortyFourZonesAreReadWhole) {
    std::vector<CameraPoint> cameras(40);
    for (int32_t i = 0; i < 40; ++i) cameras[static_cast<size_t>(i)] = {i, -100, 2 * i};
    std::vector<CameraZone> zones;
    for (int32_t j = 0; j < 44; ++j) zones.push_back(ZoneOf(j * 10, 0, j * 10 + 9, 9, j % 40));
    testing_support::DebugCapture debug;
    ASSERT_TRUE(Read(BuildCamerasFile(cameras, 40, zones, 44)));
    EXPECT_EQ(debug.text.find("Too Many"), std::string::npos) << debug.text;
    EXPECT_EQ(TrackCameraCount, 40);
    EXPECT_EQ(ClosingBox, 44);
    EXPECT_EQ(CameraBoxCount, 45);
    TrackCameraView view{};
    ForceTrackCameraSearch();
    EXPECT_TRUE(SelectTrackCamera(435, 0, -5, view));
    EXPECT_EQ(CurrentBox, 43);
    EXPECT_EQ(CurrentCamera, 3);
}

// The reader keeps to the file's own bytes: each file is handed over in a block of exactly its
// size, so that a read past its last zone is a fault the address checker reports. Its zones are
// all there and the closing zone after them is empty.
TEST(TrackCameras, AFileIsReadWithinItsOwnBytes) {
    std::vector<CameraPoint> cameras(40);
    for (int32_t i = 0; i < 40; ++i) cameras[static_cast<size_t>(i)] = {i, -100, 2 * i};
    std::vector<CameraZone> full;
    for (int32_t j = 0; j < 44; ++j) full.push_back(ZoneOf(j * 10, 0, j * 10 + 9, 9, j % 40));
    const std::vector<uint8_t> files[] = {TwoZones(), BuildCamerasFile(cameras, 40, full, 44),
                                          BuildCamerasFile({{1, 2, 3}}, 1, {}, 0)};
    const int32_t zones[] = {2, 44, 0};
    for (size_t f = 0; f < std::size(files); ++f) {
        const size_t size = files[f].size();
        const std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
        std::memcpy(exact.get(), files[f].data(), size);
        ResetTrackCameras();
        ASSERT_TRUE(ReadTrackCameras(exact.get(), static_cast<uint32_t>(size))) << f;
        EXPECT_EQ(ClosingBox, zones[f]) << f;
        EXPECT_EQ(CameraBoxCount, zones[f] + 1) << f;
        const CameraBox& closing = CameraBoxes[ClosingBox];
        EXPECT_EQ(closing.Camera, 0) << f;
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(closing.X[k] == 0 && closing.Z[k] == 0) << f;
    }
}

TEST(TrackCameras, TheStartStateNamesOnlyZonesThatWereFilled) {
    ASSERT_TRUE(Read(BuildCamerasFile({{0, 0, 0}}, 1, {}, 0)));
    EXPECT_EQ(CameraBoxCount, 1);
    EXPECT_LT(CurrentBox, CameraBoxCount);
    EXPECT_LT(CurrentCamera, TrackCameraCount);
    ASSERT_TRUE(Read(TwoZones()));
    EXPECT_EQ(CurrentBox, 1);
    EXPECT_EQ(CurrentCamera, 1);
}

TEST(TrackCameras, TheZoneSearch) {
    ASSERT_TRUE(Read(TwoZones()));
    struct Step {
        const char* what;
        int32_t x, z;  // ground z (the search is given it negated)
        int32_t box;
    };
    const Step steps[] = {
        {"a car on the zone's corner is inside it", 0, 0, 0},
        {"the overlap keeps the current zone", 700, 500, 0},
        {"the far edge is inside", 1000, 1000, 0},
        {"leaving zone 0 finds zone 1", 1001, 500, 1},
        {"back into the overlap: zone 1 still holds it", 700, 500, 1},
        {"outside every zone the view stays", 5000, 500, 1},
        {"zone 1 no longer holds it: the lower zone wins", 200, 200, 0},
    };
    ForceTrackCameraSearch();
    TrackCameraView view{};
    for (const Step& s : steps) {
        SelectTrackCamera(s.x, 0, -s.z, view);
        EXPECT_EQ(CurrentBox, s.box) << s.what;
        EXPECT_EQ(CurrentCamera, s.box) << s.what;
    }
}

TEST(TrackCameras, OutsideEveryZoneJustAfterTheSwitchTheViewStays) {
    ASSERT_TRUE(Read(TwoZones()));
    TrackCameraView view{};
    view.X = 1234;
    ForceTrackCameraSearch();
    EXPECT_FALSE(SelectTrackCamera(-9000, 0, 9000, view));
    EXPECT_EQ(view.X, 1234);
    EXPECT_EQ(CurrentBox, ClosingBox);
}

TEST(TrackCameras, TheViewStandsASeventhOfTheWayToTheCameraAndLooksAtTheCar) {
    ASSERT_TRUE(Read(TwoZones()));
    ForceTrackCameraSearch();
    // Camera 0 at (-500, -800, z 500); the car at (200, 0, z 500).
    TrackCameraView view{};
    ASSERT_TRUE(SelectTrackCamera(200, 0, -500, view));
    EXPECT_EQ(view.X, 200 - 2 * 700 / 14);
    EXPECT_EQ(view.Y, 0 - 2 * 800 / 14 - 256) << "above the line to the camera";
    EXPECT_EQ(view.Z, -500);
    EXPECT_EQ(view.Yaw, 1024) << "looking along +x, towards the car";
    EXPECT_GT(view.Pitch, 0) << "looking down at it";
}

// A file with zones but no camera point gives no trackside view to switch to; one with its
// cameras does.
TEST(TrackCameras, ZonesWithoutACameraGiveNoTracksideView) {
    Read(BuildCamerasFile({}, 0, {ZoneOf(0, 0, 1000, 1000, 0)}, 1));
    EXPECT_FALSE(TrackCamerasAvailable());
    TrackCameraView view{};
    EXPECT_FALSE(SelectTrackCamera(100, 0, -100, view));
    ASSERT_TRUE(Read(TwoZones()));
    EXPECT_TRUE(TrackCamerasAvailable());
}

}  // namespace
