// The race's display set-up and the drawing of its 3-D scene from the view camera.
#include "game/display/race_display.h"

#include <algorithm>
#include <cstring>

#include "engine3d/car_drawing.h"
#include "engine3d/car_models.h"
#include "engine3d/draw_list.h"
#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "engine3d/model_drawers.h"
#include "engine3d/scenery.h"
#include "engine3d/sky.h"
#include "engine3d/world_shading.h"
#include "game/display/track_cameras.h"
#include "game/display/view_camera.h"
#include "game/race/tasks.h"
#include "platform/debug.h"
#include "platform/entry.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/resource_set.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/textures.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_step.h"
#include "race/racing_line_aid.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/scene_camera.h"
#include "race/section_groups.h"
#include "race/track_sections.h"
#include "sound/race_sound.h"
#include "sound/tunnel_echo.h"

// RaceSpriteFrames keeps only the first frame of runs such as NUMBER0 to NUMBER9 or DOWN5 to
// DOWN1, so each run must stay together and in order.
const char* const RaceSpriteNames[RACE_SPRITE_FRAME_COUNT] = {
    "NUMBER0",  "NUMBER1",  "NUMBER2",  "NUMBER3",  "NUMBER4",  "NUMBER5",  "NUMBER6",  "NUMBER7",
    "NUMBER8",  "NUMBER9",  "WHITENUM", "REDNUM0",  "REDNUM1",  "REDNUM2",  "REDNUM3",  "REDNUM4",
    "REDNUM5",  "REDNUM6",  "REDNUM7",  "REDNUM8",  "REDNUM9",  "ARCNUM0",  "ARCNUM1",  "ARCNUM2",
    "ARCNUM3",  "ARCNUM4",  "ARCNUM5",  "ARCNUM6",  "ARCNUM7",  "ARCNUM8",  "ARCNUM9",  "ARCMPH",
    "ARCKPH",   "ARCSLASH", "ARCSHIFT", "TAGA",     "TAGB",     "1STPLACE", "SMLDIGI0", "SMLDIGI1",
    "SMLDIGI2", "SMLDIGI3", "SMLDIGI4", "SMLDIGI5", "SMLDIGI6", "SMLDIGI7", "SMLDIGI8", "SMLDIGI9",
    "SMLMPH",   "SMLKPH",   "SMLSHIFT", "NOSECONE", "REARWING", "GO",       "FUEL",     "BRAKE",
    "SLICKS",   "WETS",     "MORE",     "LESS",     "DOWN5",    "DOWN4",    "DOWN3",    "DOWN2",
    "DOWN1",    "FUELGAGE", "REPLAY",   "KESTREL1",
};
RaceSpriteFrameIndices RaceSpriteFrames{};
int32_t MainFont = 0, ArcadeFont = 0, TimingFont = 0;
// When zero, DrawRaceWorld fills the background with a plain colour instead of the gradient, and
// draws no bands on the banded-sky circuit.
uint8_t SkyEnabled = 1;
// Each car's own light, moved a step at a time between the tunnel and the full level by
// DrawRaceCars.
int32_t CarLightLevel[MAX_CARS]{};
// Built by DrawRaceScene and read by DrawRaceCars, so the scene must set it before the cars are
// drawn.
FixedMatrix RaceCamera{};

namespace {

// The far distance of each draw-distance setting: LOW, MEDIUM, HIGH, MAX.
constexpr float FAR_DISTANCES[DRAW_SETTINGS] = {10000.0f, 15000.0f, 20000.0f, 30000.0f};

constexpr int32_t PRIM_RING_SIZE = 400;
constexpr int32_t BILLBOARD_RANGE = 32000;
constexpr int32_t MESH_BOUNDS_CIRCUIT = 15;
constexpr float CAR_DEPTH_BIAS = -0.01f;

// The cars' places in the depth-sorted list, and the pose records the list reads.
DrawNode CarNodes[MAX_CARS]{};
FixedMatrix CarObjects[MAX_CARS]{};
Prim ArrowPrim{};

// Copies only the 3 x 3 part; the translation stays zero.
FixedMatrix RotationOf(const FixedMatrix& camera) {
    FixedMatrix view{};
    std::memcpy(view.M, camera.M, sizeof view.M);
    return view;
}

int32_t SpriteFrameOf(const char* name) {
    for (int32_t k = 0; k < RACE_SPRITE_FRAME_COUNT; ++k)
        if (std::strcmp(RaceSpriteNames[k], name) == 0) return k;
    // An unknown name falls back to entry 0, NUMBER0, so a misspelt name shows a digit and raises
    // no error.
    return 0;
}

}  // namespace

