// Frames of a circuit's world on the headless display.
#include "tools/world_frames.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine3d/car_models.h"
#include "engine3d/engine_services.h"
#include "engine3d/light_table.h"
#include "engine3d/model_drawers.h"
#include "engine3d/scenery.h"
#include "engine3d/sky.h"
#include "engine3d/world_shading.h"
#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "race/game_vars_block.h"
#include "race/racing_line_aid.h"
#include "race/racing_lines.h"
#include "race/world_file.h"
#include "race/world_loaders.h"
#include "tools/model_frames.h"
#include "tools/spr_writer.h"

namespace tools {
namespace {

constexpr uint32_t POOL_KB = 24 * 1024;
constexpr int32_t EYE_HEIGHT = 190;  // about a driver's eye over the road
constexpr int32_t LOOK_AHEAD = 4;    // nodes

// The ribbon's image: the data set's "raceline" sprite from the SPRITES set, as the car models
// load it, or else a soft green band drawn here.
int32_t RibbonSprite() {
    SetResourceDir("INGAME");
    SetTextureDir("SPRITES");
    TextureHalving = 0;
    if (const int32_t sprite = LoadSpriteResource("raceline"); sprite > 0) return sprite;
    SprImage image;
    image.form = SprForm::Colours16;
    image.width = 32;
    image.height = 32;
    for (uint32_t k = 0; k < 16; ++k) image.palette.push_back(SprColour(4 + k, 16 + k, 4, true));
    // The index is 15 in the two middle columns and falls to 8 at both edges, so the band is
    // brightest along its centre: x = 15 gives 15 - 1 / 4 = 15, x = 0 gives 15 - 31 / 4 = 8.
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            image.pixels.push_back(static_cast<uint16_t>(15 - std::abs(2 * x - 31) / 4));
    std::vector<uint8_t> bytes = *BuildSpriteSpr(image);
    TextureRect* rect = GetTextureFromImage("raceline", bytes.data(),
                                            static_cast<uint32_t>(bytes.size()));
    if (rect == nullptr || SpriteCount >= SPRITE_TABLE_SIZE) return 0;
    // The whole entry is reset first, since the copy below covers only the bytes of a TextureRect
    // at its start.
    SpriteTable[SpriteCount] = SpriteFrame{};
    std::memcpy(&SpriteTable[SpriteCount], rect, sizeof(TextureRect));
    return SpriteCount++;
}

// Finds the node of section k that lies on the racing line: the first lane with Cost 0, or lane 1
// when none has it.
const LineNode* RacingNode(int32_t k) {
    // Keeps the remainder below defined before any circuit is loaded.
    const int32_t n = FileSectionCount > 0 ? FileSectionCount : 1;
    // Wraps in both directions: with 100 sections, k = 100 gives 0 and k = -1 gives 99, so callers
    // can look past the finish without checking.
    const LineSection& s = LineSections[((k % n) + n) % n];
    for (const LineNode& node : s.Lanes)
        if (node.Cost == 0) return &node;
    return &s.Lanes[1];
}

}  // namespace

// The engine works in the two buffers owned by this object, so both are handed over before the
// graphics and texture tables are set up.
WorldFrames::WorldFrames() : pool_(POOL_KB * 1024), textures_(TEXTURE_MEMORY_SIZE) {
    InitMemoryPool(pool_.data(), POOL_KB);
    SetTextureMemory(textures_.data());
    host::ResetDisplay();
    InstallEngineProjection();
    InitGraphics();
    SetProjection(641.0f, 481.0f, 20000.0f, 320.0f, 50.0f);
    InitTPages();
    InitTextureTable();
}

// The body runs before the member buffers are freed, so the world, the lines and the pool are let
// go here while their memory still exists.
WorldFrames::~WorldFrames() {
    WorldLoaders = EmptyWorldLoaders();
    ResetSceneObjects();
    ResetWorld();
    ClearComputerLines();
    ModelLoaderHooks = {};
    WetShading = 0;
    RacelineSprite = 0;
    CloseViewDisplay();
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

// The circuit, difficulty and weather are set before LoadWorld runs. The ribbon is loaded while
// TextureLoadOpen is still set and ahead of DownloadAllTPages, so that its texture goes out with
// the world's pages.
void WorldFrames::Load(int32_t id, bool wet) {
    InstallWorldLoaders();
    GameVars.Circuit = static_cast<int16_t>(id);
    GameVars.Difficulty = 1;
    GameVars.Weather = wet ? 1 : 0;
    FrameStep = 2;
    circuit_ = id;
    TextureLoadOpen = 1;
    LoadWorld();
    RacelineSprite = RibbonSprite();
    DownloadAllTPages();
    TextureLoadOpen = 0;
    // The remembered node belongs to the circuit shown before, so the next search starts afresh.
    lineStart_ = nullptr;
}

int32_t WorldFrames::LapNodes() const {
    return SectionCount;
}

// Blends two neighbouring nodes for the eye and two more LOOK_AHEAD further on for the target.
// Step 2.25 puts the eye a quarter of the way from node 2 to 3 and the target a quarter of the way
// from 6 to 7.
FixedMatrix WorldFrames::CameraAt(double step) {
    // Rounding down rather than towards zero keeps t within 0 to 1 for negative steps too: -0.25
    // gives k = -1 and t = 0.75.
    const auto k = static_cast<int32_t>(std::floor(step));
    const double t = step - k;
    const LineNode* a = RacingNode(k);
    const LineNode* b = RacingNode(k + 1);
    cameraNode_ = a;
    const LineNode* ahead = RacingNode(k + LOOK_AHEAD);
    const LineNode* ahead2 = RacingNode(k + LOOK_AHEAD + 1);
    auto mix = [t](int32_t p, int32_t q) { return static_cast<int32_t>(std::lround(p + (q - p) * t)); };
    FixedMatrix camera{};
    // T holds x, z, height in that order, and smaller heights are higher, so subtracting raises
    // the eye.
    camera.T = {mix(a->X, b->X), mix(a->Z, b->Z), mix(a->Y, b->Y) - EYE_HEIGHT};
    // The target is raised by half the eye height, so on a level road the view drops by 95 units
    // over the distance ahead.
    LongVector forward{mix(ahead->X, ahead2->X) - camera.T.x, mix(ahead->Z, ahead2->Z) - camera.T.y,
                       mix(ahead->Y, ahead2->Y) - EYE_HEIGHT / 2 - camera.T.z};
    LookAtMatrix(camera.M, forward, {0, 0, 4096});
    return camera;
}

// Draws from back to front: sky, dome, scenery, then the aid. WetShading follows the weather only
// during this call and is cleared at the end.
void WorldFrames::DrawWorld(const FixedMatrix& camera, bool aid) {
    WetShading = GameVars.Weather;
    if (circuit_ == BANDED_SKY_CIRCUIT)
        DrawSkyBands(camera, 0, camera);
    else
        DrawSkyGradient(camera, 0, camera);
    if (SkyDome != nullptr) {
        // Only the rotation is copied; with a zero translation the dome stays centred on the eye
        // however far the camera travels.
        FixedMatrix sky{};
        std::memcpy(sky.M, camera.M, sizeof sky.M);
        SetMatrix(sky);
        // Has to be paired with the ScaleMatrixDown after the dome, or the scenery would be drawn
        // with the scale still changed.
        ScaleMatrixUp();
        InitLightTable();
        DrawModelPolysFlagged(SkyDome);
        ScaleMatrixDown();
    }
    DrawScenery(camera, World);
    if (aid) {
        const LineNode* fallback = cameraNode_ != nullptr ? cameraNode_ : RacingNode(0);
        // The search begins at the node found for the previous frame, or at the fallback on the
        // first frame after a load. T.x and T.y are the ground position x and z.
        lineStart_ = FindNearestLineNode(camera.T.x, camera.T.y,
                                         lineStart_ != nullptr ? lineStart_ : fallback, fallback);
        DrawRacingLine(lineStart_, camera);
    }
    WetShading = 0;
}

const host::DisplayFrame& WorldFrames::Draw(const FixedMatrix& camera, bool aid) {
    DrawWorld(camera, aid);
    PresentFrame(PRESENT_NORMAL);
    return *host::RecentFrame(0);
}

bool DumpWorldFrames(int32_t id, bool wet, int32_t count, const std::string& directory,
                     std::string& error) {
    WorldFrames frames;
    frames.Load(id, wet);
    PresentFrame(PRESENT_NORMAL);  // a cleared back buffer to draw into
    for (int32_t k = 0; k < count; ++k) {
        // The division is by count, so the lap's end, which is the start again, is not drawn
        // twice: 200 nodes and 4 frames give steps 0, 50, 100 and 150.
        const double step = static_cast<double>(frames.LapNodes()) * k / count;
        char name[64];
        std::snprintf(name, sizeof name, "/world_%02d%s_%d.png", id, wet ? "_wet" : "", k);
        const std::string path = directory + name;
        // The first failed write ends the run and leaves the frames already written in place.
        if (!host::WriteFramePng(frames.Draw(frames.CameraAt(step)), path)) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace tools
