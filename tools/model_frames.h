// Frames of a model drawn by the engine on the headless display: the data set's model loaded as
// the race loads a car (CARMODS and CARS sets), lit by the light fade, seen from a camera placed
// around it. Used to look at the default car and by its frame test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/headless/display_controls.h"

namespace tools {

// Where the camera stands: `around` in angle units from behind the car (1024 its right side,
// 2048 the front), `elevation` above its level in angle units, `distance` from the middle of the
// car in world units; and the car's light level (128 full light).
struct ModelViewAngle {
    int32_t around = 0;
    int32_t elevation = 0;
    int32_t distance = 600;
    int32_t light = 128;
};

// The two angles the frame dump shows: from the front on the car's left, a little above, and
// from behind on its right, higher up.
constexpr ModelViewAngle FRONT_LEFT_VIEW{2048 + 400, 260, 560};
constexpr ModelViewAngle REAR_RIGHT_VIEW{640, 360, 560};

// Starts the host headless on a data root with the fast clock, for the frame tools.
bool StartHeadlessHost(const char* dataRoot);

// The device, a memory pool of poolKb kilobytes and the texture pages of one viewing session on
// the headless display, torn down again when it ends.
class ViewSession {
public:
    explicit ViewSession(uint32_t poolKb);
    ~ViewSession();
    ViewSession(const ViewSession&) = delete;
    ViewSession& operator=(const ViewSession&) = delete;

private:
    std::vector<uint8_t> pool_;
    std::vector<uint8_t> textures_;
};

// The end of a viewing session's display: the device closed, the headless display back to its
// default, no texture memory, pages or texture table. Every frame tool's tear-down ends with it,
// before the memory pool goes.
void CloseViewDisplay();

// The car models loaded with the texture load open and the texture pages downloaded: false, with
// the reason in `error`, when the models do not load.
bool LoadCarModels(std::string& error);

// A viewing session and one model of the CARMODS set loaded into it. The host must have been
// started headless on the data root.
class ModelFrames {
public:
    ModelFrames();
    ~ModelFrames();
    ModelFrames(const ModelFrames&) = delete;
    ModelFrames& operator=(const ModelFrames&) = delete;

    // Loads `model` (a CARMODS entry, its textures from the CARS set) and downloads the pages.
    // False, with the reason in `error`, when it does not load.
    bool Load(const std::string& model, std::string& error);
    // Draws the loaded model from the angle into one presented frame and returns it.
    const host::DisplayFrame& Draw(const ModelViewAngle& view);

private:
    ViewSession session_;
    void* model_ = nullptr;
};

// Writes a PNG of the default car from each angle into `directory` as car_NAME.png. False with
// the reason on failure.
bool DumpModelFrames(const std::string& model,
                     const std::vector<std::pair<std::string, ModelViewAngle>>& views,
                     const std::string& directory, std::string& error);

}  // namespace tools
