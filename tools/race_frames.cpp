// Whole race frames on the headless display.
#include "tools/race_frames.h"
#include "game/race/frame_loop.h"

#include <vector>

#include "engine3d/car_models.h"
#include "engine3d/engine_services.h"
#include "engine3d/scenery.h"
#include "engine3d/world_shading.h"
#include "game/display/race_display.h"
#include "game/display/view_camera.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/graphics_device.h"
#include "platform/input_tick.h"
#include "platform/memory_pool.h"
#include "platform/textures.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/world_file.h"
#include "race/world_loaders.h"
#include "tools/car_frames.h"
#include "tools/default_fonts.h"
#include "tools/model_frames.h"

namespace tools {

// Runs a race without the program around it, by setting up the game's global state and calling its
// own loading, step and drawing functions. The constructor supplies the memory pool, texture
// memory and projection; Load then fills the record and the globals, and has to come before View,
// Step or drawing. As GameVars, ViewState, the pool and the global Record are shared, only one
// RaceFrames can be in use at a time.
constexpr uint32_t RACE_FRAMES_POOL_KB = 24 * 1024;

struct RaceFrames::State {
    // InitMemoryPool is given the size in kilobytes, the vector needs bytes: 24,576 KB is
    // 25,165,824 bytes.
    std::vector<uint8_t> pool = std::vector<uint8_t>(RACE_FRAMES_POOL_KB * 1024);
    std::vector<uint8_t> textures = std::vector<uint8_t>(TEXTURE_MEMORY_SIZE);
    GameRecord record{};
    GameRecord* before = ::Record;  // the program's record, put back at the end
};

RaceFrames::RaceFrames() : state_(std::make_unique<State>()) {
    InitMemoryPool(state_->pool.data(), RACE_FRAMES_POOL_KB);
    SetTextureMemory(state_->textures.data());
    host::ResetDisplay();
    InstallEngineProjection();
    InitGraphics();
    SetProjection(641.0f, 481.0f, 20000.0f, 320.0f, 50.0f);
}

// The pool and the record live in state_, which is freed only after this body, so the globals are
// turned away from them here while both still exist.
RaceFrames::~RaceFrames() {
    StopVBL();
    WorldLoaders = EmptyWorldLoaders();
    ResetSceneObjects();
    ResetWorld();
    ClearComputerLines();
    ModelLoaderHooks = {};
    CloseViewDisplay();
    GameVars = GameVarsBlock{};
    ::Record = state_->before;
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

GameRecord& RaceFrames::Record() {
    return state_->record;
}

// Points the global Record at this object's own record before InitGameVars and the loaders run.
// The record stays in use until the destructor puts the earlier one back.
void RaceFrames::Load(int32_t circuit, int32_t driver, int32_t preset, bool demo) {
    GameRecord& r = state_->record;
    r.Track = static_cast<uint8_t>(circuit);
    r.Round = ROUND_NONE;
    r.Session = SESSION_RACE;
    r.Driver1 = static_cast<int8_t>(driver);
    r.Driver2 = SECOND_CAR_NONE;
    r.Difficulty = 1;
    r.CameraPreset = static_cast<uint8_t>(preset);
    ::Record = &r;
    InitGameVars(&r);
    GameVars.DemoMode = demo ? 1 : 0;
    // The rosters before the circuit: the grid is drawn from the drivers' car numbers.
    InitDriverRoster();
    InitTeamRoster();
    InitTPages();
    // Stays 1 until DownloadAllTPages has run, so the graphics, the world and the car models are
    // all loaded in between.
    TextureLoadOpen = 1;
    InitRaceGraphics();
    StopVBL();  // the frames are drawn on their own; no input tick
    InstallWorldLoaders();
    LoadWorld();
    LoadRaceModels();
    TakeTeamCarModels();
    DownloadAllTPages();
    TextureLoadOpen = 0;
    FinishTrackLoad();
    InitViewingCameras();
    InitSessionTiming();
    ResetRaceState();
    ClearRaceDisplay();
    InitTaskPool();
    ClearTaskList();
    SetupStartLights();
    GameVars.RaceExit = RACE_EXIT_NONE;
    // Car 0 is the fallback when no car has player slot 0. The choice is made before
    // InitViewCamera sets up the view.
    GameVars.ViewedCar = GameVars.ListenerCar = 0;
    for (int32_t c = 0; c < GameVars.NumCars; ++c)
        if (Cars[c].PlayerSlot == 0)
            GameVars.ViewedCar = GameVars.ListenerCar = static_cast<uint16_t>(c);
    InitViewCamera();
}

// Copies the preset's values afresh, dropping whatever the camera had eased to, and sets Snap
// before the update. The listener stays with the car chosen in Load.
void RaceFrames::View(int32_t car) {
    GameVars.ViewedCar = static_cast<uint16_t>(car);
    ViewState.Distance = CameraPresets[ViewState.Preset].Distance;
    ViewState.Height = CameraPresets[ViewState.Preset].Height;
    ViewState.Pitch = CameraPresets[ViewState.Preset].Pitch;
    ViewState.YawOffset = CameraPresets[ViewState.Preset].Yaw;
    ViewState.Snap = 1;
    UpdateViewCamera();
}

// The highest Position wins; on a tie the lower index is kept, and with no cars the result is 0.
int32_t RaceFrames::LastOnGrid() const {
    int32_t last = 0;
    for (int32_t c = 0; c < GameVars.NumCars; ++c)
        if (CarAIs[c].Position > CarAIs[last].Position) last = c;
    return last;
}

void RaceFrames::Step(int32_t steps) {
    for (int32_t k = 0; k < steps; ++k) {
        // The camera eases once per game step, ahead of the logic, so its movement follows the
        // number of steps and not of frames drawn.
        EaseViewCamera();
        RaceLogicTick();
    }
}

void RaceFrames::DrawScene() {
    DrawRaceScene();
}

// Presents twice per call: first to get a cleared buffer, then to show the scene, which makes it
// the most recent frame, index 0.
const host::DisplayFrame& RaceFrames::Draw() {
    PresentFrame(PRESENT_NORMAL);  // a cleared back buffer to draw into
    DrawScene();
    PresentFrame(PRESENT_NORMAL);
    return *host::RecentFrame(0);
}

// The fonts are written only once the car data has succeeded, so error holds the reason of the
// first failure.
bool WriteRaceFramesData(const std::string& dataRoot, int32_t circuit, std::string& error) {
    return WriteCarFramesData(dataRoot, circuit, error) && WriteDefaultFonts(dataRoot, &error);
}

}  // namespace tools
