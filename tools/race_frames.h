// Whole race frames on the headless display: a race on a default circuit set up as the race
// program sets it up (graphics, circuit, car models, the field on the grid, the view camera) and
// drawn by the race's scene drawing. Used by the race display's test and its benchmark.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/headless/display_controls.h"

struct GameRecord;

namespace tools {

class RaceFrames {
public:
    RaceFrames();
    ~RaceFrames();
    RaceFrames(const RaceFrames&) = delete;
    RaceFrames& operator=(const RaceFrames&) = delete;

    // A race on `circuit` with the full field from the grid, player 1's driver `driver`, seen from
    // camera preset `preset`; in a demo race every car is driven by the computer. A circuit that
    // cannot be loaded ends the program, as in the race.
    void Load(int32_t circuit, int32_t driver, int32_t preset, bool demo = false);
    // Views car `car` from the current preset, the view taken at once.
    void View(int32_t car);
    // The car at the back of the grid.
    int32_t LastOnGrid() const;
    GameRecord& Record();
    // Runs `steps` game steps of the race (the start lights, then the cars), the camera with them.
    void Step(int32_t steps);
    // The scene of the viewed car into the back buffer (not presented).
    void DrawScene();
    // DrawScene, presented, and the frame.
    const host::DisplayFrame& Draw();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes what RaceFrames needs into dataRoot: the circuit, the cars, their extras and the race's
// sprite frames, the fonts. False with the reason on failure.
bool WriteRaceFramesData(const std::string& dataRoot, int32_t circuit, std::string& error);

}  // namespace tools