void InitRaceGraphics() {
    // Screen values.
    SetScreenScale(640, 480);
    PrimNodeCount = PRIM_RING_SIZE;
    FrameStep = 2;
    InitBillboardList(BILLBOARD_RANGE, 10);
    PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;
    InitMemoryPool(nullptr, MAIN_BUFFER_POOL_KB);

    // The frame clock hands the buffer to the controller replay.
    if (PoolHasRoom(REPLAY_BUFFER_BYTES)) {
        // The buffer must be in place before StartFrameClock below. If the pool has no room, the
        // set-up only prints a message and goes on.
        ReplayBuffer = AllocMemory(REPLAY_BUFFER_BYTES);
        ReplayBufferSize = REPLAY_BUFFER_BYTES;
    } else {
        DebugPrint("Cannot allocate replay buffer.");
    }

    StartFrameClock();
    Suspend = 1;
    if (GameVars.TwoMachines != 1) LinkRunning = 0;

    SetResourceDir("INGAME");
    InitFonts();
    InitPrimBuffers();
    // InitSprites is given RaceSpriteLoader, which reads from SPRITES, so the set is held cached
    // around that call.
    CacheResourceSet("SPRITES");
    InitSprites(RaceSpriteLoader, RACE_SPRITES, RACE_SPRITE_FRAMES);
    UncacheResourceSet();
    InitStrings(nullptr, RACE_STRINGS);

    MainFont = LoadFont("BRISKO3A");
    ArcadeFont = LoadFont("ARCADE3");
    TimingFont = LoadFont("TIMENUMS");
    SelectFont(MainFont);
    TunnelEchoLevel = 0;
    InitRaceSound();
    DebugPrint("Setup Game Sound");

    if (GameVars.TwoMachines == 1) {
        ResetInputQueue();
        // The mask keeps the player number to 0 or 1.
        GameVars.LocalPlayer = MachineNumber.load() & 1;
    }
    PauseDisabled = GameVars.DemoMode;
    InstallTrackCameraLoaders();
    for (int32_t& light : CarLightLevel) light = CAR_LIGHT_FULL;
}

void RaceSpriteLoader() {
    // TextureSet is shared, so its whole buffer is saved here and put back once the frames are
    // added; otherwise later texture look-ups would go on using SPRITES.
    char set[sizeof TextureSet];
    std::memcpy(set, TextureSet, sizeof set);
    std::snprintf(TextureSet, sizeof TextureSet, "%s", "SPRITES");
    if (LoadResource("SPRITES", "PARTY.SPR", RES_POOL) == nullptr)
        DebugPrint("PARTY.SPR is missing");
    int32_t frames[RACE_SPRITE_FRAME_COUNT];
    for (int32_t k = 0; k < RACE_SPRITE_FRAME_COUNT; ++k)
        frames[k] = AddSpriteFrame(RaceSpriteNames[k]);
    std::memcpy(TextureSet, set, sizeof set);
    auto at = [&](const char* name) { return frames[SpriteFrameOf(name)]; };
    // The values are matched to the structure's fields by position, so this list must keep the
    // order in which the fields are declared.
    RaceSpriteFrames = RaceSpriteFrameIndices{
        at("NUMBER0"),  at("WHITENUM"), at("REDNUM0"),  at("ARCNUM0"),  at("ARCMPH"),
        at("ARCSLASH"), at("ARCSHIFT"), at("TAGA"),     at("TAGB"),     at("1STPLACE"),
        at("SMLDIGI0"), at("SMLMPH"),   at("SMLSHIFT"), at("NOSECONE"), at("REARWING"),
        at("GO"),       at("FUEL"),     at("BRAKE"),    at("SLICKS"),   at("WETS"),
        at("MORE"),     at("LESS"),     at("DOWN5"),    at("FUELGAGE"), at("REPLAY"),
        at("KESTREL1"),
    };
}

void ClearRaceDisplay() {
    RemoveAllSprites();
    RemoveAllStrings();
    PrimNodeCount = PRIM_RING_SIZE;
    ResetPrimBuffers();
    ResetSprites();
    ResetStrings();
}

