// The race's cars on the headless display.
#include "tools/car_frames.h"

#include <vector>

#include "engine3d/car_drawing.h"
#include "engine3d/car_models.h"
#include "engine3d/draw_list.h"
#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "engine3d/model_drawers.h"
#include "engine3d/scenery.h"
#include "engine3d/sky.h"
#include "engine3d/world_shading.h"
#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/textures.h"
#include "race/car.h"
#include "race/circuit_data.h"
#include "race/circuit_table.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "race/world_loaders.h"
#include "tools/car_extras.h"
#include "tools/circuit_builder.h"
#include "tools/default_car.h"
#include "tools/default_circuits.h"
#include "tools/model_frames.h"

namespace tools {

namespace {

// Loads one circuit and the car models, places the whole field on the grid and renders two views
// of it to presented frames. Load must succeed before a draw method runs, as the draw methods read
// the poses, packed models and model data it leaves in State. Each view builds a camera, draws the
// world, then the cars, and takes its picture after a second PresentFrame. The loaders, world,
// racing lines and track sections are globals that the destructor empties, so only one CarFrames
// should be alive at a time.
constexpr uint32_t POOL_KB = 16 * 1024;
constexpr int32_t FULL_LIGHT = 128;
constexpr int32_t PLAYER_MARKER_SIZE = 28;
// The grid camera: behind and above the last car, looking down the grid.
constexpr int32_t GRID_BACK = 900, GRID_ABOVE = 560, GRID_AHEAD = 4000;

LongVector Column(const FixedRotation& m, int c) {
    return {m[0][c], m[1][c], m[2][c]};
}

// Directions are fixed point with 4096 as one, so the product is divided by 4096 after the
// multiplication to keep its precision. A component of 4096 with distance 4000 gives 16384000 /
// 4096 = 4000 units; a negative distance moves backwards.
LongVector Along(const LongVector& from, const LongVector& direction, int32_t distance) {
    return {from.x + direction.x * distance / 4096, from.y + direction.y * distance / 4096,
            from.z + direction.z * distance / 4096};
}

// The camera's rotation with no translation, the current matrix the drawers start from.
FixedMatrix RotationOf(const FixedMatrix& camera) {
    FixedMatrix view{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) view.M[r][c] = camera.M[r][c];
    return view;
}

// A camera at `eye` looking at `target`, level (world heights grow downwards).
FixedMatrix LookingAt(const LongVector& eye, const LongVector& target) {
    FixedMatrix camera{};
    LongVector forward{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    LookAtMatrix(camera.M, forward, {0, 0, 4096});
    // T keeps the eye's world position, so RotationOf has to drop it before the camera can become
    // the current matrix.
    camera.T = eye;
    return camera;
}

// The world behind the cars as the race draws it: the sky, the backdrop dome (scaled up twice)
// and the scenery.
void DrawWorld(const FixedMatrix& camera, int32_t circuit) {
    const FixedMatrix view = RotationOf(camera);
    SetMatrix(view);
    if (circuit == BANDED_SKY_CIRCUIT) {
        DrawSkyBands(view, 0, camera);
    } else {
        DrawSkyGradient(view, 0, camera);
        if (SkyDome != nullptr) {
            ScaleMatrixUp();
            ScaleMatrixUp();
            DrawModelPolysFlagged(SkyDome);
            ScaleMatrixDown();
            ScaleMatrixDown();
        }
    }
    // The sky and dome code above works on the current matrix, so the plain view is set again
    // before the scenery.
    SetMatrix(view);
    DrawScenery(camera, World);
}

}  // namespace

struct CarFrames::State {
    // Declared first, so it is constructed before the other members and destroyed after them.
    ViewSession session{POOL_KB};
    int32_t circuit = 0;
    CarDrawPose cars[FIELD_SIZE]{};
    FixedMatrix objects[FIELD_SIZE]{};  // attitude and position, for the light fade and the list
    uint32_t models[FIELD_SIZE]{};
    const CarModelData* data[FIELD_SIZE]{};
    DrawNode nodes[FIELD_SIZE]{};
    // Held here and not on DrawClose's stack, so the pointer given to DrawBillboardScaled stays
    // valid through the PresentFrame that follows.
    Prim marker{};

