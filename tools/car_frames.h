// Frames of the race's cars on the headless display: a circuit of the data set loaded as the
// race loads it, every team's car models after it, and the full field of 26 cars placed on the
// circuit's grid. Used to look at the cars, by the grid frame's test and by its benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/headless/display_controls.h"

namespace tools {

constexpr int32_t FIELD_SIZE = 26;

class CarFrames {
public:
    CarFrames();
    ~CarFrames();
    CarFrames(const CarFrames&) = delete;
    CarFrames& operator=(const CarFrames&) = delete;

    // Loads the circuit (a world that cannot be loaded ends the program, as in the race), then
    // the car models, places the field on the grid (car i of team i / 2) and downloads the
    // texture pages. False, with the reason, when the car models do not load.
    bool Load(int32_t circuit, std::string& error);

    // The grid seen from behind and above the last car with the circuit's sky and scenery, every
    // car in view drawn from the nearest through the depth-sorted list.
    void DrawGridScene();
    // DrawGridScene into a presented frame.
    const host::DisplayFrame& DrawGrid();
    // The pole car close up from the front on its left, wheels turned and the driver leaning
    // into the turn, the player's marker over it.
    const host::DisplayFrame& DrawClose();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes what CarFrames needs of the default data into dataRoot: one default circuit, the
// teams' cars and the car extras. False with the reason on failure.
bool WriteCarFramesData(const std::string& dataRoot, int32_t circuit, std::string& error);

// Writes OUTDIR/grid.png and OUTDIR/close.png for a circuit of the data set on the headless
// display (the host started on the data root). False with the reason on failure.
bool DumpCarFrames(int32_t circuit, const std::string& directory, std::string& error);

}  // namespace tools
