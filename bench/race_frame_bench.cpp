// One whole race frame on a default circuit at 640 x 480: the race's scene drawing (sky,
// backdrop, scenery, the cars) through the 3-D pipeline, the 2-D overlay over it (the head-up
// display, the demo caption) and the rasterizer, presented; the full field on the grid from
// behind the last car, and mid-race from the viewed car; and beside them the dressed circuit
// alone from the same camera. Each scene in a player's race (the player's head-up display) and
// in the attract demo (its caption and logo). One core; fps is frames per second of processor
// time.
//
// BM_RaceFrameAgainstCircuit draws the whole frame and the circuit alone in turn, each timed on
// its own, so that both see the same machine at the same moments: `ratio` is the median whole
// frame over the median circuit frame, `min_ratio` the quickest over the quickest.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/display/race_display.h"
#include "game/display/race_hud.h"
#include "host/headless/display_controls.h"
#include "host/host.h"
#include "platform/draw_modes.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/polygon_backend.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "race/game_vars_block.h"
#include "race/scene_camera.h"
#include "tools/model_frames.h"
#include "tools/race_frames.h"

namespace {

enum Scene { GRID = 0, MID_RACE = 1, GRID_WORLD_ONLY = 2, MID_RACE_WORLD_ONLY = 3 };

// Runs `body(frames, camera)` on a race set up for `scene`, in a player's race or the demo;
// false (and the benchmark skipped) when the data or the host cannot be had.
template <class Body>
void WithRaceScene(benchmark::State& state, Scene scene, bool demo, Body&& body) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                       ("kestrel-race-frame-bench-" + std::to_string(::getpid()));
    std::string error;
    if (!tools::WriteRaceFramesData(data.string(), 0, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (tools::StartHeadlessHost(data.string().c_str())) {
        {
            tools::RaceFrames frames;
            // The menus' default fuel setting (fuel off: a full tank), as a player's race has it.
            frames.Record().Fuel[0] = frames.Record().Fuel[1] = 4;
            frames.Load(0, 0, 3, demo);
            // Sprites and texts at the race's own scale (320 x 240 units), as the race sets them.
            SetRaceShifts();
            if (scene == GRID || scene == GRID_WORLD_ONLY) {
                frames.View(frames.LastOnGrid());
            } else {
                frames.Step(900);
                frames.View(GameVars.ViewedCar);  // the player's car
            }
            frames.Draw();
            body(frames, SceneCamera);
        }
        host::Stop();
    } else {
        state.SkipWithError("the headless host did not start");
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}

void DrawCircuitFrame(const FixedMatrix& camera) {
    DrawRaceWorld(camera, 0, true, nullptr);
    PresentFrame(PRESENT_NORMAL);
}

void DrawWholeFrame(tools::RaceFrames& frames) {
    // The overlay's sprites and texts last one frame, as in the race.
    RemoveAllSprites();
    RemoveAllStrings();
    frames.DrawScene();
    SetDrawMode2D();
    DrawRaceOverlay();
    DrawSprites();
    DrawStrings();
    PresentFrame(PRESENT_NORMAL);
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void BM_RaceFrame(benchmark::State& state) {
    const auto scene = static_cast<Scene>(state.range(0));
    WithRaceScene(
        state, scene, state.range(1) != 0,
        [&](tools::RaceFrames& frames, const FixedMatrix& camera) {
            const bool worldOnly = scene == GRID_WORLD_ONLY || scene == MID_RACE_WORLD_ONLY;
            const std::clock_t start = std::clock();
            for (auto _ : state) {
                if (worldOnly) {
                    DrawCircuitFrame(camera);
                } else {
                    DrawWholeFrame(frames);
                }
            }
            const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
            // KESTREL_RACE_FRAME_PNG_DIR=DIR: the last frame of each scene as
            // DIR/scene-N[-demo].png.
            if (const char* dir = std::getenv("KESTREL_RACE_FRAME_PNG_DIR")) {
                const std::string path = std::string(dir) + "/scene-" +
                                         std::to_string(state.range(0)) +
                                         (state.range(1) != 0 ? "-demo" : "") + ".png";
                if (!host::WriteFramePng(*host::RecentFrame(0), path)) {
                    state.SkipWithError(("cannot write " + path).c_str());
                }
            }
            state.counters["fps"] =
                seconds > 0.0 ? static_cast<double>(state.iterations()) / seconds : 0.0;
        });
}
BENCHMARK(BM_RaceFrame)
    ->ArgNames({"scene", "demo"})
    ->ArgsProduct({{GRID, MID_RACE, GRID_WORLD_ONLY, MID_RACE_WORLD_ONLY}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_RaceFrameAgainstCircuit(benchmark::State& state) {
    const auto scene = static_cast<Scene>(state.range(0));
    WithRaceScene(state, scene, state.range(1) != 0,
                  [&](tools::RaceFrames& frames, const FixedMatrix& camera) {
                      std::vector<double> whole, circuit;
                      for (auto _ : state) {
                          const double t0 = ThreadSeconds();
                          DrawCircuitFrame(camera);
                          const double t1 = ThreadSeconds();
                          DrawWholeFrame(frames);
                          const double t2 = ThreadSeconds();
                          circuit.push_back(t1 - t0);
                          whole.push_back(t2 - t1);
                      }
                      const double w = Median(whole), c = Median(circuit);
                      state.counters["frame_ms"] = 1e3 * w;
                      state.counters["circuit_ms"] = 1e3 * c;
                      state.counters["ratio"] = c > 0.0 ? w / c : 0.0;
                      // The quickest of each, for a machine whose other work slows whole runs.
                      if (!whole.empty()) {
                          const double wm = *std::min_element(whole.begin(), whole.end());
                          const double cm = *std::min_element(circuit.begin(), circuit.end());
                          state.counters["min_ratio"] = cm > 0.0 ? wm / cm : 0.0;
                      }
                  });
}
BENCHMARK(BM_RaceFrameAgainstCircuit)
    ->ArgNames({"scene", "demo"})
    ->ArgsProduct({{GRID, MID_RACE}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
