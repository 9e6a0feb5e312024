// The team page's car pictures, drawn by the engine.
#include "tools/team_car_pictures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine3d/car_drawing.h"
#include "engine3d/car_models.h"
#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "host/host.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "platform/textures.h"
#include "race/car.h"
#include "tools/car_extras.h"
#include "tools/default_car.h"
#include "tools/model_frames.h"
#include "tools/team_cars.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// The two clear colours: far from every livery and from each other, so that a pixel that is the
// same in both frames is the car's.
constexpr float CLEAR_A[3] = {255, 0, 255};
constexpr float CLEAR_B[3] = {0, 255, 0};

constexpr uint32_t POOL_KB = 16 * 1024;
constexpr int32_t FULL_LIGHT = 128;
// The camera: ahead of the car and out on its left, a little above, looking at the cockpit; the
// front wheels turned a little towards it.
constexpr int32_t VIEW_AHEAD = 330, VIEW_SIDE = -560, VIEW_ABOVE = 170;
constexpr int32_t TARGET_AHEAD = 20, TARGET_ABOVE = 30;
constexpr int32_t STEER = 100;

// Column c of the rotation is the car's own axis c in world coordinates: the drawing takes 0 as
// its side and 2 as its forward direction.
LongVector Column(const FixedRotation& m, int c) {
    return {m[0][c], m[1][c], m[2][c]};
}

// Directions are fixed point with 4096 as one, so distance 330 along a component of 4096 moves
// that coordinate by 330.
LongVector Along(const LongVector& from, const LongVector& direction, int32_t distance) {
    return {from.x + direction.x * distance / 4096, from.y + direction.y * distance / 4096,
            from.z + direction.z * distance / 4096};
}

