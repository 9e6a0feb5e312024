// Frames of a circuit's world drawn by the engine on the headless display: the circuit loaded as
// the race loads it, then sky, backdrop dome, scenery and the racing-line aid from a camera that
// rides along the racing line. Used to look at the default circuits, by their frame test and by
// the world frame benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/geometry.h"
#include "host/headless/display_controls.h"

struct LineNode;

namespace tools {

// The device, memory pool and texture pages of one viewing session, and one circuit loaded into
// them. The host must have been started headless on a data root holding the circuit.
class WorldFrames {
public:
    WorldFrames();
    ~WorldFrames();
    WorldFrames(const WorldFrames&) = delete;
    WorldFrames& operator=(const WorldFrames&) = delete;

    // Loads circuit `id` (0 to 17) in the dry or the wet. A circuit that cannot be loaded ends
    // the program with the reason, as in the race.
    void Load(int32_t id, bool wet);

    // The camera `step` racing-line nodes round the lap from the start: the eye above the line
    // at `step`, looking at the line a few nodes ahead; fractions of a step move it between nodes.
    // The camera's node becomes the racing-line aid's fallback start.
    FixedMatrix CameraAt(double step);
    // The racing-line nodes of one lap.
    int32_t LapNodes() const;

    // Draws one frame from the camera, the racing-line aid on or off, into the back buffer (not
    // presented): sky, dome, scenery, the aid.
    void DrawWorld(const FixedMatrix& camera, bool aid);
    // DrawWorld, presented, and the frame.
    const host::DisplayFrame& Draw(const FixedMatrix& camera, bool aid = true);

private:
    std::vector<uint8_t> pool_;
    std::vector<uint8_t> textures_;
    const LineNode* lineStart_ = nullptr;
    const LineNode* cameraNode_ = nullptr;
    int32_t circuit_ = 0;
};

// Writes `count` frames spread over a lap of circuit `id` as OUTDIR/world_<id>_<k>.png (with
// "_wet" before the number in the wet). False with the reason on failure.
bool DumpWorldFrames(int32_t id, bool wet, int32_t count, const std::string& directory,
                     std::string& error);

}  // namespace tools
