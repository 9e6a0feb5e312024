// Frames of a model on the headless display.
#include "tools/model_frames.h"

#include "engine3d/car_models.h"
#include "engine3d/engine_services.h"
#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "engine3d/model_drawers.h"
#include "host/host.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/projection_hooks.h"
#include "platform/resource_set.h"
#include "platform/textures.h"

namespace tools {
namespace {

// Draws a model through the engine on the headless display and saves what was presented as PNG
// files. DumpModelFrames creates a ModelFrames, whose ViewSession member sets up memory pool,
// textures and projection before Load fetches the model and Draw renders it from each angle. Load
// must succeed before Draw. The engine state involved is global, so one session at a time should
// exist, and its destructor undoes the set-up.
constexpr uint32_t POOL_KB = 2048;
// The middle of the car, which the camera looks at: half way up the body.
constexpr int32_t TARGET_UP = -50;

// ResSize is a global that belongs to the latest load, so it is read at once. On failure `size`
// keeps its old value.
uint8_t* LoadFromCarMods(const char* name, uint32_t* size) {
    uint8_t* block = LoadResource("CARMODS", name, RES_POOL);
    if (block != nullptr) *size = ResSize;
    return block;
}

}  // namespace

bool StartHeadlessHost(const char* dataRoot) {
    host::Settings settings;
    settings.dataRoot = dataRoot;
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = true;
    return host::Start(settings);
}

// The engine works directly in the two vectors, so they must neither be resized nor freed during
// the session. A poolKb of 2048 gives 2,097,152 bytes.
ViewSession::ViewSession(uint32_t poolKb)
    : pool_(size_t{poolKb} * 1024), textures_(TEXTURE_MEMORY_SIZE) {
    InitMemoryPool(pool_.data(), poolKb);
    SetTextureMemory(textures_.data());
    host::ResetDisplay();
    InstallEngineProjection();
    InitGraphics();
    SetProjection(641.0f, 481.0f, 20000.0f, 320.0f, 50.0f);
    SetBackgroundColour(112.0f, 132.0f, 150.0f);
    InitTPages();
    InitTextureTable();
}

// The hooks and the model table go first and the pool last. The vectors are freed only after this
// body, when the engine has let go of them.
ViewSession::~ViewSession() {
    ModelLoaderHooks = {};
    ResetModelTable();
    CloseViewDisplay();
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

void CloseViewDisplay() {
    CloseGraphics();
    host::ResetDisplay();
    SetTextureMemory(nullptr);
    InitTPages();
    TextureTable = nullptr;
    TextureLoadOpen = 0;
}

bool LoadCarModels(std::string& error) {
    TextureLoadOpen = 1;
    const bool loaded = InitializeModels();
    DownloadAllTPages();
    // Closed before the result is looked at, so a failed load does not leave it open.
    TextureLoadOpen = 0;
    if (!loaded) {
        error = std::string("the car models did not load: ") + CarModelError;
        return false;
    }
    return true;
}

ModelFrames::ModelFrames() : session_(POOL_KB) {}

ModelFrames::~ModelFrames() = default;

bool ModelFrames::Load(const std::string& model, std::string& error) {
    SetResourceDir("INGAME");
    SetTextureDir("CARS");
    TextureLoadOpen = 1;
    // LoadModel fetches its data through these hooks, so they must be set before it is called.
    ModelLoaderHooks = {LoadFromCarMods, AllocMemory, LoadSpriteResource};
    ResetModelTable();
    model_ = LoadModel(model.c_str());
    DownloadAllTPages();
    TextureLoadOpen = 0;
    if (model_ == nullptr) error = "the model " + model + " did not load";
    return model_ != nullptr;
}

const host::DisplayFrame& ModelFrames::Draw(const ModelViewAngle& view) {
    // The eye on a sphere around the middle of the car, looking at it; up is the negative
    // second axis, so the view's second row points down the screen.
    const int32_t level = (view.distance * FixedCos(view.elevation)) >> 12;
    // `level` is the horizontal share of the distance, and 4096 stands for 1.0. With around 0,
    // elevation 0 and distance 600 the eye is at (0, -50, -600), straight behind the car.
    const LongVector eye{(level * FixedSin(view.around)) >> 12,
                         TARGET_UP - ((view.distance * FixedSin(view.elevation)) >> 12),
                         -((level * FixedCos(view.around)) >> 12)};
    LongVector forward{-eye.x, TARGET_UP - eye.y, -eye.z};
    const LongVector down{0, 4096, 0};
    FixedMatrix camera{};
    LookAtMatrix(camera.M, forward, down);
    // The camera's translation is the negated eye position turned into camera axes, so the
    // rotation in camera.M must be finished first.
    const LongVector offset{-eye.x, -eye.y, -eye.z};
    TransformByMatrix(camera.T, camera, offset);
    SetMatrix(camera);

    PresentFrame(PRESENT_NORMAL);  // a cleared back buffer to draw into
    FixedMatrix body{};
    // Ones on the diagonal: the car stays unturned at the origin and only the camera moves.
    for (int i = 0; i < 3; ++i) body.M[i][i] = 4096;
    ProjectCarShadow(body);
    SetLightFade(body, view.light);
    DrawModelChainLit(static_cast<const ModelHeader*>(model_));
    InitLightTable();
    // Presents the finished drawing, which makes it the most recent frame, the one returned.
    PresentFrame(PRESENT_NORMAL);
    return *host::RecentFrame(0);
}

bool DumpModelFrames(const std::string& model,
                     const std::vector<std::pair<std::string, ModelViewAngle>>& views,
                     const std::string& directory, std::string& error) {
    // One session serves all views, so the model is loaded once. Every return tears it down.
    ModelFrames frames;
    if (!frames.Load(model, error)) return false;
    for (const auto& [name, view] : views) {
        const std::string path = directory + "/car_" + name + ".png";
        // Written before the next view is drawn. Pictures saved before a failure stay on disk.
        if (!host::WriteFramePng(frames.Draw(view), path)) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace tools