    void Place(int32_t i, const CarDrawPose& pose) {
        cars[i] = pose;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) objects[i].M[r][c] = pose.Rotation[r][c];
        objects[i].T = pose.Position;
        // The node points into this State, which stays at one heap address for the life of
        // CarFrames.
        nodes[i].Object = &objects[i];
    }

    void DrawOne(int32_t i, const CarDrawPose& pose, const FixedMatrix& camera) const {
        // The fade is shared state set anew for each car, so both callers run InitLightTable after
        // their last car.
        SetLightFade(objects[i], FULL_LIGHT);
        DrawCar(data[i], pose, camera, models[i], 0);
    }

    // Every car in range and in view, through the depth-sorted list from the nearest.
    void DrawField(const FixedMatrix& camera) {
        const FixedMatrix view = RotationOf(camera);
        SetMatrix(view);
        DrawNode* head = nullptr;
        for (DrawNode& node : nodes) {
            // Clears what the previous frame left in the node before it joins the new list.
            ResetDrawNode(node);
            AddBillboard(&head, node, camera);
        }
        for (const DrawNode* node = head; node != nullptr; node = node->NextNode) {
            // The list links only elements of nodes, so the pointer difference is the car's index;
            // it selects the pose, models and data.
            const auto i = static_cast<int32_t>(node - nodes);
            DrawOne(i, cars[i], camera);
        }
        InitLightTable();
    }
};

CarFrames::CarFrames() : state_(std::make_unique<State>()) {}

// This body runs before state_ is destroyed, so the globals are emptied while the session still
// exists.
CarFrames::~CarFrames() {
    WorldLoaders = EmptyWorldLoaders();
    ResetSceneObjects();
    ResetWorld();
    ClearComputerLines();
    ClearTrackSections();
}

bool CarFrames::Load(int32_t circuit, std::string& error) {
    // The loaders take their settings from the global GameVars, so the caller's block is saved
    // here and put back once the world is loaded.
    const GameVarsBlock saved = GameVars;
    GameVars.Circuit = static_cast<int16_t>(circuit);
    GameVars.Difficulty = 2;
    GameVars.Weather = 0;
    FrameStep = 2;
    TextureLoadOpen = 1;
    InstallWorldLoaders();
    LoadWorld();
    state_->circuit = circuit;
    // Must come before the restore below, or the cars would get the caller's weather instead of
    // the 0 set above. The restore in turn precedes LoadCarModels, so a failure there still leaves
    // GameVars as it was.
    CarModelWeather = GameVars.Weather;
    GameVars = saved;
    if (!LoadCarModels(error)) return false;
    for (int32_t i = 0; i < FIELD_SIZE; ++i) {
        CarBody body{};
        const GridSlot& slot = GridSlots[i];
        SetCarBodyPose(body, slot.X, slot.Z, slot.Heading);
        // The ground lookup needs the locator, so it follows SetCarBodyPose.
        body.Position.z = GroundHeight(body.BodyLocator);
        // Straight-ahead steering is sine 0 and cosine 4096; the zeroed body supplies only the
        // sine.
        body.SteerCos = 4096;
        State& s = *state_;
        s.Place(i, CarPoseOf(body));
        // Two cars share a team: cars 0 and 1 use row 0, car 7 uses row 3, and cars 24 and 25 use
        // row 12.
        const uint16_t* team = TeamCarModels[i / 2];
        s.models[i] = PackCarModels(team[0], team[1], team[2]);
        s.data[i] = CarModelTable[team[0]];
    }
    return true;
}

void CarFrames::DrawGridScene() {
    const CarDrawPose& last = state_->cars[FIELD_SIZE - 1];
    const LongVector forward = Column(last.Rotation, 2);
    LongVector eye = Along(last.Position, forward, -GRID_BACK);
    eye.z -= GRID_ABOVE;
    // The target stays at the car's own height while the eye is 560 units higher. On a level grid
    // the view therefore drops 560 over 900 + 4000 units, about 6.5 degrees.
    const LongVector target = Along(last.Position, forward, GRID_AHEAD);
    const FixedMatrix camera = LookingAt(eye, target);
    DrawWorld(camera, state_->circuit);
    state_->DrawField(camera);

}

const host::DisplayFrame& CarFrames::DrawGrid() {
    PresentFrame(PRESENT_NORMAL);  // a cleared back buffer to draw into
    DrawGridScene();
    PresentFrame(PRESENT_NORMAL);
    // Taken after the second PresentFrame, so the most recent frame is the one just drawn.
    return *host::RecentFrame(0);
}

const host::DisplayFrame& CarFrames::DrawClose() {
    // The pole car turning in: front wheels turned about 12 degrees, the wheels part way round,
    // the head leaning with the rate of turn.
    CarDrawPose pole = state_->cars[0];
    // Angles have 4096 steps to the turn: 136 * 360 / 4096 is about 11.95 degrees. pole is a copy,
    // so the grid pose stays straight.
    pole.SteerSin = FixedSin(136);
    pole.SteerCos = FixedCos(136);
    pole.FrontWheelAngle = 300;
    pole.RearWheelAngle = 700;
    pole.YawRate = 64 * 200;
    const LongVector side = Column(pole.Rotation, 0);
    const LongVector forward = Column(pole.Rotation, 2);
    // 400 units ahead of the car and 320 against its side axis, which puts the eye off the front
    // left corner.
    LongVector eye = Along(Along(pole.Position, forward, 400), side, -320);
    eye.z -= 150;
    LongVector target = Along(pole.Position, forward, 60);
    target.z -= 40;
    PresentFrame(PRESENT_NORMAL);
    const FixedMatrix camera = LookingAt(eye, target);
    DrawWorld(camera, state_->circuit);
    // The light fade comes from the stored objects[0], which still fits because pole changes only
    // steering, wheel angles and yaw rate, not position or attitude.
    state_->DrawOne(0, pole, camera);
    InitLightTable();
    // The player's marker over the car, as the race draws it: 356 units above the car.
    SetMatrix(RotationOf(camera));
    const LongVector& car = pole.Position;
    // The matrix has no translation, so the point is given relative to the eye. Low16 loses
    // nothing at this range: on level ground the height is -356 + 150 = -206 and the horizontal
    // offsets are at most about 512.
    const ShortVector above{Low16(car.x - eye.x), Low16(car.y - eye.y), Low16(car.z - 356 - eye.z)};
    DrawBillboardScaled(above, PLAYER_MARKER_SIZE, &state_->marker,
                        EffectSprites[EFFECT_POINTER]);
    PresentFrame(PRESENT_NORMAL);
    return *host::RecentFrame(0);
}

bool WriteCarFramesData(const std::string& dataRoot, int32_t circuit, std::string& error) {
    BuiltCircuit built;
    std::vector<std::string> written;
    const CircuitRow* row = CircuitTableRow(circuit);
    if (row == nullptr) {
        error = "no circuit " + std::to_string(circuit);
        return false;
    }
    // The chain stops at the first step that fails, and files written by earlier steps remain.
    // BuildCircuit comes first because it fills the circuit that WriteCircuit stores.
    return BuildCircuit(DefaultCircuitDesign(circuit), row->Directory, built, error) &&
           WriteCircuit(dataRoot, built, written, error) &&
           WriteDefaultCarModels(dataRoot, &error) && WriteCarExtras(dataRoot, &error);
}

bool DumpCarFrames(int32_t circuit, const std::string& directory, std::string& error) {
    CarFrames frames;
    if (!frames.Load(circuit, error)) return false;
    for (const char* name : {"grid", "close"}) {
        const host::DisplayFrame& frame =
            name[0] == 'g' ? frames.DrawGrid() : frames.DrawClose();
        const std::string path = directory + "/" + name + ".png";
        if (!host::WriteFramePng(frame, path)) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace tools