void TakeTeamCarModels() {
    // One index walks both tables, so they must have the same number of teams.
    static_assert(TEAM_COUNT == CAR_TEAM_COUNT);
    for (int32_t t = 0; t < TEAM_COUNT; ++t)
        std::memcpy(TeamRoster[t].Models, TeamCarModels[t], sizeof TeamRoster[t].Models);
}

void BuildColourRamps() {
    // Only this one circuit has its sections' mesh bounds grouped; for the others the call changes
    // nothing.
    if (GameVars.Circuit == MESH_BOUNDS_CIRCUIT)
        GroupMeshBounds(TrackSections.Sections, TrackSections.Count);
}

// Draws from back to front: sky, dome, scenery, then the racing line. Returns the line node
// nearest the camera, or null when no line was passed.
const LineNode* DrawRaceWorld(const FixedMatrix& camera, int32_t circuit, bool sky,
                              const LineNode* line) {
    const FixedMatrix view = RotationOf(camera);
    SetMatrix(view);
    // Only the in-car camera tilts the sky; the other modes pass a roll of zero.
    const int32_t roll = GameVars.CameraMode == CAMERA_CAR ? ViewCamera.Roll : 0;
    if (circuit == BANDED_SKY_CIRCUIT) {
        if (sky) DrawSkyBands(view, roll, camera);
    } else {
        if (sky)
            DrawSkyGradient(view, roll, camera);
        else
            SetBackgroundColour(177.0f, 233.0f, 240.0f);
        if (SkyDome != nullptr) {
            // With the rotation alone and no translation, the dome stays centred on the eye
            // wherever the camera goes. The two scalings up must be matched by two down.
            SetMatrix(view);
            ScaleMatrixUp();
            ScaleMatrixUp();
            InitLightTable();
            DrawModelPolysFlagged(SkyDome);
            ScaleMatrixDown();
            ScaleMatrixDown();
        }
    }
    // The scenery stands at world positions, so the full camera replaces the rotation-only matrix
    // used for the sky.
    SetMatrix(camera);
    DrawScenery(camera, World);
    if (line == nullptr) return nullptr;
    const LineNode* start = FindNearestLineNode(camera.T.x, camera.T.y, line, line);
    DrawRacingLine(start, camera);
    return start;
}

void DrawRaceScene() {
    const int32_t viewed = GameVars.ViewedCar < MAX_CARS ? GameVars.ViewedCar : 0;
    const CarBody& body = Cars[viewed].Body;
    RaceCamera = FixedMatrix{};
    std::memcpy(RaceCamera.M, ViewCamera.Matrix, sizeof RaceCamera.M);
    RaceCamera.T = ViewEye();
    // The trackside view keeps the eye but turns the camera towards the viewed car.
    if (GameVars.CameraMode == CAMERA_TRACKSIDE && TrackCamerasAvailable()) {
        LongVector forward{WrapSub(body.Position.x, RaceCamera.T.x),
                           WrapSub(body.Position.y, RaceCamera.T.y),
                           WrapSub(body.Position.z, RaceCamera.T.z)};
        // An eye exactly at the car's position gives no direction to look in, so the view camera's
        // rotation is kept.
        if (forward.x != 0 || forward.y != 0 || forward.z != 0)
            LookAtMatrix(RaceCamera.M, forward, {0, 0, 4096});
    }
    // Copied only after the trackside turn, so that SceneCamera matches what is drawn.
    SceneCamera = RaceCamera;

    // The racing-line aid walks to the node nearest the eye from the viewed car's own line node,
    // so that it follows at once when another car is viewed.
    const LineNode* line = nullptr;
    if (GameVars.RacingLine != 0) {
        line = CarAIs[viewed].Node;
        // A car without a line node starts from the first lane of the first section. If no
        // sections are loaded, line stays null and the aid is not drawn.
        if (line == nullptr && FileSectionCount > 0) line = &LineSections[0].Lanes[0];
    }
    DrawRaceWorld(RaceCamera, GameVars.Circuit, SkyEnabled != 0, line);

    // Set around the cars alone and cleared before the tasks are drawn.
    WetShading = GameVars.Weather;
    DrawRaceCars();
    WetShading = 0;
    DrawTasks();
}