// A scratch directory removed again when it goes.
class Scratch {
public:
    Scratch() {
        static int made = 0;
        std::error_code ec;
        // The process id separates programs running at the same time, and the counter separates
        // objects within one process.
        path_ = fs::temp_directory_path(ec) /
                ("kestrel-team-cars-" + std::to_string(getpid()) + "-" + std::to_string(made++));
        // Clears what an earlier process with the same id may have left. create_directories
        // reports false for a directory that already exists, so ok_ also means that this one is
        // new and empty.
        fs::remove_all(path_, ec);
        ok_ = fs::create_directories(path_, ec) && !ec;
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do.
        fs::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    bool ok() const { return ok_; }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
    bool ok_ = false;
};

// Ties the headless host to a scope: the destructor stops it on every return path, but only if it
// did start.
struct HostRun {
    bool started;
    explicit HostRun(const std::string& root) : started(StartHeadlessHost(root.c_str())) {}
    ~HostRun() {
        if (started) host::Stop();
    }
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;
};

// The car's pixels of a pair of frames drawn over the two clear colours, reduced to the picture.
CarPicture Reduce(const host::DisplayFrame& a, const host::DisplayFrame& b, int width, int height) {
    // The pixels start at zero, which is fully transparent, so texels that no car pixel reaches
    // need no further work.
    CarPicture picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    const uint32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    auto car = [&](uint32_t x, uint32_t y) { return a.Rgb(x, y) == b.Rgb(x, y); };
    // The car's bounding box, with x1 and y1 exclusive. It starts inside out, so when no pixel
    // matches it stays empty and the clear picture is returned.
    uint32_t x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (car(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    if (x1 <= x0 || y1 <= y0) return picture;
    // Texels per screen pixel across; a texel row is two screen rows.
    const double k = std::min(double(width) / (x1 - x0), 2.0 * height / (y1 - y0));
    const double offsetX = (width - (x1 - x0) * k) / 2, offsetY = (height - (y1 - y0) * k / 2) / 2;
    struct Sum {
        uint32_t r = 0, g = 0, b = 0, car = 0, all = 0;
    };
    std::vector<Sum> sums(picture.pixels.size());
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            // The pixel's centre decides its texel, and the whole pixel counts there. Nothing is
            // spread over neighbours, so when k is above 1 some texels receive no pixel and stay
            // clear.
            const int tx = static_cast<int>(offsetX + (x - x0 + 0.5) * k);
            const int ty = static_cast<int>(offsetY + (y - y0 + 0.5) * k / 2);
            // Keeps rounding at the edge of the box from indexing outside the sums.
            if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            Sum& s = sums[static_cast<size_t>(ty) * width + tx];
            // Background pixels of the box count here too, since the alpha is the car's share of
            // all pixels that landed in the texel.
            ++s.all;
            if (!car(x, y)) continue;
            const uint32_t c = a.Rgb(x, y);
            s.r += c >> 16 & 255, s.g += c >> 8 & 255, s.b += c & 255;
            ++s.car;
        }
    for (size_t i = 0; i < sums.size(); ++i) {
        const Sum& s = sums[i];
        if (s.car == 0) continue;
        // Rounded to nearest: 3 car pixels of 8 give (765 + 4) / 8 = 96.
        const uint32_t alpha = std::min<uint32_t>(255, (255 * s.car + s.all / 2) / s.all);
        // The colour is the mean of the car's pixels alone, so the clear colour does not bleed
        // into the outline. It is not multiplied by alpha.
        picture.pixels[i] = alpha << 24 | (s.r / s.car) << 16 | (s.g / s.car) << 8 | s.b / s.car;
    }
    return picture;
}

}  // namespace

bool DrawTeamCarPictures(int width, int height, std::vector<CarPicture>& pictures,
                         std::string& error) {
    // Cleared before anything can fail, and filled only after the last check, so a false return
    // leaves the list empty.
    pictures.clear();
    if (width <= 0 || height <= 0) {
        error = "no room for the car pictures";
        return false;
    }
    Scratch scratch;
    if (!scratch.ok()) {
        error = "cannot make a scratch directory for the car pictures";
        return false;
    }
    // The files have to be in place before the host starts on this directory and the models are
    // loaded from it. Both writers are handed the caller's error string.
    if (!WriteDefaultCarModels(scratch.path(), &error) || !WriteCarExtras(scratch.path(), &error))
        return false;
    // The order of these locals matters: they are destroyed in reverse, so the view session ends
    // first, then the host stops, and only then is the directory it was started on removed.
    HostRun run(scratch.path());
    if (!run.started) {
        error = "the headless display does not start for the car pictures";
        return false;
    }
    ViewSession session(POOL_KB);
    if (!LoadCarModels(error)) return false;
    CarDrawPose pose{};
    LevelRotation(0, pose.Rotation);
    pose.SteerCos = FixedCos(STEER);
    pose.SteerSin = FixedSin(STEER);
    pose.FrontWheelAngle = 300;
    pose.RearWheelAngle = 700;
    FixedMatrix body{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) body.M[r][c] = pose.Rotation[r][c];
    const LongVector side = Column(pose.Rotation, 0), forward = Column(pose.Rotation, 2);
    LongVector eye = Along(Along(pose.Position, forward, VIEW_AHEAD), side, VIEW_SIDE);
    // Height runs towards negative z, so raising the eye, and the target below, means subtracting.
    eye.z -= VIEW_ABOVE;
    LongVector target = Along(pose.Position, forward, TARGET_AHEAD);
    target.z -= TARGET_ABOVE;
    FixedMatrix camera{};
    LongVector look{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    LookAtMatrix(camera.M, look, {0, 0, 4096});
    camera.T = eye;
    // Only the camera's rotation is copied. DrawCar receives the full camera with its position
    // separately.
    FixedMatrix view{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) view.M[r][c] = camera.M[r][c];

    // Stops at the smaller of the two counts, so the loop stays within both the teams written here
    // and the engine's team table.
    for (int team = 0; team < TEAM_CAR_COUNT && team < CAR_TEAM_COUNT; ++team) {
        const uint16_t* models = TeamCarModels[team];
        // Draws one frame of the team's car. The colour is set before the first present because
        // that one clears the buffer, and the second present shows the finished car.
        auto draw = [&](const float(&clear)[3]) {
            SetBackgroundColour(clear[0], clear[1], clear[2]);
            PresentFrame(PRESENT_NORMAL);  // a cleared back buffer to draw into
            SetMatrix(view);
            SetLightFade(body, FULL_LIGHT);
            DrawCar(CarModelTable[models[0]], pose, camera,
                    PackCarModels(models[0], models[1], models[2]), 0);
            InitLightTable();
            PresentFrame(PRESENT_NORMAL);
            // The return type is a value, so the frame is copied out and the first one survives
            // the drawing of the second.
            return *host::RecentFrame(0);
        };
        const host::DisplayFrame first = draw(CLEAR_A);
        // Pose, camera and light must be the same in both calls. Reduce takes any pixel that
        // differs as background, so a change between them would punch holes in the car.
        const host::DisplayFrame second = draw(CLEAR_B);
        pictures.push_back(Reduce(first, second, width, height));
    }
    return true;
}

}  // namespace tools