void DrawRaceCars() {
    const FixedMatrix& camera = RaceCamera;
    SetDepthBias(CAR_DEPTH_BIAS);
    SetMatrix(RotationOf(camera));
    // The clamp keeps the loop inside the arrays of MAX_CARS, whatever the car count says.
    const int32_t cars = std::clamp<int32_t>(GameVars.NumCars, 0, MAX_CARS);
    const int32_t viewed = GameVars.ViewedCar;
    DrawNode* head = nullptr;
    DrawNode* own = nullptr;
    for (int32_t c = 0; c < cars; ++c) {
        const CarBody& body = Cars[c].Body;
        std::memcpy(CarObjects[c].M, body.Rotation, sizeof CarObjects[c].M);
        CarObjects[c].T = body.Position;
        DrawNode& node = CarNodes[c];
        // The nodes are static and still hold the last frame's links, so each is reset before it
        // joins a list.
        ResetDrawNode(node);
        node.Object = &CarObjects[c];
        // The viewed car goes into a list of its own, which stays null if the car is out of range.
        AddBillboard(c == viewed ? &own : &head, node, camera);
    }
    // The viewed car is drawn first whenever it is in range.
    if (own != nullptr) {
        // The own list holds one node at most, so overwriting its link loses nothing.
        own->NextNode = head;
        head = own;
    }
    int32_t drawn = 0;
    // The loop stops after RACE_CARS_DRAWN cars. With the viewed car at the head, the limit cuts
    // off others before it.
    for (const DrawNode* node = head; node != nullptr && drawn < RACE_CARS_DRAWN;
         node = node->NextNode, ++drawn) {
        // The node's place in CarNodes is the car's number: a node three past the start belongs to
        // car 3.
        const auto c = static_cast<int32_t>(node - CarNodes);
        const Car& car = Cars[c];
        ProjectCarShadow(CarObjects[c]);
        SetLightFade(CarObjects[c], CarLightLevel[c]);
        DrawCar(CarModelTable[car.Models[0]], CarPoseOf(car.Body), camera,
                PackCarModels(car.Models[0], car.Models[1], car.MinimalModel),
                car.EventFlags & (CAR_REAR_WING_LOST | CAR_FRONT_WING_LOST));
    }
    // Ends the last car's light fade, so that it does not carry over to what is drawn next.
    InitLightTable();
    // The light levels hold still during a pause. Otherwise a car in a tunnel darkens by
    // CAR_LIGHT_STEP a frame down to the tunnel level, and brightens again at the same rate
    // outside.
    if (PauseState == 0) {
        for (int32_t c = 0; c < MAX_CARS; ++c) {
            int32_t& light = CarLightLevel[c];
            light = Cars[c].Tunnel != 0 ? std::max(CAR_LIGHT_TUNNEL, light - CAR_LIGHT_STEP)
                                        : std::min(CAR_LIGHT_FULL, light + CAR_LIGHT_STEP);
        }
    }
    // A value of MAX_CARS or more means that no car has the arrow.
    if (ArrowCar < MAX_CARS) {
        const LongVector& p = Cars[ArrowCar].Body.Position;
        const int32_t dx = WrapSub(p.x, camera.T.x);
        const int32_t dy = WrapSub(p.y, camera.T.y);
        const int32_t dz = WrapSub(WrapSub(p.z, ARROW_HEIGHT), camera.T.z);
        auto near = [](int32_t v) { return v >= -ARROW_RANGE && v <= ARROW_RANGE; };
        // Low16 keeps only the low 16 bits, so the range test must come first; a distant car's
        // offset would otherwise wrap to a near one.
        if (near(dx) && near(dy) && near(dz)) {
            SetMatrix(RotationOf(camera));
            DrawBillboardScaled({Low16(dx), Low16(dy), Low16(dz)}, ARROW_SIZE, &ArrowPrim,
                                EffectSprites[EFFECT_POINTER]);
        }
    }
    SetDepthBias(0.0f);
}

void ApplyDrawDistance() {
    // A setting beyond the table is corrected in GameVars itself, so the index below is valid and
    // later readers see HIGH, which gives 20000.
    if (GameVars.DrawDistance >= DRAW_SETTINGS) GameVars.DrawDistance = DRAW_HIGH;
    SetProjection(641.0f, 481.0f, FAR_DISTANCES[GameVars.DrawDistance], 320.0f, 50.0f);
    SetTextureFilter(GameVars.Filtering == 1 ? 1 : 0);
}
